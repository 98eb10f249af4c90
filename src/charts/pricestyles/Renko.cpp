// Renko: a brick of the box size each time the close moves a full box past the last brick.
#include "charts/pricestyles/PriceStyles.h"

namespace {

std::vector<TStyleBrick> Bricks(const TChartModel& m, const std::vector<double>& closes)
{
    return RenkoBricks(closes, m.PriceStyleParam(1));
}

void Paint(const TPanelFrame& f, const TPriceBars& bars, QPainter& p)
{
    PaintBricks(f, Bricks(f.Model, bars.Close.Values), p);
}

void Extend(const TChartModel& m, const TChartLayout& l, const std::vector<double>& closes, double& max, double& min)
{
    ExtendBricks(m, l, Bricks(m, closes), max, min);
}

std::vector<TSlot> Slots(const TChartModel& m, const TChartLayout& l)
{
    return BrickSlots(m, l, Bricks(m, SeriesValues(m, m.Symbol + ".close")));
}

} // namespace

extern const TPriceStylePainter RenkoStyle;
const TPriceStylePainter RenkoStyle {psRenko, "Renko", Paint, Extend, Slots};
