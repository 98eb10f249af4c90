#pragma once
// The drawing tools of the chart control. Each tool is a file of its own in this folder and is found by
// the type code of the objects it draws: the control lays the chart out, clips each panel and hands
// every object to its tool, which draws it and says whether a point of the plot touches it.
#include "charts/ChartControlRender.h"

#include <QPointF>

class QPainter;

// Where the objects of one panel go: records to x, values to y.
struct TDrawingFrame
{
    const TChartModel& Model;
    const TChartLayout& Layout;
    int Panel = 0;
    double Max = 0; // the panel's scale as drawn
    double Min = 0;

    double X(int record) const { return Layout.XOf(record); }
    double Y(double value) const { return TChartRenderer::YOf(Model, Panel, value, Max, Min); }
};

struct TDrawingTool
{
    int Type = 0;
    void (*Paint)(const TChartObject& object, const TDrawingFrame& frame, QPainter& painter) = nullptr;
    // Within a few pixels of what Paint drew.
    bool (*Touches)(const TChartObject& object, const TDrawingFrame& frame, const QPointF& at) = nullptr;
};

// The tool of an object type; null for a type no tool draws (such objects are kept, not shown).
const TDrawingTool* DrawingTool(int type);

// The pen of an object's style: bits 0-3 (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none).
Qt::PenStyle ObjectPenStyle(int style);
