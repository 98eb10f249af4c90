/*
 * Checks the Currency helpers, where a Currency counts ten-thousandths in 64 bits: fixed, shortest
 * and space-grouped texts, stepping a price by a decimal digit, and products and quotients that
 * cut toward zero and stop at the ends of the range.
 */
#include "platform/TradeFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Currency literal helper: C(1.2345) == 12345.
constexpr Currency C(long double v)
{
    // Adding half a unit with the value's sign before the cast, which cuts toward zero, rounds
    // half away from zero: -0.005 gives -50 - 0.5, cut to -50.
    return static_cast<Currency>(v * 10000.0L + (v < 0 ? -0.5L : 0.5L));
}

TEST(TradeFormat, PriceAndMoneyTexts)
{
    // Each value is checked four ways: CurrToFixed with Digits, CurrToGeneral for the shortest
    // text, and CurrToGrouped with two decimals and with none.
    struct TCase
    {
        Currency Value;
        int Digits;
        const char* Fixed;
        const char* Shortest;
        const char* Money;
        const char* Whole;
    } cases[] = {
        {C(1.2345), 4, "1.2345", "1.2345", "1.23", "1"},
        {C(1.2), 5, "1.20000", "1.2", "1.20", "1"},
        {C(1.23456), 2, "1.23", "1.2346", "1.23", "1"},
        {C(0.005), 2, "0.01", "0.005", "0.01", "0"},     // half away from zero
        {C(-0.005), 2, "-0.01", "-0.005", "-0.01", "0"},
        {C(-0.004), 2, "0.00", "-0.004", "0.00", "0"},   // no negative zero
        {C(1234567.5), 0, "1234568", "1234567.5", "1 234 567.50", "1 234 568"},
        {C(-999.995), 1, "-1000.0", "-999.995", "-1 000.00", "-1 000"},
        {0, 4, "0.0000", "0", "0.00", "0"},
        {std::numeric_limits<Currency>::max(), 4, "922337203685477.5807", "922337203685477.5807",
         "922 337 203 685 477.58", "922 337 203 685 478"},
        {std::numeric_limits<Currency>::min(), 0, "-922337203685478", "-922337203685477.5808",
         "-922 337 203 685 477.58", "-922 337 203 685 478"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fixed);
        EXPECT_EQ(CurrToFixed(c.Value, c.Digits), c.Fixed);
        EXPECT_EQ(CurrToGeneral(c.Value), c.Shortest);
        EXPECT_EQ(CurrToGrouped(c.Value, 2), c.Money);
        EXPECT_EQ(CurrToGrouped(c.Value, 0), c.Whole);
    }
}

TEST(TradeFormat, PriceStepsAndCheckedProducts)
{
    // A step is 10^-Digits: four digits make it 0.0001, so -5 steps take 1.2100 to 1.2095, and -1
    // digits make it 10, so one step takes 1 to 11.
    EXPECT_EQ(AddPriceSteps(4, -5, C(1.2100)), C(1.2095));
    EXPECT_EQ(AddPriceSteps(0, 3, C(10)), C(13));
    EXPECT_EQ(AddPriceSteps(2, 1, C(1)), C(1.01));
    EXPECT_EQ(AddPriceSteps(5, -5, C(1.2)), C(1.2)); // a step of 10^-5 rounds to nothing
    EXPECT_EQ(AddPriceSteps(-1, 1, C(1)), C(11));
    // Each operand is 10^11 ten-thousandths; their raw product 10^22 is past 2^63, about 9.2 x
    // 10^18, yet after dividing by 10^4 the result 10^18 fits.
    EXPECT_EQ(CurrProduct(C(1e7), C(1e7)), C(1e14));  // the raw product exceeds 64 bits
    EXPECT_EQ(CurrQuotient(C(1e10), C(0.0001)), C(1e14));
    EXPECT_EQ(CurrQuotient(C(5), 0), 0);
    EXPECT_EQ(CurrTimes(std::numeric_limits<Currency>::max(), 2), std::numeric_limits<Currency>::max());
    EXPECT_EQ(CurrTimes(C(-1.5), 3), C(-4.5));
    // Narrow or wide, a product and a quotient cut toward zero and stop at the ends of the range.
    EXPECT_EQ(CurrProduct(-3, 3333), 0);
    EXPECT_EQ(CurrProduct(-C(1e7), C(1e7)), -C(1e14));
    EXPECT_EQ(CurrProduct(std::numeric_limits<Currency>::min(), C(2)), std::numeric_limits<Currency>::min());
    EXPECT_EQ(CurrQuotient(-1, 3), -3333);
    EXPECT_EQ(CurrQuotient(-(Currency(1) << 62), 1), std::numeric_limits<Currency>::min());
    // 2^62 scaled by 10^4 and divided by -3 lies far below the minimum, so it stops there; min
    // times -1 has no positive counterpart, so it stops at max.
    EXPECT_EQ(CurrQuotient(Currency(1) << 62, -3), std::numeric_limits<Currency>::min());
    EXPECT_EQ(CurrTimes(std::numeric_limits<Currency>::min(), -1), std::numeric_limits<Currency>::max());
    // The 2^32 in 0x100000005 is dropped, and -7 reads back as -7 from its low 32 bits.
    EXPECT_EQ(LowInt(0x100000005LL), 5);
    EXPECT_EQ(LowInt(-7), -7);
}

} // namespace
