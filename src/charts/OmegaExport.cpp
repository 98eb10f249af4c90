#include "charts/OmegaExport.h"

#include "charts/ChartFields.h"
#include "charts/HistoryManager.h"
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"
#include "platform/Clock.h"
#include "platform/FileUtil.h"
#include "platform/Helpers.h"
#include "platform/SharedBlock.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QtEndian>

#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

TOmegaExport* OmegaExport = nullptr;

namespace {

// A request line is a word; anything longer is not this exchange.
constexpr qsizetype MaxRequestLine = 64;

void PutInt(QByteArray& block, int offset, qint32 value)
{
    qToLittleEndian<qint32>(value, block.data() + offset);
}

void PutDouble(QByteArray& block, int offset, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint64>(bits, block.data() + offset);
}

struct TExportRecord
{
    double Time, Open, High, Low, Close, Volume;
};

// Only a process of this user may ask: the socket's own mode says so, and the peer is checked as well.
bool PeerIsThisUser(QLocalSocket* socket)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    const auto fd = static_cast<int>(socket->socketDescriptor());
    return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

} // namespace

TExportBlock FillSharedBlock(const QByteArray& candleFile, const TExportHead& head)
{
    TExportBlock out;
    // Bar time minus the shift: a daily bar's midnight becomes 16:00, an intraday bar moves back by the
    // server's hour offset.
    const double shift = head.Daily ? -0.6666666666666666 : head.HourOffset / 24.0;
    std::vector<TExportRecord> records;
    TIPString body(candleFile);
    TFieldReader r(body);
    try {
        if (body.IsEmpty())
            throw TBadReply {"empty"};
        r.Int();  // bar count - 1
        r.Time(); // saved at
        while (!r.AtEnd()) {
            const TDateTime time = r.Time().GetDateTime();
            const Currency open = r.Curr();
            const Currency high = r.Curr();
            const Currency low = r.Curr();
            const Currency close = r.Curr();
            const qint64 volume = r.Int();
            if (open == 0) {
                ++out.Skipped;
                continue;
            }
            records.push_back({time - shift, open * 0.0001, high * 0.0001, low * 0.0001, close * 0.0001,
                               static_cast<double>(volume)});
        }
    } catch (const TBadReply&) {
        // A cut file gives the bars read before the cut.
    } catch (const EIPStringError&) {
    }
    if (records.empty()) {
        out.Bytes = QByteArray(TSharedBlock::HeaderSize, '\0');
        return out;
    }
    // The block holds 50,000 records: the newest ones are kept.
    std::size_t first = 0;
    if (records.size() > static_cast<std::size_t>(TSharedBlock::RecordCount)) {
        first = records.size() - TSharedBlock::RecordCount;
        out.Cut = static_cast<int>(first);
    }
    out.Records = static_cast<int>(records.size() - first);
    out.Bytes = QByteArray(TSharedBlock::HeaderSize + TSharedBlock::RecordSize * out.Records, '\0');
    const AnsiString name = head.ExportSymbol.left(31);
    std::memcpy(out.Bytes.data(), name.constData(), static_cast<std::size_t>(name.size()));
    PutInt(out.Bytes, 32, head.Param1);
    PutInt(out.Bytes, 36, head.Param2);
    PutInt(out.Bytes, 40, head.PeriodCode);
    PutInt(out.Bytes, 44, out.Records);
    PutInt(out.Bytes, 48, 0);
    for (int k = 0; k < out.Records; ++k) {
        const TExportRecord& rec = records[first + static_cast<std::size_t>(k)];
        const int at = TSharedBlock::HeaderSize + TSharedBlock::RecordSize * k;
        PutDouble(out.Bytes, at, rec.Time);
        PutDouble(out.Bytes, at + 8, rec.Open);
        PutDouble(out.Bytes, at + 16, rec.High);
        PutDouble(out.Bytes, at + 24, rec.Low);
        PutDouble(out.Bytes, at + 32, rec.Close);
        PutDouble(out.Bytes, at + 40, rec.Volume);
    }
    return out;
}

TOmegaExport::TOmegaExport(TDBCSignal* dbcSignal, THistoryManager* historyManager, TQuoteManager* quoteManager,
                           const QString& home)
    : DBCSignal(dbcSignal), HistoryManager(historyManager), QuoteManager(quoteManager)
{
    const TExportNames names = ExportNames(home);
    SocketName = names.Socket;
    BlockName = names.Block;
    PlatformLockPath = names.PlatformLock;
}

TOmegaExport::~TOmegaExport()
{
    if (FServer) {
        FServer->close();
        TSharedBlock::Remove(BlockName);
    }
}

bool TOmegaExport::Listen()
{
    if (FServer && FServer->isListening())
        return true;
    delete FServer;
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a terminal that ended without closing it; one terminal runs per home folder.
    QLocalServer::removeServer(SocketName);
    if (!FServer->listen(SocketName)) {
        ListenError = FServer->errorString();
        return false;
    }
    connect(FServer, &QLocalServer::newConnection, this, &TOmegaExport::OnNewConnection);
    return true;
}

void TOmegaExport::OnNewConnection()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { FOverlong.remove(socket); });
        if (!PeerIsThisUser(socket) || ClientCount() >= MaxClients) {
            socket->abort();
            continue;
        }
        FClients.append(socket);
        // Requests beyond these few bytes wait in the system, and the client's writes with them, while the
        // terminal is not reading; a small send buffer makes the answers a client leaves unread wait in the
        // terminal after a few hundred, which stops its requests being served.
        socket->setReadBufferSize(4 * (MaxRequestLine + 1));
        const int sendBuffer = 4096;
        setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ServeLater(socket); });
        connect(socket, &QLocalSocket::bytesWritten, this, [this, socket] { ServeLater(socket); });
        if (socket->bytesAvailable() > 0)
            ServeLater(socket);
    }
}

int TOmegaExport::ClientCount()
{
    FClients.removeIf([](const QPointer<QLocalSocket>& socket) {
        return !socket || socket->state() != QLocalSocket::ConnectedState;
    });
    return static_cast<int>(FClients.size());
}

void TOmegaExport::ServeLater(QLocalSocket* socket)
{
    if (FQueued.contains(socket))
        return;
    FQueued.insert(socket);
    QPointer<QLocalSocket> alive(socket);
    QMetaObject::invokeMethod(
        this,
        [this, socket, alive] {
            FQueued.remove(socket);
            if (alive)
                ServeOne(socket);
        },
        Qt::QueuedConnection);
}

void TOmegaExport::ServeOne(QLocalSocket* socket)
{
    // Each request fills the block on the GUI thread: one per client and pass of the event loop, and none
    // while the client's answers wait to be written, so that a client sending without reading holds only
    // itself up, not the other clients and the windows. The next request follows the answer's write.
    if (socket->state() != QLocalSocket::ConnectedState || socket->bytesToWrite() > 0)
        return;
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxRequestLine) {
            socket->read(socket->bytesAvailable());
            FOverlong.insert(socket);
        }
        return;
    }
    // The whole line, however long: a client reads one answer per line it sent.
    QByteArray line = socket->readLine();
    const bool overlong = FOverlong.remove(socket) || line.size() > MaxRequestLine + 1;
    line = line.trimmed();
    if (!overlong && (line == "FIRST" || line == "NEXT")) {
        Export(line == "NEXT");
        socket->write(FAnswer + '\n');
    } else {
        socket->write("ERROR unknown request\n");
    }
}

bool TOmegaExport::PlatformRunning() const
{
    if (PlatformLockPath.isEmpty())
        return false;
    // The temporary folder is shared: a lock file of another user is not our platform (and could be planted
    // to stop our exports).
    const QFileInfo file(PlatformLockPath);
    if (!file.exists() || file.ownerId() != getuid())
        return false;
    // Read, never taken: two terminals testing at once must not see each other's test as the platform.
    const QLockFile lock(PlatformLockPath);
    qint64 pid = 0;
    QString host, application;
    if (!lock.getLockInfo(&pid, &host, &application))
        return false;
    // A lock left by a platform that ended without removing it does not count.
    if (host == QSysInfo::machineHostName() && pid > 0)
        return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    return true;
}

void TOmegaExport::PostRefusal(int slot)
{
    // Shown after the answer went out: the requester never waits on the box.
    QPointer<TOmegaExport> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, slot] {
            if (self && self->Refused)
                self->Refused(slot);
        },
        Qt::QueuedConnection);
}

TOmegaExport::TAnswer TOmegaExport::CanExport()
{
    // One refusal per request, the DBC Signal one first.
    if (DBCSignal && DBCSignal->HasConnections()) {
        PostRefusal(129);
        return aRefusedDBC;
    }
    if (PlatformRunning()) {
        PostRefusal(130);
        return aRefusedPlatform;
    }
    return aSent;
}

TOmegaExport::TAnswer TOmegaExport::Export(bool next)
{
    const QByteArray& block = BlockName;
    if (const TAnswer refusal = CanExport(); refusal != aSent) {
        // A refused request leaves the block all zero.
        TSharedBlock::Write(BlockName, QByteArray());
        FAnswer = "REFUSED " + block + (refusal == aRefusedDBC ? " DBC" : " PLATFORM");
        return refusal;
    }
    // The next pair whose candle file has content; a missing or empty file is passed over.
    QByteArray data;
    QString path;
    unsigned char market = 0;
    int periodCode = 0;
    AnsiString symbol;
    bool end = false;
    while (data.isEmpty()) {
        end = !HistoryManager ||
              (next ? HistoryManager->NextExport(path, market, periodCode, ExportName, symbol)
                    : HistoryManager->FirstExport(path, market, periodCode, ExportName, symbol));
        next = true;
        if (end)
            break;
        if (!path.isEmpty())
            ReadFileWhole(path, data);
    }
    TExportHead head;
    if (!end && QuoteManager) {
        head.ExportSymbol = QuoteManager->GetDBCSymbol(market, symbol);
        head.Param1 = QuoteManager->GetExportParam1(market, symbol);
        head.Param2 = QuoteManager->GetExportParam2(market, symbol);
    }
    head.PeriodCode = periodCode;
    // The period of the file decides the shift, not the letters of its name.
    head.Daily = periodCode == THistoryManager::ExportPeriodCode(2);
    head.HourOffset = HourOffset ? HourOffset() : 0;
    const TExportBlock filled = end ? TExportBlock {} : FillSharedBlock(data, head);
    QString error;
    if (!TSharedBlock::Write(BlockName, filled.Bytes, &error)) {
        FAnswer = "FAILED " + block;
        if (Log)
            Log(TimeToText(1, Now ? Now() : AppClock().Now(), 0) + ": History export failed: " +
                error.toLocal8Bit());
        return aFailed;
    }
    const AnsiString time = TimeToText(1, Now ? Now() : AppClock().Now(), 0);
    if (end) {
        FAnswer = "END " + block;
        if (Log)
            Log(time + ": History export finished");
        return aEnd;
    }
    // The answer is one line: a control character of a name must not end it early.
    QByteArray name = ExportName;
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    FAnswer = "OK " + block + ' ' + QByteArray::number(filled.Records) + ' ' + name;
    if (Log)
        Log(time + ": Send symbol \"" + ExportName + "\"");
    return aSent;
}
