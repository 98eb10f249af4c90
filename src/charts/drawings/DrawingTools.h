#pragma once
// The drawing tools of the chart control. Each line-study kind is a tool of its own in this folder, found
// by its study type; the plain lines of DrawTrendLine (trend lines, level lines, trade items, the online
// price) go to the trend-line tool. A tool only builds the shape of its object in pixels: polylines and
// labels. Painting, hit-testing and the anchor points are the same for every tool.
#include "charts/ChartControlRender.h"

#include <QPointF>

#include <cmath>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <vector>

class QFontMetrics;
class QPainter;

// Where the objects of one panel go: records to x, values to y, and back.
struct TDrawingFrame
{
    const TChartModel& Model;
    const TChartLayout& Layout;
    int Panel = 0;
    double Max = 0; // the panel's scale as drawn
    double Min = 0;

    double X(int record) const { return Layout.XOf(record); }
    double Y(double value) const { return TChartRenderer::YOf(Model, Panel, value, Max, Min); }
    double ValueAt(double y) const;
    int RecordAt(double x) const { return Layout.RecordAt(static_cast<int>(std::floor(x))); }
    double Top() const { return Model.PanelY1(Panel); }
    double Bottom() const { return Model.PanelY2(Panel); }
    // Long enough to leave the plot from anywhere inside it.
    double Reach() const;
};

struct TDrawingLabel
{
    QPointF At;
    QString Text;
};

struct TDrawingShape
{
    std::vector<QPolygonF> Lines; // each drawn as an open polyline
    std::vector<TDrawingLabel> Labels;
};

struct TDrawingTool
{
    int StudyType = -1;
    const char* Name = "";
    void (*Build)(const TChartObject& object, const TDrawingFrame& frame, TDrawingShape& shape) = nullptr;
};

// The tool of a study type (0..12); null for any other number.
const TDrawingTool* StudyTool(int studyType);
// The tool that draws an object: its study's, else the trend line's.
const TDrawingTool* DrawingTool(const TChartObject& object);

// The object's lines and marks; its labels are painted apart, over every object of the panel.
void PaintObject(const TChartObject& object, const TDrawingFrame& frame, QPainter& painter, bool selected);
void PaintObjectLabels(const TChartObject& object, const TDrawingFrame& frame, QPainter& painter);
// Where a label's text goes: at its point, moved into the plot below the panel's titles; a null box for
// a point outside the panel.
QRectF LabelBox(const TDrawingLabel& label, const TDrawingFrame& frame, const QFontMetrics& metrics);
// Within a few pixels of what PaintObject drew.
bool ObjectTouches(const TChartObject& object, const TDrawingFrame& frame, const QPointF& at);
// The distance from a point to the segment a-b: the hit test of drawn lines, objects' and series' alike.
double SegmentDistance(const QPointF& point, const QPointF& a, const QPointF& b);
// The pixel of anchor 1 or 2 of an object; false for the level lines, which have none to hold.
bool AnchorPoint(const TChartObject& object, const TDrawingFrame& frame, int which, QPointF& at);

// Symbol objects and texts (Marks.cpp): painted at their point, hit within their bounds.
class QFont;
QFont TextAreaFont(const TChartModel& model, const QFont& base);
QRectF MarkBounds(const TChartObject& object, const TDrawingFrame& frame);
void PaintMark(const TChartObject& object, const TDrawingFrame& frame, QPainter& painter, bool selected);

// The pen of an object's style: bits 0-3 (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none).
Qt::PenStyle ObjectPenStyle(int style);

// ---- construction helpers of the tools
// The anchors in pixels.
QPointF Anchor1(const TChartObject& o, const TDrawingFrame& f);
QPointF Anchor2(const TChartObject& o, const TDrawingFrame& f);
// The segment a-b, run past b when the style asks forward (0x10) and past a when it asks backward (0x20).
QPolygonF ExtendedSegment(QPointF a, QPointF b, int style, const TDrawingFrame& f);
// From a through b to the plot's edge.
QPolygonF Ray(QPointF a, QPointF b, const TDrawingFrame& f);
// A horizontal line at a value from record r1 to r2, extended like ExtendedSegment.
QPolygonF Level(double value, int r1, int r2, int style, const TDrawingFrame& f);
// Highest high and lowest low of the object's symbol over its records; the anchors' prices when the chart
// has no such bars.
void RangeOfBars(const TChartObject& o, const TDrawingFrame& f, double& high, double& low);
// The least-squares line of the closes over the object's records (value = a + b × record), with the
// largest distance of a high or low from it and the standard error of the closes around it.
struct TRegression
{
    double A = 0, B = 0;
    double MaxDeviation = 0;
    double StandardError = 0;
    int First = 0, Last = 0;
    bool Valid = false;
};
TRegression RegressionOfBars(const TChartObject& o, const TDrawingFrame& f);
// The symbol's series of a kind (".high") for an object drawn on S + ".close".
AnsiString SymbolSeries(const TChartObject& o, const TDrawingFrame& f, const char* part);
