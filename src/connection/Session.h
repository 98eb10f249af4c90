#pragma once
// TSession: the connection to the broker's server and the session over it. It owns the client link and
// the dispatcher (frames are cut, sequence bytes counted and every message counted as a sign of life
// here), logs in and takes the answers, keeps the granted services and the server's clock, runs the
// session's watches (authorisation and silence, the staged loader), chooses the server of each automatic
// attempt and cleans up when the connection ends. Owned by the main window, which it reaches through
// TSessionHost; every other part reaches it through the main window's Session().
#include "connection/ConnectionState.h"
#include "connection/MsgDispatcher.h"
#include "connection/ServerLink.h"
#include "connection/ServiceFlags.h"
#include "connection/SessionTimer.h"
#include "connection/Traffic.h"
#include "connection/UdpChannel.h"
#include "connection/WireHost.h"
#include "platform/CandleTime.h"
#include "platform/Types.h"

#include <QObject>

#include <functional>

class QNetworkAccessManager;
class TSessionHost;

class TSession : public QObject, public TServerLinkOwner, public TWireHost
{
public:
    explicit TSession(TSessionHost& host, QObject* parent = nullptr);
    ~TSession() override;
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // ---- the link and the dispatcher
    TServerLink& Client() { return FLink; }
    // Every subsystem registers the rows of its messages here (see MsgDispatcher.h).
    TMsgDispatcher& Dispatcher() { return FDispatcher; }
    // The server's side channel, opened on the number of its port when the link is ready to log in.
    TUdpChannel& Udp() { return FUdp; }
    // The request queue and the heartbeat send through the link; once they exist.
    void ConnectWire();
    // True while the client socket is connecting, connected or logged in.
    bool IsSocketActive() const;
    void CloseClientSocket();
    // A new attempt to the target; when it cannot start, the window is told why (a host or port that does
    // not convert) and the answer is false.
    bool Connect(const TLinkTarget& target);
    // Offline first, then closed: a close on purpose starts no reconnection.
    void CloseConnection();

    // ---- state of the session
    TConnectionState ConnectionState = csOffline;
    TServiceBits Services {}; // TServiceFlag bits granted at login
    bool HasService(int flag) const { return ::HasService(Services, flag); }
    TDateTime ServerTime = 0;
    AnsiString UserName;      // [User] Login
    AnsiString Password;      // as typed; for this session only, never in a file
    bool AutoReconnect = true;
    bool ReconnectCancelled = false;
    bool StatusOnline = false;
    bool Unlocked = true;     // message 51
    int ServerHourOffset = 0; // message 29
    AnsiString WebPageUrl;    // message 8
    AnsiString AlarmEmail;    // message 12
    AnsiString AlarmSmsNumber;
    AnsiString WebHost;       // message 71
    AnsiString TrafficText;
    int TrafficBytes = 0;
    int ServerChoice = 0;     // 0..5, the server of the next automatic attempt
    AnsiString ServerAddress; // host and port of the last automatic attempt
    int WebPageVisits = 0;
    // Every chart window starts a new bar at a new minute of the server clock; the charts fill it in.
    std::function<void(const TCandleTime&)> ChartMinuteHook;

    // ---- services
    void ParseServices(const AnsiString& services);
    AnsiString ServicesToText() const;
    void SaveOfflineServices();

    // ---- steps of the session
    void SendLogin();
    TIPString LoginMessage() const;
    void BeginSession();
    void OnLoginAccepted(TIPString& message);
    void OnLoginRefused(unsigned char code);
    void OnSessionReady();
    void OnDisconnected();
    void OnServerClock(TIPString& message);
    // The server's web page of message 8 is visited with a plain GET, never run.
    void OpenServerWebPage();

    // ---- timers: the 1-second clock, the authorisation and silence watch, the staged loader, reconnection
    void TickTimerTimer();
    void AuthoriseTimerTimer();
    void LoadingTimerTimer();
    void StartReconnectTimer();
    void ReconnectTimerTimer();
    TSessionTimer TickTimer {1000, [this] { TickTimerTimer(); }};
    TSessionTimer AuthoriseTimer {1000, [this] { AuthoriseTimerTimer(); }};
    TSessionTimer LoadingTimer {1000, [this] { LoadingTimerTimer(); }};
    TSessionTimer ReconnectTimer {500, [this] { ReconnectTimerTimer(); }};

    // The broker's servers, until the settings name others.
    static constexpr const char* DefaultServerHost1 = "quotes1.broker.example.com";
    static constexpr const char* DefaultServerHost2 = "quotes2.broker.example.com";
    static constexpr const char* DefaultServerHost3 = "quotes3.broker.example.com";
    // ---- server choices: the address of a choice (0..5) for the demo or the real account
    AnsiString ServerForChoice(int choice, bool demo, const AnsiString& previous) const;

    // ---- TServerLinkOwner: the socket events
    void OnLinkLookup() override;
    void OnLinkProxyConnected() override;
    void OnLinkReadyToLogin() override;
    void OnLinkFrame(TIPString payload) override;
    void OnLinkClosed(TConnectionState stateBefore, bool byError) override;
    void OnLinkTraffic(qint64 bytes) override;

    // ---- TWireHost: the request queue's and the heartbeat's way out and in
    void SendToServer(TIPString message) override;
    void ProcessMessage(unsigned char code, TIPString message) override;
    bool IsOnline() const override { return ConnectionState == csOnline; }
    bool RepliesHeld() const override { return FLink.Reading(); }
    void ShowConnectionText(const AnsiString& text) override;
    void RepaintStatus() override;
    void AddSysLog(const AnsiString& text) override;

private:
    // The rows of the session's own messages.
    void RegisterRows();
    // Listens for the server's datagrams on the number of its port, from its address only.
    void OpenSideChannel();

    TSessionHost& FHost;
    TServerLink FLink;
    TMsgDispatcher FDispatcher;
    TUdpChannel FUdp;
    TTrafficCounter FTraffic;
    QNetworkAccessManager* FWebPageNetwork = nullptr;
};
