// Fibonacci time zones: vertical lines from the first anchor's bar at 0, 1, 2, 3, 5, 8, 13, 21 ... times
// the distance in bars between the anchors, across the panel, as far as the plot reaches.
#include "charts/drawings/DrawingTools.h"

namespace {

void Build(const TChartObject& o, const TDrawingFrame& f, TDrawingShape& shape)
{
    const int unit = o.Record2 - o.Record1;
    long long offset = 0, next = 1, after = 2;
    for (int i = 0; i < 40 && (unit != 0 || i == 0); ++i) {
        const long long record = o.Record1 + offset * unit;
        if (record < -1000000 || record > 1000000)
            break;
        const double x = f.X(static_cast<int>(record));
        if (x >= f.Layout.Plot.left() - 1 && x <= f.Layout.Plot.right() + 1)
            shape.Lines.push_back(QPolygonF({QPointF(x, f.Top()), QPointF(x, f.Bottom())}));
        offset = next;
        next = after;
        after = offset + next;
    }
}

} // namespace

extern const TDrawingTool FibonacciTimeZoneTool;
const TDrawingTool FibonacciTimeZoneTool {8, "FibonacciTimeZone", Build};
