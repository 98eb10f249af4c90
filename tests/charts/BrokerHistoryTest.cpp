// The test broker's history bodies: its compact coding decodes to the same bars as its plain one, and its
// bars hold the volume the paced stream gives their span.
#include "charts/ChartDataDecoder.h"
#include "connection/IPString.h"
#include "connection/MsgCodes.h"
#include "platform/CandleTime.h"
#include "platform/DateTime.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/TestBroker.h"

#include <gtest/gtest.h>

#include <utility>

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
        TBrokerHistory::TRequest request;
        request.Code = MsgHistory;
        request.Market = 1;
        request.Symbol = "EURUSD";
        request.Period = PeriodCode(period);
        TIPString reply = history->Reply(request);
        reply.ReadByte();
        reply.ReadInt();
        reply.ReadByte();
        reply.ReadString();
        reply.ReadString();
        TChartDataDecoder decoder(nullptr);
        TCandles bars;
        ASSERT_TRUE(decoder.Decode(static_cast<TIntervType>(period), reply, bars, TChartInf(1, "EURUSD", "EURUSD", 1, 4)));
        ASSERT_GT(bars.size(), 10u);
        for (const auto& bar : bars) {
            EXPECT_GE(bar.Volume, 10 * minutes);
            EXPECT_LE(bar.Volume, 49 * minutes);
        }
    }
}
