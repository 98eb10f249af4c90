/*
 * Adapts one window's chart model to the TIndicatorChart interface. Each call is forwarded to the
 * model it holds by reference, so the model must outlive this object, and colors are cast between
 * int and TColor on the way. Its only state of its own is SavedLast. FirstVisibleRecord fills it
 * and SetFirstVisibleRecord reads it, so those two calls must come in that order around a zoom
 * reset.
 */
#pragma once
// The chart control as the indicators of a chart see it: the manager of a chart window places, moves and
// removes its indicators through this, on the window's own chart model.
#include "charts/ChartControl.h"
#include "charts/indicators/IndicatorChart.h"

#include <algorithm>

class TChartIndicators : public TIndicatorChart
{
public:
    explicit TChartIndicators(TChartModel& chart) : Chart(chart) {}

    int AddChartPanel() override { return Chart.AddChartPanel(); }
    void SetScalePrecision(int panel, int digits) override { Chart.SetScalePrecision(panel, digits); }
    int GetPanelBySeriesName(const AnsiString& name) override { return Chart.GetPanelBySeriesName(name); }
    void AddIndicatorSeries(int id, const AnsiString& key, int panel, short flag) override
    {
        Chart.AddIndicatorSeries(id, key, panel, flag);
    }
    int GetIndicatorCountByType(int id) override { return Chart.GetIndicatorCountByType(id); }
    std::vector<AnsiString> EnumSeries() override;
    void MoveSeries(const AnsiString& name, int from, int to) override { Chart.MoveSeries(name, from, to); }
    void RemoveSeries(const AnsiString& name) override { Chart.RemoveSeries(name); }
    // The color crosses the interface as a plain int; the model's TColor is cast to it, and
    // SetSeriesColor casts it back.
    int SeriesColor(const AnsiString& name) override { return static_cast<int>(Chart.SeriesColor(name)); }
    void SetSeriesColor(const AnsiString& name, int color) override
    {
        Chart.SetSeriesColor(name, static_cast<TColor>(color));
    }

    AnsiString IndPropStr(const AnsiString& key, int i) override { return Chart.IndPropStr(key, i); }
    void SetIndPropStr(const AnsiString& key, int i, const AnsiString& v) override { Chart.SetIndPropStr(key, i, v); }
    double IndPropDbl(const AnsiString& key, int i) override { return Chart.IndPropDbl(key, i); }
    void SetIndPropDbl(const AnsiString& key, int i, double v) override { Chart.SetIndPropDbl(key, i, v); }
    short IndPropInt(const AnsiString& key, int i) override { return Chart.IndPropInt(key, i); }
    void SetIndPropInt(const AnsiString& key, int i, int v) override { Chart.SetIndPropInt(key, i, v); }

    void DrawTrendLine(int panel, double v1, int r1, double v2, int r2, const AnsiString& key) override
    {
        Chart.DrawTrendLine(panel, v1, r1, v2, r2, key);
    }
    void RemoveObject(int type, const AnsiString& key) override { Chart.RemoveObject(type, key); }
    void SetObjectColor(int type, const AnsiString& key, int color) override
    {
        Chart.SetObjectColor(type, key, static_cast<TColor>(color));
    }
    void SetObjectStyle(int type, const AnsiString& key, int style) override { Chart.SetObjectStyle(type, key, style); }
    void SetObjectSelectable(int type, const AnsiString& key, bool v) override
    {
        Chart.SetObjectSelectable(type, key, v);
    }

    AnsiString Symbol() override { return Chart.Symbol; }
    int RecordCount() override { return Chart.RecordCount(); }
    // The view is read before a zoom reset and put back after it: the last visible record travels along.
    int FirstVisibleRecord() override
    {
        // The last visible record is read before the zoom reset changes it.
        SavedLast = Chart.LastVisibleRecord();
        return Chart.FirstVisibleRecord();
    }
    void SetFirstVisibleRecord(int record) override
    {
        // With SavedLast 120, record 100 restores the range 100..120. Record 150 gives 150..150,
        // because the last record never falls before the first.
        Chart.SetFirstLastVisibleRecord(record, std::max(record, SavedLast));
    }
    void ResetZoom() override { Chart.ResetZoom(); }
    void Update() override { Chart.Update(); }
    void SetTag(int tag) override { Chart.Tag = tag; }

private:
    TChartModel& Chart;
    // Zero until FirstVisibleRecord runs. A SetFirstVisibleRecord without a read before it shows
    // the single record max(record, 0).
    int SavedLast = 0;
};
