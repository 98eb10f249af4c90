#pragma once
// Core value types shared by every subsystem.
#include <QByteArray>
#include <cstdint>

// Money and prices: a 64-bit count of ten-thousandths. Never a double in stores or files.
using Currency = std::int64_t;
constexpr Currency CurrencyScale = 10000;

// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// The system's byte texts, in the windows-1251 code page; they become QString only at the widget boundary.
using AnsiString = QByteArray;

// Product of two currency-scaled values, rescaled, through a 128-bit intermediate.
inline Currency CurrMul(Currency a, Currency b)
{
    return static_cast<Currency>((static_cast<__int128>(a) * b) / CurrencyScale);
}
// a / b in currency scale; a zero divisor gives 0.
inline Currency CurrDiv(Currency a, Currency b)
{
    if (b == 0)
        return 0;
    return static_cast<Currency>((static_cast<__int128>(a) * CurrencyScale) / b);
}
