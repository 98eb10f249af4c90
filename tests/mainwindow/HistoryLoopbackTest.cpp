// History for offline work on loopback: the history manager opened from its menu item downloads the
// subscription from the test broker (plain and compact bodies) into the candle files, an offline chart
// shows those bars, and the export client reads the same bars from the shared block. A hundred symbols in
// three periods download while the window goes on serving its events, one chain at a time.
#include "charts/ChartControl.h"
#include "charts/GraphForm.h"
#include "charts/HistoryManager.h"
#include "charts/HistoryManagerForm.h"
#include "charts/OmegaExport.h"
#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "mainwindow/QuoteStation.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "support/TestEnv.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/TestBroker.h"

#include <QAction>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 30000;

class HistoryLoopbackTest : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ServeHistory(80);
    }
    void Start()
    {
        OpenStation([this](const QString& text, const QString&, int, int) {
            Boxes << text;
            return int(QMessageBox::Ok);
        });
        // The platform's lock file of this test alone: tests run side by side.
        ASSERT_TRUE(OmegaExport);
        OmegaExport->PlatformLockPath = Home.File("platform.lock");
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    }
    // The manager window as the user opens it, then Load.
    void Load()
    {
        QAction* item = Station->findChild<QAction*>(QStringLiteral("HistoryManager1"));
        ASSERT_TRUE(item);
        // The services come with the session's first messages.
        ASSERT_TRUE(WaitFor([item] { return item->isEnabled() && item->isVisible(); }, WaitMs));
        item->trigger();
        ASSERT_TRUE(HistoryManagerForm && HistoryManagerForm->isVisible());
        ASSERT_TRUE(HistoryManagerForm->BtnLoad->isEnabled());
        HistoryManagerForm->BtnLoad->click();
    }
    bool Finished() const
    {
        return !HistoryManager->IsRunning() &&
               HistoryManagerForm->LogWin->toPlainText().contains(QStringLiteral(": Update is finised"));
    }
    TCandles FileBars(unsigned char market, const AnsiString& symbol, TIntervType period)
    {
        TCandles bars;
        TChartEnv env;
        env.Home = Home.Path();
        TChartInf info(static_cast<char>(market), symbol, QuoteManager->GetFileName(market, symbol), 0, 4);
        TChartSaver(&bars, &period, &info, &env).Load();
        return bars;
    }
    // The export client's output for a walk over the subscription.
    QStringList RunExportClient()
    {
        QProcess client;
        client.start(QStringLiteral(TL_EXPORTCLIENT_BIN), {QStringLiteral("--home"), Home.Path(), QStringLiteral("--walk")});
        // The terminal answers from this event loop while the client waits for it.
        EXPECT_TRUE(WaitFor([&client] { return client.state() == QProcess::NotRunning; }, WaitMs));
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
        return QString::fromLatin1(client.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void DownloadReadOfflineAndExport(bool compact);

    QStringList Boxes;
};

void HistoryLoopbackTest::DownloadReadOfflineAndExport(bool compact)
{
    BrokerHistory(*Broker)->Compact = compact;
    ASSERT_NO_FATAL_FAILURE(Start());
    HistoryManager->Clear();
    HistoryManager->Add(1, "EURUSD");
    HistoryManager->Add(2, "IBM");
    HistoryManager->UseM5 = false;
    HistoryManager->SaveSubscription();
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_TRUE(WaitFor([this] { return Finished(); }, WaitMs));

    QStringList asked;
    for (const auto& r : BrokerHistory(*Broker)->Requests) {
        EXPECT_EQ(r.Code, 28);
        EXPECT_EQ(r.Id, 0);
        EXPECT_EQ(r.Count, 1000);
        asked << QString::fromLatin1(r.Symbol + "_" + r.Period);
    }
    EXPECT_EQ(asked, (QStringList {"EURUSD_M1", "IBM_M1", "EURUSD_D1", "IBM_D1"}));
    const TCandles m1 = FileBars(1, "EURUSD", itM1);
    ASSERT_EQ(m1.size(), 80u);
    EXPECT_EQ(m1.back().Time.GetDateTime(), EncodeDateTime(2026, 12, 10, 10, 0, 0));
    EXPECT_EQ(FileBars(2, "IBM", itD1).size(), 80u);
    EXPECT_TRUE(HistoryManagerForm->LogWin->toPlainText().contains(QStringLiteral(": Update symbol \"IBM\"")));

    // Offline, a chart opened afterwards shows the downloaded bars.
    Station->DisconnectExecute();
    ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState != csOnline; }, WaitMs));
    TGraphForm* chart = Station->Charts().OpenChart(1, "EURUSD", itM1);
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->ChartData.IsComplete());
    EXPECT_EQ(chart->Chart().RecordCount(), 80);

    // The outside program walks the files and reads the same bars.
    const QStringList out = RunExportClient();
    ASSERT_GE(out.size(), 2 + 80);
    ASSERT_TRUE(out[0].startsWith(QStringLiteral("answer OK /SharedData-"))) << out[0].toStdString();
    EXPECT_TRUE(out[0].endsWith(QStringLiteral(" 80 EURUSD_M1"))) << out[0].toStdString();
    const QStringList header = out[1].split(QLatin1Char(' '));
    ASSERT_EQ(header.size(), 6);
    EXPECT_EQ(header[1], AnsiToQt(QuoteManager->GetDBCSymbol(1, "EURUSD")));
    EXPECT_EQ(header[4], QStringLiteral("0xc92001"));
    const int offset = Station->Session().ServerHourOffset;
    for (int k = 0; k < 80; ++k) {
        const QStringList v = out[2 + k].split(QLatin1Char(' '));
        ASSERT_EQ(v.size(), 6);
        EXPECT_NEAR(v[0].toDouble(), m1[k].Time.GetDateTime() - offset / 24.0, 1e-8) << k;
        EXPECT_DOUBLE_EQ(v[1].toDouble(), m1[k].Open * 0.0001) << k;
        EXPECT_DOUBLE_EQ(v[4].toDouble(), m1[k].Close * 0.0001) << k;
        EXPECT_DOUBLE_EQ(v[5].toDouble(), m1[k].Volume) << k;
    }
    QStringList answers;
    for (const QString& line : out)
        if (line.startsWith(QStringLiteral("answer ")))
            answers << line.section(QLatin1Char(' '), 1, 1) + QLatin1Char(' ') + line.section(QLatin1Char(' '), -1);
    EXPECT_EQ(answers.last(), QStringLiteral("END ") + QString::fromLatin1(OmegaExport->BlockName));
    EXPECT_EQ(answers.size(), 5);
    EXPECT_TRUE(HistoryManagerForm->LogWin->toPlainText().contains(QStringLiteral(": History export finished")));
    EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(HistoryLoopbackTest, PlainBodiesReachTheCandleFilesAnOfflineChartAndTheExport)
{
    DownloadReadOfflineAndExport(false);
}

TEST_F(HistoryLoopbackTest, CompactBodiesReachTheCandleFilesAnOfflineChartAndTheExport)
{
    DownloadReadOfflineAndExport(true);
}

TEST_F(HistoryLoopbackTest, AHundredSymbolsInThreePeriodsDownloadWithoutBlockingTheWindow)
{
    BrokerHistory(*Broker)->Bars = 5;
    for (int i = 0; i < 100; ++i) {
        TBrokerSymbol s = BrokerSymbols()[2];
        s.Name = "S" + QByteArray::number(i).rightJustified(3, '0');
        s.FileName = s.Name;
        s.DBCSymbol = s.Name;
        s.Id = static_cast<unsigned char>(100 + i);
        BrokerLogin(*Broker).ExtraSymbols.append(s);
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    HistoryManager->Clear();
    for (int i = 0; i < 100; ++i)
        HistoryManager->Add(1, "S" + QByteArray::number(i).rightJustified(3, '0'));
    HistoryManager->SaveSubscription();
    // The window's own timers keep running while the chain goes on.
    int ticksWhileRunning = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (HistoryManager->IsRunning())
            ++ticksWhileRunning;
    });
    ticker.start(1);
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_TRUE(WaitFor([this] { return BrokerHistory(*Broker)->Requests.size() >= 3; }, WaitMs));
    // A second Load while the chain runs is not offered and starts nothing.
    EXPECT_FALSE(HistoryManagerForm->BtnLoad->isEnabled());
    HistoryManagerForm->BtnLoadClick(false);
    // Three hundred requests, each written to its file: a loaded machine under the sanitizers takes minutes
    // (over five with the suite running twice at once).
    ASSERT_TRUE(WaitFor([this] { return Finished(); }, 540000));
    const auto& requests = BrokerHistory(*Broker)->Requests;
    QSet<QByteArray> pairs;
    for (const auto& r : requests)
        pairs.insert(r.Symbol + "_" + r.Period);
    EXPECT_EQ(requests.size(), 300);
    EXPECT_EQ(pairs.size(), 300);
    EXPECT_GT(ticksWhileRunning, 30);
    EXPECT_EQ(FileBars(1, "S099", itD1).size(), 5u);
    EXPECT_EQ(HistoryManagerForm->SGSymb->rowCount(), 300);
    EXPECT_TRUE(HistoryManagerForm->BtnLoad->isEnabled());
}

// A subscription file cut inside its third entry: the two whole entries are listed and downloaded, no
// request goes out for a symbol without a name, and the system log names the file once.
TEST_F(HistoryLoopbackTest, ACutSubscriptionFileKeepsItsWholeEntries)
{
    TIPString file;
    file.AddByte(1);
    file.AddByte(0);
    file.AddByte(0);
    file.AddByte(1);
    file.AddString("EURUSD");
    file.AddByte(2);
    file.AddString("IBM");
    file.AddByte(1);
    file.AddString("GBPUSD");
    const QByteArray bytes = file.Body();
    ASSERT_TRUE(WriteFileWhole(Home.File("hister.dat"), bytes.left(bytes.size() - 3)));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_TRUE(WaitFor([this] { return Finished(); }, WaitMs));
    QStringList asked;
    for (const auto& r : BrokerHistory(*Broker)->Requests)
        asked << QString::fromLatin1(r.Symbol + "_" + r.Period);
    EXPECT_EQ(asked, (QStringList {"EURUSD_M1", "IBM_M1"}));
    QStringList rows;
    for (int r = 0; r < HistoryManagerForm->SGSymb->rowCount(); ++r)
        for (int c = 0; c < HistoryManagerForm->SGSymb->columnCount(); ++c)
            if (const QTableWidgetItem* item = HistoryManagerForm->SGSymb->item(r, c); item && !item->text().isEmpty())
                rows << item->text();
    EXPECT_TRUE(rows.contains(QStringLiteral("EURUSD"))) << rows.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("IBM"))) << rows.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(rows.join(QLatin1Char('|')).contains(QStringLiteral("GB"))) << rows.join(QLatin1Char('|')).toStdString();
    int naming = 0;
    for (const AnsiString& line : Station->WinSysLog.Lines())
        naming += AnsiToQt(line).contains(QStringLiteral("hister.dat")) ? 1 : 0;
    EXPECT_EQ(naming, 1);
    EXPECT_TRUE(Boxes.isEmpty());
}

// A symbol the broker does not list (a contract since expired) is answered with an empty reply: the pair is
// logged as sent without bars, in the window and the system log, and the download goes on with the next
// pair to the end, where Load and Refresh come back. Once the chain waited there for good, saying nothing.
TEST_F(HistoryLoopbackTest, APairAnsweredWithoutBarsIsLoggedAndTheNextPairFollows)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    struct TSymbol
    {
        unsigned char Market;
        const char* Name;
    };
    const TSymbol expired {3, "CL0326"}, eur {1, "EURUSD"}, jpy {1, "USDJPY"}, gone {3, "NG0125"};
    const struct
    {
        const char* Name;
        std::vector<TSymbol> Symbols;
    } cases[] = {
        {"First", {expired, eur, jpy}},
        {"Middle", {eur, expired, jpy}},
        {"Last", {eur, jpy, expired}},
        {"Several", {expired, eur, gone, jpy}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HistoryManager->Clear();
        for (const TSymbol& s : c.Symbols)
            HistoryManager->Add(s.Market, s.Name);
        HistoryManager->UseM1 = true;
        HistoryManager->UseM5 = true;
        HistoryManager->UseD1 = false;
        HistoryManager->SaveSubscription();
        BrokerHistory(*Broker)->Requests.clear();
        if (HistoryManagerForm)
            HistoryManagerForm->LogWin->clear();
        const size_t logged = Station->WinSysLog.Lines().size();
        ASSERT_NO_FATAL_FAILURE(Load());
        ASSERT_TRUE(WaitFor([this] { return Finished(); }, WaitMs));
        EXPECT_TRUE(HistoryManagerForm->BtnLoad->isEnabled());
        EXPECT_TRUE(HistoryManagerForm->BtnReload->isEnabled());

        QStringList asked, expected, told, toldSys;
        for (const auto& r : BrokerHistory(*Broker)->Requests)
            asked << QString::fromLatin1(r.Symbol + "_" + r.Period);
        for (const char* period : {"M1", "M5"})
            for (const TSymbol& s : c.Symbols) {
                const QString pair = QString::fromLatin1(s.Name) + QLatin1Char('_') + QLatin1String(period);
                expected << pair;
                if (s.Name == expired.Name || s.Name == gone.Name)
                    told << pair;
            }
        EXPECT_EQ(asked, expected);
        for (size_t i = logged; i < Station->WinSysLog.Lines().size(); ++i)
            if (const QString line = AnsiToQt(Station->WinSysLog.Lines()[i]); line.contains(QStringLiteral("the server sent no bars")))
                toldSys << line.section(QLatin1Char('"'), 1, 1);
        EXPECT_EQ(toldSys, told);
        const QString window = HistoryManagerForm->LogWin->toPlainText();
        for (const QString& pair : told)
            EXPECT_TRUE(window.contains(QStringLiteral("History of \"%1\": the server sent no bars").arg(pair))) << window.toStdString();
        // The pairs the broker lists are all stored, those behind the unlisted ones too.
        for (const TSymbol& s : c.Symbols)
            if (s.Market == 1) {
                EXPECT_EQ(window.count(QStringLiteral(": Update symbol \"%1\"").arg(QLatin1String(s.Name))), 2) << s.Name;
                EXPECT_FALSE(FileBars(s.Market, s.Name, itM1).empty()) << s.Name;
                EXPECT_FALSE(FileBars(s.Market, s.Name, itM5).empty()) << s.Name;
            }
    }
    EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(HistoryLoopbackTest, ADownloadCutByTheLinksEndIsNotTakenUpByALaterReply)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    HistoryManager->Clear();
    HistoryManager->Add(1, "EURUSD");
    HistoryManager->Add(2, "IBM");
    HistoryManager->UseM5 = false;
    HistoryManager->UseD1 = false;
    HistoryManager->SaveSubscription();
    // The server takes the first request and goes away before it answers.
    Broker->Silent = true;
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_TRUE(WaitFor([this] { return !Broker->ReceivedWithCode(MsgRequest).isEmpty(); }, WaitMs));
    Broker->DropLink();
    ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOffline; }, WaitMs));
    EXPECT_TRUE(HistoryManagerForm->LogWin->toPlainText().contains(QStringLiteral(": No reply for \"EURUSD_M1\", update stopped")));

    // Back online, the first pair's reply arrives all the same: it is no reply of this connection's.
    Broker->Silent = false;
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    BrokerHistory(*Broker)->Requests.clear();
    TBrokerHistory::TRequest asked;
    asked.Code = MsgDailyHistory;
    asked.Market = 1;
    asked.Symbol = "EURUSD";
    asked.Period = "M1";
    asked.Count = 1000;
    Broker->SendPush(37, 5, {BrokerHistory(*Broker)->Reply(asked)}, 1);
    ASSERT_TRUE(WaitFor([this] { return !Broker->ReceivedWithCode(37).isEmpty(); }, WaitMs));
    // Anything the reply set off has reached the broker before a message sent after it.
    constexpr unsigned char Marker = 250;
    TIPString marker;
    marker.AddByte(Marker);
    Station->SendToServer(marker);
    ASSERT_TRUE(WaitFor([this] { return !Broker->ReceivedWithCode(Marker).isEmpty(); }, WaitMs));
    EXPECT_TRUE(FileBars(1, "EURUSD", itM1).empty());
    EXPECT_TRUE(BrokerHistory(*Broker)->Requests.isEmpty()) << "the chain went on to the next pair";
    EXPECT_TRUE(HistoryManagerForm->BtnLoad->isEnabled());
}

} // namespace
