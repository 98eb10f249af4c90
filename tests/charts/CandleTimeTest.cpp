/*
 * Tests TCandleTime, a bar time held as a day number and a minute of the day, with cached
 * TDateTime and Julian-date values that a step drops. Times are built from a TDateTime, from hours
 * and minutes or from a period. The tests then check minute rounding, carries across midnight and
 * the int32 day range, period codes and starts, Julian dates, and a six-byte date read from a
 * TIPString.
 */
#include "platform/CandleTime.h"
#include "ChartTestUtil.h"
#include "connection/IPString.h"
#include "platform/DateTime.h"

#include <cmath>
#include <limits>
#include <gtest/gtest.h>

TEST(CandleTime, ConstructorsAndCaches)
{
    // Hours and minutes alone give no date: Day stays 0, so DayOfWeek gives 0, while 12:30 becomes
    // minute 12 * 60 + 30 = 750.
    TCandleTime tod(12, 30);
    EXPECT_EQ(tod.Day, 0);
    EXPECT_EQ(tod.Minute, 750);
    EXPECT_FALSE(tod.HasDate());
    EXPECT_EQ(tod.DayOfWeek(), 0);

    const TDateTime withSeconds = EncodeDateTime(2024, 3, 5, 14, 37, 45);
    TCandleTime t(withSeconds);
    // Minute is 14 * 60 + 37 = 877 and never holds the seconds, so 14:37:02 compares equal.
    // GetDateTime still returns the 45 seconds from the cached value.
    EXPECT_EQ(t.Day, 45356);
    EXPECT_EQ(t.Minute, 877);
    EXPECT_EQ(t.GetDateTime(), withSeconds);
    EXPECT_EQ(t, TCandleTime(EncodeDateTime(2024, 3, 5, 14, 37, 2)));

    TCandleTime stepped = t;
    // Adding a zero length still drops the cache, so GetDateTime is rebuilt from Day and Minute
    // without the seconds, as truncating to M1 does.
    stepped += TCandleTime(0, 0);
    EXPECT_FALSE(stepped.HasCachedDateTime());
    EXPECT_EQ(stepped.GetDateTime(), EncodeDateTime(2024, 3, 5, 14, 37, 0));
    TCandleTime truncated = t;
    truncated.TruncToPeriod(itM1);
    EXPECT_EQ(truncated.GetDateTime(), EncodeDateTime(2024, 3, 5, 14, 37, 0));
    // A value beyond the calendar gives the cleared time instead of an undefined day number.
    EXPECT_EQ(TCandleTime(1e300), TCandleTime());
    EXPECT_EQ(TCandleTime(std::nan("")), TCandleTime());
    // The Julian date never carries the seconds of the value it was built from.
    EXPECT_EQ(t.GetJDate(), TCandleTime(EncodeDateTime(2024, 3, 5, 14, 37, 0)).GetJDate());
}

TEST(CandleTime, MinuteOfTheDayAsTheDateDecodingRoundsIt)
{
    const TDateTime day = EncodeDate(2024, 3, 5);
    const double ms = 1.0 / 86400000.0;
    const struct
    {
        const char* Name;
        TDateTime Value;
        int Minute;
    } rows[] = {
        {"half a millisecond short of a minute rounds up", day + (14 * 60 + 38) / 1440.0 - 0.4 * ms, 878},
        {"a millisecond short stays", day + (14 * 60 + 38) / 1440.0 - 1.2 * ms, 877},
        {"just short of midnight is the next day's minute 0", day + 1 - 0.4 * ms, 0},
        {"before 1899 counts back from midnight", -1.25, 360},
        {"the first calendar day", -693593.5, 720},
        {"rounding below the calendar has no minute", -693594.0 + 0.4 * ms, 0},
    };
    // The minute follows DecodeDateTime's millisecond rounding while Day stays the truncated
    // value. 0.4 ms short of 14:38 gives 878 and 1.2 ms short gives 877. 0.4 ms short of midnight
    // gives minute 0 on the same day number, and -1.25 gives Day -1 at minute 360.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        const TCandleTime t(r.Value);
        EXPECT_EQ(t.Minute, r.Minute);
        const TDateParts p = DecodeDateTime(r.Value);
        EXPECT_EQ(t.Minute, p.Hour * 60 + p.Minute);
        EXPECT_EQ(t.Day, static_cast<int>(std::trunc(r.Value)));
    }
}

TEST(CandleTime, DayOfWeekFromTheDayOrTheCachedValue)
{
    // 2024-03-08 is a Friday (6); a day stepped past the calendar's end wraps as an unsigned day number.
    TCandleTime friday(EncodeDateTime(2024, 3, 8, 23, 59, 59));
    EXPECT_EQ(friday.DayOfWeek(), 6);
    // One minute past 23:59 carries into the next day and drops the cache, so DayOfWeek is taken
    // from Day.
    friday += TCandleTime(0, 1);
    EXPECT_FALSE(friday.HasCachedDateTime());
    EXPECT_EQ(friday.DayOfWeek(), 7);
    for (const TDateTime v : {-1.5, -700.25, 0.5}) {
        SCOPED_TRACE(v);
        TCandleTime t(v);
        // 0.5 truncates to day 0 and counts as a time without a date. -1.5 and -700.25 take the
        // weekday of their cached value.
        EXPECT_EQ(t.DayOfWeek(), v > -1 && v < 1 ? 0 : DayOfWeek(v)); // the cached value's own day
        TCandleTime stepped = t;
        stepped += TCandleTime(0, 0);
        EXPECT_EQ(stepped.DayOfWeek(), stepped.HasDate() ? DayOfWeek(stepped.GetDateTime()) : 0);
    }
}

TEST(CandleTime, StepsCrossMidnight)
{
    const int d = 45356;
    TCandleTime t(23, 30);
    t.Day = d;
    // 1410 + 45 = 1455 passes 1440, so Day carries one and Minute becomes 15. Decrementing minute
    // 0 borrows a day and gives 1439.
    t += TCandleTime(0, 45);
    EXPECT_EQ(t.Day, d + 1);
    EXPECT_EQ(t.Minute, 15);

    TCandleTime m;
    m.Day = d;
    --m;
    EXPECT_EQ(m.Day, d - 1);
    EXPECT_EQ(m.Minute, 1439);

    // Day numbers wrap as the unsigned values they are compared as, without overflowing.
    TCandleTime top;
    top.Day = std::numeric_limits<std::int32_t>::max();
    top.Minute = 1430;
    TCandleTime past = top;
    // One day and 20 minutes on top of 23:50 gives minute 10 plus a second carry, so Day reaches
    // 0x7FFFFFFF + 2 = 0x80000001.
    past += TCandleTime(EncodeTime(0, 20, 0) + 1);
    EXPECT_EQ(static_cast<std::uint32_t>(past.Day), 0x80000001u);
    EXPECT_EQ(past.Minute, 10);
    EXPECT_TRUE(top < past);
    past.NextDay();
    EXPECT_EQ(static_cast<std::uint32_t>(past.Day), 0x80000002u);
    TCandleTime wrapped;
    wrapped.Day = std::numeric_limits<std::int32_t>::min();
    --wrapped;
    EXPECT_EQ(wrapped.Day, std::numeric_limits<std::int32_t>::max());

    EXPECT_TRUE(TCandleTime(EncodeDate(2024, 3, 4)) < TCandleTime(EncodeDateTime(2024, 3, 5, 0, 0, 0)));
    // A time without a date, Day 0, sorts before a dated one.
    EXPECT_TRUE(TCandleTime(0, 1) < TCandleTime(EncodeDate(2024, 3, 4)));
}

TEST(CandleTime, PeriodLengths)
{
    struct Row
    {
        TIntervType Period;
        int Day, Minute, Minutes;
        const char* Code;
    } rows[] = {
        {itM1, 0, 1, 1, "M1"},       {itM5, 0, 5, 5, "M5"},        {itM15, 0, 15, 15, "M15"},
        {itM30, 0, 30, 30, "M30"},   {itH1, 0, 60, 60, "H1"},      {itH4, 0, 240, 240, "H4"},
        {itD1, 1, 0, 1440, "D1"},    {itW1, 7, 0, 10080, "W1"},    {itW4, 1, 0, 40320, "W4"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Code);
        // A period's TCandleTime is its length. Intraday periods fill Minute, while D1 and W1 put
        // 1 and 7 in Day. W4 also puts only 1 in Day, although IntervMinutes counts 40320 for it.
        // Period 9 and code X are unknown.
        TCandleTime len(r.Period);
        EXPECT_EQ(len.Day, r.Day);
        EXPECT_EQ(len.Minute, r.Minute);
        EXPECT_EQ(IntervMinutes(r.Period), r.Minutes);
        EXPECT_EQ(PeriodCode(r.Period), AnsiString(r.Code));
        EXPECT_EQ(PeriodFromCode(r.Code), int(r.Period));
    }
    EXPECT_EQ(IntervMinutes(9), 0);
    EXPECT_EQ(PeriodCode(9), AnsiString());
    EXPECT_EQ(PeriodFromCode("X"), 0);
}

TEST(CandleTime, PeriodStarts)
{
    // 2024-03-06 is a Wednesday; 2024-03-04 the Monday before; 2024-03-10 a Sunday.
    struct Row
    {
        const char* Name;
        TDateTime In;
        int Period;
        TDateTime Out;
    } rows[] = {
        {"H4 of 14:37", EncodeDateTime(2024, 3, 6, 14, 37, 0), itH4, EncodeDateTime(2024, 3, 6, 12, 0, 0)},
        {"H4 of 23:59", EncodeDateTime(2024, 3, 6, 23, 59, 0), itH4, EncodeDateTime(2024, 3, 6, 20, 0, 0)},
        {"M15 of 10:44", EncodeDateTime(2024, 3, 6, 10, 44, 0), itM15, EncodeDateTime(2024, 3, 6, 10, 30, 0)},
        {"D1 drops the time", EncodeDateTime(2024, 3, 6, 10, 44, 0), itD1, EncodeDate(2024, 3, 6)},
        {"W4 drops the time only", EncodeDateTime(2024, 3, 6, 10, 44, 0), itW4, EncodeDate(2024, 3, 6)},
        {"W1 of Wednesday", EncodeDateTime(2024, 3, 6, 10, 0, 0), itW1, EncodeDate(2024, 3, 4)},
        {"W1 of Saturday", EncodeDateTime(2024, 3, 9, 10, 0, 0), itW1, EncodeDate(2024, 3, 4)},
        {"W1 of Sunday stays", EncodeDateTime(2024, 3, 10, 22, 0, 0), itW1, EncodeDate(2024, 3, 10)},
        {"W1 of Monday", EncodeDateTime(2024, 3, 4, 9, 0, 0), itW1, EncodeDate(2024, 3, 4)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        // Intraday periods round the minute down to a multiple, so 14:37 in H4 starts at 12:00. D1
        // and W4 only drop the time. W1 steps back to Monday, but Sunday keeps its own date.
        // GetDateTime must equal the start exactly.
        TCandleTime t(r.In);
        EXPECT_EQ(t.PeriodStart(r.Period), TCandleTime(r.Out));
        t.TruncToPeriod(r.Period);
        EXPECT_EQ(t, TCandleTime(r.Out));
        EXPECT_EQ(t.GetDateTime(), r.Out);
    }
}

TEST(CandleTime, JulianDatesToTheBit)
{
    // These equalities are exact: noon of 2000-01-01 gives about two seconds below 2451545.0, and
    // EncodeJDate matches GetJDate bit for bit.
    EXPECT_EQ(TCandleTime(EncodeDateTime(2000, 1, 1, 12, 0, 0)).GetJDate(), 2451544.999974995);
    EXPECT_EQ(TCandleTime(EncodeDateTime(2024, 3, 5, 14, 37, 0)).GetJDate(), 2460375.1090076165);
    EXPECT_EQ(EncodeJDate(2024, 3, 5, 14, 37, 0), 2460375.1090076165);
    // February 1900 truncates the sign term's divisor to zero; it must still give a finite date near the exact one.
    const double feb1900 = EncodeJDate(1900, 2, 10, 0, 0, 0);
    EXPECT_TRUE(std::isfinite(feb1900));
    EXPECT_NEAR(feb1900, 2415060.5, 0.01);
    // The cache is dropped by a change.
    TCandleTime t(EncodeDateTime(2000, 1, 1, 12, 0, 0));
    // GetJDate fills its cache. Adding a day drops it, so the next call computes noon of
    // 2000-01-02 afresh.
    t.GetJDate();
    EXPECT_TRUE(t.HasCachedJDate());
    t += TCandleTime(itD1);
    EXPECT_FALSE(t.HasCachedJDate());
    EXPECT_NEAR(t.GetJDate(), 2451546.0, 0.0001);
}

namespace {

// Writes each field as one byte, the year one below the row's value, so 2024 - 1898 puts 125 on
// the wire, read back as 2024.
TIPString DateBytes(int yearByte, int month, int day, int hour, int minute, int second)
{
    TIPString s;
    for (int v : {yearByte - 1, month, day, hour, minute, second})
        s.AddByte(static_cast<unsigned char>(v));
    return s;
}

} // namespace

TEST(CandleTime, ReadFromMessage)
{
    struct Row
    {
        const char* Name;
        int YearByte, Month, Day, Hour, Minute, Second;
        TDateTime Expected; // 0 = cleared
    } rows[] = {
        {"plain date", 2024 - 1898, 3, 5, 14, 37, 45, EncodeDateTime(2024, 3, 5, 14, 37, 45)},
        {"year past 2025 stays", 2030 - 1898, 1, 2, 0, 0, 0, EncodeDate(2030, 1, 2)},
        {"last year of the byte", 255, 12, 31, 0, 0, 0, EncodeDate(2153, 12, 31)},
        {"interval of five minutes", 1, 12, 30, 0, 5, 0, EncodeTime(0, 5, 0)},
        {"one day", 1, 12, 31, 0, 0, 0, 1},
        {"seven days", 2, 1, 6, 0, 0, 0, 7},
        {"month 13", 2024 - 1898, 13, 1, 0, 0, 0, 0},
        {"30 February", 2024 - 1898, 2, 30, 0, 0, 0, 0},
        {"hour 24", 2024 - 1898, 2, 3, 24, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TIPString s = DateBytes(r.YearByte, r.Month, r.Day, r.Hour, r.Minute, r.Second);
        s.AddInt(77);
        // A wire year of 0 is 1899, so 30 December 1899 at 00:05 reads as five minutes and 6
        // January 1900 as 7 days. Month 13, 30 February and hour 24 read as the cleared time.
        const TCandleTime t = s.ReadCandleTime();
        EXPECT_EQ(t, TCandleTime(r.Expected));
        EXPECT_EQ(s.ReadInt(), 77); // exactly six bytes consumed
    }
}
