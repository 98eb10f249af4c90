#include "connection/IPString.h"

#include "platform/CandleTime.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr unsigned char SignByte = 0xFF;
constexpr int PointCode = 10; // the decimal point's nibble, whatever the locale's separator is
constexpr int MaxPairs = 10;  // 20 characters: the longest Int and the longest Curr text

AnsiString CutAtZero(const AnsiString& text)
{
    const auto zero = text.indexOf('\0');
    return zero < 0 ? text : text.left(zero);
}

// Packed decimal of a magnitude into out (at most 12 bytes); returns the byte count. The characters are
// digit codes 0..9 and PointCode; the first of each pair goes into the low nibble.
int EncodePacked(bool negative, std::uint64_t magnitude, bool currency, unsigned char* out)
{
    unsigned char text[24];
    int len = 0;
    // Digits are produced backwards, then reversed.
    std::uint64_t whole = magnitude;
    if (currency) {
        whole = magnitude / CurrencyScale;
        unsigned frac = static_cast<unsigned>(magnitude % CurrencyScale);
        if (frac != 0) {
            int digits = 4;
            while (frac % 10 == 0) {
                frac /= 10;
                --digits;
            }
            for (int i = 0; i < digits; ++i) {
                text[len++] = static_cast<unsigned char>(frac % 10);
                frac /= 10;
            }
            text[len++] = PointCode;
        }
    }
    do {
        text[len++] = static_cast<unsigned char>(whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (len % 2 != 0)
        text[len++] = 0;

    int n = 0;
    if (negative)
        out[n++] = SignByte;
    const int pairs = len / 2;
    out[n++] = static_cast<unsigned char>(pairs);
    for (int i = len - 1; i > 0; i -= 2)
        out[n++] = static_cast<unsigned char>(text[i] + 16 * text[i - 1] + 1);
    return n;
}

std::uint64_t Magnitude(qint64 value)
{
    // Unsigned negation keeps -2^63 defined; it encodes as 9223372036854775808 and reads back.
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// Turns a sign and magnitude back into a signed value; false when it does not fit.
bool Signed(bool negative, std::uint64_t magnitude, qint64& out)
{
    constexpr std::uint64_t maxPos = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
    if (!negative) {
        if (magnitude > maxPos)
            return false;
        out = static_cast<qint64>(magnitude);
        return true;
    }
    if (magnitude > maxPos + 1)
        return false;
    out = magnitude == maxPos + 1 ? std::numeric_limits<qint64>::min() : -static_cast<qint64>(magnitude);
    return true;
}

// Decodes the characters of a packed Int or Curr text (`pairs` bytes at `bytes`, 1 to MaxPairs) in one pass.
// False for a malformed text: a digit code out of range, a decimal point in an Int or a second one, or a value
// beyond 64 bits. Ten-thousandths are the finest unit: a fifth fraction digit rounds, later ones are dropped.
// Every pair holds at least one digit, since a text has at most one point.
bool DecodePacked(const unsigned char* bytes, int pairs, bool currency, bool negative, qint64& out)
{
    std::uint64_t whole = 0;
    std::uint64_t frac = 0;
    int fracDigits = -1; // -1 until the point
    bool roundUp = false;
    bool overflow = false;
    // Up to 18 whole digits cannot overflow; only a text of MaxPairs pairs needs the checked sum.
    const bool checked = pairs >= MaxPairs;
    const auto put = [&](unsigned c) {
        if (c < 10) {
            if (fracDigits < 0) {
                if (!checked)
                    whole = whole * 10 + c;
                else if (__builtin_mul_overflow(whole, 10u, &whole) || __builtin_add_overflow(whole, c, &whole))
                    overflow = true;
            } else {
                if (fracDigits < 4)
                    frac = frac * 10 + c;
                else if (fracDigits == 4 && c >= 5)
                    roundUp = true;
                ++fracDigits;
            }
            return true;
        }
        if (c != PointCode || !currency || fracDigits >= 0)
            return false;
        fracDigits = 0;
        return true;
    };
    // The first character of a pair is the low nibble (stored plus one), the second the high nibble.
    for (int i = 0; i < pairs; ++i) {
        const unsigned char b = bytes[i];
        if (!put(static_cast<unsigned>((b & 0x0F) - 1)) || !put(b >> 4u))
            return false;
    }
    if (overflow)
        return false;
    std::uint64_t magnitude = whole;
    if (currency) {
        static constexpr std::uint64_t Scale[5] = {10000, 1000, 100, 10, 1};
        frac = frac * Scale[qBound(0, fracDigits, 4)] + (roundUp ? 1 : 0);
        if (__builtin_mul_overflow(magnitude, static_cast<std::uint64_t>(CurrencyScale), &magnitude)
            || __builtin_add_overflow(magnitude, frac, &magnitude))
            return false;
    }
    return Signed(negative, magnitude, out);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TIP

AnsiString TIP::EncodeInt(qint64 value)
{
    unsigned char buf[12];
    const int n = EncodePacked(value < 0, Magnitude(value), false, buf);
    return AnsiString(reinterpret_cast<const char*>(buf), n);
}

AnsiString TIP::EncodeString(const AnsiString& text)
{
    const AnsiString bytes = CutAtZero(text);
    AnsiString out = EncodeInt(bytes.size());
    const auto start = out.size();
    out.resize(start + bytes.size());
    char* dst = out.data() + start;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // 0xFF would become a zero byte; it travels as itself.
        dst[i] = static_cast<char>(b == 0xFF ? 0xFF : static_cast<unsigned char>(~b));
    }
    return out;
}

AnsiString TIP::EncodeBlock(const AnsiString& body)
{
    return EncodeInt(body.size()) + body;
}

// ---------------------------------------------------------------------------------------------------------
// TIPCursor

void TIPCursor::Advance(int n)
{
    const auto size = FBody->size();
    if (n < 0)
        n = 0;
    FPos = static_cast<int>(qMin<qsizetype>(static_cast<qsizetype>(FPos) + n, size));
    if (FPos > CompactThreshold)
        Compact();
}

void TIPCursor::Compact()
{
    if (FPos <= 0)
        return;
    FBody->remove(0, qMin<qsizetype>(FPos, FBody->size()));
    FPos = 0;
}

// ---------------------------------------------------------------------------------------------------------
// TIPString: construction and whole-body operations

TIPString::TIPString() : FCursor(&FBody) {}

TIPString::TIPString(const TIPString& other) : TIP(), FCursor(&FBody)
{
    CopyFrom(other);
}

void TIPString::OwnSmall() const
{
    FBody = AnsiString(reinterpret_cast<const char*>(FSmall), FSmallSize);
    FSmallSize = -1;
}

void TIPString::CopyFrom(const TIPString& other)
{
    const int size = other.Size();
    if (size > 0 && size <= SmallCapacity) {
        std::memcpy(FSmall, other.Data(), static_cast<size_t>(size));
        FSmallSize = size;
        FBody = AnsiString();
    } else {
        FBody = other.FBody;
        FSmallSize = -1;
    }
    FCursor.SetPosition(other.FCursor.Position());
    FCursor.SetFailed(other.FCursor.Failed());
}

void TIPString::TakeFrom(TIPString& other) noexcept
{
    if (other.FSmallSize >= 0) {
        // The whole buffer: a fixed-size copy is quicker than one of the body's length.
        std::memcpy(FSmall, other.FSmall, sizeof FSmall);
        FBody = AnsiString();
    } else {
        FBody = std::move(other.FBody);
        other.FBody = AnsiString();
    }
    FSmallSize = other.FSmallSize;
    FCursor.SetPosition(other.FCursor.Position());
    FCursor.SetFailed(other.FCursor.Failed());
    other.FSmallSize = -1;
    other.FCursor.SetPosition(0);
    other.FCursor.SetFailed(false);
}

void TIPString::SetBytes(const char* data, qsizetype size)
{
    if (const void* zero = std::memchr(data, 0, static_cast<size_t>(size)))
        size = static_cast<const char*>(zero) - data;
    if (size > 0 && size <= SmallCapacity) {
        std::memcpy(FSmall, data, static_cast<size_t>(size));
        FSmallSize = static_cast<int>(size);
        FBody = AnsiString();
    } else {
        FBody = AnsiString(data, size);
        FSmallSize = -1;
    }
    FCursor.SetPosition(0);
}

void TIPString::Skip(int n)
{
    if (FSmallSize < 0) {
        FCursor.Advance(n);
        return;
    }
    FCursor.SetPosition(qMin(FCursor.Position() + qMax(n, 0), FSmallSize));
}

TIPString& TIPString::operator=(const TIPString& other)
{
    Assign(other);
    return *this;
}

TIPString& TIPString::operator=(TIPString&& other) noexcept
{
    if (this != &other)
        TakeFrom(other);
    return *this;
}

TIPString::TIPString(const AnsiString& text) : FCursor(&FBody)
{
    if (text.size() > 0 && text.size() <= SmallCapacity)
        SetBytes(text.constData(), text.size());
    else
        FBody = CutAtZero(text);
}

void TIPString::Assign(const TIPString& other)
{
    if (this == &other)
        return;
    CopyFrom(other);
}

TIPString& TIPString::operator+=(const TIPString& other)
{
    Own();
    FCursor.Compact();
    // Taken first: other may be this very object.
    const int otherPos = qMin(other.FCursor.Position(), other.Size());
    const AnsiString tail(reinterpret_cast<const char*>(other.Data()) + otherPos, other.Size() - otherPos);
    FBody.append(tail);
    return *this;
}

TIPString TIPString::operator+(const TIPString& other) const
{
    TIPString result;
    const int pos = qMin(FCursor.Position(), Size());
    const int otherPos = qMin(other.FCursor.Position(), other.Size());
    result.FBody.reserve(Size() - pos + other.Size() - otherPos);
    result.FBody.append(reinterpret_cast<const char*>(Data()) + pos, Size() - pos);
    result.FBody.append(reinterpret_cast<const char*>(other.Data()) + otherPos, other.Size() - otherPos);
    return result;
}

void TIPString::Reserve(int bytes)
{
    Own();
    FBody.reserve(FBody.size() + bytes);
}

void TIPString::Clear()
{
    FBody.clear();
    FSmallSize = -1;
    FCursor.SetPosition(0);
    FCursor.SetFailed(false);
}

// Reading loops test IsEmpty before every field; erasing the prefix there would copy the rest of a long
// reply once per field. Counting the unread bytes answers the same without moving anything.
bool TIPString::IsEmpty() const
{
    return FCursor.Position() >= Size();
}

int TIPString::Length() const
{
    return Size() - FCursor.Position();
}

AnsiString TIPString::AsString()
{
    Own();
    FCursor.Compact();
    return CutAtZero(FBody);
}

AnsiString TIPString::Copy(int index, int count)
{
    Own();
    FCursor.Compact();
    if (index > FBody.size() + 1)
        throw EIPStringError("TIPString::Copy: index out of range");
    if (index < 1)
        index = 1;
    if (count <= 0)
        return AnsiString();
    return CutAtZero(FBody.mid(index - 1, count));
}

void TIPString::Delete(int index, int count)
{
    Own();
    FCursor.Compact();
    if (index > FBody.size() + 1)
        throw EIPStringError("TIPString::Delete: index out of range");
    if (index < 1 || count <= 0)
        return;
    FBody.remove(index - 1, count);
}

// ---------------------------------------------------------------------------------------------------------
// Writers

void TIPString::AddByte(unsigned char value)
{
    Own();
    // 255 + 1 wraps to 0x00, which a body must never hold.
    FBody.append(static_cast<char>(value == 255 ? 0x01 : value + 1));
}

void TIPString::AddInt(qint64 value)
{
    Own();
    unsigned char buf[12];
    const int n = EncodePacked(value < 0, Magnitude(value), false, buf);
    FBody.append(reinterpret_cast<const char*>(buf), n);
}

void TIPString::AddCurr(Currency value)
{
    Own();
    unsigned char buf[12];
    const int n = EncodePacked(value < 0, Magnitude(value), true, buf);
    FBody.append(reinterpret_cast<const char*>(buf), n);
}

void TIPString::AddString(const AnsiString& text)
{
    Own();
    // Written in place: lists of names grow by one string at a time. The text ends at its first zero
    // byte, found while the bytes are written.
    const auto* src = reinterpret_cast<const unsigned char*>(text.constData());
    const qsizetype size = text.size();
    const qsizetype start = FBody.size();
    const auto encode = [src](char* dst, qsizetype count) {
        qsizetype i = 0;
        for (; i < count && src[i] != 0; ++i)
            // 0xFF would become a zero byte; it travels as itself.
            dst[i] = static_cast<char>(src[i] == 0xFF ? 0xFF : static_cast<unsigned char>(~src[i]));
        return i;
    };
    if (size < 100) {
        // A length below 100 is one pair: the tens (or the padding zero) first, then the units.
        FBody.resize(start + 2 + size);
        char* dst = FBody.data() + start;
        const qsizetype len = encode(dst + 2, size);
        dst[0] = 1;
        dst[1] = static_cast<char>(len / 10 + 16 * (len % 10) + 1);
        if (len < size)
            FBody.resize(start + 2 + len);
        return;
    }
    const void* zero = std::memchr(src, 0, static_cast<size_t>(size));
    const qsizetype len = zero ? static_cast<const unsigned char*>(zero) - src : size;
    unsigned char prefix[12];
    const int n = EncodePacked(false, static_cast<std::uint64_t>(len), false, prefix);
    FBody.resize(start + n + len);
    char* dst = FBody.data() + start;
    std::memcpy(dst, prefix, static_cast<size_t>(n));
    encode(dst + n, len);
}

void TIPString::AddDateTime(TDateTime value)
{
    Own();
    const TDateParts p = DecodeDateTime(value);
    const int year = qBound(1, p.Year - 1898, 255);
    const char bytes[6] = {static_cast<char>(year), static_cast<char>(p.Month + 1), static_cast<char>(p.Day + 1),
                           static_cast<char>(p.Hour + 1), static_cast<char>(p.Minute + 1),
                           static_cast<char>(p.Second + 1)};
    FBody.append(bytes, 6);
}

TIPString TIPString::MakeBlock()
{
    Own();
    FCursor.Compact();
    FBody = EncodeBlock(FBody);
    return *this;
}

// ---------------------------------------------------------------------------------------------------------
// Readers

// Reads an Int or Curr field in place; a truncated or malformed field consumes what it covers and gives 0.
qint64 TIPString::ReadPacked(bool currency)
{
    const int size = Size();
    const unsigned char* data = Data();
    int pos = FCursor.Position();
    if (pos >= size) {
        FCursor.SetFailed(true);
        return 0;
    }
    bool negative = false;
    if (data[pos] == SignByte) {
        negative = true;
        FCursor.PostIncrement();
        if (++pos >= size) {
            FCursor.SetFailed(true);
            return 0;
        }
    }
    const int pairs = data[pos];
    qint64 value = 0;
    const bool ok = pos + 1 + pairs <= size && pairs >= 1 && pairs <= MaxPairs
        && DecodePacked(data + pos + 1, pairs, currency, negative, value);
    Skip(1 + pairs);
    if (!ok)
        FCursor.SetFailed(true);
    return ok ? value : 0;
}

AnsiString TIPString::ReadString()
{
    const qint64 n = ReadInt();
    const int pos = FCursor.Position();
    if (n < 0 || n > Size() - pos) {
        FCursor.SetFailed(true);
        throw EIPStringError("TIPString::ReadString: length past the end of the message");
    }
    const int len = static_cast<int>(n);
    AnsiString out(len, Qt::Uninitialized);
    const unsigned char* src = Data() + pos;
    char* dst = out.data();
    for (int i = 0; i < len; ++i) {
        const auto b = static_cast<unsigned char>(~src[i]);
        dst[i] = static_cast<char>(b == 0 ? 0xFF : b);
    }
    Skip(len);
    return out;
}

TIPString TIPString::ReadBlock()
{
    const qint64 n = ReadInt();
    const int pos = FCursor.Position();
    const qsizetype take = n <= 0 ? 0 : qMin<qint64>(n, Size() - pos);
    if (n < 0 || take < n)
        FCursor.SetFailed(true);
    TIPString block;
    block.SetBytes(reinterpret_cast<const char*>(Data()) + pos, take);
    Skip(static_cast<int>(take));
    return block;
}

// ---------------------------------------------------------------------------------------------------------
// Files

bool TIPString::SaveToFile(const QString& fileName)
{
    Own();
    FCursor.Compact();
    return WriteFileWhole(fileName, FBody);
}

bool TIPString::AppendToFile(const QString& fileName)
{
    Own();
    FCursor.Compact();
    return AppendFileWhole(fileName, FBody);
}

bool TIPString::LoadFromFile(const QString& fileName)
{
    Own();
    FCursor.Compact();
    Clear();
    AnsiString bytes;
    if (!ReadFileWhole(fileName, bytes) || bytes.isEmpty())
        return false;
    FBody = CutAtZero(bytes);
    return true;
}

// The six date-time bytes as chart time; invalid fields give the cleared value.
TCandleTime TIPString::ReadCandleTime()
{
    TDateTime t = 0;
    if (!ReadDateTimeChecked(t))
        return TCandleTime();
    return TCandleTime(t);
}
