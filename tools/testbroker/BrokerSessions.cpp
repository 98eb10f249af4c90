#include "testbroker/BrokerSessions.h"

#include "platform/CandleTime.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerOptions.h"

namespace {

void AddWeekend(TBreakTimeInf* breaks)
{
    breaks->AddBreak(7, TCandleTime(0, 0), TCandleTime(23, 59));
    breaks->AddBreak(1, TCandleTime(0, 0), TCandleTime(21, 0));
    breaks->AddBreak(6, TCandleTime(22, 0), TCandleTime(23, 59));
}

void AddSession(TBreakTimeInf* breaks, const TBrokerTradingHours& s)
{
    if (!s.On)
        return;
    if (s.FridayClose)
        breaks->AddBreak(6, TCandleTime(s.FridayEnd), TCandleTime(23, 59));
    if (s.Kind == 0) {
        breaks->AddSession(TCandleTime(s.From), TCandleTime(s.To));
    } else if (s.Kind == 1) {
        breaks->AddSession(TCandleTime(0, 0), TCandleTime(s.From));
        breaks->AddSession(TCandleTime(s.To), TCandleTime(23, 59));
    }
}

} // namespace

void BrokerBreakTimes(const TBrokerSymbol& s, TBreakTimeInf* breaks)
{
    AddWeekend(breaks);
    if (s.Market <= 2) {
        // A session that leaves no minute of the day is taken as trading all day.
        const TCandleTime open(s.OpenTime), close(s.CloseTime);
        if (open < close) {
            breaks->AddBreak(0, TCandleTime(0, 0), open);
            breaks->AddBreak(0, close, TCandleTime(23, 59));
        }
        return;
    }
    TBrokerTradingHours first = s.Session1;
    if (s.Market == 5)
        first.On = true; // an option's one session is always on
    AddSession(breaks, first);
    if (s.Market != 5)
        AddSession(breaks, s.Session2);
    breaks->SessionsToBreaks();
}

void BrokerHolidayTimes(const TBrokerSymbol& s, const QList<TBrokerHoliday>& holidays, TBreakTimeInf* out)
{
    if (s.Market > 4)
        return;
    for (const TBrokerHoliday& h : holidays)
        if (h.Lists[s.Market].split(';').contains(s.Name))
            out->AddBreak(0, TCandleTime(h.From), TCandleTime(h.To));
}

bool BrokerSessionOpen(const TBrokerSymbol& s, TDateTime time, const QList<TBrokerHoliday>& holidays)
{
    TBreakTimeInf breaks;
    BrokerBreakTimes(s, &breaks);
    BrokerHolidayTimes(s, holidays, &breaks);
    const TCandleTime t(time);
    if (breaks.IsBreak(t))
        return false;
    // A break to the end of the day ends at 23:59 and leaves that minute out: it belongs to the break.
    TCandleTime before = t;
    --before;
    return !(t.Minute == 23 * 60 + 59 && breaks.IsBreak(before));
}
