// Kagi: a line that turns when the close goes back by the reversal amount, thick where it runs yang. Its
// turns have no columns of records for the volume panel to stand under.
#include "charts/pricestyles/PriceStyles.h"

#include <QPainter>

#include <algorithm>

namespace {

std::vector<TKagiPoint> Turns(const TChartModel& m, const std::vector<double>& closes)
{
    return KagiPoints(closes, m.PriceStyleParam(1), m.PriceStyleParam(2) >= 1.0);
}

void Paint(const TPanelFrame& f, const TPriceBars& bars, QPainter& p)
{
    const TChartModel& m = f.Model;
    const std::vector<TKagiPoint> pts = Turns(m, bars.Close.Values);
    const TIndexSpace sp = FitLast(static_cast<int>(pts.size()), f.Layout.Plot, m.RightDrawingSpacePixels);
    p.setPen(StyleColor(m.ChartForeColor));
    for (int i = std::max(1, sp.First); i < static_cast<int>(pts.size()); ++i) {
        const TKagiPoint& turn = pts[static_cast<size_t>(i)];
        const double x0 = sp.Left + (i - 1 - sp.First + 0.5) * sp.Width;
        const double x1 = x0 + sp.Width;
        p.setPen(QPen(StyleColor(turn.Thick ? m.UpColor : m.DownColor), turn.Thick ? 3 : 1));
        p.drawLine(QPointF(x0, f.Y(pts[static_cast<size_t>(i) - 1].Price)), QPointF(x0, f.Y(turn.Price)));
        if (i + 1 < static_cast<int>(pts.size()))
            p.drawLine(QPointF(x0, f.Y(turn.Price)), QPointF(x1, f.Y(turn.Price)));
    }
}

void Extend(const TChartModel& m, const TChartLayout& l, const std::vector<double>& closes, double& max, double& min)
{
    const std::vector<TKagiPoint> pts = Turns(m, closes);
    const TIndexSpace sp = FitLast(static_cast<int>(pts.size()), l.Plot, m.RightDrawingSpacePixels);
    // A turn is drawn from the one before it.
    for (size_t i = static_cast<size_t>(std::max(0, sp.First - 1)); i < pts.size(); ++i) {
        max = std::max(max, pts[i].Price);
        min = std::min(min, pts[i].Price);
    }
}

} // namespace

extern const TPriceStylePainter KagiStyle;
const TPriceStylePainter KagiStyle {psKagi, "Kagi", Paint, Extend};
