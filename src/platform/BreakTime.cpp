#include "platform/BreakTime.h"

#include <algorithm>

namespace {

const TCandleTime EndOfDay(23, 59);

// The last minute of a bar; 23:59 is never inside a break that ends at 23:59, so 23:58 stands for it.
TCandleTime LastMinute(const TCandleTime& t, const TCandleTime& length)
{
    TCandleTime len = length;
    --len;
    TCandleTime last = t + len;
    if (last.Minute == 1439)
        last.SetTimeOfDay(TCandleTime(23, 58));
    return last;
}

} // namespace

bool TBreakTime::Contains(const TCandleTime& t, bool* timeOfDay) const
{
    if (From.HasDate()) {
        if (timeOfDay)
            *timeOfDay = false;
        return From <= t && t < To;
    }
    if (timeOfDay)
        *timeOfDay = true;
    if (DayOfWeek != 0 && t.DayOfWeek() != DayOfWeek)
        return false;
    const TCandleTime x = t.TimeOfDay();
    return From <= x && x < To;
}

bool TBreakTime::ContainsBar(const TCandleTime& t, int period, bool* timeOfDay) const
{
    const TCandleTime last = LastMinute(t, TCandleTime(static_cast<TIntervType>(period)));
    return Contains(t, timeOfDay) && Contains(last);
}

void TBreakTimeInf::AddBreak(int dayOfWeek, const TCandleTime& from, const TCandleTime& to)
{
    if (from == to)
        return;
    Breaks.emplace_back(dayOfWeek, from, to);
}

void TBreakTimeInf::AddSession(const TCandleTime& start, const TCandleTime& end)
{
    Sessions.emplace_back(start, end);
}

void TBreakTimeInf::SessionsToBreaks()
{
    std::sort(Sessions.begin(), Sessions.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second < b.second);
    });
    TCandleTime prev;
    for (const auto& s : Sessions) {
        AddBreak(0, prev, s.first);
        prev = s.second;
    }
    if (!Sessions.empty())
        AddBreak(0, prev, EndOfDay);
    Sessions.clear();
}

void TBreakTimeInf::Clear()
{
    Breaks.clear();
    Sessions.clear();
}

bool TBreakTimeInf::IsBreak(const TCandleTime& t) const
{
    for (const TBreakTime& b : Breaks)
        if (b.Contains(t))
            return true;
    return false;
}

bool TBreakTimeInf::AdjustBarTime(TCandleTime& t, int period) const
{
    bool found = false;
    for (int step = 0; step < MaxAdjustSteps && !found; ++step) {
        found = true;
        for (const TBreakTime& b : Breaks) {
            bool timeOfDay = false;
            if (!b.ContainsBar(t, period, &timeOfDay))
                continue;
            if (timeOfDay && b.To == EndOfDay) {
                t.NextDay();
                t.SetTimeOfDay(TCandleTime());
            } else if (timeOfDay) {
                t.SetTimeOfDay(b.To);
                t.TruncToPeriod(period);
            } else
                t = b.To;
            found = false;
            break;
        }
    }
    if (!found)
        return false;
    t.TruncToPeriod(period);
    if (period == itH4) {
        // An H4 bar that starts in a break and ends in one has no trading hour of its own.
        const TCandleTime last = LastMinute(t, TCandleTime(itH4));
        if (IsBreak(t) && IsBreak(last))
            t += TCandleTime(4, 0);
    }
    return true;
}
