// Chart redraw on an offscreen 1920x1080 picture.
// ratio_redraw: a full redraw of 2,000 visible candles, their volume and three lines, against a bare
//   QPainter loop drawing the same rectangles, wicks and polylines (goal: at most 2).
// ratio_scale: the redraw of a 1,000,000-bar series scrolled to its end against that of a 10,000-bar one
//   (goal: at most 1.2; the cost follows the visible records only).
// repaint_share: the share of the control a live tick of the last bar repaints (column and scale only), each
//   tick painted before the next; paints_per_tick counts the paints.
#include "BenchSupport.h"
#include "charts/ChartControlRender.h"
#include "charts/ChartControlWidget.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int Visible = 2000;

void Fill(TChartModel& m, int bars)
{
    m.RemoveAllSeries();
    const int p0 = m.AddChartPanel();
    for (const char* part : {".open", ".high", ".low", ".close"})
        m.AddSeries(AnsiString("EURUSD") + part, stCandle, p0);
    for (const char* line : {"MA1", "MA2", "MA3"}) {
        m.AddSeries(line, stLine, p0);
        m.SetSeriesColor(line, 0xFF0000);
    }
    const int p1 = m.AddChartPanel();
    m.AddSeries("EURUSD.volume", stVolume, p1);
    std::vector<double> v(6 * static_cast<std::size_t>(bars));
    for (int i = 0; i < bars; ++i) {
        const double base = 1.08 + 0.01 * std::sin(i / 50.0) + 0.002 * std::sin(i / 3.0);
        double* s = &v[6 * static_cast<std::size_t>(i)];
        s[0] = 2460000.5 + i / 1440.0;
        s[1] = base;
        s[2] = base + 0.0015;
        s[3] = base - 0.0012;
        s[4] = base + ((i % 3) - 1) * 0.0008;
        s[5] = 10 + i % 40;
    }
    m.FillChart("EURUSD", v, 1);
    m.SetFirstLastVisibleRecord(bars - Visible, bars);
    // The lines as plain series: their values are computed elsewhere.
    auto& series = const_cast<std::vector<TChartSeries>&>(m.Series());
    for (TChartSeries& s : series)
        if (s.Type == stLine)
            for (int i = 0; i < bars; ++i)
                s.Values[i] = v[6 * static_cast<std::size_t>(i) + 4] + (s.Name == "MA1" ? 0.001 : s.Name == "MA2" ? 0 : -0.001);
    const TChartLayout l = TChartRenderer::Layout(m, QSize(Width, Height));
    for (int panel = 0; panel < 2; ++panel) {
        double max = 0, min = 0;
        TChartRenderer::PanelRange(m, panel, l, max, min);
        m.SetYScale(panel, max, min);
    }
}

double Seconds(const std::function<void()>& fn, int rounds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RedrawRatio(benchmark::State& state)
{
    TChartModel m;
    Fill(m, Visible);
    QImage image(Width, Height, QImage::Format_RGB32);
    const TChartLayout l = TChartRenderer::Layout(m, image.size());
    if (l.End - l.First != Visible) {
        state.SkipWithError("the chart does not lay out every visible bar");
        return;
    }

    // The same shapes, placed once: what a bare loop would draw.
    std::vector<QRect> bodies, volumes;
    std::vector<QLine> wicks;
    std::vector<QPolygonF> lines(3);
    double max = 0, min = 0, vmax = 0, vmin = 0;
    TChartRenderer::PanelRange(m, 0, l, max, min);
    TChartRenderer::PanelRange(m, 1, l, vmax, vmin);
    const int half = static_cast<int>(l.BarWidth * 0.35);
    for (int r = l.First; r < l.End; ++r) {
        const int x = static_cast<int>(l.XOf(r));
        auto y = [&](double v) { return TChartRenderer::YOf(m, 0, v, max, min); };
        const double o = m.Value("EURUSD.open", r), c = m.Value("EURUSD.close", r);
        wicks.emplace_back(x, y(m.Value("EURUSD.high", r)), x, y(m.Value("EURUSD.low", r)));
        bodies.emplace_back(x - half, y(std::max(o, c)), 2 * half + 1, std::max(1, std::abs(y(o) - y(c))));
        const int vy = TChartRenderer::YOf(m, 1, m.Value("EURUSD.volume", r), vmax, vmin);
        volumes.emplace_back(x - half, vy, 2 * half + 1, TChartRenderer::YOf(m, 1, 0, vmax, vmin) - vy);
        int k = 0;
        for (const char* line : {"MA1", "MA2", "MA3"})
            lines[k++].append(QPointF(l.XOf(r), y(m.Value(line, r))));
    }

    auto project = [&] {
        QPainter p(&image);
        TChartRenderer::Paint(m, l, p);
    };
    auto reference = [&] {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        p.setPen(Qt::darkGreen);
        for (const QLine& w : wicks)
            p.drawLine(w);
        p.setPen(Qt::NoPen);
        for (std::size_t i = 0; i < bodies.size(); ++i)
            p.fillRect(bodies[i], i % 2 ? Qt::red : Qt::darkGreen);
        for (const QRect& v : volumes)
            p.fillRect(v, Qt::gray);
        p.setPen(Qt::blue);
        for (const QPolygonF& line : lines)
            p.drawPolyline(line);
    };
    double pt = 0, rt = 0;
    for (auto _ : state) {
        pt += Seconds(project, 3);
        rt += Seconds(reference, 3);
    }
    state.counters["ratio_redraw"] = rt > 0 ? pt / rt : 0;
    state.counters["redraw_ms"] = pt * 1000 / (3.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RedrawRatio)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(20));

void BM_ScaleRatio(benchmark::State& state)
{
    TChartModel big, small;
    Fill(big, 1000000);
    Fill(small, 10000);
    QImage image(Width, Height, QImage::Format_RGB32);
    const TChartLayout lb = TChartRenderer::Layout(big, image.size());
    const TChartLayout ls = TChartRenderer::Layout(small, image.size());
    if (lb.End - lb.First != Visible || ls.End - ls.First != Visible) {
        state.SkipWithError("a chart does not lay out every visible bar");
        return;
    }
    double bt = 0, st = 0;
    for (auto _ : state) {
        bt += Seconds([&] {
            QPainter p(&image);
            TChartRenderer::Paint(big, lb, p);
        }, 3);
        st += Seconds([&] {
            QPainter p(&image);
            TChartRenderer::Paint(small, ls, p);
        }, 3);
    }
    state.counters["ratio_scale"] = st > 0 ? bt / st : 0;
}
BENCHMARK(BM_ScaleRatio)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(20));

// A live tick on the real control: only the last bar's column and the scale are painted again.
void BM_LiveTickRepaint(benchmark::State& state)
{
    TStockChartX chart;
    chart.resize(Width, Height);
    Fill(chart, Visible);
    chart.show();
    chart.Update();
    chart.repaint();
    QApplication::processEvents();
    qint64 painted = 0, paints = 0;
    double close = 1.08;
    for (auto _ : state) {
        chart.PaintedArea = 0;
        const qint64 paintsBefore = chart.Paints;
        close = close > 1.0805 ? 1.0795 : close + 0.0001;
        chart.EditCandleByRecord("EURUSD", Visible - 1, 1.08, 1.081, 1.079, close, 30);
        chart.Update();
        // Until the tick is painted, however many turns of the event loop that takes: a tick not yet painted
        // would count as nothing repainted.
        const QDeadlineTimer deadline(bench::TerminalWaitMs);
        do
            QApplication::processEvents();
        while (chart.Paints == paintsBefore && !deadline.hasExpired());
        if (chart.Paints == paintsBefore) {
            state.SkipWithError("a live tick was not painted");
            break;
        }
        paints += chart.Paints - paintsBefore;
        painted += chart.PaintedArea;
    }
    const double ticks = static_cast<double>(state.iterations());
    state.counters["repaint_share"] = static_cast<double>(painted) / (ticks * Width * Height);
    state.counters["paints_per_tick"] = static_cast<double>(paints) / ticks;
}
BENCHMARK(BM_LiveTickRepaint)->Unit(benchmark::kMicrosecond)->Iterations(bench::Iters(200));

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
