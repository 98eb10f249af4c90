// Equi Volume: the box of each record's range, as wide as its share of the volume in view.
#include "charts/pricestyles/PriceStyles.h"

#include <QPainter>

namespace {

void PaintBox(const TVolumeBox& box, QPainter& p)
{
    p.fillRect(box.Range, box.Color);
}

} // namespace

extern const TPriceStylePainter EquiVolumeStyle;
const TPriceStylePainter EquiVolumeStyle {psEquiVolume, "Equi Volume",
                                          PaintVolumeStyle<PaintBox>, nullptr, VolumeSlots};
