// Floods from the server over loopback: the administrator desk (33) and the support desk (110) send their
// lines in bursts of thousands. Every line is shown, logged and acknowledged, the support page follows at the
// screen's pace and takes the new rows instead of being built whole, and a server that goes away while the
// terminal is still reading a burst, or after a stream of garbage, is seen: the terminal goes offline and logs
// in again.
#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "connection/Session.h"
#include "forms/WebView.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationTraderChat.h"
#include "mainwindow/support/BrokerStation.h"
#include "newschat/ChatForm.h"
#include "newschat/TraderChatForm.h"
#include "newschat/TraderChatManager.h"
#include "platform/FileUtil.h"
#include "platform/Sound.h"
#include "support/TempHome.h"
#include "testbroker/BrokerFlood.h"
#include "testbroker/BrokerTraderChat.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 120000;

class ChatFloodLoopback : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        SetSoundPlayback(false);
        ASSERT_TRUE(StartBroker());
        // Automatic reconnection on, and the first server choice after a lost session leads to the broker.
        const QByteArray port = QByteArray::number(Broker->Port());
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                                   BrokerSettings(Broker->Port(), true).replace("Port1=", "Port3=:" + port + "\r\nPort1=")));
        OpenStation(AnswerWith(QMessageBox::Yes));
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    }
    void TearDown() override
    {
        Station.reset();
        SetSoundPlayback(true);
        TBrokerStationTest::TearDown();
    }

    int Received(unsigned char code) const { return static_cast<int>(Broker->ReceivedWithCode(code).size()); }

    void SendAdminBurst(int lines)
    {
        for (int i = 0; i < lines; ++i)
            Broker->Send(DeskLine(MsgAdminChat, "Desk line " + AnsiString::number(i)));
    }
    // The broker's support desk writes only to members of the traders' chat (JoinTraderChat).
    void SendSupportBurst(int lines)
    {
        for (int i = 0; i < lines; ++i)
            BrokerChat(*Broker).DeskSays("demo", "Support line " + AnsiString::number(i));
    }

    // The server ends the connection while the terminal reads the burst's `at`-th message.
    void EndLinkAt(int at, bool reset)
    {
        TMsgDispatcher& dispatcher = Station->Session().Dispatcher();
        FBefore = dispatcher.OnMessage;
        FSeen = 0;
        dispatcher.OnMessage = [this, at, reset] {
            if (FBefore)
                FBefore();
            if (++FSeen != at)
                return;
            // Putting the old hook back ends this one: nothing of it is used after that.
            TTestBroker* broker = Broker.get();
            const bool byReset = reset;
            Station->Session().Dispatcher().OnMessage = FBefore;
            if (byReset)
                broker->ResetLink();
            else
                broker->CloseLink();
        };
    }

    // How long the event loop takes to come to an event posted now.
    static qint64 AnswerMs()
    {
        QElapsedTimer clock;
        clock.start();
        bool answered = false;
        QTimer::singleShot(0, [&answered] { answered = true; });
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return clock.elapsed();
    }

    std::function<void()> FBefore;
    int FSeen = 0;
};

TEST_F(ChatFloodLoopback, ServerGoingAwayDuringABurstIsSeenAndTheTerminalLogsInAgain)
{
    // The acknowledgements the terminal writes while it reads the burst meet a connection the server has
    // closed or reset; the terminal must not stay "online" on a socket the system has closed.
    JoinTraderChat(WaitMs);
    struct Case
    {
        const char* Name;
        bool Support;
        bool Reset;
    };
    const Case cases[] = {
        {"2,000 desk lines, then a reset", false, true},
        {"2,000 desk lines, then a close", false, false},
        {"300 support messages, then a reset", true, true},
        {"300 support messages, then a close", true, false},
    };
    int logins = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EndLinkAt(c.Support ? 100 : 500, c.Reset);
        if (c.Support)
            SendSupportBurst(300);
        else
            SendAdminBurst(2000);
        ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOffline && !Station->Session().IsSocketActive(); }, WaitMs));
        ASSERT_TRUE(Station->Session().ReconnectTimer.Enabled());
        Station->Session().ReconnectTimerTimer();
        ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOnline; }, WaitMs));
        EXPECT_EQ(BrokerLogin(*Broker).Seen.size(), ++logins);
        JoinTraderChat(WaitMs);
    }
}

TEST_F(ChatFloodLoopback, TwoThousandSupportMessagesAreShownAcknowledgedAndRarelyBuiltWhole)
{
    JoinTraderChat(WaitMs);
    BrokerChat(*Broker).DeskSays("demo", "Support line first");
    ASSERT_TRUE(WaitFor([this] { return Received(MsgTraderAck) == 1; }, WaitMs));
    TTraderChatForm* form = Station->TraderChat().Window();
    ASSERT_TRUE(form);
    int builds = 0;
    for (TWebView* view : {form->PrivateView(), form->SupportView()})
        view->OnLoaded = [&builds](bool) { ++builds; };

    SendSupportBurst(2000);
    ASSERT_TRUE(WaitFor([this] { return Received(MsgTraderAck) == 2001; }, WaitMs));
    // Generous: the whole suite runs beside it on a loaded machine; the count of builds is the strict check.
    EXPECT_LT(AnswerMs(), 5000);
    // The page follows the store: the newest message comes onto it at the paint pacer's next beat.
    TWebView* page = form->Mode == 1 ? form->SupportView() : form->PrivateView();
    EXPECT_TRUE(WaitFor([page] { return page->toPlainText().contains(QStringLiteral("Support line 1999")); }, WaitMs));
    // Built whole only while the page is short (a whole short page is cheaper than row by row), never once
    // per message.
    EXPECT_LT(builds, 100);

    // Every message is in the support log.
    TIPString log;
    ASSERT_TRUE(log.LoadFromFile(TraderChatManager->ChatLogPath()));
    QList<AnsiString> texts;
    while (!log.IsEmpty()) {
        log.ReadString();
        log.ReadByte();
        log.ReadDateTime();
        log.ReadString();
        texts.append(log.ReadString());
    }
    ASSERT_EQ(texts.size(), 2001);
    EXPECT_EQ(texts[1], "Support line 0");
    EXPECT_EQ(texts.last(), "Support line 1999");
}

TEST_F(ChatFloodLoopback, TwoThousandDeskLinesAreShownLoggedAndAcknowledged)
{
    SendAdminBurst(2000);
    ASSERT_TRUE(WaitFor([this] { return Received(MsgChatAck) == 2000; }, WaitMs));
    EXPECT_LT(AnswerMs(), 5000);
    ASSERT_TRUE(CurrentChatForm);
    // The conversation keeps its newest lines; the log keeps them all.
    const QString shown = CurrentChatForm->DialogWin()->toPlainText();
    EXPECT_EQ(shown.count(QStringLiteral("Desk line ")), TChatForm::ConversationLines);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Admin[")) && shown.contains(QStringLiteral("]: Desk line 1000\n")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("]: Desk line 1999")));
    const QStringList logged = ReadChatLog(Home.File(QStringLiteral("ChatStatistics/demo.rtf"))).split(QLatin1Char('\n'));
    ASSERT_EQ(logged.size(), 2000);
    EXPECT_TRUE(logged.first().endsWith(QStringLiteral("]: Desk line 0")));
    EXPECT_TRUE(logged.last().endsWith(QStringLiteral("]: Desk line 1999")));
}

TEST_F(ChatFloodLoopback, BulkyMarkupLinesReachEveryChatWindow)
{
    // The hostile stream's lines of 60 KB of markup, one to each of the room, the private page, the
    // administrator desk and the support desk: each is shown where it belongs.
    // The flood follows the session that logs in after it started.
    TBrokerFlood flood(Broker.get(), TFloodPlan());
    Broker->CloseLink();
    ASSERT_TRUE(WaitFor([this] {
        return Station->Session().ConnectionState == csOffline && !Station->Session().IsSocketActive();
    }, WaitMs));
    Station->Session().ReconnectTimerTimer();
    ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOnline; }, WaitMs));
    JoinTraderChat(WaitMs);
    for (int i = 0; i < 4; ++i)
        flood.SendBulkyLine();
    EXPECT_EQ(flood.Counts.Bulky, 4);
    ASSERT_TRUE(WaitFor([] { return CurrentChatForm; }, WaitMs));
    ASSERT_TRUE(WaitFor([this] { return Station->TraderChat().Window(); }, WaitMs));
    TTraderChatForm* form = Station->TraderChat().Window();
    TWebView* page = form->Mode == 1 ? form->SupportView() : form->PrivateView();
    const struct
    {
        const char* Head;
        std::function<QString()> Shown;
    } windows[] = {
        {"Bulky line 1: ", [form] { return form->RoomView()->toPlainText(); }},
        {"Bulky line 2: ", [page] { return page->toPlainText(); }},
        {"Bulky line 3: ", [] { return CurrentChatForm->DialogWin()->toPlainText(); }},
        {"Bulky line 4: ", [page] { return page->toPlainText(); }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.Head);
        EXPECT_TRUE(WaitFor([&w] { return w.Shown().contains(QLatin1String(w.Head)); }, WaitMs));
    }
    // The desk's line is plain text: its markup shows as it came, all of it.
    const QString desk = CurrentChatForm->DialogWin()->toPlainText();
    EXPECT_GE(desk.size() - desk.indexOf(QLatin1String("Bulky line 3: ")), TBrokerFlood::BulkyBytes - 16);
}

TEST_F(ChatFloodLoopback, DropAfterGarbageOfEveryKindIsSeenAndTheTerminalLogsInAgain)
{
    // The hostile stream of the test broker, one of each kind at a time: garbage between the messages must
    // leave nothing that keeps the next close or reset from being seen, nor the next login from getting through.
    TBrokerFlood flood(Broker.get(), TFloodPlan());
    int logins = 1;
    const auto comeBack = [this, &logins] {
        ASSERT_TRUE(WaitFor([this] {
            return Station->Session().ConnectionState == csOffline && !Station->Session().IsSocketActive();
        }, WaitMs));
        ASSERT_TRUE(Station->Session().ReconnectTimer.Enabled());
        Station->Session().ReconnectTimerTimer();
        ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOnline; }, WaitMs));
        EXPECT_EQ(BrokerLogin(*Broker).Seen.size(), ++logins);
        JoinTraderChat(WaitMs);
    };
    // The flood follows the session that logs in after it started.
    Broker->CloseLink();
    comeBack();
    // Read whole before the link ends: a reset throws away what the broker has not written yet.
    const auto drained = [this] {
        qint64 last = -1;
        return WaitFor([this, &last] {
            const qint64 now = Station->Session().TrafficBytes;
            const bool still = now == last;
            last = now;
            QThread::msleep(50);
            return still;
        }, WaitMs);
    };
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        for (int kind = 0; kind < 6; ++kind) {
            flood.SendGarbage(kind);
            flood.SendRoomLine();
            flood.SendPrivateLine();
            flood.SendAdminLine();
            flood.SendSupportLine();
            flood.SendNews();
            flood.SendPush();
            flood.SendHistory();
            flood.SendTables();
            flood.SendOptionTable();
        }
        ASSERT_TRUE(drained());
        ASSERT_EQ(Station->Session().ConnectionState, csOnline);
        flood.DropLink(reset);
        comeBack();
    }
    EXPECT_EQ(flood.Counts.Garbage, 12);
    EXPECT_EQ(flood.Counts.Options, 12);
    EXPECT_EQ(flood.ReturnTimes.size(), 2);
    // The fresh connection's stream is read from its first frame on.
    BrokerChat(*Broker).Say("Anna", "", false, "Navy", "", "After the storm");
    EXPECT_TRUE(WaitFor([] {
        for (const TTraderChatManager::TMsg& m : TraderChatManager->Room)
            if (m.Text == "After the storm")
                return true;
        return false;
    }, WaitMs));
}

TEST_F(ChatFloodLoopback, AHistoryAfterAReconnectionAddsOnlyItsNewRowsToThePrivatePage)
{
    // The server sends the private history again at every join; its entries land in other ring slots than the
    // ones shown (here a desk line held the first one), and a page of a thousand rows built whole for it held
    // the window for seconds after every reconnection.
    JoinTraderChat(WaitMs);
    Station->OpenForm(wkTraderChat, true);
    TTraderChatForm* form = Station->TraderChat().Window();
    ASSERT_TRUE(form);
    BrokerChat(*Broker).DeskSays("demo", "Desk line before");
    for (int i = 0; i < 300; ++i)
        BrokerChat(*Broker).Say("Anna", "demo", true, "Navy", "", "Private line " + AnsiString::number(i));
    ASSERT_EQ(form->Mode, 0);
    TWebView* page = form->PrivateView();
    const auto shows = [page](const char* text) { return page->toPlainText().contains(QString::fromLatin1(text)); };
    ASSERT_TRUE(WaitFor([&shows] { return shows("Private line 299"); }, WaitMs));
    int builds = 0;
    page->OnLoaded = [&builds](bool) { ++builds; };

    Broker->CloseLink();
    ASSERT_TRUE(WaitFor([this] { return !Station->Session().IsSocketActive(); }, WaitMs));
    Station->Session().ReconnectTimerTimer();
    ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOnline; }, WaitMs));
    JoinTraderChat(WaitMs);
    BrokerChat(*Broker).Say("Anna", "demo", true, "Navy", "", "Private line after");
    ASSERT_TRUE(WaitFor([&shows] { return shows("Private line after"); }, WaitMs));
    EXPECT_EQ(builds, 0);
    // The page holds what the ring holds now: the desk line left with the history, every private line once.
    EXPECT_FALSE(shows("Desk line before"));
    EXPECT_EQ(page->toPlainText().count(QStringLiteral("Private line ")), 301);
}

} // namespace
