// The main window's dispatcher and socket events against the local test broker: the inline rows, their
// acknowledgements, the server's close and the reconnection rule of a dropped link.
#include "connection/FrameCoder.h"
#include "connection/Session.h"
#include "connection/UdpChannel.h"
#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "connection/ServerLink.h"
#include "mainwindow/QuoteStation.h"
#include "connection/SessionTimer.h"
#include "support/TempHome.h"
#include "support/TestEnv.h"
#include "testbroker/TestBroker.h"

#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSessionTimer::RealTime = false;
        ASSERT_TRUE(Broker.Listen(0));
        // No answer to the login: the tests play the server's side message by message.
        Broker.OnMessage(MsgLogin, [](TBrokerSession&, unsigned char, TIPString&) {});
        Station = std::make_unique<TQuoteStation>(Home.Path());
        Station->MessageBoxHook = [](const QString&, const QString&, int, int) { return 0; };
        Station->FormShow();
        TLinkTarget target;
        target.ServerHost = "127.0.0.1";
        target.ServerPort = QByteArray::number(Broker.Port());
        ASSERT_TRUE(Station->Session().Client().Connect(target));
        ASSERT_TRUE(WaitFor([&] { return !Broker.ReceivedWithCode(MsgLogin).isEmpty(); }));
        ASSERT_EQ(Station->Session().ConnectionState, csAuthorising);
    }
    void TearDown() override { TSessionTimer::RealTime = true; }

    static TIPString Message(unsigned char code)
    {
        TIPString m;
        m.AddByte(code);
        return m;
    }
    // Sends and waits until the terminal has dispatched it (the silence counter is reset by it).
    bool Deliver(const TIPString& message)
    {
        Station->Session().AuthoriseTimer.Tag = 7;
        Broker.Send(message);
        return WaitFor([&] { return Station->Session().AuthoriseTimer.Tag == 0; });
    }

    TTempHome Home;
    TTestBroker Broker;
    std::unique_ptr<TQuoteStation> Station;
};

} // namespace

TEST_F(DispatchTest, TheServersProbeDatagramIsAnsweredOverTheConnection)
{
    // The side channel listens on the number of the server's port, for the server's address.
    QUdpSocket server;
    ASSERT_TRUE(server.bind(QHostAddress::LocalHost, 0));
    const AnsiString probe = TFrameCoder().Encode(TUdpChannel::ProbeAnswer().AsString());
    ASSERT_EQ(server.writeDatagram(probe, QHostAddress::LocalHost, Broker.Port()), probe.size());
    ASSERT_TRUE(WaitFor([&] { return !Broker.ReceivedWithCode(MsgUdpProbe).isEmpty(); }));
    // The datagram and what the connection reads are counted for the status bar.
    EXPECT_GE(Station->Session().TrafficBytes, probe.size());
    const int before = Station->Session().TrafficBytes;
    TIPString url = Message(MsgWebPageUrl);
    url.AddString("http://page");
    ASSERT_TRUE(Deliver(url));
    EXPECT_GT(Station->Session().TrafficBytes, before);
    EXPECT_TRUE(Station->Session().TrafficText.endsWith(" Byte's"));
}

TEST_F(DispatchTest, InlineRowsSetTheWindowsFields)
{
    TIPString url = Message(MsgWebPageUrl);
    url.AddString("http://page");
    TIPString contacts = Message(MsgAlarmContacts);
    contacts.AddString("joe@example.com");
    contacts.AddString("+100");
    TIPString help = Message(MsgHelpUrl);
    help.AddString("http://help");
    TIPString offset = Message(MsgServerHourOffset);
    offset.AddInt(-3);
    TIPString host = Message(MsgWebHost);
    host.AddString("web.example");
    TIPString locked = Message(MsgLockMode);
    locked.AddByte(1);
    for (const TIPString& m : {url, contacts, help, offset, host, locked})
        ASSERT_TRUE(Deliver(m));
    EXPECT_EQ(Station->Session().WebPageUrl, "http://page");
    EXPECT_EQ(Station->Session().AlarmEmail, "joe@example.com");
    EXPECT_EQ(Station->Session().AlarmSmsNumber, "+100");
    EXPECT_EQ(Station->HelpURL, "http://help");
    EXPECT_EQ(Station->Session().ServerHourOffset, -3);
    EXPECT_EQ(Station->Session().WebHost, "web.example");
    EXPECT_FALSE(Station->Session().Unlocked);
    TIPString unlocked = Message(MsgLockMode);
    unlocked.AddByte(0);
    ASSERT_TRUE(Deliver(unlocked));
    EXPECT_TRUE(Station->Session().Unlocked);

    // A code without a row and a string past its body's end reset the silence counter and nothing more.
    ASSERT_TRUE(Deliver(Message(200)));
    TIPString broken = Message(MsgWebPageUrl);
    broken.AddInt(40);
    broken += TIPString(AnsiString("abc"));
    ASSERT_TRUE(Deliver(broken));
    EXPECT_EQ(Station->Session().WebPageUrl, "http://page");
    EXPECT_EQ(Station->Session().ConnectionState, csAuthorising);
}

TEST_F(DispatchTest, ChatAndTraderMessagesAreAcknowledged)
{
    TIPString chat = Message(MsgAdminChat);
    chat.AddString("hello");
    TIPString notice = Message(MsgAdminNotice);
    notice.AddString("notice");
    for (const TIPString& m : {chat, notice, Message(108), Message(109), Message(110)})
        ASSERT_TRUE(Deliver(m));
    ASSERT_TRUE(WaitFor([&] { return Broker.ReceivedWithCode(MsgTraderAck).size() == 3; }));
    const auto acks = Broker.ReceivedWithCode(MsgChatAck);
    ASSERT_EQ(acks.size(), 1);
    EXPECT_EQ(acks[0].Payload.toHex(), "21");
    for (const auto& ack : Broker.ReceivedWithCode(MsgTraderAck))
        EXPECT_EQ(ack.Payload.toHex(), "6e");
}

TEST_F(DispatchTest, ServerCloseGoesOfflineWithoutReconnecting)
{
    Station->Session().AutoReconnect = true;
    Broker.Send(Message(MsgServerClose));
    ASSERT_TRUE(WaitFor([&] { return !Station->Session().IsSocketActive(); }));
    EXPECT_EQ(Station->Session().ConnectionState, csOffline);
    EXPECT_FALSE(Station->Session().ReconnectTimer.Enabled());
}

TEST_F(DispatchTest, DroppedLinkStartsTheReconnectTimerWhenSet)
{
    Station->Session().AutoReconnect = true;
    Broker.DropLink();
    ASSERT_TRUE(WaitFor([&] { return Station->Session().ReconnectTimer.Enabled(); }));
    EXPECT_EQ(Station->Session().ConnectionState, csOffline);
}

TEST_F(DispatchTest, ListRowsWriteTheirLogLinesAndTradingRowsWaitForTheSession)
{
    struct Case
    {
        unsigned char Code;
        bool OnlineOnly;
        const char* Log;
    };
    const Case cases[] = {
        {40, false, "50: Sync Orders"}, {41, false, "51: get Active Orders"},
        {42, false, "52: get Orders' Statistic"}, {48, true, "60: Sync Open Positions"},
        {50, true, "62: Show Trade Report"}, {52, true, "62: Show Trade Report"},
        {58, false, "72: get Traders Stat"}, {64, false, "100: get News' Headlines"},
        {65, false, "101: get News' Body"}, {66, false, "102: Initialized news section"},
        {69, false, "105: Update Holydays"}, {82, true, "122, 123: get AccountOp"},
        {83, true, "122, 123: get AccountOp"}, {88, false, "130: Sync Alarms"},
    };
    const TMsgDispatcher& dispatcher = Station->Session().Dispatcher();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        const TMsgDispatcher::TRow* row = dispatcher.Row(c.Code);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->LogText, c.Log);
        EXPECT_EQ(row->OnlineOnly, c.OnlineOnly);
    }
    // Not yet online: the positions row is dropped before its log line.
    const int lines = int(Station->WinSysLog.Lines().size());
    ASSERT_TRUE(Deliver(Message(MsgSyncPositions)));
    EXPECT_EQ(int(Station->WinSysLog.Lines().size()), lines);
    ASSERT_TRUE(Deliver(Message(MsgSyncOrders)));
    EXPECT_EQ(int(Station->WinSysLog.Lines().size()), lines + 1);
}
