#pragma once
// Currency texts shared by every store and window: prices, quote rows, specifications, DDE items.
// Price texts of the quote rows, specifications and DDE items. The decimal separator is always ".":
// the process locale is never consulted.
#include "platform/Types.h"

// Fixed format with the given number of decimals (rounded half away from zero when it has fewer
// than four, zero-padded when more).
AnsiString CurrToFixed(Currency value, int digits);
// General format: the shortest form, no trailing zeros ("1.2", "15", "-0.0005").
AnsiString CurrToGeneral(Currency value);
