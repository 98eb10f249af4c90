// Every box the session's start can show, against the local test broker, with the box left up: the start
// finishes its handling (the heartbeat runs), pings and quotes go on while the user reads, a broker that closes
// a silent link keeps it, prices shown are the newest, an automatic reconnection behind the box brings no box
// again and a link that lives as well, and a close of the link behind the box is seen at once.
#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "connection/Synchronizer.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/TestEnv.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerStream.h"
#include "testbroker/TestBroker.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int WaitMs = 30000;

// The message boxes up now.
QList<QMessageBox*> BoxesUp()
{
    QList<QMessageBox*> boxes;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
            boxes << box;
    return boxes;
}

// The read count the terminal's last ping carried, -1 before the first.
qint64 LastPingCount(const TTestBroker& broker)
{
    const QList<TBrokerMessage> pings = broker.ReceivedWithCode(MsgPing);
    if (pings.isEmpty())
        return -1;
    TIPString body = pings.last().Body;
    body.ReadByte();
    body.ReadInt();
    return body.ReadInt();
}

class SessionStartBoxes : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ServeHistory(80);
        ASSERT_NO_FATAL_FAILURE(InstallDemoWorkspace());
        // The first server choice after a lost session is the broker too, as in the demo's settings.
        QByteArray settings;
        ASSERT_TRUE(ReadFileWhole(Home.File("KL_setup.ini"), settings));
        const QByteArray port = "Port1=:" + QByteArray::number(Broker->Port()) + "\r\n";
        ASSERT_TRUE(settings.contains(port));
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), settings.replace(port, port + "Port3=" + port.mid(6))));
        BrokerLogin(*Broker).Accounts.front().Services += "DBCSignal;";
        Stream = new TBrokerStream(Broker.get(), AllBrokerSymbols());
        ASSERT_TRUE(ReadFileWhole(Home.File("DefDesktop.bv"), Demo));
        // A port of the test's own stands for the local quote server's port another program holds.
        ASSERT_TRUE(Taken.listen(QHostAddress::LocalHost, 0));
    }
    void TearDown() override
    {
        for (QMessageBox* box : BoxesUp())
            box->close();
        if (Station)
            Station->MessageBoxHook = AnswerWith(QMessageBox::No);
        TBrokerStationTest::TearDown();
    }

    // Connect, the password typed afresh, Return; true once online.
    bool LogIn()
    {
        Station->findChild<QAction*>(QStringLiteral("Connect"))->trigger();
        QApplication::processEvents();
        if (!PasswordDlg || !PasswordDlg->isVisible())
            return false;
        PasswordDlg->Passw->clear();
        QTest::keyClicks(PasswordDlg->Passw, QStringLiteral("demo123"));
        QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
        return WaitFor([this] { return Station->Session().ConnectionState == csOnline; }, WaitMs);
    }

    // The newest EURUSD bid the broker sent, after one more step of the stream.
    Currency StepEurusd(int second)
    {
        const int step = Stream->Steps();
        Stream->Step(EncodeDateTime(2026, 12, 10, 10, 2, second % 60));
        unsigned char id = 0;
        for (const TBrokerSymbol& s : AllBrokerSymbols())
            if (s.Market == 1 && s.Name == "EURUSD")
                id = s.Id;
        for (const TBrokerQuote& q : Stream->Items(step))
            if (q.Market == 1 && q.Id == id)
                return q.Bid;
        return 0;
    }

    TBrokerStream* Stream = nullptr;
    QByteArray Demo;
    QTcpServer Taken;
};

TEST_F(SessionStartBoxes, TheLinkLivesWhileABoxOfTheSessionsStartIsUp)
{
    const QString file = Home.File("DefDesktop.bv");
    TIPString body(Demo);
    body.ReadInt();
    struct TCase
    {
        const char* Name;
        QByteArray Configuration;
        bool PortTaken;
        QStringList Boxes; // how the texts of the boxes begin
    };
    const QString damaged = QStringLiteral("The file is damaged or cut short and was not opened:");
    const QString refused = QStringLiteral("Another programm already use DBC connection");
    const TCase cases[] = {
        {"a configuration cut to 2,000 bytes", Demo.left(2000), false, {damaged}},
        {"a configuration of another version", TIP::EncodeInt(800) + body.AsString(), false,
         {QStringLiteral("This desktop is not provided by current version")}},
        {"the local quote server's port taken", Demo, true, {refused}},
        {"both", Demo.left(2000), true, {refused, damaged}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(WriteFileWhole(file, c.Configuration));
        QFile::remove(file + ".damaged");
        // A broker that closes a link on which the terminal says nothing for two seconds.
        Broker->IdleCloseMs = 2000;
        OpenStation();
        Station->MessageBoxHook = nullptr;
        Synchronizer->PingTimer().setInterval(200);
        DBCSignal->SetPort(c.PortTaken ? Taken.serverPort() : 0);
        // A box whose own event loop runs inside the link's read pass holds the link: said, and closed so
        // that the test goes on.
        bool held = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (BoxesUp().isEmpty() || !Station->Session().Client().Reading())
                return;
            held = true;
            for (QMessageBox* box : BoxesUp())
                box->close();
        });
        watch.start(100);
        const int sessions = Broker->SessionCount();
        ASSERT_TRUE(LogIn());
        ASSERT_TRUE(WaitFor([&] { return BoxesUp().size() == c.Boxes.size(); }, WaitMs))
            << "boxes: " << BoxesUp().size() << (held ? ", one held the link" : "");
        QStringList texts;
        for (QMessageBox* box : BoxesUp())
            texts << box->text();
        for (const QString& start : c.Boxes)
            EXPECT_EQ(texts.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(start))).size(), 1)
                << texts.join(" | ").toStdString();

        // The start finished its handling under the box: the heartbeat runs, the status is online.
        EXPECT_TRUE(Synchronizer->PingTimer().isActive());
        EXPECT_EQ(Station->Session().ConnectionState, csOnline);
        // Pings go on, each telling of what the terminal read since, while quotes come; the broker's watch of
        // silence keeps the link for twice its time. The newest price is the one handled, the box still up.
        int second = 0;
        auto linkLives = [&] {
            const int pings = Broker->ReceivedWithCode(MsgPing).size();
            const qint64 readBefore = std::max<qint64>(LastPingCount(*Broker), 0);
            Currency bid = 0;
            QElapsedTimer up;
            up.start();
            ASSERT_TRUE(WaitFor([&] {
                bid = StepEurusd(++second);
                return up.elapsed() > 4500 && Broker->ReceivedWithCode(MsgPing).size() >= pings + 5 &&
                       LastPingCount(*Broker) > readBefore;
            }, WaitMs)) << "pings " << Broker->ReceivedWithCode(MsgPing).size() - pings << ", read " << LastPingCount(*Broker);
            ASSERT_EQ(Station->Session().ConnectionState, csOnline);
            ASSERT_TRUE(WaitFor([&] { return QuoteManager->GetBid(1, "EURUSD") == bid; }, WaitMs));
            if (Table()) {
                const QString shown = AnsiToQt(CurrToFixed(bid, 4));
                EXPECT_TRUE(WaitFor([&] { return EurusdBidCell() == shown; }, WaitMs)) << EurusdBidCell().toStdString();
            }
            EXPECT_EQ(BoxesUp().size(), c.Boxes.size());
        };
        ASSERT_NO_FATAL_FAILURE(linkLives());
        EXPECT_EQ(Broker->SessionCount(), sessions + 1);
        EXPECT_FALSE(held) << "a box held the link";

        // The link drops behind the box and the terminal reconnects on its own, the box still up: the new
        // session's start shows no box again and its link lives as the first one's did.
        Station->Session().AutoReconnect = true;
        Broker->DropLink();
        ASSERT_TRUE(WaitFor([&] { return Station->Session().ReconnectTimer.Enabled(); }, WaitMs));
        Station->Session().ReconnectTimerTimer();
        ASSERT_TRUE(WaitFor([&] { return Station->Session().ConnectionState == csOnline; }, WaitMs));
        EXPECT_EQ(Broker->SessionCount(), sessions + 2);
        ASSERT_NO_FATAL_FAILURE(linkLives());
        EXPECT_FALSE(held) << "a box held the link of the new session";
        Station->Session().AutoReconnect = false;

        // The server closes the link behind the box: the terminal sees it at once.
        Broker->IdleCloseMs = 0;
        Broker->CloseLink();
        ASSERT_TRUE(WaitFor([&] { return Station->Session().ConnectionState != csOnline; }, WaitMs));
        EXPECT_EQ(BoxesUp().size(), c.Boxes.size());
        for (QMessageBox* box : BoxesUp())
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([] { return BoxesUp().isEmpty(); }, WaitMs));

        if (c.PortTaken) {
            // The port is still taken at the next session's start: it was told once, not at every login.
            Station->Session().CloseConnection();
            ASSERT_TRUE(LogIn());
            for (int round = 0; round < 20; ++round)
                QApplication::processEvents();
            EXPECT_TRUE(BoxesUp().isEmpty());
            EXPECT_FALSE(DBCSignal->IsActive());
            // Once the port is free, the next session's start listens on it.
            Station->Session().CloseConnection();
            DBCSignal->SetPort(0);
            ASSERT_TRUE(LogIn());
            EXPECT_TRUE(WaitFor([] { return DBCSignal->IsActive(); }, WaitMs));
            EXPECT_TRUE(BoxesUp().isEmpty());
        }
        Station->MessageBoxHook = AnswerWith(QMessageBox::No);
        Station.reset();
    }
}

} // namespace
