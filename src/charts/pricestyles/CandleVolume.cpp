// Candle Volume: candles as wide as their records' share of the volume in view, a wick over the range.
#include "charts/pricestyles/PriceStyles.h"

#include <QPainter>

namespace {

void PaintBox(const TVolumeBox& box, QPainter& p)
{
    p.setPen(box.Color);
    p.drawLine(QPointF(box.Middle, box.High), QPointF(box.Middle, box.Low));
    p.fillRect(box.Body, box.Color);
}

} // namespace

extern const TPriceStylePainter CandleVolumeStyle;
const TPriceStylePainter CandleVolumeStyle {psCandleVolume, "Candle Volume",
                                            PaintVolumeStyle<PaintBox>, nullptr, VolumeSlots};
