// A box shown during a login costs nothing of the link: the box comes up while the login reads the default
// configuration (or answers the login), the user presses OK, and then the quotes and the chart's history
// arrive as they do without a box. Real boxes against the local test broker, pressed as a user presses them.
#include "charts/GraphForm.h"
#include "connection/IPString.h"
#include "connection/Session.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/QuoteForm.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/TestEnv.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerStream.h"
#include "testbroker/TestBroker.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int WaitMs = 30000;

const TBrokerSymbol& Eurusd()
{
    for (const TBrokerSymbol& s : AllBrokerSymbols())
        if (s.Market == 1 && s.Name == "EURUSD")
            return s;
    return AllBrokerSymbols().front();
}

// Presses OK on every message box that comes up, from within the box's own event loop, and keeps its text.
// Before it presses, `WhileUp` runs (the server sends while the user reads).
class TBoxPresser : public QObject
{
public:
    explicit TBoxPresser(std::function<void()> whileUp) : WhileUp(std::move(whileUp))
    {
        connect(&FTimer, &QTimer::timeout, this, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (!box || !box->isVisible() || box == FPressed)
                    continue;
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                if (!ok)
                    continue;
                FPressed = box;
                Texts << box->text();
                if (WhileUp)
                    WhileUp();
                QTest::mouseClick(ok, Qt::LeftButton);
            }
        });
        FTimer.start(20);
    }
    // No box of ours is up.
    static bool NoneUp()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(top) && top->isVisible())
                return false;
        return true;
    }
    QStringList Texts;
    std::function<void()> WhileUp;

private:
    QTimer FTimer;
    QMessageBox* FPressed = nullptr;
};

class LoginBoxLoopback : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ServeHistory(80);
        ASSERT_NO_FATAL_FAILURE(InstallDemoWorkspace());
        Stream = new TBrokerStream(Broker.get(), AllBrokerSymbols());
    }
    void TearDown() override
    {
        if (Station)
            Station->MessageBoxHook = AnswerWith(QMessageBox::No);
        TBrokerStationTest::TearDown();
    }

    // Connect, a password and Return in the login dialog.
    void TypeLogin(const QString& password)
    {
        Station->findChild<QAction*>(QStringLiteral("Connect"))->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(PasswordDlg && PasswordDlg->isVisible());
        PasswordDlg->Passw->clear();
        QTest::keyClicks(PasswordDlg->Passw, password);
        QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
    }

    // The chart's history arrives, and two quote batches reach the chart and the quote table (when the
    // desktop holds one).
    void ExpectServed()
    {
        TGraphForm* chart = Chart();
        if (!chart)
            chart = Station->Charts().OpenChart(1, "EURUSD", itH1);
        ASSERT_TRUE(chart);
        ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs)) << "no history came";
        const TCandles* bars = chart->ChartData.GetCandles(1, "EURUSD");
        ASSERT_TRUE(bars && bars->size() > 10);
        for (int k = 0; k < 2; ++k) {
            const int step = Stream->Steps();
            Stream->Step(EncodeDateTime(2026, 12, 10, 10, 2, 30 + k * 10));
            Currency bid = 0;
            for (const TBrokerQuote& q : Stream->Items(step))
                if (q.Market == 1 && q.Id == Eurusd().Id)
                    bid = q.Bid;
            ASSERT_NE(bid, 0);
            ASSERT_TRUE(WaitFor([&] { return chart->ChartData.GetLastCandle(1, "EURUSD").Close == bid; }, WaitMs))
                << "the chart took no quote";
            if (Table()) {
                const QString shown = AnsiToQt(CurrToFixed(bid, Eurusd().Digits));
                ASSERT_TRUE(WaitFor([&] { return EurusdBidCell() == shown; }, WaitMs))
                    << "the table shows " << EurusdBidCell().toStdString() << ", not " << shown.toStdString();
            }
        }
        EXPECT_EQ(Station->Session().ConnectionState, csOnline);
    }

    TBrokerStream* Stream = nullptr;
};

// The default configuration's bytes with its chart's template image damaged: a session without boxes
// saves the workspace it opened, and the image is cut by a byte inside the saved file.
QByteArray WithDamagedTemplate(TQuoteStation& station, const QString& file)
{
    const auto charts = station.Forms().Forms(wkChart);
    auto* chart = charts.empty() ? nullptr : dynamic_cast<TGraphForm*>(charts.front());
    if (!chart || !station.SaveConfig(QtToAnsi(file)))
        return {};
    TIPString stored;
    chart->StoreTemplate(stored, "", true);
    const QByteArray image = stored.Body();
    QByteArray whole;
    if (!ReadFileWhole(file, whole) || whole.count(TIP::EncodeBlock(image)) != 1)
        return {};
    return whole.replace(TIP::EncodeBlock(image), TIP::EncodeBlock(image.chopped(1)));
}

TEST_F(LoginBoxLoopback, AfterOkOnABoxOfTheLoginTheQuotesAndTheHistoryArrive)
{
    const QString file = Home.File("DefDesktop.bv");
    QByteArray demo;
    ASSERT_TRUE(ReadFileWhole(file, demo));
    struct TCase
    {
        const char* Name;
        std::function<void()> Prepare; // the home, before the terminal starts
        const char* Box;
        const char* Password; // typed at the first login
    };
    const TCase cases[] = {
        {"a configuration of an older version",
         [&] {
             TIPString body(demo);
             body.ReadInt();
             ASSERT_TRUE(WriteFileWhole(file, TIP::EncodeInt(800) + body.AsString()));
         },
         "This desktop is not provided by current version", "demo123"},
        {"a configuration cut short", [&] { ASSERT_TRUE(WriteFileWhole(file, demo.left(demo.size() / 2))); },
         "The file is damaged or cut short and was not opened:", "demo123"},
        {"a damaged template image in the chart's record",
         [&] {
             ASSERT_TRUE(WriteFileWhole(file, demo));
             OpenStation(AnswerWith(QMessageBox::No));
             ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
             ASSERT_TRUE(WaitFor([this] { return Chart() != nullptr; }, WaitMs));
             const QByteArray damaged = WithDamagedTemplate(*Station, file);
             ASSERT_FALSE(damaged.isEmpty());
             Station->Session().CloseConnection();
             Station.reset();
             ASSERT_TRUE(WriteFileWhole(file, damaged));
             QFile::remove(file + ".damaged");
         },
         "The file is damaged or cut short and was not opened:", "demo123"},
        {"a wrong password", [&] { ASSERT_TRUE(WriteFileWhole(file, demo)); }, "Your password is wrong", "wrong"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(c.Prepare());
        OpenStation();
        // Real boxes, pressed as the user presses them.
        Station->MessageBoxHook = nullptr;
        // The broker streams quotes all the while, as a real one does: from before the login, while the box is
        // up (it is pressed once some have come meanwhile) and after OK.
        QTimer streaming;
        QObject::connect(&streaming, &QTimer::timeout, [this] { Stream->Step(EncodeDateTime(2026, 12, 10, 10, 2, 10)); });
        streaming.start(5);
        TBoxPresser presser([this] {
            const int steps = Stream->Steps() + 20;
            EXPECT_TRUE(WaitFor([&] { return Stream->Steps() >= steps; }, WaitMs));
        });
        ASSERT_NO_FATAL_FAILURE(TypeLogin(QString::fromLatin1(c.Password)));
        ASSERT_TRUE(WaitFor([&] { return !presser.Texts.isEmpty() && TBoxPresser::NoneUp(); }, WaitMs)) << "no box came";
        ASSERT_EQ(presser.Texts.size(), 1) << presser.Texts.join(" | ").toStdString();
        EXPECT_TRUE(presser.Texts[0].startsWith(QString::fromLatin1(c.Box))) << presser.Texts[0].toStdString();
        if (Station->Session().ConnectionState != csOnline) {
            // A refused login: the user types the right password.
            ASSERT_NO_FATAL_FAILURE(TypeLogin(QStringLiteral("demo123")));
            ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOnline; }, WaitMs));
        }
        // The stream goes on for a while after OK, then the checks step it themselves.
        const int after = Stream->Steps() + 200;
        ASSERT_TRUE(WaitFor([&] { return Stream->Steps() >= after; }, WaitMs));
        streaming.stop();
        ASSERT_NO_FATAL_FAILURE(ExpectServed());
        EXPECT_EQ(presser.Texts.size(), 1) << presser.Texts.join(" | ").toStdString();
        Station->MessageBoxHook = AnswerWith(QMessageBox::No);
        Station.reset();
    }
}

// The same boxes against a broker that runs as a process of its own and streams quotes all the while, as a
// real server does, whatever the terminal's event loop is doing: after OK the chart takes the history and the
// quotes keep coming.
TEST_F(LoginBoxLoopback, AfterOkTheSessionReadsABrokerThatNeverStopped)
{
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QString::fromUtf8(TL_TESTBROKER_BIN), {QStringLiteral("--port"), QStringLiteral("0"),
                                                        QStringLiteral("--rate"), QStringLiteral("50"),
                                                        QStringLiteral("--steady"), QStringLiteral("600")});
    ASSERT_TRUE(server.waitForStarted(WaitMs)) << server.errorString().toStdString();
    quint16 port = 0;
    ASSERT_TRUE(WaitFor([&] {
        const QByteArray line = server.readLine().trimmed();
        if (line.startsWith("testbroker listening on 127.0.0.1:"))
            port = static_cast<quint16>(line.mid(line.lastIndexOf(':') + 1).toUInt());
        return port != 0;
    }, WaitMs)) << "the broker did not start";
    // The settings as the fixture wrote them, the default configuration at the login included, pointed at it.
    QByteArray settings;
    ASSERT_TRUE(ReadFileWhole(Home.File("KL_setup.ini"), settings));
    const QByteArray inProcess = ":" + QByteArray::number(Broker->Port()) + "\r\n";
    ASSERT_TRUE(settings.contains(inProcess));
    ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), settings.replace(inProcess, ":" + QByteArray::number(port) + "\r\n")));

    const QString file = Home.File("DefDesktop.bv");
    QByteArray demo;
    ASSERT_TRUE(ReadFileWhole(file, demo));
    struct TCase
    {
        const char* Name;
        QByteArray Configuration;
        const char* Box;
    };
    TIPString body(demo);
    body.ReadInt();
    const TCase cases[] = {
        {"a configuration of an older version", TIP::EncodeInt(800) + body.AsString(),
         "This desktop is not provided by current version"},
        {"a configuration cut short", demo.left(demo.size() / 2), "The file is damaged or cut short and was not opened:"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(WriteFileWhole(file, c.Configuration));
        OpenStation();
        Station->MessageBoxHook = nullptr;
        // The broker process streams on while the box is up, and the terminal reads it.
        TBoxPresser presser([this] {
            const int traffic = Station->Session().TrafficBytes;
            EXPECT_TRUE(WaitFor([&] { return Station->Session().TrafficBytes > traffic; }, WaitMs));
        });
        ASSERT_NO_FATAL_FAILURE(TypeLogin(QStringLiteral("demo123")));
        ASSERT_TRUE(WaitFor([&] { return !presser.Texts.isEmpty() && TBoxPresser::NoneUp(); }, WaitMs)) << "no box came";
        EXPECT_TRUE(presser.Texts[0].startsWith(QString::fromLatin1(c.Box))) << presser.Texts[0].toStdString();
        ASSERT_EQ(Station->Session().ConnectionState, csOnline);
        TGraphForm* chart = Chart() ? Chart() : Station->Charts().OpenChart(1, "EURUSD", itH1);
        ASSERT_TRUE(chart);
        ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs)) << "no history came";
        // What the broker sends on (quotes, chat lines, news) is read again and again, each time down to the
        // last byte.
        auto readsOn = [this] {
            int reads = 0;
            int traffic = Station->Session().TrafficBytes;
            QTcpSocket& socket = Station->Session().Client().Socket();
            EXPECT_TRUE(WaitFor([&] {
                const int now = Station->Session().TrafficBytes;
                reads += now != traffic && socket.bytesAvailable() == 0 ? 1 : 0;
                traffic = now;
                return reads >= 20;
            }, WaitMs)) << "read " << reads << " times; " << socket.bytesAvailable() << " bytes wait unread";
        };
        readsOn();
        EXPECT_EQ(presser.Texts.size(), 1) << presser.Texts.join(" | ").toStdString();
        // Disconnect and Connect: the new connection is read on as well.
        Station->findChild<QAction*>(QStringLiteral("Disconnect"))->trigger();
        ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOffline; }, WaitMs));
        ASSERT_NO_FATAL_FAILURE(TypeLogin(QStringLiteral("demo123")));
        ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOnline && TBoxPresser::NoneUp(); },
                            WaitMs));
        readsOn();
        Station->MessageBoxHook = AnswerWith(QMessageBox::No);
        Station.reset();
    }
    server.kill();
    server.waitForFinished(WaitMs);
}

} // namespace
