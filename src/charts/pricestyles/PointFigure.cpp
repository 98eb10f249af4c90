// Point and Figure: a column of crosses for each rise and of noughts for each fall, one box per step of the
// box size, a new column after a reversal of so many boxes.
#include "charts/pricestyles/PriceStyles.h"

#include <QPainter>

#include <algorithm>

namespace {

// The price span of one box, taken from the style's first parameter; a box numbered b covers the
// prices b * box to (b + 1) * box.
double BoxSize(const TChartModel& m)
{
    return m.PriceStyleParam(1);
}

std::vector<TPnFColumn> Columns(const TChartModel& m, const std::vector<double>& closes)
{
    // The second parameter is the reversal count in boxes, truncated by the cast, so 2.7 gives 2.
    return PointFigureColumns(closes, BoxSize(m), static_cast<int>(m.PriceStyleParam(2)));
}

void Paint(const TPanelFrame& f, const TPriceBars& bars, QPainter& p)
{
    const TChartModel& m = f.Model;
    const double box = BoxSize(m);
    const std::vector<TPnFColumn> cols = Columns(m, bars.Close.Values);
    const TIndexSpace sp = FitLast(static_cast<int>(cols.size()), f.Layout.Plot, m.RightDrawingSpacePixels);
    p.setPen(StyleColor(m.ChartForeColor));
    for (int i = sp.First; i < static_cast<int>(cols.size()); ++i) {
        const TPnFColumn& c = cols[static_cast<size_t>(i)];
        // The column's left edge: the first column shown, sp.First, sits at sp.Left, and each
        // later one is one sp.Width further right.
        const int x = static_cast<int>(sp.Left + (i - sp.First) * sp.Width);
        p.setPen(QPen(StyleColor(c.Up ? m.UpColor : m.DownColor), 1));
        for (int b = c.LowBox; b <= c.HighBox; ++b) {
            // Rows grow downward, so the top of the cell is the row of the higher price; with a
            // box of 0.5, box 4 spans 2.0 to 2.5.
            const int top = f.Y((b + 1) * box);
            const int bottom = f.Y(b * box);
            // Inset by a pixel on each side, and at least one row high so a flat scale still shows
            // the mark.
            const QRect cell(x + 1, top, static_cast<int>(sp.Width) - 2, std::max(1, bottom - top));
            if (c.Up) {
                p.drawLine(cell.topLeft(), cell.bottomRight());
                p.drawLine(cell.topRight(), cell.bottomLeft());
            } else {
                p.drawEllipse(cell);
            }
        }
    }
}

void Extend(const TChartModel& m, const TChartLayout& l, const std::vector<double>& closes, double& max, double& min)
{
    const double box = BoxSize(m);
    const std::vector<TPnFColumn> cols = Columns(m, closes);
    const TIndexSpace sp = FitLast(static_cast<int>(cols.size()), l.Plot, m.RightDrawingSpacePixels);
    // Starts at the same sp.First as Paint, so the scale takes in only the columns that are drawn,
    // up to the top of each column's highest box.
    for (size_t i = static_cast<size_t>(sp.First); i < cols.size(); ++i) {
        max = std::max(max, (cols[i].HighBox + 1) * box);
        min = std::min(min, cols[i].LowBox * box);
    }
}

std::vector<TSlot> Slots(const TChartModel& m, const TChartLayout& l)
{
    std::vector<int> records;
    // The columns are rebuilt from the model's own close series of the chart's symbol, and each
    // column's Record becomes the record its slot starts at.
    for (const TPnFColumn& c : Columns(m, SeriesValues(m, m.Symbol + ".close")))
        records.push_back(c.Record);
    return ColumnSlots(m, l, records);
}

} // namespace

extern const TPriceStylePainter PointFigureStyle;
const TPriceStylePainter PointFigureStyle {psPointFigure, "Point and Figure", Paint, Extend, Slots};
