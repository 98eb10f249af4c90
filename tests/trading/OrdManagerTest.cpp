/*
 * Tests TOrdManager through the OrderWire message builders. SyncOrders merges a message 40 into
 * the active, if-done and statistic lists, OnActiveOrders replaces all three, and OnOrderStatistic
 * adds to the statistic. SetUp routes ReplyHandler into Replies and resets the sound request
 * counter, so each test counts ticket texts and fill sounds from zero. The checks cover which
 * fields each status carries, how an update finds its record (id, OCO leg, leading characters of
 * the price), list caps, truncated input, row and chart texts, sort keys, change hooks and
 * font-based measures.
 */
#include "OrderWire.h"
#include "TradingTestEnv.h"

#include "platform/Codepage.h"
#include "platform/Sound.h"
#include "trading/OrdManager.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

// The two times differ, so a test can tell whether a field came from the active time or the final
// time.
const TDateTime T1 = EncodeDateTime(2026, 12, 1, 10, 0, 0);
const TDateTime T2 = EncodeDateTime(2026, 12, 1, 10, 5, 30);

// One call of ReplyHandler: the status, the ticket text and the order id.
struct TReply
{
    unsigned char Status;
    AnsiString Text;
    int Id;
};

class OrdManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Store.SetEnv(&Env);
        Store.ReplyHandler = [this](unsigned char status, const AnsiString& text, int id) {
            Replies.push_back({status, text, id});
        };
        ResetSoundRequests();
    }
    // Ids of ActiveOrders[0..ActiveLast] in list order. With ActiveLast at -1 the vector is empty.
    std::vector<int> ActiveIds()
    {
        std::vector<int> ids;
        for (int i = 0; i <= Store.ActiveLast; ++i)
            ids.push_back(Store.ActiveOrders[i].Id);
        return ids;
    }
    TTradingTestEnv Env;
    TOrdManager Store;
    std::vector<TReply> Replies;
};

TEST_F(OrdManagerTest, ReadOrderTakesTheFieldsEachStatusCarries)
{
    // A row per status, saying which times and whether the execution price the reader keeps. An
    // executed market order has one time, used as both.
    struct TCase
    {
        const char* Name;
        unsigned char Type;
        unsigned char Status;
        bool HasActive, HasFinal, HasExec;
        bool FinalIsActive; // market fill: one time, used for both
    } cases[] = {
        {"active", 1, 10, true, false, false, false},
        {"deleting", 1, 12, true, false, false, false},
        {"waiting", 2, 13, true, false, false, false},
        {"executed limit", 1, 20, true, true, true, false},
        {"executed market", 0, 20, true, false, true, true},
        {"deleted", 2, 25, true, true, false, false},
        {"splitted", 1, 27, true, true, false, false},
        {"refused", 1, 26, false, true, false, false},
        {"process carries no time", 0, 1, false, false, false, false},
        {"unknown status", 1, 99, false, false, false, false},
    };
    // Every field is filled in on each record, so a field the status does not carry must read back
    // as zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOrder o = MakeOrder(77, c.Type, c.Status, C(1.2345));
        o.ParentId = 5;
        o.ParentRightLeg = true;
        o.PositionId = 9;
        o.Side = 1;
        o.Lots = 3;
        o.ActiveTime = T1;
        o.FinalTime = T2;
        o.ExecPrice = C(1.2351);
        o.Comment = "no money";
        // A second record behind the first proves the reader took exactly the first one's fields.
        TIPString m = OrderMessage({o, MakeOrder(78, 1, 10, C(2))});
        TOrder r, next;
        ASSERT_TRUE(Store.ReadOrder(&m, &r));
        ASSERT_TRUE(Store.ReadOrder(&m, &next));
        EXPECT_TRUE(m.IsEmpty());
        EXPECT_EQ(next.Id, 78);
        EXPECT_EQ(r.Id, 77);
        EXPECT_EQ(r.ParentId, 5);
        EXPECT_TRUE(r.ParentRightLeg);
        EXPECT_EQ(r.PositionId, 9);
        EXPECT_EQ(r.Side, 1);
        EXPECT_EQ(r.Lots, 3);
        EXPECT_EQ(r.Symbol, "EURUSD");
        EXPECT_EQ(r.Price, C(1.2345));
        EXPECT_EQ(r.Comment, "no money");
        // Reading a record never sets LastComment, even when the record has a comment.
        EXPECT_EQ(Store.LastComment, "");
        EXPECT_DOUBLE_EQ(r.ActiveTime, c.HasActive ? T1 : 0);
        // An executed market order expects T1 in both times. Other statuses with a final time
        // expect T2, and the rest expect zero.
        EXPECT_DOUBLE_EQ(r.FinalTime, c.FinalIsActive ? T1 : c.HasFinal ? T2 : 0);
        EXPECT_EQ(r.ExecPrice, c.HasExec ? C(1.2351) : 0);
    }
}

TEST_F(OrdManagerTest, OcoLegsStayApartAndAreMatchedByTheirOwnKey)
{
    TOrder left = MakeOrder(500, 3, 10, C(1.2000));
    TOrder right = MakeOrder(500, 3, 10, C(1.3000), true);
    Store.SyncOrders(OrderMessage({MakeOrder(400, 1, 10, C(1.1)), left, right, MakeOrder(600, 2, 10, C(1.4))}));
    // The list runs by id descending, with the two legs of 500 in the order sent, left first.
    EXPECT_EQ(ActiveIds(), (std::vector<int>{600, 500, 500, 400}));
    EXPECT_FALSE(Store.ActiveOrders[1].RightLeg);
    EXPECT_TRUE(Store.ActiveOrders[2].RightLeg);

    // The right leg fills: only that record changes, the left leg is then deleted.
    right.Status = 20;
    right.ActiveTime = T1;
    right.FinalTime = T2;
    right.ExecPrice = C(1.3001);
    left.Status = 25;
    left.ActiveTime = T1;
    left.FinalTime = T2;
    // The right leg is sent first, yet each update reaches its own record, because a record is
    // matched by id and RightLeg together.
    Store.SyncOrders(OrderMessage({right, left}));
    ASSERT_EQ(Store.ActiveLast, 3);
    EXPECT_EQ(Store.ActiveOrders[1].Status, 25);
    EXPECT_EQ(Store.ActiveOrders[2].Status, 20);
    EXPECT_EQ(Store.ActiveOrders[2].ExecPrice, C(1.3001));
    // Both final states reach the statistic once each, right leg first as reported.
    ASSERT_EQ(Store.StatLast, 1);
    EXPECT_TRUE(Store.StatOrders[0].RightLeg);
    EXPECT_FALSE(Store.StatOrders[1].RightLeg);
}

TEST_F(OrdManagerTest, ARecordWhosePriceKeepsItsFirstSixCharactersUpdatesInPlace)
{
    Store.SyncOrders(OrderMessage({MakeOrder(10, 1, 10, C(123.4567))}));
    // Same price: in place (status and comment taken, other fields kept).
    TOrder again = MakeOrder(10, 1, 12, C(123.4567));
    // The lots in the update are ignored, while its status and active time are taken, as the
    // checks below show.
    again.Lots = 99;
    again.ActiveTime = T2;
    Store.SyncOrders(OrderMessage({again}));
    ASSERT_EQ(Store.ActiveLast, 0);
    EXPECT_EQ(Store.ActiveOrders[0].Status, 12);
    EXPECT_EQ(Store.ActiveOrders[0].Lots, 1);
    EXPECT_DOUBLE_EQ(Store.ActiveOrders[0].ActiveTime, T2);

    // The larger the price, the fewer of its decimals are compared.
    struct TCase
    {
        double First, Then;
        bool Same;
    } cases[] = {
        {123.4567, 123.4589, true}, // both "123.45"
        {1.2345, 1.2346, false},
        {1234.5678, 1234.5999, true}, // "1234.5"
        {1.2, 1.2000, true},
        {1.215, 1.216, false},
        {99.9999, 100.0, false},
    };
    // OnActiveOrders resets the list to one record each round. A deleted update then either lands
    // in place (one record, deleted) or, when the leading price characters differ, becomes a
    // second record while the first stays active. For example, 99.9999 and 100.0 already differ in
    // their leading characters.
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.First << " then " << c.Then);
        Store.OnActiveOrders(OrderMessage({MakeOrder(20, 1, 10, C(c.First))}));
        Store.SyncOrders(OrderMessage({MakeOrder(20, 1, 25, C(c.Then))}));
        ASSERT_EQ(Store.ActiveLast, c.Same ? 0 : 1);
        // Both records share id 20, and the one listed first stays at index 0.
        EXPECT_EQ(Store.ActiveOrders[0].Price, C(c.First)) << "the listed record keeps its price";
        EXPECT_EQ(Store.ActiveOrders[0].Status, c.Same ? osDeleted : osActive);
    }
}

TEST_F(OrdManagerTest, IfDoneOrderBecomesActiveWithBothLegs)
{
    TOrder parent = MakeOrder(100, 1, 10, C(1.2));
    TOrder l = MakeOrder(101, 3, 13, C(1.25));
    TOrder r = MakeOrder(101, 3, 13, C(1.15), true);
    TOrder other = MakeOrder(102, 2, 13, C(1.3));
    l.IfDone = r.IfDone = other.IfDone = true;
    l.ParentId = r.ParentId = other.ParentId = 100;
    // 101 is an if-done OCO pair and 102 an if-done stop, all hung on 100. Only the parent is
    // active.
    Store.SyncOrders(OrderMessage({parent, l, r, other}));
    ASSERT_EQ(Store.IfDoneLast, 2);
    ASSERT_EQ(Store.ActiveLast, 0);

    // The parent fills and the server lists the if-done order as active.
    l.IfDone = false;
    l.Status = 10;
    Store.SyncOrders(OrderMessage({l}));
    // One active record of 101 takes both legs out of the if-done list, so only 102 stays there.
    ASSERT_EQ(Store.IfDoneLast, 0);
    EXPECT_EQ(Store.IfDoneOrders[0].Id, 102);
    EXPECT_EQ(Store.IfDoneOrders[1].Id, 0); // vacated slots are empty records
    EXPECT_EQ(ActiveIds(), (std::vector<int>{101, 100}));

    // The right leg arrives as active too: it is a new record there, nothing left to remove.
    r.IfDone = false;
    r.Status = 10;
    Store.SyncOrders(OrderMessage({r}));
    EXPECT_EQ(ActiveIds(), (std::vector<int>{101, 101, 100}));
    EXPECT_EQ(Store.IfDoneLast, 0);
}

// The active order 9 never enters the statistic. Sending done and refused a second time adds
// nothing, and the list runs by id descending.
TEST_F(OrdManagerTest, StatisticKeepsTheFirstFinalStateOnce)
{
    TOrder done = MakeOrder(7, 1, 20, C(1.1));
    done.ExecPrice = C(1.1);
    TOrder refused = MakeOrder(8, 1, 26, C(1.2));
    refused.Comment = "margin";
    TOrder active = MakeOrder(9, 1, 10, C(1.3));
    Store.OnOrderStatistic(OrderMessage({done, refused, active}));
    Store.OnOrderStatistic(OrderMessage({done, refused}));
    ASSERT_EQ(Store.StatLast, 1);
    EXPECT_EQ(Store.StatOrders[0].Id, 8);
    EXPECT_EQ(Store.StatOrders[1].Id, 7);

    TOrder deleted = done;
    deleted.Status = 25;
    // A later deleted state of 7 leaves its executed state in the statistic.
    Store.SyncOrders(OrderMessage({deleted}));
    EXPECT_EQ(Store.StatLast, 1);
    EXPECT_EQ(Store.StatOrders[1].Status, 20);

    // Message 41 replaces all three lists.
    Store.OnActiveOrders(OrderMessage({MakeOrder(30, 1, 10, C(1))}));
    EXPECT_EQ(Store.StatLast, -1);
    EXPECT_EQ(ActiveIds(), (std::vector<int>{30}));
    // An empty message 41 clears the active list too.
    Store.OnActiveOrders(TIPString());
    EXPECT_EQ(Store.ActiveLast, -1);
}

TEST_F(OrdManagerTest, TicketHearsTheWatchedOrderAndTheFillSoundPlays)
{
    // With no order watched, the order arriving in the processing status becomes the watched one.
    Store.WatchedId = 0;
    TOrder o = MakeOrder(55, 1, 1, C(1.2345));
    Store.SyncOrders(OrderMessage({o}));
    EXPECT_EQ(Store.WatchedId, 55);
    o.Status = 10;
    o.ActiveTime = T1;
    Store.SyncOrders(OrderMessage({o}));
    o.Status = 20;
    o.FinalTime = T2;
    // The execution price is longer than six characters, to show the reply quotes it whole.
    o.ExecPrice = C(1234.5678);
    Store.SyncOrders(OrderMessage({o}));
    ASSERT_EQ(Replies.size(), 3u);
    EXPECT_EQ(Replies[0].Text, "Processing...");
    EXPECT_EQ(Replies[1].Text, "Activated. ");
    // The whole execution price, not its first six characters.
    EXPECT_EQ(Replies[2].Text, "Executed by price 1234.5678");
    EXPECT_EQ(Replies[2].Id, 55);
    EXPECT_EQ(SoundRequestCount(), 1);
    EXPECT_EQ(LastSoundRequest(), "/home/terminal/OrdFilled.wav");

    // A listed order that is not watched changes silently, even when it fills.
    Store.SyncOrders(OrderMessage({MakeOrder(56, 2, 10, C(1.3))}));
    Replies.clear();
    TOrder other = MakeOrder(56, 2, 20, C(1.3));
    other.ExecPrice = C(1.3);
    Store.SyncOrders(OrderMessage({other}));
    EXPECT_TRUE(Replies.empty());
    EXPECT_EQ(SoundRequestCount(), 1);
}

TEST_F(OrdManagerTest, FirstReportedFillAlwaysReportsAndSoundsByMarket)
{
    struct TCase
    {
        const char* Name;
        unsigned char Type, Market;
        bool Yell;
        bool Sound;
    } cases[] = {
        {"limit fill", 1, 1, true, true},
        {"fx market fill is silent", 0, 1, true, false},
        {"futures market fill sounds", 0, 3, true, true},
        {"setting off", 1, 1, false, false},
    };
    // Each case uses a fresh store watching 999, so order 1 is never the watched order. The first
    // fill is still reported, and Env.Yell only decides whether the fill sound plays. A market
    // fill sounds on market 3 but not on market 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOrdManager store;
        store.SetEnv(&Env);
        Env.Yell = c.Yell;
        int replies = 0;
        AnsiString text;
        store.ReplyHandler = [&](unsigned char, const AnsiString& t, int) {
            ++replies;
            text = t;
        };
        store.WatchedId = 999;
        ResetSoundRequests();
        TOrder o = MakeOrder(1, c.Type, 20, C(1.5));
        o.Market = c.Market;
        o.ExecPrice = C(1.5);
        store.SyncOrders(OrderMessage({o}));
        EXPECT_EQ(replies, 1);
        EXPECT_EQ(text, "Executed by price 1.5");
        EXPECT_EQ(SoundRequestCount(), c.Sound ? 1 : 0);
    }
}

TEST_F(OrdManagerTest, RefusalAndSplitReportTheirComment)
{
    TOrder refused = MakeOrder(3, 1, 26, C(1));
    refused.Comment = "No margin";
    TOrder split = MakeOrder(4, 1, 27, C(1));
    split.Comment = "2 of 5";
    TOrder deleting = MakeOrder(5, 1, 12, C(1));
    TOrder deleted = MakeOrder(6, 1, 25, C(1));
    TOrder waiting = MakeOrder(7, 2, 13, C(1));
    waiting.IfDone = true;
    waiting.ParentId = 5;
    // The waiting if-done record is reported with its own status 13 and id, under the if-done
    // wording.
    Store.SyncOrders(OrderMessage({refused, split, deleting, deleted, waiting}));
    // Deleting and deleted orders are not reported.
    ASSERT_EQ(Replies.size(), 3u);
    EXPECT_EQ(Replies[0].Text, "Refused. No margin");
    EXPECT_EQ(Replies[1].Text, "Splitted. 2 of 5");
    EXPECT_EQ(Replies[2].Text, "Activated like If-done order. ");
    EXPECT_EQ(Replies[2].Status, 13);
    EXPECT_EQ(Replies[2].Id, 7);
    EXPECT_EQ(Store.LastComment, "");
}

TEST_F(OrdManagerTest, RowTexts)
{
    TOrder fx = MakeOrder(1234, 1, 20, C(1.2), false);
    fx.Side = 1;
    fx.Lots = 5;
    fx.ExecPrice = C(1.2001);
    fx.PositionId = 77;
    TOrder fut = MakeOrder(1235, 0, 10, 0);
    fut.Market = 3;
    fut.Symbol = "ESZ6";
    fut.Digits = 2;
    TOrder opt = MakeOrder(1236, 2, 10, C(2.5));
    opt.Market = 5;
    opt.Symbol = "SP3VC103000o";
    opt.Standard = false;
    opt.Side = 7;
    TOrder ifd = MakeOrder(1240, 4, 13, C(1.1));
    ifd.IfDone = true;
    ifd.ParentId = 1234;
    ifd.ParentRightLeg = true;
    Store.SyncOrders(OrderMessage({fx, fut, opt, ifd}));

    TIPString row;
    Store.GetActiveRow(2, &row); // sorted: 1236, 1235, 1234
    EXPECT_EQ(RowCells(row), (std::vector<AnsiString>{"1234", "Standard", "Limit", "EURUSD", "5", "Sell", "1.2000",
                                                      "Executed", "1.2001", "77"}));
    Store.GetActiveRow(1, &row);
    // The futures market order shows an empty size class and an empty price, its price being 0.
    EXPECT_EQ(RowCells(row), (std::vector<AnsiString>{"1235", "", "Market", "ESZ6", "1", "Buy", "", "Active", "", ""}));
    Store.GetActiveRow(0, &row);
    // Side 7 gives an empty side text, and a record that is not standard shows Mini.
    EXPECT_EQ(RowCells(row), (std::vector<AnsiString>{"1236", "Mini", "Stop", "SP3VC103000o", "1", "", "2.5", "Active", "", ""}));
    Store.GetIfDoneRow(0, &row);
    // The first column is the parent id, marked "(Right)" because ParentRightLeg is set. The last
    // column is the order's own id.
    EXPECT_EQ(RowCells(row), (std::vector<AnsiString>{"1234 (Right)", "Standard", "Trailing", "EURUSD", "1", "Buy",
                                                      "1.1000", "Waiting", "", "1240"}));
    Store.GetStatRow(0, &row);
    // The statistic row has one more cell than the active row: an empty cell before the position
    // id.
    EXPECT_EQ(RowCells(row), (std::vector<AnsiString>{"1234", "Standard", "Limit", "EURUSD", "5", "Sell", "1.2000",
                                                      "Executed", "1.2001", "", "77"}));
    Store.GetActiveRow(3, &row); // past the last index
    EXPECT_TRUE(row.IsEmpty());

    AnsiString t;
    // Type 5 and status 11 have no text, so the output is empty.
    Store.TypeText(5, &t);
    EXPECT_EQ(t, "");
    Store.StatusText(11, &t);
    EXPECT_EQ(t, "");
    Store.SideText(1, &t);
    EXPECT_EQ(t, "Sell");
}

TEST_F(OrdManagerTest, ChartMarksListActiveOrdersOfTheSymbolOnly)
{
    TOrder buy = MakeOrder(1234, 1, 10, C(1.2345));
    TOrder sell = MakeOrder(1300, 2, 10, C(1.3));
    sell.Side = 1;
    TOrder deleting = MakeOrder(1301, 1, 12, C(1.25));
    TOrder otherSymbol = MakeOrder(1302, 1, 10, C(1.25));
    otherSymbol.Symbol = "eurusd";
    TOrder otherMarket = MakeOrder(1303, 1, 10, C(1.25));
    otherMarket.Market = 2;
    // Three records give no mark: the deleting 1301, the lower-case "eurusd" (symbols match case
    // by case) and 1303 on market 2.
    Store.SyncOrders(OrderMessage({buy, sell, deleting, otherSymbol, otherMarket}));

    TIPString marks;
    Store.GetChartOrderMarks(1, "EURUSD", &marks);
    // Marks follow the list order, id descending, and the byte is the order type: 2 for the stop
    // and 1 for the limit.
    EXPECT_EQ(marks.ReadByte(), 2);
    EXPECT_EQ(marks.ReadCurr(), C(1.3));
    EXPECT_EQ(marks.ReadString(), "#1300 Sell 1.3");
    EXPECT_EQ(marks.ReadByte(), 1);
    EXPECT_EQ(marks.ReadCurr(), C(1.2345));
    EXPECT_EQ(marks.ReadString(), "#1234 Buy 1.2345");
    EXPECT_TRUE(marks.IsEmpty());

    // No active order has this symbol, so nothing is added and the emptied buffer stays empty.
    Store.GetChartOrderMarks(1, "GBPUSD", &marks);
    EXPECT_TRUE(marks.IsEmpty());
}

TEST_F(OrdManagerTest, SortStatisticByKey)
{
    TOrder a = MakeOrder(1, 1, 20, C(1)), b = MakeOrder(2, 2, 25, C(1)), c = MakeOrder(3, 1, 26, C(1)),
           d = MakeOrder(4, 0, 20, C(1));
    a.Symbol = "B";
    b.Symbol = "A";
    c.Symbol = "C";
    d.Symbol = "A";
    b.Market = 3; // futures: no size class
    c.Standard = false;
    a.Side = 1;
    d.ParentId = 9;
    Store.OnOrderStatistic(OrderMessage({a, b, c, d}));
    auto ids = [this] {
        std::vector<int> v;
        for (int i = 0; i <= Store.StatLast; ++i)
            v.push_back(Store.StatOrders[i].Id);
        return v;
    };
    struct TCase
    {
        unsigned char Key;
        std::vector<int> Ids;
    } cases[] = {
        {0, {1, 2, 3, 4}},
        {1, {4, 3, 2, 1}},
        {2, {3, 4, 1, 2}}, // Mini < Standard, futures last
        {3, {4, 1, 3, 2}}, // Standard first, futures still last
        {4, {4, 1, 3, 2}},
        {7, {3, 1, 4, 2}},
        {6, {4, 2, 1, 3}},
        {9, {4, 2, 1, 3}},  // not sortable: unchanged
        {13, {4, 2, 1, 3}}, // not sortable: unchanged
        {10, {4, 2, 3, 1}},
        {15, {3, 2, 4, 1}},
        {19, {4, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Key));
        Store.SortStatistic(c.Key);
        EXPECT_EQ(ids(), c.Ids);
    }
}

TEST_F(OrdManagerTest, FullListsDropTheExtraRecordsWithALogLine)
{
    TIPString active, ifDone, stat;
    for (int i = 1; i <= 101; ++i) {
        AddOrderRecord(active, MakeOrder(i, 1, 10, C(1)));
        TOrder w = MakeOrder(1000 + i, 1, 13, C(1));
        w.IfDone = true;
        AddOrderRecord(ifDone, w);
    }
    for (int i = 1; i <= 1001; ++i)
        AddOrderRecord(stat, MakeOrder(i, 1, 25, C(1)));
    Store.SyncOrders(active);
    Store.SyncOrders(ifDone);
    // The caps are 100 records for the active and if-done lists and 1000 for the statistic.
    // Records past a cap are dropped, with one log line per message.
    EXPECT_EQ(Store.ActiveLast, 99);
    EXPECT_EQ(Store.IfDoneLast, 99);
    // The list runs by id descending, so id 100 at the front shows that 101, the last one sent,
    // was the one dropped.
    EXPECT_EQ(Store.ActiveOrders[0].Id, 100); // the 101st was dropped
    EXPECT_EQ(Store.IfDoneOrders[0].Id, 1100);
    EXPECT_EQ(Env.Logs.size(), 2u);
    // The dropped order was still reported to the ticket.
    EXPECT_EQ(Replies.back().Id, 1101);

    Store.OnOrderStatistic(stat);
    EXPECT_EQ(Store.StatLast, 999);
    EXPECT_EQ(Store.StatOrders[0].Id, 1000);
    EXPECT_EQ(Env.Logs.size(), 3u);

    // A full list still merges updates of its records.
    TOrder update = MakeOrder(50, 1, 12, C(1));
    Store.SyncOrders(OrderMessage({update}));
    // With ids 100 down to 1, index 50 holds id 50, so the update was merged in place.
    EXPECT_EQ(Store.ActiveOrders[50].Status, 12);
    EXPECT_EQ(Store.ActiveLast, 99);
}

TEST_F(OrdManagerTest, TruncatedRecordIsDroppedAndTheRestKept)
{
    TIPString m = OrderMessage({MakeOrder(1, 1, 10, C(1)), MakeOrder(2, 1, 10, C(2))});
    const AnsiString body = m.Body();
    const int first = OrderMessage({MakeOrder(1, 1, 10, C(1))}).Body().size();
    // Each cut length is tried. A cut exactly at the end of the first record keeps that record and
    // logs nothing. A shorter cut keeps nothing and logs once. A longer one keeps the first record
    // and logs the broken second.
    for (int cut = 1; cut < body.size(); ++cut) {
        TTradingTestEnv env;
        TOrdManager store;
        store.SetEnv(&env);
        store.SyncOrders(TIPString(body.left(cut)));
        // The whole first record stays; the cut one is dropped with a log line.
        EXPECT_EQ(store.ActiveLast, cut >= first ? 0 : -1) << cut;
        EXPECT_EQ(env.Logs.size(), cut == first ? 0u : 1u) << cut;
        if (store.ActiveLast == 0) {
            EXPECT_EQ(store.ActiveOrders[0].Id, 1);
        }
    }
    // An empty message sorts and changes nothing else.
    Store.SyncOrders(OrderMessage({MakeOrder(1, 1, 10, C(1)), MakeOrder(3, 1, 10, C(1))}));
    Store.SyncOrders(TIPString());
    EXPECT_EQ(ActiveIds(), (std::vector<int>{3, 1}));
}

TEST_F(OrdManagerTest, HooksHearEachMessageUntilUnhooked)
{
    std::vector<int> codes;
    const int token = Store.ChangeHooks.Add([&](int code) { codes.push_back(code); });
    Store.SyncOrders(TIPString());
    Store.OnActiveOrders(TIPString());
    Store.OnOrderStatistic(TIPString());
    Store.ChangeHooks.Remove(token);
    Store.SyncOrders(TIPString());
    // Each handler passes its message code, 40, 41 or 42, even for an empty message. After Remove,
    // the fourth call is not heard.
    EXPECT_EQ(codes, (std::vector<int>{40, 41, 42}));
}

TEST_F(OrdManagerTest, CancelMarksBothLegsDeleting)
{
    Store.SyncOrders(OrderMessage({MakeOrder(5, 3, 10, C(1)), MakeOrder(5, 3, 10, C(2), true), MakeOrder(6, 1, 10, C(1))}));
    Store.SetActiveStatus(5, 12);
    // The list runs 6, 5, 5, so index 0 is order 6, which keeps its status. Both legs of 5 become
    // deleting.
    EXPECT_EQ(Store.ActiveOrders[0].Status, 10);
    EXPECT_EQ(Store.ActiveOrders[1].Status, 12);
    EXPECT_EQ(Store.ActiveOrders[2].Status, 12);
}

TEST_F(OrdManagerTest, MeasuresFromTheFont)
{
    QFont small("Sans", 8), large("Sans", 20);
    int ws[10], wl[10], hs = 0, hl = 0;
    // Each call fills ten column widths from the font's metrics.
    Store.GetColumnWidths(small, ws);
    Store.GetColumnWidths(large, wl);
    Store.GetRowHeight(small, &hs);
    Store.GetRowHeight(large, &hl);
    for (int i = 0; i < 10; ++i)
        EXPECT_LT(ws[i], wl[i]) << i;
    EXPECT_GT(ws[3], ws[4]); // the symbol sample is the widest
    EXPECT_LT(hs, hl);
    EXPECT_GT(hs, 3);

    // The side column takes the interface's whole side words, wider in Russian than its sample.
    struct TRussianSides : TTradingTestEnv
    {
        AnsiString Text(int slot) override
        {
            // Slot 75 is swapped for a Russian side word, which is wider than the column's own
            // sample.
            return slot == 75 ? QtToAnsi(QStringLiteral("Продажа")) : TTradingTestEnv::Text(slot);
        }
    } russian;
    Store.SetEnv(&russian);
    Store.GetColumnWidths(small, ws);
    EXPECT_GT(ws[5], QFontMetrics(small).horizontalAdvance(QStringLiteral("Продажа")));
    // The env is put back because russian goes out of scope at the end of the test while Store
    // still points at it.
    Store.SetEnv(&Env);
}

} // namespace
