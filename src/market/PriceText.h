#pragma once
// Price texts of the market data come from the one currency formatter.
#include "platform/CurrencyText.h"
