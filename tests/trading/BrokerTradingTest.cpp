// The terminal's order and position stores against the local test broker over a real loopback socket.
#include "OrderWire.h"
#include "TradingTestEnv.h"

#include "connection/FrameCoder.h"
#include "connection/MsgCodes.h"
#include "testbroker/BrokerTrading.h"
#include "testbroker/TestBroker.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"
#include "support/TestEnv.h"

#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A test broker listens on loopback and a real client socket talks to it; every incoming frame's
// message code is recorded in Codes, and order and position syncs are fed to the two stores.
class BrokerTradingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The broker must listen before the client connects, since the client connects to
        // Broker.Port().
        ASSERT_TRUE(Broker.Listen());
        Trading = TBrokerTrading::Of(Broker);
        ASSERT_NE(Trading, nullptr);
        // The broker and the test environment get the same bid 1.2000 and ask 1.2002, so the
        // stores value fills and positions at the quote the broker fills them at.
        Trading->SetPrice(1, "EURUSD", 4, C(1.2000), C(1.2002));
        Env.SetPrice(1, "EURUSD", C(1.2000), C(1.2002));
        Orders.SetEnv(&Env);
        Positions.SetEnv(&Env);
        // Collects every reply text the order store reports, in arrival order, for the checks on
        // Replies.
        Orders.ReplyHandler = [this](unsigned char, const AnsiString& text, int) { Replies.push_back(text); };
        QObject::connect(&Client, &QTcpSocket::readyRead, [this] {
            AnsiString data = Client.readAll();
            // Pending keeps the bytes of a frame that has not fully arrived, so a frame split
            // across readyRead calls is decoded once its rest comes.
            Coder.DecodeAll(data, Pending, [this](TIPString& payload) {
                payload.ReadByte(); // sequence
                const unsigned char code = payload.ReadByte();
                Codes.push_back(code);
                // Other codes are only recorded, which is enough for Exchange to count them.
                if (code == MsgSyncOrders)
                    Orders.SyncOrders(payload);
                else if (code == MsgSyncPositions)
                    Positions.SyncPositions(payload);
            });
        });
        Client.connectToHost(QHostAddress::LocalHost, Broker.Port());
        // The client is not used until the broker has registered its session, so no message is
        // sent before the broker can answer it.
        ASSERT_TRUE(WaitFor([this] { return Broker.SessionCount() == 1; }, 10000));
    }

    // Sends one message and waits until `count` more messages have come back.
    void Exchange(const TIPString& message, size_t count)
    {
        // The target counts from the codes already received, so earlier replies cannot satisfy the
        // wait; a wait that runs past 10 seconds fails the test.
        const size_t expected = Codes.size() + count;
        Client.write(Coder.Encode(TIPString(message).AsString()));
        ASSERT_TRUE(WaitFor([&] { return Codes.size() >= expected; }, 10000));
    }

    // Builds the body the tests send as a new order: account, parent id, position id, symbol,
    // lots, side and type; judging by the tests, type 0 is market, 1 limit, 2 stop, 3 OCO, and
    // side 0 buys, 1 sells.
    static TIPString NewOrder(unsigned char type, unsigned char side, int lots, Currency price, int parentId = 0,
                              int positionId = 0, const AnsiString& symbol = "EURUSD")
    {
        TIPString m;
        m.AddByte(MsgNewOrder);
        m.AddString("trader");
        m.AddInt(parentId);
        m.AddByte(0);
        m.AddInt(positionId);
        m.AddByte(1);
        m.AddString(symbol);
        m.AddByte(1);
        m.AddInt(lots);
        m.AddByte(side);
        m.AddByte(type);
        // A market order carries no price, so the price argument is ignored for type 0.
        if (type != 0)
            m.AddCurr(price);
        return m;
    }

    TTestBroker Broker;
    TBrokerTrading* Trading = nullptr;
    QTcpSocket Client;
    TFrameCoder Coder;
    AnsiString Pending;
    std::vector<unsigned char> Codes;
    TTradingTestEnv Env;
    TOrdManager Orders;
    TPosManager Positions;
    std::vector<AnsiString> Replies;
};

TEST_F(BrokerTradingTest, MarketOrderIsFilledAndBecomesAPositionThatACloseRemoves)
{
    // A market buy fills at the ask, 1.2002, and the broker answers with two messages.
    Exchange(NewOrder(0, 0, 2, 0), 2);
    EXPECT_EQ(Codes, (std::vector<unsigned char>{40, 48}));
    ASSERT_EQ(Orders.ActiveLast, 0);
    EXPECT_EQ(Orders.ActiveOrders[0].Status, osExecuted);
    EXPECT_EQ(Orders.ActiveOrders[0].ExecPrice, C(1.2002));
    EXPECT_EQ(Orders.StatLast, 0);
    EXPECT_EQ(Replies, (std::vector<AnsiString>{"Processing...", "Executed by price 1.2002"}));
    ASSERT_EQ(Positions.LastIndex, 0);
    const int positionId = Positions.Items[0].Id;
    EXPECT_EQ(Positions.Items[0].Lots, 2);
    EXPECT_EQ(Positions.Items[0].OpenPrice, C(1.2002));
    EXPECT_EQ(Positions.Items[0].Total, C(-40)); // two pips of spread on 2 standard lots
    EXPECT_EQ(Positions.UsedMargin, 2000);

    // Closing the position at the bid.
    Trading->SetPrice(1, "EURUSD", 4, C(1.2102), C(1.2104));
    // Selling the same 2 lots against positionId closes it at the bid 1.2102: 100 pips above the
    // 1.2002 open on 2 lots gives 2000, at the same 10 a pip a lot as the -40 spread above.
    Exchange(NewOrder(0, 1, 2, 0, 0, positionId), 2);
    EXPECT_EQ(Positions.LastIndex, -1);
    EXPECT_EQ(Positions.Balance, C(100000 + 2000));
}

TEST_F(BrokerTradingTest, UnknownSymbolIsRefusedScriptedSymbolsFillAtTheirTablePrice)
{
    // An unpriced symbol gets one message: a refusal that still lands in the active list and in
    // one statistics record.
    Exchange(NewOrder(0, 0, 1, 0, 0, 0, "XXXYYY"), 1);
    ASSERT_EQ(Orders.ActiveLast, 0);
    EXPECT_EQ(Orders.ActiveOrders[0].Status, osRefused);
    EXPECT_EQ(Replies.back(), "Refused. No price");
    EXPECT_EQ(Orders.StatLast, 0);

    // USDJPY was never priced in SetUp, yet it fills from the broker's own table; this sell gets a
    // single position at the table bid.
    Exchange(NewOrder(0, 1, 1, 0, 0, 0, "USDJPY"), 2);
    ASSERT_EQ(Positions.LastIndex, 0);
    EXPECT_EQ(Positions.Items[0].Symbol, "USDJPY");
    EXPECT_EQ(Positions.Items[0].OpenPrice, C(151.23)); // a sell fills at the table bid
    EXPECT_EQ(Positions.Items[0].Digits, 2);
}

TEST_F(BrokerTradingTest, IfDoneOrderIsPromotedWhenItsParentFillsAndCancelDeletesIt)
{
    Exchange(NewOrder(1, 1, 1, C(1.2100)), 1);
    ASSERT_EQ(Orders.ActiveLast, 0);
    const int parent = Orders.ActiveOrders[0].Id;
    EXPECT_EQ(Orders.ActiveOrders[0].Status, osActive);
    // A buy stop naming the resting sell limit as parent waits in the if-done list.
    Exchange(NewOrder(2, 0, 1, C(1.2200), parent), 1);
    ASSERT_EQ(Orders.IfDoneLast, 0);
    const int child = Orders.IfDoneOrders[0].Id;
    EXPECT_EQ(Orders.IfDoneOrders[0].Status, osWaiting);
    TIPString marks;
    Orders.GetChartOrderMarks(1, "EURUSD", &marks);
    EXPECT_EQ(marks.ReadByte(), 1);

    const size_t before = Codes.size();
    // The fill comes from the broker side rather than from a client message, so the wait counts
    // two messages from the codes received before it.
    ASSERT_TRUE(Trading->FillOrder(parent));
    ASSERT_TRUE(WaitFor([&] { return Codes.size() >= before + 2; }, 10000));
    EXPECT_EQ(Orders.IfDoneLast, -1);
    ASSERT_EQ(Orders.ActiveLast, 1);
    EXPECT_EQ(Orders.ActiveOrders[0].Id, child);
    EXPECT_EQ(Orders.ActiveOrders[0].Status, osActive);
    EXPECT_EQ(Orders.ActiveOrders[1].Status, osExecuted);
    EXPECT_EQ(Positions.LastIndex, 0);
    EXPECT_EQ(Positions.Items[0].Side, 1);

    TIPString cancel;
    cancel.AddByte(MsgCancelOrder);
    cancel.AddString("trader");
    cancel.AddInt(child);
    Exchange(cancel, 1);
    EXPECT_EQ(Orders.ActiveOrders[0].Status, osDeleted);
    EXPECT_EQ(Orders.StatLast, 1);

    // The full lists as request 41 answers them replace the store's lists.
    const auto* handler = Broker.RequestHandler(MsgActiveOrders);
    ASSERT_NE(handler, nullptr);
    TIPString request;
    request.AddString("trader");
    QList<TIPString> reply = (*handler)(*Broker.Session(), request);
    ASSERT_EQ(reply.size(), 1);
    EXPECT_EQ(reply[0].ReadByte(), MsgActiveOrders);
    Orders.OnActiveOrders(reply[0]);
    EXPECT_EQ(Orders.ActiveLast, -1);
    EXPECT_EQ(Orders.StatLast, -1);
}

TEST_F(BrokerTradingTest, OcoOrderRestsAsTwoLegsAndARepriceAddsARecord)
{
    // An OCO order is the first leg from NewOrder plus the second leg's lots, side, price and type
    // appended.
    TIPString oco = NewOrder(3, 0, 1, C(1.1900));
    oco.AddByte(1);       // first leg a limit
    oco.AddInt(1);        // second leg lots
    oco.AddByte(0);       // second leg buy
    oco.AddCurr(C(1.2300));
    oco.AddByte(2);       // second leg a stop
    Exchange(oco, 1);
    ASSERT_EQ(Orders.ActiveLast, 1);
    EXPECT_FALSE(Orders.ActiveOrders[0].RightLeg);
    EXPECT_TRUE(Orders.ActiveOrders[1].RightLeg);
    const int id = Orders.ActiveOrders[0].Id;

    // A change of the limit-order price.
    Exchange(NewOrder(1, 1, 1, C(1.2150)), 1);
    TIPString change;
    change.AddByte(MsgModifyOrder);
    change.AddString("trader");
    change.AddInt(id + 1);
    TIPString body = NewOrder(1, 1, 1, C(1.2160));
    body.ReadByte(); // the order body follows without its own code
    change += body;
    Exchange(change, 1);
    // After the change the old and new price records of id + 1 are both listed, making four
    // records next to the two OCO legs.
    ASSERT_EQ(Orders.ActiveLast, 3);
    EXPECT_EQ(Orders.ActiveOrders[0].Id, id + 1);
    EXPECT_EQ(Orders.ActiveOrders[1].Id, id + 1);
    EXPECT_EQ(Orders.ActiveOrders[0].Price, C(1.2150));
    EXPECT_EQ(Orders.ActiveOrders[1].Price, C(1.2160));
}

} // namespace
