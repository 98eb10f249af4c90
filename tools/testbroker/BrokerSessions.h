#pragma once
// The trading time of the scripted symbols: the weekend, the daily breaks around each symbol's sessions
// and the holidays of the broker's list, as the terminal reckons them from the symbol tables. The history
// replies number their bars over this time and the quote streams send a symbol's quotes only inside it.
#include "platform/BreakTime.h"
#include "platform/Types.h"

#include <QList>

struct TBrokerSymbol;
struct TBrokerHoliday;

// The weekend and the daily breaks of a symbol.
void BrokerBreakTimes(const TBrokerSymbol& symbol, TBreakTimeInf* breaks);
// The holidays of the list that name the symbol, as dated breaks.
void BrokerHolidayTimes(const TBrokerSymbol& symbol, const QList<TBrokerHoliday>& holidays, TBreakTimeInf* out);
// Whether the symbol trades at the time (server time, UTC).
bool BrokerSessionOpen(const TBrokerSymbol& symbol, TDateTime time, const QList<TBrokerHoliday>& holidays);
