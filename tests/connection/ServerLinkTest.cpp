// The connection against the local test broker on loopback: directly and through real proxies, every
// byte in its own read through the relay, the session's requests, pushes and ping, and malformed input.
#include "connection/FrameCoder.h"
#include "support/ByteRelay.h"
#include "support/ProxyProcess.h"
#include "support/TestEnv.h"
#include "testbroker/TestBroker.h"
#include "TestTerminal.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

AnsiString Hex(const char* hex)
{
    return AnsiString::fromHex(hex);
}

AnsiString LoginFrame()
{
    TIPString login;
    login.AddByte(MsgLogin);
    login.AddString("joe");
    return TFrameCoder().Encode(login.AsString());
}

TIPString WebPage(const AnsiString& url)
{
    TIPString m;
    m.AddByte(MsgWebPageUrl);
    m.AddString(url);
    return m;
}

TLinkTarget Direct(quint16 port)
{
    TLinkTarget t;
    t.ProxyType = ptDirect;
    t.ServerHost = "127.0.0.1";
    t.ServerPort = QByteArray::number(port);
    return t;
}

TLinkTarget Proxied(unsigned char type, quint16 proxyPort, quint16 serverPort)
{
    TLinkTarget t = Direct(serverPort);
    t.ProxyType = type;
    t.ProxyHost = "127.0.0.1";
    t.ProxyPort = QByteArray::number(proxyPort);
    return t;
}

// Qt's notification that the link's socket can be read, as the event loop delivers it: also one that comes
// after the bytes it was about have been taken.
void DeliverReadNotification(TServerLink& link)
{
    for (QSocketNotifier* notifier : link.Socket().findChildren<QSocketNotifier*>())
        if (notifier->type() == QSocketNotifier::Read) {
            QEvent activation(QEvent::SockAct);
            QCoreApplication::sendEvent(notifier, &activation);
            return;
        }
    ADD_FAILURE() << "the socket has no read notifier";
}

// The broker's message leaves at once, and the bytes are waited for in the terminal's socket without running
// the event loop: no notification has come for them.
[[nodiscard]] bool ArrivesUnannounced(TTestBroker& broker, TServerLink& link, const TIPString& message)
{
    if (!broker.Session())
        return false;
    broker.Session()->BeginWrite();
    broker.Send(message);
    broker.Session()->EndWrite();
    const QDeadlineTimer deadline(TestWaitMs);
    while (link.Socket().bytesAvailable() == 0 && !deadline.hasExpired())
        QThread::msleep(1);
    return link.Socket().bytesAvailable() > 0;
}

// A proxy that answers with scripted bytes once the greeting has come, then optionally closes.
class TScriptedProxy : public QObject
{
public:
    QByteArray Reply;
    int ReplyAfter = 1; // bytes of the greeting to wait for
    bool CloseAfterReply = false;
    QByteArray Received;

    TScriptedProxy()
    {
        Server.listen(QHostAddress::LocalHost, 0);
        connect(&Server, &QTcpServer::newConnection, this, [this] {
            Socket.reset(Server.nextPendingConnection());
            connect(Socket.get(), &QTcpSocket::readyRead, this, [this] {
                Received += Socket->readAll();
                if (!Replied && Received.size() >= ReplyAfter) {
                    Replied = true;
                    if (!Reply.isEmpty())
                        Socket->write(Reply);
                    Socket->flush();
                    if (CloseAfterReply)
                        Socket->disconnectFromHost();
                }
            });
        });
    }
    quint16 Port() const { return Server.serverPort(); }

private:
    QTcpServer Server;
    std::unique_ptr<QTcpSocket> Socket;
    bool Replied = false;
};

struct LinkFixture : ::testing::Test
{
    TTestBroker Broker;
    TTestTerminal Terminal;

    LinkFixture()
    {
        EXPECT_TRUE(Broker.Listen(0));
        Broker.LoginReply = {WebPage("http://welcome")};
    }

    bool WaitForLogin()
    {
        return WaitFor([&] { return Terminal.WebPageUrl == "http://welcome"; });
    }
    // The relay writes a byte per tick; a busy machine may join two now and then, so most reads, not
    // all, are single bytes.
    void ExpectSplitReads() const
    {
        int single = 0;
        for (qint64 n : Terminal.Reads)
            single += n == 1 ? 1 : 0;
        EXPECT_GE(single * 2, BytesRead()) << Terminal.Reads.size() << " reads of " << BytesRead() << " bytes";
    }
    qint64 BytesRead() const
    {
        qint64 total = 0;
        for (qint64 n : Terminal.Reads)
            total += n;
        return total;
    }
};

// A window waiting for a queued reply: records every progress call it gets.
struct TProgressRecorder
{
    QList<QPair<int, int>> Calls;
    void Progress(int done, int total) { Calls.append({done, total}); }
};

} // namespace

TEST(ServerLinkHandshake, RequestBytesFollowTheProxyProtocols)
{
    TLinkTarget t = Proxied(ptSocks4, 1080, 11080);
    t.ServerHost = "192.0.2.5";
    AnsiString request;
    ASSERT_TRUE(TServerLink::Socks4Request(t, request));
    EXPECT_EQ(request, Hex("04012B48C000020561" "00"));
    ASSERT_TRUE(TServerLink::Socks5ConnectRequest(t, request));
    EXPECT_EQ(request, Hex("050100 01C0000205 2B48"));
    EXPECT_EQ(TServerLink::Socks5Greeting(), Hex("050100"));

    t.ServerHost = "quotes.example";
    t.ServerPort = "7000";
    EXPECT_EQ(TServerLink::HttpConnectRequest(t),
              "CONNECT quotes.example:7000 HTTP/1.0\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n\r\n");
    t.ProxyAuthentication = true;
    t.ProxyUser = "alice";
    t.ProxyPassw = "s3cret";
    EXPECT_EQ(TServerLink::HttpConnectRequest(t),
              "CONNECT quotes.example:7000 HTTP/1.0\r\n"
              "Proxy-Authorization: Basic YWxpY2U6czNjcmV0\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n\r\n");
}

TEST(ServerLinkHandshake, UnconvertibleTargetsMakeNoAttempt)
{
    struct Case
    {
        const char* Name;
        TLinkTarget Target;
        bool HasReason;
    };
    TLinkTarget badServerPort = Direct(1);
    badServerPort.ServerPort = "80a";
    TLinkTarget badProxyPort = Proxied(ptHttp, 1, 1);
    badProxyPort.ProxyPort = "";
    TLinkTarget namedSocksHost = Proxied(ptSocks5, 1, 1);
    namedSocksHost.ServerHost = "quotes.example";
    TLinkTarget shortSocksHost = Proxied(ptSocks4, 1, 1);
    shortSocksHost.ServerHost = "10.0.1";
    TLinkTarget unknownKind = Proxied(2, 1, 1);
    const QList<Case> cases = {
        {"server port not a number", badServerPort, true},
        {"proxy port empty", badProxyPort, true},
        {"SOCKS with a host name", namedSocksHost, true},
        {"SOCKS with three numbers", shortSocksHost, true},
        {"proxy type 2", unknownKind, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestTerminal terminal;
        terminal.ConnectionState = csOffline;
        QString reason;
        EXPECT_FALSE(terminal.Link.Connect(c.Target, &reason));
        EXPECT_EQ(!reason.isEmpty(), c.HasReason);
        EXPECT_FALSE(terminal.Link.IsActive());
        EXPECT_EQ(terminal.ConnectionState, csOffline);
    }
}

TEST(ServerLinkHandshake, ReconnectDecision)
{
    struct Case
    {
        TConnectionState Before;
        bool ByError, AutoReconnect, Reconnect;
    };
    const QList<Case> cases = {
        {csOnline, true, false, true},       // a socket error always
        {csOffline, true, false, true},
        {csOnline, false, true, true},       // the peer closed a live session
        {csSocks4, false, true, true},       // a proxy dropped the connection
        {csOnline, false, false, false},     // ... unless automatic reconnection is off
        {csOffline, false, true, false},     // the terminal or a refusing proxy ended it
    };
    for (const Case& c : cases)
        EXPECT_EQ(TServerLink::ShouldReconnect(c.Before, c.ByError, c.AutoReconnect), c.Reconnect)
            << int(c.Before) << c.ByError << c.AutoReconnect;
}

// Every route through the one-byte relay: the greeting, the proxy's reply and the login each arrive a
// byte at a time, and the bytes between terminal and proxy are exactly the handshake and the login.
struct Route
{
    const char* Name;
    unsigned char Type;
    TProxyKind Proxy;
    QByteArray User;
};

class LinkRoutes : public LinkFixture, public ::testing::WithParamInterface<Route>
{
};

TEST_P(LinkRoutes, LogsInWithEveryByteInItsOwnRead)
{
    const Route route = GetParam();
    std::unique_ptr<TProxyProcess> proxy;
    quint16 peerPort = Broker.Port();
    if (route.Type != ptDirect) {
        proxy = std::make_unique<TProxyProcess>(route.Proxy, route.User, route.User.isEmpty() ? QByteArray() : "s3cret");
        TL_START_PROXY(*proxy);
        peerPort = proxy->Port();
    }
    TByteRelay relay("127.0.0.1", peerPort);
    // microsocks takes its greeting from one read; the terminal's side stays split.
    relay.SplitToServer = route.Proxy != TProxyKind::Microsocks;
    TLinkTarget target = route.Type == ptDirect ? Direct(relay.Port()) : Proxied(route.Type, relay.Port(), Broker.Port());
    if (!route.User.isEmpty()) {
        target.ProxyAuthentication = true;
        target.ProxyUser = route.User;
        target.ProxyPassw = "s3cret";
    }
    ASSERT_TRUE(Terminal.Link.Connect(target));
    ASSERT_TRUE(WaitForLogin()) << (proxy ? proxy->Log().toStdString() : "");
    EXPECT_EQ(Terminal.ConnectionState, csAuthorising);
    EXPECT_EQ(Terminal.LoginsSent, 1);
    EXPECT_GE(Terminal.Lookups, 1);
    ASSERT_EQ(Broker.ReceivedWithCode(MsgLogin).size(), 1);
    EXPECT_EQ(Broker.ReceivedWithCode(MsgLogin)[0].Body.ReadString(), "joe");

    AnsiString handshake;
    AnsiString request;
    switch (route.Type) {
    case ptHttp:
        handshake = TServerLink::HttpConnectRequest(target);
        break;
    case ptSocks4:
        TServerLink::Socks4Request(target, handshake);
        break;
    case ptSocks5:
        TServerLink::Socks5ConnectRequest(target, request);
        handshake = TServerLink::Socks5Greeting() + request;
        break;
    }
    EXPECT_EQ(relay.ClientToServer.toHex(), (handshake + LoginFrame()).toHex());
    ExpectSplitReads();
    EXPECT_TRUE(Terminal.Closed.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Routes, LinkRoutes,
    ::testing::Values(Route {"Direct", ptDirect, TProxyKind::Tinyproxy, {}},
                      Route {"Tinyproxy", ptHttp, TProxyKind::Tinyproxy, {}},
                      Route {"TinyproxyBasicAuth", ptHttp, TProxyKind::Tinyproxy, "alice"},
                      Route {"DanteSocks4", ptSocks4, TProxyKind::Dante, {}},
                      Route {"DanteSocks5", ptSocks5, TProxyKind::Dante, {}},
                      Route {"MicrosocksSocks5", ptSocks5, TProxyKind::Microsocks, {}}),
    [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.Name); });

TEST_F(LinkFixture, ProxyAskingForAuthenticationEndsOfflineWithoutReconnect)
{
    TProxyProcess proxy(TProxyKind::Tinyproxy, "alice", "s3cret");
    TL_START_PROXY(proxy);
    TLinkTarget target = Proxied(ptHttp, proxy.Port(), Broker.Port());
    target.ProxyAuthentication = true;
    target.ProxyUser = "alice";
    target.ProxyPassw = "wrong";
    ASSERT_TRUE(Terminal.Link.Connect(target));
    ASSERT_TRUE(WaitFor([&] { return !Terminal.Closed.isEmpty(); }));
    EXPECT_EQ(Terminal.Closed[0].Before, csOffline);
    EXPECT_FALSE(Terminal.Closed[0].Reconnect);
    EXPECT_EQ(Terminal.ConnectionState, csOffline);
    EXPECT_EQ(Terminal.LoginsSent, 0);
    EXPECT_TRUE(Broker.Received.isEmpty());
}

TEST_F(LinkFixture, ProxyRefusalsAndDropsFollowTheReconnectRules)
{
    struct Case
    {
        const char* Name;
        unsigned char Type;
        QByteArray Reply;
        bool CloseAfterReply;
        TConnectionState Before; // csOnline here: the handshake passes
        bool Reconnect;
    };
    const QList<Case> cases = {
        {"a refusal that mentions 200 is no success", ptHttp,
         "HTTP/1.0 403 Forbidden\r\nX-Note: 200 tries\r\n\r\n", false, csOffline, false},
        {"a status line with 200 lets the login out", ptHttp,
         "HTTP/1.1 200 Connection established\r\n\r\n", false, csOnline, false},
        {"SOCKS4 request rejected", ptSocks4, Hex("005B000000000000"), false, csOffline, false},
        {"SOCKS5 no acceptable method", ptSocks5, Hex("05FF"), false, csOffline, false},
        {"SOCKS4 reply cut short is a refusal", ptSocks4, Hex("005A"), true, csOffline, false},
        {"proxy closes without a word", ptSocks4, {}, true, csSocks4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedProxy proxy;
        proxy.Reply = c.Reply;
        proxy.CloseAfterReply = c.CloseAfterReply;
        TTestTerminal terminal;
        ASSERT_TRUE(terminal.Link.Connect(Proxied(c.Type, proxy.Port(), 7000)));
        if (c.Before == csOnline) {
            // Success: the login goes into the tunnel.
            ASSERT_TRUE(WaitFor([&] { return terminal.LoginsSent == 1; }));
            EXPECT_EQ(terminal.ConnectionState, csAuthorising);
            ASSERT_TRUE(WaitFor([&] { return proxy.Received.endsWith(LoginFrame()); }));
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return !terminal.Closed.isEmpty(); }));
        EXPECT_EQ(terminal.Closed[0].Before, c.Before);
        EXPECT_EQ(terminal.Closed[0].Reconnect, c.Reconnect);
        EXPECT_EQ(terminal.LoginsSent, 0);
        EXPECT_FALSE(proxy.Received.contains(LoginFrame()));
    }

    // Nothing listens on the proxy's port: a socket error, which always reconnects.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    Terminal.AutoReconnect = false;
    ASSERT_TRUE(Terminal.Link.Connect(Proxied(ptSocks5, closedPort, 7000)));
    ASSERT_TRUE(WaitFor([&] { return !Terminal.Closed.isEmpty(); }));
    EXPECT_TRUE(Terminal.Closed[0].ByError);
    EXPECT_TRUE(Terminal.Closed[0].Reconnect);
    EXPECT_EQ(Terminal.ConnectionState, csOffline);
}

TEST_F(LinkFixture, WholeSessionThroughTheOneByteRelay)
{
    TIPString accepted;
    accepted.AddByte(MsgLoginAccepted);
    Broker.LoginReply = {WebPage("http://welcome"), accepted};
    TByteRelay relay("127.0.0.1", Broker.Port());
    ASSERT_TRUE(Terminal.Link.Connect(Direct(relay.Port())));
    ASSERT_TRUE(WaitFor([&] { return Terminal.ConnectionState == csOnline; }));
    Terminal.Sync.Start();

    // Ping and echo: the clock is stepped while the echo is on its way.
    Terminal.Sync.SendPing();
    Terminal.Clock.AdvanceMs(120);
    ASSERT_TRUE(WaitFor([&] { return Terminal.Sync.PingTime() != 0; }));
    EXPECT_EQ(Terminal.Sync.PingTime(), 120);
    EXPECT_EQ(Terminal.Sync.GetStatusText(), "120ms");
    ASSERT_EQ(Broker.ReceivedWithCode(MsgPing).size(), 1);
    EXPECT_EQ(Broker.ReceivedWithCode(MsgPing)[0].Body.ReadByte(), 1);

    // A 3-part reply with another message before every part.
    Broker.ReplyParts = 3;
    Broker.BeforeEachReplyPart = {WebPage("between")};
    Broker.OnRequest(MsgTrades, [](TBrokerSession&, TIPString& request) {
        TIPString trades, orders;
        trades.AddByte(MsgTrades);
        trades.AddString(request.ReadString() + " trades");
        orders.AddByte(MsgSyncOrders);
        orders.AddInt(7);
        return QList<TIPString> {trades, orders};
    });
    TProgressRecorder window;
    QList<QPair<int, int>>& progress = window.Calls;
    TIPString request;
    request.AddByte(MsgTrades);
    request.AddString("joe");
    Terminal.Handlers.Calls.clear();
    Terminal.Receiver.AddRequest(MsgRequest, TProgressClosure::Make(&window, &TProgressRecorder::Progress), request);
    ASSERT_TRUE(WaitFor([&] { return Terminal.HandlersCalled().contains("MsgSyncOrders"); }));
    EXPECT_EQ(Terminal.HandlersCalled(),
              (QList<QByteArray> {"MsgWebPageUrl", "MsgReplyPart", "MsgWebPageUrl", "MsgReplyPart",
                                  "MsgWebPageUrl", "MsgReplyPart", "MsgTrades", "MsgSyncOrders"}));
    EXPECT_EQ(TIPString(Terminal.Handlers.Calls[6].Body).ReadString(), "joe trades");
    EXPECT_EQ(progress, (QList<QPair<int, int>> {{1, 3}, {2, 3}, {3, 3}}));
    const auto envelopes = Broker.ReceivedWithCode(MsgRequest);
    ASSERT_EQ(envelopes.size(), 3);
    for (int i = 0; i < 3; ++i) {
        TIPString e = envelopes[i].Body;
        e.ReadInt();
        EXPECT_EQ(e.ReadInt(), i);
    }

    // A push in three parts, each acknowledged before the next comes.
    TIPString news, alarms;
    news.AddByte(MsgNewsHeadlines);
    news.AddString("headline");
    alarms.AddByte(MsgSyncAlarms);
    Terminal.Handlers.Calls.clear();
    Broker.SendPush(38, 77, {news, alarms}, 3);
    ASSERT_TRUE(WaitFor([&] { return Terminal.HandlersCalled().contains("MsgSyncAlarms"); }));
    EXPECT_EQ(Terminal.HandlersCalled(), (QList<QByteArray> {"MsgPushPart", "MsgPushPart", "MsgPushPart",
                                                             "MsgNewsHeadlines", "MsgSyncAlarms"}));
    ASSERT_TRUE(WaitFor([&] { return Broker.ReceivedWithCode(38).size() == 3; }));
    const auto acks = Broker.ReceivedWithCode(38);
    for (int i = 0; i < 3; ++i) {
        TIPString ack = acks[i].Body;
        EXPECT_EQ(ack.ReadInt(), 77);
        EXPECT_EQ(ack.ReadInt(), i);
    }
    EXPECT_EQ(Terminal.SilenceCounter, 0);
    ExpectSplitReads();

    // The server goes away while online: a reconnection when it is set.
    Broker.DropLink();
    ASSERT_TRUE(WaitFor([&] { return !Terminal.Closed.isEmpty(); }));
    EXPECT_EQ(Terminal.Closed[0].Before, csOnline);
    EXPECT_FALSE(Terminal.Closed[0].ByError);
    EXPECT_TRUE(Terminal.Closed[0].Reconnect);
    EXPECT_EQ(Terminal.Receiver.QueueLastIndex(), -1);
    EXPECT_FALSE(Terminal.Sync.PingTimer().isActive());
}

TEST_F(LinkFixture, MalformedInputIsDroppedAndTheSessionStaysUp)
{
    ASSERT_TRUE(Terminal.Link.Connect(Direct(Broker.Port())));
    ASSERT_TRUE(WaitForLogin());

    TIPString truncated;
    truncated.AddByte(0); // sequence
    truncated.AddByte(MsgWebPageUrl);
    truncated.AddInt(50);
    truncated += TIPString(AnsiString("abc"));
    TIPString unknown;
    unknown.AddByte(0);
    unknown.AddByte(200);
    unknown.AddString("x");
    TFrameCoder coder;
    struct Case
    {
        const char* Name;
        AnsiString Bytes;
    };
    const QList<Case> cases = {
        {"garbage before a frame", Broker.GarbledFrame()},
        {"a wrong end byte", Broker.WrongEndFrame()},
        {"a string past the end of its body", coder.Encode(truncated.AsString())},
        {"an unknown code", coder.Encode(unknown.AsString())},
        {"a length past the largest frame", Broker.OversizedFrame()},
        {"an empty payload", Hex("AD0001AC")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const qint64 before = BytesRead();
        Broker.SendRaw(c.Bytes);
        // The bad bytes must be read on their own before the good message follows.
        ASSERT_TRUE(WaitFor([&] { return BytesRead() == before + c.Bytes.size(); }));
        const AnsiString url = "after " + QByteArray::number(++n);
        Broker.Send(WebPage(url));
        ASSERT_TRUE(WaitFor([&] { return Terminal.WebPageUrl == url; }));
        EXPECT_EQ(Terminal.ConnectionState, csAuthorising);
        EXPECT_TRUE(Terminal.Closed.isEmpty());
    }

    // A frame with an empty payload does not drop the frame after it in the same read, and is not counted
    // as a message of the server.
    const qint64 before = BytesRead();
    const int received = Terminal.Sync.ReceivedCount();
    TIPString echoed;
    echoed.AddByte(Broker.Session()->NextSequence());
    echoed += WebPage("same read");
    const AnsiString both = Hex("AD0001AC") + coder.Encode(echoed.AsString());
    Broker.SendRaw(both);
    ASSERT_TRUE(WaitFor([&] { return BytesRead() == before + both.size(); }));
    ASSERT_TRUE(WaitFor([&] { return Terminal.WebPageUrl == "same read"; }));
    EXPECT_EQ(Terminal.Sync.ReceivedCount(), received + 1);

    // The server's close message: offline at once, no reconnection.
    TIPString close;
    close.AddByte(MsgServerClose);
    Broker.Send(close);
    ASSERT_TRUE(WaitFor([&] { return !Terminal.Closed.isEmpty(); }));
    EXPECT_EQ(Terminal.Closed[0].Before, csOffline);
    EXPECT_FALSE(Terminal.Closed[0].Reconnect);
    EXPECT_FALSE(Terminal.Link.IsActive());
}

TEST_F(LinkFixture, BytesAfterTheServersCloseMessageAreNotRead)
{
    ASSERT_TRUE(Terminal.Link.Connect(Direct(Broker.Port())));
    ASSERT_TRUE(WaitForLogin());
    // The close message and a login answer behind it in the same read: once the link is closed the
    // answer must not bring the terminal online with no socket under it.
    TFrameCoder coder;
    TIPString close;
    close.AddByte(Broker.Session()->NextSequence());
    close.AddByte(MsgServerClose);
    TIPString accepted;
    accepted.AddByte(Broker.Session()->NextSequence() + 1);
    accepted.AddByte(1);
    Broker.SendRaw(coder.Encode(close.AsString()) + coder.Encode(accepted.AsString()));
    ASSERT_TRUE(WaitFor([&] { return !Terminal.Closed.isEmpty(); }));
    EXPECT_EQ(Terminal.ConnectionState, csOffline);
    EXPECT_FALSE(Terminal.Link.IsActive());
    EXPECT_FALSE(Terminal.HandlersCalled().contains("MsgLoginAccepted"));
}

TEST_F(LinkFixture, MessagesOfAPushBehindTheServersCloseAreNotDispatched)
{
    ASSERT_TRUE(Terminal.Link.Connect(Direct(Broker.Port())));
    ASSERT_TRUE(WaitForLogin());
    TIPString close;
    close.AddByte(MsgServerClose);
    TIPString accepted;
    accepted.AddByte(1);
    Broker.SendPush(37, 7, {close, accepted}, 1);
    ASSERT_TRUE(WaitFor([&] { return !Terminal.Closed.isEmpty(); }));
    EXPECT_EQ(Terminal.ConnectionState, csOffline);
    EXPECT_FALSE(Terminal.HandlersCalled().contains("MsgLoginAccepted"));
}

TEST_F(LinkFixture, APeerResetIsAnErrorAndAnOrderlyCloseIsNot)
{
    // With automatic reconnection off only a socket error reconnects: a reset is one, a close is not.
    struct Case
    {
        const char* Name;
        bool Reset;
    };
    for (const Case c : {Case {"orderly close", false}, Case {"reset", true}}) {
        SCOPED_TRACE(c.Name);
        TTestBroker broker;
        ASSERT_TRUE(broker.Listen(0));
        broker.LoginReply = {WebPage("http://welcome")};
        TTestTerminal terminal;
        terminal.AutoReconnect = false;
        ASSERT_TRUE(terminal.Link.Connect(Direct(broker.Port())));
        ASSERT_TRUE(WaitFor([&] { return terminal.WebPageUrl == "http://welcome"; }));
        if (c.Reset)
            broker.ResetLink();
        else
            broker.DropLink();
        ASSERT_TRUE(WaitFor([&] { return !terminal.Closed.isEmpty(); }));
        ASSERT_EQ(terminal.Closed.size(), 1);
        EXPECT_EQ(terminal.Closed[0].ByError, c.Reset);
        EXPECT_EQ(terminal.Closed[0].Reconnect, c.Reset);
        EXPECT_EQ(terminal.ConnectionState, csOffline);
        EXPECT_FALSE(terminal.Link.IsActive());
    }
}

TEST_F(LinkFixture, TheServerEndingTheLinkWhileABurstIsAcknowledgedIsSeen)
{
    // The terminal acknowledges every desk line as it reads it; the server goes away while it is still
    // reading the burst, so the acknowledgements that follow meet a closed or reset connection. The link
    // must end and reconnect, not stay "online" on a socket the system has already closed.
    struct Case
    {
        const char* Name;
        bool Reset;
    };
    for (const Case c : {Case {"orderly close", false}, Case {"reset", true}}) {
        SCOPED_TRACE(c.Name);
        TTestBroker broker;
        ASSERT_TRUE(broker.Listen(0));
        TIPString accepted;
        accepted.AddByte(MsgLoginAccepted);
        broker.LoginReply = {accepted};
        TTestTerminal terminal;
        terminal.AutoReconnect = false;
        terminal.Handlers.Online = true;
        int lines = 0;
        terminal.Handlers.Hooks["MsgAdminChat"] = [&](unsigned char, TIPString&) {
            if (++lines == 100) {
                if (c.Reset)
                    broker.ResetLink();
                else
                    broker.CloseLink();
            }
            TIPString ack;
            ack.AddByte(MsgChatAck);
            terminal.SendToServer(ack);
        };
        ASSERT_TRUE(terminal.Link.Connect(Direct(broker.Port())));
        ASSERT_TRUE(WaitFor([&] { return terminal.ConnectionState == csOnline; }));
        for (int i = 0; i < 2000; ++i)
            broker.Send(DeskLine(MsgAdminChat, "Line " + AnsiString::number(i)));
        ASSERT_TRUE(WaitFor([&] { return !terminal.Closed.isEmpty(); }));
        EXPECT_GE(lines, 100);
        ASSERT_EQ(terminal.Closed.size(), 1);
        EXPECT_EQ(terminal.Closed[0].Before, csOnline);
        // The write that found the connection gone is an error: reconnected even with automatic
        // reconnection off.
        EXPECT_TRUE(terminal.Closed[0].Reconnect);
        EXPECT_EQ(terminal.ConnectionState, csOffline);
        EXPECT_FALSE(terminal.Link.IsActive());
    }
}

TEST_F(LinkFixture, ClosingItselfStartsNoReconnection)
{
    ASSERT_TRUE(Terminal.Link.Connect(Direct(Broker.Port())));
    ASSERT_TRUE(WaitForLogin());
    Terminal.Link.CloseConnection();
    ASSERT_EQ(Terminal.Closed.size(), 1);
    EXPECT_EQ(Terminal.Closed[0].Before, csOffline);
    EXPECT_FALSE(Terminal.Closed[0].Reconnect);
    // A frame sent now is lost, not an error.
    Terminal.SendToServer(WebPage("lost"));
    EXPECT_FALSE(Terminal.Link.IsActive());
}

TEST_F(LinkFixture, SilentServerGetsTheRequestAgainAt8SecondsAndItIsGivenUpAt16)
{
    ASSERT_TRUE(Terminal.Link.Connect(Direct(Broker.Port())));
    ASSERT_TRUE(WaitForLogin());
    Broker.Silent = true;
    TProgressRecorder window;
    QList<QPair<int, int>>& progress = window.Calls;
    TIPString request;
    request.AddByte(MsgOrderStatistic);
    request.AddString("joe");
    Terminal.Receiver.AddRequest(MsgRequest, TProgressClosure::Make(&window, &TProgressRecorder::Progress), request);
    ASSERT_TRUE(WaitFor([&] { return Broker.ReceivedWithCode(MsgRequest).size() == 1; }));
    for (int second = 1; second <= 7; ++second)
        Terminal.Receiver.OnTimer();
    EXPECT_EQ(Broker.ReceivedWithCode(MsgRequest).size(), 1);
    Terminal.Receiver.OnTimer(); // 8 s
    ASSERT_TRUE(WaitFor([&] { return Broker.ReceivedWithCode(MsgRequest).size() == 2; }));
    for (int second = 9; second <= 15; ++second)
        Terminal.Receiver.OnTimer();
    EXPECT_TRUE(progress.isEmpty());
    Terminal.Receiver.OnTimer(); // 16 s
    EXPECT_EQ(progress, (QList<QPair<int, int>> {{-1, -1}}));
    EXPECT_EQ(Terminal.Receiver.QueueLastIndex(), -1);
    EXPECT_EQ(Terminal.ConnectionState, csAuthorising);
}

// A frame's handler that waits for the user (a message box) runs the event loop inside the read: what the
// server sends meanwhile, its close included, is handled once the handler returns, in order, and never
// inside it; a request waiting for its answer is not timed while the answers cannot be read.
TEST(ServerLinkRead, FramesThatComeWhileAHandlerWaitsForTheUserAreHandledAfterIt)
{
    for (const bool serverCloses : {false, true}) {
        SCOPED_TRACE(serverCloses ? "the server closes meanwhile" : "the server sends on");
        TTestBroker broker;
        ASSERT_TRUE(broker.Listen(0));
        broker.LoginReply = {WebPage("box")};
        TTestTerminal terminal;
        TProgressRecorder window;
        QStringList pages;
        bool waiting = false;
        int timeoutBefore = -1, timeoutWhileHeld = -1;
        terminal.Handlers.Hooks["MsgWebPageUrl"] = [&](unsigned char, TIPString& m) {
            pages << QString::fromLatin1(m.ReadString());
            if (pages.last() != "box")
                return;
            EXPECT_FALSE(waiting) << "a frame handled inside another's handling";
            waiting = true;
            TIPString request;
            request.AddByte(MsgOrderStatistic);
            terminal.Receiver.AddRequest(MsgRequest, TProgressClosure::Make(&window, &TProgressRecorder::Progress), request);
            broker.Send(WebPage("after 1"));
            broker.Send(WebPage("after 2"));
            if (serverCloses)
                broker.CloseLink();
            // The box's own event loop, until the bytes have come and the socket has been woken for them
            // more than once.
            EXPECT_TRUE(WaitFor([&] { return terminal.Link.Socket().bytesAvailable() > 0 || !broker.Session(); }));
            for (int round = 0; round < 5; ++round)
                QCoreApplication::processEvents();
            timeoutBefore = terminal.Receiver.Slot(0).Timeout;
            terminal.Receiver.OnTimer();
            timeoutWhileHeld = terminal.Receiver.Slot(0).Timeout;
            waiting = false;
        };
        ASSERT_TRUE(terminal.Link.Connect(Direct(broker.Port())));
        ASSERT_TRUE(WaitFor([&] { return pages.size() == 3; })) << pages.join(", ").toStdString();
        EXPECT_EQ(pages, (QStringList {"box", "after 1", "after 2"}));
        EXPECT_EQ(timeoutWhileHeld, timeoutBefore) << "the request was timed while its answer could not be read";
        if (serverCloses) {
            ASSERT_TRUE(WaitFor([&] { return !terminal.Closed.isEmpty(); }));
            EXPECT_FALSE(terminal.Link.IsActive());
        } else {
            // The link reads on: a later frame arrives as any other.
            broker.Send(WebPage("later"));
            ASSERT_TRUE(WaitFor([&] { return pages.size() == 4; }));
            EXPECT_EQ(pages.last(), "later");
            EXPECT_TRUE(terminal.Closed.isEmpty());
        }
    }
}

// Qt watches an unbuffered socket again only once a read has answered its last notification. Whatever takes
// the bytes (Qt's own notification, a read pass of the link's own, the once-a-second check of bytes left
// unread), and whatever a notification finds, the link goes on reading what the server sends next, without
// the check having to step in.
TEST(ServerLinkRead, EveryReadLeavesTheSocketWatched)
{
    struct TCase
    {
        const char* Name;
        std::function<void(TTestBroker&, TTestTerminal&)> Before;
    };
    const TCase cases[] = {
        {"a notification that finds nothing", [](TTestBroker&, TTestTerminal& t) { DeliverReadNotification(t.Link); }},
        {"bytes taken by a read pass before Qt's notification of them",
         [](TTestBroker& b, TTestTerminal& t) {
             ASSERT_TRUE(ArrivesUnannounced(b, t.Link, WebPage("early")));
             emit t.Link.Socket().readyRead();
             DeliverReadNotification(t.Link);
         }},
        {"bytes taken by the check of bytes left unread, then Qt's notification",
         [](TTestBroker& b, TTestTerminal& t) {
             ASSERT_TRUE(ArrivesUnannounced(b, t.Link, WebPage("early")));
             EXPECT_FALSE(t.Link.ReadStalled()) << "bytes that have just come are no stall";
             qint64 waited = 0;
             EXPECT_TRUE(t.Link.ReadStalled(&waited)) << "bytes left unread for a whole check are read";
             EXPECT_GT(waited, 0);
             DeliverReadNotification(t.Link);
         }},
        {"a notification while a frame's handler runs",
         [](TTestBroker& b, TTestTerminal& t) {
             bool inside = false;
             t.Handlers.Hooks["MsgWebPageUrl"] = [&](unsigned char, TIPString& m) {
                 t.WebPageUrl = m.ReadString();
                 inside = true;
                 ASSERT_TRUE(ArrivesUnannounced(b, t.Link, WebPage("meanwhile")));
                 DeliverReadNotification(t.Link);
                 DeliverReadNotification(t.Link);
                 inside = false;
             };
             ASSERT_TRUE(ArrivesUnannounced(b, t.Link, WebPage("early")));
             DeliverReadNotification(t.Link);
             EXPECT_FALSE(inside);
             t.Handlers.Hooks["MsgWebPageUrl"] = [&t](unsigned char, TIPString& m) { t.WebPageUrl = m.ReadString(); };
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestBroker broker;
        ASSERT_TRUE(broker.Listen(0));
        broker.LoginReply = {WebPage("welcome")};
        TTestTerminal terminal;
        ASSERT_TRUE(terminal.Link.Connect(Direct(broker.Port())));
        ASSERT_TRUE(WaitFor([&] { return terminal.WebPageUrl == "welcome"; }));
        ASSERT_NO_FATAL_FAILURE(c.Before(broker, terminal));
        for (const char* next : {"next 1", "next 2", "next 3"}) {
            broker.Send(WebPage(next));
            if (!WaitFor([&] { return terminal.WebPageUrl == next; })) {
                ADD_FAILURE() << "the link stopped reading before " << next;
                break;
            }
        }
        EXPECT_FALSE(terminal.Link.ReadStalled());
        EXPECT_FALSE(terminal.Link.ReadStalled());
        EXPECT_TRUE(terminal.Closed.isEmpty());
    }
}

// A handler that runs an event loop of its own (a box at the login) while the server streams: the frames that
// came meanwhile are handled after it, in order, then everything the server sends on, then its close; also
// when Qt's notification of the bytes that waited comes only after they were read.
TEST(ServerLinkRead, AServerThatStreamsWhileAHandlerWaitsLosesNothing)
{
    constexpr int Total = 300;
    for (const bool lateNotification : {false, true}) {
        SCOPED_TRACE(lateNotification ? "Qt's notification comes after the read" : "as the event loop goes");
        TTestBroker broker;
        ASSERT_TRUE(broker.Listen(0));
        broker.LoginReply = {WebPage("box")};
        TTestTerminal terminal;
        QStringList pages;
        int sent = 0;
        int sendUpTo = Total / 2;
        QTimer stream;
        stream.setInterval(1);
        QObject::connect(&stream, &QTimer::timeout, [&] {
            for (int k = 0; k < 3 && sent < sendUpTo; ++k)
                broker.Send(WebPage("quote " + AnsiString::number(sent++)));
        });
        bool inside = false;
        terminal.Handlers.Hooks["MsgWebPageUrl"] = [&](unsigned char, TIPString& m) {
            pages << QString::fromLatin1(m.ReadString());
            EXPECT_FALSE(inside) << "a frame handled inside another's handling";
            if (pages.last() != "box")
                return;
            inside = true;
            stream.start();
            // The box is read until half of the stream waits unread.
            QEventLoop box;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (sent >= sendUpTo && terminal.Link.Socket().bytesAvailable() > 0)
                    box.quit();
            });
            look.start(1);
            box.exec();
            if (lateNotification)
                QTimer::singleShot(0, [&terminal] { QTimer::singleShot(0, [&terminal] { DeliverReadNotification(terminal.Link); }); });
            inside = false;
        };
        ASSERT_TRUE(terminal.Link.Connect(Direct(broker.Port())));
        ASSERT_TRUE(WaitFor([&] { return pages.size() == Total / 2 + 1; }))
            << "read " << pages.size() - 1 << " of " << Total / 2 << " after the box";
        sendUpTo = Total;
        ASSERT_TRUE(WaitFor([&] { return pages.size() == Total + 1; }))
            << "read " << pages.size() - 1 << " of " << Total << " after the box";
        QStringList expected {"box"};
        for (int k = 0; k < Total; ++k)
            expected << QStringLiteral("quote %1").arg(k);
        EXPECT_EQ(pages, expected);
        broker.CloseLink();
        ASSERT_TRUE(WaitFor([&] { return !terminal.Closed.isEmpty(); }));
        EXPECT_FALSE(terminal.Closed.front().ByError);
    }
}
