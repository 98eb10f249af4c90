#pragma once
// A test of the whole terminal: the main window on a home of the test's own, alone or against the local test
// broker (the broker serving the demo account on a free port, and settings that name it).
#include "connection/IPString.h"
#include "connection/SessionTimer.h"
#include "charts/GraphForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/BrokerLoginSupport.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "market/QuoteForm.h"
#include "newschat/TraderChatManager.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerTraderChat.h"
#include "testbroker/TestBroker.h"

#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// The demo workspace's page list as its file holds it: one page "Standard", `current` the current page's index
// (past the one page, it names none).
inline QByteArray DemoPageList(unsigned char current)
{
    TIPString index;
    index.AddByte(current);
    return TIP::EncodeInt(0) + index.Body() + TIP::EncodeString("Standard");
}

class TStationTest : public ::testing::Test
{
protected:
    using TBoxHook = decltype(TQuoteStation::MessageBoxHook);

    // Every message box answered with `button`.
    static TBoxHook AnswerWith(int button)
    {
        return [button](const QString&, const QString&, int, int) { return button; };
    }

    // A settings file that names the interface language and nothing else: no server, the defaults.
    [[nodiscard]] bool WriteLanguageSettings()
    {
        return WriteFileWhole(Home.File("KL_setup.ini"), "[Translator]\r\nInterfaceLanguage=" + QByteArray::number(Language) + "\r\n");
    }

    // The main window on the home, shown as the program shows it.
    void OpenStation(TBoxHook boxes = AnswerWith(QMessageBox::Ok))
    {
        Station = std::make_unique<TQuoteStation>(Home.Path());
        Station->MessageBoxHook = std::move(boxes);
        Station->FormShow();
    }

    // The main window on the screen and active, as the user has it: the keys typed reach it.
    [[nodiscard]] bool ShowActive()
    {
        Station->show();
        Station->activateWindow();
        return QTest::qWaitForWindowActive(Station.get());
    }

    void TearDown() override { Station.reset(); }

    // The interface language the settings file names.
    int Language = 0;
    TTempHome Home;
    std::unique_ptr<TQuoteStation> Station;
};

class TBrokerStationTest : public TStationTest
{
protected:
    // The main window goes before the broker it may still be reading from, however the test ends.
    ~TBrokerStationTest() override { Station.reset(); }

    // The broker listening with the demo account, and the settings file that names it. The session's timers
    // tick only when the test ticks them, unless `realTimers`.
    [[nodiscard]] bool StartBroker(bool realTimers = false)
    {
        TSessionTimer::RealTime = realTimers;
        Broker = std::make_unique<TTestBroker>();
        if (!Broker->Listen(0))
            return false;
        BrokerLogin(*Broker).Accounts.append(TBrokerLogin::DemoAccount());
        return WriteFileWhole(Home.File("KL_setup.ini"), BrokerSettings(Broker->Port(), false, Language));
    }

    // The charts' history: the broker's clock at 10:02 on 10 December 2026, `bars` bars up to 10:00.
    void ServeHistory(int bars)
    {
        BrokerLogin(*Broker).ServerTime = EncodeDateTime(2026, 12, 10, 10, 2, 0);
        BrokerHistory(*Broker)->End = EncodeDateTime(2026, 12, 10, 10, 0, 0);
        BrokerHistory(*Broker)->Bars = bars;
    }

    // The demo's default workspace, a quote table above a chart, as the start script writes it into a fresh
    // home: it opens at the login.
    void InstallDemoWorkspace()
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tool.setProcessEnvironment(env);
        tool.start(QString::fromUtf8(TL_DEMOCONFIG_BIN), {QStringLiteral("--out"), Home.File("DefDesktop.bv")});
        ASSERT_TRUE(tool.waitForFinished(60000)) << tool.errorString().toStdString();
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        QByteArray settings;
        ASSERT_TRUE(ReadFileWhole(Home.File("KL_setup.ini"), settings));
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), settings + "LoadDefDesktop=1\r\n"));
    }

    void TearDown() override
    {
        TStationTest::TearDown();
        Broker.reset();
        TSessionTimer::RealTime = true;
    }

    // The loader's sixth step, which joins the traders' chat; done once the chat's history is in and the broker
    // lists the terminal's user among the chat's members in this session.
    void JoinTraderChat(int waitMs)
    {
        TSession& s = Station->Session();
        s.LoadingTimer.Tag = 6;
        s.LoadingTimerTimer();
        ASSERT_TRUE(WaitFor([this] {
            if (!TraderChatManager || !TraderChatManager->HistoryLoaded)
                return false;
            for (const TBrokerTrader& t : BrokerChat(*Broker).Traders)
                if (t.Nick == "demo" && t.Session && t.Session == Broker->Session())
                    return true;
            return false;
        }, waitMs));
    }

    // The first chart and the first quote table of the workspace, if any.
    TGraphForm* Chart() const
    {
        const auto charts = Station->Forms().Forms(wkChart);
        return charts.empty() ? nullptr : dynamic_cast<TGraphForm*>(charts.front());
    }
    TQuoteForm* Table() const
    {
        for (TChildForm* form : Station->Forms().Forms())
            if (auto* table = dynamic_cast<TQuoteForm*>(form))
                return table;
        return nullptr;
    }
    // The bid the first quote table shows for EURUSD.
    QString EurusdBidCell() const
    {
        const auto* model = Table()->Model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->data(model->index(row, 0), Qt::DisplayRole).toString() == QStringLiteral("EURUSD"))
                return model->data(model->index(row, 1), Qt::DisplayRole).toString();
        return QString();
    }

    std::unique_ptr<TTestBroker> Broker;
};
