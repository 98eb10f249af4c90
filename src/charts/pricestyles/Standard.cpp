// Bars and candles: each record at its place in time, only those under the part being drawn, in batches per
// colour.
#include "charts/pricestyles/PriceStyles.h"

#include <QPainter>

#include <algorithm>

// Equal open and close counts as up, so such a record takes the up colour.
void PaintStandard(const TPanelFrame& f, const TPriceBars& bars, QPainter& p)
{
    const TChartModel& m = f.Model;
    const TChartSeries& s = bars.Close;
    const int bodyHalf = f.BodyHalf;
    std::vector<QRect> upBodies, downBodies;
    std::vector<QLine> upWicks, downWicks;
    upBodies.reserve(f.To - f.From);
    upWicks.reserve(f.To - f.From);
    for (int r = f.From; r < f.To; ++r) {
        const double o = bars.Open.Values[r], h = bars.High.Values[r], lo = bars.Low.Values[r], c = s.Values[r];
        // Records without an open or a close are not drawn; high and low are not tested.
        if (o == ChartEmptyValue || c == ChartEmptyValue)
            continue;
        const int x = static_cast<int>(f.Layout.XOf(r));
        const bool upBar = c >= o;
        auto& wicks = upBar ? upWicks : downWicks;
        const int yh = f.Y(h), yl = f.Y(lo), yo = f.Y(o), yc = f.Y(c);
        // A record is skipped when the frame reports its span, from its highest to its lowest
        // pixel, as outside the part being drawn.
        if (f.Outside(std::min({yh, yl, yo, yc}), std::max({yh, yl, yo, yc})))
            continue;
        // A candle body is 2 * bodyHalf + 1 pixels wide, centred on x, and at least 1 pixel tall;
        // with bodyHalf 3 it spans x - 3 to x + 3.
        if (s.Type == stCandle) {
            wicks.emplace_back(x, yh, x, yl);
            (upBar ? upBodies : downBodies)
                .emplace_back(x - bodyHalf, std::min(yo, yc), bodyHalf * 2 + 1, std::max(1, std::abs(yo - yc)));
        } else {
            wicks.emplace_back(x, yh, x, yl);
            // Bar ticks: the open to the left of the wick, the close to the right.
            wicks.emplace_back(x - bodyHalf, yo, x, yo);
            wicks.emplace_back(x, yc, x + bodyHalf, yc);
        }
    }
    const bool candle = s.Type == stCandle;
    // For bars, a non-zero series colour replaces both the up and the down colour; candles always
    // use the model's colours.
    const TColor upC = candle ? m.UpColor : (s.Color ? s.Color : m.UpColor);
    const TColor downC = candle ? m.DownColor : (s.Color ? s.Color : m.DownColor);
    p.setPen(QPen(StyleColor(upC), candle ? 1 : s.Weight));
    p.drawLines(upWicks.data(), static_cast<int>(upWicks.size()));
    p.setPen(QPen(StyleColor(downC), candle ? 1 : s.Weight));
    p.drawLines(downWicks.data(), static_cast<int>(downWicks.size()));
    if (candle) {
        // An outline colour of clNone leaves the bodies unoutlined.
        p.setPen(m.CandleUpOutlineColor == clNone ? QPen(Qt::NoPen) : QPen(StyleColor(m.CandleUpOutlineColor)));
        p.setBrush(StyleColor(m.UpColor));
        p.drawRects(upBodies.data(), static_cast<int>(upBodies.size()));
        p.setPen(m.CandleDownOutlineColor == clNone ? QPen(Qt::NoPen) : QPen(StyleColor(m.CandleDownOutlineColor)));
        p.setBrush(StyleColor(m.DownColor));
        p.drawRects(downBodies.data(), static_cast<int>(downBodies.size()));
        // The brush is reset so that later drawing with this painter is not filled.
        p.setBrush(Qt::NoBrush);
    }
}

// The extern declaration gives this const object external linkage.
extern const TPriceStylePainter StandardStyle;
const TPriceStylePainter StandardStyle {psStandard, "Standard", PaintStandard};
