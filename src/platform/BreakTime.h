#pragma once
// Non-trading times of one symbol: weekly breaks (the weekend), daily breaks around the sessions and
// dated breaks (holidays). Bar times that fall into a break move to the first trading period after it.
#include "platform/CandleTime.h"

#include <utility>
#include <vector>

struct TBreakTime
{
    int DayOfWeek = 0; // 0 every day, 1 Sunday .. 7 Saturday; time-of-day breaks only
    TCandleTime From;  // first minute of the break
    TCandleTime To;    // first minute after it (23:59 = to the end of the day)

    TBreakTime() = default;
    TBreakTime(int dayOfWeek, const TCandleTime& from, const TCandleTime& to)
        : DayOfWeek(dayOfWeek), From(from), To(to)
    {
    }
    // Whether t lies in the break; timeOfDay tells whether it is a time-of-day break.
    bool Contains(const TCandleTime& t, bool* timeOfDay = nullptr) const;
    // Whether the whole bar starting at t lies in this break.
    bool ContainsBar(const TCandleTime& t, int period, bool* timeOfDay = nullptr) const;
};

class TBreakTimeInf
{
public:
    // Read freely; change only through AddBreak, SessionsToBreaks and Clear, which keep the lookup index.
    std::vector<TBreakTime> Breaks;
    std::vector<std::pair<TCandleTime, TCandleTime>> Sessions;

    // A break of zero length is not added.
    void AddBreak(int dayOfWeek, const TCandleTime& from, const TCandleTime& to);
    void AddSession(const TCandleTime& start, const TCandleTime& end);
    // Turns the collected trading sessions into every-day breaks.
    void SessionsToBreaks();
    void Clear();

    bool IsBreak(const TCandleTime& t) const;
    // Moves t out of the breaks and to the start of its period. False when no trading time was found
    // within the search bound (a table that leaves no trading minute); t then stays where the search stopped.
    bool AdjustBarTime(TCandleTime& t, int period) const;

    // Moves a bar may take before the search gives up.
    static constexpr int MaxAdjustSteps = 4096;

private:
    // IsBreak runs for every bar of a reply against hundreds of holidays: the dated breaks are kept sorted
    // by their start with the latest end so far, so one binary search answers. Built on first use.
    struct TDatedIndex
    {
        std::vector<TCandleTime> From;
        std::vector<TCandleTime> MaxTo;        // the latest end among From[0..i]
        std::vector<std::size_t> TimeOfDay;    // positions of the breaks without a date
        std::size_t Count = static_cast<std::size_t>(-1); // Breaks.size() it was built for
    };
    const TDatedIndex& Index() const;
    void Changed() { FIndex.Count = static_cast<std::size_t>(-1); }

    mutable TDatedIndex FIndex;
};
