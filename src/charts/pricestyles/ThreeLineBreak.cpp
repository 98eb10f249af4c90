// Three Line Break: a new brick when the close passes the last one, a reversal only past the extreme of the
// last so many.
#include "charts/pricestyles/PriceStyles.h"

namespace {

std::vector<TStyleBrick> Bricks(const TChartModel& m, const std::vector<double>& closes)
{
    return LineBreaks(closes, static_cast<int>(m.PriceStyleParam(1)));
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

extern const TPriceStylePainter ThreeLineBreakStyle;
const TPriceStylePainter ThreeLineBreakStyle {psThreeLineBreak, "Three Line Break", Paint, Extend, Slots};
