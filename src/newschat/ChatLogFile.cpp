#include "newschat/ChatLogFile.h"

#include "connection/IPString.h"

#include <algorithm>
#include <cstdint>
#include <utility>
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
    qsizetype lastEnd = 0;
    const auto take = [&](qsizetype at, qsizetype end) {
        if (each)
            each(ReadEntry(bytes, at, end));
        ++scan.Records;
        scan.KeepEnd = std::max(scan.KeepEnd, end);
        if (at > lastEnd)
            scan.DamageEnd = at;
        lastEnd = end;
    };
    // A whole log reads record after record.
    std::vector<std::pair<qsizetype, qsizetype>> whole;
    qsizetype at = 0;
    for (qsizetype end; at < size && (end = log.RecordEnd(at)) > 0; at = end)
        whole.emplace_back(at, end);
    // The last of them may be one torn short that took in the next one's first bytes: it is weighed again
    // with the damage behind it.
    if (at < size && !whole.empty()) {
        at = whole.back().first;
        whole.pop_back();
    }
    for (const auto& [start, end] : whole)
        take(start, end);
    if (at == size)
        return scan;
    scan.Damaged = true;
    // From the first damage on, the reading that finds the most whole records: a record's remains, or a
    // length read out of step, can make a record of bytes that belong to real ones, and taking it would hide
    // them. Of two readings with as many records, the one with fewer records that run into a whole record
    // behind them: a record torn a few bytes short takes the next one's first bytes as the rest of its
    // text, and shown so it would hide that record behind letters of its login, date and colour.
    const qsizetype from = at;
    const auto index = [from](qsizetype p) { return static_cast<size_t>(p - from); };
    // The length of the whole record at each place (0: none), kept small: the walk holds one per byte.
    std::vector<std::uint32_t> lengths(index(size), 0);
    const auto endAt = [&](qsizetype p) -> qsizetype {
        const std::uint32_t n = lengths[index(p)];
        return n ? p + n : -1;
    };
    // most[p]: the most whole records from p on, and of those readings the fewest that run into another.
    struct TBest
    {
        int Records = 0;
        int Overrun = 0;
        bool operator<(const TBest& other) const
        {
            return Records != other.Records ? Records < other.Records : Overrun > other.Overrun;
        }
    };
    std::vector<TBest> most(index(size) + 1);
    const auto taken = [&](qsizetype p) {
        const qsizetype end = endAt(p);
        // A record that runs into another: a whole record starts inside it and ends with it or beyond it
        // (a torn record's remains read as the login of the next one end with it).
        qsizetype inside = -1;
        for (qsizetype q = p + 1; q < end && inside < end; ++q)
            inside = std::max(inside, endAt(q));
        const TBest behind = most[index(end)];
        return TBest {behind.Records + 1, behind.Overrun + (inside >= end ? 1 : 0)};
    };
    for (qsizetype p = size - 1; p >= from; --p) {
        const qsizetype end = log.RecordEnd(p);
        if (end > 0)
            lengths[index(p)] = static_cast<std::uint32_t>(std::min<qsizetype>(end - p, UINT32_MAX));
        TBest& here = most[index(p)];
        here = most[index(p + 1)];
        if (end > 0)
            here = std::max(here, taken(p));
        // What was taken for a record may hide the start of a real one that ends further on, and a record
        // damaged in place still has all its bytes: only bytes past the end of every record laid out whole
        // from any place are a torn tail.
        scan.KeepEnd = std::max(scan.KeepEnd, log.RecordEnd(p, true));
    }
    // On a tie the record at p is taken.
    for (qsizetype p = from; p < size;) {
        const qsizetype end = endAt(p);
        if (end > 0 && !(taken(p) < most[index(p + 1)])) {
            take(p, end);
            p = end;
        } else {
            ++p;
        }
    }
    if (lastEnd < size)
        scan.DamageEnd = size;
    return scan;
}
