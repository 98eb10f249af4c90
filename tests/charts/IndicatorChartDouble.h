#pragma once
// A recording chart control for the indicator manager: panels, series, level-line objects and the view,
// with the real indicator store computing the lines from the symbols' bars.
#include "charts/indicators/CandleInput.h"
#include "charts/indicators/IndicatorChart.h"
#include "charts/indicators/IndicatorStore.h"

#include <algorithm>
#include <map>

class TIndicatorChartDouble : public TIndicatorChart
{
public:
    struct TSeries
    {
        AnsiString Name;
        int Panel = 0;
        int Color = 0;
        int Kind = -1; // indicator id; -1 for a price or volume series
    };
    struct TObject
    {
        int Type = 0;
        int Panel = 0;
        double Value1 = 0, Value2 = 0;
        int Record1 = 0, Record2 = 0;
        int Color = 0;
        int Style = 0;
        bool Selectable = true;
    };

    // A symbol with its panel, its price series and its hidden line (an indicator of kind 0), as the chart
    // window builds them; the first one also gets the volume panel.
    void AddSymbol(const AnsiString& symbol, const TCandles& bars)
    {
        // The first symbol added is the one Symbol() returns, and it is the only one that gets a
        // volume panel.
        if (FirstSymbol.isEmpty())
            FirstSymbol = symbol;
        // Panel numbers count up from the Panels counter. The first symbol gets panel 0 and its
        // volume panel 1, so a second symbol gets panel 2.
        const int panel = AddChartPanel();
        for (const char* f : {".open", ".high", ".low", ".close"})
            Series.push_back({symbol + f, panel, 0, -1});
        // The line gets one series on this panel for each line name the store reports. Its
        // properties are set only after the store has created the key.
        AddIndicatorSeries(0, symbol + ".line", panel, 0);
        SetIndPropStr(symbol + ".line", 1, symbol + ".close");
        SetIndPropInt(symbol + ".line", 2, 1);
        if (symbol == FirstSymbol)
            Series.push_back({symbol + ".volume", AddChartPanel(), 0, -1});
        Bars.SetBars(symbol, bars);
        // Records holds the longest bar count seen so far, so symbols with 100 and 80 bars give
        // 100, and Update computes over that many records.
        Records = std::max(Records, static_cast<int>(bars.size()));
    }

    // Linear search that returns the first series with this exact name, or nullptr. Any later
    // push_back or erase on Series can invalidate the returned pointer.
    const TSeries* Find(const AnsiString& name) const
    {
        auto it = std::find_if(Series.begin(), Series.end(), [&](const TSeries& s) { return s.Name == name; });
        return it == Series.end() ? nullptr : &*it;
    }

    int AddChartPanel() override { return Panels++; }
    void SetScalePrecision(int panel, int digits) override { Precision[panel] = digits; }
    int GetPanelBySeriesName(const AnsiString& name) override
    {
        const TSeries* s = Find(name);
        return s ? s->Panel : -1;
    }
    // The trailing short argument is ignored. When the store refuses the key, no series is added.
    void AddIndicatorSeries(int id, const AnsiString& key, int panel, short) override
    {
        if (!Store.Add(id, key))
            return;
        for (const AnsiString& line : Store.LineNames(key))
            Series.push_back({line, panel, 0, id});
    }
    int GetIndicatorCountByType(int id) override { return Store.CountOfKind(id); }
    std::vector<AnsiString> EnumSeries() override
    {
        std::vector<AnsiString> names;
        for (const TSeries& s : Series)
            names.push_back(s.Name);
        return names;
    }
    void MoveSeries(const AnsiString& name, int from, int to) override
    {
        // Every call is recorded, even when no series matches. Only series with this name that are
        // currently on panel from are moved.
        Moves.push_back({name, from, to});
        for (TSeries& s : Series)
            if (s.Name == name && s.Panel == from)
                s.Panel = to;
    }
    void RemoveSeries(const AnsiString& name) override
    {
        // Removes every series with exactly this name, then passes the same name to the store.
        std::erase_if(Series, [&](const TSeries& s) { return s.Name == name; });
        Store.Remove(name);
    }
    int SeriesColor(const AnsiString& name) override
    {
        const TSeries* s = Find(name);
        return s ? s->Color : 0;
    }
    void SetSeriesColor(const AnsiString& name, int color) override
    {
        for (TSeries& s : Series)
            if (s.Name == name)
                s.Color = color;
    }

    AnsiString IndPropStr(const AnsiString& key, int i) override { return Store.PropStr(key, i); }
    void SetIndPropStr(const AnsiString& key, int i, const AnsiString& v) override { Store.SetPropStr(key, i, v); }
    double IndPropDbl(const AnsiString& key, int i) override { return Store.PropDbl(key, i); }
    void SetIndPropDbl(const AnsiString& key, int i, double v) override { Store.SetPropDbl(key, i, v); }
    short IndPropInt(const AnsiString& key, int i) override { return Store.PropInt(key, i); }
    void SetIndPropInt(const AnsiString& key, int i, int v) override { Store.SetPropInt(key, i, v); }

    void DrawTrendLine(int panel, double v1, int r1, double v2, int r2, const AnsiString& key) override
    {
        // operator[] creates the entry when it is missing, and the reset clears the colour, style
        // and selectable flag left by an earlier drawing under the same key.
        TObject& o = Objects[key];
        o = TObject();
        o.Type = LevelLineObjectType;
        o.Panel = panel;
        o.Value1 = v1;
        o.Record1 = r1;
        o.Value2 = v2;
        o.Record2 = r2;
    }
    void RemoveObject(int, const AnsiString& key) override { Objects.erase(key); }
    // Like the other object setters, this ignores the panel and creates a default object when the
    // key is missing.
    void SetObjectColor(int, const AnsiString& key, int color) override { Objects[key].Color = color; }
    void SetObjectStyle(int, const AnsiString& key, int style) override { Objects[key].Style = style; }
    void SetObjectSelectable(int, const AnsiString& key, bool v) override { Objects[key].Selectable = v; }

    AnsiString Symbol() override { return FirstSymbol; }
    int RecordCount() override { return Records; }
    int FirstVisibleRecord() override { return First; }
    void SetFirstVisibleRecord(int r) override { First = r; }
    void ResetZoom() override { First = 0; }
    void Update() override
    {
        ++Updates;
        // Each update recomputes all stored lines from the symbols' bars over Records records.
        Store.Update(Bars, Records, 0);
    }
    void SetTag(int tag) override { Tags.push_back(tag); }

    struct TMove
    {
        AnsiString Name;
        int From, To;
    };

    std::vector<TSeries> Series;
    std::map<AnsiString, TObject> Objects;
    // Maps a panel number to the digits last set for it.
    std::map<int, int> Precision;
    std::vector<TMove> Moves;
    // Tags are kept in the order they were set.
    std::vector<int> Tags;
    TIndicatorStore Store;
    TCandleInput Bars;
    AnsiString FirstSymbol;
    int Panels = 0;
    int Records = 0;
    int First = 0;
    int Updates = 0;
};
