/*
 * Builds indicators on a reference EURUSD chart the way the chart window's editor does, then
 * checks their drawn lines against stored reference rows. Place registers an indicator with the
 * manager and the chart control, sets its properties in order and draws its levels.
 * ExpectReference then reads the matching series from the model. The tests cover panels and
 * levels, a parameter change, removal, a tick on the last bar, and a save and load round trip.
 */
#include "IndicatorReferenceChart.h"
#include "connection/IPString.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace indref;

// A chart model built as the chart window builds it, with the reference bars of EURUSD.
struct ChartSetup : TReferenceChart
{
    // What the parameter editor does for a new indicator: place it, set its properties, draw its levels.
    AnsiString Place(int id, std::initializer_list<AnsiString> texts, std::initializer_list<int> ints)
    {
        const TIndicatorInfo* info = FindIndicatorInfo(id);
        const TPlacement p = Manager.PlaceIndicator(id, info->Name, "");
        Control.AddIndicatorSeries(id, p.Key, p.Panel, 0);
        TIndicator rec;
        rec.Id = id;
        rec.Key = p.Key;
        rec.Name = info->Name;
        Manager.AddRecord(rec);
        // Properties are numbered from 1, strings first and integers after them: Place(19,
        // {"EURUSD"}, {8, 4, 3}) sets 1 to "EURUSD" and 2, 3, 4 to 8, 4, 3, the order of the
        // reference key "s:EURUSD;i:8;i:4;i:3".
        int i = 1;
        for (const AnsiString& t : texts)
            Control.SetIndPropStr(p.Key, i++, t);
        for (int v : ints)
            Control.SetIndPropInt(p.Key, i++, v);
        Manager.DrawLevels(id, p.Key, p.Panel);
        return p.Key;
    }

    void ExpectReference(int id, const char* props, const AnsiString& key)
    {
        // Every row with this id and exactly this property string is checked. A row names its line
        // by an index into the indicator's suffixes and is empty one bar before First. It holds
        // four values: one at First and one at each of the three Checked records.
        for (const TRefRow& row : Refs) {
            if (row.Id != id || std::strcmp(row.Props, props) != 0)
                continue;
            const AnsiString line = key + FindIndicatorInfo(id)->LineSuffixes()[static_cast<std::size_t>(row.Line)];
            SCOPED_TRACE(line.constData());
            ASSERT_NE(Model.FindSeries(line), nullptr);
            EXPECT_EQ(Model.Value(line, row.First - 1), ChartEmptyValue);
            EXPECT_NEAR(Model.Value(line, row.First), row.Values[0], 1e-9);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(Model.Value(line, Checked[k]), row.Values[k + 1], 1e-9);
        }
    }
};

struct IndicatorChart : ::testing::Test, ChartSetup
{
};

TEST_F(IndicatorChart, PlacedIndicatorsDrawTheReferenceValues)
{
    const AnsiString rsi = Place(54, {"EURUSD.close"}, {5});
    const AnsiString macd = Place(19, {"EURUSD"}, {8, 4, 3});
    const AnsiString bands = Place(42, {"EURUSD.close"}, {5, 2, 0});
    EXPECT_EQ(rsi, "RSI  ");
    EXPECT_EQ(macd, "MACD  ");
    EXPECT_EQ(bands, "Bollinger  ");
    ExpectReference(54, "s:EURUSD.close;i:5", rsi);
    ExpectReference(19, "s:EURUSD;i:8;i:4;i:3", macd);
    ExpectReference(42, "s:EURUSD.close;i:5;i:2;i:0", bands);
    // Own panels for RSI and MACD, the bands over the prices.
    EXPECT_EQ(Model.GetPanelBySeriesName(rsi), 2);
    EXPECT_EQ(Model.GetPanelBySeriesName(macd + " Signal"), 3);
    EXPECT_EQ(Model.GetPanelBySeriesName(bands + " Top"), 0);
    ASSERT_NE(Model.FindObject(otLineStudy, rsi + " line1"), nullptr);
    EXPECT_EQ(Model.FindObject(otLineStudy, rsi + " line1")->Value1, 70);

    // A changed parameter recomputes the lines.
    Control.SetIndPropInt(rsi, 2, 9);
    const double before = Model.Value(rsi, 29);
    Control.SetIndPropInt(rsi, 2, 5);
    EXPECT_NE(before, Model.Value(rsi, 29));
    ExpectReference(54, "s:EURUSD.close;i:5", rsi);

    Manager.RemoveIndicator(rsi);
    EXPECT_EQ(Model.FindSeries(rsi), nullptr);
    EXPECT_EQ(Model.FindObject(otLineStudy, rsi + " line0"), nullptr);
    EXPECT_NE(Model.FindSeries(macd), nullptr);
}

// A tick on the last bar recomputes the tail: the values equal those of a chart loaded with that bar.
TEST_F(IndicatorChart, ATickOnTheLastBarMovesTheLines)
{
    const AnsiString rsi = Place(54, {"EURUSD.close"}, {5});
    const double before = Model.Value(rsi, 29);
    const TCandleRow& r = Bars[29];
    // Bar prices are stored times 1e4, so they are divided back; this edit lifts the high and
    // close of bar 29 to 1.18.
    Model.EditCandleByRecord("EURUSD", 29, r.Open / 1e4, 1.18, r.Low / 1e4, 1.18, r.Volume);
    const double after = Model.Value(rsi, 29);
    EXPECT_GT(after, before);

    // A second chart gets the same bar before the indicator is placed, so its RSI is computed from
    // scratch rather than by the tick.
    ChartSetup fresh;
    fresh.Model.EditCandleByRecord("EURUSD", 29, r.Open / 1e4, 1.18, r.Low / 1e4, 1.18, r.Volume);
    const AnsiString key = fresh.Place(54, {"EURUSD.close"}, {5});
    EXPECT_NEAR(after, fresh.Model.Value(key, 29), 1e-12);
    // The bar before the tick keeps its value.
    EXPECT_EQ(Model.Value(rsi, 28), fresh.Model.Value(key, 28));
}

TEST_F(IndicatorChart, TemplateBlockRestoresTheIndicatorsOnTheModel)
{
    Place(56, {"EURUSD"}, {5, 3, 3});
    // Property 5 follows the three integers at 2 to 4.
    Control.SetIndPropStr("Stochastic  ", 5, "Exponential");
    TIPString block;
    Manager.SaveTo(block);
    Manager.LoadFrom(block);
    ASSERT_EQ(Manager.Last, 0);
    EXPECT_EQ(Manager.Items[0].Key, "Stochastic  ");
    ExpectReference(56, "s:EURUSD;i:5;i:3;i:3;s:Exponential", "Stochastic  ");
}

} // namespace
