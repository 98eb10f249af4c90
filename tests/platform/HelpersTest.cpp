/*
 * Checks small helpers: market codes to indices, period codes to numbers and name slots, side and
 * lot-kind slots, time texts in ten styles with an hour offset, colour blending, the numeric-key
 * filter, text-to-float parsing, and saving bytes to a file. Slot numbers are pinned as they
 * stand. Mapping functions return -1 or 0 outside their range, as each case shows.
 */
#include "platform/CandleTime.h"
#include "platform/Helpers.h"
#include "platform/DateTime.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(Helpers, MarketIndexIsExactAndDefaultsToCmp)
{
    // Only the exact upper-case code maps; lower case, a leading blank, empty or longer codes all
    // give 0, the index of "CMP".
    const struct { const char* code; int market; } cases[] = {
        {"CMP", 0}, {"FX", 1}, {"CFD", 2}, {"FUT", 3}, {"INF", 4}, {"OPT", 5},
        {"fx", 0}, {"", 0}, {"OPTX", 0}, {" FX", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(MarketIndex(c.code), c.market);
    }
}

TEST(Helpers, PeriodCodesRoundTripAndNameSlots)
{
    const char* codes[] = {"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "W4"};
    for (int p = 0; p < 9; ++p) {
        EXPECT_EQ(PeriodCode(p), AnsiString(codes[p]));
        EXPECT_EQ(PeriodFromCode(codes[p]), p);
        // Name slots are 520 + p for periods 0 to 8, and -1 outside that range.
        EXPECT_EQ(PeriodNameSlot(p), 520 + p);
    }
    EXPECT_EQ(PeriodCode(9), AnsiString());
    EXPECT_EQ(PeriodNameSlot(9), -1);
    EXPECT_EQ(PeriodNameSlot(-1), -1);
    // Both lower-case "m1" and an empty code give 0.
    EXPECT_EQ(PeriodFromCode("m1"), 0);
    EXPECT_EQ(PeriodFromCode(""), 0);
    EXPECT_EQ(PeriodFromCode("W4"), 8);
}

TEST(Helpers, SideAndLotKindSlots)
{
    EXPECT_EQ(BuySellSlot(0), 73);
    EXPECT_EQ(BuySellSlot(1), 75);
    EXPECT_EQ(BuySellSlot(2), -1);
    EXPECT_EQ(LotKindSlot(true), 79);
    EXPECT_EQ(LotKindSlot(false), 80);
}

TEST(Helpers, TimeToTextStyles)
{
    const TDateTime t = EncodeDateTime(2005, 3, 14, 9, 5, 7);
    const TDateTime late = EncodeDateTime(2005, 3, 14, 22, 30, 0);
    // Styles 5, 6 and 9 give empty text. The offset is in hours and is added before formatting, so
    // 22:30 + 3 gives 01:30 on 15 Mar, and 01:00 - 2 on 1 Mar gives 28/02 23:00. The year is two
    // digits for 1999 and 2005 and three for 2105.
    const struct { const char* name; unsigned char style; TDateTime value; int offset; const char* text; } cases[] = {
        {"style0", 0, t, 0, "09:05"},
        {"style1", 1, t, 0, "09:05:07"},
        {"style2", 2, t, 0, "14/03/05 09:05:07"},
        {"style3", 3, t, 0, "14/03 09:05"},
        {"style4FiveBlanksNoLeadingZero", 4, EncodeDateTime(2005, 3, 4, 9, 5, 7), 0, "09:05:07     4 Mar 2005"},
        {"style5Empty", 5, t, 0, ""},
        {"style6Empty", 6, t, 0, ""},
        {"style7", 7, t, 0, "14 Mar 2005"},
        {"style8", 8, t, 0, "14/03/05"},
        {"style9Empty", 9, t, 0, ""},
        {"offsetWrapsTheHour", 0, late, 3, "01:30"},
        {"offsetMovesTheDay", 7, late, 3, "15 Mar 2005"},
        {"negativeOffset", 3, EncodeDateTime(2005, 3, 1, 1, 0, 0), -2, "28/02 23:00"},
        {"yearBefore2000ShowsTwoDigits", 2, EncodeDateTime(1999, 12, 31, 23, 59, 59), 0, "31/12/99 23:59:59"},
        {"year2105ShowsThreeDigits", 8, EncodeDateTime(2105, 1, 2, 0, 0, 0), 0, "02/01/105"},
        // 999 ms are dropped, never rounded into the seconds.
        {"millisecondsDropped", 1, EncodeDateTime(2005, 3, 14, 9, 5, 7, 999), 0, "09:05:07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimeToText(c.style, c.value, c.offset), AnsiString(c.text));
    }
}

TEST(Helpers, BlendColor)
{
    // Each channel moves from the first colour toward the second by amount / 255; amounts above
    // 255 give the second colour, e.g. 1000.
    EXPECT_EQ(BlendColor(0x000000, 0xFFFFFF, 128), 0x808080u);
    EXPECT_EQ(BlendColor(0x000000, 0xFFFFFF, 1000), 0xFFFFFFu);
    EXPECT_EQ(BlendColor(0x123456, 0xABCDEF, 0), 0x123456u);
    EXPECT_EQ(BlendColor(0x123456, 0xABCDEF, 255), 0xABCDEFu);
    // Channels move down as well as up: red 200 -> 100, blue 0 -> 100, halfway rounds half away from zero.
    const TColor mixed = BlendColor(0x0000C8, 0x640064, 128);
    EXPECT_EQ(mixed & 0xFF, 200u - 50u);        // 100 * 128 / 255 = 50.2 -> 50
    EXPECT_EQ((mixed >> 16) & 0xFF, 50u);
    // A system colour blends from its current value.
    EXPECT_EQ(BlendColor(clBackground, 0, 0), ColorToRGB(clBackground));
}

TEST(Helpers, FilterNumericKey)
{
    // '.' and ',' become the given separator. Digits, '+', '-' and control code 8 pass unchanged.
    // Other keys return false and are left as they were.
    const struct { char sep, key; bool ok; char after; } cases[] = {
        {',', '.', true, ','}, {'.', ',', true, '.'}, {'.', '7', true, '7'}, {'.', '-', true, '-'},
        {'.', '+', true, '+'}, {'.', 8, true, 8},     {'.', 'a', false, 'a'}, {',', 'x', false, 'x'},
        {',', ',', true, ','}, {'.', ' ', false, ' '},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sep << " " << int(c.key));
        char key = c.key;
        EXPECT_EQ(FilterNumericKey(key, c.sep), c.ok);
        EXPECT_EQ(key, c.after);
    }
}

TEST(Helpers, TextToFloat)
{
    // Either separator is taken as the decimal point; blanks around the number, a sign and an
    // exponent are accepted, while thousands separators, inf, nan, doubled signs and hex throw
    // EConvertError.
    EXPECT_DOUBLE_EQ(double(TextToFloat("1.5", ',')), 1.5);
    EXPECT_DOUBLE_EQ(double(TextToFloat("1,5", '.')), 1.5);
    EXPECT_DOUBLE_EQ(double(TextToFloat(" -2.25 ")), -2.25);
    EXPECT_DOUBLE_EQ(double(TextToFloat("+3")), 3.0);
    EXPECT_DOUBLE_EQ(double(TextToFloat("1e3")), 1000.0);
    for (const char* bad : {"1,234.5", "", "abc", "1.2.3", "inf", "nan", "--1", "0x10"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TextToFloat(bad), EConvertError);
    }
}

TEST(Helpers, SaveTextToFile)
{
    TTempHome home;
    const QString path = home.File("dump.txt");
    // Bytes are written exactly, CR LF and high bytes included; the explicit length 8 keeps the
    // string's bytes whole. The function returns 0 on success and -1 for an empty path or a
    // missing folder.
    ASSERT_EQ(SaveTextToFile(path, AnsiString("line\r\n\xE0\xE1", 8)), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), AnsiString("line\r\n\xE0\xE1", 8));
    f.close();
    ASSERT_EQ(SaveTextToFile(path, AnsiString()), 0);
    EXPECT_EQ(QFile(path).size(), 0);
    // Failures are reported instead of passing for a success.
    EXPECT_EQ(SaveTextToFile(QString(), "x"), -1);
    EXPECT_EQ(SaveTextToFile(home.File("no/such/folder/f.txt"), "x"), -1);
}
