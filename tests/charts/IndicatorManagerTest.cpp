/*
 * Exercises TIndicatorManager on a chart double that records series, panels, drawn objects and
 * indicator properties. The tests cover key numbering, removal by exact key, panel choice and
 * level lines, the colour palette, moving price indicators to their source's panel, and the
 * template block written by SaveTo and read back by LoadFrom, including on a chart with other
 * symbols. The Chart helper places an indicator in the same order the parameter editor does:
 * PlaceIndicator, AddIndicatorSeries, AddRecord, the text and colour rows, CommitColors, then
 * DrawLevels. Tests therefore start from the state a real placement leaves.
 */
#include "IndicatorChartDouble.h"
#include "charts/indicators/IndicatorManager.h"
#include "connection/IPString.h"

#include <gtest/gtest.h>

namespace {

// Fixed, repeatable bars. For i = 1: open start+37, close start+53, high start+63, low start+27,
// volume 101. Prices stay within start-10 to start+69.
TCandles Bars(int count, Currency start)
{
    TCandles bars;
    for (int i = 0; i < count; ++i) {
        TCandle c;
        c.Open = start + (i * 37) % 50;
        c.Close = start + (i * 53) % 60;
        c.High = std::max(c.Open, c.Close) + 10;
        c.Low = std::min(c.Open, c.Close) - 10;
        c.Volume = 100 + i;
        bars.push_back(c);
    }
    return bars;
}

// A chart window's indicators: the chart double with its symbols and a manager on it.
struct Chart
{
    TIndicatorChartDouble Control;
    std::vector<TChartInf> Symbols;
    // Control and Symbols are declared above Manager, so both are already built when the manager
    // takes their addresses.
    TIndicatorManager Manager{&Control, &Symbols};
    // Counts OnPlaced calls, one per indicator the manager places on its own, as during LoadFrom.
    int Placed = 0;

    explicit Chart(std::initializer_list<const char*> symbols)
    {
        // Symbols start 3000 apart (12000, 15000, …). Each symbol's bars span under 80, so the
        // price ranges of different symbols never overlap.
        Currency start = 12000;
        for (const char* s : symbols) {
            Symbols.emplace_back(1, s, s, 1, 4);
            Control.AddSymbol(s, Bars(40, start));
            start += 3000;
        }
        // The lambda keeps this, so a Chart must stay where it was built.
        Manager.OnPlaced = [this] { ++Placed; };
    }

    // Places an indicator as the parameter editor does: the catalogue's defaults, the source's series.
    AnsiString Add(int id, const AnsiString& source = "")
    {
        // Assumes the id exists in the catalogue; an unknown id would make info null.
        const TIndicatorInfo* info = FindIndicatorInfo(id);
        const TPlacement place = Manager.PlaceIndicator(id, info->Name, source);
        Control.AddIndicatorSeries(id, place.Key, place.Panel, 0);
        TIndicator rec;
        rec.Id = id;
        rec.Key = place.Key;
        rec.Name = info->Name;
        Manager.AddRecord(rec);
        // With no source given, the text rows name the chart's own symbol.
        const AnsiString sym = source.isEmpty() ? Control.Symbol() : source;
        for (int i = 0; i <= info->LastParam; ++i) {
            const TParam& p = info->Params[static_cast<std::size_t>(i)];
            // Text rows get a value by list kind: a series list gets "<symbol>.close", a symbol
            // list the symbol, and any other list "Simple".
            if (p.ValueKind == pvText)
                Control.SetIndPropStr(place.Key, i + 1,
                                      p.ListKind == plSeries ? sym + ".close" : p.ListKind == plSymbols ? sym : "Simple");
            // Each colour row takes the next palette colour for the series named by key plus
            // suffix, e.g. "MACD   Signal".
            if (p.ValueKind == pvLineColor)
                Control.SetSeriesColor(place.Key + p.Suffix, Manager.NextColor());
        }
        // Committing after all rows means the next placement continues the palette instead of
        // being offered the same colours again.
        Manager.CommitColors();
        Manager.DrawLevels(id, place.Key, place.Panel);
        return place.Key;
    }

    std::vector<AnsiString> Keys() const
    {
        std::vector<AnsiString> keys;
        // Manager.Last is the index of the last record, -1 when there are none, so this loop
        // collects keys in record order.
        for (int i = 0; i <= Manager.Last; ++i)
            keys.push_back(Manager.Items[static_cast<std::size_t>(i)].Key);
        return keys;
    }
};

TEST(IndicatorManager, KeysCountTheKindAndNeverRepeat)
{
    Chart c({"EURUSD"});
    // The first indicator of a kind gets its short name followed by two spaces and no number; the
    // second gets the number 2.
    EXPECT_EQ(c.Add(19), "MACD  ");
    EXPECT_EQ(c.Add(19), "MACD 2");
    EXPECT_EQ(c.Add(54), "RSI  ");
    // The symbol's hidden line is a moving average of kind 0 already.
    EXPECT_EQ(c.Add(0), "SMA 2");

    // Removing the first MACD leaves one, so the count names "MACD 2" again: that key is taken.
    c.Manager.RemoveIndicator("MACD  ");
    // After the removal one MACD remains, so counting gives "MACD 2", which is still in use; the
    // manager moves on to "MACD 3".
    EXPECT_EQ(c.Add(19), "MACD 3");
    EXPECT_EQ(c.Keys(), (std::vector<AnsiString>{"MACD 2", "RSI  ", "SMA 2", "MACD 3"}));
}

TEST(IndicatorManager, RemovalTakesTheKeysOwnLinesOnly)
{
    Chart c({"EURUSD"});
    const AnsiString rsi = c.Add(54);
    c.Add(19);
    c.Add(19); // MACD 2
    // A key that begins like another: the 21st MACD of a chart.
    c.Control.AddIndicatorSeries(19, "MACD 21", 5, 0);
    // "MACD 21" begins with "MACD 2", so a removal that matched by prefix would take it as well.
    c.Manager.AddRecord({19, "MACD 21", "MACD", true, LevelLineColor});
    // Placing RSI drew its two level lines as objects named by key plus " line0" and " line1".
    ASSERT_TRUE(c.Control.Objects.count(rsi + " line0") && c.Control.Objects.count(rsi + " line1"));

    c.Manager.RemoveIndicator("MACD 2");
    EXPECT_EQ(c.Control.Find("MACD 2"), nullptr);
    EXPECT_EQ(c.Control.Find("MACD 2 Signal"), nullptr);
    EXPECT_NE(c.Control.Find("MACD 21"), nullptr);
    EXPECT_NE(c.Control.Find("MACD 21 Signal"), nullptr);

    c.Manager.RemoveIndicator(rsi);
    EXPECT_EQ(c.Control.Find(rsi), nullptr);
    EXPECT_EQ(c.Control.Objects.count(rsi + " line0") + c.Control.Objects.count(rsi + " line1"), 0u);
    EXPECT_EQ(c.Keys(), (std::vector<AnsiString>{"MACD  ", "MACD 21"}));

    // An unknown key removes nothing: the two records stay, so Last is 1.
    c.Manager.RemoveIndicator("nothing"); // a key no record has
    EXPECT_EQ(c.Manager.Last, 1);
    // Clear drops every record and its series, but the symbol's own line "EURUSD.line" survives.
    c.Manager.Clear();
    EXPECT_EQ(c.Manager.Last, -1);
    EXPECT_EQ(c.Control.Find("MACD 21"), nullptr);
    EXPECT_NE(c.Control.Find("EURUSD.line"), nullptr);
}

TEST(IndicatorManager, PanelsAndLevelLines)
{
    Chart c({"EURUSD", "GBPUSD"});
    // Panels before the placement; a panel indicator gets the next panel, whose index equals this
    // count.
    const int panels = c.Control.Panels;
    const AnsiString rsi = c.Add(54);
    EXPECT_EQ(c.Control.Find(rsi)->Panel, panels);
    // The new panel's precision is set to 4.
    EXPECT_EQ(c.Control.Precision[panels], 4);
    // Over the prices of its source: the second symbol's panel.
    const AnsiString sma = c.Add(0, "GBPUSD");
    EXPECT_EQ(c.Control.Find(sma)->Panel, c.Control.Find("GBPUSD.close")->Panel);

    // line1 is RSI's upper level: a horizontal line at 70, drawn in style 1 in the level colour
    // and not selectable.
    const auto& line = c.Control.Objects.at(rsi + " line1");
    EXPECT_EQ(line.Panel, panels);
    EXPECT_EQ(line.Value1, 70);
    EXPECT_EQ(line.Value2, 70);
    EXPECT_EQ(line.Record2, 140);
    EXPECT_EQ(line.Style, 1);
    EXPECT_EQ(line.Color, LevelLineColor);
    EXPECT_FALSE(line.Selectable);
    // Hidden levels are drawn with the empty pen; the state is the indicator's own, not the last one's.
    c.Manager.Items[static_cast<std::size_t>(c.Manager.IndexOf(rsi))].ShowLevels = false;
    c.Manager.DrawLevels(54, rsi, panels);
    EXPECT_EQ(c.Control.Objects.at(rsi + " line0").Style, 5);
    // Zoom notifications are held off while the view is reset and restored.
    EXPECT_EQ(c.Control.Tags.back(), 0);
}

TEST(IndicatorManager, PaletteOffersTheSameColoursAgainAfterACancel)
{
    Chart c({"EURUSD"});
    TIndicatorManager& m = c.Manager;
    // The palette starts from its first colour on a fresh manager.
    EXPECT_EQ(m.NextColor(), 0x0000FF);
    EXPECT_EQ(m.NextColor(), 0xFFC000);
    EXPECT_EQ(m.NextColor(), 0xC0FF00);
    // DiscardColors rewinds to the last commit, so a cancelled editor offers the same colours
    // again.
    m.DiscardColors();
    EXPECT_EQ(m.NextColor(), 0x0000FF);
    // This commit keeps the one colour taken since the rewind, so the next call yields the second
    // colour.
    m.CommitColors();
    EXPECT_EQ(m.NextColor(), 0xFFC000);
    // Positions 1 to 21 have now been used since the start; position 21 wraps to 0, so the next
    // call is at position 1 again, 0xFFC000.
    for (int i = 0; i < 20; ++i)
        m.NextColor();
    EXPECT_EQ(m.NextColor(), 0xFFC000); // the 21 colours come round again
}

TEST(IndicatorManager, MoveLinesPutsPriceIndicatorsInTheirSourcesPanel)
{
    Chart c({"EURUSD", "GBPUSD"});
    const AnsiString bands = c.Add(42);
    // Row 1 is the bands' source series; pointing it at GBPUSD makes MoveLines shift all three
    // lines.
    c.Control.SetIndPropStr(bands, 1, "GBPUSD.high");
    c.Manager.MoveLines(42, bands);
    const int to = c.Control.Find("GBPUSD.close")->Panel;
    for (const char* suffix : {" Top", "", " Bottom"})
        EXPECT_EQ(c.Control.Find(bands + suffix)->Panel, to) << suffix;
    // An indicator with a panel of its own stays there.
    const AnsiString rsi = c.Add(54);
    const int own = c.Control.Find(rsi)->Panel;
    c.Control.SetIndPropStr(rsi, 1, "GBPUSD.close");
    // RSI draws in a panel of its own, so a new source does not move it.
    c.Manager.MoveLines(54, rsi);
    EXPECT_EQ(c.Control.Find(rsi)->Panel, own);
}

TEST(IndicatorManager, AnEmptyChartWritesMinusOne)
{
    Chart c({"EURUSD"});
    TIPString block;
    // An empty manager writes only its Last, -1.
    c.Manager.SaveTo(block);
    TIPString expected;
    expected.AddInt(-1);
    EXPECT_EQ(block.Body(), expected.Body());

    c.Add(54);
    // Loading replaces whatever is on the chart, so the RSI added just before is removed.
    c.Manager.LoadFrom(block);
    EXPECT_EQ(c.Manager.Last, -1);
    EXPECT_EQ(c.Control.Store.Count(), 1); // the symbol's own line stays
}

// A template made on one chart re-applies on a chart of other symbols: texts naming the symbols travel as
// "Symbol" and "SymbolN" + index.
TEST(IndicatorManager, TemplateBlockCarriesIndicatorsToAnotherChart)
{
    Chart from({"EURUSD", "EURUSDX"});
    const AnsiString sma = from.Add(0);
    // Row 2 is the SMA's period, set to 9 here so the computed line can be checked below.
    from.Control.SetIndPropInt(sma, 2, 9);
    const AnsiString rsi = from.Add(54, "EURUSDX");
    // Items[1] is the RSI record added just above.
    from.Manager.Items[1].ShowLevels = false;
    from.Manager.Items[1].LevelColor = 0x123456;
    const AnsiString macd = from.Add(19);
    from.Control.SetSeriesColor(macd + " Signal", 0x00FF00);
    const AnsiString sar = from.Add(17);
    from.Control.SetIndPropDbl(sar, 2, 0.03);
    // The first symbol becomes "Symbol", the others "SymbolN" plus their index (1 for the second).
    // Texts that name no symbol pass unchanged.
    EXPECT_EQ(from.Manager.ToPlaceholder("EURUSDX.close"), "SymbolN1.close");
    EXPECT_EQ(from.Manager.ToPlaceholder("EURUSD.close"), "Symbol.close");
    EXPECT_EQ(from.Manager.ToPlaceholder("RSI  "), "RSI  ");

    TIPString block;
    from.Manager.SaveTo(block);

    Chart to({"GBPUSD", "USDJPY"});
    to.Manager.LoadFrom(block);
    ASSERT_EQ(to.Manager.Last, 3);
    // The target chart has two symbols, each with its own hidden kind-0 line, so counting gives
    // "SMA 3". The other keys keep their first-of-kind form.
    EXPECT_EQ(to.Keys(), (std::vector<AnsiString>{"SMA 3", "RSI  ", "MACD  ", "Parabolic  "}));
    // OnPlaced fires once per loaded indicator.
    EXPECT_EQ(to.Placed, 4);
    EXPECT_EQ(to.Control.IndPropStr("SMA 3", 1), "GBPUSD.close");
    EXPECT_EQ(to.Control.IndPropInt("SMA 3", 2), 9);
    EXPECT_EQ(to.Control.IndPropStr("RSI  ", 1), "USDJPY.close");
    EXPECT_FALSE(to.Manager.Items[1].ShowLevels);
    EXPECT_EQ(to.Manager.Items[1].LevelColor, 0x123456);
    EXPECT_EQ(to.Control.Objects.at("RSI   line0").Style, 5);
    EXPECT_EQ(to.Control.IndPropStr("MACD  ", 1), "GBPUSD");
    EXPECT_EQ(to.Control.SeriesColor("MACD   Signal"), 0x00FF00);
    EXPECT_DOUBLE_EQ(to.Control.IndPropDbl("Parabolic  ", 2), 0.03);
    // Parabolic draws over prices, so it lands in the panel of the chart's first symbol.
    EXPECT_EQ(to.Control.Find("Parabolic  ")->Panel, to.Control.Find("GBPUSD.close")->Panel);
    // The lines are computed on the new chart's bars.
    to.Control.Update();
    const TSeriesValues* line = to.Control.Store.Line("SMA 3");
    ASSERT_NE(line, nullptr);
    double sum = 0;
    // Bars 31 to 39 are the last 9 of 40, so with period 9 the final SMA value is their mean.
    for (int i = 31; i < 40; ++i)
        sum += (*to.Control.Bars.Series("GBPUSD.close"))[static_cast<std::size_t>(i)];
    EXPECT_NEAR(line->back(), sum / 9, 1e-12);

    // A template applied again replaces the indicators instead of adding to them.
    to.Manager.LoadFrom(block);
    EXPECT_EQ(to.Manager.Last, 3);
    // Six series: four indicators plus two symbol lines, not ten, so the first load's series were
    // removed.
    EXPECT_EQ(to.Control.Store.Count(), 6); // four indicators and the two symbols' own lines
}

TEST(IndicatorManager, PlaceholdersReadBackOntoTheChartsSymbols)
{
    Chart c({"GBPUSD", "USDJPY"});
    struct TCase
    {
        const char* Text;
        unsigned char ListKind;
        const char* Expected;
    } cases[] = {
        {"Symbol.close", plSeries, "GBPUSD.close"},
        {"SymbolN1.volume", plSeries, "USDJPY.volume"},
        {"SymbolN7.close", plSeries, ".close"}, // no eighth symbol: only the rest
        {"SymbolN", plSeries, ""},
        {"", plSeries, "GBPUSD.close"},
        {"", plSymbols, "GBPUSD"},
        {"", plMaTypes, ""},
        {"Weighted", plMaTypes, "Weighted"},
        {"RSI  ", plSeries, "RSI  "},
    };
    // "SymbolN7" names an eighth symbol, and this chart has two, so only ".close" is left. An
    // empty text falls back to the first symbol for series and symbol lists, but stays empty for
    // moving-average types.
    for (const TCase& tc : cases)
        EXPECT_EQ(c.Manager.FromPlaceholder(tc.Text, tc.ListKind), tc.Expected) << tc.Text;
}

TEST(IndicatorManager, StochasticCountsReadBackAsAtLeastTwo)
{
    Chart from({"EURUSD"});
    const AnsiString key = from.Add(56);
    // Rows 2 and 3 are set below 2, and row 4 is set to a normal value, to see which values
    // LoadFrom raises.
    from.Control.SetIndPropInt(key, 2, 0);
    from.Control.SetIndPropInt(key, 3, 1);
    from.Control.SetIndPropInt(key, 4, 7);
    TIPString block;
    from.Manager.SaveTo(block);

    Chart to({"EURUSD"});
    to.Manager.LoadFrom(block);
    // The key is the same on both charts, since each has one symbol and no other stochastic.
    EXPECT_EQ(to.Control.IndPropInt(key, 2), 2);
    EXPECT_EQ(to.Control.IndPropInt(key, 3), 2);
    EXPECT_EQ(to.Control.IndPropInt(key, 4), 7);
}

TEST(IndicatorManager, ABlockCutShortKeepsTheIndicatorsThatCameWhole)
{
    Chart from({"EURUSD"});
    from.Add(54);
    from.Add(19);
    TIPString block;
    from.Manager.SaveTo(block);
    const AnsiString body = block.Body();

    // An unknown id travels as its id and name only.
    TIPString unknown;
    // A hand-made block: Last 0, then the unknown id 77 and its name, with no properties.
    unknown.AddInt(0);
    unknown.AddInt(77);
    unknown.AddString("Future Indicator");
    // Four inputs: the whole block short by 5 bytes, its first half, nothing, and the unknown-id
    // block. None may leave a record whose series is missing.
    for (const AnsiString& bytes : {body.left(body.size() - 5), body.left(body.size() / 2), AnsiString(), unknown.Body()}) {
        Chart to({"EURUSD"});
        to.Manager.LoadFrom(TIPString(bytes));
        EXPECT_LE(to.Manager.Last, 1);
        for (int i = 0; i <= to.Manager.Last; ++i)
            EXPECT_NE(to.Control.Find(to.Manager.Items[static_cast<std::size_t>(i)].Key), nullptr);
    }
    Chart to({"EURUSD"});
    to.Manager.LoadFrom(unknown);
    ASSERT_EQ(to.Manager.Last, 0);
    EXPECT_EQ(to.Manager.Items[0].Name, "Future Indicator");
    // The key of an unknown indicator is its full name followed by two spaces.
    EXPECT_EQ(to.Manager.Items[0].Key, "Future Indicator  ");
}

TEST(IndicatorManager, HoldsAHundredIndicators)
{
    Chart c({"EURUSD"});
    for (int i = 0; i < TIndicatorManager::Capacity; ++i)
        ASSERT_TRUE(c.Manager.AddRecord({13, "TR " + AnsiString::number(i), "True Range", true, 0}));
    // Once full, AddRecord refuses and the record count stays at Capacity.
    EXPECT_FALSE(c.Manager.AddRecord({13, "TR x", "True Range", true, 0}));
    EXPECT_EQ(c.Manager.Last, TIndicatorManager::Capacity - 1);
}

} // namespace
