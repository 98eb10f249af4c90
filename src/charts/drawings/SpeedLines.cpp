// Speed resistance lines (Edson Gould): from the first anchor, the trend line to the second and the two
// lines through the second anchor's bar at one third and two thirds of the price move, each run on to
// the plot's edge.
#include "charts/drawings/DrawingTools.h"

namespace {

void Build(const TChartObject& o, const TDrawingFrame& f, TDrawingShape& shape)
{
    const QPointF a = Anchor1(o, f);
    for (const double share : {1.0, 2.0 / 3.0, 1.0 / 3.0}) {
        const QPointF through(f.X(o.Record2), f.Y(o.Value1 + (o.Value2 - o.Value1) * share));
        shape.Lines.push_back(ExtendedSegment(a, through, o.Style | 0x10, f));
    }
}

} // namespace

extern const TDrawingTool SpeedLinesTool;
const TDrawingTool SpeedLinesTool {3, "SpeedLines", Build};
