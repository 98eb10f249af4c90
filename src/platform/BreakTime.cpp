/*
 * Keeps a symbol's breaks and answers whether a time, or a whole bar, lies in one. Breaks change
 * only through AddBreak, SessionsToBreaks and Clear, and each of these resets the lazy index that
 * IsBreak builds with Index. IsBreak tests the breaks that have no date one by one and finds dated
 * breaks with one binary search. AdjustBarTime moves a bar past every break that holds both its
 * first and last minute. It repeats the scan until no break holds the bar or MaxAdjustSteps runs
 * out. TProbe computes the time of day and weekday once for each step of that search.
 */
#include "platform/BreakTime.h"

#include <algorithm>

namespace {

const TCandleTime EndOfDay(23, 59);

// The last minute of a bar; 23:59 is never inside a break that ends at 23:59, so 23:58 stands for it.
TCandleTime LastMinute(const TCandleTime& t, const TCandleTime& length)
{
    // The last minute is the start plus the length less one minute. H1 at 10:00 gives 10:59. D1
    // (Day 1) gives 23:59 of the same day, which becomes 23:58.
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
        // A dated break compares full day-and-minute times, and its To is excluded.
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
    // A bar counts as inside only when both its first and last minute lie in this break.
    const TCandleTime last = LastMinute(t, TCandleTime(static_cast<TIntervType>(period)));
    return Contains(t, timeOfDay) && Contains(last);
}

namespace {

// A time with what the breaks ask of it, worked out once per step of the search instead of once per break.
struct TProbe
{
    explicit TProbe(const TCandleTime& t) : Time(t), TimeOfDay(t.TimeOfDay()), DayOfWeek(t.DayOfWeek()) {}
    // A reference: the probe must not outlive the time it was built from.
    const TCandleTime& Time;
    TCandleTime TimeOfDay;
    int DayOfWeek;
};

// TBreakTime::Contains on a probe.
bool Holds(const TBreakTime& b, const TProbe& p, bool& timeOfDay)
{
    timeOfDay = !b.From.HasDate();
    if (!timeOfDay)
        return b.From <= p.Time && p.Time < b.To;
    if (b.DayOfWeek != 0 && p.DayOfWeek != b.DayOfWeek)
        return false;
    return b.From <= p.TimeOfDay && p.TimeOfDay < b.To;
}

} // namespace

void TBreakTimeInf::AddBreak(int dayOfWeek, const TCandleTime& from, const TCandleTime& to)
{
    if (from == to)
        return;
    Breaks.emplace_back(dayOfWeek, from, to);
    // Resets the index so the next IsBreak rebuilds it with the new break.
    Changed();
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
    // prev starts at 00:00. Sessions 09:00-13:00 and 14:00-18:00 give breaks 00:00-09:00,
    // 13:00-14:00 and 18:00-23:59. A session starting at 00:00 gives a zero-length break, which
    // AddBreak drops.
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
    Changed();
}

const TBreakTimeInf::TDatedIndex& TBreakTimeInf::Index() const
{
    TDatedIndex& x = FIndex;
    // The index is rebuilt only when Count differs from the size of Breaks. Changed forces this by
    // setting Count to the largest size_t.
    if (x.Count == Breaks.size())
        return x;
    x.From.clear();
    x.MaxTo.clear();
    x.TimeOfDay.clear();
    std::vector<std::size_t> dated;
    for (std::size_t i = 0; i < Breaks.size(); ++i)
        (Breaks[i].From.HasDate() ? dated : x.TimeOfDay).push_back(i);
    // The stable sort keeps equal starts in insertion order, so the output is repeatable.
    std::stable_sort(dated.begin(), dated.end(),
                     [this](std::size_t a, std::size_t b) { return Breaks[a].From < Breaks[b].From; });
    for (const std::size_t i : dated) {
        x.From.push_back(Breaks[i].From);
        // A running maximum: ends 10, 6, 8 give MaxTo 10, 10, 10. A short break after a long one
        // cannot hide the long one's end.
        x.MaxTo.push_back(x.MaxTo.empty() || x.MaxTo.back() < Breaks[i].To ? Breaks[i].To : x.MaxTo.back());
    }
    x.Count = Breaks.size();
    return x;
}

bool TBreakTimeInf::IsBreak(const TCandleTime& t) const
{
    const TDatedIndex& x = Index();
    if (!x.TimeOfDay.empty()) {
        const TProbe probe(t);
        bool timeOfDay = false;
        for (const std::size_t i : x.TimeOfDay)
            if (Holds(Breaks[i], probe, timeOfDay))
                return true;
    }
    // The last break starting at or before t; one of those still running at t holds it.
    const auto after = std::upper_bound(x.From.begin(), x.From.end(), t);
    if (after == x.From.begin())
        return false;
    // If any break starting up to that point ends after t, the running maximum exceeds t.
    return t < x.MaxTo[static_cast<std::size_t>(after - x.From.begin()) - 1];
}

bool TBreakTimeInf::AdjustBarTime(TCandleTime& t, int period) const
{
    bool found = false;
    const TCandleTime length(static_cast<TIntervType>(period));
    for (int step = 0; step < MaxAdjustSteps && !found; ++step) {
        // Assumed clear until a break is found that holds the bar.
        found = true;
        const TCandleTime lastMinute = LastMinute(t, length);
        const TProbe first(t), last(lastMinute);
        for (const TBreakTime& b : Breaks) {
            bool timeOfDay = false, unused = false;
            if (!Holds(b, first, timeOfDay) || !Holds(b, last, unused))
                continue;
            // A time-of-day break up to 23:59 runs to the end of the day, so the bar moves to the
            // next midnight.
            if (timeOfDay && b.To == EndOfDay) {
                t.NextDay();
                t.SetTimeOfDay(TCandleTime());
            } else if (timeOfDay) {
                t.SetTimeOfDay(b.To);
                t.TruncToPeriod(period);
            } else
                t = b.To;
            // After a move, the scan starts again from the first break, since the new time may
            // fall into another break.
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
