// The quote road of the real main window with real chart windows open: message 16 with 50 items through the
// main window's own dispatcher into its stores and windows, with 200 open positions, three quote tables and
// 10 (`ratio_road_charts`, five of them on quoted symbols) or 50 (`ratio_road_charts50`, all on quoted
// symbols) chart windows of 5,000 bars of history each. The batches are a second apart, so they cross
// minutes and the charts open bars during the run. The reference is the faster of two bare decodes of the
// same bytes: a minimal hand-written reader and the project's own codec. No event loop runs: what the
// batches ask to be painted is not painted in these two (FlowBench measures that); the bar opening below
// draws and paints its chart.
#include "RoadStation.h"
#include "charts/ChartControlWidget.h"
#include "platform/Clock.h"
#include "platform/PaintPacer.h"

#include <QApplication>

#include <vector>

namespace {

void RoadCharts(benchmark::State& state, const char* counter, int charts, int quoted)
{
    bench::TRoadStation::TOptions options;
    options.Charts = charts;
    options.QuotedCharts = quoted;
    bench::TRoadStation road(options);
    long n = 0;
    if (!bench::SteadyRoad(state, road, n))
        return;
    const int barsBefore = road.Charts.front()->ChartData.GetBarCount();
    bench::MeasureRoad(state, counter, road, n);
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
BENCHMARK(BM_QuoteRoadCharts)->Unit(benchmark::kMicrosecond)->Iterations(bench::Iters(300));

void BM_QuoteRoadCharts50(benchmark::State& state)
{
    RoadCharts(state, "ratio_road_charts50", 50, 50);
}
BENCHMARK(BM_QuoteRoadCharts50)->Unit(benchmark::kMicrosecond)->Iterations(bench::Iters(300));

// A bar opened on a long series costs what it costs on a short one. The real main window holds one M1 chart
// and nothing else, shown at one size, of 50,000 bars or of 500. Each batch carries one quote of the chart's
// symbol a minute after the last, so every batch opens a bar, and the chart then paints as the window shown
// does: the application clock steps one beat of the screen's pace, the chart's paced repaint draws its
// picture anew (the view moves on with the new bar) and the event loop paints the window. A series that must
// grow copies itself whole, and the first bar after a history is where a series filled to the brim does so:
// every iteration opens fresh charts and times their first `Rounds` bars from there. (A batch's time opens
// the bars of every chart, so the two lengths never share a window.) `ratio_bar_open_scale` is the long
// chart's time over the short one's; `redraws_per_batch` counts the drawings of the picture in the timed
// batches, which must be one each.
void BM_BarOpenScale(benchmark::State& state)
{
    constexpr int Rounds = 20;
    using Clock = bench::TThreadClock;
    struct TRun
    {
        Clock::duration Time {};
        int Opened = 0;
        qint64 Paints = 0;
        qint64 Redraws = 0;
        QSize Size;
        const char* Fault = "";
    };
    TManualClock clock;
    clock.Ticks = 1000000;
    clock.NowValue = EncodeDateTime(2026, 12, bench::RoadDay, 10, 0, 0);
    SetAppClock(&clock);
    // A fresh window with a chart of `bars`, its first `Rounds` bars opened and painted, timed.
    const auto run = [&clock](int bars) {
        TRun r;
        bench::TRoadStation::TOptions options;
        options.Charts = 1;
        options.QuotedCharts = 1;
        options.QuoteTables = 0;
        options.Positions = 0;
        options.HistoryBars = {bars};
        bench::TRoadStation road(options);
        if (const char* missing = road.Missing(); *missing) {
            r.Fault = missing;
            return r;
        }
        TGraphForm* chart = road.Charts.front();
        TStockChartX* control = chart->ChartWidget();
        TQuoteStation& window = *road.Station;
        window.showNormal();
        window.resize(1280, 800);
        chart->Frame()->resize(600, 400);
        // The window as the shown one is between two batches: its picture drawn and painted, nothing waiting.
        const auto settle = [&clock, control] {
            for (int turn = 0; turn < 100 && control->RepaintWaiting(); ++turn) {
                control->PacedRepaint();
                if (control->RepaintWaiting())
                    clock.AdvanceMs(TPaintPacer::PaceMs);
            }
            // The drawing asked for the paint of what it changed.
            QApplication::processEvents();
            QApplication::processEvents();
        };
        settle();
        if (chart->ChartData.GetBarCount() != bars || !control->HasPicture()) {
            r.Fault = "the chart did not take its history or has no picture";
            return r;
        }
        r.Size = control->size();
        std::vector<TIPString> batches;
        for (long n = 0; n <= Rounds; ++n)
            batches.push_back(bench::RoadBatch(n, 60.0, {road.ChartSymbols.front()}, 1));
        // The batch of the history's own minute opens no bar: it comes before the timing.
        road.Dispatch(MsgQuoteBatch, batches.front());
        clock.AdvanceMs(TPaintPacer::PaceMs);
        settle();
        const int before = chart->ChartData.GetBarCount();
        const qint64 paintsBefore = control->Paints;
        const qint64 redrawsBefore = control->Redraws;
        const auto start = Clock::now();
        for (size_t b = 1; b < batches.size(); ++b) {
            clock.AdvanceMs(TPaintPacer::PaceMs);
            road.Dispatch(MsgQuoteBatch, batches[b]);
            settle();
        }
        r.Time = Clock::now() - start;
        r.Opened = chart->ChartData.GetBarCount() - before;
        r.Paints = control->Paints - paintsBefore;
        r.Redraws = control->Redraws - redrawsBefore;
        // Every timed batch opens a bar, draws the picture once and paints it, or the time is of something else.
        if (r.Opened != Rounds || r.Redraws != Rounds || r.Paints < Rounds)
            r.Fault = "a timed batch did not open a bar, draw the picture once and paint it";
        window.hide();
        return r;
    };
    Clock::duration longTime {}, shortTime {};
    int opened = 0;
    qint64 paints = 0, redraws = 0;
    bool longFirst = true;
    for (auto _ : state) {
        // Each length goes first in turn.
        const int longAt = longFirst ? 0 : 1;
        longFirst = !longFirst;
        TRun runs[2];
        for (int k = 0; k < 2; ++k)
            runs[k] = run(k == longAt ? 50000 : 500);
        for (const TRun& r : runs) {
            if (*r.Fault) {
                state.SkipWithError(r.Fault);
                SetAppClock(nullptr);
                return;
            }
            opened += r.Opened;
            paints += r.Paints;
            redraws += r.Redraws;
        }
        if (runs[0].Size != runs[1].Size) {
            state.SkipWithError("the charts are not of one size");
            SetAppClock(nullptr);
            return;
        }
        longTime += runs[longAt].Time;
        shortTime += runs[1 - longAt].Time;
    }
    const double l = std::chrono::duration<double>(longTime).count();
    const double s = std::chrono::duration<double>(shortTime).count();
    const double batches = static_cast<double>(state.iterations()) * 2 * Rounds;
    state.counters["ratio_bar_open_scale"] = s > 0 ? l / s : 0;
    state.counters["long_us"] = batches > 0 ? l * 2e6 / batches : 0;
    state.counters["short_us"] = batches > 0 ? s * 2e6 / batches : 0;
    // One each: the runs fail otherwise.
    state.counters["bars_per_batch"] = batches > 0 ? opened / batches : 0;
    state.counters["paints_per_batch"] = batches > 0 ? paints / batches : 0;
    state.counters["redraws_per_batch"] = batches > 0 ? redraws / batches : 0;
    SetAppClock(nullptr);
}
BENCHMARK(BM_BarOpenScale)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(10));

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
