#include "platform/BreakTime.h"
#include "charts/QuoteManagerBreaks.h"
#include "market/QuoteManager.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

TEST(QuoteManagerBreaks, UnknownSymbolGetsTheWeekend)
{
    TTempHome home;
    TQuoteManager manager(nullptr, home.Path());
    TQuoteManagerBreaks source(&manager);
    TBreakTimeInf breaks, holidays;
    source.GetBreakTimes(1, "NOSUCH", &breaks);
    source.GetHolidays(1, "NOSUCH", &holidays);
    ASSERT_EQ(breaks.Breaks.size(), 3u);
    EXPECT_EQ(breaks.Breaks[0].DayOfWeek, 7);
    EXPECT_EQ(breaks.Breaks[1].DayOfWeek, 1);
    EXPECT_EQ(breaks.Breaks[1].To, TCandleTime(21, 0));
    EXPECT_EQ(breaks.Breaks[2].DayOfWeek, 6);
    EXPECT_TRUE(holidays.Breaks.empty());
}
