// Fibonacci fan: from the first anchor, the trend line to the second and the lines through the second
// anchor's bar at 38.2, 50 and 61.8 % of the price move retraced from the second anchor, each run on to
// the plot's edge.
#include "charts/drawings/DrawingTools.h"

namespace {

void Build(const TChartObject& o, const TDrawingFrame& f, TDrawingShape& shape)
{
    const QPointF a = Anchor1(o, f);
    shape.Lines.push_back(ExtendedSegment(a, Anchor2(o, f), o.Style, f));
    for (const double level : {0.382, 0.5, 0.618}) {
        const double price = o.Value2 - (o.Value2 - o.Value1) * level;
        const QPointF through(f.X(o.Record2), f.Y(price));
        shape.Lines.push_back(ExtendedSegment(a, through, o.Style | 0x10, f));
        shape.Labels.push_back({through + QPointF(3, -2), QString::number(level * 100, 'f', 1) + '%'});
    }
}

} // namespace

extern const TDrawingTool FibonacciFanTool;
const TDrawingTool FibonacciFanTool {6, "FibonacciFan", Build};
