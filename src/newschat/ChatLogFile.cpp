#include "newschat/ChatLogFile.h"

#include "connection/IPString.h"

#include <algorithm>
#include <vector>

namespace {

class TLogBytes
{
public:
    explicit TLogBytes(const QByteArray& bytes) : FBytes(bytes)
    {
        for (qsizetype i = bytes.indexOf('\0'); i >= 0; i = bytes.indexOf('\0', i + 1))
            FZeros.push_back(i);
    }

    // The end of the whole record that starts at `at`, or -1. Reads no more than the record's own bytes and
    // copies none of its texts, so that stepping over damage costs little per byte. Laid out only: every
    // field is there, whatever bytes its texts and date hold (a record damaged in place, not torn).
    qsizetype RecordEnd(qsizetype at, bool laidOutOnly = false) const
    {
        qsizetype p = at;
        if (!String(p, laidOutOnly) || p >= FBytes.size() || (FBytes[p] == 0 && !laidOutOnly))
            return -1;
        ++p; // the type byte
        TIPString time(Slice(p, 6));
        TDateTime t = 0;
        if (laidOutOnly ? FBytes.size() - p < 6 : !time.ReadDateTimeChecked(t))
            return -1;
        p += 6;
        if (!String(p, laidOutOnly) || !String(p, laidOutOnly))
            return -1;
        return p;
    }

private:
    // A view of a few bytes, not a copy: a byte-by-byte walk asks for two or three at every place.
    QByteArray Slice(qsizetype p, qsizetype n) const
    {
        return QByteArray::fromRawData(FBytes.constData() + p, std::min(n, FBytes.size() - p));
    }
    bool String(qsizetype& p, bool laidOutOnly) const
    {
        // A length field is at most a sign, a count and ten bytes of digits.
        TIPString field(Slice(p, 12));
        const qint64 n = field.ReadInt();
        if (field.ReadFailed() || n < 0)
            return false;
        const qsizetype start = p + field.Position();
        if (n > FBytes.size() - start)
            return false;
        const auto zero = std::lower_bound(FZeros.begin(), FZeros.end(), start);
        if (!laidOutOnly && zero != FZeros.end() && *zero < start + n)
            return false;
        p = start + n;
        return true;
    }

    const QByteArray& FBytes;
    std::vector<qsizetype> FZeros;
};

TChatLogEntry ReadEntry(const QByteArray& bytes, qsizetype at, qsizetype end)
{
    TIPString record(bytes.mid(at, end - at));
    TChatLogEntry entry;
    entry.Login = record.ReadString();
    entry.Type = record.ReadByte();
    entry.Time = record.ReadDateTime();
    entry.Color = record.ReadString();
    entry.Text = record.ReadString();
    return entry;
}

} // namespace

TChatLogScan ScanChatLog(const QByteArray& bytes, const std::function<void(const TChatLogEntry&)>& each)
{
    const TLogBytes log(bytes);
    TChatLogScan scan;
    const qsizetype size = bytes.size();
    const auto take = [&](qsizetype at, qsizetype end) {
        if (each)
            each(ReadEntry(bytes, at, end));
        ++scan.Records;
        scan.KeepEnd = std::max(scan.KeepEnd, end);
    };
    // A whole log reads record after record.
    qsizetype at = 0;
    for (qsizetype end; at < size && (end = log.RecordEnd(at)) > 0; at = end)
        take(at, end);
    if (at == size)
        return scan;
    scan.Damaged = true;
    // From the first damage on, the reading that finds the most whole records: a record's remains, or a
    // length read out of step, can make a record of bytes that belong to real ones, and taking it would hide
    // them. most[p] is the number of whole records from p on; on a tie the record at p is taken.
    const qsizetype from = at;
    std::vector<int> most(static_cast<size_t>(size - from + 1), 0);
    for (qsizetype p = size - 1; p >= from; --p) {
        const qsizetype end = log.RecordEnd(p);
        int& here = most[static_cast<size_t>(p - from)];
        here = most[static_cast<size_t>(p - from + 1)];
        if (end > 0)
            here = std::max(here, 1 + most[static_cast<size_t>(end - from)]);
        // What was taken for a record may hide the start of a real one that ends further on, and a record
        // damaged in place still has all its bytes: only bytes past the end of every record laid out whole
        // from any place are a torn tail.
        scan.KeepEnd = std::max(scan.KeepEnd, log.RecordEnd(p, true));
    }
    for (qsizetype p = from; p < size;) {
        const qsizetype end = log.RecordEnd(p);
        if (end > 0 && 1 + most[static_cast<size_t>(end - from)] >= most[static_cast<size_t>(p - from + 1)]) {
            take(p, end);
            p = end;
        } else {
            ++p;
        }
    }
    return scan;
}
