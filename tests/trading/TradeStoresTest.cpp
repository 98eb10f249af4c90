// The settled trades and the account operations journal: what messages 58 and 82/83 leave in the stores,
// their bounds, their sort orders and their row texts.
#include "TradingTestEnv.h"

#include "platform/DateTime.h"
#include "testbroker/TradingWire.h"
#include "trading/AccountOpManager.h"
#include "trading/TradeManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TTradeManager::TTradeBuf Trade(int id, int subId, const char* symbol = "EURUSD", Currency profit = 0)
{
    TTradeManager::TTradeBuf t;
    t.Id = id;
    t.SubId = subId;
    t.Market = 1;
    t.Symbol = symbol;
    t.Digits = 4;
    t.Lots = 1;
    t.Standard = true;
    t.ProfitLoss = profit;
    return t;
}

TIPString TradesBody(const std::vector<TTradeManager::TTradeBuf>& trades)
{
    TIPString m;
    for (const auto& t : trades)
        AddTradeRecord(m, t);
    return m;
}

TIPString OpsBody(const std::vector<TAccountOpBuf>& ops)
{
    TIPString m;
    m.AddInt(static_cast<qint64>(ops.size()));
    for (const auto& op : ops)
        AddAccountOpRecord(m, op);
    return m;
}

class TradeStore : public ::testing::Test
{
protected:
    void SetUp() override { Store->SetEnv(&Env); }
    TTradingTestEnv Env;
    std::unique_ptr<TTradeManager> Store = std::make_unique<TTradeManager>();
};

TEST_F(TradeStore, RepeatReplaceAndNewSubId)
{
    Store->SyncTrades(TradesBody({Trade(1, 1), Trade(2, 1)}));
    ASSERT_EQ(Store->LastIndex, 1);

    // The same trades again with a changed profit: replaced in place, the list keeps its length and order.
    Store->SyncTrades(TradesBody({Trade(2, 1, "EURUSD", C(5)), Trade(1, 1, "EURUSD", C(7))}));
    EXPECT_EQ(Store->LastIndex, 1);
    EXPECT_EQ(Store->Items[0].Id, 1);
    EXPECT_EQ(Store->Items[0].ProfitLoss, C(7));
    EXPECT_EQ(Store->Items[1].ProfitLoss, C(5));

    // Another part of position 1 is a trade of its own; a repeat inside one message keeps its last values.
    Store->SyncTrades(TradesBody({Trade(1, 2, "GBPUSD", C(1)), Trade(1, 2, "GBPUSD", C(3))}));
    ASSERT_EQ(Store->LastIndex, 2);
    EXPECT_EQ(Store->Items[2].SubId, 2);
    EXPECT_EQ(Store->Items[2].ProfitLoss, C(3));

    // An empty message changes nothing; a record cut short is not taken.
    Store->SyncTrades(TIPString());
    TIPString cut = TradesBody({Trade(9, 1)});
    Store->SyncTrades(TIPString(cut.Body().left(cut.Body().size() - 3)));
    EXPECT_EQ(Store->LastIndex, 2);
}

TEST_F(TradeStore, HoldsOneThousandTradesAndDropsTheNextWithALogLine)
{
    std::vector<TTradeManager::TTradeBuf> many;
    for (int i = 1; i <= TTradeManager::Capacity + 2; ++i)
        many.push_back(Trade(i, 1));
    Store->SyncTrades(TradesBody(many));
    EXPECT_EQ(Store->LastIndex, TTradeManager::Capacity - 1);
    EXPECT_EQ(Store->Items[TTradeManager::Capacity - 1].Id, TTradeManager::Capacity);
    ASSERT_EQ(Env.Logs.size(), 2u);
    EXPECT_NE(Env.Logs[0].indexOf("1001-1"), -1) << Env.Logs[0].constData();

    // A full list still takes the new values of a trade it knows.
    Store->SyncTrades(TradesBody({Trade(500, 1, "EURUSD", C(42))}));
    EXPECT_EQ(Store->Items[499].ProfitLoss, C(42));
    EXPECT_EQ(Env.Logs.size(), 2u);

    // A new login empties it.
    Store->Clear();
    EXPECT_EQ(Store->LastIndex, -1);
}

TEST_F(TradeStore, SortKeysOrderTheListAndKeepEqualRecordsInTheirOrder)
{
    auto t = [](int id, int sub, const char* symbol, Currency profit, unsigned char reason) {
        TTradeManager::TTradeBuf b = Trade(id, sub, symbol, profit);
        b.Reason = reason;
        b.OpenOrder = 100 - id;
        b.CloseOrder = 200 + id;
        b.OpenTime = 46000 + id;
        b.CloseTime = 46100 - id;
        return b;
    };
    const std::vector<TTradeManager::TTradeBuf> start = {t(3, 1, "EURUSD", C(5), 1), t(1, 2, "EUR", C(-2), 0),
                                                         t(1, 1, "eur", C(9), 200), t(2, 1, "EURUSD", C(5), 0)};
    // The order of (Id, SubId) after each key.
    const struct
    {
        unsigned char Key;
        std::vector<std::pair<int, int>> Order;
    } cases[] = {
        {0, {{1, 2}, {1, 1}, {2, 1}, {3, 1}}},  // the parts of one position keep their order
        {1, {{3, 1}, {2, 1}, {1, 2}, {1, 1}}},
        {2, {{1, 2}, {3, 1}, {2, 1}, {1, 1}}},  // "EUR" before "EURUSD", capitals before small letters
        {3, {{1, 1}, {3, 1}, {2, 1}, {1, 2}}},
        {16, {{1, 2}, {3, 1}, {2, 1}, {1, 1}}}, // equal profits keep their order
        {17, {{1, 1}, {3, 1}, {2, 1}, {1, 2}}},
        {18, {{3, 1}, {2, 1}, {1, 2}, {1, 1}}},
        {21, {{3, 1}, {2, 1}, {1, 2}, {1, 1}}},
        {22, {{1, 2}, {1, 1}, {2, 1}, {3, 1}}},
        {24, {{3, 1}, {2, 1}, {1, 2}, {1, 1}}},
        {26, {{1, 1}, {1, 2}, {2, 1}, {3, 1}}}, // reason 200 is negative as a signed byte
        {27, {{3, 1}, {1, 2}, {2, 1}, {1, 1}}},
        {6, {{3, 1}, {1, 2}, {1, 1}, {2, 1}}},  // a column without keys leaves the order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Key));
        Store->Clear();
        Store->SyncTrades(TradesBody(start));
        Store->Sort(c.Key);
        std::vector<std::pair<int, int>> got;
        for (int i = 0; i <= Store->LastIndex; ++i)
            got.emplace_back(Store->Items[i].Id, Store->Items[i].SubId);
        EXPECT_EQ(got, c.Order);
    }
    // The window's header table: which columns sort.
    for (int column = 0; column < TTradeManager::Columns; ++column) {
        const bool sorts = column <= 1 || column >= 8;
        EXPECT_EQ(TTradeManager::SortKeyOf(column), sorts ? 2 * column : -1) << column;
    }
}

TEST_F(TradeStore, GridRowTexts)
{
    TTradeManager::TTradeBuf t = Trade(7, 2, "ESZ5");
    t.Market = 3; // futures show no size class
    t.Lots = 3;
    t.Side = 1;
    t.OpenPrice = C(1.5);
    t.ClosePrice = C(1.25);
    t.Commission = C(2.5);
    t.ProfitLoss = C(-12.345);
    t.OpenTime = EncodeDateTime(2026, 12, 10, 9, 5, 0);
    t.Reason = 2;
    TTradeManager::TTradeBuf mini = Trade(8, 1);
    mini.Standard = false;
    mini.Reason = 1;
    Env.Offset = 2;
    Store->SyncTrades(TradesBody({t, mini}));
    TIPString row = Store->GetGridRow(0);
    std::vector<AnsiString> cells;
    for (int i = 0; i < TTradeManager::Columns; ++i)
        cells.push_back(row.ReadString());
    EXPECT_EQ(cells, (std::vector<AnsiString>{"7-2", "ESZ5", "Sell", "3", "2.50", "0.00", "1.5000", "1.2500", "-12.35",
                                              "0", "10/12/26 11:05:00", "0", "30/12/99 02:00:00", ""}));
    TIPString second = Store->GetGridRow(1);
    for (int i = 0; i < 3; ++i)
        second.ReadString();
    EXPECT_EQ(second.ReadString(), "1 Mini");
}

class AccountOps : public ::testing::Test
{
protected:
    void SetUp() override { Store->SetEnv(&Env); }
    TTradingTestEnv Env;
    std::unique_ptr<TAccountOpManager> Store = std::make_unique<TAccountOpManager>();
};

TEST_F(AccountOps, KnownIdsKeepTheirValuesAndTheJournalIsNewestFirst)
{
    Store->SyncOps(OpsBody({{1, 0, C(10), C(10), 46000.5, 0}, {2, C(10), C(5), C(15), 46001.0, 2},
                            {3, C(15), C(-1), C(14), 46000.5, 5}}));
    // Out of time order they come newest first; equal times keep their order of arrival.
    ASSERT_EQ(Store->LastIndex, 2);
    EXPECT_EQ(Store->Items[0].Id, 2);
    EXPECT_EQ(Store->Items[1].Id, 1);
    EXPECT_EQ(Store->Items[2].Id, 3);

    // A second reply with the same operations (one with changed amounts) adds nothing and changes nothing.
    int told = 0;
    Store->ChangeHooks.Add([&] { ++told; });
    Store->SyncOps(OpsBody({{1, 0, C(99), C(99), 46000.5, 0}, {2, C(10), C(5), C(15), 46001.0, 2}}));
    EXPECT_EQ(Store->LastIndex, 2);
    EXPECT_EQ(Store->Items[1].Sum, C(10));
    EXPECT_EQ(told, 1);

    // A count of 0 changes nothing; a count larger than the records ends with the body.
    Store->SyncOps(OpsBody({}));
    TIPString lying;
    lying.AddInt(1000000);
    AddAccountOpRecord(lying, {4, 0, C(1), C(1), 46002.0, 0});
    Store->SyncOps(lying);
    EXPECT_EQ(Store->LastIndex, 3);
    EXPECT_EQ(Store->Items[0].Id, 4);
}

TEST_F(AccountOps, HoldsThreeHundredNinetyNineAndDropsTheNextWithALogLine)
{
    std::vector<TAccountOpBuf> many;
    for (int i = 1; i <= TAccountOpManager::Capacity + 1; ++i)
        many.push_back({i, 0, C(1), C(1), 46000.0 + i / 1000.0, 0});
    Store->SyncOps(OpsBody(many));
    EXPECT_EQ(Store->LastIndex, TAccountOpManager::Capacity - 1);
    EXPECT_EQ(Store->Items[0].Id, TAccountOpManager::Capacity); // the dropped one is the 400th
    ASSERT_EQ(Env.Logs.size(), 1u);
    EXPECT_NE(Env.Logs[0].indexOf("400"), -1);
}

TEST_F(AccountOps, GridRowTexts)
{
    Store->SyncOps(OpsBody({{1, C(1234567.8), C(-0.5), C(1234567.3), EncodeDateTime(2026, 1, 2, 3, 4, 5), 1},
                            {2, 0, 0, 0, 0, 7}}));
    TIPString row = Store->GetGridRow(0);
    std::vector<AnsiString> cells;
    for (int i = 0; i < TAccountOpManager::Columns; ++i)
        cells.push_back(row.ReadString());
    EXPECT_EQ(cells[0], "1 234 567.80");
    EXPECT_EQ(cells[1], "-0.50");
    EXPECT_EQ(cells[3], "02/01/26 03:04:05");
    EXPECT_EQ(cells[4], ""); // type 1 has no text
    const struct
    {
        unsigned char Type;
        const char* Text;
    } types[] = {{0, "Trade closed"}, {1, ""}, {2, "Order canceled"}, {5, "BackOffice 01"}, {6, "BackOffice 02"}, {7, ""}};
    for (const auto& t : types)
        EXPECT_EQ(TAccountOpManager::TypeText(t.Type), t.Text) << int(t.Type);
}

} // namespace
