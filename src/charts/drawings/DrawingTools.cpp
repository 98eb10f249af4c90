/*
 * Finds each object's tool and builds its pixel shape, then paints, labels and hit-tests that
 * shape; it also holds the geometry helpers the tools build with. Nothing is cached: PaintObject,
 * PaintObjectLabels and ObjectTouches each call the tool's Build again with the frame they get, so
 * a shape always matches the current scale and layout. Symbol and text objects skip the tools and
 * go to the mark functions.
 */
#include "charts/drawings/DrawingTools.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

// Every tool, one row per study type, in type order.
extern const TDrawingTool EllipseTool, RectangleTool, TrendLineTool, SpeedLinesTool, GannFanTool,
    FibonacciArcsTool, FibonacciFanTool, FibonacciRetracementsTool, FibonacciTimeZoneTool, TironeLevelsTool,
    QuadrantLinesTool, RaffRegressionTool, ErrorChannelTool;

namespace {

// StudyTool scans this table and returns the first entry whose StudyType matches. Row order
// matters only if two tools share a type.
const TDrawingTool* const Tools[] = {
    &EllipseTool,       &RectangleTool,      &TrendLineTool,  &SpeedLinesTool,
    &GannFanTool,       &FibonacciArcsTool,  &FibonacciFanTool, &FibonacciRetracementsTool,
    &FibonacciTimeZoneTool, &TironeLevelsTool, &QuadrantLinesTool, &RaffRegressionTool,
    &ErrorChannelTool,
};

} // namespace

double SegmentDistance(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    // t is where p projects onto a-b, as a fraction of the segment, clamped to 0..1 so the nearest
    // point stays on the segment. A zero-length segment gives t = 0, the distance to a. Example:
    // a=(0,0), b=(10,0), p=(15,3): t=1.5 clamps to 1, so the distance is from (10,0), about 5.83.
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0;
    const QPointF near = a + d * t - p;
    return std::hypot(near.x(), near.y());
}

double TDrawingFrame::ValueAt(double y) const
{
    // Both ends are inset by 4 pixels, so this maps y back to a value with the same margins.
    // Example: Y1=10, Y2=110, Max 200, Min 100, y=60: (60-14)/92 = 0.5, giving 150. A flat panel
    // or a flat scale gives the midpoint instead.
    const double y1 = Model.PanelY1(Panel) + 4;
    const double y2 = Model.PanelY2(Panel) - 4;
    if (y2 <= y1 || Max <= Min)
        return (Max + Min) / 2;
    return Max - (y - y1) / (y2 - y1) * (Max - Min);
}

double TDrawingFrame::Reach() const
{
    // Width plus height exceeds the plot's diagonal, so twice that, plus 100, leaves the plot from
    // any inner point. Example: an 800×400 plot gives 2500.
    return 2.0 * (Layout.Plot.width() + Layout.Plot.height()) + 100;
}

const TDrawingTool* StudyTool(int studyType)
{
    for (const TDrawingTool* tool : Tools)
        if (tool->StudyType == studyType)
            return tool;
    return nullptr;
}

const TDrawingTool* DrawingTool(const TChartObject& object)
{
    // Only line studies have tools. A study type no tool claims, including the negative ones of
    // plain lines, falls back to the trend-line tool.
    if (object.Type != otLineStudy)
        return nullptr;
    const TDrawingTool* tool = StudyTool(object.StudyType);
    return tool ? tool : &TrendLineTool;
}

Qt::PenStyle ObjectPenStyle(int style)
{
    // Only the low four bits select the pen. 0 and 6..15 give a solid line; the higher bits are
    // the extension flags.
    switch (style & 0x0F) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

QPointF Anchor1(const TChartObject& o, const TDrawingFrame& f)
{
    return QPointF(f.X(o.Record1), f.Y(o.Value1));
}

QPointF Anchor2(const TChartObject& o, const TDrawingFrame& f)
{
    return QPointF(f.X(o.Record2), f.Y(o.Value2));
}

QPolygonF ExtendedSegment(QPointF a, QPointF b, int style, const TDrawingFrame& f)
{
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    if (len > 0) {
        // The end moves by Reach along the segment's direction. A zero-length segment has no
        // direction and stays unextended.
        const QPointF unit = d / len * f.Reach();
        if (style & 0x10)
            b += unit;
        if (style & 0x20)
            a -= unit;
    }
    return QPolygonF({a, b});
}

QPolygonF Ray(QPointF a, QPointF b, const TDrawingFrame& f)
{
    return ExtendedSegment(a, b, 0x10, f);
}

QPolygonF Level(double value, int r1, int r2, int style, const TDrawingFrame& f)
{
    const double y = f.Y(value);
    // The records are ordered first, so 0x10 always extends to the right and 0x20 to the left,
    // whichever anchor comes first.
    return ExtendedSegment(QPointF(f.X(std::min(r1, r2)), y), QPointF(f.X(std::max(r1, r2)), y), style, f);
}

AnsiString SymbolSeries(const TChartObject& o, const TDrawingFrame& f, const char* part)
{
    // The object's own series is used, else the panel's price series. It is cut at the first dot
    // before the part is appended, e.g. "ABC.close" with ".high" gives "ABC.high". A name without
    // a dot gets the part appended whole.
    AnsiString close = o.Series.isEmpty() ? f.Model.PanelPriceSeries(o.Panel) : o.Series;
    const int dot = close.indexOf('.');
    return (dot < 0 ? close : close.left(dot)) + part;
}

void RangeOfBars(const TChartObject& o, const TDrawingFrame& f, double& high, double& low)
{
    high = std::max(o.Value1, o.Value2);
    low = std::min(o.Value1, o.Value2);
    const AnsiString hs = SymbolSeries(o, f, ".high"), ls = SymbolSeries(o, f, ".low");
    // The record span is clipped to the bars that exist. Bars with an empty high or low are
    // skipped. When none remain, high and low keep the anchors' values.
    const int from = std::max(0, std::min(o.Record1, o.Record2));
    const int to = std::min(f.Model.RecordCount() - 1, std::max(o.Record1, o.Record2));
    bool any = false;
    double h = 0, l = 0;
    for (int r = from; r <= to; ++r) {
        const double vh = f.Model.Value(hs, r), vl = f.Model.Value(ls, r);
        if (vh == ChartEmptyValue || vl == ChartEmptyValue)
            continue;
        h = any ? std::max(h, vh) : vh;
        l = any ? std::min(l, vl) : vl;
        any = true;
    }
    if (any) {
        high = h;
        low = l;
    }
}

TRegression RegressionOfBars(const TChartObject& o, const TDrawingFrame& f)
{
    TRegression g;
    g.First = std::min(o.Record1, o.Record2);
    g.Last = std::max(o.Record1, o.Record2);
    const AnsiString cs = SymbolSeries(o, f, ".close"), hs = SymbolSeries(o, f, ".high"),
                     ls = SymbolSeries(o, f, ".low");
    const int from = std::max(0, g.First), to = std::min(f.Model.RecordCount() - 1, g.Last);
    // These are the sums of the least-squares normal equations over the bars with a close. den is
    // zero when every counted bar has the same record.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int r = from; r <= to; ++r) {
        const double c = f.Model.Value(cs, r);
        if (c == ChartEmptyValue)
            continue;
        n += 1;
        sx += r;
        sy += c;
        sxx += static_cast<double>(r) * r;
        sxy += r * c;
    }
    const double den = n * sxx - sx * sx;
    if (n < 2 || den == 0) {
        // Too few bars: the line between the anchors.
        const double dr = o.Record2 - o.Record1;
        // The fallback passes through both anchors. With equal records it is flat at Value1. Valid
        // stays false, so callers can tell this case apart.
        g.B = dr != 0 ? (o.Value2 - o.Value1) / dr : 0;
        g.A = o.Value1 - g.B * o.Record1;
        return g;
    }
    g.B = (n * sxy - sx * sy) / den;
    g.A = (sy - g.B * sx) / n;
    double squares = 0;
    for (int r = from; r <= to; ++r) {
        const double c = f.Model.Value(cs, r);
        if (c == ChartEmptyValue)
            continue;
        const double line = g.A + g.B * r;
        squares += (c - line) * (c - line);
        const double h = f.Model.Value(hs, r), l = f.Model.Value(ls, r);
        // MaxDeviation is the widest of three: the close's distance either way, a high above the
        // line and a low below it. It starts at 0, so it is never negative.
        g.MaxDeviation = std::max(g.MaxDeviation, std::abs(c - line));
        if (h != ChartEmptyValue)
            g.MaxDeviation = std::max(g.MaxDeviation, h - line);
        if (l != ChartEmptyValue)
            g.MaxDeviation = std::max(g.MaxDeviation, line - l);
    }
    // The residuals have n-2 degrees of freedom. With exactly two bars the line fits them exactly,
    // and the error is 0.
    g.StandardError = n > 2 ? std::sqrt(squares / (n - 2)) : 0;
    g.Valid = true;
    return g;
}

QRectF LabelBox(const TDrawingLabel& label, const TDrawingFrame& f, const QFontMetrics& metrics)
{
    // The label of a line that leaves the panel (the fan's steep angles) goes with it.
    if (label.At.y() < f.Top() || label.At.y() > f.Bottom() || label.At.x() < f.Layout.Plot.left() ||
        label.At.x() > f.Layout.Plot.right())
        return QRectF();
    // At.y is the text's baseline, so the box's top is one ascent above it. A pixel of padding
    // sits on each side.
    QRectF box(label.At.x() - 1, label.At.y() - metrics.ascent(), metrics.horizontalAdvance(label.Text) + 2,
               metrics.height());
    // Inside the plot and whole.
    const QRectF plot(f.Layout.Plot.left(), f.Top() + 1, f.Layout.Plot.width(), f.Bottom() - f.Top());
    // The right edge is clamped before the left, so a label wider than the plot keeps its left
    // edge visible. Likewise the top wins over the bottom.
    box.moveRight(std::min(box.right(), plot.right() - 1));
    box.moveLeft(std::max(box.left(), plot.left() + 1));
    box.moveBottom(std::min(box.bottom(), f.Bottom() - 1));
    box.moveTop(std::max(box.top(), plot.top()));
    if (!f.Model.DisplayTitles)
        return box;
    // The panel's titles would cover it: it goes beside them on its own line, and below them only where
    // the plot has no room beside them.
    double titlesRight = f.Layout.Plot.left() + 4 - TChartRenderer::TitleGap;
    for (const TChartRenderer::TTitle& title : TChartRenderer::PanelTitles(f.Model, f.Panel))
        titlesRight += TChartRenderer::TitleGap + metrics.horizontalAdvance(title.Text);
    const QRectF titles(QPointF(f.Layout.Plot.left() + 2, f.Top() + 1), QPointF(titlesRight + 2, f.Top() + f.Layout.TitleBand));
    if (titlesRight <= f.Layout.Plot.left() + 4 - TChartRenderer::TitleGap || !box.intersects(titles))
        return box;
    // The label goes beside the titles, 3 pixels right, when it fits before the plot's right edge.
    // Otherwise it drops to just under the title band.
    if (titles.right() + 3 + box.width() <= plot.right() - 1)
        box.moveLeft(titles.right() + 3);
    else
        box.moveTop(titles.bottom() + 1);
    return box;
}

void PaintObject(const TChartObject& o, const TDrawingFrame& f, QPainter& p, bool selected)
{
    if (o.Type == otSymbolObject || o.Type == otTextObject) {
        PaintMark(o, f, p, selected);
        return;
    }
    const TDrawingTool* tool = DrawingTool(o);
    if (!tool)
        return;
    TDrawingShape shape;
    tool->Build(o, f, shape);
    const QColor colour = ColorToQt(o.Color);
    // Style 5 draws no lines, but a selected object still shows its anchor squares.
    if ((o.Style & 0x0F) != 5) {
        p.setPen(QPen(colour, std::max(1, o.Weight), ObjectPenStyle(o.Style)));
        p.setBrush(Qt::NoBrush);
        for (const QPolygonF& line : shape.Lines)
            p.drawPolyline(line);
    }
    if (selected)
        for (int which = 1; which <= 2; ++which) {
            QPointF at;
            if (AnchorPoint(o, f, which, at))
                p.fillRect(QRectF(at.x() - 3, at.y() - 3, 7, 7), colour);
        }
}

void PaintObjectLabels(const TChartObject& o, const TDrawingFrame& f, QPainter& p)
{
    // The plain lines (level lines, trade items, the price line) carry no labels.
    const TDrawingTool* tool = o.Type == otLineStudy && o.StudyType >= 0 ? DrawingTool(o) : nullptr;
    if (!tool || (o.Style & 0x0F) == 5)
        return;
    TDrawingShape shape;
    tool->Build(o, f, shape);
    p.setPen(ColorToQt(o.Color));
    for (const TDrawingLabel& label : shape.Labels) {
        const QRectF box = LabelBox(label, f, p.fontMetrics());
        if (box.isNull())
            continue;
        // On the chart's background: bars and lines would cross the figures.
        p.fillRect(box, ColorToQt(f.Model.ChartBackColor));
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, label.Text);
    }
}

bool ObjectTouches(const TChartObject& o, const TDrawingFrame& f, const QPointF& at)
{
    if (o.Type == otSymbolObject || o.Type == otTextObject)
        return MarkBounds(o, f).contains(at);
    const TDrawingTool* tool = DrawingTool(o);
    if (!tool)
        return false;
    TDrawingShape shape;
    tool->Build(o, f, shape);
    // The tolerance grows with the pen: at least 3 pixels, else half the weight plus 2. Example:
    // weight 4 gives 4 pixels, weight 8 gives 6.
    const double near = std::max(3.0, o.Weight / 2.0 + 2.0);
    for (const QPolygonF& line : shape.Lines)
        for (int i = 1; i < line.size(); ++i)
            if (SegmentDistance(at, line[i - 1], line[i]) <= near)
                return true;
    return false;
}

bool AnchorPoint(const TChartObject& o, const TDrawingFrame& f, int which, QPointF& at)
{
    if (o.Type != otLineStudy)
        return false;
    // A plain line with equal values is a level line, which has no anchors to drag.
    if (o.StudyType < 0 && o.Value1 == o.Value2)
        return false;
    at = which == 1 ? Anchor1(o, f) : Anchor2(o, f);
    return true;
}
