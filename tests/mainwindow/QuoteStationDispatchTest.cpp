// The main window's dispatcher and socket events against the local test broker: the inline rows, their
// acknowledgements, the server's close, the reconnection rule of a dropped link, and pushes whose Blocks do
// not fit their lengths.
#include "connection/FrameCoder.h"
#include "connection/Session.h"
#include "connection/UdpChannel.h"
#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "connection/ServerLink.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/support/BrokerStation.h"
#include "connection/SessionTimer.h"
#include "support/TempHome.h"
#include "support/TestEnv.h"
#include "testbroker/TestBroker.h"

#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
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

// ---------------------------------------------------------------------------------------------------------
// Pushes from a hostile server: Blocks whose lengths do not fit what the push holds.

namespace {

// A push in one part (number 0 of total 0) that carries `payload` as it is.
TIPString PushPart(unsigned char code, int id, const AnsiString& payload)
{
    TIPString m;
    m.AddByte(code);
    m.AddInt(id);
    m.AddInt(0);
    m.AddInt(0);
    m.AddInt(payload.size());
    m += TIPString(payload);
    return m;
}

AnsiString Block(TIPString message)
{
    return TIP::EncodeBlock(message.AsString());
}

// The web host message (71) inside a push: it shows that the Blocks before a bad one were taken.
AnsiString WebHostBlock(const AnsiString& host)
{
    TIPString m;
    m.AddByte(MsgWebHost);
    m.AddString(host);
    return Block(m);
}

// Unused texts (message 11) up to about `bytes`: the bulk of a long push.
AnsiString Filler(int bytes)
{
    TIPString text;
    text.AddByte(MsgText11);
    text.AddString(AnsiString(200, 'q'));
    const AnsiString one = Block(text);
    AnsiString all;
    while (all.size() + one.size() <= bytes)
        all += one;
    return all;
}

// 65 KB pushed as 37: its last Block claims 127,229 bytes, and the bytes that are there begin with a login
// refusal's code (4, "Your login is wrong").
AnsiString ClaimsMoreThanItHolds()
{
    TIPString refusal;
    refusal.AddByte(4);
    const AnsiString head = WebHostBlock("before.long") + Filler(64000);
    return head + TIP::EncodeInt(127229) + refusal.AsString() + Filler(900);
}

// 39 KB pushed as 38: a Block's length field is malformed (eleven digit pairs), and read from the wrong place
// its body is a whole close message (6).
AnsiString MalformedLength()
{
    TIPString close;
    close.AddByte(MsgServerClose);
    const AnsiString badLength = AnsiString(1, char(11)) + AnsiString(11, char(0x22));
    return WebHostBlock("before.malformed") + Filler(19000) + badLength + Block(close) + Filler(20000);
}

// A negative length: the same close behind it.
AnsiString NegativeLength()
{
    TIPString close;
    close.AddByte(MsgServerClose);
    return WebHostBlock("before.negative") + TIP::EncodeInt(-3) + Block(close);
}

class HostilePushTest : public TBrokerStationTest
{
};

} // namespace

TEST_F(HostilePushTest, ABlockThatDoesNotFitEndsThePushNotTheSession)
{
    ASSERT_TRUE(StartBroker());
    QStringList boxes;
    OpenStation([&boxes](const QString& text, const QString&, int, int) {
        boxes << text;
        return int(QMessageBox::Ok);
    });
    ASSERT_TRUE(LogInAsUser(*Station, 15000));
    struct Case
    {
        const char* Name;
        unsigned char Code;
        AnsiString Payload;
        AnsiString HostBefore;
    };
    const Case cases[] = {
        {"a block claims more than the push holds", 37, ClaimsMoreThanItHolds(), "before.long"},
        {"a malformed length", 38, MalformedLength(), "before.malformed"},
        {"a negative length", 37, NegativeLength(), "before.negative"},
    };
    int id = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TIPString push = PushPart(c.Code, ++id, c.Payload);
        ASSERT_LT(push.Length() + 1, TFrameCoder::MaxPayload);
        const size_t logLines = Station->WinSysLog.Lines().size();
        Broker->Send(push);
        TIPString next;
        next.AddByte(MsgWebPageUrl);
        next.AddString(AnsiString("http://after/") + c.Name);
        Broker->Send(next);
        ASSERT_TRUE(WaitFor([&] { return Station->Session().WebPageUrl == AnsiString("http://after/") + c.Name; }, 15000));
        EXPECT_EQ(Station->Session().WebHost, c.HostBefore);
        EXPECT_EQ(Station->Session().ConnectionState, csOnline);
        EXPECT_TRUE(Station->Session().IsSocketActive());
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        // The push was acknowledged and its fault written to the system log.
        ASSERT_TRUE(WaitFor([&] {
            const auto acks = Broker->ReceivedWithCode(c.Code);
            return !acks.isEmpty() && TIPString(acks.last().Body).ReadInt() == id;
        }));
        const auto& lines = Station->WinSysLog.Lines();
        EXPECT_TRUE(std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(logLines), lines.end(),
                                [](const AnsiString& line) { return line.contains("does not fit its length"); }));
    }
}
