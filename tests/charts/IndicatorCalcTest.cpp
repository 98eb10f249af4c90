#include "IndicatorReference.h"
#include "charts/indicators/CandleInput.h"
#include "charts/indicators/IndicatorInf.h"
#include "charts/indicators/IndicatorStore.h"

#include <QList>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <gtest/gtest.h>

namespace {

using namespace indref;

const AnsiString Key = "K";

TCandles FixtureBars(int count = 30)
{
    TCandles bars;
    for (int i = 0; i < count; ++i) {
        const TCandleRow& r = Bars[i];
        TCandle c;
        c.Open = r.Open;
        c.High = r.High;
        c.Low = r.Low;
        c.Close = r.Close;
        c.Volume = r.Volume;
        bars.push_back(c);
    }
    return bars;
}

// "s:EURUSD.close;i:5;d:0.65" into properties 1, 2, 3.
void ApplyProps(TIndicatorStore& store, const AnsiString& key, const char* props)
{
    int index = 1;
    for (const QByteArray& item : QByteArray(props).split(';')) {
        if (item.size() < 2)
            continue;
        const QByteArray value = item.mid(2);
        if (item[0] == 's')
            store.SetPropStr(key, index, value);
        else if (item[0] == 'i')
            store.SetPropInt(key, index, value.toInt());
        else
            store.SetPropDbl(key, index, value.toDouble());
        ++index;
    }
}

// Where property 1 is a symbol or series, the defaults of the fixture: EURUSD's close and volume.
void DefaultSources(TIndicatorStore& store, int id, const AnsiString& key, const AnsiString& symbol = "EURUSD")
{
    const TIndicatorInfo* info = FindIndicatorInfo(id);
    const char* fields[] = {".open", ".high", ".low", ".close", ".volume"};
    for (int i = 0; i <= info->LastParam; ++i) {
        const TParam& p = info->Params[static_cast<std::size_t>(i)];
        if (p.ValueKind != pvText)
            continue;
        if (p.ListKind == plSymbols)
            store.SetPropStr(key, i + 1, symbol);
        else if (p.ListKind == plSeries)
            store.SetPropStr(key, i + 1, symbol + fields[p.Default / CurrencyScale]);
        else
            store.SetPropStr(key, i + 1, "Simple");
    }
}

void ExpectNear(double expected, double actual, const char* what)
{
    if (!HasValue(expected)) {
        EXPECT_FALSE(HasValue(actual)) << what << ": expected no value, got " << actual;
        return;
    }
    EXPECT_NEAR(expected, actual, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

TEST(IndicatorValues, MatchTheReferenceTable)
{
    TCandleInput input;
    input.SetBars("EURUSD", FixtureBars());
    for (const TRefRow& row : Refs) {
        SCOPED_TRACE(testing::Message() << "id " << row.Id << " " << row.Props << " line " << row.Line);
        TIndicatorStore store;
        ASSERT_TRUE(store.Add(row.Id, Key));
        ApplyProps(store, Key, row.Props);
        store.Update(input, 30, 0);
        const TSeriesValues* line = store.Line(store.LineNames(Key).at(static_cast<std::size_t>(row.Line)));
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->size(), 30u);
        const int first = row.First < 0 ? 30 : row.First;
        for (int i = 0; i < first; ++i)
            EXPECT_FALSE(HasValue((*line)[static_cast<std::size_t>(i)])) << "record " << i << " before the first value";
        if (row.First < 0)
            continue;
        ExpectNear(row.Values[0], (*line)[static_cast<std::size_t>(row.First)], "first value");
        for (int k = 0; k < 3; ++k)
            ExpectNear(row.Values[k + 1], (*line)[static_cast<std::size_t>(Checked[k])], "checked record");
    }
}

// A live chart: bars arrive one by one, each first as a tick that changes the forming bar and then as the
// bar itself; recomputing only the tail must give what the whole series gives.
TEST(IndicatorValues, TailUpdatesEqualAFullComputation)
{
    const TCandles bars = FixtureBars();
    TCandleInput whole;
    whole.SetBars("EURUSD", bars);
    for (const TRefRow& row : Refs) {
        if (row.Line != 0)
            continue;
        SCOPED_TRACE(testing::Message() << "id " << row.Id << " " << row.Props);
        TIndicatorStore full, live;
        for (TIndicatorStore* s : {&full, &live}) {
            s->Add(row.Id, Key);
            ApplyProps(*s, Key, row.Props);
        }
        full.Update(whole, 30, 0);

        TCandleInput growing;
        growing.SetBars("EURUSD", TCandles(bars.begin(), bars.begin() + 12));
        live.Update(growing, 12, 0);
        for (int r = 12; r < 30; ++r) {
            TCandle tick = bars[static_cast<std::size_t>(r)];
            tick.High += 7;
            tick.Close = tick.Open;
            growing.SetBar("EURUSD", r, tick);
            live.Update(growing, r + 1, r);
            growing.SetBar("EURUSD", r, bars[static_cast<std::size_t>(r)]);
            live.Update(growing, r + 1, r);
        }
        for (const AnsiString& name : full.LineNames(Key)) {
            const TSeriesValues &a = *full.Line(name), &b = *live.Line(name);
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i)
                ExpectNear(a[i], b[i], name.constData());
        }
    }
}

// A long random walk of 4200 bars; the bars in each of the `flat` ranges [first, second) do not move.
TCandles LongWalk(std::initializer_list<std::pair<int, int>> flat = {})
{
    TCandles bars(4200);
    Currency price = 12000;
    for (int i = 0; i < int(bars.size()); ++i) {
        TCandle& c = bars[static_cast<std::size_t>(i)];
        const bool still = std::any_of(flat.begin(), flat.end(), [i](auto r) { return i >= r.first && i < r.second; });
        c.Open = price;
        if (!still)
            price += (i * 7919) % 23 - 11;
        c.Close = price;
        c.High = std::max(c.Open, c.Close) + (still ? 0 : (i * 31) % 9);
        c.Low = std::min(c.Open, c.Close) - (still ? 0 : (i * 17) % 7);
        c.Volume = 50 + (i * 131) % 800;
    }
    return bars;
}

// Indicator id computed in one pass over `bars` gives what a chart growing bar by bar from record `Start`
// gives, line by line; returns, by line, how many records after the first hundred have no value.
std::map<AnsiString, int> ExpectOnePassAsGrowing(const TCandles& bars, int id, int Start = 3700,
                                                 const char* props = "")
{
    const int count = int(bars.size());
    std::map<AnsiString, int> empty;
    TCandleInput whole;
    whole.SetBars("EURUSD", bars);
    TIndicatorStore full, live;
    for (TIndicatorStore* s : {&full, &live}) {
        s->Add(id, Key);
        DefaultSources(*s, id, Key);
        ApplyProps(*s, Key, props);
    }
    full.Update(whole, count, 0);
    TCandleInput growing;
    growing.SetBars("EURUSD", TCandles(bars.begin(), bars.begin() + Start));
    live.Update(growing, Start, 0);
    for (int r = Start; r < count; ++r) {
        growing.SetBar("EURUSD", r, bars[static_cast<std::size_t>(r)]);
        live.Update(growing, r + 1, r);
    }
    for (const AnsiString& name : full.LineNames(Key)) {
        const TSeriesValues &a = *full.Line(name), &b = *live.Line(name);
        EXPECT_EQ(a.size(), b.size());
        int wrong = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size() && wrong < 3; ++i) {
            const bool same = HasValue(a[i]) ? std::fabs(a[i] - b[i]) <= 1e-9 * std::max(1.0, std::fabs(a[i]))
                                             : !HasValue(b[i]);
            empty[name] += !HasValue(a[i]) && i > 100;
            if (!same) {
                ++wrong;
                ADD_FAILURE() << name.constData() << " record " << i << ": " << a[i] << " in one pass, " << b[i]
                              << " bar by bar";
            }
        }
    }
    return empty;
}

// Long series take the plain loops, which start their sums again every 1024 records and run their stages
// over stretches of 4096: over more than that, one pass must give what a chart growing bar by bar gives,
// for every indicator.
TEST(IndicatorValues, OnePassOverALongSeriesEqualsGrowingBarByBar)
{
    const TCandles bars = LongWalk();
    for (int id = 0; id < TIndicatorInf::Count; ++id) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        ExpectOnePassAsGrowing(bars, id);
    }
}

// Flat prices leave ranges and deviations without value: the plain loops hand over to the general steps
// there, in one pass and bar by bar alike.
TEST(IndicatorValues, FlatStretchesInALongSeriesGiveWhatGrowingBarByBarGives)
{
    const TCandles bars = LongWalk({{1500, 1600}, {3900, 3980}});
    // Williams %R, VHF, the ultimate oscillator, DMS, CMO, CCI, Bollinger, the fractal and high/low bands,
    // the money flow index, the stochastics and the fractal oscillator.
    for (int id : {8, 11, 12, 21, 23, 33, 42, 43, 44, 50, 56, 57, 58}) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        const std::map<AnsiString, int> empty = ExpectOnePassAsGrowing(bars, id);
        if (id == 57 || id == 33 || id == 50) {
            for (const auto& [name, records] : empty) {
                EXPECT_GT(records, 0) << name.constData() << ": the flat stretches leave records without value";
            }
        }
    }
}

// The Parabolic SAR of a long series goes as two runs, the second started afresh in the middle, that
// meet further on: over a walk, a steady climb whose stop never touches the lows (also with a factor so
// small that the runs' stops stay apart for hundreds of bars) and a climb that turns into a fall at the
// middle, one pass gives what a chart growing bar by bar from its start gives, and what a chart gives
// whose history arrives in two parts.
TEST(IndicatorValues, TheParabolicStopOfALongSeriesIsWhatGrowingBarByBarGives)
{
    auto climb = [](int turn) {
        TCandles bars(4200);
        Currency price = 12000;
        for (int i = 0; i < int(bars.size()); ++i) {
            TCandle& c = bars[static_cast<std::size_t>(i)];
            c.Open = price;
            price += i < turn ? 10 : -10;
            c.Close = price;
            c.High = std::max(c.Open, c.Close) + 1;
            c.Low = std::min(c.Open, c.Close) - 1;
            c.Volume = 100;
        }
        return bars;
    };
    const std::pair<const char*, TCandles> series[] = {{"walk", LongWalk()}, {"climb", climb(1 << 30)}, {"turn", climb(2100)}};
    for (const auto& [name, bars] : series) {
        SCOPED_TRACE(name);
        ExpectOnePassAsGrowing(bars, 17, 2);
        ExpectOnePassAsGrowing(bars, 17, 2, "s:EURUSD;d:0.001;d:0.001");

        // The rest of the history arriving at once after 1100 bars: the resumed pass goes in two runs too.
        TCandleInput whole, part;
        whole.SetBars("EURUSD", bars);
        part.SetBars("EURUSD", TCandles(bars.begin(), bars.begin() + 1100));
        TIndicatorStore full, grown;
        for (TIndicatorStore* s : {&full, &grown}) {
            s->Add(17, Key);
            DefaultSources(*s, 17, Key);
        }
        full.Update(whole, int(bars.size()), 0);
        grown.Update(part, 1100, 0);
        grown.Update(whole, int(bars.size()), 1100);
        const TSeriesValues &a = *full.Line(full.LineNames(Key).front()), &b = *grown.Line(full.LineNames(Key).front());
        ASSERT_EQ(a.size(), b.size());
        int wrong = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            wrong += HasValue(a[i]) ? a[i] != b[i] : HasValue(b[i]);
        EXPECT_EQ(wrong, 0);
    }
}

// Series by name, for sources that no chart of bars gives: lines with gaps.
class TSeriesTable : public TIndicatorInput
{
public:
    std::map<AnsiString, TSeriesValues> Lines;
    const TSeriesValues* Series(const AnsiString& name) const override
    {
        auto it = Lines.find(name);
        return it == Lines.end() ? nullptr : &it->second;
    }
};

// A source line with a gap in the middle of a long series: the plain loops must notice it and hand over.
// Before the gap a line is what the part before it alone gives, after it what the part after it alone
// gives, for every indicator whose value rests on the values since the last gap.
TEST(IndicatorValues, AGapInASourceLineSplitsItIntoTwoIndependentParts)
{
    constexpr int Count = 1300, GapFrom = 600, GapTo = 604;
    TSeriesValues whole(Count), before(Count, NoValue), after(Count, NoValue);
    double x = 1.2;
    for (int i = 0; i < Count; ++i) {
        x += ((i * 7919) % 23 - 11) * 1e-4;
        const auto at = static_cast<std::size_t>(i);
        whole[at] = i >= GapFrom && i < GapTo ? NoValue : x;
        if (i < GapFrom)
            before[at] = x;
        if (i >= GapTo)
            after[at] = x;
    }
    TSeriesTable input;
    input.Lines["WHOLE"] = whole;
    input.Lines["BEFORE"] = before;
    input.Lines["AFTER"] = after;
    // SMA, EMA, TSMA, TMA, VMA, VIDYA, WWS, WMA, VO, VHF, TRIX, CMO, the regressions, SD, Bollinger, envelope,
    // RSI. (Momentum, DPO and the rates of change compare two single bars, which may stand across the gap.)
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 14, 23, 27, 28, 29, 30, 38, 42, 45, 54}) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        std::map<AnsiString, TIndicatorStore> stores;
        for (const char* source : {"WHOLE", "BEFORE", "AFTER"}) {
            TIndicatorStore& s = stores[source];
            s.Add(id, Key);
            DefaultSources(s, id, Key);
            s.SetPropStr(Key, 1, source);
            s.Update(input, Count, 0);
        }
        for (const AnsiString& name : stores["WHOLE"].LineNames(Key)) {
            const TSeriesValues& w = *stores["WHOLE"].Line(name);
            int wrong = 0;
            for (int i = 0; i < Count && wrong < 3; ++i) {
                if (i >= GapFrom && i < GapTo)
                    continue;
                const TSeriesValues& part = *stores[i < GapFrom ? "BEFORE" : "AFTER"].Line(name);
                const double a = part[static_cast<std::size_t>(i)], b = w[static_cast<std::size_t>(i)];
                const bool same = HasValue(a) ? std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)) : !HasValue(b);
                if (!same) {
                    ++wrong;
                    ADD_FAILURE() << name.constData() << " record " << i << ": " << b << " with the gap, " << a
                                  << " from its part alone";
                }
            }
        }
    }
}

// A symbol the chart has no bars of reads as series without any value: every computation, the plain
// loops included, must notice and give no value (the fractal oscillator's state before its first
// fractal is 0).
TEST(IndicatorValues, ASymbolWithoutBarsGivesNoValues)
{
    TCandleInput input;
    input.SetBars("EURUSD", FixtureBars());
    for (int id = 0; id < TIndicatorInf::Count; ++id) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        TIndicatorStore store;
        store.Add(id, Key);
        DefaultSources(store, id, Key, "NONE");
        store.Update(input, 30, 0);
        for (const AnsiString& name : store.LineNames(Key))
            for (double v : *store.Line(name))
                EXPECT_TRUE(!HasValue(v) || (id == 58 && v == 0)) << name.constData() << ": " << v;
    }
}

// A chart that asks for fewer records than its bars hold gets what those records alone give.
TEST(IndicatorValues, FewerRecordsThanBarsGiveWhatThoseBarsAloneGive)
{
    const TCandles bars = FixtureBars();
    TCandleInput all, first;
    all.SetBars("EURUSD", bars);
    first.SetBars("EURUSD", TCandles(bars.begin(), bars.begin() + 20));
    for (int id = 0; id < TIndicatorInf::Count; ++id) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        TIndicatorStore asked, alone;
        for (TIndicatorStore* s : {&asked, &alone}) {
            s->Add(id, Key);
            DefaultSources(*s, id, Key);
        }
        asked.Update(all, 20, 0);
        alone.Update(first, 20, 0);
        for (const AnsiString& name : alone.LineNames(Key)) {
            const TSeriesValues &a = *asked.Line(name), &b = *alone.Line(name);
            ASSERT_EQ(a.size(), 20u);
            for (std::size_t i = 0; i < a.size(); ++i)
                EXPECT_TRUE(HasValue(b[i]) ? a[i] == b[i] : !HasValue(a[i])) << name.constData() << " record " << i;
        }
    }
}

// Every indicator with its catalogue defaults, over a series shorter than its window and over flat
// prices: never a division by zero, an infinity or a line of the wrong length.
TEST(IndicatorValues, ShortAndFlatSeriesGiveNoValueInsteadOfInfinity)
{
    TCandles flat(40);
    for (TCandle& c : flat) {
        c.Open = c.High = c.Low = c.Close = 12000;
        c.Volume = 100;
    }
    struct TCase
    {
        const char* Name;
        TCandles Bars;
    } cases[] = {{"flat", flat}, {"three bars", FixtureBars(3)}, {"one bar", FixtureBars(1)}};
    for (const TCase& tc : cases) {
        TCandleInput input;
        input.SetBars("EURUSD", tc.Bars);
        const int n = static_cast<int>(tc.Bars.size());
        for (int id = 0; id < TIndicatorInf::Count; ++id) {
            SCOPED_TRACE(testing::Message() << tc.Name << " id " << id);
            TIndicatorStore store;
            store.Add(id, Key);
            DefaultSources(store, id, Key);
            store.Update(input, n, 0);
            for (const AnsiString& name : store.LineNames(Key)) {
                const TSeriesValues* line = store.Line(name);
                ASSERT_NE(line, nullptr);
                ASSERT_EQ(static_cast<int>(line->size()), n);
                for (double v : *line)
                    EXPECT_FALSE(std::isinf(v)) << name.constData();
            }
        }
    }
}

// Indicators that divide by a range, a deviation or a sum of moves have no value on flat prices.
TEST(IndicatorValues, FlatPricesHaveNoValueWhereTheDefinitionDividesByTheirRange)
{
    TCandles flat(60);
    for (TCandle& c : flat) {
        c.Open = c.High = c.Low = c.Close = 12000;
        c.Volume = 100;
    }
    TCandleInput input;
    input.SetBars("EURUSD", flat);
    // Williams %R, VHF, Ultimate, Rainbow, DMS, CMO, R-squared, CCI, mass index, RSI, Stochastic, SMI.
    for (int id : {8, 11, 12, 15, 21, 23, 27, 33, 49, 54, 56, 57}) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        TIndicatorStore store;
        store.Add(id, Key);
        DefaultSources(store, id, Key);
        store.Update(input, 60, 0);
        for (const AnsiString& name : store.LineNames(Key))
            for (double v : *store.Line(name))
                EXPECT_FALSE(HasValue(v)) << name.constData();
    }
    // Averages of flat prices are the price, exactly.
    for (int id : {0, 1, 2, 3, 6, 7, 28, 30, 42}) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        TIndicatorStore store;
        store.Add(id, Key);
        DefaultSources(store, id, Key);
        store.Update(input, 60, 0);
        EXPECT_DOUBLE_EQ(store.Line(store.LineNames(Key)[0])->back(), 1.2);
    }
}

TEST(IndicatorValues, EveryCatalogueEntryHasAComputation)
{
    const std::vector<int> ids = ComputedIndicatorIds();
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(TIndicatorInf::Count));
    for (int id = 0; id < TIndicatorInf::Count; ++id)
        EXPECT_NE(FindIndicatorFn(id), nullptr) << id;
}

// An empty bar stands flat at the close before it, as the chart draws it; one before any trade at the
// first trade's open.
TEST(CandleInput, EmptyBarsStandAtTheLastClose)
{
    TCandles bars = FixtureBars(4);
    bars[0] = TCandle();
    bars[2] = TCandle();
    bars[2].Volume = 5;
    TCandleInput input;
    input.SetBars("EURUSD", bars);
    const TSeriesValues& high = *input.Series("EURUSD.high");
    EXPECT_DOUBLE_EQ(high[0], 1.1965); // the open of bar 1
    EXPECT_DOUBLE_EQ(high[2], 1.1973); // the close of bar 1
    EXPECT_DOUBLE_EQ((*input.Series("EURUSD.volume"))[2], 5);
    EXPECT_EQ(input.Series("EURUSD.line"), nullptr);
    EXPECT_EQ(input.Series("GBPUSD.close"), nullptr);
    EXPECT_FALSE(input.SetBar("EURUSD", 6, bars[1]));
}

// An indicator placed on another indicator's line follows it when the bars change.
TEST(IndicatorStore, AnIndicatorOnAnotherIndicatorsLineFollowsIt)
{
    TCandleInput input;
    input.SetBars("EURUSD", FixtureBars());
    TIndicatorStore store;
    store.Add(54, "RSI  ");
    store.SetPropStr("RSI  ", 1, "EURUSD.close");
    store.SetPropInt("RSI  ", 2, 5);
    store.Add(0, "SMA  ");
    store.SetPropStr("SMA  ", 1, "RSI  ");
    store.SetPropInt("SMA  ", 2, 3);
    store.Update(input, 30, 0);
    const TSeriesValues& rsi = *store.Line("RSI  ");
    EXPECT_NEAR(store.Line("SMA  ")->back(), (rsi[27] + rsi[28] + rsi[29]) / 3, 1e-12);

    TCandle last = FixtureBars()[29];
    last.Close += 80;
    last.High += 80;
    input.SetBar("EURUSD", 29, last);
    store.Update(input, 30, 29);
    EXPECT_NEAR(store.Line("SMA  ")->back(), (rsi[27] + rsi[28] + rsi[29]) / 3, 1e-12);
}

TEST(IndicatorStore, KeysAreUniqueAndIntegersHeldInSixteenBits)
{
    TIndicatorStore store;
    EXPECT_TRUE(store.Add(19, "MACD  "));
    EXPECT_FALSE(store.Add(19, "MACD  "));
    EXPECT_FALSE(store.Add(0, ""));
    EXPECT_EQ(store.LineNames("MACD  "), (std::vector<AnsiString>{"MACD  ", "MACD   Signal"}));
    EXPECT_EQ(store.PropInt("MACD  ", 2), 26); // the catalogue's default
    store.SetPropInt("MACD  ", 2, 70000);
    EXPECT_EQ(store.PropInt("MACD  ", 2), 32767);
    store.SetPropInt("MACD  ", 0, 5); // no property 0
    EXPECT_EQ(store.PropInt("MACD  ", 0), 0);
    EXPECT_EQ(store.LineNames("PNB  ").size(), 0u);
    store.Add(60, "PNB  ");
    EXPECT_EQ(store.LineNames("PNB  "), (std::vector<AnsiString>{"PNB  ", "PNB   Bottom"}));
}

} // namespace

namespace {

// Prices in ten-thousandths between primes, on primes and below the first prime.
TEST(IndicatorValues, PrimeNumbersBracketThePriceInTenThousandths)
{
    const Currency closes[] = {6500, 1, 2, 7919, 12000, 6500};
    TCandles bars;
    for (Currency c : closes) {
        TCandle b;
        b.Open = b.High = b.Low = b.Close = c;
        bars.push_back(b);
    }
    TCandleInput input;
    input.SetBars("AUDUSD", bars);
    TIndicatorStore store;
    store.Add(59, "PNO  ");
    store.SetPropStr("PNO  ", 1, "AUDUSD.close");
    store.Add(60, "PNB  ");
    store.SetPropStr("PNB  ", 1, "AUDUSD");
    store.Update(input, 6, 0);
    const double pno[] = {-0.0009, 0.0001, 0, 0, 0.0007, -0.0009};
    const double top[] = {0.6521, 0.0002, 0.0002, 0.7919, 1.2007, 0.6521};
    const double bottom[] = {0.6491, NoValue, 0.0002, 0.7919, 1.1987, 0.6491};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto at = static_cast<std::size_t>(i);
        ExpectNear(pno[i], (*store.Line("PNO  "))[at], "oscillator");
        ExpectNear(top[i], (*store.Line("PNB  "))[at], "top");
        ExpectNear(bottom[i], (*store.Line("PNB   Bottom"))[at], "bottom");
    }
}

} // namespace
