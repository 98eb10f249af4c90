#pragma once
// What the indicators of a chart need of the chart control: panels, series, indicator properties, level
// line objects and the view. The chart control implements it; the names are the control's own.
#include "platform/Types.h"

#include <vector>

// Object type of the level lines.
constexpr int LevelLineObjectType = 604;

class TIndicatorChart
{
public:
    virtual ~TIndicatorChart() = default;

    virtual int AddChartPanel() = 0;
    virtual void SetScalePrecision(int panel, int digits) = 0;
    // -1 when no series has that name.
    virtual int GetPanelBySeriesName(const AnsiString& name) = 0;
    // Adds the indicator's lines (key + each line suffix) to the panel.
    virtual void AddIndicatorSeries(int id, const AnsiString& key, int panel, short flag) = 0;
    // The indicators of that kind on the chart, the chart's own hidden line series (kind 0) included.
    virtual int GetIndicatorCountByType(int id) = 0;
    // Every series of the control by name, in the order they were added.
    virtual std::vector<AnsiString> EnumSeries() = 0;
    virtual void MoveSeries(const AnsiString& name, int fromPanel, int toPanel) = 0;
    virtual void RemoveSeries(const AnsiString& name) = 0;
    virtual int SeriesColor(const AnsiString& name) = 0;
    virtual void SetSeriesColor(const AnsiString& name, int color) = 0;

    // Indicator properties of a key, numbered from 1.
    virtual AnsiString IndPropStr(const AnsiString& key, int index) = 0;
    virtual void SetIndPropStr(const AnsiString& key, int index, const AnsiString& value) = 0;
    virtual double IndPropDbl(const AnsiString& key, int index) = 0;
    virtual void SetIndPropDbl(const AnsiString& key, int index, double value) = 0;
    virtual short IndPropInt(const AnsiString& key, int index) = 0;
    virtual void SetIndPropInt(const AnsiString& key, int index, int value) = 0;

    virtual void DrawTrendLine(int panel, double value1, int record1, double value2, int record2,
                               const AnsiString& key) = 0;
    virtual void RemoveObject(int type, const AnsiString& key) = 0;
    virtual void SetObjectColor(int type, const AnsiString& key, int color) = 0;
    virtual void SetObjectStyle(int type, const AnsiString& key, int style) = 0;
    virtual void SetObjectSelectable(int type, const AnsiString& key, bool selectable) = 0;

    // The first symbol of the chart.
    virtual AnsiString Symbol() = 0;
    virtual int RecordCount() = 0;
    virtual int FirstVisibleRecord() = 0;
    virtual void SetFirstVisibleRecord(int record) = 0;
    virtual void ResetZoom() = 0;
    // Recomputes what changed and repaints.
    virtual void Update() = 0;
    // While 1 the chart window ignores the control's zoom notifications.
    virtual void SetTag(int tag) = 0;
};
