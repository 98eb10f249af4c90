// The quote road of the real main window: message 16 batches of 1 to 50 items through its own dispatcher into
// the market stores, N open chart windows (each with its history, on symbols the batches quote) and five quote
// tables. No event loop runs: what the batches ask to be painted is not painted here (FlowBench measures
// that). Reports items per second and the longest single batch. BM_QuoteRoadRatio reports `ratio_road`:
// batches of 50 items, a second apart, with 10 charts, five quote tables and 200 open positions, against the
// faster of two bare decodes of the same bytes (a minimal hand-written reader and the project's own codec).
// Both fail when the dispatcher did not handle every batch, or the store and the charts do not hold the last
// bids.
#include "RoadStation.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

bench::TRoadStation::TOptions RoadOptions(int charts, int positions)
{
    bench::TRoadStation::TOptions options;
    options.Charts = charts;
    options.QuotedCharts = charts;
    options.QuoteTables = 5;
    options.Positions = positions;
    return options;
}

// Arguments: items per batch, open chart windows (plus five quote tables). The batches fall in one minute,
// so the charts' live bars take them and none opens.
void BM_QuoteRoad(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    const int charts = static_cast<int>(state.range(1));
    bench::TRoadStation road(RoadOptions(charts, 0));
    if (const char* missing = road.Missing(); *missing) {
        state.SkipWithError(missing);
        return;
    }
    std::vector<TIPString> batches;
    for (int s = 0; s < bench::RoadSeeds; ++s)
        batches.push_back(bench::QuoteBatch(s, items, bench::RoadSymbolsPerMarket, bench::RoadDay));
    // The charts' first quotes open their live bars: the steady road is what is measured.
    for (const TIPString& batch : batches)
        road.Dispatch(MsgQuoteBatch, batch);
    size_t next = 0;
    double longest = 0;
    int handled = 0;
    {
        bench::TRowCount counted(road.Station->Session().Dispatcher(), MsgQuoteBatch);
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            road.Dispatch(MsgQuoteBatch, batches[next]);
            const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
            longest = std::max(longest, took.count());
            next = (next + 1) % batches.size();
        }
        handled = counted.Handled;
    }
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["longest_batch_us"] = longest;
    state.counters["batches"] = handled;
    // The last round of batches in the order they went.
    std::vector<TIPString> last(batches.begin() + static_cast<long>(next), batches.end());
    last.insert(last.end(), batches.begin(), batches.begin() + static_cast<long>(next));
    if (handled != static_cast<int>(state.iterations()))
        state.SkipWithError("the dispatcher did not handle every batch");
    else if (const std::string unquoted = road.Unquoted(last); !unquoted.empty())
        state.SkipWithError(unquoted.c_str());
}
BENCHMARK(BM_QuoteRoad)
    ->ArgsProduct({{1, 10, 50}, {0, 10, 50}})
    ->ArgNames({"items", "charts"})
    ->Unit(benchmark::kMicrosecond)
    // A fixed count: each run builds the window once.
    ->Iterations(bench::Iters(20000));

void BM_QuoteRoadRatio(benchmark::State& state)
{
    bench::TRoadStation road(RoadOptions(10, 200));
    long n = 0;
    if (!bench::SteadyRoad(state, road, n))
        return;
    bench::MeasureRoad(state, "ratio_road", road, n, 50);
    state.counters["position_profit"] = static_cast<double>(PosManager->ProfitLoss) / CurrencyScale;
}
// A fixed count: 10,000 batches a second apart stay within the symbols' trading day, where the charts take them.
BENCHMARK(BM_QuoteRoadRatio)->Unit(benchmark::kMicrosecond)->Iterations(bench::Iters(200));

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
