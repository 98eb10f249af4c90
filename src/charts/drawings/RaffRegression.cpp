// Raff regression channel: the least-squares line of the closes over the bars between the anchors, and
// two lines parallel to it at the distance of the high or low that lies farthest from it; the style's
// extension bits run all three on to either side.
#include "charts/drawings/DrawingTools.h"

namespace {

void Build(const TChartObject& o, const TDrawingFrame& f, TDrawingShape& shape)
{
    const TRegression g = RegressionOfBars(o, f);
    for (const double shift : {0.0, g.MaxDeviation, -g.MaxDeviation}) {
        const QPointF a(f.X(g.First), f.Y(g.A + g.B * g.First + shift));
        const QPointF b(f.X(g.Last), f.Y(g.A + g.B * g.Last + shift));
        shape.Lines.push_back(ExtendedSegment(a, b, o.Style, f));
    }
}

} // namespace

extern const TDrawingTool RaffRegressionTool;
const TDrawingTool RaffRegressionTool {11, "RaffRegression", Build};
