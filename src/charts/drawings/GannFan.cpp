// Gann fan: from the first anchor, the 1x1 line through the second (one price unit per bar, the unit
// taken from the anchors) and the angle lines 1x8, 1x4, 1x3, 1x2 below and 2x1, 3x1, 4x1, 8x1 above it
// (price units per bars), each run on to the plot's edge.
#include "charts/drawings/DrawingTools.h"

namespace {

struct TAngle
{
    double Price, Bars;
    const char* Name;
};
const TAngle Angles[] = {{1, 8, "1x8"}, {1, 4, "1x4"}, {1, 3, "1x3"}, {1, 2, "1x2"}, {1, 1, "1x1"},
                         {2, 1, "2x1"}, {3, 1, "3x1"}, {4, 1, "4x1"}, {8, 1, "8x1"}};

void Build(const TChartObject& o, const TDrawingFrame& f, TDrawingShape& shape)
{
    const QPointF a = Anchor1(o, f);
    const int bars = o.Record2 - o.Record1;
    const double move = o.Value2 - o.Value1;
    for (const TAngle& angle : Angles) {
        // The point one anchor distance out, on the line of this angle.
        const QPointF through(f.X(o.Record2), f.Y(o.Value1 + move * angle.Price / angle.Bars));
        shape.Lines.push_back(ExtendedSegment(a, through, o.Style | 0x10, f));
        if (bars != 0)
            shape.Labels.push_back({through + QPointF(3, -2), QString::fromLatin1(angle.Name)});
    }
}

} // namespace

extern const TDrawingTool GannFanTool;
const TDrawingTool GannFanTool {4, "GannFan", Build};
