#pragma once
// Number and time texts of the trading stores (prices come from platform/CurrencyText.h): money with
// grouped thousands, and the checked integer arithmetic the stores need on currency values.
#include "platform/CurrencyText.h"
#include "platform/Types.h"

#include <limits>

// Number pattern "#,##0" (decimals 0) or "#,##0.00" (decimals 2): thousands grouped by a blank, the
// terminal's thousand separator.
AnsiString CurrToGrouped(Currency value, int decimals);
// A price moved by `steps` minimal price steps of 10^-digits (1.0 when digits is 0); the step rounds
// to 0 for 5 and more digits.
Currency AddPriceSteps(int digits, int steps, Currency price);

// Currency times a count through a 128-bit intermediate, saturated to the 64-bit range.
Currency CurrTimes(Currency value, qint64 count);
// (a * b) / 10000 and (a * 10000) / b through 128 bits, saturated; a zero divisor gives 0.
Currency CurrProduct(Currency a, Currency b);
Currency CurrQuotient(Currency a, Currency b);
// A figure held at an edge of the 64-bit range was saturated: its true value could not be kept.
inline bool IsSaturated(Currency value)
{
    return value == std::numeric_limits<Currency>::max() || value == std::numeric_limits<Currency>::min();
}
// Sum and difference of two values (wire values are not bounded); false when the result leaves the range.
inline bool CheckedAdd(Currency a, Currency b, Currency& sum)
{
    return !__builtin_add_overflow(a, b, &sum);
}
inline bool CheckedSub(Currency a, Currency b, Currency& difference)
{
    return !__builtin_sub_overflow(a, b, &difference);
}
// CurrToGrouped of a computed figure; "-" for one that could not be computed (saturated).
inline AnsiString FigureGrouped(Currency value, int decimals)
{
    return IsSaturated(value) ? AnsiString("-") : CurrToGrouped(value, decimals);
}
// The low 32 bits of a wire integer, as the stores keep their Int fields.
inline int LowInt(qint64 value)
{
    return static_cast<int>(static_cast<quint32>(static_cast<quint64>(value)));
}
