// Three Line Break: a new brick when the close passes the last one, a reversal only past the extreme of the
// last so many.
#include "charts/pricestyles/PriceStyles.h"

namespace {

std::vector<TStyleBrick> Bricks(const TChartModel& m, const std::vector<double>& closes)
{
    return LineBreaks(closes, static_cast<int>(m.PriceStyleParam(1)));
}

} // namespace

extern const TPriceStylePainter ThreeLineBreakStyle;
const TPriceStylePainter ThreeLineBreakStyle {psThreeLineBreak, "Three Line Break", TBrickStyle<Bricks>::Paint,
                                              TBrickStyle<Bricks>::Extend, TBrickStyle<Bricks>::Slots};
