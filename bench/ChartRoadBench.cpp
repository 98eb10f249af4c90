// The quote road of the real main window with real chart windows open: message 16 with 50 items through the
// main window's own dispatcher into its stores and windows, with 200 open positions, three quote tables and
// 10 (`ratio_road_charts`, five of them on quoted symbols) or 50 (`ratio_road_charts50`, all on quoted
// symbols) chart windows of 5,000 bars of history each. The batches are a second apart, so they cross
// minutes and the charts open bars during the run. The reference is the faster of two bare decodes of the
// same bytes: a minimal hand-written reader and the project's own codec. No event loop runs: what the
// batches ask to be painted is not painted here (FlowBench measures that).
#include "RoadStation.h"

#include <QApplication>

#include <vector>

namespace {

void RoadCharts(benchmark::State& state, const char* counter, int charts, int quoted)
{
    constexpr int Rounds = 20;
    bench::TRoadStation::TOptions options;
    options.Charts = charts;
    options.QuotedCharts = quoted;
    bench::TRoadStation road(options);
    if (const char* missing = road.Missing(); *missing) {
        state.SkipWithError(missing);
        return;
    }
    long n = 0;
    // The charts' first quotes open their live bars: the steady road is what is measured.
    for (; n < bench::RoadSeeds; ++n)
        road.Dispatch(MsgQuoteBatch, bench::RoadBatch(n, 1.0, {}));

    std::vector<TIPString> round;
    size_t next = 0, nextRaw = 0, nextCodec = 0;
    Currency check = 0;
    const auto prepare = [&] {
        round.clear();
        for (int i = 0; i < Rounds; ++i)
            round.push_back(bench::RoadBatch(n++, 1.0, {}));
        next = nextRaw = nextCodec = 0;
    };
    const auto project = [&] { road.Dispatch(MsgQuoteBatch, round[next++]); };
    const auto reader = [&] {
        check += bench::RawDecode(round[nextRaw++]);
        benchmark::DoNotOptimize(check);
    };
    const auto codec = [&] {
        check += bench::CodecDecode(round[nextCodec++]);
        benchmark::DoNotOptimize(check);
    };
    const int barsBefore = road.Charts.front()->ChartData.GetBarCount();
    bench::MeasureRatioFaster(state, counter, Rounds, prepare, project, reader, codec);
    int bars = 0;
    for (TGraphForm* chart : road.Charts)
        bars += chart->ChartData.GetBarCount();
    state.counters["chart_bars"] = bars / static_cast<double>(road.Charts.size());
    state.counters["bars_opened_m1"] = road.Charts.front()->ChartData.GetBarCount() - barsBefore;
}

void BM_QuoteRoadCharts(benchmark::State& state)
{
    RoadCharts(state, "ratio_road_charts", 10, 5);
}
BENCHMARK(BM_QuoteRoadCharts)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_QuoteRoadCharts50(benchmark::State& state)
{
    RoadCharts(state, "ratio_road_charts50", 50, 50);
}
BENCHMARK(BM_QuoteRoadCharts50)->Unit(benchmark::kMicrosecond)->Iterations(300);

// A bar opened on a long series costs what it costs on a short one. The real main window holds two M1 charts
// and nothing else, one of 50,000 bars and one of 500; each batch carries one quote of one chart's symbol a
// minute after that chart's last, so every batch opens a bar. `ratio_bar_open_scale` is the long chart's
// time per batch over the short one's.
void BM_BarOpenScale(benchmark::State& state)
{
    constexpr int Rounds = 20;
    bench::TRoadStation::TOptions options;
    options.Charts = 5; // the periods go round M1, M5, M15, H1: the fifth is M1 again
    options.QuotedCharts = 5;
    options.QuoteTables = 0;
    options.Positions = 0;
    options.HistoryBars = {50000, 500, 500, 500, 500};
    bench::TRoadStation road(options);
    if (const char* missing = road.Missing(); *missing) {
        state.SkipWithError(missing);
        return;
    }
    TGraphForm* longChart = road.Charts.front();
    TGraphForm* shortChart = road.Charts.back();
    const std::pair<int, int> longSymbol = road.ChartSymbols.front(), shortSymbol = road.ChartSymbols.back();
    if (longChart->ChartData.GetBarCount() < 50000 || shortChart->ChartData.GetBarCount() != 500) {
        state.SkipWithError("the charts did not take their history");
        return;
    }
    using Clock = bench::TThreadClock;
    Clock::duration longTime {}, shortTime {};
    std::vector<TIPString> longRound, shortRound;
    long n = 0;
    const auto run = [&road](const std::vector<TIPString>& batches) {
        const auto start = Clock::now();
        for (const TIPString& b : batches)
            road.Dispatch(MsgQuoteBatch, b);
        return Clock::now() - start;
    };
    const int longBefore = longChart->ChartData.GetBarCount(), shortBefore = shortChart->ChartData.GetBarCount();
    bool longFirst = true;
    for (auto _ : state) {
        longRound.clear();
        shortRound.clear();
        for (int i = 0; i < Rounds; ++i, ++n) {
            longRound.push_back(bench::RoadBatch(n, 60.0, {longSymbol}, 1));
            shortRound.push_back(bench::RoadBatch(n, 60.0, {shortSymbol}, 1));
        }
        if (longFirst) {
            longTime += run(longRound);
            shortTime += run(shortRound);
        } else {
            shortTime += run(shortRound);
            longTime += run(longRound);
        }
        longFirst = !longFirst;
    }
    const double l = std::chrono::duration<double>(longTime).count();
    const double s = std::chrono::duration<double>(shortTime).count();
    const double calls = static_cast<double>(state.iterations()) * Rounds;
    state.counters["ratio_bar_open_scale"] = s > 0 ? l / s : 0;
    state.counters["long_ns"] = calls > 0 ? l * 1e9 / calls : 0;
    state.counters["short_ns"] = calls > 0 ? s * 1e9 / calls : 0;
    // Every batch must have opened a bar on its chart, or the figure measured something else.
    state.counters["bars_opened_long"] = longChart->ChartData.GetBarCount() - longBefore;
    state.counters["bars_opened_short"] = shortChart->ChartData.GetBarCount() - shortBefore;
}
BENCHMARK(BM_BarOpenScale)->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
