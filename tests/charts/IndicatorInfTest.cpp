/*
 * Checks the indicator catalogue TIndicatorInf and the free lookups built on it. The first test
 * walks every row and checks that ids, short names and names are unique, that each value kind
 * pairs with its control kind, and that the level rows sit where the level count says. The other
 * tests check Select, the edit-box defaults as currency texts, panel placement by id, short names,
 * captions and line suffixes. Each test builds its own catalogue or calls the lookups directly, so
 * no state passes between tests.
 */
#include "charts/indicators/IndicatorInf.h"
#include "platform/CurrencyText.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(IndicatorInf, HoldsEachIdOnceWithConsistentRows)
{
    TIndicatorInf inf;
    // Last is the index of the final row, so the catalogue holds Last + 1 = 61 rows; the loop and
    // the id range checks below rely on this, which is why it is an ASSERT.
    ASSERT_EQ(inf.Last, 60);
    // Before any Select call nothing is chosen: Current is -1 and Selected is null.
    EXPECT_EQ(inf.Current, -1);
    EXPECT_EQ(inf.Selected, nullptr);
    std::set<int> ids;
    std::set<AnsiString> stems, names;
    for (int i = 0; i <= inf.Last; ++i) {
        const TIndicatorInfo& e = inf.Items[static_cast<std::size_t>(i)];
        SCOPED_TRACE(e.Name.constData());
        EXPECT_TRUE(ids.insert(e.Id).second);
        EXPECT_TRUE(stems.insert(e.ShortName).second) << "series keys of two kinds would meet";
        EXPECT_TRUE(names.insert(e.Name).second);
        EXPECT_FALSE(e.Caption.isEmpty());
        std::set<AnsiString> suffixes;
        bool mainLine = false;
        for (int p = 0; p <= e.LastParam; ++p) {
            const TParam& q = e.Params[static_cast<std::size_t>(p)];
            // Each value kind allows one control kind. The only exception is an integer row, which
            // may also be a list when that list is of moving-average types.
            switch (q.ValueKind) {
            case pvText: EXPECT_EQ(q.ControlKind, pcList); break;
            case pvFraction: EXPECT_EQ(q.ControlKind, pcEdit); break;
            case pvInteger: EXPECT_TRUE(q.ControlKind == pcEdit || (q.ControlKind == pcList && q.ListKind == plMaTypes)); break;
            case pvLineColor:
                EXPECT_EQ(q.ControlKind, pcLineColor);
                // Suffixes are unique within one indicator, and the empty suffix marks the main
                // line; mainLine records whether it was seen.
                EXPECT_TRUE(suffixes.insert(q.Suffix).second) << "two colours for one line";
                mainLine = mainLine || q.Suffix.isEmpty();
                break;
            case pvLevelFlag: EXPECT_EQ(q.ControlKind, pcCheck); break;
            case pvLevelColor: EXPECT_EQ(q.ControlKind, pcLevelColor); break;
            default: ADD_FAILURE() << "value kind " << int(q.ValueKind);
            }
            if (q.ControlKind == pcEdit) {
                // Edit-box defaults are never negative.
                EXPECT_GE(q.Default, 0);
            }
        }
        EXPECT_TRUE(mainLine) << "every indicator colours its main line";
        // The two level rows come together, last, exactly when there are levels.
        const bool levels = e.LastLevel >= 0;
        // At least two rows are needed, because the next two checks index LastParam - 1 and
        // LastParam.
        ASSERT_GE(e.LastParam, 1);
        // With levels (LastLevel 0 or 1), the last two rows are the flag then the colour. With
        // LastLevel -1, neither of them is a level row.
        EXPECT_EQ(e.Params[static_cast<std::size_t>(e.LastParam - 1)].ValueKind == pvLevelFlag, levels);
        EXPECT_EQ(e.Params[static_cast<std::size_t>(e.LastParam)].ValueKind == pvLevelColor, levels);
        EXPECT_LE(e.LastLevel, 1);
        EXPECT_LE(e.LastParam, 8);
    }
    // The set holds 61 unique ids, and its smallest is 0 and largest 60, so the ids are exactly 0
    // to 60.
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), 60);
}

TEST(IndicatorInf, SelectFindsByIdAndKeepsTheLastFoundOnFailure)
{
    TIndicatorInf inf;
    // A successful Select returns true and points Selected at the row whose Id matches.
    ASSERT_TRUE(inf.Select(57));
    const TIndicatorInfo* smi = inf.Selected;
    EXPECT_EQ(smi->Id, 57);
    EXPECT_EQ(smi->LastParam, 8);
    // Params[8] is the ninth and last row: a colour row whose suffix names the %K line.
    EXPECT_EQ(smi->Params[8].Name, "%K Color");
    EXPECT_EQ(smi->Params[8].Suffix, " %K");
    const int current = inf.Current;
    // 61 is one past the largest id and -1 is below the smallest. Both fail, and both leave
    // Current and Selected as the call for 57 set them.
    for (int id : {61, -1}) {
        EXPECT_FALSE(inf.Select(id));
        EXPECT_EQ(inf.Current, current);
        EXPECT_EQ(inf.Selected, smi);
    }
    for (int id = 0; id <= 60; ++id) {
        ASSERT_TRUE(inf.Select(id));
        EXPECT_EQ(inf.Selected->Id, id);
    }
    ASSERT_TRUE(inf.Select(8));
    EXPECT_EQ(inf.Selected->Name, "Williams %R");
    EXPECT_EQ(inf.Selected->LastParam, 4);
    EXPECT_EQ(inf.Selected->LastLevel, 1);
    // Williams %R has two levels, 20 and 80, matching LastLevel 1.
    EXPECT_EQ(inf.Selected->Levels[0], 20);
    EXPECT_EQ(inf.Selected->Levels[1], 80);
}

TEST(IndicatorInf, EditBoxDefaultsReadAsCurrencyTexts)
{
    struct TCase
    {
        int Id;
        int Param;
        const char* Text;
    } cases[] = {{46, 1, "12"}, {17, 1, "0.02"}, {17, 2, "0.2"}, {5, 2, "0.65"}, {45, 3, "0.1"}, {55, 2, "0.25"}, {0, 1, "14"}};
    for (const TCase& c : cases) {
        const TIndicatorInfo* e = FindIndicatorInfo(c.Id);
        ASSERT_NE(e, nullptr);
        // Default is stored as a Currency value; CurrToGeneral prints it without trailing zeros,
        // so "0.2" and "12" come out as written.
        EXPECT_EQ(CurrToGeneral(e->Params[static_cast<std::size_t>(c.Param)].Default), c.Text) << c.Id;
    }
    // A series row preselects its item: the close (item 3) or the volume (item 4).
    EXPECT_EQ(FindIndicatorInfo(0)->Params[0].Default, 30000);
    // Item index times 10000: the volume, item 4, is stored as 40000, just as the close, item 3,
    // is 30000.
    EXPECT_EQ(FindIndicatorInfo(10)->Params[0].Default, 40000);
    // Indicator 48's series row preselects item 0.
    EXPECT_EQ(FindIndicatorInfo(48)->Params[0].Default, 0);
}

TEST(IndicatorInf, PanelsShortNamesAndCaptions)
{
    // Only these ids draw over prices. Every other value, including -1 and 61 outside the
    // catalogue, counts as a panel indicator.
    const std::set<int> overPrices = {0, 1, 2, 3, 4, 5, 6, 7, 17, 28, 30, 35, 37, 40, 42, 43, 44, 45};
    for (int id = -1; id <= 61; ++id)
        EXPECT_EQ(IsPanelIndicator(id), !overPrices.count(id)) << id;

    // IndicatorShortName matches full names exactly, case included, and returns an unknown name
    // unchanged.
    EXPECT_EQ(IndicatorShortName("Simple Moving Average"), "SMA");
    EXPECT_EQ(IndicatorShortName("MACD"), "MACD");
    EXPECT_EQ(IndicatorShortName("Stochastic Momentum Index"), "Stochastic MI");
    EXPECT_EQ(IndicatorShortName("simple moving average"), "simple moving average"); // case counts
    EXPECT_EQ(IndicatorShortName("Some Other"), "Some Other");
    // The two moving averages must get different stems, or their series keys would collide.
    EXPECT_NE(IndicatorShortName("VIDYA Moving Average"), IndicatorShortName("Variable Moving Average"));

    EXPECT_EQ(FindIndicatorInfo(54)->Caption, "Relative Strength Index");
    EXPECT_EQ(FindIndicatorInfo(2)->Caption, "Time Series MovingAverage");
    EXPECT_EQ(FindIndicatorInfo(0)->Caption, "Simple Moving Average");
    // LineSuffixes lists the colour rows' suffixes in row order; the main line's suffix is empty.
    EXPECT_EQ(FindIndicatorInfo(42)->LineSuffixes(), (std::vector<AnsiString>{" Top", "", " Bottom"}));
}

} // namespace
