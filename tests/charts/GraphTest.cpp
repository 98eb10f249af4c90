/*
 * Tests how TGraph loads D1 candle files, merges history replies and lines up several symbols on
 * the first series' times, and how TExtGraph keeps one TGraph per selected period with a shared
 * symbol list. GraphTest gives each test a temporary home, a break source with Weekend off and a
 * log recorder, all wired into one TChartEnv that every graph reads. Caches written by WriteCache
 * through TChartSaver are what a TGraph constructor finds on disk. Env.Online and Env.Served are
 * lambdas, so a test can change their answers between calls on the same graph.
 */
#include "charts/ExtGraph.h"
#include "ChartDoubles.h"
#include "ChartTestUtil.h"
#include "platform/Quote.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Day zero of every series here: bar i of a cache or reply stands at Day1 + i days.
const TDateTime Day1 = EncodeDate(2024, 1, 1);

// Every symbol is on market 1, which is why RemoveSymbol(1, ...) finds them.
TChartInf Sym(const char* name)
{
    return TChartInf(1, name, name, 1, 4);
}

struct GraphTest : ::testing::Test
{
    TTempHome Home;
    TFakeBreakSource Source;
    TLogRecorder Log;
    bool Online = false;
    TChartEnv Env;

    GraphTest()
    {
        Source.Weekend = false;
        Env.Breaks = &Source;
        Env.Home = Home.Path();
        // The lambda reads the member at each call, so setting Online after a TGraph is built
        // changes what that graph sees next.
        Env.Online = [this] { return Online; };
        Env.Log = Log.Fn();
    }
    // A D1 candle file of n daily bars from Day1; the first bar empty when asked.
    void WriteCache(const char* name, int n, bool firstEmpty = false)
    {
        TCandles bars;
        for (int i = 0; i < n; ++i) {
            TCandle c;
            // Only bar 0's Open is zeroed; its High, Low and Close stay 100, and the
            // LastTimeOfANewSeries test expects this bar to count as empty.
            c.Open = firstEmpty && i == 0 ? 0 : 100 + i;
            c.High = c.Low = c.Close = 100 + i;
            c.Time = TCandleTime(Day1 + i);
            bars.push_back(c);
        }
        TIntervType period = itD1;
        TChartInf s = Sym(name);
        // Writes the D1 file under Env.Home, where a TGraph for itD1 built on the same Env reads
        // it back.
        TChartSaver(&bars, &period, &s, &Env).Save();
    }
};

} // namespace

// A cache of 60 bars leaves LastTime at 0, so the whole history is asked for; with 61 bars
// LastTime is the last bar, Day1 + 60; an empty first bar sends it back to 0.
TEST_F(GraphTest, LastTimeOfANewSeries)
{
    struct Row
    {
        const char* Name;
        int Bars;
        bool FirstEmpty;
        TDateTime LastTime;
    } rows[] = {
        {"60 bars are too few", 60, false, 0},
        {"61 bars ask from the last", 61, false, Day1 + 60},
        {"an empty first bar asks for everything", 61, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        // Each row rewrites the file, so no row sees the bars of the one before.
        WriteCache("EURUSD", r.Bars, r.FirstEmpty);
        TGraph g(&Env, itD1, {Sym("EURUSD")});
        // The cache loads whole in every row; only LastTime differs.
        ASSERT_EQ(g.Frames[0]->Candles.size(), std::size_t(r.Bars));
        EXPECT_EQ(g.Frames[0]->Info.Ext->LastTime, r.LastTime);
    }
}

TEST_F(GraphTest, RepliesMergeAndAlign)
{
    // Online with no cache: both series wait from time 0 and the graph counts no bars.
    Online = true;
    TGraph g(&Env, itD1, {Sym("EURUSD"), Sym("GBPUSD")});
    EXPECT_TRUE(g.Frames[1]->IsWaiting());
    EXPECT_EQ(g.Frames[1]->Info.Ext->LastTime, 0);
    EXPECT_EQ(g.GetBarCount(), 0);

    // Unknown symbol: handled, nothing changes, body unread.
    TIPString other = PlainReply(Day1, 1, 10);
    // A reply for a symbol not on the chart still returns true, and EURUSD keeps waiting.
    EXPECT_TRUE(g.OnHistoryReply(itD1, other, Sym("USDJPY")));
    EXPECT_TRUE(g.Frames[0]->IsWaiting());

    TIPString first = PlainReply(Day1, 1, 100);
    ASSERT_TRUE(g.OnHistoryReply(itD1, first, Sym("EURUSD")));
    EXPECT_EQ(g.GetBarCount(), 100);
    TSeriesList list;
    g.GetSeries(list);
    // GetSeries leaves out the series that still waits.
    EXPECT_EQ(list.size(), 1u); // the second still waits

    // The second symbol's history starts later and runs past the first: aligned to the first's times.
    TIPString second = PlainReply(Day1 + 10, 1, 100, 50000);
    ASSERT_TRUE(g.OnHistoryReply(itD1, second, Sym("GBPUSD")));
    const TCandles& b = g.Frames[1]->Candles;
    ASSERT_EQ(b.size(), 100u);
    EXPECT_EQ(b[0].Time, TCandleTime(Day1));
    EXPECT_EQ(b[0].Open, 0);
    EXPECT_EQ(b[10].Open, 50000);
    EXPECT_EQ(b[99].Time, TCandleTime(Day1 + 99));

    // A reply into the first series aligns nothing, even with a second series present.
    TIPString more = PlainReply(Day1 + 99, 1, 5, 70000);
    ASSERT_TRUE(g.OnHistoryReply(itD1, more, Sym("EURUSD")));
    EXPECT_EQ(g.Frames[0]->Candles.size(), 104u);
    EXPECT_EQ(g.Frames[1]->Candles.size(), 100u);
}

// A symbol the session does not serve waits for nothing, keeps its bars over a reload and follows the first
// series' times; when it is the first, a served series' bars get times to stand on.
TEST_F(GraphTest, ASymbolTheSessionDoesNotServeHoldsBackNoOther)
{
    WriteCache("EURUSD", 100);
    WriteCache("GBPUSD", 100);
    AnsiString lacking = "GBPUSD";
    // Captures lacking by reference: each later assignment to it changes which symbol the session
    // leaves unserved.
    Env.Served = [&lacking](unsigned char, const AnsiString& symbol) { return symbol != lacking; };
    // A chart read offline, then a session: the served series wait for the bars after their last one.
    auto opened = [this] {
        Online = false;
        auto g = std::make_unique<TGraph>(&Env, itD1, std::vector<TChartInf> {Sym("EURUSD"), Sym("GBPUSD")});
        Online = true;
        g->AskNewerBars();
        return g;
    };
    {
        SCOPED_TRACE("an overlaid symbol");
        auto owned = opened();
        TGraph& g = *owned;
        EXPECT_TRUE(g.Frames[0]->IsWaiting());
        EXPECT_FALSE(g.Frames[1]->IsWaiting());
        // EURUSD grows to 104 bars; the unserved GBPUSD grows with it, keeping its cached bar 99
        // (Open 199) and getting an empty bar at each new time up to Day1 + 103.
        TIPString more = PlainReply(Day1 + 99, 1, 5, 70000);
        ASSERT_TRUE(g.OnHistoryReply(itD1, more, Sym("EURUSD")));
        ASSERT_EQ(g.Frames[0]->Candles.size(), 104u);
        const TCandles& b = g.Frames[1]->Candles;
        ASSERT_EQ(b.size(), 104u);
        EXPECT_EQ(b[99].Open, 199);
        EXPECT_EQ(b[103].Time, TCandleTime(Day1 + 103));
        EXPECT_TRUE(b[103].IsEmpty());
        // The served series empties and waits again, while the unserved one keeps all 104 bars.
        g.ClearSeries();
        EXPECT_TRUE(g.Frames[0]->IsWaiting());
        EXPECT_FALSE(g.Frames[1]->IsWaiting());
        EXPECT_EQ(g.Frames[1]->Candles.size(), 104u);
    }
    {
        SCOPED_TRACE("the first symbol");
        lacking = "EURUSD";
        auto owned = opened();
        TGraph& g = *owned;
        EXPECT_FALSE(g.Frames[0]->IsWaiting());
        ASSERT_TRUE(g.Frames[1]->IsWaiting());
        // Ten GBPUSD bars from Day1 + 95 reach Day1 + 104, five days past the caches.
        TIPString served = PlainReply(Day1 + 95, 1, 10, 50000);
        ASSERT_TRUE(g.OnHistoryReply(itD1, served, Sym("GBPUSD")));
        const TCandles& a = g.Frames[0]->Candles;
        // The unserved first series gains bars at Day1 + 100 to Day1 + 104, each flat at the last
        // cached close, 199.
        ASSERT_EQ(a.size(), 105u);
        EXPECT_EQ(a[104].Time, TCandleTime(Day1 + 104));
        EXPECT_EQ(a[104].Close, 199); // flat at its last close
        const TCandles& b = g.Frames[1]->Candles;
        ASSERT_EQ(b.size(), 105u);
        EXPECT_EQ(b[95].Open, 50000);
        // The tenth reply bar, at Day1 + 104, opens at 50009.
        EXPECT_EQ(b[104].Open, 50009);
        // The chart loads the first series whole: no queued bar of it.
        EXPECT_TRUE(g.Updates.empty());
    }
    {
        SCOPED_TRACE("a series already waiting when the session lost the symbol");
        lacking.clear();
        auto owned = opened();
        TGraph& g = *owned;
        ASSERT_TRUE(g.Frames[1]->IsWaiting());
        // Nothing is unserved yet, so StopUnserved reports no change.
        EXPECT_FALSE(g.StopUnserved());
        lacking = "GBPUSD";
        // After GBPUSD goes unserved, StopUnserved returns true and stops only that series' wait;
        // EURUSD keeps waiting.
        EXPECT_TRUE(g.StopUnserved());
        EXPECT_FALSE(g.Frames[1]->IsWaiting());
        EXPECT_TRUE(g.Frames[0]->IsWaiting());
    }
}

TEST_F(GraphTest, BlockThatDoesNotConnect)
{
    struct Row
    {
        const char* Name;
        int BlockBars;
        bool Merged;
        std::size_t Bars;
    } rows[] = {{"799 bars: cache dropped, ask again", 799, false, 0}, {"800 bars replace the cache", 800, true, 800}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        WriteCache("EURUSD", 100);
        TGraph g(&Env, itD1, {Sym("EURUSD")});
        ASSERT_EQ(g.Frames[0]->Candles.size(), 100u);
        TIPString reply = PlainReply(Day1 + 500, 1, r.BlockBars);
        EXPECT_EQ(g.OnHistoryReply(itD1, reply, Sym("EURUSD")), r.Merged);
        EXPECT_EQ(g.Frames[0]->Candles.size(), r.Bars);
        EXPECT_EQ(g.Frames[0]->IsWaiting(), !r.Merged);
    }
}

TEST_F(GraphTest, CutReplyIsDroppedWithoutThrowing)
{
    Online = true;
    TGraph g(&Env, itD1, {Sym("EURUSD")});
    TIPString reply = PlainReply(Day1, 1, 3);
    // Drops the last two bytes of the body so the final bar is cut short.
    TIPString cut(reply.Body().left(reply.Body().size() - 2));
    EXPECT_TRUE(g.OnHistoryReply(itD1, cut, Sym("EURUSD")));
    EXPECT_TRUE(g.Frames[0]->Candles.empty());
    EXPECT_TRUE(g.Frames[0]->IsWaiting());
    // The cut reply is handled, adds no bar, keeps the series waiting and logs one line.
    EXPECT_EQ(Log.Lines.size(), 1);
}

TEST_F(GraphTest, RemovingASymbolWritesItsFileAndKeepsOrder)
{
    Online = true;
    TGraph g(&Env, itD1, {Sym("EURUSD"), Sym("GBPUSD"), Sym("USDJPY")});
    for (const char* s : {"EURUSD", "GBPUSD", "USDJPY"}) {
        TIPString reply = PlainReply(Day1, 1, 10);
        ASSERT_TRUE(g.OnHistoryReply(itD1, reply, Sym(s)));
    }
    g.RemoveSymbol(1, "GBPUSD");
    ASSERT_EQ(g.Frames.size(), 2u);
    EXPECT_EQ(g.Frames[0]->Info.Symbol, "EURUSD");
    EXPECT_EQ(g.Frames[1]->Info.Symbol, "USDJPY");
    // Removal writes the D1 file of the removed symbol only; the kept EURUSD has none on disk yet.
    EXPECT_TRUE(QFile::exists(Home.File("Data/GBPUSD/D1.dat")));
    EXPECT_FALSE(QFile::exists(Home.File("Data/EURUSD/D1.dat")));
    // An unknown symbol leaves the frames as they were.
    g.RemoveSymbol(1, "NONE");
    EXPECT_EQ(g.Frames.size(), 2u);
}

TEST_F(GraphTest, ChartDataOfAWindow)
{
    TExtGraph chart(Env);
    chart.AddSymbol(Sym("EURUSD"));
    chart.AddSymbol(Sym("GBPUSD"));
    EXPECT_EQ(chart.GetSymbolsText(), "EURUSD, GBPUSD");
    EXPECT_FALSE(chart.IsComplete()); // no period yet
    chart.OnMinute(TCandleTime(Day1));  // nothing selected: nothing happens
    // Symbols added before a period is selected appear in it; USDJPY, added later, reaches both
    // graphs already made, and D1, selected after, starts with all three.
    chart.SelectPeriod(itM1);
    chart.SelectPeriod(itH1);
    chart.AddSymbol(Sym("USDJPY"));
    EXPECT_EQ(chart.Graphs[itM1]->Frames.size(), 3u);
    EXPECT_EQ(chart.Graphs[itH1]->Frames.size(), 3u);
    chart.SelectPeriod(itD1);
    EXPECT_EQ(chart.Graphs[itD1]->Frames.size(), 3u);
    // The window's list shows the current period's series state.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(chart.Symbols[i].Ext, chart.Graphs[itD1]->Frames[i]->Info.Ext);
    EXPECT_EQ(chart.GetSymbolsText(), "EURUSD, GBPUSD, USDJPY");
}

TEST_F(GraphTest, CompleteOnlyWhenEverySymbolHasItsHistory)
{
    Online = true;
    TExtGraph chart(Env);
    chart.AddSymbol(Sym("EURUSD"));
    chart.AddSymbol(Sym("GBPUSD"));
    chart.SelectPeriod(itD1);
    // One symbol's thousand bars are not enough: IsComplete waits for GBPUSD too.
    TIPString first = PlainReply(Day1, 1, 1000);
    ASSERT_TRUE(chart.OnHistoryReply(itD1, first, Sym("EURUSD")));
    EXPECT_EQ(chart.GetBarCount(), 1000);
    EXPECT_FALSE(chart.IsComplete());
    TIPString second = PlainReply(Day1, 1, 1000);
    ASSERT_TRUE(chart.OnHistoryReply(itD1, second, Sym("GBPUSD")));
    EXPECT_TRUE(chart.IsComplete());
}

TEST_F(GraphTest, QueuedUpdatesOfARemovedSymbolAreNeverApplied)
{
    Online = true;
    TExtGraph chart(Env);
    chart.AddSymbol(Sym("EURUSD"));
    chart.AddSymbol(Sym("GBPUSD"));
    chart.SelectPeriod(itH1);
    chart.SelectPeriod(itM1);
    for (TIntervType p : {itM1, itH1})
        for (const char* s : {"EURUSD", "GBPUSD"}) {
            // Each period gets ten bars from Day1, one minute apart for M1 and one hour apart for
            // H1.
            TIPString reply = PlainReply(Day1, p == itM1 ? EncodeTime(0, 1, 0) : EncodeTime(1, 0, 0), 10);
            ASSERT_TRUE(chart.OnHistoryReply(p, reply, Sym(s)));
        }
    TQuote q;
    q.Market = 1;
    q.Symbol = "GBPUSD";
    q.Last = q.TickHigh = q.TickLow = 20000;
    q.Time = Day1 + 2;
    // The GBPUSD quote at Day1 + 2 must queue an update in the H1 graph, which is not the current
    // period.
    chart.OnQuote(q);
    ASSERT_FALSE(chart.Graphs[itH1]->Updates.empty());
    // Read before removal so the handle can still be looked up after the frame is gone.
    const std::uint64_t removed = chart.Graphs[itH1]->Frames[1]->Handle();

    chart.RemoveSymbol(1, "GBPUSD");
    // M1 is the current period, so its queue is emptied.
    EXPECT_TRUE(chart.GetUpdates()->empty()); // current period: emptied
    chart.SelectPeriod(itH1);
    for (const TCandleUpdate& u : *chart.GetUpdates()) {
        EXPECT_NE(u.Handle, removed);
        EXPECT_NE(chart.FindInfo(u.Handle), nullptr);
    }
    // Entries left in the H1 queue all resolve to a symbol still on the chart.
    EXPECT_EQ(chart.FindInfo(removed), nullptr);
    // A new symbol in the removed one's place does not inherit its entries.
    chart.AddSymbol(Sym("USDJPY"));
    for (const TCandleUpdate& u : *chart.GetUpdates())
        EXPECT_EQ(chart.FindInfo(u.Handle)->Symbol, "EURUSD");
}

TEST_F(GraphTest, ReloadAndReplaceTheSymbols)
{
    WriteCache("EURUSD", 100);
    WriteCache("GBPUSD", 100);
    TExtGraph chart(Env);
    chart.AddSymbol(Sym("EURUSD"));
    chart.AddSymbol(Sym("GBPUSD"));
    chart.SelectPeriod(itD1);
    // Both caches load whole at once, so the chart is complete without a session; 100 bars give a
    // last close of 199 and LastTime Day1 + 99.
    ASSERT_TRUE(chart.IsComplete());
    EXPECT_EQ(chart.GetLastCandle(1, "GBPUSD").Close, 199);
    EXPECT_EQ(chart.Symbols[1].Ext->LastTime, Day1 + 99);

    // A live candle of a period never shown creates nothing.
    chart.OnCandle(itH1, 1, TCandle(), "EURUSD");
    EXPECT_EQ(chart.Graphs.count(itH1), 0u);

    // Reload: every series of the period empties and waits for its full history.
    chart.ClearSeries();
    EXPECT_EQ(chart.GetBarCount(), 0);
    EXPECT_FALSE(chart.IsComplete());
    for (const TChartInf& s : chart.Symbols) {
        EXPECT_TRUE(s.Ext->Waiting);
        EXPECT_EQ(s.Ext->LastTime, 0);
    }

    // After RemoveAllSymbols the D1 graph has no frames, no bars and an empty symbol text.
    chart.RemoveAllSymbols();
    EXPECT_TRUE(chart.Symbols.empty());
    EXPECT_TRUE(chart.Graphs[itD1]->Frames.empty());
    EXPECT_EQ(chart.GetBarCount(), 0);
    EXPECT_EQ(chart.GetSymbolsText(), "");
}
