/*
 * Drives TChartDataDecoder::Decode with reply bodies built byte by byte and checks the bars it
 * writes into a TCandles vector. PlainBody and CompactHeader write the heads of the two body
 * formats that the first byte selects (0 plain, 1 compact), and AddPrice and Nib append compact
 * price bytes after them. A TFakeBreakSource supplies the weekend break and the holiday ranges
 * that move bar times and drop records, and a TLogRecorder collects the decoder's log lines so
 * rejected replies can be checked. One Decoder and one Out serve every decode of a test; the size
 * checks after earlier decodes show that each decode replaces Out's contents instead of appending
 * to them.
 */
#include "charts/ChartDataDecoder.h"
#include "ChartDoubles.h"
#include "ChartTestUtil.h"
#include "connection/IPString.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// 2024-03-04 is a Monday; 03-08 Friday; 03-10 Sunday.
TDateTime At(int month, int day, int hour = 0, int minute = 0)
{
    return EncodeDateTime(2024, month, day, hour, minute, 0);
}

// One plain-format record, with its fields in the order PlainBody writes them: four Currency
// prices, then an int volume.
struct TPlainBar
{
    Currency Open, High, Low, Close;
    int Volume;
};

// Writes format byte 0, the start time, the step between bars and the count, then each bar's five
// fields. The count is written as given and need not match bars.size(), which the count tests rely
// on.
TIPString PlainBody(TDateTime start, TDateTime step, qint64 count, const std::vector<TPlainBar>& bars)
{
    TIPString s;
    s.AddByte(0);
    s.AddDateTime(start);
    s.AddDateTime(step);
    s.AddInt(count);
    for (const TPlainBar& b : bars) {
        s.AddCurr(b.Open);
        s.AddCurr(b.High);
        s.AddCurr(b.Low);
        s.AddCurr(b.Close);
        s.AddInt(b.Volume);
    }
    return s;
}

// A compact byte from its low and high nibble.
unsigned char Nib(int low, int high)
{
    // Nib(5, 7) gives 7 * 16 + 5 = 117. In the priced records below, the low nibble holds a digit
    // plus one and the high nibble the next digit, so Nib(5, 7) appends the digits 4 and 7 to the
    // running value.
    return static_cast<unsigned char>(high * 16 + low);
}

// Writes format byte 1 and the same times and count as the plain head, then one byte each for the
// decimal position and the scale, then an int that seeds the running value. Each record that
// follows is four prices of one or more bytes and an int volume.
TIPString CompactHeader(TDateTime start, TDateTime step, qint64 count, int point, int scale, int running)
{
    TIPString s;
    s.AddByte(1);
    s.AddDateTime(start);
    s.AddDateTime(step);
    s.AddInt(count);
    s.AddByte(static_cast<unsigned char>(point));
    s.AddByte(static_cast<unsigned char>(scale));
    s.AddInt(running);
    return s;
}

void AddPrice(TIPString& s, std::initializer_list<unsigned char> bytes)
{
    for (unsigned char b : bytes)
        s.AddByte(b);
}

// The daily tests step by 1, which puts each record on the next calendar day.
const TDateTime FiveMinutes = EncodeTime(0, 5, 0);
const TDateTime OneDay = 1;

struct DecoderTest : ::testing::Test
{
    TFakeBreakSource Source;
    TLogRecorder Log;
    // The decoder reads breaks and holidays from the fake source and writes its log lines through
    // the recorder's callback.
    TChartDataDecoder Decoder{&Source, Log.Fn()};
    TChartInf Symbol{1, "EURUSD", "EURUSD", 7, 4};
    TCandles Out;
};

} // namespace

TEST_F(DecoderTest, PlainBarsAreNumberedFromTheStart)
{
    TIPString body = PlainBody(At(3, 4, 10, 0), FiveMinutes, 3,
                               {{12000, 12100, 11900, 12050, 10}, {12050, 12060, 12000, 12010, 11}, {1, 0, 0, 2, 0}});
    // With a five-minute step, record i falls at start + i * 5 min, so the third bar is at 10:10.
    ASSERT_TRUE(Decoder.Decode(itM5, body, Out, Symbol));
    ASSERT_EQ(Out.size(), 3u);
    EXPECT_EQ(Out[0].Time, TCandleTime(At(3, 4, 10, 0)));
    EXPECT_EQ(Out[1].Time, TCandleTime(At(3, 4, 10, 5)));
    EXPECT_EQ(Out[2].Time, TCandleTime(At(3, 4, 10, 10)));
    EXPECT_EQ(Out[0].High, 12100);
    EXPECT_EQ(Out[1].Volume, 11);
    // Plain bars are stored as received, even incomplete ones.
    EXPECT_EQ(Out[2].Open, 1);
    EXPECT_EQ(Out[2].High, 0);
    // One decode queried the source twice: "B" then "H", each followed by the 1 and the name taken
    // from Symbol.
    EXPECT_EQ(Source.Asked, QByteArrayList({"B 1 EURUSD", "H 1 EURUSD"}));
}

TEST_F(DecoderTest, BarTimesSkipTheWeekend)
{
    // The expected times show that 21:55 on Friday is kept, that a bar which would fall at 22:00
    // on Friday moves to 21:00 on Sunday, and that a start at 05:00 on Sunday moves to 21:00 the
    // same day.
    struct Row
    {
        const char* Name;
        TDateTime Start;
        std::vector<TDateTime> Times;
    } rows[] = {
        {"start inside the Sunday break", At(3, 10, 5, 0), {At(3, 10, 21, 0), At(3, 10, 21, 5)}},
        {"step into the Friday break", At(3, 8, 21, 55), {At(3, 8, 21, 55), At(3, 10, 21, 0)}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TIPString body = PlainBody(r.Start, FiveMinutes, 2, {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}});
        ASSERT_TRUE(Decoder.Decode(itM5, body, Out, Symbol));
        ASSERT_EQ(Out.size(), r.Times.size());
        for (std::size_t i = 0; i < r.Times.size(); ++i)
            EXPECT_EQ(Out[i].Time, TCandleTime(r.Times[i]));
    }
}

TEST_F(DecoderTest, HolidayRecordsAreDropped)
{
    // With the weekend off, the holiday list is the only thing that moves or drops records.
    Source.Weekend = false;
    // Tuesday 5th to Friday 8th: records of the 5th and 6th are dropped, the 7th's record becomes a bar.
    Source.AddHoliday(At(3, 5), At(3, 8));
    TIPString body = PlainBody(At(3, 4), OneDay, 5,
                               {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}, {3, 3, 3, 3, 3}, {4, 4, 4, 4, 4}, {5, 5, 5, 5, 5}});
    ASSERT_TRUE(Decoder.Decode(itD1, body, Out, Symbol));
    // Five daily records run from the 4th to the 8th. Closes 2 and 3 (the 5th and the 6th) are
    // dropped, so three bars remain, with closes 1, 4 and 5, each on its own day.
    ASSERT_EQ(Out.size(), 3u);
    EXPECT_EQ(Out[0].Close, 1);
    EXPECT_EQ(Out[0].Time, TCandleTime(At(3, 4)));
    EXPECT_EQ(Out[1].Close, 4);
    EXPECT_EQ(Out[1].Time, TCandleTime(At(3, 7)));
    EXPECT_EQ(Out[2].Close, 5);
    EXPECT_EQ(Out[2].Time, TCandleTime(At(3, 8)));

    // Dropped compact records still move the running value: the record after the holiday reads from it.
    TIPString compact = CompactHeader(At(3, 4), OneDay, 3, 2, 0, 123);
    for (int record = 0; record < 3; ++record) {
        if (record == 1)
            AddPrice(compact, {Nib(13, 2)}); // in the dropped record: r = 125
        for (int i = 0; i < 4; ++i)
            AddPrice(compact, {Nib(5, 7)});
        compact.AddInt(1);
    }
    // Records for the 4th, 5th (dropped) and 6th: only two bars, the second at 1.2547.
    Source.HolidayList.clear();
    // The range from the 5th to the 8th kept the 7th, and in the same way the range from the 5th
    // to the 7th keeps the 6th and drops only the 5th's record.
    Source.AddHoliday(At(3, 5), At(3, 7));
    ASSERT_TRUE(Decoder.Decode(itD1, compact, Out, Symbol));
    ASSERT_EQ(Out.size(), 2u);
    EXPECT_EQ(Out[0].Close, 12347);
    EXPECT_EQ(Out[1].Close, 12547);
    EXPECT_EQ(Out[1].Time, TCandleTime(At(3, 6)));

    // A one-day holiday drops nothing.
    Source.HolidayList.clear();
    // A range one day long drops no record, so all three days stay as bars.
    Source.AddHoliday(At(3, 5), At(3, 6));
    TIPString again = PlainBody(At(3, 4), OneDay, 3, {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}, {3, 3, 3, 3, 3}});
    ASSERT_TRUE(Decoder.Decode(itD1, again, Out, Symbol));
    EXPECT_EQ(Out.size(), 3u);
}

TEST_F(DecoderTest, CompactPricesOfTheWorkedExamples)
{
    TIPString body = CompactHeader(At(3, 4, 10, 0), FiveMinutes, 2, 2, 0, 123);
    AddPrice(body, {Nib(5, 7)});             // 1.2347
    AddPrice(body, {Nib(13, 1), Nib(6, 0)}); // r = 124: 1.2450
    AddPrice(body, {Nib(15, 0), Nib(6, 0)}); // 1.2450 again, the filler byte changes nothing
    AddPrice(body, {Nib(14, 2), Nib(1, 9)}); // r = 122: 1.2209
    body.AddInt(42);
    // One record: the second and third prices are both 1.2450 because the filler byte leaves the
    // value as it was. For the close, Nib(14, 2) lowers the running value from 124 to 122, and
    // Nib(1, 9) then appends the digits 0 and 9, giving "12209", read as 1.2209.
    ASSERT_TRUE(Decoder.Decode(itM5, body, Out, Symbol));
    ASSERT_EQ(Out.size(), 1u);
    EXPECT_EQ(Out[0].Open, 12347);
    EXPECT_EQ(Out[0].High, 12450);
    EXPECT_EQ(Out[0].Low, 12450);
    EXPECT_EQ(Out[0].Close, 12209);
    EXPECT_EQ(Out[0].Volume, 42);

    // Leading zeros: scale 1 and one more zero make "00", then 0.0125; they stay for the next price.
    TIPString zeros = CompactHeader(At(3, 4, 10, 0), FiveMinutes, 1, 2, 1, 1);
    AddPrice(zeros, {Nib(11, 3), Nib(3, 5)});
    AddPrice(zeros, {Nib(3, 5)});
    AddPrice(zeros, {Nib(11, 2), Nib(3, 5)}); // one zero left: 0.125
    AddPrice(zeros, {Nib(11, 1), Nib(3, 5)}); // point one further right: 01.25
    zeros.AddInt(7);
    // Nib(3, 5) appends the digits 2 and 5 to running value 1, giving "125". Two zeros give
    // "00125", read as 0.0125 = 125 at point 2; one zero gives 0.125 = 1250; moving the point
    // right gives 1.25 = 12500.
    ASSERT_TRUE(Decoder.Decode(itM5, zeros, Out, Symbol));
    ASSERT_EQ(Out.size(), 1u);
    EXPECT_EQ(Out[0].Open, 125);
    EXPECT_EQ(Out[0].High, 125);
    EXPECT_EQ(Out[0].Low, 1250);
    EXPECT_EQ(Out[0].Close, 12500);
    EXPECT_EQ(Out[0].Volume, 7);
}

TEST_F(DecoderTest, CompactPricesAtEveryDecimalPosition)
{
    // The running value, the decimal position (before character n of the text) and the two last digits.
    struct Case { int running; int point; int first, second; Currency price; };
    const Case cases[] = {
        {0, 2, 0, 5, 500},                      // "005": 0.05
        {5, 2, 9, 9, 59900},                    // "599": 5.99
        {123, 0, 4, 5, 1235},                   // ".12345": the fifth decimal rounds up
        {123, 1, 4, 4, 1234},                   // ".12344": and down
        {123, 4, 4, 5, 1234500},                // "123.45"
        {123, 6, 4, 5, 123450000},              // "12345", no decimals
        {123, 40, 4, 5, 123450000},             // the position past the text
        {2147483647, 1, 9, 9, 2147},            // ".214748364799"
        {2147483647, 11, 9, 9, 21474836479900}, // "2147483647.99"
    };
    // Each case writes four identical prices, so open and close both equal the case's price. Last
    // case: "2147483647" + "99" has 12 characters, and the point goes before the 11th counting
    // from one, giving 2147483647.99 = 21474836479900, which is past 32 bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.running) + " at " + std::to_string(c.point));
        TIPString body = CompactHeader(At(3, 4, 10, 0), FiveMinutes, 1, c.point, 0, c.running);
        for (int i = 0; i < 4; ++i)
            AddPrice(body, {Nib(c.first + 1, c.second)});
        body.AddInt(1);
        ASSERT_TRUE(Decoder.Decode(itM5, body, Out, Symbol));
        ASSERT_EQ(Out.size(), 1u);
        EXPECT_EQ(Out[0].Open, c.price);
        EXPECT_EQ(Out[0].Close, c.price);
    }
}

TEST_F(DecoderTest, LeadingZerosFarBeyondTheDecimalPosition)
{
    // Decimal position 127, the furthest: with 130 zeros the digit 5 is the fifth decimal and rounds to
    // 0.0001; 300 zeros leave nothing of the price; taking 170 away gives 0.0001 again.
    TIPString body = CompactHeader(At(3, 4, 10, 0), FiveMinutes, 3, 127, 0, 5);
    // Appends n bytes of Nib(11, high). Per the test's comment, high 3 adds leading zeros and high
    // 2 takes them away.
    auto zeros = [&body](int n, int high) {
        for (int i = 0; i < n; ++i)
            body.AddByte(Nib(11, high));
    };
    // Each record holds four Nib(1, 0) prices, which append the digits 0 and 0 to running value 5
    // ("500"), followed by volume 1.
    auto record = [&body] {
        for (int i = 0; i < 4; ++i)
            AddPrice(body, {Nib(1, 0)});
        body.AddInt(1);
    };
    zeros(130, 3);
    record();
    zeros(170, 3);
    record();
    zeros(170, 2);
    record();
    // The zero count carries across records: 130, then 300, then 130 again, giving prices of 1, 0
    // and 1.
    ASSERT_TRUE(Decoder.Decode(itM5, body, Out, Symbol));
    ASSERT_EQ(Out.size(), 3u);
    EXPECT_EQ(Out[0].Open, 1);
    EXPECT_EQ(Out[0].Close, 1);
    EXPECT_EQ(Out[1].Open, 0);
    EXPECT_EQ(Out[1].Close, 0);
    EXPECT_EQ(Out[2].Open, 1);
    EXPECT_EQ(Out[2].Close, 1);
}

TEST_F(DecoderTest, CompactZeroPriceEmptiesTheBar)
{
    TIPString body = CompactHeader(At(3, 4, 10, 0), FiveMinutes, 1, 2, 0, 123);
    AddPrice(body, {Nib(5, 7)});
    // The zero-price byte in the second place empties all four prices of the bar, even though the
    // other three read 1.2347.
    AddPrice(body, {Nib(12, 0)});
    AddPrice(body, {Nib(5, 7)});
    AddPrice(body, {Nib(5, 7)});
    body.AddInt(3);
    ASSERT_TRUE(Decoder.Decode(itM5, body, Out, Symbol));
    ASSERT_EQ(Out.size(), 1u);
    EXPECT_EQ(Out[0].Open, 0);
    EXPECT_EQ(Out[0].High, 0);
    EXPECT_EQ(Out[0].Low, 0);
    EXPECT_EQ(Out[0].Close, 0);
}

TEST_F(DecoderTest, BadRepliesAreDroppedAndLogged)
{
    struct Row
    {
        const char* Name;
        TIPString Body;
    };
    std::vector<Row> rows;
    {
        TIPString b = PlainBody(At(3, 4, 10, 0), FiveMinutes, 2, {{1, 1, 1, 1, 1}});
        b.AddCurr(5); // a second record cut after its open
        rows.push_back({"plain record cut short", b});
    }
    {
        TIPString b = CompactHeader(At(3, 4, 10, 0), FiveMinutes, 1, 2, 0, 123);
        // Only two of the four prices are present, and no volume follows.
        AddPrice(b, {Nib(5, 7), Nib(5, 7)});
        rows.push_back({"compact record cut short", b});
    }
    {
        TIPString b = CompactHeader(At(3, 4, 10, 0), FiveMinutes, 1, 2, 0, 123);
        // Low nibble 0 sits one below the code for digit 0, so the decoder rejects it.
        AddPrice(b, {Nib(0, 7), Nib(5, 7), Nib(5, 7), Nib(5, 7)});
        b.AddInt(1);
        rows.push_back({"last byte with digit -1", b});
    }
    {
        TIPString b = CompactHeader(At(3, 4, 10, 0), FiveMinutes, 1, 2, 0, 123);
        // High nibble 10 is not a decimal digit.
        AddPrice(b, {Nib(5, 10), Nib(5, 7), Nib(5, 7), Nib(5, 7)});
        b.AddInt(1);
        rows.push_back({"last byte with digit 10", b});
    }
    {
        // A negative running value is followed by a leading-zero byte before the price.
        TIPString b = CompactHeader(At(3, 4, 10, 0), FiveMinutes, 1, 2, 0, -5);
        AddPrice(b, {Nib(11, 3), Nib(5, 7), Nib(5, 7), Nib(5, 7), Nib(5, 7)});
        b.AddInt(1);
        rows.push_back({"minus sign after a leading zero", b});
    }
    for (Row& r : rows) {
        SCOPED_TRACE(r.Name);
        Log.Lines.clear();
        // Out starts with three bars, so finding it empty afterwards shows that a failed decode
        // clears it.
        Out.assign(3, TCandle());
        EXPECT_FALSE(Decoder.Decode(itM5, r.Body, Out, Symbol));
        EXPECT_TRUE(Out.empty());
        ASSERT_EQ(Log.Lines.size(), 1);
        // Each dropped reply produces exactly one log line, naming the symbol and the period.
        EXPECT_TRUE(Log.Lines[0].startsWith("History reply of EURUSD M5 dropped")) << Log.Lines[0].constData();
    }
}

TEST_F(DecoderTest, NoBarsForZeroCountOrUnknownFormat)
{
    TIPString zero = PlainBody(At(3, 4, 10, 0), FiveMinutes, 0, {{1, 1, 1, 1, 1}});
    // A count of 0 gives no bars even though a full record follows, while a count of 1 with two
    // records gives two bars further down.
    Out.assign(2, TCandle());
    ASSERT_TRUE(Decoder.Decode(itM5, zero, Out, Symbol));
    EXPECT_TRUE(Out.empty());

    TIPString other;
    // Format byte 2 is neither plain nor compact: Decode still returns true and leaves Out
    // untouched.
    other.AddByte(2);
    other.AddInt(5);
    Out.assign(2, TCandle());
    ASSERT_TRUE(Decoder.Decode(itM5, other, Out, Symbol));
    EXPECT_EQ(Out.size(), 2u); // left as it was

    // The count is only a capacity hint, both ways: records are read to the end of the body.
    TIPString fewer = PlainBody(At(3, 4, 10, 0), FiveMinutes, 1, {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}});
    ASSERT_TRUE(Decoder.Decode(itM5, fewer, Out, Symbol));
    EXPECT_EQ(Out.size(), 2u);
    // A count of 2^60 with a single record still decodes one bar.
    TIPString huge = PlainBody(At(3, 4, 10, 0), FiveMinutes, qint64(1) << 60, {{1, 1, 1, 1, 1}});
    ASSERT_TRUE(Decoder.Decode(itM5, huge, Out, Symbol));
    EXPECT_EQ(Out.size(), 1u);
}

TEST_F(DecoderTest, DailyBarsMergeIntoMonths)
{
    // The weekend is off so the later W4 reply keeps its days on their own dates.
    Source.Weekend = false;
    struct Day
    {
        int Year, Month, Day;
        TPlainBar Bar;
    };
    struct Row
    {
        const char* Name;
        std::vector<Day> Days;
        std::vector<std::pair<TDateTime, TPlainBar>> Months;
    } rows[] = {
        {"end of January into February",
         {{2024, 1, 30, {100, 150, 90, 120, 5}}, {2024, 1, 31, {120, 170, 80, 130, 6}}, {2024, 2, 1, {130, 140, 125, 135, 7}}},
         {{EncodeDate(2024, 1, 1), {100, 170, 80, 130, 5}}, {EncodeDate(2024, 2, 1), {130, 140, 125, 135, 7}}}},
        {"a year apart",
         {{2023, 3, 15, {100, 110, 90, 105, 1}}, {2024, 3, 15, {200, 210, 190, 205, 2}}},
         {{EncodeDate(2023, 3, 1), {100, 110, 90, 105, 1}}, {EncodeDate(2024, 3, 1), {200, 210, 190, 205, 2}}}},
        {"days without a close are skipped; a day without a low keeps the close",
         {{2024, 1, 2, {0, 0, 0, 0, 0}}, {2024, 1, 3, {100, 110, 90, 105, 1}}, {2024, 1, 4, {105, 300, 0, 999, 1}}},
         {{EncodeDate(2024, 1, 1), {100, 300, 90, 105, 1}}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        // Each day is its own reply record: give the days as consecutive records from a start, one day apart,
        // by decoding them through a holiday-free calendar and rewriting the times before the merge.
        TCandles days;
        for (const Day& d : r.Days) {
            TCandle c;
            c.Open = d.Bar.Open;
            c.High = d.Bar.High;
            c.Low = d.Bar.Low;
            c.Close = d.Bar.Close;
            c.Volume = d.Bar.Volume;
            c.Time = TCandleTime(EncodeDate(d.Year, d.Month, d.Day));
            days.push_back(c);
        }
        // MergeMonths works in place. In the first row, January takes its open from the 30th, its
        // high 170 and low 80 as the extremes, its close 130 from the 31st, and its volume 5 from
        // the first day rather than the sum 11. In the third row, the all-zero 2nd is skipped, and
        // the 4th's high 300 counts but its low 0 and close 999 do not.
        TChartDataDecoder::MergeMonths(days);
        ASSERT_EQ(days.size(), r.Months.size());
        for (std::size_t i = 0; i < days.size(); ++i) {
            EXPECT_EQ(days[i].Time, TCandleTime(r.Months[i].first));
            EXPECT_EQ(days[i].Open, r.Months[i].second.Open);
            EXPECT_EQ(days[i].High, r.Months[i].second.High);
            EXPECT_EQ(days[i].Low, r.Months[i].second.Low);
            EXPECT_EQ(days[i].Close, r.Months[i].second.Close);
            EXPECT_EQ(days[i].Volume, r.Months[i].second.Volume);
        }
    }

    // Through a whole reply: W4 decodes daily bars and merges them.
    TIPString body = PlainBody(EncodeDate(2024, 1, 30), OneDay, 3,
                               {{100, 150, 90, 120, 5}, {120, 170, 80, 130, 6}, {130, 140, 125, 135, 7}});
    // W4 decodes the three days from 30 January and merges them into January and February, each
    // bar dated the first of its month.
    ASSERT_TRUE(Decoder.Decode(itW4, body, Out, Symbol));
    ASSERT_EQ(Out.size(), 2u);
    EXPECT_EQ(Out[0].Time, TCandleTime(EncodeDate(2024, 1, 1)));
    EXPECT_EQ(Out[0].Close, 130);
    EXPECT_EQ(Out[1].Time, TCandleTime(EncodeDate(2024, 2, 1)));
}

TEST_F(DecoderTest, GarbageBodiesNeverThrow)
{
    // The fixed seed makes a failing body repeat on the next run. Bodies are up to 119 bytes long,
    // and every byte is drawn from 1 to 255.
    std::mt19937 rng(12345);
    for (int i = 0; i < 500; ++i) {
        QByteArray bytes;
        const int n = static_cast<int>(rng() % 120);
        for (int k = 0; k < n; ++k)
            bytes.append(static_cast<char>(1 + rng() % 255));
        // Keep a valid head now and then so that the record loop is reached.
        TIPString body = (i % 2) ? CompactHeader(At(3, 4, 10, 0), FiveMinutes, 5, 2, 0, 123) : TIPString();
        body += TIPString(bytes);
        // Every third body is decoded as W4, so the month merge also runs on whatever was decoded.
        EXPECT_NO_THROW(Decoder.Decode(i % 3 ? itM5 : itW4, body, Out, Symbol));
    }
}
