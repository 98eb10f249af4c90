// Fibonacci arcs: the trend line between the anchors and three arcs centred on the second anchor, with
// radii of 38.2, 50 and 61.8 % of the trend line's length, on the side of the first anchor.
#include "charts/drawings/DrawingTools.h"

#include <cmath>
#include <numbers>

namespace {

void Build(const TChartObject& o, const TDrawingFrame& f, TDrawingShape& shape)
{
    const QPointF a = Anchor1(o, f), b = Anchor2(o, f);
    shape.Lines.push_back(ExtendedSegment(a, b, o.Style, f));
    const QPointF d = a - b;
    const double length = std::hypot(d.x(), d.y());
    if (length <= 0)
        return;
    const double toward = std::atan2(d.y(), d.x());
    for (const double level : {0.382, 0.5, 0.618}) {
        QPolygonF arc;
        constexpr int Steps = 48;
        for (int i = 0; i <= Steps; ++i) {
            const double t = toward - std::numbers::pi / 2 + std::numbers::pi * i / Steps;
            arc << b + QPointF(std::cos(t), std::sin(t)) * length * level;
        }
        shape.Lines.push_back(arc);
    }
}

} // namespace

extern const TDrawingTool FibonacciArcsTool;
const TDrawingTool FibonacciArcsTool {5, "FibonacciArcs", Build};
