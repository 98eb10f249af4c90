// The chart control: its model (panels by fraction, series by name, records from 0, objects by type and
// key), the layouts of the price styles that do not follow time, and the real widget drawn offscreen.
#include "charts/ChartControlStyles.h"
#include "charts/ChartControlWidget.h"
#include "ChartTestUtil.h"
#include "platform/CandleTime.h"
#include "platform/DateTime.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Two symbols on three panels, ten records of a rising first symbol.
void FillTwoSymbols(TChartModel& m)
{
    const int p0 = m.AddChartPanel();
    for (const char* part : {".open", ".high", ".low", ".close"})
        m.AddSeries(AnsiString("EURUSD") + part, stCandle, p0);
    const int p1 = m.AddChartPanel();
    m.AddSeries("EURUSD.volume", stVolume, p1);
    const int p2 = m.AddChartPanel();
    for (const char* part : {".open", ".high", ".low", ".close"})
        m.AddSeries(AnsiString("GBPUSD") + part, stCandle, p2);
    std::vector<double> a, b;
    for (int i = 0; i < 10; ++i) {
        const double d = 2460000.5 + i / 24.0;
        a.insert(a.end(), {d, 1.0 + i * 0.01, 1.005 + i * 0.01, 0.995 + i * 0.01, 1.004 + i * 0.01, 100.0 + i});
        b.insert(b.end(), {d, 2.0, 2.01, 1.99, 2.0, 0});
    }
    m.FillChart("EURUSD", a, 1);
    m.FillChart("GBPUSD", b, 0);
    m.SetFirstLastVisibleRecord(0, 10);
}

} // namespace

TEST(ChartModel, PanelsSeriesAndRecordsFromZero)
{
    TChartModel m;
    FillTwoSymbols(m);
    EXPECT_EQ(m.PanelCount(), 3);
    EXPECT_EQ(m.GetPanelBySeriesName("GBPUSD.close"), 2);
    EXPECT_EQ(m.GetPanelBySeriesName("nothing"), -1);
    EXPECT_EQ(m.RecordCount(), 10);
    // Record 0 is the oldest bar; editing record 9 changes the newest one only.
    m.EditCandleByRecord("EURUSD", 9, 1.2, 1.3, 1.1, 1.25, 5);
    EXPECT_DOUBLE_EQ(m.Value("EURUSD.close", 9), 1.25);
    EXPECT_DOUBLE_EQ(m.Value("EURUSD.close", 8), 1.084);
    EXPECT_DOUBLE_EQ(m.Value("EURUSD.volume", 9), 5);
    EXPECT_DOUBLE_EQ(m.Value("GBPUSD.volume", 9), ChartEmptyValue);
    m.EditCandleByRecord("EURUSD", 10, 9, 9, 9, 9, 9); // past the end: nothing
    EXPECT_EQ(m.RecordCount(), 10);
    EXPECT_EQ(m.GetRecordByJDate(m.GetJDate(3)), 3);

    // A date past the last record appends one record to every series; the same date fills it in.
    const double next = m.GetJDate(9) + 1 / 24.0;
    m.AppendValue("EURUSD.close", next, 1.5);
    m.AppendValue("GBPUSD.close", next, 2.5);
    EXPECT_EQ(m.RecordCount(), 11);
    EXPECT_DOUBLE_EQ(m.Value("GBPUSD.close", 10), 2.5);
    EXPECT_DOUBLE_EQ(m.Value("EURUSD.open", 10), ChartEmptyValue);

    // Panel heights by fraction; CorrectPanelHeight keeps the sum.
    m.CorrectPanelHeight(2, 0.35);
    double sum = 0;
    for (const TChartPanel& p : m.Panels())
        sum += p.Fraction;
    EXPECT_NEAR(sum, 1.0, 1e-9);
    EXPECT_NEAR(m.Panels()[2].Fraction, 0.35, 1e-9);
    m.PlotHeight = 400;
    EXPECT_EQ(m.PanelY1(0), 0);
    EXPECT_EQ(m.PanelY2(2), 400);
    EXPECT_EQ(m.PanelY2(0), m.PanelY1(1));

    // Removing a panel takes its series along and renumbers the later ones.
    m.RemovePanel(1);
    EXPECT_EQ(m.GetPanelBySeriesName("EURUSD.volume"), -1);
    EXPECT_EQ(m.GetPanelBySeriesName("GBPUSD.close"), 1);
}

// The Julian dates of the bars lie about two seconds below the exact value: a midnight must still label
// its own day, not the one before, and a minute its own minute.
TEST(ChartModel, TimeLabelsNameTheBarsOwnDayAndMinute)
{
    const struct
    {
        const char* Name;
        int Year, Month, Day, Hour, Minute;
        const char* Date;
        const char* Time;
    } rows[] = {
        {"an ordinary Monday", 2026, 12, 14, 0, 0, "14/12/26", "00:00"},
        {"new year", 2027, 1, 1, 0, 0, "01/01/27", "00:00"},
        {"leap day", 2024, 2, 29, 0, 0, "29/02/24", "00:00"},
        {"the day after a leap day", 2024, 3, 1, 0, 0, "01/03/24", "00:00"},
        {"a century leap day", 2000, 2, 29, 0, 0, "29/02/00", "00:00"},
        {"the first of a month (monthly bars)", 2026, 11, 1, 0, 0, "01/11/26", "00:00"},
        {"the last minute of the year", 2025, 12, 31, 23, 59, "31/12/25", "23:59"},
        {"a bar in the afternoon", 2023, 6, 30, 14, 37, "30/06/23", "14:37"},
        {"far ahead", 2099, 12, 31, 0, 0, "31/12/99", "00:00"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        TChartModel m;
        const int panel = m.AddChartPanel();
        for (const char* part : {".open", ".high", ".low", ".close"})
            m.AddSeries(AnsiString("EURUSD") + part, stCandle, panel);
        const TCandleTime t(EncodeDateTime(r.Year, r.Month, r.Day, r.Hour, r.Minute, 0));
        m.FillChart("EURUSD", {t.GetJDate(), 1, 1, 1, 1, 0}, 0);
        EXPECT_EQ(CandleTimeOfJDate(m.GetJDate(0)), t);
        m.RealTimeXLabels = false;
        EXPECT_EQ(TChartRenderer::TimeLabel(m, 0).toStdString(), r.Date);
        m.RealTimeXLabels = true;
        EXPECT_EQ(TChartRenderer::TimeLabel(m, 0).toStdString(), r.Time);
    }
}

TEST(ChartModel, IndicatorLineAndTradeItems)
{
    TChartModel m;
    FillTwoSymbols(m);
    ASSERT_TRUE(m.AddIndicatorSeries(0, "EURUSD.line", 0, 0));
    m.SetIndPropStr("EURUSD.line", 1, "EURUSD.close");
    m.SetIndPropInt("EURUSD.line", 2, 1);
    EXPECT_DOUBLE_EQ(m.Value("EURUSD.line", 4), m.Value("EURUSD.close", 4));
    m.SetIndPropInt("EURUSD.line", 2, 2);
    EXPECT_DOUBLE_EQ(m.Value("EURUSD.line", 0), ChartEmptyValue);
    EXPECT_NEAR(m.Value("EURUSD.line", 1), (1.004 + 1.014) / 2, 1e-12);

    m.DrawTrendLine(0, 1.05, 0, 1.05, 40, "TradeItem 0000a");
    m.DrawTrendLine(0, 1.06, 0, 1.06, 40, "TradeItem 0001b");
    m.DrawTrendLine(0, 1.07, 0, 1.07, 40, "Online Price 0");
    m.DrawTrendLine(0, 1.08, 0, 1.08, 40, "Horline 1");
    m.ClearTradeItems();
    ASSERT_EQ(m.Objects().size(), 2u);
    EXPECT_NE(m.FindObject(otLineStudy, "Online Price 0"), nullptr);
    m.RemoveObject(otLineStudy, "Online Price 0");
    EXPECT_EQ(m.FindObject(otLineStudy, "Online Price 0"), nullptr);
}

TEST(ChartStyles, BricksColumnsTurnsAndBreaksOfASmallFixture)
{
    const std::vector<double> closes = {1.0, 1.02, 1.05, 1.04, 1.01, 0.99, 1.03, 1.06};
    struct TBrick
    {
        double Low, High;
        bool Up;
        int Record;
    };
    // Renko, box 0.02: up to 1.04 in two bricks; 0.99 is a full box below the last brick's bottom (a
    // reversal brick); 1.06 climbs two bricks again.
    const std::vector<TBrick> renko = {{1.00, 1.02, true, 1}, {1.02, 1.04, true, 2}, {1.00, 1.02, false, 5},
                                       {1.02, 1.04, true, 7}, {1.04, 1.06, true, 7}};
    const auto r = RenkoBricks(closes, 0.02);
    ASSERT_EQ(r.size(), renko.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_NEAR(r[i].Low, renko[i].Low, 1e-9) << i;
        EXPECT_NEAR(r[i].High, renko[i].High, 1e-9) << i;
        EXPECT_EQ(r[i].Up, renko[i].Up) << i;
        EXPECT_EQ(r[i].Record, renko[i].Record) << i;
    }
    // Renko down bricks after a two-box fall.
    const auto down = RenkoBricks({1.00, 1.02, 0.97}, 0.02);
    ASSERT_EQ(down.size(), 2u);
    EXPECT_TRUE(down[0].Up);
    EXPECT_FALSE(down[1].Up);
    EXPECT_NEAR(down[1].High, 1.00, 1e-9);

    // Three line break: 1.02, 1.05 new highs; 1.04, 1.01 inside; 0.99 below the three-line low 1.00;
    // 1.03 is not above the three-line high 1.05, 1.06 is.
    const auto lb = LineBreaks(closes, 3);
    const std::vector<TBrick> breaks = {{1.00, 1.02, true, 1}, {1.02, 1.05, true, 2}, {0.99, 1.02, false, 5},
                                        {1.02, 1.06, true, 7}};
    ASSERT_EQ(lb.size(), breaks.size());
    for (std::size_t i = 0; i < lb.size(); ++i) {
        EXPECT_NEAR(lb[i].Low, breaks[i].Low, 1e-9) << i;
        EXPECT_NEAR(lb[i].High, breaks[i].High, 1e-9) << i;
        EXPECT_EQ(lb[i].Up, breaks[i].Up) << i;
    }

    // Point and Figure, box 0.01, reversal 3: X from 100 to 105, O down to 99, X up to 106.
    const auto pf = PointFigureColumns(closes, 0.01, 3);
    ASSERT_EQ(pf.size(), 3u);
    EXPECT_TRUE(pf[0].Up);
    EXPECT_EQ(pf[0].LowBox, 100);
    EXPECT_EQ(pf[0].HighBox, 105);
    EXPECT_FALSE(pf[1].Up);
    EXPECT_EQ(pf[1].HighBox, 104);
    EXPECT_EQ(pf[1].LowBox, 99);
    EXPECT_TRUE(pf[2].Up);
    EXPECT_EQ(pf[2].LowBox, 100);
    EXPECT_EQ(pf[2].HighBox, 106);

    // Kagi, reversal 0.03 in price units: up to 1.05, down to 0.99, up to 1.06 (past the shoulder: thick).
    const auto k = KagiPoints(closes, 0.03, true);
    ASSERT_EQ(k.size(), 4u);
    EXPECT_NEAR(k[1].Price, 1.05, 1e-9);
    EXPECT_NEAR(k[2].Price, 0.99, 1e-9);
    EXPECT_NEAR(k[3].Price, 1.06, 1e-9);
    EXPECT_TRUE(k[3].Thick);
}

TEST(ChartWidget, DrawsCandlesVolumeAndALineAndHitsTheLine)
{
    TStockChartX chart;
    chart.resize(400, 300);
    FillTwoSymbols(chart);
    chart.DrawTrendLine(0, 1.05, 0, 1.05, 40, "Horline 1");
    chart.SetObjectColor(otLineStudy, "Horline 1", 0xFF0000); // blue
    const QImage image = chart.Picture();
    const TChartLayout l = chart.CurrentLayout();
    double max = 0, min = 0;
    TChartRenderer::PanelRange(chart, 0, l, max, min);
    // The last candle rises: its body is the up colour (green) at its middle.
    const int x9 = static_cast<int>(l.XOf(9));
    const int yBody = TChartRenderer::YOf(chart, 0, (1.09 + 1.094) / 2, max, min);
    EXPECT_EQ(QColor(image.pixel(x9, yBody)), QColor(0, 128, 0));
    // The horizontal line crosses the panel in blue.
    const int yLine = TChartRenderer::YOf(chart, 0, 1.05, max, min);
    EXPECT_EQ(QColor(image.pixel(l.Plot.left() + 3, yLine)), QColor(0, 0, 255));
    // The volume panel has a column under the last bar, background beside it.
    double vmax = 0, vmin = 0;
    TChartRenderer::PanelRange(chart, 1, l, vmax, vmin);
    const int yVol = TChartRenderer::YOf(chart, 1, 50, vmax, vmin);
    EXPECT_NE(QColor(image.pixel(x9, yVol)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(x9 + static_cast<int>(l.BarWidth / 2), yVol)), QColor(Qt::white));
    // The second symbol has its own panel below the volume.
    EXPECT_GT(chart.PanelY1(2), chart.PanelY1(1));

    // Hitting the line gives its type and key; a pixel far from it gives nothing.
    const TChartObject* hit = TChartRenderer::HitObject(chart, l, QPoint(50, yLine + 1));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Key, "Horline 1");
    EXPECT_EQ(hit->Type, otLineStudy);
    EXPECT_EQ(TChartRenderer::HitObject(chart, l, QPoint(50, yLine + 30)), nullptr);
}

TEST(ChartWidget, ALiveTickRepaintsOnlyTheLastColumnAndTheScale)
{
    TStockChartX chart;
    chart.resize(600, 300);
    FillTwoSymbols(chart);
    chart.SetYScale(0, 1.2, 0.9);
    chart.SetYScale(1, 200, 0);
    chart.SetYScale(2, 2.1, 1.9);
    chart.show();
    chart.Update();
    chart.repaint();
    QApplication::processEvents();
    chart.PaintedArea = 0;
    chart.EditCandleByRecord("EURUSD", 9, 1.09, 1.1, 1.08, 1.095, 120);
    chart.Update();
    // The change is drawn when the event loop comes round, then painted.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // A full repaint would be 600 x 300.
    EXPECT_GT(chart.PaintedArea, 0);
    EXPECT_LT(chart.PaintedArea, 600 * 300 / 3);
}

TEST(ChartWidget, SavesItsPictureAsAFile)
{
    TStockChartX chart;
    chart.resize(300, 200);
    FillTwoSymbols(chart);
    const QString file = QDir::temp().filePath(QStringLiteral("chart-picture-test.png"));
    ASSERT_TRUE(chart.SaveChartBitmap(file));
    QImage back(file);
    EXPECT_EQ(back.size(), QSize(300, 200));
    QFile::remove(file);
}

// Point and Figure with closes between box levels: an X counts only for a level the price reached going
// up, an O only for a level it fell to.
TEST(ChartStyles, PointFigureBoxesFollowTheLevelsThePriceReached)
{
    struct TCase
    {
        const char* Name;
        std::vector<double> Closes;
        std::vector<TPnFColumn> Columns; // Up, LowBox, HighBox, Record
    };
    const TCase cases[] = {
        // 9.4 is not down to 9: no reversal yet; 8.9 reaches 9; 12.0 reaches 12 three boxes above 9.
        {"ReversalNeedsTheLevelReached", {10.5, 12.7, 12.9, 9.4, 8.9, 11.2, 12.0},
         {{true, 11, 12, 1}, {false, 9, 11, 4}, {true, 10, 12, 6}}},
        // From 10.5 a fall to 9.6 reaches 10 only: one O at 10, never 9.
        {"FirstFallBetweenLevels", {10.5, 9.6, 9.2}, {{false, 10, 10, 1}}},
        // A rise from 10.5 to 10.9 reaches no new level; 11.0 does.
        {"FirstRiseBetweenLevels", {10.5, 10.9, 11.0}, {{true, 11, 11, 2}}},
        // Falling within an O column: 7.5 reaches 8, not 7.
        {"ExtendingDownStopsAboveThePrice", {10.0, 9.0, 7.5}, {{false, 8, 10, 1}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto got = PointFigureColumns(c.Closes, 1.0, 3);
        ASSERT_EQ(got.size(), c.Columns.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].Up, c.Columns[i].Up);
            EXPECT_EQ(got[i].LowBox, c.Columns[i].LowBox);
            EXPECT_EQ(got[i].HighBox, c.Columns[i].HighBox);
            EXPECT_EQ(got[i].Record, c.Columns[i].Record);
        }
    }
}

// The three volume styles draw the range differently: a solid box, a pale box behind the body, a wick.
TEST(ChartWidget, EquiVolumeShadowDiffersFromCandleVolume)
{
    auto picture = [](int style, TChartLayout& layout, int& yShadow) {
        TStockChartX chart;
        chart.resize(400, 300);
        const int p0 = chart.AddChartPanel();
        for (const char* part : {".open", ".high", ".low", ".close"})
            chart.AddSeries(AnsiString("EURUSD") + part, stCandle, p0);
        chart.AddSeries("EURUSD.volume", stVolume, chart.AddChartPanel());
        // Two rising bars of equal volume: open 1.02, close 1.04 within a range of 1.00 to 1.10.
        chart.FillChart("EURUSD", {2460000.5, 1.02, 1.10, 1.00, 1.04, 100, 2460000.6, 1.02, 1.10, 1.00, 1.04, 100}, 1);
        chart.SetFirstLastVisibleRecord(0, 2);
        chart.SetYScale(0, 1.12, 0.98);
        chart.PriceStyle = style;
        const QImage image = chart.Picture();
        layout = chart.CurrentLayout();
        double max = 0, min = 0;
        TChartRenderer::PanelRange(chart, 0, layout, max, min);
        yShadow = TChartRenderer::YOf(chart, 0, 1.08, max, min); // above the body, within the range
        return image;
    };
    TChartLayout l;
    int y = 0;
    const QImage equi = picture(5, l, y);
    const QImage shadow = picture(6, l, y);
    const QImage candle = picture(7, l, y);
    const QPoint edge(l.Plot.left() + 3, y); // the box's left side, away from the wick in the middle
    const QColor back(Qt::white), up(0, 128, 0);
    EXPECT_EQ(QColor(equi.pixel(edge)), up);
    EXPECT_EQ(QColor(candle.pixel(edge)), back);
    const QColor pale(shadow.pixel(edge));
    EXPECT_NE(pale, back);
    EXPECT_NE(pale, up);
    EXPECT_GT(pale.green(), pale.red()); // a tint of the up colour
    EXPECT_NE(shadow, candle);
}

// The Parabolic SAR is drawn as a dot at each record, not a line joining them: half-way between two
// records its colour is nowhere in the column, while at a record it is there.
TEST(ChartWidget, TheParabolicStopIsDrawnAsDots)
{
    TStockChartX chart;
    chart.resize(400, 300);
    FillTwoSymbols(chart);
    ASSERT_TRUE(chart.AddIndicatorSeries(17, "Parabolic  ", 0, 0));
    chart.SetIndPropStr("Parabolic  ", 1, "EURUSD");
    chart.SetIndPropDbl("Parabolic  ", 2, 0.02);
    chart.SetIndPropDbl("Parabolic  ", 3, 0.2);
    const QImage image = chart.Picture();
    const TChartLayout l = chart.CurrentLayout();
    const QColor sar(255, 0, 0); // the series' colour 0x0000FF
    auto columnHas = [&](int x) {
        for (int y = chart.PanelY1(0) + 16; y < chart.PanelY2(0); ++y)
            if (QColor(image.pixel(x, y)) == sar)
                return true;
        return false;
    };
    int dots = 0;
    for (int r = 3; r < 9; ++r) {
        if (chart.Value("Parabolic  ", r) == ChartEmptyValue || chart.Value("Parabolic  ", r + 1) == ChartEmptyValue)
            continue;
        SCOPED_TRACE(r);
        EXPECT_TRUE(columnHas(static_cast<int>(l.XOf(r))));
        EXPECT_FALSE(columnHas(static_cast<int>((l.XOf(r) + l.XOf(r + 1)) / 2)));
        ++dots;
    }
    EXPECT_GE(dots, 3);
}

// Renko bricks spread over the plot up to its right side, and the volume panel puts one bar under each
// brick, holding the volume of the records the brick stands for, instead of a bar per record.
// A box size far too small for the prices, typed into the style dialog or read from a damaged style file:
// Renko stops at its most bricks instead of building without end (below the prices' precision a brick
// never moved its top), and Point and Figure builds no columns instead of box numbers past an int.
TEST(ChartStyles, ABoxFarTooSmallForThePricesBuildsABoundedChart)
{
    const std::vector<double> closes = {1.0850, 1.0920, 1.0790, 1.0880};
    for (const double box : {1e-300, 1e-17, 1e-9, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -0.01}) {
        SCOPED_TRACE(box);
        EXPECT_LE(RenkoBricks(closes, box).size(), MaxStyleBoxes);
        EXPECT_TRUE(PointFigureColumns(closes, box, 3).empty());
    }
    // A box that fits the prices still draws.
    EXPECT_FALSE(RenkoBricks(closes, 0.001).empty());
    EXPECT_FALSE(PointFigureColumns(closes, 0.001, 3).empty());
}

TEST(ChartWidget, RenkoBricksSpreadOverThePlotWithTheirVolumeUnderThem)
{
    TStockChartX chart;
    chart.resize(500, 300);
    FillTwoSymbols(chart);
    chart.Symbol = "EURUSD";
    chart.SetPriceStyleParam(1, 0.02);
    chart.PriceStyle = 2;
    const QImage image = chart.Picture();
    const TChartLayout l = chart.CurrentLayout();
    const QColor up(0, 128, 0), volume(128, 128, 128);
    double vmax = 0, vmin = 0;
    TChartRenderer::PanelRange(chart, 1, l, vmax, vmin);
    const int yVolume = TChartRenderer::YOf(chart, 1, 0, vmax, vmin) - 3;
    std::vector<int> brickColumns, volumeColumns;
    for (int x = l.Plot.left(); x <= l.Plot.right(); ++x) {
        bool brick = false;
        for (int y = chart.PanelY1(0) + 16; y < chart.PanelY2(0) && !brick; ++y)
            brick = QColor(image.pixel(x, y)) == up;
        if (brick)
            brickColumns.push_back(x);
        if (QColor(image.pixel(x, yVolume)) == volume)
            volumeColumns.push_back(x);
    }
    ASSERT_FALSE(brickColumns.empty());
    ASSERT_FALSE(volumeColumns.empty());
    // Not crammed into the left of the plot: the last brick stands by the scale.
    EXPECT_GT(brickColumns.back(), l.Plot.left() + l.Plot.width() * 3 / 4);
    // Every volume bar lies under a brick (whose left pixel is its outline), and a bar holds more than one
    // record's volume.
    auto underBrick = [&](int x) {
        return std::binary_search(brickColumns.begin(), brickColumns.end(), x) ||
               std::binary_search(brickColumns.begin(), brickColumns.end(), x + 1);
    };
    for (int x : volumeColumns)
        EXPECT_TRUE(underBrick(x)) << x;
    EXPECT_GT(vmax, 109.0) << "a brick's bar sums its records";
}

namespace {

// Candles of one symbol from their closes (each opens at the close before it), on panel 0, with the
// volume on panel 1 when asked.
void FillCloses(TChartModel& m, const std::vector<double>& closes, bool volume)
{
    const int p0 = m.AddChartPanel();
    for (const char* part : {".open", ".high", ".low", ".close"})
        m.AddSeries(AnsiString("EURUSD") + part, stCandle, p0);
    if (volume)
        m.AddSeries("EURUSD.volume", stVolume, m.AddChartPanel());
    std::vector<double> values;
    for (size_t i = 0; i < closes.size(); ++i) {
        const double o = i == 0 ? closes[0] : closes[i - 1], c = closes[i];
        values.insert(values.end(), {2460000.5 + static_cast<double>(i) / 24.0, o, std::max(o, c) + 0.002,
                                     std::min(o, c) - 0.002, c, 100.0});
    }
    m.FillChart("EURUSD", values, volume ? 1 : 0);
    m.Symbol = "EURUSD";
}

// The window's scale: the highs and lows of the records in view and a margin.
void ScaleAsTheWindowDoes(TChartModel& m)
{
    const double max = m.GetVisibleMaxValue("EURUSD.high"), min = m.GetVisibleMinValue("EURUSD.low");
    m.SetYScale(0, max + (max - min) * 0.05, min - (max - min) * 0.05);
}

// Pixels of a colour in the picture outside the price panel (below it: the volume panel or the time axis).
int PixelsBelowThePricePanel(const QImage& image, const TChartModel& m, const TChartLayout& l, const QColor& colour)
{
    int n = 0;
    for (int y = m.PanelY2(0); y < image.height(); ++y)
        for (int x = l.Plot.left(); x <= l.Plot.right(); ++x)
            n += QColor(image.pixel(x, y)) == colour;
    return n;
}

} // namespace

// Bricks, columns and turns are built from the whole series, not from the records in view: with the
// window's scale taken from the last, flat records, the climb before them ran down over the volume panel.
TEST(ChartWidget, BrickStylesStayInTheirPanelAndTheScaleCoversThem)
{
    const struct
    {
        const char* Name;
        int Style;
        double Param1, Param2;
    } rows[] = {
        {"Point and Figure", 1, 0.05, 3},
        {"Renko", 2, 0.05, 0},
        {"Kagi", 3, 0.05, 1.0},
        {"Three Line Break", 4, 3, 0},
    };
    std::vector<double> closes;
    for (int i = 0; i <= 20; ++i)
        closes.push_back(1.0 + i * 0.05);
    for (int i = 0; i < 20; ++i)
        closes.push_back(2.0 + (i % 2) * 0.01);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        TStockChartX chart;
        chart.resize(500, 400);
        FillCloses(chart, closes, true);
        chart.UpColor = 0x00AA11;
        chart.DownColor = 0x1100AA;
        chart.SetFirstLastVisibleRecord(21, 41);
        ScaleAsTheWindowDoes(chart);
        chart.SetPriceStyleParam(1, r.Param1);
        chart.SetPriceStyleParam(2, r.Param2);
        chart.PriceStyle = r.Style;
        const QImage image = chart.Picture();
        const TChartLayout l = chart.CurrentLayout();
        double max = 0, min = 0;
        TChartRenderer::PanelRange(chart, 0, l, max, min);
        EXPECT_LE(min, 1.0 + 1e-9);
        EXPECT_GE(max, 2.0 - 1e-9);
        EXPECT_EQ(PixelsBelowThePricePanel(image, chart, l, ColorToQt(chart.UpColor)), 0);
        EXPECT_EQ(PixelsBelowThePricePanel(image, chart, l, ColorToQt(chart.DownColor)), 0);
    }
}

// The bands reach beyond the highs and lows, and a Darvas stop line lies below its box: with the window's
// scale from the highs and lows, the bottom band ran over the time labels and the stop line over the volume.
TEST(ChartWidget, BandsAndDarvasStopsStayInThePricePanel)
{
    std::vector<double> closes;
    for (int i = 0; i < 40; ++i)
        closes.push_back(i % 2 ? 1.1 : 1.0);
    {
        SCOPED_TRACE("Bollinger bands on a chart without volume");
        TStockChartX chart;
        chart.resize(500, 300);
        FillCloses(chart, closes, false);
        ASSERT_TRUE(chart.AddIndicatorSeries(42, "Bollinger  ", 0, 0));
        chart.SetIndPropStr("Bollinger  ", 1, "EURUSD.close");
        chart.SetIndPropInt("Bollinger  ", 2, 5);
        chart.SetIndPropInt("Bollinger  ", 3, 2);
        const TColor band = 0xCC11AA;
        for (const char* line : {"Bollinger   Top", "Bollinger  ", "Bollinger   Bottom"})
            chart.SetSeriesColor(line, band);
        chart.SetFirstLastVisibleRecord(0, 40);
        ScaleAsTheWindowDoes(chart);
        const QImage image = chart.Picture();
        const TChartLayout l = chart.CurrentLayout();
        const double bottom = chart.Value("Bollinger   Bottom", 39);
        ASSERT_LT(bottom, chart.Panels()[0].YMin);
        double max = 0, min = 0;
        TChartRenderer::PanelRange(chart, 0, l, max, min);
        EXPECT_LE(min, bottom);
        EXPECT_EQ(PixelsBelowThePricePanel(image, chart, l, ColorToQt(band)), 0);
    }
    {
        SCOPED_TRACE("a Darvas stop line over the volume panel");
        TStockChartX chart;
        chart.resize(500, 400);
        FillCloses(chart, closes, true);
        chart.DownColor = 0x1100AA; // not the stop line's red
        chart.DarvasBoxes = true;
        chart.DarvasStopPercent = 0.1;
        chart.SetFirstLastVisibleRecord(0, 40);
        ScaleAsTheWindowDoes(chart);
        const std::vector<TDarvasBox> boxes = DarvasBoxList(chart.FindSeries("EURUSD.high")->Values,
                                                            chart.FindSeries("EURUSD.low")->Values, closes);
        ASSERT_FALSE(boxes.empty());
        const QImage image = chart.Picture();
        const TChartLayout l = chart.CurrentLayout();
        double max = 0, min = 0;
        TChartRenderer::PanelRange(chart, 0, l, max, min);
        EXPECT_LE(min, boxes[0].Bottom * 0.9);
        EXPECT_EQ(PixelsBelowThePricePanel(image, chart, l, QColor(255, 0, 0)), 0);
    }
}

// A legend in its line's colour stays readable on the chart's background: pale lines ("Bollinger Bottom"
// in light yellow on white) get a darker title, dark ones on black a lighter one; a readable colour is kept.
TEST(ChartWidget, IndicatorLegendsKeepAReadableContrast)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    struct TCase
    {
        const char* Name;
        TColor Line;
        TColor Back;
        bool Kept; // a readable colour: the title is drawn in it exactly
    };
    const TCase cases[] = {
        {"light yellow on white", 0x80FFFF, 0xFFFFFF, false},
        {"pale pink on white", 0xD0C0FF, 0xFFFFFF, false},
        {"light green on white", 0x80FF80, 0xFFFFFF, false},
        {"dark blue on black", 0x400000, 0x000000, false},
        {"dark red on white", 0x0000A0, 0xFFFFFF, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TStockChartX chart;
        chart.resize(500, 400);
        FillTwoSymbols(chart);
        chart.ChartBackColor = c.Back;
        const int panel = chart.AddChartPanel();
        ASSERT_TRUE(chart.AddIndicatorSeries(0, "Bollinger Bottom", panel, 0));
        chart.SetIndPropStr("Bollinger Bottom", 1, "EURUSD.close");
        chart.SetIndPropInt("Bollinger Bottom", 2, 2);
        chart.SetSeriesColor("Bollinger Bottom", c.Line);
        const QImage image = chart.Picture();
        const TChartLayout l = chart.CurrentLayout();
        const QColor back = ColorToQt(c.Back);
        double best = 1;
        bool exact = false;
        for (int y = chart.PanelY1(panel) + 2; y < chart.PanelY1(panel) + 15; ++y)
            for (int x = l.Plot.left(); x < l.Plot.left() + 120; ++x) {
                const QColor pixel(image.pixel(x, y));
                best = std::max(best, contrast(pixel, back));
                exact = exact || pixel == ColorToQt(c.Line);
            }
        EXPECT_GE(best, 4.5) << "the title's strongest pixel";
        if (c.Kept) {
            EXPECT_TRUE(exact);
        }
    }
}
