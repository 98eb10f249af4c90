/*
 * Builds the indicator catalogue from a table of rows. Each row gives an indicator's id, names,
 * panel, parameters, level values and an optional extra line, and MakeInfo turns it into the
 * fixed-size entry, appending the two level parameters when the row has levels. The TIndicatorInf
 * constructor fills Items in table order, and one shared copy, built on first use, serves the free
 * lookups by id and by list name. Select is the only member that changes a catalogue, moving
 * Current and Selected; the free functions read the shared copy with their own loops and never
 * call it.
 */
#include "charts/indicators/IndicatorInf.h"

#include <initializer_list>
#include <vector>

namespace {

// Row builders in the catalogue's own notation.
TParam Sym(const char* name)
{
    // A symbol drop-down held as text with no default; on loading, an empty value becomes the
    // chart's own symbol.
    return {name, pvText, pcList, plSymbols, NoDefault, {}};
}
TParam Ser(const char* name, int item)
{
    // The default is the position of the preselected item in the series list, scaled like every
    // Currency default: Ser(Src, 3) preselects item 3 and Ser("Volume", 4) item 4.
    return {name, pvText, pcList, plSeries, Currency(item) * CurrencyScale, {}};
}
TParam Ma(const char* name)
{
    // Moving-average type held as its integer value, where MaT holds the same choice as its name;
    // both list the moving-average types.
    return {name, pvInteger, pcList, plMaTypes, NoDefault, {}};
}
TParam MaT(const char* name)
{
    return {name, pvText, pcList, plMaTypes, NoDefault, {}};
}
TParam Int(const char* name, int value)
{
    // A whole-number default scaled into Currency, so Int(Per, 14) stores 14 * CurrencyScale.
    return {name, pvInteger, pcEdit, plSymbols, Currency(value) * CurrencyScale, {}};
}
// Fractions in ten-thousandths, so that the defaults are exact.
TParam Frac(const char* name, Currency tenThousandths)
{
    // The value is passed through unscaled: Frac("R2 Scale", 6500) stands for 0.65 and Frac("Min
    // AF", 200) for 0.02.
    return {name, pvFraction, pcEdit, plSymbols, tenThousandths, {}};
}
TParam Col(const char* name, const char* suffix = "")
{
    // The suffix picks the line this colour applies to, the indicator's key plus the suffix: on
    // MACD, Col("Signal", " Signal") colours the key followed by " Signal".
    return {name, pvLineColor, pcLineColor, plSymbols, NoDefault, suffix};
}

// A level flag row is always followed by its level colour row; the catalogue writes them as one item.
const TParam LvlFlag{"Secondary lines", pvLevelFlag, pcCheck, plSymbols, NoDefault, {}};
// Both rows share one caption and are told apart by their value and control kinds: the flag is a
// check box, the colour a level swatch.
const TParam LvlColor{"Secondary lines", pvLevelColor, pcLevelColor, plSymbols, NoDefault, {}};

// Price rows draw over the prices of their source; Own rows get a panel of their own, which
// MakeInfo records as OwnPanel.
enum TPanel { Price, Own };

// One table row, read only by MakeInfo; Params lists the rows the editor shows, without the level
// pair that MakeInfo appends.
struct TRow
{
    int Id;
    const char* Name;
    const char* Caption; // empty: the name
    const char* ShortName;
    TPanel Panel;
    std::vector<TParam> Params;
    std::vector<double> Levels; // a row with levels ends with the two level parameters
    // Suffix of a drawn line that has no colour row of its own; only Prime Number Bands sets it.
    const char* ExtraLine = "";
};

// Builds the table anew on each call. Ids run 0 to 60 in table order, matching Count, and a
// non-empty Levels list is what makes MakeInfo add the level pair.
std::vector<TRow> Rows()
{
    const char* Src = "Source";
    const char* Per = "Periods";
    const char* Color = "Color";
    // VIDYA has a stem of its own so that its keys never meet those of the Variable Moving Average.
    return {
        {0, "Simple Moving Average", "", "SMA", Price, {Ser(Src, 3), Int(Per, 14), Col(Color)}, {}},
        {1, "Exponential Moving Average", "", "EMA", Price, {Ser(Src, 3), Int(Per, 14), Col(Color)}, {}},
        {2, "Time Series Moving Average", "Time Series MovingAverage", "TSMA", Price,
         {Ser(Src, 3), Int(Per, 14), Col(Color)}, {}},
        {3, "Triangular Moving Average", "", "TMA", Price, {Ser(Src, 3), Int(Per, 14), Col(Color)}, {}},
        {4, "Variable Moving Average", "", "VMA", Price, {Ser(Src, 3), Int(Per, 14), Col(Color)}, {}},
        {5, "VIDYA Moving Average", "", "VIDYA", Price,
         {Ser(Src, 3), Int(Per, 14), Frac("R2 Scale", 6500), Col(Color)}, {}},
        {6, "Welles Wilder Smoothing", "", "WWS", Price, {Ser(Src, 3), Int(Per, 14), Col(Color)}, {}},
        {7, "Weighted Moving Average", "", "WMA", Price, {Ser(Src, 3), Int(Per, 14), Col(Color)}, {}},
        {8, "Williams %R", "", "WR", Own, {Sym("Symbol"), Int(Per, 14), Col(Color)}, {20, 80}},
        {9, "Williams Accumulation Distribution", "", "WAD", Own, {Sym("Symbol"), Col(Color)}, {}},
        {10, "Volume Oscillator", "", "VO", Own,
         {Ser("Volume", 4), Int("Short Term", 9), Int("Long Term", 21), Int("Points (1) or Percent (2)", 2),
          Col(Color)},
         {}},
        {11, "Vertical Horizontal Filter", "", "VHF", Own, {Ser(Src, 3), Int(Per, 14), Col(Color)}, {}},
        {12, "Ultimate Oscillator", "", "UO", Own,
         {Sym("Symbol"), Int("Cycle 1", 7), Int("Cycle 2", 14), Int("Cycle 3", 28), Col(Color)}, {}},
        {13, "True Range", "", "TR", Own, {Sym("Symbol"), Col(Color)}, {}},
        {14, "TRIX", "", "TRIX", Own, {Ser(Src, 3), Int(Per, 8), Col(Color)}, {}},
        {15, "Rainbow Oscillator", "", "RO", Own, {Ser(Src, 3), Int("Levels", 9), Ma("MA Type"), Col(Color)}, {}},
        {16, "Price Oscillator", "", "PO", Own,
         {Ser(Src, 3), Int("Long Cycle", 22), Int("Short Cycle", 14), Ma("MA Type"), Col(Color)}, {0}},
        {17, "Parabolic SAR", "", "Parabolic", Price,
         {Sym("Symbol"), Frac("Min AF", 200), Frac("Max AF", 2000), Col(Color)}, {}},
        {18, "Momentum", "", "Momentum", Own, {Ser(Src, 3), Int(Per, 14), Col(Color)}, {}},
        {19, "MACD", "", "MACD", Own,
         {Sym("Symbol"), Int("Long Cycle", 26), Int("Short Cycle", 13), Int("Signal Periods", 9), Col("MACD"),
          Col("Signal", " Signal")},
         {0}},
        {20, "Ease Of Movement", "", "EOM", Own,
         {Sym("Symbol"), Ser("Volume", 4), Int(Per, 14), Ma("MA Type"), Col(Color)}, {}},
        {21, "Directional Movement System", "", "DMS", Own,
         {Sym("Symbol"), Int(Per, 14), Col("ADX"), Col("DI+", " DI+"), Col("DI-", " DI-")}, {}},
        {22, "Detrended Price Oscillator", "", "DPO", Own, {Ser(Src, 3), Int(Per, 14), Ma("MA Type"), Col(Color)}, {}},
        {23, "Chande Momentum Oscillator", "", "CMO", Own, {Ser(Src, 3), Int(Per, 14), Col(Color)}, {50, -50}},
        {24, "Chaikin Volatility", "", "Chaikin Vol", Own,
         {Sym("Symbol"), Int(Per, 14), Int("Rate of Change", 2), Ma("MA Type"), Col(Color)}, {}},
        {25, "Aroon", "", "Aroon", Own,
         {Sym("Symbol"), Int("Period", 14), Col("Aroon Up"), Col("Aroon Down", " Down")}, {20, 80}},
        {26, "Aroon Oscillator", "", "Aroon Osc", Own, {Sym("Symbol"), Int("Period", 14), Col(Color)}, {80, -80}},
        {27, "Linear Regression R-Squared", "", "LRR", Own, {Ser(Src, 3), Int(Per, 9), Col(Color)}, {}},
        {28, "Linear Regression Forecast", "", "LRF", Price, {Ser(Src, 3), Int(Per, 9), Col(Color)}, {}},
        {29, "Linear Regression Slope", "", "LRS", Own, {Ser(Src, 3), Int(Per, 9), Col(Color)}, {}},
        {30, "Linear Regression Intercept", "", "LRI", Price, {Ser(Src, 3), Int(Per, 9), Col(Color)}, {}},
        {31, "Price Volume Trend", "", "PVT", Own, {Ser(Src, 3), Ser("Volume", 4), Col(Color)}, {}},
        {32, "Performance Index", "", "PI", Own, {Ser(Src, 3), Col(Color)}, {}},
        {33, "Commodity Channel Index", "", "CCI", Own, {Sym("Symbol"), Int(Per, 14), Col(Color)}, {}},
        {34, "Chaikin Money Flow", "", "Chaikin MF", Own, {Sym("Symbol"), Ser(Src, 3), Int(Per, 14), Col(Color)}, {0}},
        {35, "Weighted Close", "WeightedClose", "WC", Price, {Sym("Symbol"), Col(Color)}, {}},
        {36, "Volume ROC", "", "VROC", Own, {Ser("Volume", 4), Int(Per, 14), Col(Color)}, {}},
        {37, "Typical Price", "", "TP", Price, {Sym("Symbol"), Col(Color)}, {}},
        {38, "Standard Deviation", "", "SD", Own,
         {Ser(Src, 3), Int(Per, 14), Int("Standard Dev", 2), MaT("MA Type"), Col(Color)}, {}},
        {39, "Price ROC", "", "PROC", Own, {Ser(Src, 3), Int(Per, 12), Col(Color)}, {}},
        {40, "Median Price", "Median", "MP", Price, {Sym("Symbol"), Col(Color)}, {}},
        {41, "High Minus Low", "", "HML", Own, {Sym("Symbol"), Col(Color)}, {}},
        {42, "Bollinger Bands", "", "Bollinger", Price,
         {Ser(Src, 3), Int(Per, 14), Int("Standard Dev", 2), Ma("MA Type"), Col("Top", " Top"), Col("Middle"),
          Col("Bottom", " Bottom")},
         {}},
        {43, "Fractal Chaos Bands", "", "FCB", Price,
         {Sym("Symbol"), Int(Per, 10), Col("Low"), Col("High", " High")}, {}},
        {44, "High/Low Bands", "", "HLB", Price,
         {Sym("Symbol"), Int(Per, 14), Col("Base"), Col("Top", " Top"), Col("Bottom", " Bottom")}, {}},
        {45, "Moving Average Envelope", "", "MAE", Price,
         {Ser(Src, 3), Int(Per, 14), MaT("MA Type"), Frac("Shift", 1000), Col("Top", " Top"), Col("Bottom")}, {}},
        {46, "Swing Index", "", "SI", Own, {Sym("Symbol"), Frac("Limit Move Value", 120000), Col(Color)}, {}},
        {47, "Accumulative Swing Index", "", "ASI", Own,
         {Sym("Symbol"), Frac("Limit Move Value", 120000), Col(Color)}, {}},
        {48, "Comparative RSI", "", "CRSI", Own, {Ser("Source 1", 0), Ser("Source 2", 3), Col(Color)}, {}},
        {49, "Mass Index", "", "MI", Own, {Sym("Symbol"), Int(Per, 8), Col(Color)}, {}},
        {50, "Money Flow Index", "", "MFI", Own,
         {Sym("Symbol"), Ser("Volume", 4), Int(Per, 14), Col(Color)}, {20, 80}},
        {51, "Negative Volume Index", "", "NVI", Own, {Ser(Src, 3), Ser("Volume", 4), Col(Color)}, {}},
        {52, "On Balance Volume", "", "OBV", Own, {Ser(Src, 3), Ser("Volume", 4), Col(Color)}, {}},
        {53, "Positive Volume Index", "", "PVI", Own, {Ser(Src, 3), Ser("Volume", 4), Col(Color)}, {}},
        {54, "RSI", "Relative Strength Index", "RSI", Own, {Ser(Src, 3), Int(Per, 9), Col(Color)}, {30, 70}},
        {55, "Trade Volume Index", "", "TVI", Own,
         {Ser(Src, 3), Ser("Volume", 4), Frac("Minimum Tick Value", 2500), Col(Color)}, {}},
        {56, "Stochastic", "", "Stochastic", Own,
         {Sym("Symbol"), Int("%K Periods", 13), Int("%K Smooth", 25), Int("%D Periods", 9), MaT("MA Type"),
          Col("%D"), Col("%K", " %K")},
         {}},
        {57, "Stochastic Momentum Index", "", "Stochastic MI", Own,
         {Sym("Symbol"), Int("%K Periods", 13), Int("%K Smooth", 25), Int("%K Dbl Smooth", 2), Int("%D Periods", 9),
          MaT("MA Type"), MaT("%D MA Type"), Col(Color), Col("%K Color", " %K")},
         {}},
        {58, "Fractal Chaos Oscillator", "", "FCO", Own, {Sym("Symbol"), Int(Per, 10), Col(Color)}, {}},
        {59, "Prime Number Oscillator", "", "PNO", Own, {Ser(Src, 3), Col(Color)}, {}},
        // The bands' lower line follows the colour of the upper one.
        {60, "Prime Number Bands", "", "PNB", Own, {Sym("Symbol"), Col(Color)}, {}, " Bottom"},
    };
}

// Example: RSI takes its caption "Relative Strength Index" instead of its name and has three rows
// plus the level pair, so LastParam ends at 4 and LastLevel at 1, for levels 30 and 70.
TIndicatorInfo MakeInfo(const TRow& row)
{
    TIndicatorInfo info;
    info.Id = row.Id;
    info.Name = row.Name;
    info.Caption = *row.Caption ? row.Caption : row.Name;
    info.ShortName = row.ShortName;
    info.OwnPanel = row.Panel == Own;
    info.ExtraLine = row.ExtraLine;
    std::vector<TParam> params = row.Params;
    // The level pair goes after every other row, colours included, so a stored block carries the
    // level state after all other values.
    if (!row.Levels.empty()) {
        params.push_back(LvlFlag);
        params.push_back(LvlColor);
    }
    for (const TParam& p : params)
        info.Params[static_cast<std::size_t>(++info.LastParam)] = p;
    for (double level : row.Levels)
        info.Levels[static_cast<std::size_t>(++info.LastLevel)] = level;
    return info;
}

// A function-local static, built on the first lookup and never changed afterwards, because no code
// here calls Select on it.
const TIndicatorInf& Shared()
{
    static const TIndicatorInf inf;
    return inf;
}

} // namespace

// Example: Bollinger Bands yields " Top", an empty suffix, then " Bottom"; Prime Number Bands
// yields an empty suffix and then " Bottom" from its extra line. The main line's empty suffix is
// kept so that positions match the lines.
std::vector<AnsiString> TIndicatorInfo::LineSuffixes() const
{
    std::vector<AnsiString> suffixes;
    for (int i = 0; i <= LastParam; ++i)
        if (Params[static_cast<std::size_t>(i)].ValueKind == pvLineColor)
            suffixes.push_back(Params[static_cast<std::size_t>(i)].Suffix);
    if (!ExtraLine.isEmpty())
        suffixes.push_back(ExtraLine);
    return suffixes;
}

// Last ends at 60 for the 61 rows; slots past it keep default entries with Id -1.
TIndicatorInf::TIndicatorInf()
{
    for (const TRow& row : Rows())
        Items[static_cast<std::size_t>(++Last)] = MakeInfo(row);
}

// Linear search by id. Selected points into Items, so a reference taken from it stays valid for
// the catalogue's lifetime even after a later Select moves Selected elsewhere.
bool TIndicatorInf::Select(int id)
{
    for (int i = 0; i <= Last; ++i) {
        if (Items[static_cast<std::size_t>(i)].Id == id) {
            Current = i;
            Selected = &Items[static_cast<std::size_t>(i)];
            return true;
        }
    }
    return false;
}

// Searches the shared copy directly instead of through Select, which would write to it; the
// pointer returned is valid for the rest of the program.
const TIndicatorInfo* FindIndicatorInfo(int id)
{
    const TIndicatorInf& inf = Shared();
    for (int i = 0; i <= inf.Last; ++i)
        if (inf.Items[static_cast<std::size_t>(i)].Id == id)
            return &inf.Items[static_cast<std::size_t>(i)];
    return nullptr;
}

// Exact match against the list name, so "Simple Moving Average" gives "SMA"; the first entry with
// that name wins.
AnsiString IndicatorShortName(const AnsiString& name)
{
    const TIndicatorInf& inf = Shared();
    for (int i = 0; i <= inf.Last; ++i) {
        const TIndicatorInfo& info = inf.Items[static_cast<std::size_t>(i)];
        if (info.Name == name)
            return info.ShortName;
    }
    return name;
}

// An unknown id counts as a panel indicator, so placement gives it a new panel instead of one of
// the price panels.
bool IsPanelIndicator(int id)
{
    const TIndicatorInfo* info = FindIndicatorInfo(id);
    return info ? info->OwnPanel : true;
}
