/*
 * Holds a chart's data: named series whose values line up with one date vector, vertical panels
 * whose fractions share the plot height, and drawn objects found by type and key. Mutators record
 * what must be redrawn in Dirty (a record range, single price rows, the scale, or everything
 * through MarkAll). They bump DataVersion when values change. Value returns a raw series, a
 * built-in moving average (Indicator 0), or a line computed by FIndicators, which
 * RefreshIndicators updates lazily through TModelInput, starting at FDataFrom. The placement and
 * drawing methods only arm a pending object, which PlaceObject later drops at a chosen record and
 * value.
 */
#include "charts/ChartControl.h"

#include "platform/Candle.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include <QHash>

TChartModel::TChartModel() = default;

// Linear search by name. AddSeries refuses duplicates, so at most one series matches. FindSeries
// below does the same search for const callers.
TChartSeries* TChartModel::Find(const AnsiString& name)
{
    for (TChartSeries& s : FSeries)
        if (s.Name == name)
            return &s;
    return nullptr;
}

const TChartSeries* TChartModel::FindSeries(const AnsiString& name) const
{
    for (const TChartSeries& s : FSeries)
        if (s.Name == name)
            return &s;
    return nullptr;
}

// Type and key must both match, so the same key can exist once under each object type.
TChartObject* TChartModel::FindObj(int type, const AnsiString& key)
{
    for (TChartObject& o : FObjects)
        if (o.Type == type && o.Key == key)
            return &o;
    return nullptr;
}

const TChartObject* TChartModel::FindObject(int type, const AnsiString& key) const
{
    for (const TChartObject& o : FObjects)
        if (o.Type == type && o.Key == key)
            return &o;
    return nullptr;
}

// Only widens the dirty range and only lowers FDataFrom, so several edits before a redraw all get
// repainted and recomputed. For example, with FirstRecord 50, marking record 40 makes it 40.
void TChartModel::MarkRecord(int record)
{
    FDataFrom = std::min(FDataFrom, record);
    Dirty.FirstRecord = std::min(Dirty.FirstRecord, record);
    Dirty.LastRecord = std::max(Dirty.LastRecord, record);
}

// A line with equal end values is horizontal, so only its price row on its panel needs repainting.
// Any sloped line forces a full redraw.
void TChartModel::MarkLine(const TChartObject& o)
{
    if (o.Value1 == o.Value2)
        Dirty.Prices.emplace_back(o.Panel, o.Value1);
    else
        Dirty.All = true;
}

// ---- series and panels

int TChartModel::AddChartPanel()
{
    // The panels share the plot equally until their heights are corrected.
    const double share = 1.0 / (FPanels.size() + 1);
    // Existing panels shrink by the factor (1 - share), so the total stays the same. For example,
    // two panels of 0.5 plus a third give share 1/3 and three panels of 1/3.
    for (TChartPanel& p : FPanels)
        p.Fraction *= 1.0 - share;
    TChartPanel p;
    p.Fraction = share;
    FPanels.push_back(p);
    MarkAll();
    return PanelCount() - 1;
}

void TChartModel::RemovePanel(int panel)
{
    // The remaining fractions are divided by (1 - share) to fill the gap, so 0.5, 0.3, 0.2 without
    // the first become 0.6, 0.4. The share < 1 test avoids dividing by zero when the removed panel
    // held everything. Series and objects on the panel go too, and those below move up one index
    // so every Panel stays a valid index.
    if (panel < 0 || panel >= PanelCount())
        return;
    const double share = FPanels[panel].Fraction;
    FPanels.erase(FPanels.begin() + panel);
    if (!FPanels.empty() && share < 1.0)
        for (TChartPanel& p : FPanels)
            p.Fraction /= (1.0 - share);
    FSeries.erase(std::remove_if(FSeries.begin(), FSeries.end(), [panel](const TChartSeries& s) { return s.Panel == panel; }),
                  FSeries.end());
    for (TChartSeries& s : FSeries)
        if (s.Panel > panel)
            --s.Panel;
    FObjects.erase(std::remove_if(FObjects.begin(), FObjects.end(), [panel](const TChartObject& o) { return o.Panel == panel; }),
                   FObjects.end());
    for (TChartObject& o : FObjects)
        if (o.Panel > panel)
            --o.Panel;
    // The selection may have named a series or object that was just erased.
    DropGoneSelection();
    MarkAll();
}

bool TChartModel::AddSeries(const AnsiString& name, int type, int panel)
{
    // Refuses an empty or duplicate name and any panel that doesn't exist. A new series gets one
    // empty value per date, and the same reserved room as the dates.
    if (name.isEmpty() || Find(name) || panel < 0 || panel >= PanelCount())
        return false;
    TChartSeries s;
    s.Name = name;
    s.Type = type;
    s.Panel = panel;
    s.Values.reserve(FDates.capacity());
    s.Values.assign(FDates.size(), ChartEmptyValue);
    FSeries.push_back(std::move(s));
    MarkAll();
    return true;
}

void TChartModel::RemoveSeries(const AnsiString& name)
{
    // Removes the indicator of that name as well, so its computed lines disappear with the series.
    FIndicators.Remove(name);
    FSeries.erase(std::remove_if(FSeries.begin(), FSeries.end(), [&](const TChartSeries& s) { return s.Name == name; }),
                  FSeries.end());
    DropGoneSelection();
    MarkAll();
}

void TChartModel::RemoveAllSeries()
{
    // Drops the panels and objects too, unlike ClearAllSeries, which keeps series and panels and
    // empties only their data.
    FSeries.clear();
    FPanels.clear();
    FObjects.clear();
    FLastTicks.clear();
    FDates.clear();
    FIndicators.Clear();
    FDataFrom = 0;
    ++DataVersion;
    ClearSelection();
}

void TChartModel::ClearSelection()
{
    SelectedKey.clear();
    SelectedType = 0;
    MarkAll();
}

void TChartModel::DropGoneSelection()
{
    // The selection survives while its key still names an object of the selected type, or any
    // series.
    if (!SelectedKey.isEmpty() && !FindObj(SelectedType, SelectedKey) && !Find(SelectedKey))
        ClearSelection();
}

// Keeps series, panels and objects, empties every value, and resets the view range to 0..0.
void TChartModel::ClearAllSeries()
{
    FDates.clear();
    for (TChartSeries& s : FSeries)
        s.Values.clear();
    FLastTicks.clear();
    FFirst = FLast = 0;
    FDataFrom = 0;
    ++DataVersion;
    MarkAll();
}

void TChartModel::EnumSeries()
{
    if (!OnEnumSeries)
        return;
    // A copy: the handler may remove series.
    struct TEntry
    {
        AnsiString Name;
        int Panel;
        int Type;
    };
    std::vector<TEntry> copy;
    for (const TChartSeries& s : FSeries)
        copy.push_back({s.Name, s.Panel, s.Type});
    for (const TEntry& s : copy)
        OnEnumSeries(s.Name, s.Panel, s.Type);
}

// Returns -1 for an unknown name. The other getters below return 0, or false, for an unknown name.
int TChartModel::GetPanelBySeriesName(const AnsiString& name) const
{
    const TChartSeries* s = FindSeries(name);
    return s ? s->Panel : -1;
}

// Setters on an unknown name do nothing and mark nothing.
void TChartModel::SetSeriesType(const AnsiString& name, int type)
{
    if (TChartSeries* s = Find(name)) {
        s->Type = type;
        MarkAll();
    }
}

int TChartModel::SeriesType(const AnsiString& name) const
{
    const TChartSeries* s = FindSeries(name);
    return s ? s->Type : 0;
}

void TChartModel::SetSeriesVisible(const AnsiString& name, bool visible)
{
    if (TChartSeries* s = Find(name)) {
        s->Visible = visible;
        MarkAll();
    }
}

bool TChartModel::SeriesVisible(const AnsiString& name) const
{
    const TChartSeries* s = FindSeries(name);
    return s && s->Visible;
}

void TChartModel::SetSeriesColor(const AnsiString& name, TColor color)
{
    if (TChartSeries* s = Find(name)) {
        s->Color = color;
        MarkAll();
    }
}

TColor TChartModel::SeriesColor(const AnsiString& name) const
{
    const TChartSeries* s = FindSeries(name);
    return s ? s->Color : 0;
}

void TChartModel::SetSeriesWeight(const AnsiString& name, int weight)
{
    if (TChartSeries* s = Find(name)) {
        s->Weight = weight;
        MarkAll();
    }
}

int TChartModel::SeriesWeight(const AnsiString& name) const
{
    const TChartSeries* s = FindSeries(name);
    return s ? s->Weight : 0;
}

// ---- data

void TChartModel::ResizeRecords(int count)
{
    // Every series grows with the dates: room the dates keep is room for their values too.
    for (TChartSeries& s : FSeries) {
        if (s.Values.capacity() < FDates.capacity())
            s.Values.reserve(FDates.capacity());
        // New records are filled with ChartEmptyValue. A smaller count drops the tail values.
        s.Values.resize(count, ChartEmptyValue);
    }
}

void TChartModel::FillChart(const AnsiString& symbol, const std::vector<double>& values, short withVolume)
{
    // The values are flat rows of six: date, open, high, low, close, volume. Twelve values make
    // two records, and record 1's close is values[6 + 1 + 3] = values[10]. A trailing partial row
    // is ignored.
    const int n = static_cast<int>(values.size() / 6);
    FDates.resize(n);
    // Runs before ResizeRecords, which reserves the dates' capacity for every series.
    KeepGrowthRoom(FDates);
    for (int i = 0; i < n; ++i)
        FDates[i] = values[6 * i];
    ResizeRecords(n);
    static const char* const parts[] = {".open", ".high", ".low", ".close", ".volume"};
    for (int k = 0; k < 5; ++k) {
        if (k == 4 && !withVolume)
            break;
        // Only the parts whose series exist (symbol plus ".open" and so on) are filled. Volume is
        // skipped when withVolume is zero.
        if (TChartSeries* s = Find(symbol + parts[k]))
            for (int i = 0; i < n; ++i)
                s->Values[i] = values[6 * i + 1 + k];
    }
    // The indicators must recompute from record 0, because every record was replaced.
    FDataFrom = 0;
    ++DataVersion;
    MarkAll();
}

void TChartModel::AppendValue(const AnsiString& series, double jdate, double value)
{
    TChartSeries* s = Find(series);
    if (!s)
        return;
    // One second is 1/86400 day. A date more than a second after the last record appends a record.
    // One within a second of it rewrites the last record; for example, 0.4 s later still hits the
    // last bar.
    int record = RecordCount() - 1;
    // A date within a second of the last record's is that record.
    if (FDates.empty() || jdate > FDates.back() + 1.0 / 86400.0) {
        FDates.push_back(jdate);
        ResizeRecords(RecordCount());
        record = RecordCount() - 1;
        Dirty.Scale = true; // the time axis moved on
    } else if (std::fabs(jdate - FDates.back()) > 1.0 / 86400.0) {
        // An earlier date writes only to an existing record. An unknown date is dropped without
        // changing anything.
        record = GetRecordByJDate(jdate);
        if (record < 0)
            return;
    }
    s->Values[record] = value;
    ++DataVersion;
    MarkRecord(record);
}

void TChartModel::EditCandleByRecord(const AnsiString& symbol, int record, double open, double high, double low,
                                     double close, double volume)
{
    if (record < 0 || record >= RecordCount())
        return;
    const double v[] = {open, high, low, close, volume};
    static const char* const parts[] = {"open", "high", "low", "close", "volume"};
    // One pass over the series, without making their names: a live tick edits the last bar many times.
    const qsizetype n = symbol.size();
    for (TChartSeries& s : FSeries) {
        // Matches names of the form symbol + "." + part. The size test ensures there is a part
        // after the dot, and the dot test rejects a longer symbol. With "EURUSD" (n = 6),
        // "EURUSD.close" matches and gets close, while "EURUSDX.close" fails at Name[6].
        if (s.Name.size() <= n + 1 || s.Name[n] != '.' || !s.Name.startsWith(symbol))
            continue;
        const QByteArrayView part = QByteArrayView(s.Name).sliced(n + 1);
        for (int k = 0; k < 5; ++k)
            if (part == parts[k]) {
                s.Values[record] = v[k];
                break;
            }
    }
    ++DataVersion;
    MarkRecord(record);
}

double TChartModel::GetJDate(int record) const
{
    if (record < 0 || record >= RecordCount())
        return 0;
    return FDates[record];
}

int TChartModel::GetRecordByJDate(double jdate) const
{
    // The dates are searched as sorted. lower_bound finds the first date no earlier than a second
    // before jdate, and it counts only if it lies within a second of jdate; otherwise -1.
    auto it = std::lower_bound(FDates.begin(), FDates.end(), jdate - 1.0 / 86400.0);
    if (it == FDates.end() || std::fabs(*it - jdate) > 1.0 / 86400.0)
        return -1;
    return static_cast<int>(it - FDates.begin());
}

double TChartModel::Value(const AnsiString& series, int record) const
{
    const TChartSeries* s = FindSeries(series);
    if (!s || record < 0 || record >= RecordCount())
        return ChartEmptyValue;
    // A negative Indicator marks a raw series. A positive one reads the line FIndicators computed,
    // after refreshing it, and its NoValue becomes ChartEmptyValue.
    if (s->Indicator < 0)
        return s->Values[record];
    if (s->Indicator > 0) {
        RefreshIndicators();
        const TSeriesValues* line = FIndicators.Line(s->Name);
        const double v = line && record < static_cast<int>(line->size()) ? (*line)[static_cast<std::size_t>(record)]
                                                                         : NoValue;
        return HasValue(v) ? v : ChartEmptyValue;
    }
    // Indicator 0: the simple moving average of its source over Period records.
    const TChartSeries* src = FindSeries(s->Source);
    // A period below 1 counts as 1. With period 3, record 4 averages records 2 to 4, and record 1
    // is empty because 1 + 1 < 3. Any empty value in the window makes the result empty.
    const int period = std::max(1, s->Period);
    if (!src || record + 1 < period)
        return ChartEmptyValue;
    double sum = 0;
    for (int i = record - period + 1; i <= record; ++i) {
        const double v = src->Values[i];
        if (v == ChartEmptyValue)
            return ChartEmptyValue;
        sum += v;
    }
    return sum / period;
}

// ---- view

void TChartModel::SetFirstLastVisibleRecord(int first, int last)
{
    // An unchanged range causes no redraw.
    if (first == FFirst && last == FLast)
        return;
    FFirst = first;
    FLast = last;
    MarkAll();
}

void TChartModel::SetYScale(int panel, double max, double min)
{
    if (panel < 0 || panel >= PanelCount())
        return;
    TChartPanel& p = FPanels[panel];
    // Repeating the same fixed scale is a no-op.
    if (p.FixedScale && p.YMax == max && p.YMin == min)
        return;
    p.FixedScale = true;
    p.YMax = max;
    p.YMin = min;
    // The control compares each panel's scale with the one it drew: only this panel is drawn again.
    Dirty.Scale = true;
}

double TChartModel::GetVisibleMaxValue(const AnsiString& series) const
{
    double m = ChartEmptyValue;
    // The view is clamped to existing records, with the last one inclusive. With FFirst -5, FLast
    // 10 and 8 records, records 0 to 7 are scanned. The result is 0 when no record has a value.
    const int from = std::max(0, FFirst);
    const int to = std::min(RecordCount(), FLast + 1);
    for (int i = from; i < to; ++i) {
        const double v = Value(series, i);
        if (v != ChartEmptyValue && (m == ChartEmptyValue || v > m))
            m = v;
    }
    return m == ChartEmptyValue ? 0 : m;
}

double TChartModel::GetVisibleMinValue(const AnsiString& series) const
{
    double m = ChartEmptyValue;
    const int from = std::max(0, FFirst);
    const int to = std::min(RecordCount(), FLast + 1);
    for (int i = from; i < to; ++i) {
        const double v = Value(series, i);
        if (v != ChartEmptyValue && (m == ChartEmptyValue || v < m))
            m = v;
    }
    return m == ChartEmptyValue ? 0 : m;
}

void TChartModel::SetScalePrecision(int panel, int digits)
{
    // Digits are clamped to 0 to 8.
    if (panel >= 0 && panel < PanelCount())
        FPanels[panel].Digits = std::clamp(digits, 0, 8);
    MarkAll();
}

void TChartModel::CorrectPanelHeight(int panel, double fraction)
{
    // Does nothing for a single panel. The chosen panel gets the clamped fraction and the others
    // share the rest in their old proportions. With 0.5, 0.3, 0.2 and panel 0 set to 0.6, rest is
    // 0.5 and the others become 0.24 and 0.16. If the others summed to zero, they split the rest
    // equally.
    if (panel < 0 || panel >= PanelCount() || PanelCount() == 1)
        return;
    fraction = std::clamp(fraction, 0.02, 0.98);
    double rest = 0;
    for (int i = 0; i < PanelCount(); ++i)
        if (i != panel)
            rest += FPanels[i].Fraction;
    for (int i = 0; i < PanelCount(); ++i)
        FPanels[i].Fraction = i == panel ? fraction : (rest > 0 ? FPanels[i].Fraction / rest * (1 - fraction)
                                                                 : (1 - fraction) / (PanelCount() - 1));
    MarkAll();
}

bool TChartModel::PanelShown(int panel) const
{
    // A panel is hidden only when VolumeVisible is off and the panel holds a volume series.
    if (VolumeVisible)
        return true;
    for (const TChartSeries& s : FSeries)
        if (s.Panel == panel && s.Type == stVolume)
            return false;
    return true;
}

double TChartModel::ShownTotal() const
{
    double total = 0;
    for (int i = 0; i < PanelCount(); ++i)
        if (PanelShown(i))
            total += FPanels[i].Fraction;
    return total;
}

int TChartModel::PanelY1(int panel) const
{
    // Pixels are scaled by the shown fractions only, so hidden panels' space goes to the others.
    // With fractions 0.6, 0.4 and PlotHeight 500, panel 1 starts at 300.
    const double total = ShownTotal();
    if (total <= 0 || panel < 0 || panel >= PanelCount())
        return 0;
    double above = 0;
    for (int i = 0; i < panel; ++i)
        if (PanelShown(i))
            above += FPanels[i].Fraction;
    return static_cast<int>(std::lround(above / total * PlotHeight));
}

int TChartModel::PanelY2(int panel) const
{
    const double total = ShownTotal();
    // A hidden panel gets zero height: its bottom equals its top.
    if (total <= 0 || panel < 0 || panel >= PanelCount() || !PanelShown(panel))
        return PanelY1(panel);
    double upto = 0;
    for (int i = 0; i <= panel; ++i)
        if (PanelShown(i))
            upto += FPanels[i].Fraction;
    return static_cast<int>(std::lround(upto / total * PlotHeight));
}

void TChartModel::SetPanelY1(int panel, int pixel)
{
    // Moves the boundary between panel - 1 and panel, so panel 0 has none to move. The pixel is
    // kept 10 pixels inside the neighbours' far edges. Dragging from 300 to 250 with PlotHeight
    // 500 moves 0.1, so 0.6, 0.4 become 0.5, 0.5. Neither fraction drops below 0.02.
    if (panel <= 0 || panel >= PanelCount() || PlotHeight <= 0)
        return;
    const int top = PanelY1(panel - 1) + 10;
    const int bottom = PanelY2(panel) - 10;
    pixel = std::clamp(pixel, top, std::max(top, bottom));
    const double moved = static_cast<double>(PanelY1(panel) - pixel) / PlotHeight;
    FPanels[panel - 1].Fraction = std::max(0.02, FPanels[panel - 1].Fraction - moved);
    FPanels[panel].Fraction = std::max(0.02, FPanels[panel].Fraction + moved);
    MarkAll();
}

void TChartModel::SetPanelShares(const std::vector<int>& shares)
{
    // Splits the first n panels' combined fraction in proportion to the shares, with negatives
    // counted as zero; later panels keep theirs. Fractions 0.5, 0.5 with shares 3, 1 become 0.75,
    // 0.25.
    const int n = std::min(static_cast<int>(shares.size()), PanelCount());
    double together = 0, sum = 0;
    for (int i = 0; i < n; ++i) {
        together += FPanels[i].Fraction;
        sum += std::max(0, shares[i]);
    }
    if (sum <= 0 || together <= 0)
        return;
    for (int i = 0; i < n; ++i)
        FPanels[i].Fraction = together * std::max(0, shares[i]) / sum;
    MarkAll();
}

int TChartModel::GetPanelByPixel(int y) const
{
    // Panels span y1 inclusive to y2 exclusive; -1 when no shown panel holds the pixel.
    for (int i = 0; i < PanelCount(); ++i)
        if (PanelShown(i) && y >= PanelY1(i) && y < PanelY2(i))
            return i;
    return -1;
}

double TChartModel::GetYValueByPixel(int panel, int y) const
{
    if (panel < 0 || panel >= PanelCount())
        return 0;
    const TChartPanel& p = FPanels[panel];
    const int y1 = PanelY1(panel);
    const int y2 = PanelY2(panel);
    if (y2 <= y1)
        return 0;
    // Linear, with YMax at the top and YMin at the bottom. With y1 100, y2 300, YMax 10, YMin 0
    // and y 150, the value is 10 - 10 * 50 / 200 = 7.5.
    return p.YMax - (p.YMax - p.YMin) * (y - y1) / static_cast<double>(y2 - y1);
}

void TChartModel::SetPriceStyleParam(int index, double value)
{
    // A change counts as a data change through DataVersion, so the indicators recompute on their
    // next read.
    if (index >= 0 && index < 8 && FStyleParams[index] != value) {
        FStyleParams[index] = value;
        ++DataVersion;
        MarkAll();
    }
}

double TChartModel::PriceStyleParam(int index) const
{
    return index >= 0 && index < 8 ? FStyleParams[index] : 0;
}

// Every call adds another mark. Only ClearPriceMarks removes marks, and it leaves the last-tick
// entries.
void TChartModel::ShowPriceMark(const AnsiString& series, double price, TColor color)
{
    TLastTick mark;
    mark.Series = series;
    mark.Price = price;
    mark.Color = color;
    mark.Mark = true;
    FLastTicks.push_back(mark);
}

void TChartModel::ClearPriceMarks()
{
    FLastTicks.erase(std::remove_if(FLastTicks.begin(), FLastTicks.end(), [](const TLastTick& t) { return t.Mark; }),
                     FLastTicks.end());
}

void TChartModel::ShowLastTick(const AnsiString& series, double price)
{
    // Each series keeps one last-tick entry. The scale is marked only when its price changes or
    // the entry is new.
    for (TLastTick& t : FLastTicks)
        if (t.Series == series && !t.Mark) {
            if (t.Price != price)
                Dirty.Scale = true;
            t.Price = price;
            return;
        }
    FLastTicks.push_back({series, price});
    Dirty.Scale = true;
}

void TChartModel::ResetZoom()
{
    FZoomArmed = false;
    FFirst = 0;
    // FLast is set to one past the last index; the visible-range scans clamp it.
    FLast = RecordCount();
    MarkAll();
}

// ---- objects

void TChartModel::DrawTrendLine(int panel, double value1, int record1, double value2, int record2,
                                const AnsiString& key)
{
    if (panel < 0 || panel >= PanelCount())
        return;
    TChartObject* o = FindObj(otLineStudy, key);
    if (!o) {
        // The pointer into FObjects is valid only until the next insertion.
        FObjects.push_back(TChartObject());
        o = &FObjects.back();
        o->Key = key;
    } else {
        // The old position is marked before it is overwritten, so both the old and the new place
        // are repainted.
        MarkLine(*o);
    }
    o->Panel = panel;
    o->Value1 = value1;
    o->Record1 = record1;
    o->Value2 = value2;
    o->Record2 = record2;
    MarkLine(*o);
}

void TChartModel::RemoveObject(int type, const AnsiString& key)
{
    // Only the first match is removed. The return right after erase is needed because the iterator
    // is then invalid.
    for (auto it = FObjects.begin(); it != FObjects.end(); ++it)
        if (it->Type == type && it->Key == key) {
            MarkLine(*it);
            FObjects.erase(it);
            DropGoneSelection();
            return;
        }
}

void TChartModel::ClearTradeItems()
{
    // Any object type whose key starts with "TradeItem " is removed. The old places are marked and
    // then the selection is checked once.
    for (auto it = FObjects.begin(); it != FObjects.end();)
        if (it->Key.startsWith("TradeItem ")) {
            MarkLine(*it);
            it = FObjects.erase(it);
        } else {
            ++it;
        }
    DropGoneSelection();
}

void TChartModel::SetObjectColor(int type, const AnsiString& key, TColor color)
{
    if (TChartObject* o = FindObj(type, key)) {
        o->Color = color;
        MarkLine(*o);
    }
}

void TChartModel::SetObjectStyle(int type, const AnsiString& key, int style)
{
    if (TChartObject* o = FindObj(type, key)) {
        o->Style = style;
        MarkLine(*o);
    }
}

void TChartModel::SetObjectWeight(int type, const AnsiString& key, int weight)
{
    if (TChartObject* o = FindObj(type, key)) {
        o->Weight = weight;
        MarkLine(*o);
    }
}

void TChartModel::SetObjectSelectable(int type, const AnsiString& key, bool selectable)
{
    // Selectability changes no drawing, so nothing is marked.
    if (TChartObject* o = FindObj(type, key))
        o->Selectable = selectable;
}

void TChartModel::SetObjectText(int type, const AnsiString& key, const AnsiString& text)
{
    if (TChartObject* o = FindObj(type, key)) {
        o->Text = text;
        MarkAll();
    }
}

void TChartModel::DrawStudy(int studyType, int panel, double value1, int record1, double value2, int record2,
                            const AnsiString& key)
{
    if (panel < 0 || panel >= PanelCount())
        return;
    // Reuses the trend line, then ties the study to its panel's close series.
    DrawTrendLine(panel, value1, record1, value2, record2, key);
    TChartObject* o = FindObj(otLineStudy, key);
    o->StudyType = studyType;
    o->Series = PanelPriceSeries(panel);
    MarkAll();
}

void TChartModel::AddUserSymbolObject(int symbolType, const AnsiString& key, const AnsiString& text)
{
    // Ends any line drawing and arms placement. Nothing is added until PlaceObject.
    EndLineStudy();
    FPlaceType = otSymbolObject;
    FPlaceKey = key;
    FPlaceSymbol = symbolType;
    FPlaceText = text;
}

void TChartModel::AddUserDefinedText(const AnsiString& key)
{
    EndLineStudy();
    FPlaceType = otTextObject;
    FPlaceKey = key;
    FPlaceSymbol = 0;
    FPlaceText.clear();
}

bool TChartModel::PlaceObject(int panel, int record, double value)
{
    // Fails when nothing is armed. An existing object with the same type and key is replaced, the
    // new object is a single point, and placement is disarmed.
    if (FPlaceType == 0 || panel < 0 || panel >= PanelCount())
        return false;
    RemoveObject(FPlaceType, FPlaceKey);
    TChartObject o;
    o.Type = FPlaceType;
    o.Key = FPlaceKey;
    o.Panel = panel;
    o.Value1 = o.Value2 = value;
    o.Record1 = o.Record2 = record;
    o.Symbol = FPlaceSymbol;
    o.Text = FPlaceText;
    o.Series = PanelPriceSeries(panel);
    // Buy and exit-short marks are green, sell and exit-long red, the others in the chart's line colour.
    switch (FPlaceSymbol) {
    case 1: case 6: o.Color = 0x008000; break;
    case 2: case 5: o.Color = 0x0000FF; break;
    default: o.Color = LineColor; break;
    }
    FObjects.push_back(o);
    EndPlacing();
    MarkAll();
    return true;
}

void TChartModel::DrawLineStudy(int studyType, const AnsiString& key)
{
    // Drawing a line and placing an object exclude each other: arming one ends the other.
    EndPlacing();
    FDrawType = studyType;
    FDrawKey = key;
}

double TChartModel::GetObjectStartValue(int type, const AnsiString& key) const
{
    // These getters return 0, or an empty text, for an unknown object.
    const TChartObject* o = FindObject(type, key);
    return o ? o->Value1 : 0;
}

double TChartModel::GetObjectEndValue(int type, const AnsiString& key) const
{
    const TChartObject* o = FindObject(type, key);
    return o ? o->Value2 : 0;
}

int TChartModel::GetObjectStartRecord(int type, const AnsiString& key) const
{
    const TChartObject* o = FindObject(type, key);
    return o ? o->Record1 : 0;
}

int TChartModel::GetObjectEndRecord(int type, const AnsiString& key) const
{
    const TChartObject* o = FindObject(type, key);
    return o ? o->Record2 : 0;
}

TColor TChartModel::ObjectColor(int type, const AnsiString& key) const
{
    const TChartObject* o = FindObject(type, key);
    return o ? o->Color : 0;
}

int TChartModel::ObjectStyle(int type, const AnsiString& key) const
{
    const TChartObject* o = FindObject(type, key);
    return o ? o->Style : 0;
}

int TChartModel::ObjectWeight(int type, const AnsiString& key) const
{
    const TChartObject* o = FindObject(type, key);
    return o ? o->Weight : 0;
}

AnsiString TChartModel::ObjectText(int type, const AnsiString& key) const
{
    const TChartObject* o = FindObject(type, key);
    return o ? o->Text : AnsiString();
}

AnsiString TChartModel::GetStudySeries(const AnsiString& key) const
{
    const TChartObject* o = FindObject(otLineStudy, key);
    if (!o)
        return AnsiString();
    // A study with no stored series falls back to its panel's current close series.
    return o->Series.isEmpty() ? PanelPriceSeries(o->Panel) : o->Series;
}

int TChartModel::GetStudyPanel(const AnsiString& key) const
{
    const TChartObject* o = FindObject(otLineStudy, key);
    return o ? o->Panel : -1;
}

AnsiString TChartModel::PanelPriceSeries(int panel) const
{
    // The first series on the panel whose name ends in ".close"; empty when there is none.
    for (const TChartSeries& s : FSeries)
        if (s.Panel == panel && s.Name.endsWith(".close"))
            return s.Name;
    return AnsiString();
}

int TChartModel::RecordOfDate(double jdate) const
{
    const int n = RecordCount();
    if (n == 0)
        return -1;
    const double tolerance = 1.0 / 86400.0;
    // Dates past either end are extrapolated with the bar step FIncJTime. With 10 records, last
    // date 100.0 and step 0.25, date 100.75 gives 9 + 3 = 12. Dates before the first give negative
    // records, and dates inside need an exact match.
    if (FIncJTime > 0 && jdate > FDates.back() + tolerance)
        return n - 1 + static_cast<int>(std::lround((jdate - FDates.back()) / FIncJTime));
    if (FIncJTime > 0 && jdate < FDates.front() - tolerance)
        return -static_cast<int>(std::lround((FDates.front() - jdate) / FIncJTime));
    return GetRecordByJDate(jdate);
}

double TChartModel::DateOfRecord(int record) const
{
    const int n = RecordCount();
    if (n == 0)
        return 0;
    // The inverse of RecordOfDate: record 12 in that example gives 100.0 + 3 * 0.25 = 100.75.
    if (record >= n)
        return FDates.back() + (record - (n - 1)) * FIncJTime;
    if (record < 0)
        return FDates.front() + record * FIncJTime;
    return FDates[record];
}

// ---- indicators

bool TChartModel::AddIndicatorSeries(int indicator, const AnsiString& key, int panel, short)
{
    // Indicator 0 is a single moving-average series. Its source and period are set later through
    // parameter 1 of SetIndPropStr and parameter 2 of SetIndPropInt.
    if (indicator == 0) {
        if (!AddSeries(key, stLine, panel))
            return false;
        TChartSeries* s = Find(key);
        s->Indicator = indicator;
        s->Color = 0x0000FF;
        return true;
    }
    if (Find(key) || !FIndicators.Add(indicator, key))
        return false;
    // Other indicators get one series per line. A line whose name is already taken is skipped, yet
    // the call still returns true.
    for (const AnsiString& line : FIndicators.LineNames(key)) {
        if (!AddSeries(line, stLine, panel))
            continue;
        TChartSeries* s = Find(line);
        s->Indicator = indicator;
        s->Color = 0x0000FF;
    }
    return true;
}

void TChartModel::SetIndPropStr(const AnsiString& key, int parameter, const AnsiString& value)
{
    // An engine indicator with this key takes precedence over a moving-average series of the same
    // name.
    if (FIndicators.Find(key)) {
        FIndicators.SetPropStr(key, parameter, value);
        MarkAll();
    } else if (TChartSeries* s = Find(key); s && parameter == 1) {
        s->Source = value;
        MarkAll();
    }
}

void TChartModel::SetIndPropInt(const AnsiString& key, int parameter, int value)
{
    if (FIndicators.Find(key)) {
        FIndicators.SetPropInt(key, parameter, value);
        MarkAll();
    } else if (TChartSeries* s = Find(key); s && parameter == 2) {
        s->Period = value;
        MarkAll();
    }
}

void TChartModel::SetIndPropDbl(const AnsiString& key, int parameter, double value)
{
    if (FIndicators.Find(key)) {
        FIndicators.SetPropDbl(key, parameter, value);
        MarkAll();
    }
}

AnsiString TChartModel::IndPropStr(const AnsiString& key, int parameter) const
{
    if (FIndicators.Find(key))
        return FIndicators.PropStr(key, parameter);
    const TChartSeries* s = FindSeries(key);
    return s && s->Indicator == 0 && parameter == 1 ? s->Source : AnsiString();
}

short TChartModel::IndPropInt(const AnsiString& key, int parameter) const
{
    if (FIndicators.Find(key))
        return FIndicators.PropInt(key, parameter);
    const TChartSeries* s = FindSeries(key);
    return s && s->Indicator == 0 && parameter == 2 ? static_cast<short>(s->Period) : short(0);
}

double TChartModel::IndPropDbl(const AnsiString& key, int parameter) const
{
    return FIndicators.PropDbl(key, parameter);
}

void TChartModel::MoveSeries(const AnsiString& name, int fromPanel, int toPanel)
{
    TChartSeries* s = Find(name);
    // Moves the series only if it is on fromPanel and the target panel exists.
    if (!s || s->Panel != fromPanel || toPanel < 0 || toPanel >= PanelCount())
        return;
    s->Panel = toPanel;
    MarkAll();
}

int TChartModel::GetIndicatorCountByType(int indicator) const
{
    // Engine indicators are counted by the engine; moving averages by their series.
    if (indicator != 0)
        return FIndicators.CountOfKind(indicator);
    return static_cast<int>(
        std::count_if(FSeries.begin(), FSeries.end(), [](const TChartSeries& s) { return s.Indicator == 0; }));
}

namespace {

// The chart's price and volume series as the indicators read them: "no value" for an empty record.
class TModelInput : public TIndicatorInput
{
public:
    // From is the first record whose values may have changed. Values the cache holds before it are
    // kept.
    TModelInput(const TChartModel& model, std::map<AnsiString, TSeriesValues>& cache, int from)
        : Model(model), Cache(cache), From(from)
    {
    }
    const TSeriesValues* Series(const AnsiString& name) const override
    {
        const TChartSeries* s = Model.FindSeries(name);
        // Indicator series are never inputs, so indicators read only raw data.
        if (!s || s->Indicator >= 0)
            return nullptr;
        TSeriesValues& v = Cache[name];
        const std::size_t count = s->Values.size();
        // Conversion resumes at the smaller of the cached size and From. With 100 cached values
        // and From 95, records 95 to the end are redone.
        const std::size_t from = std::min<std::size_t>(v.size(), static_cast<std::size_t>(std::max(0, From)));
        v.resize(count);
        for (std::size_t i = from; i < count; ++i)
            v[i] = s->Values[i] == ChartEmptyValue ? NoValue : s->Values[i];
        return &v;
    }

private:
    const TChartModel& Model;
    std::map<AnsiString, TSeriesValues>& Cache;
    int From;
};

} // namespace

void TChartModel::RefreshIndicators() const
{
    const bool changed = FIndicatorVersion != DataVersion;
    // Read once per drawn record: nothing to do unless the bars or an indicator changed.
    if (!changed && !FIndicators.Stale(RecordCount()))
        return;
    // After a data change the work starts at FDataFrom. If only the record count grew, the engine
    // is given RecordCount as the start.
    const int from = changed ? std::min(FDataFrom, RecordCount()) : RecordCount();
    TModelInput input(*this, FInputCache, from);
    FIndicators.Update(input, RecordCount(), from);
    FIndicatorVersion = DataVersion;
    // Reset to the maximum so that the next MarkRecord's min records the lowest touched record.
    FDataFrom = std::numeric_limits<int>::max();
}

std::size_t TChartModel::PropertyStamp() const
{
    // Folds each display property, cast to double, into the hash, then the symbol and the font
    // name. A changed property usually changes the stamp, but equal stamps don't prove equal
    // properties.
    std::size_t h = 1469598103934665603ull;
    auto mix = [&h](double v) { h = (h ^ std::hash<double>()(v)) * 1099511628211ull; };
    for (double v : {double(PriceStyle), double(UpColor), double(DownColor), double(CandleUpOutlineColor),
                     double(CandleDownOutlineColor), double(ChartBackColor), double(ChartForeColor), double(GridColor),
                     double(HorizontalSeparatorColor), double(LineColor), double(RealTimeXLabels),
                     double(HorizontalSeparators), double(DisplayTitles), double(XGrid), double(YGrid),
                     double(DarvasBoxes), DarvasStopPercent, double(TextAreaFontSize), double(RightDrawingSpacePixels),
                     double(VolumeVisible), double(BackGradientTop), double(BackGradientBottom),
                     double(DisplayTitleBorder)})
        mix(v);
    h ^= qHash(Symbol);
    h = (h ^ qHash(TextAreaFontName)) * 1099511628211ull;
    return h;
}
