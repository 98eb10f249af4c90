#pragma once
// TIPString: the one message and serialisation buffer. A body of typed fields without tags; the writer
// appends in an order the reader knows. No field encoding produces a zero byte, because bodies cross
// the frame layer and the data files as zero-terminated text.
#include "platform/DateTime.h"
#include "platform/Types.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

struct TCandleTime; // chart time; ReadCandleTime is defined with it in the chart model

// Raised by a read that cannot be completed (a string whose declared length is negative or runs past the
// end of the body) and by Copy/Delete out of range. The dispatcher catches it for that one message.
class EIPStringError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TIP
{
public:
    virtual ~TIP() = default;
    static AnsiString EncodeInt(qint64 value);
    static AnsiString EncodeString(const AnsiString& text);
    static AnsiString EncodeBlock(const AnsiString& body);
};

// The read position over a body. Erases the consumed prefix once it passes 2000 bytes, so a long reply
// read field by field keeps memory bounded without compacting after every field.
class TIPCursor
{
public:
    // A multi-byte read that leaves the position above this erases the consumed prefix.
    static constexpr int CompactThreshold = 2000;

    explicit TIPCursor(AnsiString* body) : FBody(body) {}
    int Position() const { return FPos; }
    int PostIncrement() { return FPos++; }
    // Never moves past the end of the body, whatever n says.
    void Advance(int n);
    void Compact();
    void SetPosition(int pos) { FPos = pos; }
    bool Failed() const { return FFailed; }
    void SetFailed(bool failed) { FFailed = failed; }

private:
    AnsiString* FBody;
    int FPos = 0;
    bool FFailed = false; // in the cursor's padding: the buffer does not grow
};

// The years a date field's year byte can name (byte 0 and 1: 1899, byte n: 1898 + n): the day number of the
// day before the year's 1 January and whether it is a leap year.
struct TWireYear
{
    int Days = 0;
    int Leap = 0;
};
inline constexpr auto WireYears = [] {
    std::array<TWireYear, 256> years {};
    for (int byte = 0; byte < 256; ++byte) {
        const int year = byte < 1 ? 1899 : 1898 + byte;
        years[static_cast<std::size_t>(byte)].Leap = (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0) ? 1 : 0;
        years[static_cast<std::size_t>(byte)].Days = static_cast<int>(DaysSinceEpoch(year, 1, 0));
    }
    return years;
}();

// A byte of a packed number's text as its two characters: 0..99 for two digits (first * 10 + second);
// PairPointFirst + d for the point then digit d; PairPointSecond + d for digit d then the point; 255 for
// anything else.
inline constexpr unsigned PairPointFirst = 0x80, PairPointSecond = 0x90;
inline constexpr auto PackedPairs = [] {
    std::array<unsigned char, 256> pairs {};
    for (int b = 0; b < 256; ++b) {
        const int first = (b & 0x0F) - 1, second = b >> 4;
        unsigned v = 255;
        if (first >= 0 && first < 10 && second < 10)
            v = static_cast<unsigned>(first * 10 + second);
        else if (first == 10 && second < 10)
            v = PairPointFirst + static_cast<unsigned>(second);
        else if (first >= 0 && first < 10 && second == 10)
            v = PairPointSecond + static_cast<unsigned>(first);
        pairs[static_cast<std::size_t>(b)] = static_cast<unsigned char>(v);
    }
    return pairs;
}();

class TIPString : public TIP
{
public:
    TIPString();
    TIPString(const TIPString& other);
    TIPString& operator=(const TIPString& other);
    // Inline and without a branch: the dispatcher hands every message to its handler this way.
    TIPString(TIPString&& other) noexcept
        : FBody(std::move(other.FBody)), FCursor(&FBody), FSmallSize(other.FSmallSize)
    {
        // The whole buffer, whichever way the body is held: a fixed-size copy is quicker than a test.
        std::memcpy(FSmall, other.FSmall, sizeof FSmall);
        FCursor.SetPosition(other.FCursor.Position());
        FCursor.SetFailed(other.FCursor.Failed());
        other.FSmallSize = -1;
        other.FCursor.SetPosition(0);
        other.FCursor.SetFailed(false);
    }
    TIPString& operator=(TIPString&& other) noexcept;
    // Body = the text's bytes up to its first zero byte.
    explicit TIPString(const AnsiString& text);
    ~TIPString() override = default;

    void Assign(const TIPString& other);
    TIPString& operator+=(const TIPString& other);
    TIPString operator+(const TIPString& other) const;

    void Clear();
    // Room for this many more bytes, for a message built from many small fields.
    void Reserve(int bytes);
    // The unread part only; neither erases the consumed prefix.
    bool IsEmpty() const;
    int Length() const;

    // Writers: append at the end.
    void AddByte(unsigned char value);
    void AddInt(qint64 value);
    void AddCurr(Currency value);
    void AddString(const AnsiString& text);
    // Years outside 1899..2153 are written as the nearest of the two, so that no zero byte can appear.
    void AddDateTime(TDateTime value);
    TIPString MakeBlock();

    // Readers: read at the read position and advance it. None reads outside the body:
    // - ReadByte with nothing left returns 255 (the value of a zero byte);
    // - a truncated Int, Curr or DateTime consumes what is left and reads as 0; so does a malformed number
    //   (a digit nibble out of range, a decimal point in an Int, a value beyond 64 bits);
    // - a truncated Block takes the bytes that are left;
    // - ReadString whose declared length is negative or runs past the end throws EIPStringError.
    // The readers of the quote road are inline; their plain cases are decoded here and anything unusual
    // (a long number, a fifth fraction digit, a malformed or cut field) goes to the full reader.
    unsigned char ReadByte()
    {
        const int pos = FCursor.Position();
        if (pos >= Size()) {
            FCursor.SetFailed(true);
            return 255;
        }
        FCursor.SetPosition(pos + 1);
        return static_cast<unsigned char>(Data()[pos] - 1);
    }
    qint64 ReadInt() { return ReadNumber(false); }
    Currency ReadCurr() { return ReadNumber(true); }
    AnsiString ReadString();
    // The year byte is unsigned: 1898 + byte, at least 1899, so the years 1899 to 2153 come back.
    // An invalid date or time reads as 0.
    TDateTime ReadDateTime()
    {
        TDateTime t = 0;
        ReadDateTimeChecked(t);
        return t;
    }
    // The same six bytes; false (and out = 0) when they are not a valid date and time or are cut short.
    // ReadCandleTime builds on this to give a cleared TCandleTime for invalid bytes.
    bool ReadDateTimeChecked(TDateTime& out)
    {
        out = 0;
        const int pos = FCursor.Position();
        if (Size() - pos < 6) {
            Skip(6);
            FCursor.SetFailed(true);
            return false;
        }
        // Copied before the advance, which may erase the bytes read so far.
        unsigned char b[6];
        std::memcpy(b, Data() + pos, sizeof b);
        AdvanceTo(pos + 6);
        // Month, day, hour and minute in their ranges (2..13, 2..32, 1..24, 1..60 as stored) tested together,
        // one byte lane each: a lane's top bit is set by a byte below its lowest value, above its highest, or
        // of 0x80 and above.
        std::uint32_t lanes;
        std::memcpy(&lanes, b + 1, 4);
        const std::uint32_t below = ((lanes | 0x80808080u) - 0x01010202u) ^ 0x80808080u;
        const std::uint32_t above = (lanes & 0x7F7F7F7Fu) + 0x43675F72u;
        const int month = b[1] - 1, day = b[2] - 1, hour = b[3] - 1, minute = b[4] - 1, second = b[5] - 1;
        if (((below | above | lanes) & 0x80808080u) != 0 || static_cast<unsigned>(second) >= 60u)
            return false;
        // The year byte is unsigned: 0x80 and above are the years 2026 to 2153; the table holds them all.
        const TWireYear& year = WireYears[b[0]];
        if (day > 28) {
            const int monthDays =
                month == 12 ? 31 : DaysBeforeMonth[year.Leap][month + 1] - DaysBeforeMonth[year.Leap][month];
            if (day > monthDays)
                return false;
        }
        // The leap day counts from March on, so the month's entry is looked up beside the year's, not after it.
        const int days = year.Days + DaysBeforeMonth[0][month] + (month > 2 ? year.Leap : 0) + day;
        const auto d = static_cast<TDateTime>(days);
        // Whole milliseconds add up exactly: the same value as EncodeDateTime's sum of three products.
        const TDateTime t = static_cast<double>(hour * 3600000 + minute * 60000 + second * 1000) / 86400000.0;
        // Not date + time: before the epoch the time counts away from the (negative) date.
        out = d >= 0 ? d + t : d - t;
        return true;
    }
    TCandleTime ReadCandleTime();
    TIPString ReadBlock();
    // True once a read found no whole field where it read: past the end, cut short, a length that runs
    // past the end or a number no writer makes. It stays until Clear or a new body, so that a file's
    // reader asks once per record whether what it read came whole.
    bool ReadFailed() const { return FCursor.Failed(); }

    // Whole-body operations on the unread part.
    AnsiString AsString();
    AnsiString Copy(int index, int count);
    void Delete(int index, int count);

    // Both write through a temporary file and a rename, and report false unless every byte was written.
    bool SaveToFile(const QString& fileName);
    bool AppendToFile(const QString& fileName);
    bool LoadFromFile(const QString& fileName);

    // The raw body and cursor, for the frame layer and tests.
    const AnsiString& Body() const
    {
        if (FSmallSize >= 0)
            Own();
        return FBody;
    }
    int Position() const { return FCursor.Position(); }

private:
    static constexpr unsigned char SignByte = 0xFF;
    static constexpr int PointCode = 10; // the decimal point's nibble
    static constexpr int MaxPairs = 10;  // 20 characters: the longest Int and the longest Curr text

    // A short body is kept in FSmall (FSmallSize bytes) and FBody stays null: copying, moving and letting go
    // of a short message then costs no allocation and no shared count. FSmallSize is -1 while the body is
    // in FBody.
    static constexpr int SmallCapacity = 44;

    int Size() const { return FSmallSize >= 0 ? FSmallSize : static_cast<int>(FBody.size()); }
    const unsigned char* Data() const
    {
        return FSmallSize >= 0 ? FSmall : reinterpret_cast<const unsigned char*>(FBody.constData());
    }
    // Moves a short body into FBody, for everything but the readers.
    void Own() const
    {
        if (FSmallSize >= 0)
            OwnSmall();
    }
    void OwnSmall() const;
    void CopyFrom(const TIPString& other);
    void TakeFrom(TIPString& other) noexcept;
    // Body = these bytes up to the first zero byte.
    void SetBytes(const char* data, qsizetype size);
    // Advance by n, never past the end of the body.
    void Skip(int n);
    void AdvanceTo(int pos)
    {
        FCursor.SetPosition(pos);
        if (pos > TIPCursor::CompactThreshold)
            FCursor.Compact();
    }
    qint64 ReadNumber(bool currency);
    // The full reader of an Int or Curr field, for every case.
    qint64 ReadPacked(bool currency);

    mutable AnsiString FBody;
    TIPCursor FCursor;
    mutable int FSmallSize = -1;
    unsigned char FSmall[SmallCapacity];
};

// The plain case of a packed number: no more than 7 pairs for a Curr or 9 for an Int, at most one point
// (Curr only) and four fraction digits, the whole field in the body. The first character of a pair is the low nibble (stored
// plus one), the second the high nibble.
inline qint64 TIPString::ReadNumber(bool currency)
{
    const int pos = FCursor.Position();
    const int size = Size();
    const unsigned char* data = Data();
    if (pos + 1 < size) {
        // A branch, not arithmetic: the count byte's address then does not wait for the sign byte.
        int start = pos;
        bool negative = false;
        if (__builtin_expect(data[pos] == SignByte, 0)) {
            negative = true;
            start = pos + 1;
        }
        // At most 7 pairs for a Curr and 9 for an Int: the digits then fit in 63 bits, scaled or not.
        const int pairs = data[start];
        if (static_cast<unsigned>(pairs - 1) < (currency ? 7u : 9u) && start + 1 + pairs <= size) {
            // All the digits as one number; the pair that holds the point adds one digit and sets the scale.
            std::uint64_t digitsValue = 0;
            std::uint64_t scale = currency ? 10000 : 1;
            bool point = false;
            const unsigned char* text = data + start + 1;
            const unsigned char* const end = text + pairs;
            for (; text != end; ++text) {
                const unsigned v = PackedPairs[*text];
                if (__builtin_expect(v < PairPointFirst, 1)) {
                    digitsValue = digitsValue * 100 + v;
                    continue;
                }
                if (v == 255 || !currency || point)
                    break;
                // Digits after the point: two in every later pair, and this pair's own when the point comes first.
                const int fracDigits = 2 * static_cast<int>(end - text - 1) + (v < PairPointSecond ? 1 : 0);
                if (fracDigits > 4)
                    break;
                static constexpr std::uint64_t Scale[5] = {10000, 1000, 100, 10, 1};
                scale = Scale[fracDigits];
                point = true;
                digitsValue = digitsValue * 10 + (v & 0x0F);
            }
            if (text == end) {
                AdvanceTo(start + 1 + pairs);
                const auto value = static_cast<qint64>(digitsValue * scale);
                return negative ? -value : value;
            }
        }
    }
    return ReadPacked(currency);
}
