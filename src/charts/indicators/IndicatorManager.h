#pragma once
// The indicators placed on one chart window: their kind, series key and level-line state, while the chart
// control holds their properties and lines. Places and removes them on the control, draws their level
// lines, moves the lines of those drawn over prices into their source's panel, offers the palette of
// default line colours, and writes and reads the indicators block of a chart template.
#include "platform/Candle.h"
#include "charts/indicators/IndicatorChart.h"
#include "charts/indicators/IndicatorInf.h"

#include <array>
#include <functional>
#include <vector>

class TIPString;

struct TIndicator
{
    int Id = -1;
    AnsiString Key;
    AnsiString Name;
    bool ShowLevels = true;
    int LevelColor = LevelLineColor;
};

// Where a new indicator goes: its panel and its series key.
struct TPlacement
{
    int Panel = -1;
    AnsiString Key;
};

class TIndicatorManager
{
public:
    static constexpr int Capacity = 100;

    // symbols: the chart data's symbols in window order, kept by the chart window for the manager's life.
    TIndicatorManager(TIndicatorChart* chart, const std::vector<TChartInf>* symbols);

    static bool IsPanelIndicator(int id) { return ::IsPanelIndicator(id); }

    int NextColor();
    void CommitColors();
    void DiscardColors();

    void DrawLevels(int id, const AnsiString& key, int panel);
    void MoveLines(int id, const AnsiString& key);

    void SaveTo(TIPString& out);
    // Removes every indicator and places those of the block. A block cut short places what came whole.
    void LoadFrom(const TIPString& block);
    void Clear();

    // The placing rule: the panel (a new one for an indicator with a panel of its own, else its source's)
    // and a key no indicator or series of the chart uses.
    TPlacement PlaceIndicator(int id, const AnsiString& name, const AnsiString& source);
    // The removal rule: the key's own lines and level lines leave the control, its record leaves Items.
    void RemoveIndicator(const AnsiString& key);
    // Appends a record as the parameter editor does; false when the chart holds Capacity indicators.
    bool AddRecord(const TIndicator& record);
    // Index of the record with that key; -1 when none.
    int IndexOf(const AnsiString& key) const;

    // Template texts: a text naming one of the window's symbols is written as "Symbol" for the first and
    // "SymbolN" + index for the others, and read back onto the chart's own symbols.
    AnsiString ToPlaceholder(const AnsiString& text) const;
    AnsiString FromPlaceholder(const AnsiString& text, unsigned char listKind);

    TIndicatorChart* Chart;
    const std::vector<TChartInf>* Symbols;
    TIndicatorInf Inf;
    int Last = -1;
    std::array<TIndicator, Capacity> Items;
    int PaletteBase = -1;
    int PaletteCount = 0;

    // Set by the chart window; unset, the manager's own rules serve.
    std::function<TPlacement(int id, const AnsiString& name, const AnsiString& source)> OnPlace;
    std::function<void()> OnPlaced;
    std::function<void(const AnsiString& key)> OnRemove;

private:
    TPlacement Place(int id, const AnsiString& name, const AnsiString& source);
    void Remove(const AnsiString& key);
    bool KeyInUse(const AnsiString& key, const std::vector<AnsiString>& series) const;
};
