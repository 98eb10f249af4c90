#pragma once
// The catalogue of the 61 indicators a chart offers: identity, editor caption, parameters (order, value
// and control kinds, defaults, the line each colour applies to), level lines, list name, series-key stem
// and panel. Built complete by its constructor and never changed; the template block of the indicators
// depends on the parameter order held here.
#include "platform/Types.h"

#include <array>
#include <vector>

// How a parameter's value is held and stored.
enum TParamValueKind : unsigned char {
    pvText = 0,       // text property: a symbol, a series name or a moving-average type name
    pvFraction = 1,   // double property
    pvInteger = 2,    // 16-bit integer property: a count or a moving-average type value
    pvLevelFlag = 3,  // the chart's indicator record: whether the level lines show
    pvLineColor = 4,  // colour of the series key + Suffix
    pvLevelColor = 5, // the chart's indicator record: colour of the level lines
};

// The editing control of a parameter's row in the editor.
enum TParamControlKind : unsigned char {
    pcList = 0,       // drop-down list, not editable
    pcEdit = 1,       // edit box
    pcLineColor = 2,  // swatch with a "..." button, from the chart's palette
    pcLevelColor = 3, // swatch with a "..." button, grey
    pcCheck = 4,      // check box, ticked
};

// What a drop-down row lists.
enum TParamListKind : unsigned char {
    plSymbols = 0,
    plSeries = 1,
    plMaTypes = 2,
};

constexpr Currency NoDefault = -10000;
constexpr int LevelLineColor = 0x808080;

struct TParam
{
    AnsiString Name;
    unsigned char ValueKind = pvText;
    unsigned char ControlKind = pcList;
    unsigned char ListKind = plSymbols;
    Currency Default = NoDefault;
    AnsiString Suffix; // line colours only: appended to the series key; empty for the main line
};

struct TIndicatorInfo
{
    int Id = -1;
    AnsiString Caption;
    int LastParam = -1;
    std::array<TParam, 20> Params;
    int LastLevel = -1;
    std::array<double, 5> Levels{};

    // Not part of the stored record: the list name, the series-key stem, the panel rule of the entry and
    // the suffix of a line drawn without a colour row of its own (empty when none).
    AnsiString Name;
    AnsiString ShortName;
    bool OwnPanel = false;
    AnsiString ExtraLine;

    // The suffixes of the indicator's lines, in the order its computation writes them: the colour rows'
    // suffixes in parameter order, then the extra line.
    std::vector<AnsiString> LineSuffixes() const;
};

class TIndicatorInf
{
public:
    static constexpr int Count = 61;

    TIndicatorInf();

    // Finds the entry with that id; on failure Current and Selected stay as they were.
    bool Select(int id);

    int Current = -1;
    int Last = -1;
    std::array<TIndicatorInfo, 100> Items;
    const TIndicatorInfo* Selected = nullptr;
};

// The entry with that id in the shared catalogue; none for an unknown id.
const TIndicatorInfo* FindIndicatorInfo(int id);
// The stem of an indicator's series keys, by its list name (exact, case-sensitive); a name without an
// entry is its own short name.
AnsiString IndicatorShortName(const AnsiString& name);
// True when the indicator gets a panel of its own, false for those drawn over the prices of their source.
bool IsPanelIndicator(int id);
