#pragma once
// The price styles of the chart control. Each style is a painter of its own in this folder, found by the
// model's PriceStyle number. A painter draws one symbol's prices on its panel; the styles that do not
// follow time also say what prices they reach (the panel's scale takes them in), and the styles whose
// columns do not stand at their records say where the columns stand (the volume panel puts its bars under
// them, the time axis its labels).
#include "charts/ChartControlRender.h"

#include <QRect>

#include <cmath>
#include <vector>

class QPainter;

// One panel as it is drawn: its scale and the part of the picture being drawn.
struct TPanelFrame
{
    const TChartModel& Model;
    const TChartLayout& Layout;
    int Panel = 0;
    double Max = 0; // the panel's scale as drawn
    double Min = 0;
    QRect Area;        // the part of the picture being drawn
    bool Part = false; // less than the whole picture
    int From = 0;      // the records under the area: From .. To - 1
    int To = 0;
    int Reach = 1;     // room for the widest pen around the area
    int BodyHalf = 0;  // half a candle's body

    // The panel's rows once: the pixel of a value is then a multiply and an add.
    double Top = 0;
    double Span = 0;
    double Scale = 0;

    int Y(double v) const
    {
        return Scale == 0 ? static_cast<int>(Top + Span / 2) : static_cast<int>(std::lround(Top + (Max - v) * Scale));
    }
    // Wholly above or below the part being drawn.
    bool Outside(int top, int bottom) const
    {
        return Part && (bottom < Area.top() - Reach || top > Area.bottom() + Reach);
    }
};

// A symbol's price series on the chart.
struct TPriceBars
{
    const TChartSeries& Open;
    const TChartSeries& High;
    const TChartSeries& Low;
    const TChartSeries& Close;
    const TChartSeries* Volume = nullptr;
};

// One column of a style that does not follow time, or one record's box of a volume style: where it lies
// and the records it stands for.
struct TSlot
{
    double X = 0;
    double Width = 0;
    int From = 0; // the records From .. To - 1
    int To = 0;
};

struct TPriceStylePainter
{
    int Style = psStandard;
    const char* Name = "";
    void (*Paint)(const TPanelFrame& frame, const TPriceBars& bars, QPainter& painter) = nullptr;
    // Widens a scale to the prices drawn from a symbol's closes; null where the records in view are drawn.
    void (*Extend)(const TChartModel& model, const TChartLayout& layout, const std::vector<double>& closes,
                   double& max, double& min) = nullptr;
    // The columns of the chart's symbol; null where each record stands at its own place.
    std::vector<TSlot> (*Slots)(const TChartModel& model, const TChartLayout& layout) = nullptr;
};

// The painter of a style; the standard one for any number without a painter of its own.
const TPriceStylePainter& PriceStylePainter(int style);

// ---- helpers of the painters
QColor StyleColor(TColor color);
// The closes of a series of the model, all records; empty when there is no such series.
std::vector<double> SeriesValues(const TChartModel& model, const AnsiString& name);

// Bricks, columns or turns in their own index space: the last ones that fit, right-aligned.
struct TIndexSpace
{
    int First = 0;
    double Width = 8;
    double Left = 0; // the x of the first column shown
};
TIndexSpace FitLast(int count, const QRect& plot, int rightSpace);
// The columns of a style of its own index space, from the record each column starts at.
std::vector<TSlot> ColumnSlots(const TChartModel& model, const TChartLayout& layout, const std::vector<int>& records);

// Renko and Three Line Break: bricks drawn, reached and placed alike.
void PaintBricks(const TPanelFrame& frame, const std::vector<TStyleBrick>& bricks, QPainter& painter);
void ExtendBricks(const TChartModel& model, const TChartLayout& layout, const std::vector<TStyleBrick>& bricks,
                  double& max, double& min);
std::vector<TSlot> BrickSlots(const TChartModel& model, const TChartLayout& layout, const std::vector<TStyleBrick>& bricks);
// The painter of a brick style, from what makes its bricks out of the closes.
template <std::vector<TStyleBrick> (*MakeBricks)(const TChartModel&, const std::vector<double>&)>
struct TBrickStyle
{
    static void Paint(const TPanelFrame& f, const TPriceBars& bars, QPainter& p)
    {
        PaintBricks(f, MakeBricks(f.Model, bars.Close.Values), p);
    }
    static void Extend(const TChartModel& m, const TChartLayout& l, const std::vector<double>& closes, double& max,
                       double& min)
    {
        ExtendBricks(m, l, MakeBricks(m, closes), max, min);
    }
    static std::vector<TSlot> Slots(const TChartModel& m, const TChartLayout& l)
    {
        return BrickSlots(m, l, MakeBricks(m, SeriesValues(m, m.Symbol + ".close")));
    }
};

// The volume styles: one box per record in view, as wide as its share of the volume in view.
struct TVolumeBox
{
    QRectF Range; // high to low
    QRectF Body;  // open to close
    QColor Color;
    double Middle = 0;
    int High = 0; // the rows of the high and the low
    int Low = 0;
};
// The boxes of a symbol's volume, which the price boxes, the volume panel's bars and the time labels share.
std::vector<TSlot> VolumeBoxes(const TChartModel& model, const TChartLayout& layout, const TChartSeries& volume);
void PaintVolumeBoxes(const TPanelFrame& frame, const TPriceBars& bars, QPainter& painter,
                      void (*box)(const TVolumeBox& box, QPainter& painter));
// The painter of a volume style, from how it draws one box.
template <void (*PaintBox)(const TVolumeBox&, QPainter&)>
void PaintVolumeStyle(const TPanelFrame& frame, const TPriceBars& bars, QPainter& painter)
{
    PaintVolumeBoxes(frame, bars, painter, PaintBox);
}
// The boxes of the chart's symbol.
std::vector<TSlot> VolumeSlots(const TChartModel& model, const TChartLayout& layout);
// The bars and candles of the records in view, where a volume style finds no volume.
void PaintStandard(const TPanelFrame& frame, const TPriceBars& bars, QPainter& painter);
