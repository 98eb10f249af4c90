// Standard error channel: the least-squares line of the closes over the bars between the anchors, and two
// lines parallel to it two standard errors of the closes above and below; the style's extension bits run
// all three on to either side.
#include "charts/drawings/DrawingTools.h"

namespace {

void Build(const TChartObject& o, const TDrawingFrame& f, TDrawingShape& shape)
{
    const TRegression g = RegressionOfBars(o, f);
    const double band = 2 * g.StandardError;
    for (const double shift : {0.0, band, -band}) {
        const QPointF a(f.X(g.First), f.Y(g.A + g.B * g.First + shift));
        const QPointF b(f.X(g.Last), f.Y(g.A + g.B * g.Last + shift));
        shape.Lines.push_back(ExtendedSegment(a, b, o.Style, f));
    }
}

} // namespace

extern const TDrawingTool ErrorChannelTool;
const TDrawingTool ErrorChannelTool {12, "ErrorChannel", Build};
