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

    double XOf(int record) const { return Plot.left() + (record - First + 0.5) * BarWidth; }
    int RecordAt(int x) const;
    // The pixel column of a record, with the neighbours' overlap.
    QRect Column(int record) const;
};

class TChartRenderer
{
public:
    static constexpr int ScaleWidth = 64;
    static constexpr int AxisHeight = 18;
    // A price marker on the scale stands this many rows above and below its price.
    static constexpr int MarkerHalf = 8;
    // The series' titles take a panel's rows from its top to this many rows below it.
    static constexpr int TitleBand = 16;
    // The titles a panel shows along its top, left to right, each TitleGap pixels after the one before.
    static constexpr int TitleGap = 12;
    struct TTitle
    {
        const TChartSeries* Series;
        QString Text;
    };
    static std::vector<TTitle> PanelTitles(const TChartModel& model, int panel);

    // Lays the model out for a control of that size; sets the model's PlotHeight.
    static TChartLayout Layout(TChartModel& model, const QSize& size);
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
    // What a price marker at row y changes on the scale: itself and the labels it leaves out.
    static QRect MarkerArea(const TChartModel& model, const TChartLayout& layout, int y, const QFont& font);
};
