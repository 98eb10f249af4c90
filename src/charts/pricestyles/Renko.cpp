// Renko: a brick of the box size each time the close moves a full box past the last brick.
#include "charts/pricestyles/PriceStyles.h"

namespace {

std::vector<TStyleBrick> Bricks(const TChartModel& m, const std::vector<double>& closes)
{
    return RenkoBricks(closes, m.PriceStyleParam(1));
}

} // namespace

extern const TPriceStylePainter RenkoStyle;
const TPriceStylePainter RenkoStyle {psRenko, "Renko", TBrickStyle<Bricks>::Paint, TBrickStyle<Bricks>::Extend,
                                     TBrickStyle<Bricks>::Slots};
