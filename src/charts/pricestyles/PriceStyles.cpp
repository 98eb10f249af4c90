/*
 * Finds the painter for a style number and holds the helpers the painters share. FitLast lays out
 * a style's own columns right-aligned in the plot, and painting, scale widening and slots each
 * call it with the same count, plot and right space, so all three agree on which columns show and
 * where. The volume styles instead split the plot width among the records in view by their share
 * of the volume. PaintVolumeBoxes turns each of those slots into a TVolumeBox and hands it to the
 * style's box painter.
 */
#include "charts/pricestyles/PriceStyles.h"

#include <QPainter>

#include <algorithm>

// Every style with a painter of its own, one row per style number.
extern const TPriceStylePainter StandardStyle, PointFigureStyle, RenkoStyle, KagiStyle, ThreeLineBreakStyle,
    EquiVolumeStyle, EquiVolumeShadowStyle, CandleVolumeStyle;

namespace {

const TPriceStylePainter* const Painters[] = {
    &StandardStyle,       &PointFigureStyle, &RenkoStyle,           &KagiStyle,
    &ThreeLineBreakStyle, &EquiVolumeStyle,  &EquiVolumeShadowStyle, &CandleVolumeStyle,
};

} // namespace

const TPriceStylePainter& PriceStylePainter(int style)
{
    // A linear search by Style; any number without a row here falls back to StandardStyle.
    for (const TPriceStylePainter* painter : Painters)
        if (painter->Style == style)
            return *painter;
    return StandardStyle;
}

QColor StyleColor(TColor color)
{
    return ColorToQt(color);
}

std::vector<double> SeriesValues(const TChartModel& m, const AnsiString& name)
{
    const TChartSeries* s = m.FindSeries(name);
    // An empty vector when the model has no series of that name.
    return s ? s->Values : std::vector<double>();
}

TIndexSpace FitLast(int count, const QRect& plot, int rightSpace)
{
    TIndexSpace s;
    // At least one pixel, so the width per column below stays positive even when the right space
    // fills the plot.
    const int w = std::max(1, plot.width() - rightSpace);
    // As wide as the plot lets them be, up to a broad brick; a few bricks stand at the right, by the scale.
    s.Width = std::max(6.0, std::min(80.0, w / std::max(1.0, static_cast<double>(count))));
    const int fit = static_cast<int>(w / s.Width);
    // With 200 columns of 6 pixels, 66 fit, so First is 134; with 3 columns of 80, all 3 fit and
    // First is 0.
    s.First = std::max(0, count - fit);
    // Right-aligns the shown columns: for 3 columns of 80 in w = 400, Left is 160 pixels into the
    // plot.
    s.Left = plot.left() + w - (count - s.First) * s.Width;
    return s;
}

std::vector<TSlot> ColumnSlots(const TChartModel& m, const TChartLayout& l, const std::vector<int>& records)
{
    std::vector<TSlot> places;
    const int count = static_cast<int>(records.size());
    const TIndexSpace sp = FitLast(count, l.Plot, m.RightDrawingSpacePixels);
    for (int i = sp.First; i < count; ++i) {
        TSlot slot;
        slot.X = sp.Left + (i - sp.First) * sp.Width;
        slot.Width = sp.Width;
        slot.From = records[static_cast<size_t>(i)];
        // A column runs up to the record where the next one starts; the last one runs to the end
        // of the records.
        slot.To = i + 1 < count ? records[static_cast<size_t>(i) + 1] : m.RecordCount();
        places.push_back(slot);
    }
    return places;
}

void PaintBricks(const TPanelFrame& f, const std::vector<TStyleBrick>& bricks, QPainter& p)
{
    const TChartModel& m = f.Model;
    const TIndexSpace sp = FitLast(static_cast<int>(bricks.size()), f.Layout.Plot, m.RightDrawingSpacePixels);
    p.setPen(StyleColor(m.ChartForeColor));
    for (int i = sp.First; i < static_cast<int>(bricks.size()); ++i) {
        const TStyleBrick& b = bricks[static_cast<size_t>(i)];
        // One pixel narrower than the column to leave a gap, and at least one row high.
        const QRect r(static_cast<int>(sp.Left + (i - sp.First) * sp.Width), f.Y(b.High), static_cast<int>(sp.Width) - 1,
                      std::max(1, f.Y(b.Low) - f.Y(b.High)));
        p.fillRect(r, StyleColor(b.Up ? m.UpColor : m.DownColor));
        p.drawRect(r);
    }
}

void ExtendBricks(const TChartModel& m, const TChartLayout& l, const std::vector<TStyleBrick>& bricks, double& max,
                  double& min)
{
    const TIndexSpace sp = FitLast(static_cast<int>(bricks.size()), l.Plot, m.RightDrawingSpacePixels);
    for (size_t i = static_cast<size_t>(sp.First); i < bricks.size(); ++i) {
        max = std::max(max, bricks[i].High);
        min = std::min(min, bricks[i].Low);
    }
}

std::vector<TSlot> BrickSlots(const TChartModel& m, const TChartLayout& l, const std::vector<TStyleBrick>& bricks)
{
    // A brick stands for the records after the one that made the brick before it.
    std::vector<int> records;
    int previous = -1;
    for (const TStyleBrick& b : bricks) {
        // Bricks made at records 3 and 7 start at records 0 and 4.
        records.push_back(std::min(previous + 1, b.Record + 1));
        previous = std::max(previous, b.Record);
    }
    return ColumnSlots(m, l, records);
}

std::vector<TSlot> VolumeBoxes(const TChartModel& m, const TChartLayout& l, const TChartSeries& volume)
{
    // A volume below zero is none: it neither widens its box nor narrows the others.
    const auto of = [&volume](int r) {
        const double v = volume.Values[static_cast<size_t>(r)];
        // An empty value counts as no volume as well.
        return v == ChartEmptyValue || v < 0 ? 0.0 : v;
    };
    double total = 0;
    for (int r = l.First; r < l.End; ++r)
        total += of(r);
    std::vector<TSlot> boxes;
    double x = l.Plot.left();
    const double w = l.Plot.width() - m.RightDrawingSpacePixels;
    for (int r = l.First; r < l.End; ++r) {
        // When the records in view have no volume, every box is zero wide, and PaintVolumeBoxes
        // skips such boxes.
        const double bw = total > 0 ? w * of(r) / total : 0;
        boxes.push_back(TSlot {x, bw, r, r + 1});
        // The boxes sit edge to edge, so together they fill the plot up to the right space.
        x += bw;
    }
    return boxes;
}

void PaintVolumeBoxes(const TPanelFrame& f, const TPriceBars& bars, QPainter& p,
                      void (*paintBox)(const TVolumeBox& box, QPainter& painter))
{
    // Without a volume series there is no width to give the boxes, so the records are drawn in the
    // standard style.
    if (!bars.Volume) {
        PaintStandard(f, bars, p);
        return;
    }
    const TChartModel& m = f.Model;
    for (const TSlot& slot : VolumeBoxes(m, f.Layout, *bars.Volume)) {
        const int r = slot.From;
        const double o = bars.Open.Values[r], h = bars.High.Values[r], lo = bars.Low.Values[r], c = bars.Close.Values[r];
        // Skips records with no open and records whose box got no width.
        if (o == ChartEmptyValue || slot.Width <= 0)
            continue;
        TVolumeBox box;
        box.Color = StyleColor(c >= o ? m.UpColor : m.DownColor);
        box.High = f.Y(h);
        box.Low = f.Y(lo);
        // One pixel narrower than the slot, but never less than one pixel wide or one row high.
        box.Range = QRectF(slot.X, box.High, std::max(1.0, slot.Width - 1), std::max(1, box.Low - box.High));
        box.Body = QRectF(slot.X, f.Y(std::max(o, c)), std::max(1.0, slot.Width - 1),
                          std::max(1, f.Y(std::min(o, c)) - f.Y(std::max(o, c))));
        // The slot's centre line, where Candle Volume draws its wick.
        box.Middle = slot.X + slot.Width / 2;
        paintBox(box, p);
    }
}

std::vector<TSlot> VolumeSlots(const TChartModel& m, const TChartLayout& l)
{
    const TChartSeries* volume = m.FindSeries(m.Symbol + ".volume");
    // No slots when the chart's symbol has no volume series.
    return volume ? VolumeBoxes(m, l, *volume) : std::vector<TSlot>();
}
