// Equi Volume Shadow: the range's box as a pale shadow behind the body of open and close.
#include "charts/pricestyles/PriceStyles.h"

#include <QPainter>

namespace {

void PaintBox(const TVolumeBox& box, QPainter& p)
{
    QColor shadow = box.Color;
    shadow.setAlpha(80);
    p.fillRect(box.Range, shadow);
    p.fillRect(box.Body, box.Color);
}

} // namespace

extern const TPriceStylePainter EquiVolumeShadowStyle;
const TPriceStylePainter EquiVolumeShadowStyle {psEquiVolumeShadow, "Equi Volume Shadow",
                                                PaintVolumeStyle<PaintBox>, nullptr, VolumeSlots};
