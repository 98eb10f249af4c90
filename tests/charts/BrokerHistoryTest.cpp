// The test broker's history bodies: its compact coding decodes to the same bars as its plain one.
#include "charts/ChartDataDecoder.h"
#include "connection/IPString.h"
#include "platform/DateTime.h"
#include "testbroker/BrokerHistory.h"

#include <gtest/gtest.h>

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
