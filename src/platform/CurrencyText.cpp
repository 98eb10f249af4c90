/*
 * Turns a Currency, a signed integer whose last four decimal digits are the fraction, into text
 * with "." as the separator. Both formats take the sign apart, work on the unsigned magnitude, and
 * pass the whole part, fraction and digit count to Compose.
 */
#include "platform/CurrencyText.h"

#include <cstdint>

namespace {

AnsiString Compose(bool negative, std::uint64_t whole, std::uint64_t frac, int fracDigits)
{
    AnsiString text;
    if (negative)
        text += '-';
    text += AnsiString::number(static_cast<qulonglong>(whole));
    if (fracDigits > 0) {
        AnsiString f = AnsiString::number(static_cast<qulonglong>(frac));
        text += '.';
        // The fraction is zero-padded on the left: frac 5 with 4 digits gives ".0005".
        text += AnsiString(fracDigits - f.size(), '0');
        text += f;
    }
    return text;
}

} // namespace

AnsiString CurrToFixed(Currency value, int digits)
{
    if (digits < 0)
        digits = 0;
    if (digits > 18)
        digits = 18;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also covers the most negative value, which has no positive
    // counterpart.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (digits < 4) {
        std::uint64_t div = 1;
        for (int i = digits; i < 4; ++i)
            div *= 10;
        // For example, 1.2345 (12345) at two decimals: div 100, (12345 + 50) / 100 = 123, scale
        // 100, giving "1.23".
        magnitude = (magnitude + div / 2) / div; // half away from zero
        std::uint64_t scale = 1;
        for (int i = 0; i < digits; ++i)
            scale *= 10;
        // A negative value that rounds to zero loses its minus: -0.004 at two decimals gives
        // "0.00".
        const bool neg = negative && magnitude != 0;
        return Compose(neg, magnitude / scale, magnitude % scale, digits);
    }
    std::uint64_t whole = magnitude / CurrencyScale;
    std::uint64_t frac = magnitude % CurrencyScale;
    AnsiString text = Compose(negative && magnitude != 0, whole, frac, 4);
    if (digits > 4)
        text += AnsiString(digits - 4, '0');
    return text;
}

AnsiString CurrToGeneral(Currency value)
{
    const bool negative = value < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::uint64_t frac = magnitude % CurrencyScale;
    int digits = 4;
    // Trailing zeros are dropped: a fraction of 2000 becomes 2 with one digit, giving "x.2"; a
    // fraction of 0 leaves no "." at all.
    while (digits > 0 && frac % 10 == 0) {
        frac /= 10;
        --digits;
    }
    return Compose(negative, magnitude / CurrencyScale, frac, digits);
}
