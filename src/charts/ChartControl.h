#pragma once
// The chart control's model: panels by fraction of the plot height, series by name, values by record
// index, objects by (type, key). It holds no widget; TStockChartX (ChartControlWidget.h) draws it and
// takes the mouse, and tests use it, or a recording subclass, in place of the widget.
//
// Record numbering: records are numbered from 0 (the oldest bar) to RecordCount() - 1, for every call
// that takes or gives a record (EditCandleByRecord, GetJDate, DrawTrendLine, the visible range). The
// chart data's update queue counts bars from 1; callers subtract one.
#include "charts/indicators/IndicatorStore.h"
#include "platform/Color.h"
#include "platform/Types.h"

#include <functional>
#include <limits>
#include <map>
#include <vector>

// Series types.
constexpr int stStockBar = 500;    // open-high-low-close bars
constexpr int stCandle = 501;      // candles
constexpr int stVolume = 503;      // volume columns
constexpr int stLine = 504;        // a line (indicators)
// Object types, and the kinds of item the control reports for clicks and the selection.
constexpr int otLineStudy = 604;   // straight lines (trend, horizontal, trade items, online price)
constexpr int otTextObject = 504;  // a text the user typed on the chart (drawn in the text-area font)
constexpr int otSymbolObject = 505; // a buy, sell, exit, exit long, exit short or signal mark
constexpr int okLineSeries = 497;  // a line series that is not an indicator's (the hidden S + ".line")
constexpr int okIndicatorSeries = 502;
// The value of a record that has none.
constexpr double ChartEmptyValue = -987654321.0;
// A colour that is not drawn.
constexpr TColor clNone = 0xFFFFFFFF;

// Price styles: the control's PriceStyle is psStandard or one of 1..7; the chart window's codes add the
// three kinds of the standard style (100..102), which it puts on the control as psStandard.
enum TChartPriceStyle : unsigned char
{
    psStandard = 0,
    psPointFigure = 1,
    psRenko = 2,
    psKagi = 3,
    psThreeLineBreak = 4,
    psEquiVolume = 5,
    psEquiVolumeShadow = 6,
    psCandleVolume = 7,
    psBar = 100,
    psCandle = 101,
    psLine = 102,
};

// Bricks, columns or turns: the styles that do not follow time.
constexpr bool IsBrickStyle(int style)
{
    return style >= psPointFigure && style <= psThreeLineBreak;
}

// Boxes as wide as their records' volumes.
constexpr bool IsVolumeStyle(int style)
{
    return style >= psEquiVolume && style <= psCandleVolume;
}

struct TChartSeries
{
    AnsiString Name;
    int Type = stLine;
    int Panel = 0;
    bool Visible = true;
    TColor Color = 0x000000;
    int Weight = 1;
    std::vector<double> Values; // by record; ChartEmptyValue where none
    // Indicator series: computed from Source when drawn (indicator 0: moving average of Period records).
    int Indicator = -1;
    AnsiString Source;
    int Period = 1;
};

struct TChartPanel
{
    double Fraction = 1.0; // share of the plot height
    int Digits = 4;        // decimals of the scale labels
    bool FixedScale = false;
    double YMax = 0;
    double YMin = 0;
};

struct TChartObject
{
    int Type = otLineStudy;
    AnsiString Key;
    int Panel = 0;
    double Value1 = 0;
    int Record1 = 0;
    double Value2 = 0;
    int Record2 = 0;
    TColor Color = 0x000000;
    int Style = 0;  // bits 0-3 pen: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none
    int Weight = 1;
    bool Selectable = true;
    AnsiString Text;
    // A line study's kind (0 ellipse .. 12 error channel, drawn by DrawStudy or by the user); -1 for the
    // plain lines of DrawTrendLine.
    int StudyType = -1;
    // The price series (S + ".close") of the panel a study was drawn on.
    AnsiString Series;
    // A symbol object's mark: 1 buy, 2 sell, 3 exit, 5 exit long, 6 exit short, 7 signal.
    int Symbol = 0;
};

// A price marker on the scale (ShowLastTick).
struct TLastTick
{
    AnsiString Series;
    double Price = 0;
    TColor Color = 0x008000;
    bool Mark = false; // a price mark of a horizontal line, made again at every paint
};

class TChartModel
{
public:
    TChartModel();
    virtual ~TChartModel() = default;

    // ---- series and panels
    virtual int AddChartPanel();
    virtual void RemovePanel(int panel);
    virtual bool AddSeries(const AnsiString& name, int type, int panel);
    virtual void RemoveSeries(const AnsiString& name);
    virtual void RemoveAllSeries();
    // Every series keeps its name and panel but loses its values; the records go.
    virtual void ClearAllSeries();
    // Calls OnEnumSeries for every series in order.
    virtual void EnumSeries();
    virtual int GetPanelBySeriesName(const AnsiString& name) const; // -1 when none
    virtual void SetSeriesType(const AnsiString& name, int type);
    int SeriesType(const AnsiString& name) const;
    virtual void SetSeriesVisible(const AnsiString& name, bool visible);
    bool SeriesVisible(const AnsiString& name) const;
    virtual void SetSeriesColor(const AnsiString& name, TColor color);
    TColor SeriesColor(const AnsiString& name) const;
    virtual void SetSeriesWeight(const AnsiString& name, int weight);
    int SeriesWeight(const AnsiString& name) const;

    // ---- data
    // values holds six doubles per record: Julian date, open, high, low, close, volume. The records are
    // replaced by those of the array; withVolume also fills symbol + ".volume".
    virtual void FillChart(const AnsiString& symbol, const std::vector<double>& values, short withVolume);
    // Appends a record at date when date is past the last record, else sets the value of the record
    // of that date.
    virtual void AppendValue(const AnsiString& series, double jdate, double value);
    virtual void EditCandleByRecord(const AnsiString& symbol, int record, double open, double high, double low,
                                    double close, double volume);
    virtual void SetIncJTime(double step) { FIncJTime = step; }
    double IncJTime() const { return FIncJTime; }
    double GetJDate(int record) const;
    int GetRecordByJDate(double jdate) const; // -1 when no record has that date
    int RecordCount() const { return static_cast<int>(FDates.size()); }
    // The value of a series at a record; ChartEmptyValue when none (indicators computed).
    double Value(const AnsiString& series, int record) const;

    // ---- view
    virtual void SetFirstLastVisibleRecord(int first, int last);
    int FirstVisibleRecord() const { return FFirst; }
    int LastVisibleRecord() const { return FLast; }
    virtual void SetYScale(int panel, double max, double min);
    double GetVisibleMaxValue(const AnsiString& series) const;
    double GetVisibleMinValue(const AnsiString& series) const;
    virtual void SetScalePrecision(int panel, int digits);
    // Gives the panel that share of the plot height; the others share the rest in their proportions.
    virtual void CorrectPanelHeight(int panel, double fraction);
    // Pixel rows of a panel within a plot of PlotHeight pixels.
    int PanelY1(int panel) const;
    int PanelY2(int panel) const;
    // Moves the panel's top edge (the boundary with the panel above) to the pixel row.
    virtual void SetPanelY1(int panel, int pixel);
    // Panels 0..n-1 share the height they have together in the proportions given (n = the number of
    // shares, at most the panels there are); a share of 0 closes its panel. Nothing when they sum to 0.
    virtual void SetPanelShares(const std::vector<int>& shares);
    int GetPanelByPixel(int y) const;
    double GetYValueByPixel(int panel, int y) const;
    virtual void SetPriceStyleParam(int index, double value);
    double PriceStyleParam(int index) const;
    virtual void ShowLastTick(const AnsiString& series, double price);
    // A price marked on the scale of the series' panel beside the last tick, until the next paint.
    virtual void ShowPriceMark(const AnsiString& series, double price, TColor color);
    void ClearPriceMarks();
    virtual void Update() {}
    virtual void ZoomUserDefined() { FZoomArmed = true; }
    bool ZoomArmed() const { return FZoomArmed; }
    virtual void ResetZoom();

    // ---- objects
    virtual void DrawTrendLine(int panel, double value1, int record1, double value2, int record2,
                               const AnsiString& key);
    virtual void RemoveObject(int type, const AnsiString& key);
    // Removes every line whose key begins with "TradeItem ".
    virtual void ClearTradeItems();
    virtual void SetObjectColor(int type, const AnsiString& key, TColor color);
    virtual void SetObjectStyle(int type, const AnsiString& key, int style);
    virtual void SetObjectWeight(int type, const AnsiString& key, int weight);
    virtual void SetObjectSelectable(int type, const AnsiString& key, bool selectable);
    virtual void SetObjectText(int type, const AnsiString& key, const AnsiString& text);
    const TChartObject* FindObject(int type, const AnsiString& key) const;
    // A line study of that kind between two anchors (records outside the data are accepted).
    virtual void DrawStudy(int studyType, int panel, double value1, int record1, double value2, int record2,
                           const AnsiString& key);
    // The user draws the next study with the mouse: press, drag, release (the widget does it).
    virtual void DrawLineStudy(int studyType, const AnsiString& key);
    int DrawingStudyType() const { return FDrawType; }
    const AnsiString& DrawingStudyKey() const { return FDrawKey; }
    void EndLineStudy() { FDrawType = -1; FDrawKey.clear(); }
    // The next left click on a panel places a symbol object (type 1, 2, 3, 5, 6, 7, with its remark) or a
    // text the user then types (the widget does it); PlaceObject puts it at a record and value.
    virtual void AddUserSymbolObject(int symbolType, const AnsiString& key, const AnsiString& text);
    virtual void AddUserDefinedText(const AnsiString& key);
    int PlacingType() const { return FPlaceType; }
    const AnsiString& PlacingKey() const { return FPlaceKey; }
    void EndPlacing() { FPlaceType = 0; FPlaceKey.clear(); }
    // Places the armed object; false when nothing is armed or the panel does not exist.
    bool PlaceObject(int panel, int record, double value);
    // What an object is now; 0 (or empty) when there is no such object.
    double GetObjectStartValue(int type, const AnsiString& key) const;
    double GetObjectEndValue(int type, const AnsiString& key) const;
    int GetObjectStartRecord(int type, const AnsiString& key) const;
    int GetObjectEndRecord(int type, const AnsiString& key) const;
    TColor ObjectColor(int type, const AnsiString& key) const;
    int ObjectStyle(int type, const AnsiString& key) const;
    int ObjectWeight(int type, const AnsiString& key) const;
    AnsiString ObjectText(int type, const AnsiString& key) const;
    // The series and panel of a line object; empty and -1 when none.
    AnsiString GetStudySeries(const AnsiString& key) const;
    int GetStudyPanel(const AnsiString& key) const;
    // The price series S + ".close" shown on a panel; empty when none.
    AnsiString PanelPriceSeries(int panel) const;
    // The record of a date for drawing objects: the bar of that date (within a second), or past either end
    // of the data counted in steps of IncJTime; -1 for a date between bars or on an empty chart.
    int RecordOfDate(double jdate) const;
    // The date of a record, past either end counted in steps of IncJTime (the inverse of RecordOfDate).
    double DateOfRecord(int record) const;

    // ---- indicators (the window places them; their values are computed when drawn)
    // Kind 0 is the window's own moving average; every other kind adds one line series per line of its
    // definition, key + suffix, computed by the indicator store with the rest of the chart's indicators.
    virtual bool AddIndicatorSeries(int indicator, const AnsiString& key, int panel, short userParams);
    virtual void SetIndPropStr(const AnsiString& key, int parameter, const AnsiString& value);
    virtual void SetIndPropInt(const AnsiString& key, int parameter, int value);
    virtual void SetIndPropDbl(const AnsiString& key, int parameter, double value);
    AnsiString IndPropStr(const AnsiString& key, int parameter) const;
    short IndPropInt(const AnsiString& key, int parameter) const;
    double IndPropDbl(const AnsiString& key, int parameter) const;
    virtual void MoveSeries(const AnsiString& name, int fromPanel, int toPanel);
    // Indicators of that kind on the chart.
    int GetIndicatorCountByType(int indicator) const;
    const TIndicatorStore& Indicators() const { return FIndicators; }

    // ---- properties
    int PriceStyle = psStandard; // a TChartPriceStyle up to psCandleVolume
    TColor UpColor = 0x008000;
    TColor DownColor = 0x0000FF;
    TColor CandleUpOutlineColor = 0;
    TColor CandleDownOutlineColor = 0;
    TColor ChartBackColor = 0xFFFFFF;
    TColor ChartForeColor = 0x000000;
    TColor GridColor = 0xE0E0E0;
    TColor HorizontalSeparatorColor = 0x646464;
    TColor LineColor = 0x000000;
    // The panels' background runs from the top colour to the bottom one; both 0: plain ChartBackColor.
    // Kept with the chart's look in its templates.
    TColor BackGradientTop = 0;
    TColor BackGradientBottom = 0;
    AnsiString Symbol;
    bool RealTimeXLabels = true;
    bool UseLineSeriesUpDownColors = false;
    bool UseVolumeUpDownColors = false;
    bool HorizontalSeparators = true;
    bool DisplayTitles = true;
    bool DisplayTitleBorder = false; // a frame around each panel's titles
    bool ThreeDStyle = true;
    bool DisplayInfoText = true;
    bool XGrid = true;
    bool YGrid = true;
    bool CrossHairs = false;
    bool DarvasBoxes = false;
    double DarvasStopPercent = 0.002;
    int ScaleAlignment = 2;
    static constexpr int DefaultTextAreaFontSize = 100;
    int TextAreaFontSize = DefaultTextAreaFontSize; // tenths of a point
    AnsiString TextAreaFontName = "Arial"; // empty: the widget's own font
    int RightDrawingSpacePixels = 0;
    bool UserEditing = false;
    bool VolumeVisible = true;
    int Tag = 0;
    AnsiString SelectedKey;
    int SelectedType = 0;
    // Nothing selected any more; the selection mark goes at the next paint.
    void ClearSelection();

    int PanelCount() const { return static_cast<int>(FPanels.size()); }
    const std::vector<TChartPanel>& Panels() const { return FPanels; }
    const std::vector<TChartSeries>& Series() const { return FSeries; }
    const TChartSeries* FindSeries(const AnsiString& name) const;
    const std::vector<TChartObject>& Objects() const { return FObjects; }
    const std::vector<TLastTick>& LastTicks() const { return FLastTicks; }
    const std::vector<double>& Dates() const { return FDates; }
    // The panel of a volume series is hidden while VolumeVisible is off: its share goes to the others.
    bool PanelShown(int panel) const;

    // The plot's height in pixels, for the pixel calls (the widget keeps it in step with its size).
    int PlotHeight = 400;

    // What changed since the last paint: the widget repaints only that. Set by every operation.
    struct TDirty
    {
        bool All = false;
        int FirstRecord = std::numeric_limits<int>::max();
        int LastRecord = -1;
        bool Scale = false;
        std::vector<std::pair<int, double>> Prices; // horizontal lines moved: (panel, price) rows
        bool Any() const { return All || LastRecord >= 0 || Scale || !Prices.empty(); }
    } Dirty;
    void MarkAll() { Dirty.All = true; }
    void ClearDirty() { Dirty = TDirty(); }
    // A digest of the plain properties above: a change of any of them repaints the whole control.
    std::size_t PropertyStamp() const;
    // Bumped on every change of values or records: cached price-style layouts are rebuilt.
    unsigned DataVersion = 0;

    std::function<void(const AnsiString& name, int panel, int type)> OnEnumSeries;

protected:
    // A selection whose item is no longer on the chart is let go: no key is left to name a removed item.
    void DropGoneSelection();
    TChartSeries* Find(const AnsiString& name);
    TChartObject* FindObj(int type, const AnsiString& key);
    void ResizeRecords(int count);
    void MarkRecord(int record);
    void MarkLine(const TChartObject& o);
    double ShownTotal() const;

    std::vector<TChartPanel> FPanels;
    std::vector<TChartSeries> FSeries;
    std::vector<TChartObject> FObjects;
    int FPlaceType = 0; // otSymbolObject or otTextObject while one is armed
    AnsiString FPlaceKey;
    int FPlaceSymbol = 0;
    AnsiString FPlaceText;
    std::vector<TLastTick> FLastTicks;
    std::vector<double> FDates;
    // The indicators of kinds other than 0, brought up to date when a value is read: from the first
    // record changed since the last time.
    void RefreshIndicators() const;
    mutable TIndicatorStore FIndicators;
    mutable unsigned FIndicatorVersion = ~0u;
    mutable int FDataFrom = 0;
    mutable std::map<AnsiString, TSeriesValues> FInputCache; // price series with "no value" for empty records
    double FIncJTime = 0;
    int FFirst = 0;
    int FLast = 0;
    double FStyleParams[8] = {};
    bool FZoomArmed = false;
    int FDrawType = -1;
    AnsiString FDrawKey;
};
