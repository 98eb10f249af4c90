// Ellipse: the ellipse inscribed in the box whose opposite corners are the two anchors.
#include "charts/drawings/DrawingTools.h"

#include <cmath>
#include <numbers>

namespace {

void Build(const TChartObject& o, const TDrawingFrame& f, TDrawingShape& shape)
{
    const QPointF a = Anchor1(o, f), b = Anchor2(o, f);
    const QPointF c = (a + b) / 2;
    const double rx = std::abs(b.x() - a.x()) / 2, ry = std::abs(b.y() - a.y()) / 2;
    QPolygonF outline;
    constexpr int Steps = 72;
    for (int i = 0; i <= Steps; ++i) {
        const double t = 2 * std::numbers::pi * i / Steps;
        outline << QPointF(c.x() + rx * std::cos(t), c.y() + ry * std::sin(t));
    }
    shape.Lines.push_back(outline);
}

} // namespace

extern const TDrawingTool EllipseTool;
const TDrawingTool EllipseTool {0, "Ellipse", Build};
