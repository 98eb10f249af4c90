/*
 * Lets an outside program read the terminal's history export: AskExport sends one request line
 * over the local socket named for the home folder and returns the answer line, and
 * ParseExportBlock turns the bytes of a shared block into a header and records. The two calls
 * share no state; the caller links them by reading the block the answer names and passing its
 * bytes to ParseExportBlock. Every number in the block is read little-endian.
 */
#include "exportclient/ExportClient.h"

#include "platform/SharedBlock.h"

#include <QLocalSocket>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

qint32 IntAt(const QByteArray& b, int at)
{
    // Reads four bytes at that offset as little-endian, so the result is the same on any host; the
    // caller keeps at + 4 within the block.
    return qFromLittleEndian<qint32>(b.constData() + at);
}

double DoubleAt(const QByteArray& b, int at)
{
    // The eight bytes become an integer first, so the byte order is fixed, and memcpy then takes
    // its bit pattern as the double.
    const quint64 bits = qFromLittleEndian<quint64>(b.constData() + at);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

TExportBlockRead ParseExportBlock(const QByteArray& block)
{
    TExportBlockRead out;
    // A block shorter than its header gives an empty name, zero fields and no records.
    if (block.size() < TSharedBlock::HeaderSize)
        return out;
    // The name runs to its first zero byte within the first 32 bytes; a name that fills all 32 has
    // no terminator and is cut at 32.
    out.Name = QByteArray(block.constData(), static_cast<int>(qstrnlen(block.constData(), 32)));
    out.Param1 = IntAt(block, 32);
    out.Param2 = IntAt(block, 36);
    out.PeriodCode = IntAt(block, 40);
    out.Count = IntAt(block, 44);
    const int room = static_cast<int>((block.size() - TSharedBlock::HeaderSize) / TSharedBlock::RecordSize);
    // For example, a Count of 10 in a block with room for 3 records gives 3 records, and a
    // negative Count gives none.
    const int count = std::clamp(out.Count, 0, room);
    for (int k = 0; k < count; ++k) {
        const int at = TSharedBlock::HeaderSize + TSharedBlock::RecordSize * k;
        out.Records.push_back({DoubleAt(block, at), DoubleAt(block, at + 8), DoubleAt(block, at + 16),
                               DoubleAt(block, at + 24), DoubleAt(block, at + 32), DoubleAt(block, at + 40)});
    }
    return out;
}

QByteArray AskExport(const QString& home, bool next, int timeoutMs, QString* error)
{
    QLocalSocket socket;
    socket.connectToServer(ExportNames(home).Socket);
    if (!socket.waitForConnected(timeoutMs)) {
        if (error)
            *error = socket.errorString();
        return QByteArray();
    }
    socket.write(next ? "NEXT\n" : "FIRST\n");
    socket.flush();
    // One read may bring only part of a line, so the loop waits again; each wait may take the
    // whole timeout.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) {
            if (error)
                *error = socket.errorString();
            return QByteArray();
        }
    return socket.readLine().trimmed();
}
