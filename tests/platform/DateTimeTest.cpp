/*
 * Checks TDateTime as a count of days from 1899-12-30 with the time as its fraction: casting to
 * long long yields the day. The tests cover encode and decode round trips, DayOfWeek,
 * TryEncodeDate refusing impossible dates, and NaN, infinities and huge values decoding to zero
 * parts rather than a calendar date.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>
#include <limits>

TEST(DateTime, EncodeDecodeRoundTrip)
{
    struct Case { int y, m, d, h, mi, s; double days; };
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1900, 3, 1, 0, 0, 0, 61.0},
        {2024, 3, 5, 14, 37, 45, 45356.0},
        {2000, 2, 29, 23, 59, 59, 36585.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        const TDateTime t = EncodeDateTime(c.y, c.m, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(static_cast<long long>(t), static_cast<long long>(c.days));
        const TDateParts p = DecodeDateTime(t);
        EXPECT_EQ(p.Year, c.y);
        EXPECT_EQ(p.Month, c.m);
        EXPECT_EQ(p.Day, c.d);
        EXPECT_EQ(p.Hour, c.h);
        EXPECT_EQ(p.Minute, c.mi);
        EXPECT_EQ(p.Second, c.s);
    }
}

TEST(DateTime, DayOfWeekAndInvalidDates)
{
    // DayOfWeek counts Sunday as 1, so a Tuesday gives 3.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3); // Tuesday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 10)), 1); // Sunday
    TDateTime r = 0;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, r));
    EXPECT_FALSE(TryEncodeDate(2024, 13, 1, r));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, r));
}

TEST(DateTime, ValuesBeyondTheCalendarDecodeAsZeroParts)
{
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        const TDateParts p = DecodeDateTime(v);
        EXPECT_EQ(p.Year, 0);
        EXPECT_EQ(p.Month, 0);
    }
}
