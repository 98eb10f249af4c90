/*
 * Checks the break and holiday tables that TQuoteManagerBreaks builds from a TQuoteManager, and
 * how a TGraph uses them. A symbol the manager does not know gets only the weekend breaks and no
 * holidays. A symbol restored from saved files without session times also gets only the weekend,
 * so live bars keep opening during the day. Once ReadSymbols supplies the session times,
 * TGraph::LoadBreaks picks up the longer daily table.
 */
#include "charts/Graph.h"
#include "charts/QuoteManagerBreaks.h"
#include "market/QuoteManager.h"
#include "platform/BreakTime.h"
#include "platform/DateTime.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"

#include <gtest/gtest.h>

TEST(QuoteManagerBreaks, UnknownSymbolGetsTheWeekend)
{
    TTempHome home;
    TQuoteManager manager(nullptr, home.Path());
    TQuoteManagerBreaks source(&manager);
    TBreakTimeInf breaks, holidays;
    // Any series id with an unknown name falls back to the three weekend entries checked below,
    // with the day-1 entry ending at 21:00.
    source.GetBreakTimes(1, "NOSUCH", &breaks);
    source.GetHolidays(1, "NOSUCH", &holidays);
    ASSERT_EQ(breaks.Breaks.size(), 3u);
    EXPECT_EQ(breaks.Breaks[0].DayOfWeek, 7);
    EXPECT_EQ(breaks.Breaks[1].DayOfWeek, 1);
    EXPECT_EQ(breaks.Breaks[1].To, TCandleTime(21, 0));
    EXPECT_EQ(breaks.Breaks[2].DayOfWeek, 6);
    EXPECT_TRUE(holidays.Breaks.empty());
}

TEST(QuoteManagerBreaks, ASymbolKnownOnlyFromItsFileKeepsItsLiveBarsOnTheDay)
{
    TTempHome home;
    // A first session saved the tables; an offline start reads only the files, without session times.
    {
        TQuoteManager online(nullptr, home.Path());
        TIPString tables = SymbolTablesMessage();
        // The first byte of the message is dropped before ReadSymbols reads the tables; the same
        // step is repeated further down.
        tables.ReadByte();
        online.ReadSymbols(tables);
    }
    TQuoteManager offline(nullptr, home.Path());
    offline.LoadFromFile();
    TQuoteManagerBreaks source(&offline);
    TBreakTimeInf breaks;
    source.GetBreakTimes(1, "EURUSD", &breaks);
    EXPECT_EQ(breaks.Breaks.size(), 3u) << "the weekend only";

    TChartEnv env;
    env.Breaks = &source;
    TGraph graph(&env, itM1, {TChartInf(1, "EURUSD", "EURUSD", 1, 4)});
    const TDateTime monday = EncodeDateTime(2026, 12, 7, 10, 0, 0);
    TCandle bar;
    bar.Time = TCandleTime(monday);
    bar.Open = bar.High = bar.Low = bar.Close = 10852;
    graph.Frames[0]->Candles = {bar};
    // With only weekend breaks, moving to the next minute appends a second M1 bar rather than
    // skipping a break.
    graph.OpenBarsTo(TCandleTime(EncodeDateTime(2026, 12, 7, 10, 1, 0)));
    ASSERT_EQ(graph.Frames[0]->Candles.size(), 2u);
    EXPECT_EQ(graph.Frames[0]->Candles.back().Time, TCandleTime(EncodeDateTime(2026, 12, 7, 10, 1, 0)));

    // The tables arrive with the session times: the series take their daily breaks.
    TIPString tables = SymbolTablesMessage();
    tables.ReadByte();
    offline.ReadSymbols(tables);
    // LoadBreaks has to be called again: the frame keeps the table it loaded until then, and the
    // comparison uses the weekend-only count taken earlier.
    graph.LoadBreaks();
    EXPECT_GT(graph.Frames[0]->Breaks.Breaks.size(), breaks.Breaks.size());
}
