// Chart model hot paths: history decoding, candle files, and the quote fan-out into every series.
#include "charts/ChartDataDecoder.h"
#include "charts/ChartFrame.h"
#include "charts/ExtGraph.h"
#include "connection/IPString.h"
#include "platform/Quote.h"
#include "platform/DateTime.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Weekend, two sessions a day and 50 holidays.
class TBenchBreaks : public TChartBreakSource
{
public:
    void GetBreakTimes(unsigned char, const AnsiString&, TBreakTimeInf* b) override
    {
        b->AddBreak(7, TCandleTime(0, 0), TCandleTime(23, 59));
        b->AddBreak(1, TCandleTime(0, 0), TCandleTime(21, 0));
        b->AddBreak(6, TCandleTime(22, 0), TCandleTime(23, 59));
        b->AddSession(TCandleTime(8, 0), TCandleTime(12, 0));
        b->AddSession(TCandleTime(13, 0), TCandleTime(17, 30));
        b->SessionsToBreaks();
    }
    void GetHolidays(unsigned char, const AnsiString&, TBreakTimeInf* h) override
    {
        // Fifty one-day holidays a week apart, the last starting 343 days after the first.
        const TDateTime first = EncodeDate(2023, 1, 10);
        for (int i = 0; i < 50; ++i)
            h->AddBreak(0, TCandleTime(first + i * 7), TCandleTime(first + i * 7 + 1));
    }
};

constexpr int Bars = 5000;

Currency PriceAt(int i)
{
    // Always within 12000..12399; for example i=11 gives 12000 + 407 % 400 = 12007.
    return 12000 + (i * 37) % 400;
}

TIPString PlainReply()
{
    // Each bar is written as open, high, low and close (the open +7, -6, +2) and a volume of
    // 100..149, after a leading 0 byte, the first bar's time, a five-minute period and the bar
    // count.
    TIPString s;
    s.AddByte(0);
    s.AddDateTime(EncodeDateTime(2023, 1, 2, 8, 0, 0));
    s.AddDateTime(EncodeTime(0, 5, 0));
    s.AddInt(Bars);
    for (int i = 0; i < Bars; ++i) {
        const Currency p = PriceAt(i);
        s.AddCurr(p);
        s.AddCurr(p + 7);
        s.AddCurr(p - 6);
        s.AddCurr(p + 2);
        s.AddInt(100 + i % 50);
    }
    return s;
}

// The compact coding of prices with four decimals and one digit before the point.
void AddCompact(TIPString& s, std::int32_t& running, Currency price)
{
    // Codes each price against `running`, the price's hundreds carried over from the previous
    // price. First come step bytes of at most 15 (step in the high nibble, 13 for up, 14 for down)
    // until `running` reaches the target. Then one byte carries the last two digits: the units in
    // the high nibble and the tens plus one in the low nibble. Example with running 120 and price
    // 12399: one step byte 3*16+13=61, then 9*16+9+1=154.
    std::int32_t target = static_cast<std::int32_t>(price / 100);
    while (running != target) {
        const int step = std::min(15, std::abs(target - running));
        s.AddByte(static_cast<unsigned char>(step * 16 + (target > running ? 13 : 14)));
        running += target > running ? step : -step;
    }
    const int lastTwo = static_cast<int>(price % 100);
    s.AddByte(static_cast<unsigned char>((lastTwo % 10) * 16 + lastTwo / 10 + 1));
}

TIPString CompactReply()
{
    TIPString s;
    s.AddByte(1);
    s.AddDateTime(EncodeDateTime(2023, 1, 2, 8, 0, 0));
    s.AddDateTime(EncodeTime(0, 5, 0));
    s.AddInt(Bars);
    s.AddByte(2);
    s.AddByte(0);
    // Starting at 120, the hundreds of every price from PriceAt, so only PriceAt's 12399 ever
    // needs a step byte.
    std::int32_t running = 120;
    s.AddInt(running);
    for (int i = 0; i < Bars; ++i) {
        const Currency p = PriceAt(i);
        AddCompact(s, running, p);
        AddCompact(s, running, p + 7);
        AddCompact(s, running, p - 6);
        AddCompact(s, running, p + 2);
        s.AddInt(100 + i % 50);
    }
    return s;
}

void Decode(benchmark::State& state, const TIPString& reply)
{
    TBenchBreaks breaks;
    TChartDataDecoder decoder(&breaks);
    const TChartInf symbol(1, "EURUSD", "EURUSD", 1, 4);
    std::size_t bars = 0;
    for (auto _ : state) {
        // A fresh copy each iteration, since reading takes the bytes from the string.
        TIPString body = reply;
        TCandles out;
        decoder.Decode(itM5, body, out, symbol);
        bars += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    // kIsRate divides the total bars decoded by the time measured.
    state.counters["bars/s"] = benchmark::Counter(static_cast<double>(bars), benchmark::Counter::kIsRate);
}

void BM_DecodePlainReply(benchmark::State& state)
{
    Decode(state, PlainReply());
}
BENCHMARK(BM_DecodePlainReply);

void BM_DecodeCompactReply(benchmark::State& state)
{
    Decode(state, CompactReply());
}
BENCHMARK(BM_DecodeCompactReply);

TCandles ManyBars(int n)
{
    // One-minute bars from the first of January 2020, none skipped for breaks or holidays.
    TCandles bars(static_cast<std::size_t>(n));
    TCandleTime t(EncodeDate(2020, 1, 1));
    for (int i = 0; i < n; ++i) {
        TCandle& c = bars[static_cast<std::size_t>(i)];
        c.Open = PriceAt(i);
        c.High = c.Open + 7;
        c.Low = c.Open - 6;
        c.Close = c.Open + 2;
        c.Volume = i;
        c.Time = t;
        t += TCandleTime(0, 1);
    }
    return bars;
}

void BM_CandleFileSaveLoad(benchmark::State& state)
{
    QTemporaryDir home;
    TChartEnv env;
    env.Home = home.path();
    TCandles series = ManyBars(100000);
    TIntervType period = itM1;
    TChartInf symbol(1, "EURUSD", "EURUSD", 1, 4);
    TChartSaver saver(&series, &period, &symbol, &env);
    for (auto _ : state) {
        saver.Save();
        // Cleared between Save and Load so that each iteration's series is rebuilt from the file
        // just written.
        series.clear();
        saver.Load();
        benchmark::DoNotOptimize(series.data());
    }
    state.counters["bars/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 100000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CandleFileSaveLoad)->Unit(benchmark::kMillisecond);

void BM_QuoteFanOut(benchmark::State& state)
{
    TBenchBreaks breaks;
    TChartEnv env;
    env.Breaks = &breaks;
    TExtGraph chart(env);
    const char* names[] = {"EURUSD", "GBPUSD", "USDJPY", "USDCHF"};
    for (const char* n : names)
        chart.AddSymbol(TChartInf(1, n, n, 1, 4));
    const TDateTime start = EncodeDateTime(2023, 1, 3, 9, 0, 0);
    // Counting down leaves period 0 selected once every period's series holds its one seed bar at
    // the start time's period start.
    for (int p = IntervCount - 1; p >= 0; --p) {
        chart.SelectPeriod(static_cast<TIntervType>(p));
        for (const char* n : names) {
            TCandles* c = chart.GetCandles(1, n);
            TCandle bar;
            bar.Open = bar.High = bar.Low = bar.Close = 12000;
            bar.Time = TCandleTime(start).PeriodStart(p);
            c->assign(1, bar);
        }
    }
    TQuote q;
    q.Market = 1;
    std::int64_t ticks = 0;
    TDateTime now = start;
    for (auto _ : state) {
        // Each tick goes to the next of the four symbols in turn, one second after the last.
        q.Symbol = names[ticks % 4];
        q.Last = q.TickHigh = q.TickLow = PriceAt(static_cast<int>(ticks));
        now += 1.0 / 86400; // one tick a second across the sessions
        q.Time = now;
        chart.OnQuote(q);
        // The pending updates of every graph are dropped every 1024 ticks, so the run's length
        // does not grow them.
        if (++ticks % 1024 == 0)
            for (auto& g : chart.Graphs)
                g.second->Updates.clear();
    }
    state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QuoteFanOut);

} // namespace

BENCHMARK_MAIN();
