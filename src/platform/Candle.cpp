/*
 * Helpers for series of bars kept in ascending time. IntersectByTime walks two series in step to
 * keep the bars whose times both share. AlignToTimes uses it, then lays B out on A's exact times.
 */
#include "platform/Candle.h"

void TCandle::ZeroIfIncomplete()
{
    // One missing price empties the whole bar, so a half-filled bar never draws.
    if (Open == 0 || High == 0 || Low == 0 || Close == 0)
        Open = High = Low = Close = 0;
}

bool IntersectByTime(const TCandles& a, TCandles& b)
{
    TCandles kept;
    std::size_t i = 0, j = 0;
    // A merge walk: the earlier time advances, and equal times keep B's bar. It relies on both
    // series being sorted.
    while (i < a.size() && j < b.size()) {
        if (b[j].Time < a[i].Time)
            ++j;
        else if (a[i].Time < b[j].Time)
            ++i;
        else {
            kept.push_back(b[j]);
            ++i;
            ++j;
        }
    }
    if (!kept.empty()) {
        b = std::move(kept);
        return true;
    }
    // With no common time, B takes A's times with every bar emptied.
    b = a;
    for (TCandle& c : b)
        c.Open = 0;
    return false;
}

std::size_t FindByTime(const TCandles& series, const TCandleTime& time)
{
    for (std::size_t i = 0; i < series.size(); ++i)
        if (series[i].Time == time)
            return i;
    return series.size();
}

void AlignToTimes(const TCandles& a, TCandles& b)
{
    if (!IntersectByTime(a, b))
        return;
    // After the intersection every bar of B has a time of A, so both look-ups succeed.
    const std::size_t first = FindByTime(a, b.front().Time);
    const std::size_t last = FindByTime(a, b.back().Time);
    TCandles out;
    out.reserve(a.size());
    auto empty = [](TCandle c) {
        c.Open = 0;
        return c;
    };
    // Bars of A before B's first time, and after its last, are filled as empty copies of A's bars.
    for (std::size_t p = 0; p < first; ++p)
        out.push_back(empty(a[p]));
    std::size_t j = 0;
    for (std::size_t p = first; p <= last; ++p) {
        if (j < b.size() && b[j].Time == a[p].Time)
            out.push_back(b[j++]);
        else
            out.push_back(empty(a[p]));
    }
    for (std::size_t p = last + 1; p < a.size(); ++p)
        out.push_back(empty(a[p]));
    b = std::move(out);
}
