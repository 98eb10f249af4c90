// Tirone levels (midpoint method): over the bars between the anchors, with H the highest high and L the
// lowest low there, the top line at H - (H - L) / 3, the centre line at (H + L) / 2 and the bottom line
// at L + (H - L) / 3; the style's extension bits run them on to either side.
#include "charts/drawings/DrawingTools.h"

namespace {

void Build(const TChartObject& o, const TDrawingFrame& f, TDrawingShape& shape)
{
    double high = 0, low = 0;
    RangeOfBars(o, f, high, low);
    const double range = high - low;
    for (const double price : {high - range / 3, (high + low) / 2, low + range / 3})
        shape.Lines.push_back(Level(price, o.Record1, o.Record2, o.Style, f));
}

} // namespace

extern const TDrawingTool TironeLevelsTool;
const TDrawingTool TironeLevelsTool {9, "TironeLevels", Build};
