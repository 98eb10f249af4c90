/*
 * Tests the view of a chart window: how many bars it shows (Count), where it starts (First),
 * scrolling, resizing and a saved view. TWin builds one EURUSD series in M1 with a chosen number
 * of bars and zoom step, and each test then sets First and Count directly before calling one
 * method. Results are read back through GetFirst and GetCount.
 */
#include "charts/ExtGraph.h"
#include "ChartDoubles.h"

#include <gtest/gtest.h>

namespace {

// A chart window's data with one symbol of b bars in its current period.
struct TWin
{
    // Env is declared before Chart, so it is built first and is ready when Chart is constructed
    // from it.
    TChartEnv Env;
    TExtGraph Chart{Env};
    explicit TWin(int bars, int step = 20)
    {
        Chart.AddSymbol(TChartInf(1, "EURUSD", "EURUSD", 1, 4));
        Chart.SelectPeriod(itM1);
        TCandles* c = Chart.GetCandles(1, "EURUSD");
        c->resize(static_cast<std::size_t>(bars));
        for (int i = 0; i < bars; ++i)
            (*c)[static_cast<std::size_t>(i)].Open = 1;
        Chart.SetZoomStep(step);
    }
};

} // namespace

TEST(GraphWin, NewChartAndFirstResize)
{
    TWin w(100);
    EXPECT_EQ(w.Chart.GetCount(), 60);
    EXPECT_EQ(w.Chart.GetFirst(), 0);
    EXPECT_EQ(w.Chart.LastWidth, 0);
    // Without the true flag the width is not recorded; with it LastWidth becomes 800, and the
    // first resize leaves the count at 60 either way.
    w.Chart.Resize(800, false);
    EXPECT_EQ(w.Chart.LastWidth, 0);
    EXPECT_EQ(w.Chart.GetCount(), 60);
    w.Chart.Resize(800, true);
    EXPECT_EQ(w.Chart.LastWidth, 800);
    EXPECT_EQ(w.Chart.GetCount(), 60);
}

TEST(GraphWin, CountAndScrollArithmetic)
{
    enum Op { SetCount, Inc, Dec, ScrollCmd, ScrollPos };
    struct Row
    {
        const char* Name;
        int Bars, Step, First, Count;
        Op Operation;
        int Arg;
        int WantFirst, WantCount;
    } rows[] = {
        {"at least 5 bars", 990, 20, 0, 60, SetCount, 3, 0, 5},
        {"at most a multiple of the step", 990, 20, 0, 60, SetCount, 985, 0, 980},
        {"past the end scrolls to the end", 1000, 20, 950, 60, SetCount, 100, 900, 100},
        {"fewer bars than the step still shows them", 15, 20, 0, 60, SetCount, 60, 0, 15},
        {"a zoom step of 0 counts as 1", 990, 0, 0, 60, SetCount, 985, 0, 985},
        {"fewer bars down to 5", 1000, 20, 100, 8, Dec, 0, 103, 5},
        {"fewer bars by a step", 1000, 20, 100, 60, Dec, 0, 120, 40},
        {"fewer bars to the next multiple", 1000, 20, 100, 63, Dec, 0, 117, 46},
        {"more bars keep the right end", 1000, 20, 10, 60, Inc, 0, 0, 80},
        {"more bars to the next multiple", 1000, 20, 100, 63, Inc, 0, 83, 80},
        {"zoom step 0 on the arrows", 1000, 0, 100, 63, Inc, 0, 99, 64},
        {"start", 1000, 20, 500, 60, ScrollCmd, 0, 0, 60},
        {"end", 1000, 20, 500, 60, ScrollCmd, 1, 940, 60},
        {"page left", 1000, 20, 50, 60, ScrollCmd, 2, 0, 60},
        {"page right not past the end", 1000, 20, 900, 60, ScrollCmd, 3, 940, 60},
        {"page right", 1000, 20, 500, 60, ScrollCmd, 3, 560, 60},
        {"bar left at the start", 1000, 20, 0, 60, ScrollCmd, 4, 0, 60},
        {"bar right at the end", 1000, 20, 940, 60, ScrollCmd, 5, 940, 60},
        {"bar right", 1000, 20, 500, 60, ScrollCmd, 5, 501, 60},
        {"scroll bar end shows the last bars", 1000, 20, 0, 60, ScrollPos, 78, 940, 60},
        {"scroll bar start", 1000, 20, 500, 60, ScrollPos, 0, 4, 60},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TWin w(r.Bars, r.Step);
        w.Chart.First = r.First;
        w.Chart.Count = r.Count;
        switch (r.Operation) {
        case SetCount:
            w.Chart.SetCount(r.Arg);
            break;
        case Inc:
            w.Chart.IncCount();
            break;
        case Dec:
            w.Chart.DecCount();
            break;
        case ScrollCmd:
            w.Chart.Scroll(static_cast<unsigned char>(r.Arg));
            break;
        case ScrollPos:
            w.Chart.SetScrollPos(r.Arg);
            break;
        }
        EXPECT_EQ(w.Chart.GetFirst(), r.WantFirst);
        EXPECT_EQ(w.Chart.GetCount(), r.WantCount);
    }
}

TEST(GraphWin, ScrollBarUnitsAndEnd)
{
    TWin w(1000);
    w.Chart.First = 120;
    // With 1000 bars and Count 60 the bar runs to 78, the same position that SetScrollPos uses to
    // show the last 60 bars.
    EXPECT_EQ(w.Chart.GetScrollMax(), 78);
    EXPECT_EQ(w.Chart.GetScrollPos(), 10);
    EXPECT_FALSE(w.Chart.IsAtEnd());
    w.Chart.ScrollToEnd();
    EXPECT_TRUE(w.Chart.IsAtEnd());
    // At the end, First + Count equals the 1000 bars.
    EXPECT_EQ(w.Chart.GetEnd(), 1000);
    w.Chart.Count = 4; // unit 0
    EXPECT_EQ(w.Chart.GetScrollMax(), 0);
    EXPECT_EQ(w.Chart.GetScrollPos(), 0);
    // GetMaxCount gives the 1000 bars whatever Count is.
    EXPECT_EQ(w.Chart.GetMaxCount(), 1000);
}

TEST(GraphWin, ResizeKeepsBarWidth)
{
    TWin w(1000);
    w.Chart.Resize(600, true);
    w.Chart.First = 500;
    w.Chart.Count = 60;
    // From the stored 600, width 900 scales Count 60 to 90, keeping the right end at 560 (470 +
    // 90); going back to 600 returns 60 bars from 500.
    w.Chart.Resize(900, false);
    EXPECT_EQ(w.Chart.GetCount(), 90);
    EXPECT_EQ(w.Chart.GetFirst(), 470);
    w.Chart.Resize(600, false);
    EXPECT_EQ(w.Chart.GetCount(), 60);
    EXPECT_EQ(w.Chart.GetFirst(), 500);

    // Without bars nothing is scaled, but the width is taken: the count stands for the width the bars come
    // at, and the next resize scales from there.
    TWin empty(0);
    empty.Chart.Resize(600, true);
    empty.Chart.Resize(900, false);
    // With no bars the width is stored but the count stays 60.
    EXPECT_EQ(empty.Chart.LastWidth, 900);
    EXPECT_EQ(empty.Chart.GetCount(), 60);
}

TEST(GraphWin, SaveAndRestoreView)
{
    TWin w(1000);
    w.Chart.First = 300;
    // With nothing saved yet, RestoreView leaves First at 300.
    w.Chart.RestoreView();
    EXPECT_EQ(w.Chart.GetFirst(), 300);
    w.Chart.SaveView();
    w.Chart.SetRange(10, 30);
    EXPECT_EQ(w.Chart.GetCount(), 20);
    w.Chart.RestoreView();
    EXPECT_EQ(w.Chart.GetFirst(), 300);
    EXPECT_EQ(w.Chart.GetCount(), 60);
    w.Chart.SetRange(10, 30);
    // A second RestoreView with no new SaveView leaves SetRange's First of 10, so one save serves
    // one restore.
    w.Chart.RestoreView();
    EXPECT_EQ(w.Chart.GetFirst(), 10);
}
