#include "platform/TradeFormat.h"


#include <algorithm>
#include <cmath>
#include <limits>

namespace {

Currency Saturate(__int128 v)
{
    if (v > std::numeric_limits<Currency>::max())
        return std::numeric_limits<Currency>::max();
    if (v < std::numeric_limits<Currency>::min())
        return std::numeric_limits<Currency>::min();
    return static_cast<Currency>(v);
}

unsigned __int128 Pow10(int n)
{
    unsigned __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Digits of an unsigned 128-bit value.
AnsiString UDigits(unsigned __int128 v)
{
    char buf[48];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v != 0);
    AnsiString out;
    out.reserve(n);
    while (n > 0)
        out.append(buf[--n]);
    return out;
}

// |value| scaled to `decimals` places from the ten-thousandths, rounded half away from zero.
unsigned __int128 ScaledMagnitude(Currency value, int decimals)
{
    unsigned __int128 mag = value < 0 ? static_cast<unsigned __int128>(-static_cast<__int128>(value))
                                      : static_cast<unsigned __int128>(value);
    if (decimals >= 4)
        return mag * Pow10(decimals - 4);
    const unsigned __int128 div = Pow10(4 - decimals);
    return (mag + div / 2) / div;
}

AnsiString WithDecimals(unsigned __int128 scaled, int decimals, bool grouped)
{
    AnsiString digits = UDigits(scaled);
    if (digits.size() <= decimals)
        digits.prepend(AnsiString(decimals - digits.size() + 1, '0'));
    AnsiString whole = digits.left(digits.size() - decimals);
    if (grouped) {
        AnsiString g;
        const int n = whole.size();
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                g.append(' '); // the terminal's thousand separator is a blank
            g.append(whole[i]);
        }
        whole = g;
    }
    if (decimals > 0)
        return whole + '.' + digits.right(decimals);
    return whole;
}

} // namespace

AnsiString CurrToGrouped(Currency value, int decimals)
{
    decimals = std::clamp(decimals, 0, 4);
    const unsigned __int128 scaled = ScaledMagnitude(value, decimals);
    AnsiString text = WithDecimals(scaled, decimals, true);
    return (value < 0 && scaled != 0) ? "-" + text : text;
}

Currency AddPriceSteps(int digits, int steps, Currency price)
{
    // 10^-digits * 10000 rounded: 10000 for 0 digits, 1 for 4, 0 from 5 on.
    if (digits > 4)
        return price;
    Currency step = 1;
    for (int i = digits; i < 4; ++i) {
        if (step > std::numeric_limits<Currency>::max() / 10)
            return price;
        step *= 10;
    }
    return Saturate(static_cast<__int128>(price) + static_cast<__int128>(steps) * step);
}

// Each goes wide only when the 64-bit product overflows: the narrow division by the scale is a
// multiplication, the wide one a library call, and both cut toward zero alike.
Currency CurrTimes(Currency value, qint64 count)
{
    long long product = 0;
    if (!__builtin_mul_overflow(value, count, &product))
        return product;
    return Saturate(static_cast<__int128>(value) * count);
}

Currency CurrProduct(Currency a, Currency b)
{
    long long product = 0;
    if (!__builtin_mul_overflow(a, b, &product))
        return product / CurrencyScale;
    return Saturate((static_cast<__int128>(a) * b) / CurrencyScale);
}

Currency CurrQuotient(Currency a, Currency b)
{
    if (b == 0)
        return 0;
    // A multiple of the scale is never the lowest 64-bit value, so the narrow quotient cannot overflow.
    long long scaled = 0;
    if (!__builtin_mul_overflow(a, static_cast<long long>(CurrencyScale), &scaled))
        return scaled / b;
    return Saturate((static_cast<__int128>(a) * CurrencyScale) / b);
}
