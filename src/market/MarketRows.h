#pragma once
// The rows of the market data messages that fill the quote store: symbol tables (18), option symbols (19),
// session flags (43), holidays (69), option counts (97), point values (98) and option flags (99). The
// quote batches (16, 17) go through the data router. The windows follow the store's change hooks.
#include "connection/IPString.h"

#include <functional>

class TMsgDispatcher;

// onHolidays takes every holiday list of message 69 after the instrument managers did (the calendar).
void RegisterMarketRows(TMsgDispatcher& dispatcher, std::function<void(const TIPString&)> onHolidays = {});
