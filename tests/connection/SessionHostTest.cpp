// The session on its own, with a recording host in place of the main window, against the test broker
// over loopback: the steps of a session reach the host in their order, a refusal is not retried, a
// dropped line walks on to the next server, and a silent server is given up by the 22-second watch. Each
// armed reconnection makes exactly one connect, directly and through a proxy.
#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "connection/SessionHost.h"
#include "ConnectCounter.h"
#include "platform/IniFile.h"
#include "support/TempHome.h"
#include "support/TestEnv.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/TestBroker.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class TRecordingSessionHost : public TSessionHost
{
public:
    explicit TRecordingSessionHost(QString settings) : FSettings(std::move(settings)) {}

    std::vector<std::string> Steps;
    std::vector<std::string> Log;
    AnsiString Panel8;
    int SymbolBytes = -1;
    unsigned char RefusedCode = 0;

    QString SettingsPath() const override { return FSettings; }
    void AddSysLog(const AnsiString& text) override { Log.push_back(text.trimmed().toStdString()); }
    void SetStatusPanel(int panel, const AnsiString& text) override
    {
        if (panel == 8)
            Panel8 = text;
    }
    void RepaintStatus() override {}
    void UpdateControls() override {}
    TLoginDetails LoginDetails() const override { return {0, 8630120, true}; }
    void SessionBegins() override { Steps.push_back("SessionBegins"); }
    void LoginSymbols(TIPString& message) override
    {
        Steps.push_back("LoginSymbols");
        SymbolBytes = message.Length();
    }
    void LoginRefused(unsigned char code) override
    {
        Steps.push_back("LoginRefused");
        RefusedCode = code;
    }
    void SessionReady() override { Steps.push_back("SessionReady"); }
    void SessionEnded() override { Steps.push_back("SessionEnded"); }
    void AttemptStarted() override { Steps.push_back("AttemptStarted"); }
    void AttemptFailed(const QString&) override { Steps.push_back("AttemptFailed"); }
    void Reconnect() override
    {
        Steps.push_back("Reconnect");
        if (OnReconnect)
            OnReconnect();
    }
    std::function<void()> OnReconnect;

private:
    QString FSettings;
};

// A server that takes every connection and resets it at once (SO_LINGER 0, then close), on its own thread
// as another machine's would be.
class TResettingServer
{
public:
    TResettingServer()
    {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(FListen, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(FListen, 64) == 0 &&
            ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    ~TResettingServer()
    {
        FStop = true;
        FThread.join();
        ::close(FListen);
    }
    TResettingServer(const TResettingServer&) = delete;
    TResettingServer& operator=(const TResettingServer&) = delete;

    quint16 Port() const { return FPort; }
    int Accepted() const { return FAccepted; }

private:
    void Run()
    {
        while (!FStop) {
            pollfd wait {FListen, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0)
                continue;
            const int connection = ::accept(FListen, nullptr, nullptr);
            if (connection < 0)
                continue;
            ++FAccepted;
            const linger now {1, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &now, sizeof now);
            ::close(connection);
        }
    }

    int FListen = -1;
    quint16 FPort = 0;
    std::atomic<bool> FStop {false};
    std::atomic<int> FAccepted {0};
    std::thread FThread;
};

class SessionHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSessionTimer::RealTime = false;
        ASSERT_TRUE(Broker.Listen(0));
        BrokerLogin(Broker).Accounts.append(TBrokerLogin::DemoAccount());
    }
    void TearDown() override { TSessionTimer::RealTime = true; }
    TLinkTarget Target() const
    {
        TLinkTarget t;
        t.ServerHost = "127.0.0.1";
        t.ServerPort = AnsiString::number(Broker.Port());
        return t;
    }
    bool LogIn(const AnsiString& user, const AnsiString& password)
    {
        Session.UserName = user;
        Session.Password = password;
        return Session.Connect(Target());
    }

    TTempHome Home;
    TTestBroker Broker;
    TRecordingSessionHost Host{Home.File("KL_setup.ini")};
    TSession Session{Host};
};

} // namespace

TEST_F(SessionHostTest, AcceptedLoginReachesTheHostInOrderAndTheDropWalksOn)
{
    ASSERT_TRUE(LogIn("demo", "demo123"));
    ASSERT_TRUE(WaitFor([&] { return Session.ConnectionState == csOnline && !Host.Steps.empty() &&
                                      Host.Steps.back() == "SessionReady"; }));
    const std::vector<std::string> begun{"AttemptStarted", "SessionBegins", "LoginSymbols", "SessionReady"};
    EXPECT_EQ(Host.Steps, begun);
    EXPECT_GT(Host.SymbolBytes, 0);
    // The broker took the login with the window's details and the account's services came back.
    ASSERT_FALSE(BrokerLogin(Broker).Seen.isEmpty());
    EXPECT_EQ(BrokerLogin(Broker).Seen.last().Login, "demo");
    EXPECT_EQ(BrokerLogin(Broker).Seen.last().Version, 8630120);
    EXPECT_TRUE(Session.HasService(sfFX));
    EXPECT_TRUE(Session.TickTimer.Enabled());
    EXPECT_TRUE(Session.LoadingTimer.Enabled());

    Host.Steps.clear();
    Broker.DropLink();
    ASSERT_TRUE(WaitFor([&] { return Session.ConnectionState == csOffline && !Host.Steps.empty(); }));
    EXPECT_EQ(Host.Steps, std::vector<std::string>{"SessionEnded"});
    EXPECT_FALSE(Session.TickTimer.Enabled());
    EXPECT_FALSE(Session.AuthoriseTimer.Enabled());
    // A line dropped by the other side is retried at the next server choice.
    ASSERT_TRUE(Session.ReconnectTimer.Enabled());
    Session.ReconnectTimerTimer();
    EXPECT_EQ(Host.Steps.back(), "Reconnect");
    EXPECT_EQ(Session.ServerChoice, 1);
    // The services of the session are kept for the offline start.
    EXPECT_FALSE(TIniFile(Host.SettingsPath()).ReadString("OFFLINE", "Services", "").isEmpty());
}

TEST_F(SessionHostTest, RefusedLoginIsShownAndNotRetried)
{
    ASSERT_TRUE(LogIn("demo", "wrong"));
    ASSERT_TRUE(WaitFor([&] { return Host.RefusedCode != 0; }));
    EXPECT_EQ(Host.RefusedCode, 2);
    ASSERT_TRUE(WaitFor([&] { return Session.ConnectionState == csOffline && !Session.IsSocketActive(); }));
    EXPECT_FALSE(Session.ReconnectTimer.Enabled());
    EXPECT_EQ(std::count(Host.Steps.begin(), Host.Steps.end(), "SessionBegins"), 0);
}

TEST_F(SessionHostTest, SilentServerIsGivenUpAtTheTwentySecondTick)
{
    BrokerLogin(Broker).Silent = true;
    ASSERT_TRUE(LogIn("demo", "demo123"));
    ASSERT_TRUE(WaitFor([&] { return !BrokerLogin(Broker).Seen.isEmpty(); }));
    EXPECT_EQ(Session.ConnectionState, csAuthorising);
    EXPECT_EQ(Host.Panel8, "Authorising");
    for (int tick = 1; tick < 22; ++tick)
        Session.AuthoriseTimerTimer();
    EXPECT_TRUE(Session.IsSocketActive()) << "given up too early";
    Session.AuthoriseTimerTimer();
    EXPECT_EQ(Host.Panel8, "Offline");
    ASSERT_TRUE(WaitFor([&] { return !Session.IsSocketActive(); }));
    // Given up like a dropped line: the next server is tried.
    EXPECT_TRUE(Session.ReconnectTimer.Enabled());
    EXPECT_EQ(Host.Steps.back(), "SessionEnded");
}

TEST_F(SessionHostTest, AnAddressThatCannotBeReachedIsReportedNotAttempted)
{
    TLinkTarget t = Target();
    t.ServerPort = "not-a-port";
    EXPECT_FALSE(Session.Connect(t));
    EXPECT_EQ(Host.Steps, std::vector<std::string>{"AttemptFailed"});
    EXPECT_EQ(Session.ConnectionState, csOffline);
}

TEST_F(SessionHostTest, EveryArmedReconnectionConnectsOnceOverTheSixRefusedChoices)
{
    // A port nothing listens on: every attempt there is refused.
    quint16 refused = 0;
    {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        refused = server.serverPort();
    }
    const AnsiString port = AnsiString::number(refused);
    struct TRow
    {
        const char* Name;
        unsigned char ProxyType;
        const char* Host;
    };
    // Through a proxy the attempt goes to the proxy's port, refused here; a name is looked up first.
    const TRow rows[] = {{"direct", ptDirect, "127.0.0.1"},
                         {"named host", ptDirect, "localhost"},
                         {"SOCKS5 proxy", ptSocks5, "127.0.0.1"},
                         {"HTTP proxy", ptHttp, "127.0.0.1"}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        {
            TIniFile ini(Host.SettingsPath());
            const AnsiString server = row.ProxyType == ptDirect ? port : AnsiString::number(Broker.Port());
            ini.WriteString("User", "LastConnect", AnsiString(row.Host) + ":" + server);
            for (const char* key : {"Address1", "Address2", "Address3"})
                ini.WriteString("User", key, row.Host);
            for (const char* key : {"Port1", "Port2", "Port3"})
                ini.WriteString("User", key, ":" + server);
        }
        Host.OnReconnect = [&] {
            Session.ServerAddress = Session.ServerForChoice(Session.ServerChoice, false, Session.ServerAddress);
            const qsizetype colon = Session.ServerAddress.indexOf(':');
            TLinkTarget t;
            t.ProxyType = row.ProxyType;
            t.ProxyHost = row.Host;
            t.ProxyPort = port;
            t.ServerHost = Session.ServerAddress.left(colon);
            t.ServerPort = Session.ServerAddress.mid(colon + 1);
            ASSERT_TRUE(Session.Connect(t));
        };
        Host.Steps.clear();
        Session.ServerChoice = 0;
        CountConnectsTo(refused);
        Session.StartReconnectTimer();
        for (int attempt = 1; attempt <= 6; ++attempt) {
            SCOPED_TRACE(attempt);
            ASSERT_TRUE(Session.ReconnectTimer.Enabled());
            Session.ReconnectTimerTimer();
            EXPECT_EQ(Session.ServerChoice, attempt % 6);
            // The attempt's failure arms the timer again.
            ASSERT_TRUE(WaitFor([&] { return Session.ReconnectTimer.Enabled() && !Session.IsSocketActive(); }));
            EXPECT_EQ(ConnectsCounted(), attempt);
            if (attempt == 1) {
                // The socket telling of the same failure once more, as an error and as a close, ends nothing
                // more and starts nothing.
                emit Session.Client().Socket().errorOccurred(QAbstractSocket::ConnectionRefusedError);
                emit Session.Client().Socket().disconnected();
            }
        }
        CountConnectsTo(0);
        EXPECT_EQ(std::count(Host.Steps.begin(), Host.Steps.end(), "Reconnect"), 6);
        EXPECT_EQ(std::count(Host.Steps.begin(), Host.Steps.end(), "SessionEnded"), 6);
        EXPECT_EQ(std::count(Host.Steps.begin(), Host.Steps.end(), "AttemptStarted"), 6);
        Session.ReconnectTimer.SetEnabled(false);
    }
}

TEST_F(SessionHostTest, EveryArmedReconnectionConnectsOnceToAServerThatResetsAtOnce)
{
    TResettingServer server;
    ASSERT_NE(server.Port(), 0);
    TLinkTarget target = Target();
    target.ServerPort = AnsiString::number(server.Port());
    Host.OnReconnect = [&] { ASSERT_TRUE(Session.Connect(target)); };
    CountConnectsTo(server.Port());
    // The reset lands before the socket's own check of the connection whenever the notice came first.
    HoldChecksUntilReset(true);
    Session.StartReconnectTimer();
    constexpr int Steps = 60;
    for (int step = 1; step <= Steps; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(Session.ReconnectTimer.Enabled());
        Session.ReconnectTimerTimer();
        // The attempt's failure arms the timer again, and the step made exactly one connection.
        ASSERT_TRUE(WaitFor([&] { return Session.ReconnectTimer.Enabled() && !Session.IsSocketActive(); }));
        ASSERT_EQ(ConnectsCounted(), step);
    }
    HoldChecksUntilReset(false);
    CountConnectsTo(0);
    ASSERT_TRUE(WaitFor([&] { return server.Accepted() >= Steps; }));
    QTest::qWait(50);
    EXPECT_EQ(server.Accepted(), Steps);
    EXPECT_EQ(std::count(Host.Steps.begin(), Host.Steps.end(), "AttemptStarted"), Steps);
    Session.ReconnectTimer.SetEnabled(false);
}

TEST_F(SessionHostTest, TheSideChannelTakesNoServerFromALookupThatAnswersAfterTheLinkEnded)
{
    // An HTTP proxy that opens the tunnel at once; the server behind it is given by a name, which the side
    // channel looks up for the address its datagrams must come from.
    QTcpServer proxy;
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
    QObject::connect(&proxy, &QTcpServer::newConnection, [&proxy] {
        QTcpSocket* socket = proxy.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [socket] {
            if (socket->readAll().contains("\r\n\r\n"))
                socket->write("HTTP/1.0 200 Connection established\r\n\r\n");
        });
    });
    QStringList names;
    QList<TServerLink::TAnswer> held;
    Session.Client().SetResolver([&](const QString& name, TServerLink::TAnswer answer) {
        names << name;
        held << std::move(answer);
    });
    TLinkTarget target;
    target.ProxyType = ptHttp;
    target.ProxyHost = "127.0.0.1";
    target.ProxyPort = AnsiString::number(proxy.serverPort());
    target.ServerHost = "udp.broker.test";
    target.ServerPort = AnsiString::number(Broker.Port());
    Session.UserName = "demo";
    Session.Password = "demo123";
    ASSERT_TRUE(Session.Connect(target));
    ASSERT_TRUE(WaitFor([&] { return names.contains("udp.broker.test"); }));
    Session.CloseConnection();
    for (const TServerLink::TAnswer& answer : std::exchange(held, {}))
        answer({QHostAddress(QHostAddress::LocalHost)});
    EXPECT_TRUE(Session.Udp().Server().isEmpty());
    EXPECT_FALSE(Session.IsSocketActive());
}
