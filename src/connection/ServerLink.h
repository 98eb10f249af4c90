#pragma once
// TServerLink: the one TCP connection to the broker's server, directly or through an HTTP (CONNECT),
// SOCKS4 or SOCKS5 proxy. Driven by the socket's signals on the GUI thread, never by blocking waits: it
// runs the proxy handshake, moves the connection state through 0..6 up to the login, cuts frames out of
// the byte stream and reports to its owner through TServerLinkOwner. The state variable is the owner's
// (the main window's ConnectionState), so that everyone reads the same value.
#include "connection/ConnectionState.h"
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <functional>

// How the connection is made; any other value makes no attempt.
enum TProxyType : unsigned char
{
    ptDirect = 0,
    ptHttp = 1,
    ptSocks4 = 3,
    ptSocks5 = 4,
};

// Where to connect; ports are decimal texts as the settings hold them.
struct TLinkTarget
{
    unsigned char ProxyType = ptDirect;
    AnsiString ProxyHost;
    AnsiString ProxyPort;
    bool ProxyAuthentication = false;
    AnsiString ProxyUser;
    AnsiString ProxyPassw;
    AnsiString ServerHost;
    AnsiString ServerPort;
};

class TServerLinkOwner
{
public:
    virtual ~TServerLinkOwner() = default;
    // The socket found the host it connects to ("Connecting").
    virtual void OnLinkLookup() {}
    // Connected to a proxy, its greeting sent: the handshake is under way and may never be answered.
    virtual void OnLinkProxyConnected() {}
    // Connected straight to the server or through a finished proxy handshake; the state is already
    // csAuthorising. The owner sends the login.
    virtual void OnLinkReadyToLogin() = 0;
    // One frame's payload: the sequence byte, the code, the fields.
    virtual void OnLinkFrame(TIPString payload) = 0;
    // The connection ended. `stateBefore` is the state it was in (csOffline when the terminal ended it
    // itself or a proxy refused); `byError` for socket errors. The state is already csOffline.
    virtual void OnLinkClosed(TConnectionState stateBefore, bool byError) = 0;
    // Bytes read from the socket, for the traffic counter.
    virtual void OnLinkTraffic(qint64 bytes) { (void)bytes; }
};

// The link's socket. Unbuffered, Qt re-arms its read notifier only when a read reaches the socket, and a
// notification that finds the last one still unanswered switches the notifier off for good; Rearm answers it
// without taking a byte, so that a read pass that found nothing, or left bytes for later, leaves the socket
// watched.
class TLinkSocket : public QTcpSocket
{
public:
    using QTcpSocket::QTcpSocket;
    void Rearm();
};

class TServerLink : public QObject
{
    Q_OBJECT

public:
    // Looks a host name up and answers once with its addresses (none when it has no address). The system's
    // resolver unless another is set; tests set one that holds its answers back.
    using TAnswer = std::function<void(const QList<QHostAddress>&)>;
    using TResolver = std::function<void(const QString& name, TAnswer answer)>;
    // Longest proxy reply header taken before the tunnel is given up.
    static constexpr int MaxProxyReply = 16384;

    TServerLink(TServerLinkOwner* owner, TConnectionState& state, QObject* parent = nullptr);
    ~TServerLink() override;

    // Closes the socket, builds the handshake and opens the socket towards the server or the proxy.
    // False, with the reason and nothing attempted, when a port is not a decimal number, a SOCKS server
    // host is not a dotted IPv4 address, or the proxy type is unknown (error left empty then).
    bool Connect(const TLinkTarget& target, QString* error = nullptr);
    // State offline first, then the socket closed: the close that follows starts no reconnection.
    void CloseConnection();
    void SetResolver(TResolver resolver) { FResolver = std::move(resolver); }
    // A name looked up for the connection under way: the answer is dropped when that connection has ended
    // or another has begun meanwhile.
    void LookUp(const QString& name, TAnswer answer);
    // One frame with one write; dropped when the socket is not connected or the message is too long.
    void Send(const TIPString& message);
    void SendRaw(const AnsiString& bytes);

    TConnectionState State() const { return FState; }
    // While a frame's handler runs: the server's later bytes wait unread (a handler that waits for the
    // user lets timers run meanwhile).
    bool Reading() const { return FReading; }
    // While connecting, connected or logged in.
    bool IsActive() const;
    // Bytes (or the peer's end) that waited unread at the last call and still wait, with no read since, are
    // read now: true then, with the number of bytes that waited. Called once a second, so that a link whose
    // socket Qt no longer watches reads on instead of never.
    bool ReadStalled(qint64* waited = nullptr);
    // The incomplete frame kept between reads.
    AnsiString& TcpPending() { return FPending; }
    TLinkSocket& Socket() { return FSocket; }
    const TLinkTarget& Target() const { return FTarget; }

    // Whether the end of a connection starts the reconnect timer: a socket error always does; a close
    // does when the link was not offline and automatic reconnection is on.
    static bool ShouldReconnect(TConnectionState stateBefore, bool byError, bool autoReconnect);

    // Handshake bytes. Hosts and ports must convert (see Connect).
    static AnsiString HttpConnectRequest(const TLinkTarget& target);
    static bool Socks4Request(const TLinkTarget& target, AnsiString& request);
    static AnsiString Socks5Greeting();
    static bool Socks5ConnectRequest(const TLinkTarget& target, AnsiString& request);
    // Decimal text to int as the settings give it; false when it is no number.
    static bool DecimalToInt(const AnsiString& text, int& value);
    static bool DottedIPv4(const AnsiString& host, unsigned char (&parts)[4]);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Qt's socket answers a refused connect, or a reset that follows the connection at once, by connecting
    // the same descriptor again, so that one attempt knocks two to ten times; the attempt's write notifier
    // is watched here and its first answer taken.
    void OpenSocket();
    // The next address of the server's or proxy's name, tried within the same attempt; false at the last.
    bool TryNextAddress();
    void AbortLookup();
    void OnHostFound();
    void OnConnected();
    void OnReadyRead();
    // One read pass: what waits in the socket, its frames handled, the socket watched again afterwards.
    void ReadPass();
    // The bytes of one read event: the proxy handshake, then the frames.
    void ReadData(AnsiString& data);
    void OnDisconnected();
    void OnErrorOccurred(QAbstractSocket::SocketError error);
    // Reports the end as a socket error and lets the socket go.
    void EndByError();

    void SendLogin();
    void Refuse();
    // The proxy reply gathered so far: true while the handshake goes on (more bytes wanted or the next
    // exchange under way), false when it failed and the link was closed. Leftover tunnel bytes go to data.
    bool RunHandshake(AnsiString& data);
    void ReportClosed(bool byError);

    TServerLinkOwner* FOwner;
    TConnectionState& FState;
    TLinkSocket FSocket;
    TLinkTarget FTarget;
    AnsiString FGreeting;
    AnsiString FSocks5Request;
    AnsiString FHandshake; // proxy reply bytes gathered until the reply is whole
    AnsiString FPending;
    bool FClosedReported = true;
    bool FWriteFailed = false; // a write found the connection gone; its end is reported next
    bool FRefused = false;     // the attempt's connect failed; its end is reported next
    bool FOpening = false;     // inside Qt's connectToHost
    bool FReading = false;     // inside the read handler, its frames' handlers included
    quint64 FReadPasses = 0;   // read passes begun on this link
    quint64 FPassesAtCheck = 0; // FReadPasses at the last ReadStalled
    bool FWaitedAtCheck = false; // bytes or the peer's end waited at the last ReadStalled
    unsigned FGeneration = 0;
    bool FLookingUp = false; // the server's or proxy's name is being looked up
    TResolver FResolver;
    QList<QHostAddress> FAddresses; // the addresses of this attempt's host, tried in turn
    qsizetype FAddressIndex = 0;
    quint16 FPort = 0;
};
