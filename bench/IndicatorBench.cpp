// Indicator computation: each of the 61 indicators over 100,000 bars, reported against a naive simple
// moving average loop over the same bars timed in the same iterations (ratio_indicator), and a live
// tick's update of the tail on 10,000 and 1,000,000 bars.
#include "charts/indicators/CandleInput.h"
#include "charts/indicators/IndicatorInf.h"
#include "charts/indicators/IndicatorStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

constexpr int Bars = 100000;
constexpr int Period = 14;

// A random walk of a four-digit quote, a few points a bar.
TCandles Walk(int count)
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> step(-12, 12), wick(0, 9), vol(50, 900);
    TCandles bars(static_cast<std::size_t>(count));
    Currency price = 12000;
    for (TCandle& c : bars) {
        c.Open = price;
        price = std::max<Currency>(100, price + step(rng));
        c.Close = price;
        c.High = std::max(c.Open, c.Close) + wick(rng);
        c.Low = std::min(c.Open, c.Close) - wick(rng);
        c.Volume = vol(rng);
    }
    return bars;
}

const TCandleInput& Input()
{
    static const TCandleInput input = [] {
        TCandleInput in;
        in.SetBars("EURUSD", Walk(Bars));
        return in;
    }();
    return input;
}

// Seconds of one pass of the textbook loop: every bar sums its window again.
double NaiveSmaSeconds()
{
    static const TSeriesValues& close = *Input().Series("EURUSD.close");
    static TSeriesValues out(close.size());
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = Period - 1; i < close.size(); ++i) {
        double s = 0;
        for (int j = 0; j < Period; ++j)
            s += close[i - static_cast<std::size_t>(j)];
        out[i] = s / Period;
    }
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The catalogue's defaults with the chart's first symbol as every source.
void AddWithDefaults(TIndicatorStore& store, int id, const AnsiString& key)
{
    store.Add(id, key);
    const TIndicatorInfo* info = FindIndicatorInfo(id);
    const char* fields[] = {".open", ".high", ".low", ".close", ".volume"};
    for (int i = 0; i <= info->LastParam; ++i) {
        const TParam& p = info->Params[static_cast<std::size_t>(i)];
        if (p.ValueKind != pvText)
            continue;
        if (p.ListKind == plSymbols)
            store.SetPropStr(key, i + 1, "EURUSD");
        else if (p.ListKind == plSeries)
            store.SetPropStr(key, i + 1, AnsiString("EURUSD") + fields[p.Default / CurrencyScale]);
        else
            store.SetPropStr(key, i + 1, "Simple");
    }
}

void BM_Indicator(benchmark::State& state)
{
    const int id = static_cast<int>(state.range(0));
    TIndicatorStore store;
    AddWithDefaults(store, id, "K");
    store.Update(Input(), Bars, 0);
    // The naive loop runs beside the indicator, turn about, and each keeps its best pass: on a shared
    // machine both then meet the same load.
    double best = 1e9, naive = 1e9;
    bool naiveFirst = false;
    for (auto _ : state) {
        if (naiveFirst)
            naive = std::min(naive, NaiveSmaSeconds());
        const auto t0 = std::chrono::steady_clock::now();
        store.Update(Input(), Bars, 0);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (!naiveFirst)
            naive = std::min(naive, NaiveSmaSeconds());
        naiveFirst = !naiveFirst;
    }
    state.SetLabel(FindIndicatorInfo(id)->Name.constData());
    state.counters["ratio_indicator"] = best / naive;
}
BENCHMARK(BM_Indicator)->DenseRange(0, TIndicatorInf::Count - 1)->Unit(benchmark::kMicrosecond);

// A tick changes the forming bar of a chart with RSI, MACD, Bollinger bands, the stochastic and CCI:
// the time follows the indicators' windows, not the length of the series.
void BM_LiveTick(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    TCandles bars = Walk(count);
    TCandleInput input;
    input.SetBars("EURUSD", bars);
    TIndicatorStore store;
    const int ids[] = {54, 19, 42, 56, 33};
    for (int id : ids)
        AddWithDefaults(store, id, "K" + AnsiString::number(id));
    store.Update(input, count, 0);
    TCandle last = bars.back();
    std::int64_t ticks = 0;
    for (auto _ : state) {
        last.Close = last.Open + (ticks++ % 7) - 3;
        last.High = std::max(last.High, last.Close);
        last.Low = std::min(last.Low, last.Close);
        input.SetBar("EURUSD", count - 1, last);
        store.Update(input, count, count - 1);
    }
    state.counters["bars"] = count;
}
BENCHMARK(BM_LiveTick)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
