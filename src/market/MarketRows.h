#pragma once
// The rows of the market data messages that fill the quote store: symbol tables (18), option symbols (19),
// session flags (43), holidays (69), option counts (97), point values (98) and option flags (99). The
// quote batches (16, 17) go through the data router. The windows follow the store's change hooks.
class TMsgDispatcher;

void RegisterMarketRows(TMsgDispatcher& dispatcher);
