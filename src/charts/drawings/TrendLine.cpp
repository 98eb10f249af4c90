// Trend line: the straight line through the two anchors, run on past the second anchor when the style's
// bit 0x10 asks and back past the first with 0x20. The plain lines of the control come here too: a line
// of one price (a level, a trade item, the online price) runs across the whole plot.
#include "charts/drawings/DrawingTools.h"

namespace {

void Build(const TChartObject& o, const TDrawingFrame& f, TDrawingShape& shape)
{
    if (o.StudyType < 0 && o.Value1 == o.Value2) {
        const double y = f.Y(o.Value1);
        shape.Lines.push_back(QPolygonF({QPointF(f.Layout.Plot.left(), y), QPointF(f.Layout.Plot.right(), y)}));
        return;
    }
    shape.Lines.push_back(ExtendedSegment(Anchor1(o, f), Anchor2(o, f), o.Style, f));
}

} // namespace

extern const TDrawingTool TrendLineTool;
const TDrawingTool TrendLineTool {2, "TrendLine", Build};
