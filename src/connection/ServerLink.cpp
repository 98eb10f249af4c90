#include "connection/ServerLink.h"

#include "connection/FrameCoder.h"
#include "platform/Base64.h"

#include <QEvent>
#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

const char CRLF[] = "\r\n";

bool IsProxyState(TConnectionState state)
{
    return state >= csHttpProxy && state <= csSocks5Connect;
}

// What the socket holds next, looked at without taking it: Qt reads a peer's reset as an end of stream,
// so the two are told apart here, before Qt's read swallows the difference.
enum class TPeerEnd
{
    Data,
    Alive,
    Closed,
    Reset,
};

TPeerEnd PeekPeer(qintptr descriptor)
{
    char byte = 0;
    const ssize_t r = ::recv(static_cast<int>(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (r > 0)
        return TPeerEnd::Data;
    if (r == 0)
        return TPeerEnd::Closed;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return TPeerEnd::Alive;
    // ECONNRESET, or EPIPE for a reset that came after the peer's close: the connection is gone either way.
    return TPeerEnd::Reset;
}

// A TCP descriptor whose connection has ended, as the system tells it; false when it does not tell.
bool TcpClosed(qintptr descriptor)
{
    tcp_info info {};
    socklen_t length = sizeof info;
    if (::getsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return false;
    return info.tcpi_state == TCP_CLOSE;
}

// Most bytes taken in one read event; the rest wakes the socket again.
constexpr qint64 MaxReadPerEvent = 1 << 20;

// The frame coder is stateless; the global one may not exist yet in a test.
const TFrameCoder& Coder()
{
    static const TFrameCoder own;
    return FrameCoder ? *FrameCoder : own;
}

} // namespace

TServerLink::TServerLink(TServerLinkOwner* owner, TConnectionState& state, QObject* parent)
    : QObject(parent), FOwner(owner), FState(state)
{
    connect(&FSocket, &QTcpSocket::hostFound, this, &TServerLink::OnHostFound);
    connect(&FSocket, &QTcpSocket::connected, this, &TServerLink::OnConnected);
    connect(&FSocket, &QTcpSocket::readyRead, this, &TServerLink::OnReadyRead);
    connect(&FSocket, &QTcpSocket::disconnected, this, &TServerLink::OnDisconnected);
    connect(&FSocket, &QTcpSocket::errorOccurred, this, &TServerLink::OnErrorOccurred);
}

TServerLink::~TServerLink()
{
    // No reports to an owner that is going away.
    AbortLookup();
    FSocket.disconnect(this);
    FSocket.abort();
}

bool TServerLink::DecimalToInt(const AnsiString& text, int& value)
{
    bool ok = false;
    const int result = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return false;
    value = result;
    return true;
}

bool TServerLink::DottedIPv4(const AnsiString& host, unsigned char (&parts)[4])
{
    const QList<QByteArray> numbers = host.split('.');
    if (numbers.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        int value = 0;
        if (!DecimalToInt(numbers[i], value))
            return false;
        parts[i] = static_cast<unsigned char>(value & 0xFF);
    }
    return true;
}

AnsiString TServerLink::HttpConnectRequest(const TLinkTarget& target)
{
    AnsiString request = "CONNECT " + target.ServerHost + ":" + target.ServerPort + " HTTP/1.0" + CRLF;
    if (target.ProxyAuthentication)
        request += "Proxy-Authorization: Basic " + Base64Encode(target.ProxyUser + ":" + target.ProxyPassw) + CRLF;
    request += AnsiString("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)") + CRLF;
    request += CRLF;
    return request;
}

bool TServerLink::Socks4Request(const TLinkTarget& target, AnsiString& request)
{
    int port = 0;
    unsigned char address[4];
    if (!DecimalToInt(target.ServerPort, port) || !DottedIPv4(target.ServerHost, address))
        return false;
    request.clear();
    request.append(char(0x04)).append(char(0x01));
    request.append(char((port >> 8) & 0xFF)).append(char(port & 0xFF));
    for (unsigned char part : address)
        request.append(char(part));
    request.append('a').append(char(0x00));
    return true;
}

AnsiString TServerLink::Socks5Greeting()
{
    return AnsiString("\x05\x01\x00", 3);
}

bool TServerLink::Socks5ConnectRequest(const TLinkTarget& target, AnsiString& request)
{
    int port = 0;
    unsigned char address[4];
    if (!DecimalToInt(target.ServerPort, port) || !DottedIPv4(target.ServerHost, address))
        return false;
    request = AnsiString("\x05\x01\x00\x01", 4);
    for (unsigned char part : address)
        request.append(char(part));
    request.append(char((port >> 8) & 0xFF)).append(char(port & 0xFF));
    return true;
}

bool TServerLink::ShouldReconnect(TConnectionState stateBefore, bool byError, bool autoReconnect)
{
    if (byError)
        return true;
    return stateBefore != csOffline && autoReconnect;
}

bool TServerLink::IsActive() const
{
    return FSocket.state() != QAbstractSocket::UnconnectedState || FLookingUp;
}

void TServerLink::AbortLookup()
{
    // Forgotten, not aborted: Qt leaks an aborted lookup's callback, and a late answer finds the generation
    // moved on (or this link gone).
    FLookingUp = false;
}

bool TServerLink::Connect(const TLinkTarget& target, QString* error)
{
    AbortLookup();
    FSocket.abort();
    ++FGeneration;
    FTarget = target;
    FGreeting.clear();
    FSocks5Request.clear();
    FHandshake.clear();
    FPending.clear();
    FWriteFailed = false;
    FRefused = false;
    FWaitedAtCheck = false;
    FAddresses.clear();
    FAddressIndex = 0;

    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    int serverPort = 0;
    if (!DecimalToInt(target.ServerPort, serverPort))
        return fail(QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(target.ServerPort)));
    AnsiString host = target.ServerHost;
    int port = serverPort;
    switch (target.ProxyType) {
    case ptDirect:
        break;
    case ptHttp:
        FGreeting = HttpConnectRequest(target);
        break;
    case ptSocks4:
        if (!Socks4Request(target, FGreeting))
            return fail(QStringLiteral("'%1' is not a valid IPv4 address").arg(QString::fromLatin1(target.ServerHost)));
        break;
    case ptSocks5:
        FGreeting = Socks5Greeting();
        if (!Socks5ConnectRequest(target, FSocks5Request))
            return fail(QStringLiteral("'%1' is not a valid IPv4 address").arg(QString::fromLatin1(target.ServerHost)));
        break;
    default:
        if (error)
            error->clear();
        return false;
    }
    if (target.ProxyType != ptDirect) {
        host = target.ProxyHost;
        if (!DecimalToInt(target.ProxyPort, port))
            return fail(QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(target.ProxyPort)));
    }
    FClosedReported = false;
    const QString name = QString::fromLatin1(host);
    const auto portNumber = static_cast<quint16>(port & 0xFFFF);
    FPort = portNumber;
    if (const QHostAddress address(name); !address.isNull()) {
        FAddresses = {address};
        OpenSocket();
        return true;
    }
    // A name is looked up here, so that each of its addresses is connected once and its answer watched.
    FLookingUp = true;
    LookUp(name, [this](const QList<QHostAddress>& addresses) {
        FLookingUp = false;
        FAddresses = addresses;
        if (FAddresses.isEmpty())
            EndByError();
        else
            OpenSocket();
    });
    return true;
}

void TServerLink::LookUp(const QString& name, TAnswer answer)
{
    const unsigned generation = FGeneration;
    if (FResolver) {
        FResolver(name, [self = QPointer<TServerLink>(this), generation, answer = std::move(answer)](
                            const QList<QHostAddress>& addresses) {
            if (self && generation == self->FGeneration)
                answer(addresses);
        });
        return;
    }
    // Qt drops the answer itself once this link is gone; nothing here may allocate beside Qt's own
    // callback, which Qt leaves behind when the program ends before the resolver answers.
    QHostInfo::lookupHost(name, this, [this, generation, answer = std::move(answer)](const QHostInfo& info) {
        if (generation == FGeneration)
            answer(info.addresses());
    });
}

bool TServerLink::TryNextAddress()
{
    // A name with an address that does not answer (an IPv6 one without a route, say) is still reached
    // through its other addresses within the same attempt, as a plain connect to the name would.
    if (FSocket.state() == QAbstractSocket::ConnectedState || FAddressIndex + 1 >= FAddresses.size())
        return false;
    ++FAddressIndex;
    FRefused = false;
    const unsigned generation = FGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != FGeneration)
                return;
            FSocket.abort();
            OpenSocket();
        },
        Qt::QueuedConnection);
    return true;
}

void TServerLink::OpenSocket()
{
    // Unbuffered: the read handler looks at the socket before Qt reads it, to tell a reset from a close.
    FOpening = true;
    FSocket.connectToHost(FAddresses.at(FAddressIndex), FPort, QIODevice::ReadWrite | QIODevice::Unbuffered);
    FOpening = false;
    // A dotted address is connected at once: the attempt's write notifier exists now.
    if (FSocket.state() != QAbstractSocket::ConnectingState)
        return;
    for (QSocketNotifier* notifier : FSocket.findChildren<QSocketNotifier*>())
        if (notifier->type() == QSocketNotifier::Write) {
            notifier->removeEventFilter(this);
            notifier->installEventFilter(this);
        }
}

bool TServerLink::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::SockAct || FSocket.state() != QAbstractSocket::ConnectingState)
        return QObject::eventFilter(watched, event);
    // Taken already: Qt would try the same descriptor once more.
    if (FRefused)
        return true;
    int error = 0;
    socklen_t length = sizeof error;
    const qintptr descriptor = static_cast<QSocketNotifier*>(watched)->socket();
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return false;
    // Connected, or not answered yet: Qt goes on as usual, asking by a connect of its own. A reset that
    // arrives just before that ask is taken by it and leaves Qt still connecting, with the descriptor
    // closed and no error left to read: the next notice finds it so, and that ends the attempt, before Qt
    // asks again and so connects the same descriptor once more.
    if (error == 0 && !TcpClosed(descriptor))
        return false;
    // The attempt failed: it ends as a socket error, once the notifier's event has returned.
    FRefused = true;
    const unsigned generation = FGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == FGeneration && !TryNextAddress())
                EndByError();
        },
        Qt::QueuedConnection);
    return true;
}

void TServerLink::CloseConnection()
{
    FState = csOffline;
    // A socket still looking up or connecting reports no close of its own; an attempt called off is
    // cleaned up like a closed connection all the same.
    const bool attempt = FLookingUp || FSocket.state() == QAbstractSocket::HostLookupState ||
                         FSocket.state() == QAbstractSocket::ConnectingState;
    // Whatever the ended connection still has under way (a lookup's answer, the try of a name's next
    // address, a write's error) finds the generation moved on and does nothing: Disconnect must not log in
    // when a slow lookup answers.
    ++FGeneration;
    AbortLookup();
    FSocket.abort();
    if (attempt)
        ReportClosed(false);
}

void TServerLink::Send(const TIPString& message)
{
    TIPString copy(message);
    const AnsiString frame = Coder().Encode(copy.AsString());
    if (!frame.isEmpty())
        SendRaw(frame);
}

void TServerLink::SendRaw(const AnsiString& bytes)
{
    // A frame for a socket that is not connected is lost, as it would be on the wire.
    if (FSocket.state() != QAbstractSocket::ConnectedState || FWriteFailed)
        return;
    // Unbuffered, a write that meets the peer's reset (or its close, once the peer answered an earlier
    // write with a reset) closes the socket under Qt without any signal, and no read event ever comes
    // again. The connection is ended as a socket error, after the handler that wrote has returned: a
    // write may come from inside the dispatcher or the request queue's own loop.
    if (FSocket.write(bytes) >= 0 && FSocket.isValid())
        return;
    FWriteFailed = true;
    const unsigned generation = FGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == FGeneration)
                EndByError();
        },
        Qt::QueuedConnection);
}

void TServerLink::OnHostFound()
{
    if (FOwner)
        FOwner->OnLinkLookup();
}

void TServerLink::SendLogin()
{
    FState = csAuthorising;
    if (FOwner)
        FOwner->OnLinkReadyToLogin();
}

void TServerLink::OnConnected()
{
    FSocket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    switch (FTarget.ProxyType) {
    case ptDirect:
        SendLogin();
        return;
    case ptHttp:
        FState = csHttpProxy;
        break;
    case ptSocks4:
        FState = csSocks4;
        break;
    case ptSocks5:
        FState = csSocks5Method;
        break;
    default:
        return;
    }
    FSocket.write(FGreeting);
    if (FOwner)
        FOwner->OnLinkProxyConnected();
}

void TServerLink::Refuse()
{
    // Offline before the close: a refusing proxy is not retried.
    FHandshake.clear();
    CloseConnection();
}

bool TServerLink::RunHandshake(AnsiString& data)
{
    FHandshake += data;
    data.clear();
    for (;;) {
        const AnsiString& reply = FHandshake;
        int length = 0;
        bool passed = false;
        switch (FState) {
        case csHttpProxy: {
            // Only a status line carrying 200 opens the tunnel; a refusal that merely mentions 200 must
            // not get the login.
            int end = reply.indexOf("\r\n\r\n");
            int endLength = 4;
            if (end < 0) {
                end = reply.indexOf("\n\n");
                endLength = 2;
            }
            if (end < 0) {
                if (reply.size() > MaxProxyReply) {
                    Refuse();
                    return false;
                }
                return true;
            }
            length = end + endLength;
            int lineEnd = reply.indexOf('\n');
            const QList<QByteArray> words = reply.left(lineEnd).trimmed().split(' ');
            passed = words.size() >= 2 && words[0].startsWith("HTTP/") && words[1] == "200";
            break;
        }
        case csSocks4:
            length = 8;
            if (reply.size() < length)
                return true;
            passed = static_cast<unsigned char>(reply[1]) == 0x5A;
            break;
        case csSocks5Method:
            length = 2;
            if (reply.size() < length)
                return true;
            passed = static_cast<unsigned char>(reply[1]) == 0x00;
            break;
        case csSocks5Connect: {
            if (reply.size() < 5)
                return true;
            const auto addressType = static_cast<unsigned char>(reply[3]);
            if (addressType == 0x01)
                length = 4 + 4 + 2;
            else if (addressType == 0x04)
                length = 4 + 16 + 2;
            else if (addressType == 0x03)
                length = 4 + 1 + static_cast<unsigned char>(reply[4]) + 2;
            else {
                Refuse();
                return false;
            }
            if (reply.size() < length)
                return true;
            passed = static_cast<unsigned char>(reply[1]) == 0x00;
            break;
        }
        default:
            data = FHandshake;
            FHandshake.clear();
            return true;
        }
        if (!passed) {
            Refuse();
            return false;
        }
        AnsiString rest = FHandshake.mid(length);
        FHandshake.clear();
        if (FState == csSocks5Method) {
            FState = csSocks5Connect;
            FSocket.write(FSocks5Request);
            FHandshake = rest;
            continue;
        }
        const unsigned generation = FGeneration;
        SendLogin();
        if (generation != FGeneration)
            return false;
        data = rest;
        return true;
    }
}

void TLinkSocket::Rearm()
{
    // A read of no bytes: Qt takes its notification as answered and watches the socket again, and nothing is
    // taken from the socket, so that a peer's reset is still told from its close by the next pass.
    char none = 0;
    readData(&none, 0);
}

void TServerLink::OnReadyRead()
{
    // A frame's handler that waits for the user (a message box at the login) runs the event loop inside a read
    // pass. Frames are never handled inside another frame's handling: what comes meanwhile waits in the socket
    // (Qt stops watching it at its next notice, so that the wait costs nothing) until the pass ends and
    // watches the socket again.
    if (FReading)
        return;
    ReadPass();
}

void TServerLink::ReadPass()
{
    const QScopedValueRollback<bool> reading(FReading, true);
    ++FReadPasses;
    AnsiString data;
    TPeerEnd end = TPeerEnd::Alive;
    while (FSocket.state() == QAbstractSocket::ConnectedState && data.size() < MaxReadPerEvent) {
        end = PeekPeer(FSocket.socketDescriptor());
        if (end != TPeerEnd::Data)
            break;
        // Exactly what is there, so that Qt never reads on into the end of the stream itself.
        const AnsiString chunk = FSocket.read(std::max<qint64>(FSocket.bytesAvailable(), 1));
        if (chunk.isEmpty())
            break;
        data += chunk;
    }
    const unsigned generation = FGeneration;
    // A peer's reset is a socket error, its orderly close is not; both end the connection after its bytes.
    bool ended = end == TPeerEnd::Closed || end == TPeerEnd::Reset;
    bool byError = end == TPeerEnd::Reset;
    if (!ended && FSocket.state() != QAbstractSocket::ConnectedState) {
        // Qt met the end itself and closed without a signal.
        ended = true;
        byError = FSocket.error() != QAbstractSocket::RemoteHostClosedError;
    }
    ReadData(data);
    if (ended && generation == FGeneration) {
        ReportClosed(byError);
        FSocket.abort();
        return;
    }
    // Every pass ends with the socket watched, whatever happened inside it: a notification that found nothing
    // (an earlier pass took its bytes), bytes left for the next event, a handler's own event loop. The
    // notifier is level-triggered: bytes or an end that wait now wake the link again at once.
    FSocket.Rearm();
}

bool TServerLink::ReadStalled(qint64* waited)
{
    if (FReading || FSocket.state() != QAbstractSocket::ConnectedState) {
        FWaitedAtCheck = false;
        return false;
    }
    const TPeerEnd end = PeekPeer(FSocket.socketDescriptor());
    const bool waits = end != TPeerEnd::Alive;
    // Bytes that have only just come are read by the notifier's event: a stall is bytes that waited at the
    // last check too, with no read pass since.
    const bool stalled = waits && FWaitedAtCheck && FReadPasses == FPassesAtCheck;
    FWaitedAtCheck = waits && !stalled;
    FPassesAtCheck = FReadPasses;
    if (!stalled)
        return false;
    const qint64 bytes = FSocket.bytesAvailable();
    if (waited)
        *waited = bytes;
    // Also on stderr: the checks that run the terminal as a process of its own read it there.
    qWarning("link: %lld bytes waited unread; reading again", static_cast<long long>(bytes));
    ReadPass();
    return true;
}

void TServerLink::ReadData(AnsiString& data)
{
    if (data.isEmpty())
        return;
    const unsigned generation = FGeneration;
    if (FOwner)
        FOwner->OnLinkTraffic(data.size());
    if (generation != FGeneration)
        return;
    if (IsProxyState(FState)) {
        if (!RunHandshake(data) || generation != FGeneration)
            return;
    }
    TIPString message;
    while (!data.isEmpty()) {
        if (!Coder().DecodeFrame(data, FPending, message))
            break;
        // An empty frame carries no message: nothing to count, dispatch or take as a sign of life.
        if (message.IsEmpty())
            continue;
        if (FOwner)
            FOwner->OnLinkFrame(message);
        // A handler that closed the link or started a new connection ends the old connection's bytes, as
        // does a write that found the connection gone.
        if (generation != FGeneration || FSocket.state() == QAbstractSocket::UnconnectedState || FWriteFailed)
            return;
    }
}

void TServerLink::ReportClosed(bool byError)
{
    if (FClosedReported)
        return;
    FClosedReported = true;
    TConnectionState before = FState;
    // A proxy reply cut short by the proxy's close is a refusal.
    if (IsProxyState(before) && !FHandshake.isEmpty() && !byError)
        before = csOffline;
    FHandshake.clear();
    FState = csOffline;
    if (FOwner)
        FOwner->OnLinkClosed(before, byError);
}

void TServerLink::OnDisconnected()
{
    ReportClosed(false);
}

void TServerLink::OnErrorOccurred(QAbstractSocket::SocketError error)
{
    if (FOpening) {
        // The system failed the connect at once (no route while the network is down, say) and Qt said so
        // inside connectToHost. Told later, like any other failure: an end reported inside Connect would
        // come before the attempt's start, and the reconnect tick that made the attempt would then switch
        // off the timer its failure had just armed, so that the terminal never tried again.
        const unsigned generation = FGeneration;
        QMetaObject::invokeMethod(
            this,
            [this, generation, error] {
                if (generation == FGeneration)
                    OnErrorOccurred(error);
            },
            Qt::QueuedConnection);
        return;
    }
    if (!FClosedReported && FSocket.state() != QAbstractSocket::ConnectedState && FState == csOffline &&
        TryNextAddress())
        return;
    // The read handler sees the peer's orderly close itself; a "remote host closed" that still comes here
    // is a write into a reset connection, an error like any other. A connected socket whose error also disconnects it reports once, here.
    EndByError();
}

void TServerLink::EndByError()
{
    const unsigned generation = FGeneration;
    ReportClosed(true);
    if (generation == FGeneration && FSocket.state() != QAbstractSocket::UnconnectedState)
        FSocket.abort();
}
