/*
 * Tests TBreakTimeInf: AdjustBarTime moving bar times past weekend and dated breaks, IsBreak with
 * and without a date, sessions turned into the day's breaks, and the case with no trading minute.
 * It also checks that IsBreak agrees with a plain scan over many overlapping dated breaks. Weekend
 * builds the shared fixture that most tests start from. In AddBreak, day 0 marks an every-day
 * break or a dated one, while 1, 6 and 7 are Sunday, Friday and Saturday, as the expected rows
 * show.
 */
#include "platform/BreakTime.h"
#include "ChartTestUtil.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

namespace {

// 2024-03-08 is a Friday, 03-09 Saturday, 03-10 Sunday, 03-11 Monday.
TCandleTime At(int day, int hour, int minute)
{
    // Seconds are always zero.
    return TCandleTime(EncodeDateTime(2024, 3, day, hour, minute, 0));
}

TBreakTimeInf Weekend()
{
    TBreakTimeInf b;
    // Saturday is off all day, Sunday until 21:00 and Friday from 22:00, so trading stops from
    // Friday 22:00 to Sunday 21:00.
    b.AddBreak(7, TCandleTime(0, 0), TCandleTime(23, 59));
    b.AddBreak(1, TCandleTime(0, 0), TCandleTime(21, 0));
    b.AddBreak(6, TCandleTime(22, 0), TCandleTime(23, 59));
    return b;
}

} // namespace

TEST(BreakTime, AdjustBarTimeOverTheWeekend)
{
    // Each row moves In with AdjustBarTime for Period and expects Out.
    struct Row
    {
        const char* Name;
        bool LateBreak; // an extra every-day break 23:00 to 23:59
        int Period;
        TCandleTime In, Out;
    } rows[] = {
        {"M5 Friday 22:00 to Sunday 21:00", false, itM5, At(8, 22, 0), At(10, 21, 0)},
        {"M5 Friday 21:55 stays", false, itM5, At(8, 21, 55), At(8, 21, 55)},
        {"M5 mid-bar time moves to its start", false, itM5, At(11, 10, 7), At(11, 10, 5)},
        {"D1 Saturday to Sunday", false, itD1, At(9, 0, 0), At(10, 0, 0)},
        {"D1 Sunday stays", false, itD1, At(10, 0, 0), At(10, 0, 0)},
        {"D1 Friday stays", false, itD1, At(8, 0, 0), At(8, 0, 0)},
        {"H4 Saturday to Sunday 20:00", false, itH4, At(9, 0, 0), At(10, 20, 0)},
        {"H4 Saturday with a late break to Monday", true, itH4, At(9, 0, 0), At(11, 0, 0)},
        {"M1 Sunday 20:59 to 21:00", false, itM1, At(10, 20, 59), At(10, 21, 0)},
        {"M1 Sunday 21:00 stays", false, itM1, At(10, 21, 0), At(10, 21, 0)},
        {"W1 Saturday to its Monday", false, itW1, At(9, 0, 0), At(4, 0, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        // A fresh fixture per row keeps the late break of one row out of the others.
        TBreakTimeInf b = Weekend();
        if (r.LateBreak)
            b.AddBreak(0, TCandleTime(23, 0), TCandleTime(23, 59));
        TCandleTime t = r.In;
        // True means a trading time was found.
        EXPECT_TRUE(b.AdjustBarTime(t, r.Period));
        EXPECT_EQ(t, r.Out) << t.Day << " " << t.Minute;
    }
}

TEST(BreakTime, DatedBreakMovesToItsEnd)
{
    TBreakTimeInf b = Weekend();
    // Dated breaks take full timestamps with day 0; the break ends at Wednesday 00:00, and that
    // minute is no longer a break.
    b.AddBreak(0, At(11, 0, 0), At(13, 0, 0)); // Monday and Tuesday off
    TCandleTime t = At(11, 10, 0);
    EXPECT_TRUE(b.AdjustBarTime(t, itH1));
    EXPECT_EQ(t, At(13, 0, 0));
    EXPECT_TRUE(b.IsBreak(At(12, 23, 59)));
    EXPECT_FALSE(b.IsBreak(At(13, 0, 0)));
}

TEST(BreakTime, IsBreakOfATimeOfDay)
{
    TBreakTimeInf b = Weekend();
    b.AddBreak(0, TCandleTime(0, 0), TCandleTime(1, 0));
    // Without a date a time never lies in a weekday break, only in the every-day ones.
    EXPECT_FALSE(b.IsBreak(TCandleTime(22, 30)));
    EXPECT_FALSE(b.IsBreak(TCandleTime(5, 0)));
    EXPECT_TRUE(b.IsBreak(TCandleTime(0, 30)));
    EXPECT_TRUE(b.IsBreak(At(8, 22, 30)));
    EXPECT_FALSE(b.IsBreak(At(8, 23, 59))); // the break ends at 23:59, half-open
}

TEST(BreakTime, SessionsBecomeBreaks)
{
    TBreakTimeInf b;
    b.AddSession(TCandleTime(13, 0), TCandleTime(17, 30));
    b.AddSession(TCandleTime(8, 0), TCandleTime(12, 0));
    // The sessions were added out of order. The breaks come out as the gaps around them, sorted,
    // each marked as an every-day break.
    b.SessionsToBreaks();
    ASSERT_EQ(b.Breaks.size(), 3u);
    const TCandleTime expected[3][2] = {{TCandleTime(0, 0), TCandleTime(8, 0)},
                                        {TCandleTime(12, 0), TCandleTime(13, 0)},
                                        {TCandleTime(17, 30), TCandleTime(23, 59)}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.Breaks[i].DayOfWeek, 0);
        EXPECT_EQ(b.Breaks[i].From, expected[i][0]);
        EXPECT_EQ(b.Breaks[i].To, expected[i][1]);
    }
    EXPECT_TRUE(b.Sessions.empty());

    TBreakTimeInf whole;
    whole.AddSession(TCandleTime(0, 0), TCandleTime(23, 59));
    whole.SessionsToBreaks();
    // A session covering the whole day leaves no gap and so no break.
    EXPECT_TRUE(whole.Breaks.empty());

    TBreakTimeInf none;
    // A break of zero length is not stored.
    none.AddBreak(3, TCandleTime(10, 0), TCandleTime(10, 0));
    EXPECT_TRUE(none.Breaks.empty());
}

TEST(BreakTime, NoTradingMinuteEndsTheSearch)
{
    // A zero-length session at 10:00 leaves breaks 00:00-10:00 and 10:00-23:59: no minute trades.
    TBreakTimeInf b;
    b.AddSession(TCandleTime(10, 0), TCandleTime(10, 0));
    b.SessionsToBreaks();
    TCandleTime t = At(11, 10, 0);
    // Both periods fail, since no minute of any day is outside a break.
    EXPECT_FALSE(b.AdjustBarTime(t, itM1));
    EXPECT_FALSE(b.AdjustBarTime(t, itH1));
}

TEST(BreakTime, ManyDatedBreaksAnswerAsEachOneWould)
{
    // Unsorted, overlapping and nested holidays beside the weekly breaks; every minute-step of a month
    // must be answered as a look at each break would answer it, also after a break is added later.
    TBreakTimeInf b = Weekend();
    // Day pairs; each break runs from 9:30 of the first day to 7:15 of the second.
    const int days[][2] = {{20, 22}, {4, 5}, {12, 18}, {13, 14}, {4, 6}, {25, 26}, {16, 19}};
    for (const auto& d : days)
        b.AddBreak(0, At(d[0], 9, 30), At(d[1], 7, 15));
    // Reference answer: a linear scan over every break.
    const auto lookEach = [&b](const TCandleTime& t) {
        for (const TBreakTime& x : b.Breaks)
            if (x.Contains(t))
                return true;
        return false;
    };
    for (int round = 0; round < 2; ++round) {
        // A 17-minute step makes the checked times fall on many different minutes of the day.
        for (TCandleTime t = At(1, 0, 0); t < At(31, 0, 0); t += TCandleTime(0, 17)) {
            SCOPED_TRACE(t.GetDateTime());
            ASSERT_EQ(b.IsBreak(t), lookEach(t));
        }
        // The second round checks the answers again after a break is added.
        b.AddBreak(0, At(27, 0, 0), At(28, 12, 0));
    }
    // 11:59 on the 28th lies inside the added break, which ends at 12:00.
    EXPECT_TRUE(b.IsBreak(At(28, 11, 59)));
    EXPECT_TRUE(b.IsBreak(At(17, 12, 0))); // inside the long holiday, past the end of the nested one
    // Clear removes every break, the weekly ones too.
    b.Clear();
    EXPECT_FALSE(b.IsBreak(At(17, 12, 0)));
}
