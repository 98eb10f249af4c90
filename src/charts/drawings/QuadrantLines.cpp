// Quadrant lines: over the bars between the anchors, the highest high and the lowest low there and the
// three lines that cut the range between them into four equal quadrants; the style's extension bits run
// them on to either side.
#include "charts/drawings/DrawingTools.h"

namespace {

void Build(const TChartObject& o, const TDrawingFrame& f, TDrawingShape& shape)
{
    double high = 0, low = 0;
    RangeOfBars(o, f, high, low);
    for (int quarter = 0; quarter <= 4; ++quarter)
        shape.Lines.push_back(Level(low + (high - low) * quarter / 4, o.Record1, o.Record2, o.Style, f));
}

} // namespace

extern const TDrawingTool QuadrantLinesTool;
const TDrawingTool QuadrantLinesTool {10, "QuadrantLines", Build};
