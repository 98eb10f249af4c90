// Straight lines between two points of a panel: trend lines, and horizontal lines (both values equal),
// which run across the whole plot. The trade items and the online price line are horizontal lines too.
#include "charts/drawings/DrawingTools.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

void Ends(const TChartObject& o, const TDrawingFrame& f, QPointF& a, QPointF& b)
{
    const bool horizontal = o.Value1 == o.Value2;
    a = QPointF(horizontal ? f.Layout.Plot.left() : f.X(o.Record1), f.Y(o.Value1));
    b = QPointF(horizontal ? f.Layout.Plot.right() : f.X(o.Record2), f.Y(o.Value2));
}

void Paint(const TChartObject& o, const TDrawingFrame& f, QPainter& p)
{
    if ((o.Style & 0x0F) == 5)
        return;
    p.setPen(QPen(ColorToQt(o.Color), std::max(1, o.Weight), ObjectPenStyle(o.Style)));
    QPointF a, b;
    Ends(o, f, a, b);
    p.drawLine(a, b);
}

bool Touches(const TChartObject& o, const TDrawingFrame& f, const QPointF& at)
{
    QPointF a, b;
    Ends(o, f, a, b);
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(at - a, d) / len2, 0.0, 1.0) : 0;
    const QPointF near = a + d * t - at;
    return std::hypot(near.x(), near.y()) <= 3.0;
}

} // namespace

extern const TDrawingTool LineStudyTool;
const TDrawingTool LineStudyTool {otLineStudy, Paint, Touches};
