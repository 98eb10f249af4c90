// The test broker's history bodies: its compact coding decodes to the same bars as its plain one, its
// bars hold the volume the paced stream gives their span and lie where its quotes move.
#include "charts/ChartDataDecoder.h"
#include "connection/IPString.h"
#include "connection/MsgCodes.h"
#include "platform/CandleTime.h"
#include "platform/DateTime.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/TestBroker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace {

// The bars of the broker's reply to a chart's request for a symbol in a period, decoded as the terminal does.
bool RepliedBars(const TBrokerHistory& history, unsigned char market, const AnsiString& symbol, int digits, int period,
                 TCandles& bars)
{
    TBrokerHistory::TRequest request;
    request.Code = MsgHistory;
    request.Market = market;
    request.Symbol = symbol;
    request.Period = PeriodCode(period);
    TIPString reply = history.Reply(request);
    reply.ReadByte();
    reply.ReadInt();
    reply.ReadByte();
    reply.ReadString();
    reply.ReadString();
    TChartDataDecoder decoder(nullptr);
    return decoder.Decode(static_cast<TIntervType>(period), reply, bars,
                          TChartInf(static_cast<char>(market), symbol, symbol, 1, static_cast<char>(digits)));
}

} // namespace

TEST(BrokerHistory, CompactAndPlainBodiesGiveTheSameBars)
{
    for (int digits : {4, 2}) {
        SCOPED_TRACE(digits);
        QList<TBrokerBar> bars;
        const Currency price = digits == 4 ? 10852 : 1512300;
        const Currency step = digits == 4 ? 1 : 100;
        for (int i = 0; i < 40; ++i)
            bars.append(TBrokerHistory::ScriptedBar(price + (i == 20 ? 40 * step : 0), i, step));
        const TDateTime start = EncodeDateTime(2026, 12, 10, 9, 0, 0);
        TChartDataDecoder decoder(nullptr);
        TChartInf symbol(1, "X", "X", 1, static_cast<char>(digits));
        TCandles plain, compact;
        TIPString a(TBrokerHistory::PlainBody(start, 5.0 / 1440, bars));
        TIPString b(TBrokerHistory::CompactBody(start, 5.0 / 1440, bars, digits));
        ASSERT_TRUE(decoder.Decode(itM5, a, plain, symbol));
        ASSERT_TRUE(decoder.Decode(itM5, b, compact, symbol));
        ASSERT_EQ(plain.size(), 40u);
        ASSERT_EQ(compact.size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            EXPECT_EQ(compact[i].Open, plain[i].Open) << i;
            EXPECT_EQ(compact[i].High, plain[i].High) << i;
            EXPECT_EQ(compact[i].Low, plain[i].Low) << i;
            EXPECT_EQ(compact[i].Close, plain[i].Close) << i;
            EXPECT_EQ(compact[i].Volume, plain[i].Volume) << i;
            EXPECT_EQ(compact[i].Time, plain[i].Time) << i;
        }
        // The compact body is the smaller one.
        EXPECT_LT(b.Body().size(), a.Body().size());
    }
}

// A bar of the broker's history holds a minute's volume (10 to 49 quotes, as the paced stream sends them)
// for every minute it spans: an hour's live bar grows to the size of the hour bars before it.
TEST(BrokerHistory, ABarsVolumeIsAMinutesForEveryMinuteItSpans)
{
    TTestBroker broker;
    RegisterHistoryHandlers(broker);
    TBrokerHistory* history = BrokerHistory(broker);
    ASSERT_TRUE(history);
    history->End = EncodeDateTime(2026, 12, 11, 10, 0, 0); // a Friday: EURUSD trades
    for (const auto& [period, minutes] : {std::pair {itM1, 1}, {itM5, 5}, {itH1, 60}, {itD1, 1440}}) {
        SCOPED_TRACE(period);
        TCandles bars;
        ASSERT_TRUE(RepliedBars(*history, 1, "EURUSD", 4, period, bars));
        ASSERT_GT(bars.size(), 10u);
        for (const auto& bar : bars) {
            EXPECT_GE(bar.Volume, 10 * minutes);
            EXPECT_LE(bar.Volume, 49 * minutes);
        }
    }
}

// Every symbol's history lies around the price its quotes move around: a future's, an index's and an
// option's last price, not their table bid (0 for a future), so that a live bar continues the history.
TEST(BrokerHistory, HistoryBarsLieNearTheSymbolsLivePrice)
{
    TTestBroker broker;
    RegisterHistoryHandlers(broker);
    TBrokerHistory* history = BrokerHistory(broker);
    ASSERT_TRUE(history);
    history->End = EncodeDateTime(2026, 12, 9, 12, 0, 0); // a Wednesday noon: every market trades
    for (const TBrokerSymbol& s : AllBrokerSymbols()) {
        SCOPED_TRACE(s.Name.constData());
        TCandles bars;
        ASSERT_TRUE(RepliedBars(*history, s.Market, s.Name, s.Digits, itH1, bars));
        ASSERT_GT(bars.size(), 10u);
        const Currency live = ScriptedQuote(s, 0).Bid;
        ASSERT_GT(live, 0);
        for (const TCandle& bar : bars)
            for (Currency price : {bar.Open, bar.High, bar.Low, bar.Close})
                ASSERT_LT(std::llabs(price - live), live / 100) << "bar at " << bar.Time.GetDateTime() << ": " << price
                                                                << ", live " << live;
    }
}
