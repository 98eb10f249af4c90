/*
 * Stateless conversions used by the windows. They map market codes to indexes and display values
 * to interface-text slots, format TDateTime in fixed styles, resolve and blend colours, and turn
 * typed text into long double. TimeToText shifts by the hour offset and then splits the value with
 * DecodeDateTime. BlendColor resolves both colours through ColorToRGB and then mixes each byte
 * channel. TextToFloat normalises the separators, strips the sign itself and parses the rest with
 * std::from_chars, which must use up the whole text.
 */
#include "platform/Helpers.h"

#include "platform/DateTime.h"
#include "platform/FileUtil.h"

#include <charconv>
#include <cmath>
#include <cstdio>

const char* const MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int MarketIndex(const AnsiString& code)
{
    static const char* const codes[] = {"CMP", "FX", "CFD", "FUT", "INF", "OPT"};
    for (int i = 0; i < 6; ++i)
        if (code == codes[i])
            return i;
    // An unknown code falls back to 0, the same index as "CMP".
    return 0;
}

int PeriodNameSlot(int period)
{
    // Periods 0..8 map to slots 520..528; for example, period 3 gives slot 523.
    return period >= 0 && period <= 8 ? 520 + period : -1;
}

int BuySellSlot(unsigned char side)
{
    // Only sides 0 and 1 have a text slot.
    return side == 0 ? 73 : side == 1 ? 75 : -1;
}

int LotKindSlot(bool standard)
{
    return standard ? 79 : 80;
}

namespace {

AnsiString NN(int value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", value);
    return AnsiString(buf);
}

AnsiString N(int value)
{
    return AnsiString::number(value);
}

// Two-digit year of the short styles. Years from 2000 count from 2000 (2105 shows 105, as it always did);
// earlier years show their last two digits rather than a negative number.
AnsiString YY(int year, bool twoDigits)
{
    // NN pads to two digits: 2024 gives "24", 1999 gives "99", and 2105 without twoDigits gives
    // "105".
    return NN(year >= 2000 && !twoDigits ? year - 2000 : year % 100);
}

} // namespace

AnsiString TimeToText(unsigned char style, TDateTime value, int hourOffset, bool twoDigitYear)
{
    // The offset is added in days before decoding, so it can carry over into the date: 23:30 plus
    // one hour becomes 00:30 of the next day.
    value += static_cast<double>(hourOffset) * (1.0 / 24.0);
    const TDateParts p = DecodeDateTime(value);
    // A value that DecodeDateTime rejects gives month 0 and an empty name rather than an index
    // outside the table.
    const AnsiString mon = p.Month >= 1 && p.Month <= 12 ? AnsiString(MonthNames[p.Month - 1]) : AnsiString();
    switch (style) {
    case 0:
        return NN(p.Hour) + ":" + NN(p.Minute);
    case 1:
        return NN(p.Hour) + ":" + NN(p.Minute) + ":" + NN(p.Second);
    case 2:
        return NN(p.Day) + "/" + NN(p.Month) + "/" + YY(p.Year, twoDigitYear) + " " + NN(p.Hour) + ":" + NN(p.Minute) + ":"
            + NN(p.Second);
    case 3:
        return NN(p.Day) + "/" + NN(p.Month) + " " + NN(p.Hour) + ":" + NN(p.Minute);
    case 4:
        return NN(p.Hour) + ":" + NN(p.Minute) + ":" + NN(p.Second) + "     " + N(p.Day) + " " + mon + " "
            + N(p.Year);
    case 7:
        return N(p.Day) + " " + mon + " " + N(p.Year);
    case 8:
        return NN(p.Day) + "/" + NN(p.Month) + "/" + YY(p.Year, twoDigitYear);
    default:
        return AnsiString();
    }
}

TColor ColorToRGB(TColor color)
{
    const QColor c = ColorToQt(color);
    // Packed as 0x00BBGGRR, with red in the low byte.
    return static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) | (static_cast<TColor>(c.blue()) << 16);
}

TColor BlendColor(TColor first, TColor second, int amount)
{
    if (amount > 255)
        amount = 255;
    if (amount < 0)
        amount = 0;
    const TColor a = ColorToRGB(first), b = ColorToRGB(second);
    TColor result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        const long long d = std::abs(cb - ca);
        // For example, d = 1 and amount = 128 give (256 + 255) / 510 = 1, where the exact value is
        // 0.502; an amount of 255 gives m = d exactly.
        const long long m = (d * amount * 2 + 255) / 510; // d * amount / 255, halves away from zero
        // Moves from the first colour's channel toward the second's, in whichever direction the
        // second lies.
        const int c = static_cast<int>(cb < ca ? ca - m : ca + m);
        result |= static_cast<TColor>(c) << shift;
    }
    return result;
}

bool FilterNumericKey(char& key, char decimalSeparator)
{
    const char other = decimalSeparator == '.' ? ',' : '.';
    // The other separator is accepted and rewritten, so "," typed in a "." edit arrives as ".".
    if (key == other) {
        key = decimalSeparator;
        return true;
    }
    // Key 8 is backspace; "." is accepted whatever the decimal separator is.
    return key == decimalSeparator || key == '+' || key == '-' || (key >= '0' && key <= '9') || key == 8
        || key == '.';
}

long double TextToFloat(const AnsiString& text, char decimalSeparator)
{
    const char other = decimalSeparator == '.' ? ',' : '.';
    AnsiString s = text;
    // Only the first other separator is replaced; a second one stays, and the parse below then
    // throws, as for "1,2,3".
    const int at = s.indexOf(other);
    if (at >= 0)
        s[at] = decimalSeparator;
    // The untrimmed text is kept for the error message.
    const AnsiString original = s;
    s = s.trimmed();
    // Only the decimal separator of the numeric edits counts; the parser below reads ".".
    if (decimalSeparator != '.') {
        // With "," as the separator, a first "." was already turned into ","; a "." still here was
        // a second one.
        if (s.contains('.'))
            throw EConvertError(original);
        s.replace(decimalSeparator, '.');
    }
    const char* b = s.constData();
    const char* e = b + s.size();
    bool negative = false;
    // The sign is stripped by hand because from_chars accepts no leading "+"; a doubled sign such
    // as "--5" fails the digit check below.
    if (b < e && (*b == '+' || *b == '-')) {
        negative = *b == '-';
        ++b;
    }
    // Digits or a separator must follow; no "inf", "nan" or hexadecimal forms.
    if (b == e || !((*b >= '0' && *b <= '9') || *b == '.'))
        throw EConvertError(original);
    long double value = 0;
    const auto r = std::from_chars(b, e, value, std::chars_format::general);
    // Trailing text such as "1.5x" leaves r.ptr short of e and throws.
    if (r.ec != std::errc() || r.ptr != e)
        throw EConvertError(original);
    return negative ? -value : value;
}

int SaveTextToFile(const QString& fileName, const AnsiString& text)
{
    if (fileName.isEmpty())
        return -1;
    return WriteFileWhole(fileName, text) ? 0 : -1;
}
