/*
 * Runs the test broker's network side: a TCP server on the local host opens one session per
 * terminal connection and decodes the incoming frames. Each session cuts its bytes into frames
 * with one shared frame coder and hands each message to the broker. The broker records every
 * message and then runs the handler registered for its first byte. Outgoing messages get a cycling
 * sequence byte and are framed, then written at once or held until EndWrite. The latest session is
 * the one Send, SendRaw and the pushes use. Helper methods build malformed frames and cut the link
 * in three ways: abort, reset or close.
 */
#include "testbroker/TestBroker.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerOptions.h"

#include "connection/FrameCoder.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {
// One coder serves every session, so framing is the same in both directions.
const TFrameCoder& Coder()
{
    static const TFrameCoder coder;
    return coder;
}
} // namespace

TBrokerSession::TBrokerSession(TTestBroker* broker, QTcpSocket* socket, int number)
    : QObject(broker), FBroker(broker), FSocket(socket), FNumber(number)
{
    // The session owns the socket, so the socket is deleted with the session.
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &TBrokerSession::OnReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] { FBroker->SessionGone(this); });
    // An idle timeout of zero or less leaves the session with no idle timer. Otherwise the
    // single-shot timer closes the session once that many milliseconds pass with no incoming data,
    // and OnReadyRead restarts it.
    if (broker->IdleCloseMs > 0) {
        FIdle = new QTimer(this);
        FIdle->setSingleShot(true);
        connect(FIdle, &QTimer::timeout, this, &TBrokerSession::Close);
        FIdle->start(broker->IdleCloseMs);
    }
}

TBrokerSession::~TBrokerSession() = default;

bool TBrokerSession::IsConnected() const
{
    return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

void TBrokerSession::Send(const TIPString& message)
{
    TIPString payload;
    payload.AddByte(FSequence);
    payload += message;
    // The sequence byte runs 0 to 254 and then starts again, so 253 is followed by 254 and then 0;
    // 255 is never sent.
    FSequence = FSequence >= 254 ? 0 : FSequence + 1;
    SendRaw(Coder().Encode(payload.AsString()));
}

void TBrokerSession::SendRaw(const AnsiString& bytes)
{
    // While holding, bytes pile up in FHeld even if the socket is gone. Otherwise, bytes sent on a
    // closed socket are lost.
    if (FHolding)
        FHeld += bytes;
    else if (IsConnected())
        FSocket->write(bytes);
}

void TBrokerSession::BeginWrite()
{
    FHolding = true;
}

void TBrokerSession::EndWrite()
{
    // Everything written since BeginWrite goes out in one write and is flushed. If the socket is
    // no longer connected, the held bytes are thrown away.
    FHolding = false;
    if (!FHeld.isEmpty() && IsConnected()) {
        FSocket->write(FHeld);
        FSocket->flush();
    }
    FHeld.clear();
}

void TBrokerSession::Drop()
{
    if (FSocket)
        FSocket->abort();
}

void TBrokerSession::Reset()
{
    if (!FSocket)
        return;
    // A zero linger time makes the close send a reset.
    const linger now {1, 0};
    ::setsockopt(static_cast<int>(FSocket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    FSocket->abort();
}

void TBrokerSession::Close()
{
    if (!FSocket)
        return;
    // Anything the terminal sent just before the close is read first, straight from the socket
    // without blocking, and goes through Take. That way a test still sees those messages.
    FSocket->flush();
    const int descriptor = static_cast<int>(FSocket->socketDescriptor());
    if (descriptor >= 0) {
        // Qt's buffer is empty outside the read handler; the rest is still the system's.
        char buffer[65536];
        AnsiString data = FSocket->readAll();
        for (;;) {
            const ssize_t n = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                break;
            data.append(buffer, static_cast<int>(n));
        }
        Take(std::move(data));
    }
    // FSocket is checked again here because the handlers run by Take come first.
    if (FSocket)
        FSocket->abort();
}

void TBrokerSession::OnReadyRead()
{
    AnsiString data = FSocket->readAll();
    if (FIdle && !data.isEmpty())
        FIdle->start();
    Take(std::move(data));
}

void TBrokerSession::Take(AnsiString data)
{
    // FBytesIn keeps every byte received, including garbage and partial frames.
    FBytesIn += data;
    // The broker is stricter than the terminal: it looks for the next frame after garbage, so that a
    // test sees everything well-formed that was sent.
    TIPString message;
    while (!data.isEmpty()) {
        if (Coder().DecodeFrame(data, FPending, message)) {
            FBroker->Take(*this, message);
            continue;
        }
        // A partly received frame waits in FPending for more bytes. Otherwise the bytes are
        // skipped up to the next start byte after the first; if there is none, the rest of this
        // chunk is dropped.
        if (!FPending.isEmpty() || data.isEmpty())
            break;
        const int next = data.indexOf(char(TFrameCoder::StartByte), 1);
        if (next < 0)
            break;
        data.remove(0, next);
    }
}

TTestBroker::TTestBroker(QObject* parent) : QObject(parent), FServer(new QTcpServer(this))
{
    connect(FServer, &QTcpServer::newConnection, this, &TTestBroker::OnNewConnection);
    InstallDefaultHandlers();
}

TTestBroker::~TTestBroker()
{
    // Live sessions no longer report to the broker once it is being destroyed.
    for (const QPointer<TBrokerSession>& session : FSessions)
        if (session)
            session->disconnect(this);
}

void TTestBroker::InstallDefaultHandlers()
{
    // OnMessage replaces an earlier handler for the same code, so a later registration for that
    // code would win.
    RegisterWireHandlers(*this);
    RegisterLoginHandlers(*this);
    RegisterTradingHandlers(*this);
    RegisterNewsHandlers(*this);
    RegisterHistoryHandlers(*this);
    RegisterOptionHandlers(*this);
    RegisterAlarmHandlers(*this);
    RegisterChatHandlers(*this);
    RegisterTraderChatHandlers(*this);
}

bool TTestBroker::Listen(quint16 port)
{
    // Only local connections are accepted. Port() reports the port actually bound, for example
    // when port 0 lets the system choose one.
    return FServer->listen(QHostAddress::LocalHost, port);
}

quint16 TTestBroker::Port() const
{
    return FServer->serverPort();
}

void TTestBroker::OnMessage(unsigned char code, THandler handler)
{
    FHandlers[code] = std::move(handler);
}

void TTestBroker::OnRequest(unsigned char innerCode, TRequestHandler handler)
{
    FRequestHandlers[innerCode] = std::move(handler);
}

const TTestBroker::TRequestHandler* TTestBroker::RequestHandler(unsigned char innerCode) const
{
    auto it = FRequestHandlers.constFind(innerCode);
    // The pointer points into the handler map and stays valid only while that map is not changed.
    return it == FRequestHandlers.constEnd() ? nullptr : &it.value();
}

TBrokerSession* TTestBroker::Session() const
{
    // Sessions are never removed from the list, so this returns the newest session even after it
    // disconnects; it is null if that session's object is gone.
    return FSessions.isEmpty() ? nullptr : FSessions.last().data();
}

void TTestBroker::OnNewConnection()
{
    while (QTcpSocket* socket = FServer->nextPendingConnection()) {
        // Session numbers start at 1 and go up with each connection.
        auto* session = new TBrokerSession(this, socket, ++FSessionCount);
        FSessions.append(session);
        emit SessionStarted();
    }
}

void TTestBroker::SessionGone(TBrokerSession*)
{
    emit SessionEnded();
}

void TTestBroker::Take(TBrokerSession& session, const TIPString& payload)
{
    TBrokerMessage record;
    record.Session = session.Number();
    TIPString body(payload);
    record.Payload = body.AsString();
    record.Code = body.ReadByte();
    record.Body = body;
    // Messages are recorded even when Silent is set, so a test can check them without the broker
    // answering.
    Received.append(record);
    emit MessageReceived(record.Code);
    if (Silent)
        return;
    auto it = FHandlers.find(record.Code);
    if (it == FHandlers.end())
        return;
    // The handler reads from a copy, so the recorded Body stays unread for later checks.
    TIPString message = record.Body;
    try {
        it.value()(session, record.Code, message);
    } catch (const std::exception&) {
        // A malformed message from the terminal is recorded and otherwise ignored.
    }
}

QList<TBrokerMessage> TTestBroker::ReceivedWithCode(unsigned char code) const
{
    QList<TBrokerMessage> result;
    for (const TBrokerMessage& message : Received)
        if (message.Code == code)
            result.append(message);
    return result;
}

void TTestBroker::Send(const TIPString& message)
{
    if (TBrokerSession* session = Session())
        session->Send(message);
}

void TTestBroker::SendRaw(const AnsiString& bytes)
{
    if (TBrokerSession* session = Session())
        session->SendRaw(bytes);
}

void TTestBroker::DropLink()
{
    for (const QPointer<TBrokerSession>& session : FSessions)
        if (session)
            session->Drop();
}

void TTestBroker::CloseLink()
{
    for (const QPointer<TBrokerSession>& session : FSessions)
        if (session)
            session->Close();
}

void TTestBroker::ResetLink()
{
    for (const QPointer<TBrokerSession>& session : FSessions)
        if (session)
            session->Reset();
}

AnsiString TTestBroker::NestedBody(const QList<TIPString>& messages)
{
    TIPString body;
    // Each message becomes a block of its own, and the blocks are joined into one body.
    for (TIPString message : messages)
        body += message.MakeBlock();
    return body.AsString();
}

AnsiString TTestBroker::GarbledFrame() const
{
    TIPString echo;
    echo.AddByte(0);
    echo.AddByte(9);
    echo.AddByte(1);
    // A well-formed frame preceded by stray text, so the reader must skip ahead to the start byte
    // to find it.
    return AnsiString("garbage") + Coder().Encode(echo.AsString());
}

AnsiString TTestBroker::WrongEndFrame() const
{
    TIPString echo;
    echo.AddByte(0);
    echo.AddByte(9);
    echo.AddByte(1);
    AnsiString frame = Coder().Encode(echo.AsString());
    // The frame is correct except for its final byte, which is overwritten.
    frame[frame.size() - 1] = char(0xAB);
    return frame;
}

AnsiString TTestBroker::OversizedFrame() const
{
    // The high length byte 0x00 stands for 65280 and more: a length no sender can frame.
    AnsiString frame;
    frame.append(char(TFrameCoder::StartByte)).append(char(0xFF)).append(char(0x00));
    frame.append(AnsiString(65535, 'x'));
    frame.append(char(0xAB));
    return frame;
}
