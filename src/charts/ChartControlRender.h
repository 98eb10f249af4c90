#pragma once
// Draws a chart model with QPainter: only the records in view (and, for a partial repaint, only those
// under the area being painted), in batches per colour, each price style by its painter (pricestyles/).
// Used by the widget, by picture export and printing, and by the benchmarks on a QImage.
#include "charts/ChartControl.h"
#include "charts/ChartControlStyles.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <utility>
#include <vector>

class QPainter;

// Where things are for one size of the control.
struct TChartLayout
{
    QRect Plot;        // the panels' area (left of the price scale, above the time axis)
    QRect Scale;       // the price scale at the right
    QRect TimeAxis;    // the time labels under the plot
    int First = 0;     // first record in view
    int End = 0;       // one past the last record in view
    double BarWidth = 1;
    // Measured from the chart's text font: a line of text, a price marker's half height (its rows above and
    // below its price), the band of a panel's titles from the panel's top, and the title's baseline in it.
    int TextHeight = 13;
    int MarkerHalf = 8;
    int TitleBand = 16;
    int TitleBaseline = 12;

    double XOf(int record) const { return Plot.left() + (record - First + 0.5) * BarWidth; }
    int RecordAt(int x) const;
    // The pixel column of a record, with the neighbours' overlap.
    QRect Column(int record) const;
};

// The figures of a font, measured once per font: a scale's labels are sized from them on every drawing.
struct TChartTextMetrics
{
    int Height = 0;
    int Ascent = 0;
    int Digit = 0; // the widest of 0..9
    int Point = 0;
    int Minus = 0;
    int Time = 0;  // a time label's width ("00/00 00:00")
    // The width of a number as the scales write it, without laying it out.
    int NumberWidth(double value, int digits) const;
};

class TChartRenderer
{
public:
    // The price scale's least width, and its room around the widest label: the tick and a gap on its left,
    // a margin on its right.
    static constexpr int MinScaleWidth = 64;
    static constexpr int LabelLeft = 5;
    static constexpr int LabelRight = 4;
    // The titles a panel shows along its top, left to right, each TitleGap pixels after the one before.
    static constexpr int TitleGap = 12;
    struct TTitle
    {
        const TChartSeries* Series;
        QString Text;
    };
    static std::vector<TTitle> PanelTitles(const TChartModel& model, int panel);

    static TChartTextMetrics Metrics(const QFont& font);
    // Lays the model out for a control of that size; sets the model's PlotHeight. `base` is the font the
    // text-area font falls back on; `labelWidth` the widest price label the scales show (ScaleLabelWidth),
    // 0 for a guess from the panels' decimals.
    static TChartLayout Layout(TChartModel& model, const QSize& size, const QFont& base = QFont(), int labelWidth = 0);
    // The widest price label the panels show at these scales (each panel's max and min), with the price
    // markers on them: every figure is shown, the scale is as wide as it takes.
    static int ScaleLabelWidth(const TChartModel& model, const TChartLayout& layout,
                               const std::vector<std::pair<double, double>>& ranges, const QFont& base = QFont());
    // Paints the model; area limits the records drawn to those under it (the whole control when empty).
    // `ranges`: each panel's scale (max, min) when the caller has worked them out already.
    static void Paint(const TChartModel& model, const TChartLayout& layout, QPainter& p, const QRect& area = QRect(),
                      const std::vector<std::pair<double, double>>* ranges = nullptr);
    // The scale of a panel as drawn: the fixed one, else the range of its visible values.
    static void PanelRange(const TChartModel& model, int panel, const TChartLayout& layout, double& max, double& min);
    // The object under a pixel (within 3 pixels of a line); null when none.
    static const TChartObject* HitObject(const TChartModel& model, const TChartLayout& layout, const QPoint& at);
    // The series under a pixel; empty when none.
    static AnsiString HitSeries(const TChartModel& model, const TChartLayout& layout, const QPoint& at);
    // A line series drawn through a pixel of its panel (scale max..min): within reach of its pen.
    static bool LineTouches(const TChartModel& model, const TChartLayout& layout, const TChartSeries& series,
                            int panel, double max, double min, const QPoint& at);
    // The time axis' label of a record: its time of day, or its date on daily and longer charts.
    static QString TimeLabel(const TChartModel& model, int record);
    static int YOf(const TChartModel& model, int panel, double value, double max, double min);
    // The row a price marker of a price at row y stands at, on the scale of the panel of rows top to bottom:
    // there, or as near as it stands whole on the scale; a price past its panel stands at the panel's edge,
    // never on the scale of another panel.
    static int MarkerRow(const TChartLayout& layout, int y, int top, int bottom);
    // What a price marker of a price at row y changes on the scale: itself and the labels it leaves out.
    static QRect MarkerArea(const TChartLayout& layout, int y, int top, int bottom);
};
