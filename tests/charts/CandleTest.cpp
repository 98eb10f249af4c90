/*
 * Checks that ZeroIfIncomplete clears the prices of a bar whose High is zero but keeps a complete
 * one, and that AlignToTimes reshapes a second candle list onto the first list's times.
 */
#include "platform/Candle.h"
#include "ChartTestUtil.h"

#include <gtest/gtest.h>

namespace {

// All four prices and the volume equal price, so Bar(10, 5, 20) is a flat bar of 20 at 10:05, and
// every value in an aligned list shows which list it came from.
TCandle Bar(int hour, int minute, Currency price)
{
    TCandle c;
    c.Open = c.High = c.Low = c.Close = price;
    c.Volume = static_cast<int>(price);
    c.Time = TCandleTime(EncodeDateTime(2024, 3, 4, hour, minute, 0));
    return c;
}

} // namespace

TEST(Candle, ZeroIfIncomplete)
{
    TCandle c;
    c.Open = 12000;
    c.High = 0;
    c.Low = 11900;
    c.Close = 11950;
    c.ZeroIfIncomplete();
    EXPECT_EQ(c.Open, 0);
    EXPECT_EQ(c.Low, 0);
    EXPECT_EQ(c.Close, 0);
    TCandle whole = Bar(10, 0, 5);
    whole.ZeroIfIncomplete();
    EXPECT_EQ(whole.Open, 5);
}

TEST(Candle, AlignToTimesOfTheFirstSymbol)
{
    const TCandles a = {Bar(10, 0, 1), Bar(10, 5, 2), Bar(10, 10, 3), Bar(10, 15, 4)};
    struct Row
    {
        const char* Name;
        TCandles B;
        std::vector<Currency> Opens; // 0 = a bar of A made empty
        std::vector<Currency> Closes;
    } rows[] = {
        {"gaps filled, extra bar dropped",
         {Bar(10, 5, 20), Bar(10, 15, 40), Bar(10, 20, 50)},
         {0, 20, 0, 40},
         {1, 20, 3, 40}},
        {"no common time", {Bar(9, 0, 7), Bar(11, 0, 8)}, {0, 0, 0, 0}, {1, 2, 3, 4}},
        {"leading and trailing gaps", {Bar(10, 5, 20), Bar(10, 10, 30)}, {0, 20, 30, 0}, {1, 20, 30, 4}},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.Name);
        // In the first row B matches A at 10:05 and 10:15 and keeps 20 and 40. At 10:00 and 10:10
        // B gets empty bars with Open 0 and A's Close of 1 and 3, and B's 10:20 bar is dropped,
        // leaving four.
        AlignToTimes(a, r.B);
        ASSERT_EQ(r.B.size(), a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(r.B[i].Time, a[i].Time);
            EXPECT_EQ(r.B[i].Open, r.Opens[i]);
            EXPECT_EQ(r.B[i].Close, r.Closes[i]);
            // Empty bars keep A's other fields.
            if (r.Opens[i] == 0) {
                EXPECT_EQ(r.B[i].High, a[i].High);
                EXPECT_EQ(r.B[i].Volume, a[i].Volume);
            }
        }
    }
    TCandles b = {Bar(10, 0, 1)};
    // An empty first list leaves the second one empty, whatever it held.
    AlignToTimes(TCandles(), b);
    EXPECT_TRUE(b.empty());
}
