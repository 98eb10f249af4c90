// Currency texts of quote rows, specifications (fixed decimals) and DDE items (shortest form).
#include "platform/CurrencyText.h"

#include <gtest/gtest.h>

// Values are in ten-thousandths: 12345 is 1.2345. The fixed form rounds half away from zero to
// Digits places, e.g. 12355 at 3 gives 1.2355 and then 1.236. The general form is the shortest
// text, without trailing zeros. A value of -4 at 2 places rounds to 0.00 and loses its sign.
TEST(CurrencyText, FixedAndGeneralForms)
{
    struct Case
    {
        const char* Fault;
        Currency Value;
        int Digits;
        const char* Fixed;
        const char* General;
    } cases[] = {
        {"four decimals as stored", 12345, 4, "1.2345", "1.2345"},
        {"padding beyond four decimals", 12345, 5, "1.23450", "1.2345"},
        {"rounding half away from zero", 12355, 3, "1.236", "1.2355"},
        {"negative rounding mirrors positive", -12355, 3, "-1.236", "-1.2355"},
        {"no decimals", 125000, 0, "13", "12.5"},
        {"trailing zeros go in the general form", 2250000, 2, "225.00", "225"},
        {"zero", 0, 2, "0.00", "0"},
        {"below one unit keeps its leading zero", -5, 4, "-0.0005", "-0.0005"},
        {"a negative that rounds to zero has no sign", -4, 2, "0.00", "-0.0004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fault);
        EXPECT_EQ(CurrToFixed(c.Value, c.Digits), c.Fixed);
        EXPECT_EQ(CurrToGeneral(c.Value), c.General);
    }
}
