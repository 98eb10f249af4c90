// Charts against the test broker move on any trading day: the history ends at the symbol's last trading
// period before the broker's clock, so the quotes that follow update the last bar and open new ones, for
// every period and for a symbol of every market that trades around the clock, on a Wednesday afternoon
// and on a Sunday evening after the week opened.
#include "charts/ChartControl.h"
#include "charts/GraphForm.h"
#include "connection/Session.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerStream.h"
#include "testbroker/BrokerSessions.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 15000;

struct TDay
{
    const char* Name;
    TDateTime Now;
};

class ChartsMoveTest : public TBrokerStationTest, public ::testing::WithParamInterface<TDay>
{
protected:
    void SetUp() override
    {
        Now = GetParam().Now;
        SetBrokerTime(Now);
        Clock.NowValue = Now;
        SetAppClock(&Clock);
        ASSERT_TRUE(StartBroker());
        OpenStation();
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        Stream = std::make_unique<TBrokerStream>(Broker.get(), AllBrokerSymbols());
    }
    void TearDown() override
    {
        Station.reset();
        Stream.reset();
        Broker.reset();
        SetAppClock(nullptr);
        SetBrokerTime(0);
        TBrokerStationTest::TearDown();
    }
    TGraphForm* Open(unsigned char market, const char* symbol, TIntervType period)
    {
        TGraphForm* chart = Station->Charts().OpenChart(static_cast<char>(market), symbol, period);
        if (!chart || !WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs))
            return nullptr;
        return chart;
    }
    // One batch at the time; the bid each symbol gets in it.
    std::map<std::pair<int, int>, Currency> Quote(TDateTime time)
    {
        std::map<std::pair<int, int>, Currency> bids;
        for (const TBrokerQuote& q : Stream->Items(Stream->Steps()))
            bids[{q.Market, q.Id}] = q.Bid;
        Clock.NowValue = time;
        SetBrokerTime(time);
        Stream->Step(time);
        return bids;
    }
    static Currency LastClose(TGraphForm* chart, unsigned char market, const char* symbol)
    {
        return chart->ChartData.GetLastCandle(market, symbol).Close;
    }

    TDateTime Now = 0;
    TManualClock Clock;
    std::unique_ptr<TBrokerStream> Stream;
};

TEST_P(ChartsMoveTest, EveryPeriodGrowsWithTheQuotesThatFollow)
{
    // USDJPY trades around the clock; id 5 in market 1.
    std::vector<TGraphForm*> charts;
    std::vector<int> counts;
    for (int p = itM1; p <= itW4; ++p) {
        TGraphForm* chart = Open(1, "USDJPY", static_cast<TIntervType>(p));
        ASSERT_NE(chart, nullptr) << PeriodCode(p).constData();
        // The last bar is the period of the broker's clock, never one ahead of it.
        const TCandle last = chart->ChartData.GetLastCandle(1, "USDJPY");
        EXPECT_LE(last.Time.GetDateTime(), Now) << PeriodCode(p).constData();
        charts.push_back(chart);
        counts.push_back(chart->Chart().RecordCount());
    }
    // A quote a few seconds on goes into the last bar of every chart. (The terminal keys a Sunday evening to
    // its own week, apart from the Monday that follows: a week chart takes that week's quotes from Monday.)
    const bool sunday = DayOfWeek(Now) == 1;
    auto bids = Quote(Now + 20.0 / 86400);
    for (TGraphForm* chart : charts) {
        if (sunday && chart->Period == itW1)
            continue;
        SCOPED_TRACE(PeriodCode(chart->Period).constData());
        EXPECT_TRUE(WaitFor([&] { return LastClose(chart, 1, "USDJPY") == bids[{1, 5}]; }, WaitMs));
    }
    // A quote one period later opens a new bar and goes into it (a week and a day for the week chart; the
    // month chart opens its bars with the minute).
    for (int p = itM1; p <= itW1; ++p) {
        SCOPED_TRACE(PeriodCode(p).constData());
        const double days = p == itW1 ? 8.0 : p == itD1 ? 1.0 : IntervMinutes(p) / 1440.0;
        bids = Quote(Now + days + 30.0 / 86400);
        TGraphForm* chart = charts[p];
        EXPECT_TRUE(WaitFor([&] { return LastClose(chart, 1, "USDJPY") == bids[{1, 5}]; }, WaitMs));
        EXPECT_GT(chart->Chart().RecordCount(), counts[p]);
    }
}

TEST_P(ChartsMoveTest, EveryMarketHasASymbolThatMoves)
{
    const struct
    {
        unsigned char Market;
        const char* Symbol;
        unsigned char Id;
    } symbols[] = {{0, "EURUSDCMP", 1}, {1, "USDJPY", 5}, {2, "MSFT", 4}, {3, "ES0305", 11}, {4, "COMPX", 22}};
    std::vector<TGraphForm*> charts;
    for (const auto& s : symbols) {
        TGraphForm* chart = Open(s.Market, s.Symbol, itH1);
        ASSERT_NE(chart, nullptr) << s.Symbol;
        charts.push_back(chart);
    }
    const auto bids = Quote(Now + 40.0 / 86400);
    for (size_t i = 0; i < charts.size(); ++i) {
        SCOPED_TRACE(symbols[i].Symbol);
        ASSERT_TRUE(bids.count({symbols[i].Market, symbols[i].Id}));
        EXPECT_TRUE(WaitFor([&] { return LastClose(charts[i], symbols[i].Market, symbols[i].Symbol) == bids.at({symbols[i].Market, symbols[i].Id}); }, WaitMs));
    }
}

INSTANTIATE_TEST_SUITE_P(Days, ChartsMoveTest,
                         ::testing::Values(TDay {"Wednesday", EncodeDateTime(2026, 12, 9, 15, 10, 20)},
                                           TDay {"SundayEvening", EncodeDateTime(2026, 12, 13, 22, 30, 20)}),
                         [](const ::testing::TestParamInfo<TDay>& info) { return std::string(info.param.Name); });

} // namespace
