// Rectangle: the box whose opposite corners are the two anchors.
#include "charts/drawings/DrawingTools.h"

namespace {

void Build(const TChartObject& o, const TDrawingFrame& f, TDrawingShape& shape)
{
    const QPointF a = Anchor1(o, f), b = Anchor2(o, f);
    shape.Lines.push_back(QPolygonF({a, QPointF(b.x(), a.y()), b, QPointF(a.x(), b.y()), a}));
}

} // namespace

extern const TDrawingTool RectangleTool;
const TDrawingTool RectangleTool {1, "Rectangle", Build};
