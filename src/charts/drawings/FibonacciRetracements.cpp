// Fibonacci retracements: level lines over the bars between the anchors at 0, 23.6, 38.2, 50, 61.8 and
// 100 % of the price move retraced from the second anchor, each marked with its percentage; the style's
// extension bits run them on to either side.
#include "charts/drawings/DrawingTools.h"

namespace {

void Build(const TChartObject& o, const TDrawingFrame& f, TDrawingShape& shape)
{
    for (const double level : {0.0, 0.236, 0.382, 0.5, 0.618, 1.0}) {
        const double price = o.Value2 - (o.Value2 - o.Value1) * level;
        const QPolygonF line = Level(price, o.Record1, o.Record2, o.Style, f);
        shape.Lines.push_back(line);
        const double left = f.X(std::min(o.Record1, o.Record2));
        shape.Labels.push_back({QPointF(left + 2, f.Y(price) - 2), QString::number(level * 100, 'f', 1) + '%'});
    }
}

} // namespace

extern const TDrawingTool FibonacciRetracementsTool;
const TDrawingTool FibonacciRetracementsTool {7, "FibonacciRetracements", Build};
