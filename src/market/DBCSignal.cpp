#include "market/DBCSignal.h"

#include "platform/Helpers.h"
#include "market/MarketHost.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/QuotePacket.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>

using namespace QuotePacket;

TDBCSignal* DBCSignal = nullptr;

namespace {

constexpr char Handshake0140[] = "DBCQSHdr0140";
constexpr char Handshake0300[] = "DBCQSHdr0300";
constexpr char HandshakeStem[] = "DBCQSHdr";
constexpr unsigned char MagicBytes[4] = {0xCD, 0xAB, 0x00, 0x00};

// Whether the bytes could still grow into the start of a handshake or a command.
bool CouldBeStart(const QByteArray& bytes)
{
    const int n = static_cast<int>(bytes.size());
    if (n < static_cast<int>(sizeof HandshakeStem) - 1 &&
        std::memcmp(bytes.constData(), HandshakeStem, static_cast<size_t>(n)) == 0)
        return true;
    return n < 4 && std::memcmp(bytes.constData(), MagicBytes, static_cast<size_t>(n)) == 0;
}

// Where a message could begin after the first byte: the handshake stem, the command magic, or a piece of
// either at the very end; -1 when nowhere.
int NextStart(const QByteArray& bytes)
{
    const int n = static_cast<int>(bytes.size());
    for (int i = 1; i < n; ++i) {
        const int rest = n - i;
        const char* at = bytes.constData() + i;
        if (std::memcmp(at, HandshakeStem, static_cast<size_t>(std::min(rest, 8))) == 0 ||
            std::memcmp(at, MagicBytes, static_cast<size_t>(std::min(rest, 4))) == 0)
            return i;
    }
    return -1;
}

// The text up to the first zero byte, within the field.
AnsiString FieldText(const unsigned char* at, int fieldSize)
{
    int n = 0;
    while (n < fieldSize && at[n] != 0)
        ++n;
    return AnsiString(reinterpret_cast<const char*>(at), n);
}

// Drops the bytes before the next place a message could begin.
void Resync(QByteArray& bytes)
{
    const int next = NextStart(bytes);
    if (next < 0)
        bytes.clear();
    else
        bytes.remove(0, next);
}

} // namespace

TDBCSignal::TDBCSignal(TLanManager* lanManager, TMarketHost* host, quint16 port)
    : LanManager(lanManager), FHost(host), FServer(new QTcpServer(this)), FPort(port)
{
    connect(FServer, &QTcpServer::newConnection, this, &TDBCSignal::NewConnection);
}

TDBCSignal::~TDBCSignal()
{
    // No callbacks into a main window that is going away.
    OnClients = nullptr;
    FHost = nullptr;
    for (auto& conn : FConnections) {
        conn->Socket->disconnect(this);
        conn->Socket->abort();
        delete conn->Socket;
    }
    FConnections.clear();
}

void TDBCSignal::Open()
{
    if (FServer->isListening())
        return;
    // Loopback only: the quotes are for programs on this machine.
    if (!FServer->listen(QHostAddress::LocalHost, FPort)) {
        // Tried at every session's start: told once, and again only after the port was free meanwhile, not
        // at every reconnection.
        if (FHost && !FRefusalTold)
            FHost->ShowErrorBox(127, 128);
        FRefusalTold = true;
        return;
    }
    FRefusalTold = false;
}

void TDBCSignal::Close()
{
    FServer->close();
    // Closing a connection may remove entries through its disconnect handler: work on a copy.
    std::vector<QTcpSocket*> sockets;
    for (auto& conn : FConnections)
        sockets.push_back(conn->Socket);
    for (auto* socket : sockets)
        socket->abort();
}

bool TDBCSignal::IsActive() const
{
    return FServer->isListening();
}

quint16 TDBCSignal::Port() const
{
    return FServer->isListening() ? FServer->serverPort() : FPort;
}

AnsiString TDBCSignal::GetClientNames() const
{
    AnsiString names;
    for (int i = 0; i <= ClientLast; ++i)
        names += Clients[i].Name + "; ";
    return names;
}

int TDBCSignal::PendingBytes() const
{
    int n = 0;
    for (const auto& conn : FConnections)
        n += static_cast<int>(conn->Pending.size());
    return n;
}

TDBCSignal::TConnection* TDBCSignal::FindConnection(QTcpSocket* socket)
{
    for (auto& conn : FConnections)
        if (conn->Socket == socket)
            return conn.get();
    return nullptr;
}

void TDBCSignal::NewConnection()
{
    while (QTcpSocket* socket = FServer->nextPendingConnection()) {
        auto conn = std::make_unique<TConnection>();
        conn->Socket = socket;
        conn->Handle = FNextHandle++;
        FConnections.push_back(std::move(conn));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ClientRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { ClientDisconnect(socket); });
        // Socket errors are left to the socket: its disconnect removes the client.
    }
}

void TDBCSignal::ClientRead(QTcpSocket* socket)
{
    TConnection* conn = FindConnection(socket);
    if (!conn)
        return;
    conn->Pending += socket->readAll();
    HandleMessages(*conn);
}

bool TDBCSignal::HandleMessages(TConnection& conn)
{
    unsigned char buffer[BufferSize];
    while (!conn.Pending.isEmpty()) {
        const auto* data = reinterpret_cast<const unsigned char*>(conn.Pending.constData());
        const int have = static_cast<int>(conn.Pending.size());
        int length = 0;
        bool handshake = false;
        if (have >= 8 && std::memcmp(data, HandshakeStem, 8) == 0) {
            // The name begins at offset 20 and runs to its zero or to the end of what came, as a client
            // that sends only "DBCQSHdr0140", its padding and the name expects.
            if (have <= HandshakeNameAt)
                return true;
            const int end = std::min(have, MaxRead);
            length = HandshakeNameAt;
            while (length < end && data[length] != 0)
                ++length;
            if (length < end)
                ++length; // the name's zero
            handshake = true;
        } else if (have >= 4 && std::memcmp(data, MagicBytes, 4) == 0) {
            if (have < CommandHeaderSize)
                return true; // wait for the rest of the header
            length = CommandHeaderSize;
        } else if (CouldBeStart(conn.Pending)) {
            return true;
        } else {
            Resync(conn.Pending); // unrecognised data is ignored
            continue;
        }

        std::memset(buffer, 0, sizeof buffer);
        std::memcpy(buffer, data, static_cast<size_t>(length));
        conn.Pending.remove(0, length);

        if (handshake) {
            const AnsiString text = FieldText(buffer, HandshakeNameAt);
            int (*reply)(unsigned char*) = nullptr;
            if (text == Handshake0140)
                reply = ReplyOnDBCQSHdr0140;
            else if (text == Handshake0300)
                reply = ReplyOnDBCQSHdr0300;
            if (!reply)
                continue;
            const int handle = conn.Handle;
            if (!AddClient(handle, FieldText(buffer + HandshakeNameAt, MaxRead - HandshakeNameAt))) {
                conn.Socket->abort(); // an eleventh client is refused
                return false;
            }
            // The registration may have run callbacks; find the connection again before answering.
            SendToClient(handle, buffer, reply(buffer));
            continue;
        }

        std::memcpy(LastHeader, buffer, sizeof LastHeader);
        if (GetInt32(buffer) == CommandMagic && FieldText(buffer + 20, 28) == "MESSAGE_STATUS") {
            SendToClient(conn.Handle, buffer, ReplyOnMessageStatus(buffer));
            SendToClient(conn.Handle, buffer, ReplyOnRoscommandOp(buffer));
        }
        // Any other command, the no-answer kind 1 included, is ignored.
    }
    return true;
}

void TDBCSignal::AddLog(const AnsiString& line)
{
    Log.push_back(line);
    if (Log.size() > MaxLogLines)
        Log.erase(Log.begin(), Log.begin() + static_cast<std::ptrdiff_t>(Log.size() - MaxLogLines));
}

AnsiString TDBCSignal::LogTime() const
{
    return TimeToText(2, AppClock().Now(), FHost ? FHost->HourOffset() : 0);
}

bool TDBCSignal::AddClient(int handle, const AnsiString& name)
{
    for (int i = 0; i <= ClientLast; ++i)
        if (Clients[i].Handle == handle)
            return true; // a repeated handshake: registered once
    if (ClientLast + 1 >= MaxClients)
        return false;
    ++ClientLast;
    Clients[ClientLast].Handle = handle;
    Clients[ClientLast].Sequence = 2;
    Clients[ClientLast].Name = name;
    AddLog("[" + LogTime() + "] Connected " + name);
    ClientsChanged(true);
    return true;
}

void TDBCSignal::RemoveClient(int handle)
{
    AnsiString name;
    bool registered = false;
    for (int i = 0; i <= ClientLast; ++i) {
        if (Clients[i].Handle != handle)
            continue;
        registered = true;
        name = Clients[i].Name;
        for (int j = i; j < ClientLast; ++j)
            Clients[j] = Clients[j + 1];
        Clients[ClientLast] = TDBCClient();
        --ClientLast;
        break;
    }
    AddLog("[" + LogTime() + "] Disconnected " + name);
    ClientsChanged(registered);
}

void TDBCSignal::ClientsChanged(bool listChanged)
{
    if (OnClients)
        OnClients(Log, GetClientCount(), GetClientNames());
    // The subscription depends on the registered clients only: a connection that never registered
    // must not make the terminal send the whole subscription again.
    if (listChanged && FHost)
        FHost->UpdateSubscriptions();
}

void TDBCSignal::ClientDisconnect(QTcpSocket* socket)
{
    auto it = std::find_if(FConnections.begin(), FConnections.end(),
                           [socket](const auto& conn) { return conn->Socket == socket; });
    if (it == FConnections.end())
        return;
    const int handle = (*it)->Handle;
    FConnections.erase(it);
    socket->deleteLater();
    RemoveClient(handle);
}

void TDBCSignal::SendToClient(int handle, const unsigned char* buffer, int length)
{
    if (length <= 0)
        return;
    for (auto& conn : FConnections) {
        if (conn->Handle != handle)
            continue;
        if (conn->Stalled || conn->Socket->state() != QAbstractSocket::ConnectedState)
            return;
        // A client that stops reading would make the terminal hold every quote for it.
        if (conn->Socket->bytesToWrite() + length > MaxUnsentBytes) {
            conn->Stalled = true;
            // Dropped from the event loop: the caller may be walking the client list.
            QMetaObject::invokeMethod(this, [this, handle] { DropStalled(handle); }, Qt::QueuedConnection);
            return;
        }
        conn->Socket->write(reinterpret_cast<const char*>(buffer), length);
        return;
    }
}

void TDBCSignal::DropStalled(int handle)
{
    for (auto& conn : FConnections) {
        if (conn->Handle != handle)
            continue;
        AnsiString name;
        for (int i = 0; i <= ClientLast; ++i)
            if (Clients[i].Handle == handle)
                name = Clients[i].Name;
        AddLog("[" + LogTime() + "] Dropped " + name + ": not reading its quotes");
        conn->Socket->abort(); // its disconnect removes the client
        return;
    }
}

void TDBCSignal::SendQuote(const AnsiString& symbol, int digits, Currency last, Currency bid, Currency ask,
                           Currency high, Currency low, TDateTime time)
{
    if (ClientLast < 0)
        return;
    TDBCQuoteRecord record;
    unsigned char* r = record.Bytes;
    // A symbol longer than its field is cut to fit.
    PutText(r + TDBCQuoteRecord::SymbolCopyAt, SymbolField, symbol.constData(), static_cast<int>(symbol.size()));
    PutText(r + TDBCQuoteRecord::SymbolAt, SymbolField, symbol.constData(), static_cast<int>(symbol.size()));
    PutFloat32(r + TDBCQuoteRecord::PriceAt, static_cast<float>((last != 0 ? last : bid) * 0.0001));
    PutFloat32(r + TDBCQuoteRecord::BidAt, static_cast<float>(bid * 0.0001));
    PutFloat32(r + TDBCQuoteRecord::AskAt, static_cast<float>(ask * 0.0001));
    PutFloat32(r + TDBCQuoteRecord::HighAt, static_cast<float>(high * 0.0001));
    PutFloat32(r + TDBCQuoteRecord::LowAt, static_cast<float>(low * 0.0001));
    const TDateParts parts = DecodeDateTime(time);
    PutInt32(r + TDBCQuoteRecord::SecondAt, parts.Second);
    PutInt32(r + TDBCQuoteRecord::MinuteAt, parts.Minute);
    PutInt32(r + TDBCQuoteRecord::HourAt, parts.Hour);
    PutInt32(r + TDBCQuoteRecord::DayAt, parts.Day);
    PutInt32(r + TDBCQuoteRecord::MonthAt, parts.Month);
    PutInt32(r + TDBCQuoteRecord::YearAt, parts.Year);
    std::int32_t scale = 1;
    for (int i = 0; i < digits && i < 9; ++i)
        scale *= 10;
    PutInt32(r + TDBCQuoteRecord::ScaleAt, scale);

    unsigned char out[BufferSize];
    for (int i = 0; i <= ClientLast; ++i) {
        PutInt32(r + TDBCQuoteRecord::SequenceAt, Clients[i].Sequence);
        const int length = CreatePacketForClient(&record, out);
        Clients[i].Sequence = GetInt32(r + TDBCQuoteRecord::SequenceAt);
        SendToClient(Clients[i].Handle, out, length);
    }
}
