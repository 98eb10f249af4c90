// The thirteen drawing tools on the real chart control, offscreen: a point of each tool's construction
// selects the study and a point off it does not; a drag of the second anchor moves that anchor alone, a
// drag of the body moves both; and a study drawn with the mouse (press, drag, release) is reported.
#include "charts/ChartControlWidget.h"
#include "charts/StudyDB.h"
#include "charts/drawings/DrawingTools.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Time of record 0. Each later record is one unit on (Day0 + i), which matches the increment of 1
// set in the constructor.
constexpr double Day0 = 2461000.5;

double Close(int i)
{
    return 1.1 + 0.001 * i + 0.003 * std::sin(i * 0.7);
}

// A shown chart control of 100 candles on panel 0, with helpers that turn a record and price into
// a pixel, hit-test a pixel and send mouse events to the control.
struct TControl
{
    TStockChartX Chart;

    TControl()
    {
        Chart.AddChartPanel();
        for (const char* part : {".open", ".high", ".low", ".close"})
            Chart.AddSeries(AnsiString("EURUSD") + part, stCandle, 0);
        std::vector<double> values;
        for (int i = 0; i < 100; ++i) {
            const double c = Close(i);
            // Six values per record, in this order: the time, c as the open, a high 0.002 above, a
            // low 0.002 below, c as the close, and a constant 10.
            values.insert(values.end(), {Day0 + i, c, c + 0.002, c - 0.002, c, 10.0});
        }
        Chart.FillChart("EURUSD", values, 0);
        Chart.SetIncJTime(1);
        // All 100 records are visible, so records 0..99 spread across the panel's width.
        Chart.SetFirstLastVisibleRecord(0, 100);
        // A fixed scale: the pixels of a price do not move while objects are dragged.
        Chart.SetYScale(0, 1.25, 1.05);
        Chart.resize(900, 520);
        Chart.show();
        // Lets the resize and show take effect before the tests read the control's layout.
        QApplication::processEvents();
    }
    // Builds the drawing frame of panel 0 from the price range that PanelRange writes into max and
    // min.
    TDrawingFrame Frame(const TChartLayout& l)
    {
        double max = 0, min = 0;
        TChartRenderer::PanelRange(Chart, 0, l, max, min);
        return TDrawingFrame {Chart, l, 0, max, min};
    }
    QPoint At(int record, double value)
    {
        const TChartLayout l = Chart.CurrentLayout();
        const TDrawingFrame f = Frame(l);
        // Rounds to the nearest pixel, so a point handed to Hit or Drag is at most half a pixel
        // off the exact record and price.
        return QPoint(static_cast<int>(std::lround(f.X(record))), static_cast<int>(std::lround(f.Y(value))));
    }
    const TChartObject* Hit(const QPoint& at)
    {
        // Returns null where no object lies under the pixel.
        return TChartRenderer::HitObject(Chart, Chart.CurrentLayout(), at);
    }
    void Mouse(QEvent::Type type, const QPoint& at, Qt::MouseButtons held)
    {
        // A press or release names LeftButton as the button that changed, while a move names none.
        // The buttons still down come from held in every case.
        QMouseEvent e(type, QPointF(at), QPointF(Chart.mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&Chart, &e);
    }
    // Press, a move to the midpoint, a move to the target, then release. With from equal to to
    // this is a plain click.
    void Drag(const QPoint& from, const QPoint& to)
    {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
};

// The highest high and lowest low over records 20..50, and the least-squares line of the closes there.
void Range(double& high, double& low)
{
    // Start outside any price so the first record sets both bounds.
    high = -1e9;
    low = 1e9;
    for (int i = 20; i <= 50; ++i) {
        high = std::max(high, Close(i) + 0.002);
        low = std::min(low, Close(i) - 0.002);
    }
}

// Least-squares line of the closes over records 20..50: b is the slope and (sy − b·sx)/n the
// intercept. Here n = 31 and sx = 1085, so the mean record is 35 and RegressionAt(35) equals the
// mean close.
double RegressionAt(int record)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 20; i <= 50; ++i) {
        n += 1;
        sx += i;
        sy += Close(i);
        sxx += i * i;
        sxy += i * Close(i);
    }
    const double b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return (sy - b * sx) / n + b * record;
}

// Anchors of every study: record 20 at 1.10, record 50 at 1.20.
constexpr int R1 = 20, R2 = 50;
constexpr double V1 = 1.10, V2 = 1.20;

struct TToolCase
{
    int Type;
    const char* Name;
    // A point of the construction, and one off it, as record and price.
    std::function<std::pair<int, double>()> On;
    // Evaluated only when a test calls them. Cases() captures high, low and move by value.
    std::function<std::pair<int, double>()> Off;
};

std::vector<TToolCase> Cases()
{
    // move is V2 − V1 = 0.10.
    const double move = V2 - V1;
    double high = 0, low = 0;
    Range(high, low);
    // Worked points: SpeedLines is on at record 50, 1.1333 and off at 1.1167. GannFan is on at
    // 1.15 and off at 1.142. FibonacciFan is on at 1.1618 and off at 1.156. Retracements are on at
    // record 35, 1.1382 and off at 1.13. TimeZone is on at record 80 and off at 60. Ellipse and
    // Rectangle are on at the top edge, 1.20, and off at the centre, 1.15.
    return {
        {stEllipse, "Ellipse", [] { return std::make_pair(35, V2); }, [] { return std::make_pair(35, 1.15); }},
        {stRectangle, "Rectangle", [] { return std::make_pair(35, V2); }, [] { return std::make_pair(35, 1.15); }},
        {stTrendLine, "TrendLine", [] { return std::make_pair(35, 1.15); }, [] { return std::make_pair(35, 1.12); }},
        {stSpeedLines, "SpeedLines", [=] { return std::make_pair(R2, V1 + move / 3); },
         [=] { return std::make_pair(R2, V1 + move / 6); }},
        {stGannFan, "GannFan", [=] { return std::make_pair(R2, V1 + move / 2); },
         [=] { return std::make_pair(R2, V1 + move * 0.42); }},
        {stFibonacciArcs, "FibonacciArcs",
         [] { return std::make_pair(35, 1.15); }, // the middle arc passes the trend line's middle
         [] { return std::make_pair(R1, V2); }},
        {stFibonacciFan, "FibonacciFan", [=] { return std::make_pair(R2, V2 - move * 0.382); },
         [=] { return std::make_pair(R2, V2 - move * 0.44); }},
        {stFibonacciRetracements, "FibonacciRetracements", [=] { return std::make_pair(35, V2 - move * 0.618); },
         [=] { return std::make_pair(35, V2 - move * 0.7); }},
        {stFibonacciTimeZone, "FibonacciTimeZone", [] { return std::make_pair(R1 + 2 * (R2 - R1), 1.15); }, // the third line: 0, 1, 2 units on
         [] { return std::make_pair(R1 + 40, 1.15); }},
        {stTironeLevels, "TironeLevels", [=] { return std::make_pair(35, (high + low) / 2); },
         [=] { return std::make_pair(35, high - (high - low) / 6); }},
        {stQuadrantLines, "QuadrantLines", [=] { return std::make_pair(35, low + (high - low) / 4); },
         [=] { return std::make_pair(35, low + (high - low) * 3 / 8); }},
        {stRaffRegression, "RaffRegression", [] { return std::make_pair(35, RegressionAt(35)); },
         [] { return std::make_pair(35, RegressionAt(35) + 0.002); }},
        {stErrorChannel, "ErrorChannel", [] { return std::make_pair(35, RegressionAt(35)); },
         [] { return std::make_pair(35, RegressionAt(35) - 0.002); }},
    };
}

} // namespace

// Walks every type below StudyTypeCount, and expects index 13 to have no tool.
TEST(DrawingTools, EveryStudyTypeHasItsOwnTool)
{
    for (int type = 0; type < StudyTypeCount; ++type) {
        const TDrawingTool* tool = StudyTool(type);
        ASSERT_NE(tool, nullptr) << type;
        EXPECT_EQ(tool->StudyType, type);
    }
    EXPECT_EQ(StudyTool(13), nullptr);
}

TEST(DrawingTools, AClickOnTheConstructionSelectsAndDragsMoveAnAnchorOrTheWhole)
{
    for (const TToolCase& c : Cases()) {
        // A fresh control per case, so no earlier study or selection is left on the chart.
        TControl t;
        t.Chart.DrawStudy(c.Type, 0, V1, R1, V2, R2, "Study 1");
        t.Chart.SetObjectWeight(otLineStudy, "Study 1", 1);
        const auto [onR, onV] = c.On();
        const auto [offR, offV] = c.Off();
        const TChartObject* hit = t.Hit(t.At(onR, onV));
        ASSERT_NE(hit, nullptr) << c.Name;
        EXPECT_EQ(hit->Key, "Study 1");
        // The off point must miss every object, not just this study.
        EXPECT_EQ(t.Hit(t.At(offR, offV)), nullptr) << c.Name;

        // A click selects it; then its second anchor, held and moved five bars on: the first stays.
        AnsiString clicked;
        t.Chart.OnItemLeftClick = [&](const AnsiString& key, int) { clicked = key; };
        // A drag to the same point is a click: it selects the study and fires OnItemLeftClick.
        t.Drag(t.At(onR, onV), t.At(onR, onV));
        EXPECT_EQ(t.Chart.SelectedKey, "Study 1") << c.Name;
        EXPECT_EQ(clicked, "Study 1") << c.Name;
        clicked.clear();
        // Presses on the second anchor and moves it to record 55 at 1.17. Value2 is checked to
        // 0.001 because of pixel rounding. Value1 is checked to 1e-12 because it must not be
        // touched at all.
        t.Drag(t.At(R2, V2), t.At(R2 + 5, V2 - 0.03));
        const TChartObject* o = t.Chart.FindObject(otLineStudy, "Study 1");
        EXPECT_EQ(o->Record1, R1) << c.Name;
        EXPECT_EQ(o->Record2, R2 + 5) << c.Name;
        EXPECT_NEAR(o->Value2, V2 - 0.03, 0.001) << c.Name;
        EXPECT_NEAR(o->Value1, V1, 1e-12) << c.Name;
        // The press of the anchor drag reports the click again.
        EXPECT_EQ(clicked, "Study 1") << c.Name;

        // The body, held where the construction passes, and moved three bars on: both anchors follow.
        t.Chart.DrawStudy(c.Type, 0, V1, R1, V2, R2, "Study 1");
        // The DrawStudy above put the anchors back at R1 and R2, so the On point lies on the
        // construction again.
        const QPoint on = t.At(onR, onV);
        // A purely horizontal move of three bar widths, rounded to pixels. Both records shift by
        // exactly 3, and the values stay within 0.001.
        t.Drag(on, on + QPoint(static_cast<int>(std::lround(3 * t.Chart.CurrentLayout().BarWidth)), 0));
        o = t.Chart.FindObject(otLineStudy, "Study 1");
        EXPECT_EQ(o->Record1, R1 + 3) << c.Name;
        EXPECT_EQ(o->Record2, R2 + 3) << c.Name;
        EXPECT_NEAR(o->Value1, V1, 0.001) << c.Name;
        EXPECT_EQ(o->StudyType, c.Type) << c.Name;
    }
}

TEST(DrawingTools, ExtensionBitsRunATrendLineOnPastItsAnchors)
{
    TControl t;
    t.Chart.DrawStudy(stTrendLine, 0, V1, R1, V2, R2, "Study 1");
    // On the line's course, ten bars past either anchor.
    const QPoint past = t.At(R2 + 10, V2 + (V2 - V1) / 3);
    const QPoint before = t.At(R1 - 10, V1 - (V2 - V1) / 3);
    struct TCase
    {
        int Style;
        bool Past, Before;
    };
    // Per the expectations, the 0x10 bit extends the line past the second anchor and 0x20 before
    // the first. 0x32 carries both bits.
    for (const TCase& c : {TCase {0, false, false}, TCase {0x10, true, false}, TCase {0x20, false, true},
                           TCase {0x32, true, true}}) {
        // Each case replaces the style of the same study, so earlier cases leave no bits behind.
        t.Chart.SetObjectStyle(otLineStudy, "Study 1", c.Style);
        EXPECT_EQ(t.Hit(past) != nullptr, c.Past) << c.Style;
        EXPECT_EQ(t.Hit(before) != nullptr, c.Before) << c.Style;
    }
}

TEST(DrawingTools, AStudyDrawnWithTheMouseIsReportedOnceItHasTwoBars)
{
    TControl t;
    // −1 means no completion has been reported.
    int reported = -1;
    AnsiString key;
    t.Chart.OnUserDrawingComplete = [&](int type, const AnsiString& k) {
        reported = type;
        key = k;
    };
    t.Chart.LineColor = 0x0000FF;
    // Starts drawing mode only; no object exists until a drag ends.
    t.Chart.DrawLineStudy(stFibonacciFan, "Study 42");
    // A click without a drag makes nothing and the drawing goes on.
    t.Drag(t.At(30, 1.12), t.At(30, 1.12));
    EXPECT_EQ(reported, -1);
    EXPECT_EQ(t.Chart.FindObject(otLineStudy, "Study 42"), nullptr);
    // The click left the control still drawing a FibonacciFan.
    EXPECT_EQ(t.Chart.DrawingStudyType(), stFibonacciFan);

    // Records 30 to 60 give the two bars the study needs, with anchors at 1.12 and 1.18.
    t.Drag(t.At(30, 1.12), t.At(60, 1.18));
    EXPECT_EQ(reported, stFibonacciFan);
    EXPECT_EQ(key, "Study 42");
    const TChartObject* o = t.Chart.FindObject(otLineStudy, "Study 42");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Record1, 30);
    EXPECT_EQ(o->Record2, 60);
    EXPECT_NEAR(o->Value1, 1.12, 0.001);
    EXPECT_NEAR(o->Value2, 1.18, 0.001);
    // The colour comes from the LineColor set before drawing began.
    EXPECT_EQ(o->Color, 0x0000FFu);
    // The drawn study is tied to the close series.
    EXPECT_EQ(o->Series, "EURUSD.close");
    // After completion the control leaves drawing mode and reports −1.
    EXPECT_EQ(t.Chart.DrawingStudyType(), -1);
}
