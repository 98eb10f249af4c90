/*
 * Checks how the position store values a server's position list against live prices and shows the
 * results. Each test binds a TPosManager to a TTradingTestEnv, whose clock is fixed at Today and
 * whose prices, time offset and log the test sets. A list built by PositionMessage goes through
 * SyncPositions, and OnQuotes revalues it from the env's prices. Results are read from Items, the
 * account figures, GetGridRow and GetChartPositionMarks.
 */
#include "OrderWire.h"
#include "TradingTestEnv.h"

#include "trading/PosManager.h"

#include <QFont>
#include <limits>
#include <gtest/gtest.h>

namespace {

const TDateTime Today = EncodeDateTime(2026, 12, 10, 15, 0, 0);

class PosManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Env.Now = Today;
        Store.SetEnv(&Env);
    }
    TTradingTestEnv Env;
    TPosManager Store;
};

// A sell of 2 lots opened at 1.2000 this morning, at 4 digits, 100000 per unit and commission 5
// per lot; it is the worked example below.
TWirePosition WorkedSell()
{
    TWirePosition p;
    p.Id = 1234;
    p.Side = 1;
    p.Lots = 2;
    p.OpenPrice = C(1.2000);
    p.Digits = 4;
    p.PointValue = C(100000);
    p.ConvKind = 0;
    p.CommissionRate = C(5);
    p.OpenTime = EncodeDateTime(2026, 12, 10, 9, 0, 0);
    return p;
}

TEST_F(PosManagerTest, WorkedSellPositionOpenedTodayAndThreeDaysEarlier)
{
    Env.SetPrice(1, "EURUSD", C(1.1948), C(1.1950));
    Env.Offset = 10; // shown times only: the swap counts the server's own days (15:00 + 10 h is tomorrow)
    TWirePosition early = WorkedSell();
    early.Id = 1235;
    early.SwapRate = C(2);
    early.OpenTime = EncodeDateTime(2026, 12, 7, 23, 59, 59);
    Store.SyncPositions(PositionMessage(C(50000), 1000, {WorkedSell(), early}));
    ASSERT_EQ(Store.LastIndex, 1);
    const auto& p = Store.Items[0]; // newest first
    EXPECT_EQ(p.Id, 1234);
    EXPECT_EQ(p.ClosePrice, C(1.1950)); // a sell closes at the ask
    // Points: 1.2000 − 1.1950 = 0.0050 at 4 digits gives 50. Profit is 0.0050 × 100000 × 2 lots =
    // 1000 and commission 5 × 2 = −10. There is no swap on the opening day, so the total is 990.
    EXPECT_EQ(p.Points, C(50));
    EXPECT_EQ(p.Profit, C(1000));
    EXPECT_EQ(p.Commission, C(-10));
    EXPECT_EQ(p.Swap, 0);
    EXPECT_EQ(p.Total, C(990));
    const auto& e = Store.Items[1];
    // The early position crossed three server days (7th to 10th): swap is 3 × 2 × 2 lots = −12, so
    // its total is 978.
    EXPECT_EQ(e.Swap, C(-12));
    EXPECT_EQ(e.Total, C(978));
    // ProfitLoss is 990 + 978 = 1968. Equity adds the balance: 50000 + 1968 = 51968. Free margin
    // takes off the used margin: 51968 − 1000 = 50968.
    EXPECT_EQ(Store.ProfitLoss, C(1968));
    EXPECT_EQ(Store.Equity, C(51968));
    EXPECT_EQ(Store.FreeMargin, C(50968));
}

// Traced: kind 1 buy gives 1000 / 1.2100 = 826.4462, and kind 1 sell gives 1000 / 1.2095 =
// 826.7879. USDJPY by bid gives 1000 / 110 = 9.0909, USDCHF by ask gives 1000 / 1.25 = 800, and
// GBPUSD gives 1000 × 1.6 = 1600. A missing bid leaves profit and commission at 0; a zero ask
// zeroes only the profit.
TEST_F(PosManagerTest, ProfitByConversionKind)
{
    // A position 0.0100 in profit over 1 lot at 100000 per unit: amount 1000.0000 before conversion.
    struct TCase
    {
        const char* Name;
        unsigned char Kind;
        unsigned char Side;
        AnsiString ConvSymbol;
        bool UseBid;
        Currency ConvBid, ConvAsk;
        Currency Profit, Commission;
    } cases[] = {
        {"kind 0 takes the amount", 0, 0, "", false, 0, 0, C(1000), C(-5)},
        {"kind 1 buy divides by the close", 1, 0, "", false, 0, 0, C(826.4462), C(-5)},
        {"kind 1 sell divides by the close five steps down", 1, 1, "", false, 0, 0, C(826.7879), C(-5)},
        {"kind 2 USD symbol divides by the bid", 2, 0, "USDJPY", true, C(110), C(111), C(9.0909), C(-5)},
        {"kind 2 USD symbol divides by the ask", 2, 0, "USDCHF", false, C(0.9), C(1.25), C(800), C(-5)},
        {"kind 2 other symbol multiplies", 2, 0, "GBPUSD", false, C(1.5), C(1.6), C(1600), C(-5)},
        {"kind 2 without a bid keeps everything", 2, 0, "GBPUSD", true, 0, C(1.6), 0, 0},
        {"kind 2 USD symbol with a zero ask gives 0", 2, 0, "USDJPY", false, C(110), 0, 0, C(-5)},
        {"unknown kind keeps the profit", 7, 0, "", false, 0, 0, 0, C(-5)},
    };
    // Each case gets its own env and store, so no price or value carries over. The buy opens at
    // 1.2000 and the sell at 1.2200, and both close at 1.2100, which is 100 points.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTradingTestEnv env;
        env.Now = Today;
        env.SetPrice(1, "EURUSD", C(1.2100), C(1.2100));
        env.SetPrice(1, c.ConvSymbol, c.ConvBid, c.ConvAsk);
        TPosManager store;
        store.SetEnv(&env);
        TWirePosition p;
        p.Side = c.Side;
        p.OpenPrice = c.Side == 0 ? C(1.2000) : C(1.2200);
        p.PointValue = C(100000);
        p.CommissionRate = C(5);
        p.ConvKind = c.Kind;
        p.ConvSymbol = c.ConvSymbol;
        p.ConvUseBid = c.UseBid;
        p.OpenTime = Today;
        store.SyncPositions(PositionMessage(0, 0, {p}));
        EXPECT_EQ(store.Items[0].Points, C(100));
        EXPECT_EQ(store.Items[0].Profit, c.Profit);
        EXPECT_EQ(store.Items[0].Commission, c.Commission);
        EXPECT_EQ(store.Items[0].Total, c.Profit + c.Commission);
    }
}

TEST_F(PosManagerTest, SellAtFiveStepsValuesTheProfitAtZero)
{
    TWirePosition p;
    p.Side = 1;
    p.OpenPrice = C(0.0020);
    p.PointValue = C(100000);
    p.ConvKind = 1;
    p.OpenTime = Today;
    Env.SetPrice(1, "EURUSD", C(0.0009), C(0.0010));
    Store.SyncPositions(PositionMessage(0, 0, {p}));
    // The amount is (0.0020 − 0.0010) × 100000 = 100.0000, divided by the ask five steps down:
    // 0.0010 − 0.0005 = 0.0005.
    EXPECT_EQ(Store.Items[0].Profit, C(200000)); // 100.0000 / 0.0005
    Env.SetPrice(1, "EURUSD", C(0.0004), C(0.0005));
    Store.OnQuotes();
    EXPECT_EQ(Store.Items[0].Points, C(15));
    // At ask 0.0005 the divisor becomes zero. Points are 0.0015, i.e. 15, but profit and total
    // come out 0.
    EXPECT_EQ(Store.Items[0].Profit, 0);
    EXPECT_EQ(Store.Items[0].Total, 0);
}

TEST_F(PosManagerTest, LargeProductsNeedNoMoreThanTheirResult)
{
    // diff x point value = 10^20 ten-thousandths squared: only a 128-bit intermediate gets 10^12 right.
    TWirePosition p;
    p.OpenPrice = 0;
    p.PointValue = C(1000000);
    p.Lots = 3;
    p.Digits = 2;
    p.OpenTime = Today;
    Env.SetPrice(1, "EURUSD", C(1000000), C(1000000));
    Store.SyncPositions(PositionMessage(0, 0, {p}));
    // (1000000 − 0) × 1000000 × 3 lots = 3 × 10^12. Points are 1000000 at 2 digits, i.e. 10^8.
    EXPECT_EQ(Store.Items[0].Profit, C(3000000000000.0L));
    EXPECT_EQ(Store.Items[0].Points, C(100000000));
}

TEST_F(PosManagerTest, ExtremeWireValuesSaturateInsteadOfOverflowing)
{
    const Currency big = std::numeric_limits<Currency>::max();
    TWirePosition p;
    p.Side = 1;
    p.Lots = std::numeric_limits<int>::min();
    p.OpenPrice = std::numeric_limits<Currency>::min();
    p.PointValue = big;
    p.CommissionRate = std::numeric_limits<Currency>::min();
    p.SwapRate = big;
    p.MarginPerLot = big;
    p.ConvKind = 1;
    p.OpenTime = Today - 400000;
    Env.SetPrice(1, "EURUSD", big, big);
    TWirePosition q = p;
    q.Id = 2;
    q.Side = 0;
    q.Lots = std::numeric_limits<int>::max();
    // The balance is the largest Currency and the used margin the smallest int, which pushes
    // equity and free margin to the edges as well.
    Store.SyncPositions(PositionMessage(big, std::numeric_limits<int>::min(), {p, q}));
    EXPECT_EQ(Store.LastIndex, 1);
    // Every figure is clamped to the 64-bit range; nothing wraps to the other sign.
    EXPECT_EQ(Store.Items[0].Commission, std::numeric_limits<Currency>::min());
    // Points keep the sign of their side: negative for the sell, positive for the buy.
    EXPECT_LT(Store.Items[0].Points, 0);
    EXPECT_GT(Store.Items[1].Points, 0);
    EXPECT_EQ(Store.Items[1].Commission, big);
    // A figure held at the edge could not be computed: its cell shows "-", not a number near the edge.
    for (int i = 0; i <= 1; ++i) {
        SCOPED_TRACE(i);
        TIPString row = Store.GetGridRow(i);
        // Skips the changed-mark byte that precedes the cells.
        row.ReadByte();
        const std::vector<AnsiString> cells = RowCells(row);
        ASSERT_EQ(cells.size(), 12u);
        EXPECT_EQ(cells[4], "-") << "commission";
        for (const AnsiString& cell : cells)
            EXPECT_FALSE(cell.contains("922 337")) << cell.constData();
    }
}

TEST_F(PosManagerTest, PositionsWithoutAPriceKeepTheirValuesOptionsAreValuedAtZero)
{
    TWirePosition fx = WorkedSell();
    TWirePosition opt;
    opt.Id = 2;
    opt.Market = 5;
    opt.Symbol = "SP3VC103000o";
    opt.Side = 1;
    opt.Lots = 2;
    opt.PointValue = C(100);
    opt.OpenTime = Today - 1;
    Env.SetPrice(1, "EURUSD", C(1.1948), C(1.1950));
    Env.SetPrice(5, "SP3VC103000o", C(2.5), C(2.5));
    Store.SyncPositions(PositionMessage(0, 0, {fx, opt}));
    // The option is a sell of 2 opened at 0 and priced at 2.5, giving points −2.5 and profit −2.5
    // × 100 × 2 = −500.
    EXPECT_EQ(Store.Items[1].Points, C(-2.5));
    EXPECT_EQ(Store.Items[1].Profit, C(-500));

    // Prices vanish: the FX position keeps its values, the option is valued at a price of 0.
    Env.Prices.clear();
    Store.OnQuotes();
    // The FX total stays 990 although its close price now reads 0. With the option at 0,
    // ProfitLoss is the FX 990 alone.
    EXPECT_EQ(Store.Items[0].Total, C(990));
    EXPECT_EQ(Store.Items[0].ClosePrice, 0);
    EXPECT_EQ(Store.Items[1].Points, 0);
    EXPECT_EQ(Store.Items[1].Profit, 0);
    EXPECT_EQ(Store.ProfitLoss, C(990));
}

TEST_F(PosManagerTest, UnpricedPositionNeverShowsAnotherPositionsValues)
{
    Env.SetPrice(1, "EURUSD", C(1.1948), C(1.1950));
    TWirePosition older = WorkedSell();
    older.Id = 1;
    older.OpenTime = Today - 2;
    TWirePosition newer = WorkedSell();
    newer.Id = 2;
    newer.Symbol = "GBPUSD"; // no price: keeps what it had
    Store.SyncPositions(PositionMessage(0, 0, {older, newer}));
    // newer opens at 09:00 today and older two days earlier, so newer is kept first even though it
    // was received second.
    EXPECT_EQ(Store.Items[0].Id, 2);
    EXPECT_EQ(Store.Items[0].Total, 0);
    EXPECT_EQ(Store.Items[1].Total, C(990));

    // The same list again: received in the other order than it is kept, and each position keeps its own values.
    Store.SyncPositions(PositionMessage(0, 0, {older, newer}));
    EXPECT_EQ(Store.Items[0].Id, 2);
    EXPECT_EQ(Store.Items[0].Total, 0);
    EXPECT_EQ(Store.Items[1].Total, C(990));
    EXPECT_EQ(Store.ProfitLoss, C(990));

    // A new login: the first list starts from nothing, not from the last session's figures.
    Store.Clear();
    TWirePosition other = WorkedSell();
    other.Id = 3;
    other.Symbol = "GBPUSD";
    Store.SyncPositions(PositionMessage(0, 0, {other, newer}));
    EXPECT_EQ(Store.Items[0].Total, 0);
    EXPECT_EQ(Store.Items[0].Points, 0);
    EXPECT_EQ(Store.Items[1].Total, 0);
    EXPECT_EQ(Store.ProfitLoss, 0);
}

TEST_F(PosManagerTest, EmptyMessageEmptiesTheListAndSetsTheFigures)
{
    Env.SetPrice(1, "EURUSD", C(1.1948), C(1.1950));
    Store.SyncPositions(PositionMessage(C(100), 5, {WorkedSell()}));
    Store.SyncPositions(PositionMessage(C(10000), 2500, {}));
    EXPECT_EQ(Store.LastIndex, -1);
    EXPECT_EQ(Store.Balance, C(10000));
    EXPECT_EQ(Store.UsedMargin, 2500);
    EXPECT_EQ(Store.ProfitLoss, 0);
    // Equity is the balance plus zero profit, 10000; free margin is 10000 − 2500 = 7500.
    EXPECT_EQ(Store.Equity, C(10000));
    EXPECT_EQ(Store.FreeMargin, C(7500));
    // ClearFigures zeroes the account figures, balance and equity among them.
    Store.ClearFigures();
    EXPECT_EQ(Store.Balance, 0);
    EXPECT_EQ(Store.Equity, 0);
}

TEST_F(PosManagerTest, NewestFirstAndEqualTimesKeepTheirOrder)
{
    TWirePosition a, b, c;
    a.Id = 1;
    b.Id = 2;
    c.Id = 3;
    a.OpenTime = c.OpenTime = Today - 2;
    b.OpenTime = Today - 1;
    Store.SyncPositions(PositionMessage(0, 0, {a, b, c}));
    // b is the newest. a and c share a time and stay in the order received.
    EXPECT_EQ(Store.Items[0].Id, 2);
    EXPECT_EQ(Store.Items[1].Id, 1);
    EXPECT_EQ(Store.Items[2].Id, 3);
}

TEST_F(PosManagerTest, OnlyAChangedTotalMarksTheRow)
{
    std::vector<int> modes;
    const int token = Store.ChangeHooks.Add([&](int mode) { modes.push_back(mode); });
    Env.SetPrice(1, "EURUSD", C(1.1948), C(1.1950));
    Store.SyncPositions(PositionMessage(0, 0, {WorkedSell()}));
    EXPECT_TRUE(Store.Items[0].Changed);
    // A grid row's first byte is 1 for a changed row, and reading the row clears the mark.
    EXPECT_EQ(Store.GetGridRow(0).ReadByte(), 1);
    EXPECT_FALSE(Store.Items[0].Changed);
    Store.OnQuotes();
    // Unchanged prices leave the row unmarked, though OnQuotes still notifies the hook.
    EXPECT_FALSE(Store.Items[0].Changed);
    Env.SetPrice(1, "EURUSD", C(1.1940), C(1.1942));
    Store.OnQuotes();
    EXPECT_TRUE(Store.Items[0].Changed);
    Store.ChangeHooks.Remove(token);
    Store.OnQuotes();
    // Mode 0 came from SyncPositions and mode 1 from each OnQuotes before the removal; the last
    // OnQuotes reaches no hook.
    EXPECT_EQ(modes, (std::vector<int>{0, 1, 1}));
}

TEST_F(PosManagerTest, GridRowTexts)
{
    // Shown times are server times plus 3 hours, so 22:30 on the 9th appears as 01:30 on the 10th.
    Env.Offset = 3;
    Env.SetPrice(1, "EURUSD", C(1.2100), C(1.2102));
    Env.SetPrice(3, "ESZ6", C(4500.25), C(4500.5));
    Env.SetPrice(5, "SP3VC103000o", C(2.5), C(2.5));
    TWirePosition fx;
    fx.Id = 1234;
    fx.SubId = 1;
    fx.Lots = 2;
    fx.OpenPrice = C(1.2);
    fx.MarginPerLot = C(1000.75);
    fx.PointValue = C(100000);
    fx.CommissionRate = C(5);
    fx.SwapRate = C(1.5);
    fx.OpenTime = EncodeDateTime(2026, 12, 8, 9, 8, 7);
    TWirePosition fut;
    fut.Id = 7;
    fut.SubId = 2;
    fut.Market = 3;
    fut.Symbol = "ESZ6";
    fut.Digits = 2;
    fut.Lots = 3;
    fut.Side = 1;
    fut.OpenPrice = C(4510);
    fut.PointValue = C(50);
    fut.OpenTime = EncodeDateTime(2026, 12, 9, 22, 30, 0);
    TWirePosition opt;
    opt.Id = 8;
    opt.SubId = 0;
    opt.Market = 5;
    opt.Symbol = "SP3VC103000o";
    opt.Standard = false;
    opt.OpenPrice = C(2.25);
    opt.PointValue = C(100);
    opt.OpenTime = EncodeDateTime(2026, 12, 1, 0, 0, 0);
    Store.SyncPositions(PositionMessage(0, 0, {opt, fx, fut}));

    // Rows go newest first: the future, the FX position, then the option. FX: commission 5 × 2 =
    // −10, swap 2 days × 1.5 × 2 = −6, profit 0.0100 × 100000 × 2 = 2000, total 1984. Future: 9.50
    // at 2 digits is 950 points, and 9.50 × 50 × 3 = 1425. The option's points cell is empty.
    struct TCase
    {
        int Index;
        std::vector<AnsiString> Cells;
    } cases[] = {
        {0, {"ESZ6", "Sell", "3", "0", "0.00", "0.00", "4510.00", "4500.50", "950", "1 425.00", "10/12/26 01:30:00", "7-2"}},
        {1, {"EURUSD", "Buy", "2 Standard", "2 000", "-10.00", "-6.00", "1.2000", "1.2100", "100", "1 984.00",
             "08/12/26 12:08:07", "1234-1"}},
        {2, {"SP3VC103000o", "Buy", "1 Mini", "0", "0.00", "0.00", "2.25", "2.5", "", "250.00", "01/12/26 03:00:00", "8-0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Index);
        TIPString row = Store.GetGridRow(c.Index);
        EXPECT_EQ(row.ReadByte(), 1);
        EXPECT_EQ(RowCells(row), c.Cells);
    }
    // An index past the last row gives an empty message.
    EXPECT_TRUE(Store.GetGridRow(3).IsEmpty());

    // A mark holds the side byte (0 buy, 1 sell), the open price, and a label of id-subid, side
    // and price at the symbol's digits. Only positions on the requested market and symbol are
    // marked.
    TIPString marks = Store.GetChartPositionMarks(1, "EURUSD");
    EXPECT_EQ(marks.ReadByte(), 0);
    EXPECT_EQ(marks.ReadCurr(), C(1.2));
    EXPECT_EQ(marks.ReadString(), "#1234-1 Buy 1.2000");
    EXPECT_TRUE(marks.IsEmpty());
    marks = Store.GetChartPositionMarks(3, "ESZ6");
    EXPECT_EQ(marks.ReadByte(), 1);
    EXPECT_EQ(marks.ReadCurr(), C(4510));
    EXPECT_EQ(marks.ReadString(), "#7-2 Sell 4510.00");
    EXPECT_TRUE(Store.GetChartPositionMarks(1, "ESZ6").IsEmpty());
}

TEST_F(PosManagerTest, The201stPositionIsDroppedWithALogLine)
{
    TIPString m;
    m.AddCurr(C(1000));
    m.AddInt(10);
    // Each of the 201 positions is older than the one before, so the last received, id 201, is the
    // one past the 200 kept.
    for (int i = 1; i <= 201; ++i) {
        TWirePosition p;
        p.Id = i;
        p.OpenTime = Today - i; // received order is newest first
        AddPositionRecord(m, p);
    }
    Store.SyncPositions(m);
    EXPECT_EQ(Store.LastIndex, 199);
    EXPECT_EQ(Store.Items[199].Id, 200);
    ASSERT_EQ(Env.Logs.size(), 1u);
    EXPECT_TRUE(Env.Logs[0].contains("1 positions dropped"));
}

TEST_F(PosManagerTest, TruncatedMessageKeepsTheWholeRecords)
{
    TIPString m = PositionMessage(C(10), 1, {WorkedSell(), WorkedSell()});
    const AnsiString body = m.Body();
    const int first = PositionMessage(C(10), 1, {WorkedSell()}).Body().size();
    const int figures = PositionMessage(C(10), 1, {}).Body().size();
    // Every cut length of a two-record message is tried. A record counts only once it is whole.
    // Nothing is logged when the cut falls within the account figures or exactly at the end of the
    // first record; any other partial record logs one line.
    for (int cut = 0; cut < body.size(); ++cut) {
        TTradingTestEnv env;
        TPosManager store;
        store.SetEnv(&env);
        store.SyncPositions(TIPString(body.left(cut)));
        EXPECT_EQ(store.LastIndex, cut >= first ? 0 : -1) << cut;
        EXPECT_EQ(env.Logs.size(), cut <= figures || cut == first ? 0u : 1u) << cut;
    }
}

TEST_F(PosManagerTest, MeasuresFromTheFont)
{
    QFont small("Sans", 8), large("Sans", 20);
    int ws[11], wl[11], hs = 0, hl = 0;
    Store.MeasureColumns(small, ws);
    Store.MeasureColumns(large, wl);
    Store.MeasureRowHeight(small, hs);
    Store.MeasureRowHeight(large, hl);
    // Each of the 11 column widths, and the row height, must grow with the font size.
    for (int i = 0; i < 11; ++i)
        EXPECT_LT(ws[i], wl[i]) << i;
    EXPECT_LT(hs, hl);
}

} // namespace
