// Quotes flowing into the real main window on screen, with its event loop running: message 16 with 50 items
// through the main window's own dispatcher, replayed at 100 messages a second of the steady clock for 2 s,
// and the event loop run on afterwards until every paint the messages asked for is done. The processor time
// of the whole process over the replay, per message, is the project's side.
// - `ratio_flow_paint`: the main window at 1,920 x 1,080 with 10 chart windows (5,000 bars of history each,
//   every one on a symbol that every message quotes) and 3 quote tables, tiled. The reference is one full
//   repaint of the main window, every window painted once, each chart drawing its whole picture as after a
//   change of its view: `QWidget::render` of the main window into a picture of its size (its `repaint`
//   does not reach the windows on its desktop, each a window of its own to the platform, so it would paint
//   little more than the menus and toolbars), the mean of five; `repaint_kept_ms` is the same repaint
//   where the charts show the pictures they keep. Each run starts half a second before a minute, so the M1
//   charts open a bar.
// - `ratio_flow_idle`: no window open, 200 open positions (the status bar's figures change with every
//   message). The reference is a bare decode of the same messages, the faster of the hand-written reader
//   and the project's codec. `loop_us` beside it is the same replay with nothing dispatched: what one
//   wake-up of the event loop costs on this machine, which every message pays.
// `messages` counts the batches the window's dispatcher handled in the measured replays; a run that handled
// fewer than it was given, or (ratio_flow_paint) in which a chart was not painted, fails.
// Left out: the socket and the frame cutting before the dispatcher, and the flush of the window's backing
// store to a display (the offscreen platform keeps it in memory).
#include "RoadStation.h"
#include "charts/ChartControlWidget.h"

#include <QApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int Rate = 100;            // messages a second
constexpr int Messages = 2 * Rate;   // two seconds
constexpr long MinuteOfMessages = 60L * Rate;

double ProcessSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Replays batches n .. n + messages - 1 in real time and returns the processor time per message. One event
// loop runs throughout and one timer wakes it for each message, as a socket would: the loop's own cost per
// wake-up is the terminal's too.
double Replay(bench::TRoadStation& road, long& n, const std::vector<std::pair<int, int>>& first, int messages = Messages,
              bool dispatch = true)
{
    std::vector<TIPString> batches;
    for (int i = 0; i < messages; ++i)
        batches.push_back(bench::RoadBatch(n + i, 1.0 / Rate, first));
    n += messages;
    QApplication::processEvents();
    const double start = ProcessSeconds();
    const Steady::time_point t0 = Steady::now();
    QEventLoop loop;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    int i = 0;
    const auto waitFor = [&](Steady::time_point due) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Steady::now()).count();
        wake.start(static_cast<int>(std::max<long long>(left, 0)));
    };
    QObject::connect(&wake, &QTimer::timeout, &loop, [&] {
        if (i == messages) {
            loop.quit();
            return;
        }
        if (dispatch)
            road.Dispatch(MsgQuoteBatch, batches[static_cast<size_t>(i)]);
        ++i;
        // After the last message the loop runs on while the last repaints wait for their pace.
        waitFor(t0 + std::chrono::milliseconds(i < messages ? i * 1000 / Rate
                                                             : messages * 1000 / Rate + 3 * TStockChartX::PaceMs));
    });
    wake.start(0);
    loop.exec();
    return (ProcessSeconds() - start) / messages;
}

void BM_FlowPaint(benchmark::State& state)
{
    bench::TRoadStation::TOptions options;
    options.Charts = 10;
    options.QuotedCharts = 10;
    bench::TRoadStation road(options);
    if (const char* missing = road.Missing(); *missing) {
        state.SkipWithError(missing);
        return;
    }
    TQuoteStation& window = *road.Station;
    window.showNormal();
    window.setGeometry(0, 0, 1920, 1080);
    window.MdiArea()->tileSubWindows();
    QApplication::processEvents();
    // Every chart takes its first quotes and keeps its picture before the runs.
    long n = MinuteOfMessages - Rate / 2;
    Replay(road, n, road.ChartSymbols);

    QImage screen(window.size(), QImage::Format_ARGB32_Premultiplied);
    double perMessage = 0, repaint = 0, repaintKept = 0;
    qint64 paints = 0, drawn = 0;
    int runs = 0, handled = 0, unpainted = 0;
    for (auto _ : state) {
        // The reference: every chart draws its whole picture, as after a change of its view; a few repaints,
        // since one is short enough for the machine's noise to move it by half.
        constexpr int Repaints = 5;
        double start = 0;
        qint64 referencePaints = 0;
        for (int r = 0; r < Repaints; ++r) {
            for (TGraphForm* chart : road.Charts) {
                chart->ChartWidget()->DropPicture();
                referencePaints -= chart->ChartWidget()->Paints;
            }
            start = ProcessSeconds();
            window.render(&screen);
            repaint += (ProcessSeconds() - start) / Repaints;
            for (TGraphForm* chart : road.Charts)
                referencePaints += chart->ChartWidget()->Paints;
        }
        if (referencePaints != Repaints * static_cast<qint64>(road.Charts.size())) {
            state.SkipWithError("the reference repaint did not paint every chart");
            return;
        }
        // A few quotes, unmeasured, and the charts keep their pictures again.
        Replay(road, n, road.ChartSymbols, Rate / 5);
        start = ProcessSeconds();
        window.render(&screen);
        repaintKept += ProcessSeconds() - start;
        // Half a second before the next minute.
        n = (n / MinuteOfMessages + 1) * MinuteOfMessages - Rate / 2;
        std::vector<qint64> chartPaints;
        for (TGraphForm* chart : road.Charts) {
            chartPaints.push_back(chart->ChartWidget()->Paints);
            drawn -= chart->ChartWidget()->DrawnArea;
        }
        {
            bench::TRowCount batches(window.Session().Dispatcher(), MsgQuoteBatch);
            perMessage += Replay(road, n, road.ChartSymbols);
            handled += batches.Handled;
        }
        for (size_t c = 0; c < road.Charts.size(); ++c) {
            const qint64 chartPainted = road.Charts[c]->ChartWidget()->Paints - chartPaints[c];
            paints += chartPainted;
            unpainted += chartPainted == 0;
            drawn += road.Charts[c]->ChartWidget()->DrawnArea;
        }
        ++runs;
    }
    // Every message handled and every chart, each quoted by every message, painted in every run: a run where
    // nothing was handled or drawn would read fast.
    if (handled != runs * Messages)
        state.SkipWithError(("the window handled " + std::to_string(handled) + " of " + std::to_string(runs * Messages) +
                             " messages").c_str());
    else if (unpainted > 0)
        state.SkipWithError("a chart was not painted while its quotes came");
    state.counters["messages"] = handled;
    state.counters["ratio_flow_paint"] = perMessage > 0 ? repaint / perMessage : 0;
    state.counters["message_us"] = runs ? perMessage / runs * 1e6 : 0;
    state.counters["repaint_ms"] = runs ? repaint / runs * 1e3 : 0;
    state.counters["repaint_kept_ms"] = runs ? repaintKept / runs * 1e3 : 0;
    // Chart paints a second, and the share of the charts' area drawn anew per paint.
    state.counters["chart_paints_per_s"] = runs ? paints / (runs * Messages / double(Rate)) : 0;
    qint64 area = 0;
    for (TGraphForm* chart : road.Charts)
        area += static_cast<qint64>(chart->ChartWidget()->width()) * chart->ChartWidget()->height();
    state.counters["drawn_share"] = paints > 0 && area > 0 ? double(drawn) / paints / (area / 10.0) : 0;
    state.counters["window_w"] = window.width();
    state.counters["window_h"] = window.height();
}
BENCHMARK(BM_FlowPaint)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(3));

void BM_FlowIdle(benchmark::State& state)
{
    bench::TRoadStation::TOptions options;
    options.Charts = 0;
    options.QuotedCharts = 0;
    options.QuoteTables = 0;
    bench::TRoadStation road(options);
    if (const char* missing = road.Missing(); *missing) {
        state.SkipWithError(missing);
        return;
    }
    if (!road.Station->Forms().Forms().empty()) {
        state.SkipWithError("a window is open");
        return;
    }
    long n = MinuteOfMessages - Rate / 2;
    Replay(road, n, {});
    double perMessage = 0, decode = 0, loop = 0;
    int runs = 0, handled = 0;
    Currency check = 0;
    for (auto _ : state) {
        const long first = n;
        {
            bench::TRowCount batches(road.Station->Session().Dispatcher(), MsgQuoteBatch);
            perMessage += Replay(road, n, {});
            handled += batches.Handled;
        }
        long bare = n;
        loop += Replay(road, bare, {}, Messages, false);
        // The bare decodes of the same messages, each of them many times over on the thread's clock.
        std::vector<TIPString> batches;
        for (long i = first; i < n; ++i)
            batches.push_back(bench::RoadBatch(i, 1.0 / Rate, {}));
        constexpr int Repeats = 50;
        double best = 0;
        for (int which = 0; which < 2; ++which) {
            const auto start = bench::TThreadClock::now();
            for (int r = 0; r < Repeats; ++r)
                for (const TIPString& b : batches)
                    check += which == 0 ? bench::RawDecode(b) : bench::CodecDecode(b);
            const double took = std::chrono::duration<double>(bench::TThreadClock::now() - start).count() /
                                (Repeats * static_cast<double>(batches.size()));
            best = which == 0 ? took : std::min(best, took);
        }
        benchmark::DoNotOptimize(check);
        decode += best;
        ++runs;
    }
    if (handled != runs * Messages)
        state.SkipWithError(("the window handled " + std::to_string(handled) + " of " + std::to_string(runs * Messages) +
                             " messages").c_str());
    state.counters["messages"] = handled;
    state.counters["ratio_flow_idle"] = perMessage > 0 ? decode / perMessage : 0;
    state.counters["message_us"] = runs ? perMessage / runs * 1e6 : 0;
    state.counters["decode_ns"] = runs ? decode / runs * 1e9 : 0;
    state.counters["loop_us"] = runs ? loop / runs * 1e6 : 0;
}
BENCHMARK(BM_FlowIdle)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(3));

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
