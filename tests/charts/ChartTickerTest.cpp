#include "charts/Graph.h"
#include "ChartDoubles.h"
#include "ChartTestUtil.h"
#include "platform/Quote.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// 2024-03-04 Monday, 03-08 Friday, 03-09 Saturday, 03-10 Sunday, 03-11 Monday.
TDateTime At(int day, int hour, int minute, int second = 0)
{
    return EncodeDateTime(2024, 3, day, hour, minute, second);
}

TCandle Bar(TDateTime time, Currency open, Currency close, int volume = 3)
{
    TCandle c;
    c.Open = open;
    c.High = std::max(open, close);
    c.Low = std::min(open, close);
    c.Close = close;
    c.Volume = volume;
    c.Time = TCandleTime(time);
    return c;
}

TQuote Quote(const char* symbol, TDateTime time, Currency last, Currency high, Currency low)
{
    TQuote q;
    q.Market = 1;
    q.Symbol = symbol;
    q.Last = last;
    q.TickHigh = high;
    q.TickLow = low;
    q.Time = time;
    return q;
}

struct TEntry
{
    const char* Symbol;
    int Kind;
    int Count;
    TDateTime Time;
    Currency Open, High, Low, Close;
    int Volume;
};

struct TickerTest : ::testing::Test
{
    TFakeBreakSource Source;
    TChartEnv Env;
    std::unique_ptr<TGraph> Graph;

    TickerTest() { Env.Breaks = &Source; }
    void Make(TIntervType period, std::vector<TCandles> series)
    {
        std::vector<TChartInf> symbols;
        const char* names[] = {"EURUSD", "GBPUSD", "USDJPY", "USDCHF"};
        for (std::size_t i = 0; i < series.size(); ++i)
            symbols.emplace_back(1, names[i], names[i], int(i + 1), 4);
        Graph = std::make_unique<TGraph>(&Env, period, symbols);
        for (std::size_t i = 0; i < series.size(); ++i)
            Graph->Frames[i]->Candles = series[i];
    }
    TCandles& Series(int i) { return Graph->Frames[static_cast<std::size_t>(i)]->Candles; }
    void Expect(const std::vector<TEntry>& expected)
    {
        auto& q = Graph->Updates;
        ASSERT_EQ(q.size(), expected.size());
        for (std::size_t i = 0; i < q.size(); ++i) {
            SCOPED_TRACE(i);
            const TEntry& e = expected[i];
            const TChartInf* info = Graph->FindInfo(q[i].Handle);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->Symbol, AnsiString(e.Symbol));
            const TUpdateCandle& u = q[i].Update;
            EXPECT_EQ(u.Kind, e.Kind);
            EXPECT_EQ(u.Count, e.Count);
            EXPECT_EQ(u.Candle.Time, TCandleTime(e.Time));
            EXPECT_EQ(u.Candle.Open, e.Open);
            EXPECT_EQ(u.Candle.High, e.High);
            EXPECT_EQ(u.Candle.Low, e.Low);
            EXPECT_EQ(u.Candle.Close, e.Close);
            EXPECT_EQ(u.Candle.Volume, e.Volume);
        }
        q.clear();
    }
};

} // namespace

TEST_F(TickerTest, QuotesWidenAndOpenBars)
{
    Make(itM5, {{Bar(At(4, 10, 0), 100, 110), Bar(At(4, 10, 5), 110, 120)}});
    Graph->OnQuote(Quote("EURUSD", At(4, 10, 8, 10), 125, 126, 105));
    Expect({{"EURUSD", 0, 2, At(4, 10, 8), 110, 126, 105, 125, 4}});
    // The last bar carries its latest tick's time, seconds included.
    EXPECT_EQ(Series(0).back().Time.GetDateTime(), At(4, 10, 8, 10));

    Graph->OnQuote(Quote("EURUSD", At(4, 10, 16), 130, 131, 124));
    Expect({{"EURUSD", 1, 3, At(4, 10, 10), 125, 125, 125, 125, 0},
            {"EURUSD", 1, 4, At(4, 10, 15), 125, 125, 125, 125, 0},
            {"EURUSD", 0, 4, At(4, 10, 16), 125, 131, 124, 130, 1}});
    EXPECT_EQ(Series(0)[1].Time.GetDateTime(), At(4, 10, 5));

    // A server volume at the top of its range is not run past it by ticks.
    Series(0).back().Volume = std::numeric_limits<std::int32_t>::max();
    Graph->OnQuote(Quote("EURUSD", At(4, 10, 17), 130, 131, 124));
    EXPECT_EQ(Series(0).back().Volume, std::numeric_limits<std::int32_t>::max());
    Graph->Updates.clear();

    // A quote of an earlier period is dropped.
    Graph->OnQuote(Quote("EURUSD", At(4, 10, 3), 1, 1, 1));
    Expect({});
    EXPECT_EQ(Series(0).back().Close, 130);
}

TEST_F(TickerTest, EmptyBarsTakeTheirFirstTick)
{
    Make(itM5, {{Bar(At(4, 10, 0), 0, 0, 0)}});
    Series(0)[0].High = Series(0)[0].Low = 0;
    // A bar appended after an empty bar is empty too; the quote then opens it.
    Graph->OnQuote(Quote("EURUSD", At(4, 10, 6), 120, 122, 118));
    Expect({{"EURUSD", 1, 2, At(4, 10, 5), 0, 0, 0, 0, 0}, {"EURUSD", 0, 2, At(4, 10, 6), 120, 122, 118, 120, 1}});
}

TEST_F(TickerTest, QuoteOfAnotherSymbolOpensBarsOfEverySeries)
{
    Make(itM5, {{Bar(At(4, 10, 0), 100, 110)}, {Bar(At(4, 10, 0), 200, 210)}});
    Graph->OnQuote(Quote("USDCAD", At(4, 10, 7), 1, 1, 1));
    Expect({{"EURUSD", 1, 2, At(4, 10, 5), 110, 110, 110, 110, 0}, {"GBPUSD", 1, 2, At(4, 10, 5), 210, 210, 210, 210, 0}});
    Graph->OnQuote(Quote("GBPUSD", At(4, 10, 9), 215, 215, 209));
    Expect({{"GBPUSD", 0, 2, At(4, 10, 9), 210, 215, 209, 215, 1}});
}

TEST_F(TickerTest, ABatchTakesItsQuotesAndOpensEverySeriesToItsTime)
{
    Make(itM5, {{Bar(At(4, 10, 0), 100, 110)}, {Bar(At(4, 10, 0), 200, 210)}, {Bar(At(4, 10, 0), 300, 310)}});
    const TQuote eur = Quote("EURUSD", At(4, 10, 7), 115, 116, 109);
    const TQuote gbp = Quote("GBPUSD", At(4, 10, 7), 215, 215, 209);
    const TQuote* batch[] = {&eur, &gbp, &eur};
    Graph->OnQuotes(TCandleTime(At(4, 10, 7)), batch, 3);
    // The quoted series as quote by quote; the third one opens its bar from the batch time alone.
    Expect({{"EURUSD", 1, 2, At(4, 10, 5), 110, 110, 110, 110, 0},
            {"EURUSD", 0, 2, At(4, 10, 7), 110, 116, 109, 115, 1},
            {"GBPUSD", 1, 2, At(4, 10, 5), 210, 210, 210, 210, 0},
            {"GBPUSD", 0, 2, At(4, 10, 7), 210, 215, 209, 215, 1},
            {"EURUSD", 0, 2, At(4, 10, 7), 110, 116, 109, 115, 2},
            {"USDJPY", 1, 2, At(4, 10, 5), 310, 310, 310, 310, 0}});
    EXPECT_EQ(Series(0).back().Time.GetDateTime(), At(4, 10, 7));
}

TEST_F(TickerTest, LiveCandles)
{
    Make(itM5, {{Bar(At(4, 10, 0), 100, 110), Bar(At(4, 10, 5), 110, 120)}});
    Graph->OnCandle(1, "EURUSD", Bar(At(4, 10, 5), 111, 119, 50));
    Expect({{"EURUSD", 1, 3, At(4, 10, 10), 120, 120, 120, 120, 0}, {"EURUSD", 0, 2, At(4, 10, 5), 111, 119, 111, 119, 50}});
    EXPECT_EQ(Series(0)[1].Volume, 50);

    // A candle at a time the series does not hold (inside a gap) only opens bars, up to one past its time.
    Graph->OnCandle(1, "EURUSD", Bar(At(4, 10, 12), 1, 2));
    Expect({{"EURUSD", 1, 4, At(4, 10, 15), 120, 120, 120, 120, 0}, {"EURUSD", 1, 5, At(4, 10, 20), 120, 120, 120, 120, 0}});
    // Another symbol's candle changes nothing.
    Graph->OnCandle(1, "GBPUSD", Bar(At(4, 10, 15), 1, 2));
    Expect({});
}

TEST_F(TickerTest, MinuteTicksOverTheWeekend)
{
    Make(itM1, {{Bar(At(8, 21, 59), 100, 110)}});
    Graph->OpenBarsTo(TCandleTime(At(8, 22, 0)));
    Expect({{"EURUSD", 1, 2, At(8, 22, 0), 110, 110, 110, 110, 0}});
    Graph->OpenBarsTo(TCandleTime(At(8, 22, 1)));
    Expect({{"EURUSD", 1, 3, At(10, 21, 1), 110, 110, 110, 110, 0}});
    for (TDateTime t : {At(9, 12, 0), At(10, 20, 0), At(10, 21, 0), At(10, 21, 1)})
        Graph->OpenBarsTo(TCandleTime(t));
    Expect({});
    // The first minute after the weekend has no bar: its quotes are dropped.
    Graph->OnQuote(Quote("EURUSD", At(10, 21, 0, 30), 99, 99, 99));
    Expect({});
    Graph->OpenBarsTo(TCandleTime(At(10, 21, 2)));
    Expect({{"EURUSD", 1, 4, At(10, 21, 2), 110, 110, 110, 110, 0}});
}

TEST_F(TickerTest, DailyBarsOverTheWeekend)
{
    Make(itD1, {{Bar(At(8, 0, 0), 100, 110)}});
    Graph->OnQuote(Quote("EURUSD", At(10, 21, 0), 115, 116, 109));
    Expect({{"EURUSD", 1, 2, At(9, 0, 0), 110, 110, 110, 110, 0},
            {"EURUSD", 1, 3, At(11, 0, 0), 110, 110, 110, 110, 0},
            {"EURUSD", 0, 3, At(10, 21, 0), 110, 116, 109, 115, 1}});

    // Seen through the minute ticks instead: Saturday's bar at Saturday 00:00, Monday's at Sunday 00:00.
    Make(itD1, {{Bar(At(8, 0, 0), 100, 110)}});
    Graph->OpenBarsTo(TCandleTime(At(9, 0, 0)));
    Expect({{"EURUSD", 1, 2, At(9, 0, 0), 110, 110, 110, 110, 0}});
    Graph->OpenBarsTo(TCandleTime(At(10, 0, 0)));
    Expect({{"EURUSD", 1, 3, At(11, 0, 0), 110, 110, 110, 110, 0}});
    Graph->OnQuote(Quote("EURUSD", At(10, 21, 0), 115, 116, 109));
    Expect({});
}

TEST_F(TickerTest, NewBarsStepOverHolidays)
{
    // Tuesday 5th and Wednesday 6th are holidays: the bar after Monday's lands on the holiday's first day,
    // the next one steps over the holiday to Thursday.
    Source.Weekend = false;
    Source.AddHoliday(At(5, 0, 0), At(7, 0, 0));
    Make(itD1, {{Bar(At(4, 0, 0), 100, 110)}});
    Graph->OpenBarsTo(TCandleTime(At(8, 12, 0)));
    Expect({{"EURUSD", 1, 2, At(5, 0, 0), 110, 110, 110, 110, 0},
            {"EURUSD", 1, 3, At(7, 0, 0), 110, 110, 110, 110, 0},
            {"EURUSD", 1, 4, At(8, 0, 0), 110, 110, 110, 110, 0}});
}

TEST_F(TickerTest, MonthSeriesNeverOpensBars)
{
    Make(itW4, {{Bar(EncodeDate(2024, 2, 1), 100, 110)}});
    Graph->OpenBarsTo(TCandleTime(EncodeDate(2024, 4, 2)));
    Expect({});
    Graph->OnQuote(Quote("EURUSD", EncodeDateTime(2024, 3, 5, 10, 0, 0), 120, 121, 99));
    Expect({{"EURUSD", 0, 1, EncodeDateTime(2024, 3, 5, 10, 0, 0), 100, 121, 99, 120, 4}});
}

TEST_F(TickerTest, ClockJumpIsBounded)
{
    Source.Weekend = false;
    Make(itM1, {{Bar(At(4, 10, 0), 100, 110)}});
    // Ten years ahead: each call opens at most the bound (a quote makes two: its tick and the opening of
    // every series), and a quote that far ahead does not land in an old bar.
    const TDateTime far = EncodeDateTime(2034, 3, 4, 10, 0, 0);
    Graph->OnQuote(Quote("EURUSD", far, 1, 1, 1));
    EXPECT_EQ(Series(0).size(), std::size_t(1 + 2 * TChartTicker::MaxOpenBars));
    EXPECT_EQ(Series(0).back().Close, 110);
    EXPECT_EQ(Series(0).back().Volume, 0);
    Graph->OpenBarsTo(TCandleTime(far));
    EXPECT_EQ(Series(0).size(), std::size_t(1 + 3 * TChartTicker::MaxOpenBars));
    Graph->Updates.clear();

    // A period outside the nine has no bar length: nothing is opened.
    Make(static_cast<TIntervType>(IntervCount), {{Bar(At(4, 10, 0), 100, 110)}});
    Graph->OnQuote(Quote("EURUSD", At(4, 11, 0), 1, 1, 1));
    Graph->OpenBarsTo(TCandleTime(far));
    EXPECT_EQ(Series(0).size(), 1u);
    Expect({});

    // A symbol whose table leaves no trading minute still ends.
    Source.Extra = {TBreakTime(0, TCandleTime(0, 0), TCandleTime(10, 0)), TBreakTime(0, TCandleTime(10, 0), TCandleTime(23, 59))};
    Make(itM1, {{Bar(At(4, 9, 0), 100, 110)}});
    Graph->OpenBarsTo(TCandleTime(At(4, 9, 5)));
    EXPECT_GE(Series(0).size(), 2u);
}
