// The quote road on loopback: the test broker logs the terminal in with its symbol tables, records the
// subscription that the open windows make, and streams quote and price batches of the subscribed
// symbols; the frames go through the dispatcher's code table to the quote handler, the market data
// stores and the windows, in the order of the road.
#include "RecordingForms.h"

#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "connection/ServerLink.h"
#include "mainwindow/DataRouter.h"
#include "trading/OrdManager.h"
#include "trading/TradingRows.h"
#include "mainwindow/LogForms.h"
#include "mainwindow/SysLog.h"
#include "market/QuoteManager.h"
#include "platform/DateTime.h"
#include "support/TempHome.h"
#include "testbroker/BrokerStream.h"
#include "testbroker/TestBroker.h"
#include "trading/PosManager.h"
#include "support/TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// The terminal's side: the link, the dispatcher, the login row and the rows the router and the trading
// stores register.
class TRoadTerminal : public TServerLinkOwner
{
public:
    explicit TRoadTerminal(TDataRouter& router) : Router(router)
    {
        Dispatcher.IsOnline = [this] { return State == csOnline; };
        Dispatcher.SysLog = [this](const AnsiString& text) {
            if (Log)
                AppendSysLog(*Log, *Router.Forms, text, EncodeDateTime(2026, 12, 12, 10, 0, 0), 0);
        };
        Dispatcher.Register(MsgLoginAccepted, [this](unsigned char, TIPString& message) {
            message.ReadString();
            *Router.ServerTime = message.ReadDateTime();
            Router.Quotes->ReadSymbols(message);
            State = csOnline;
            ++Logins;
        });
        // The router's and the trading stores' own rows, each counted once it ran.
        Router.RegisterRows(Dispatcher);
        RegisterTradingRows(Dispatcher);
        for (unsigned char code : {MsgQuoteBatch, MsgPriceBatch, MsgSyncOrders, MsgSyncAlarms, MsgSyncPositions})
            Counted(code);
    }
    TDataRouter& Router;
    TConnectionState State = csOffline;
    TServerLink Link{this, State};
    TMsgDispatcher Dispatcher;
    TSysLog* Log = nullptr;
    int Logins = 0;
    int Batches = 0;

    void OnLinkReadyToLogin() override
    {
        TIPString login;
        login.AddByte(MsgLogin);
        login.AddString("joe");
        Link.Send(login);
    }
    void OnLinkFrame(TIPString payload) override { Dispatcher.DispatchFrame(payload); }
    void OnLinkClosed(TConnectionState, bool) override {}

private:
    void Counted(unsigned char code)
    {
        const TMsgDispatcher::TRow row = *Dispatcher.Row(code);
        Dispatcher.Register(code, [handler = row.Handler, batches = &Batches](unsigned char c, TIPString& message) {
            handler(c, message);
            ++*batches;
        }, row.LogText, row.OnlineOnly);
    }
};

} // namespace

TEST(QuoteRoadLoopback, StreamedQuotesOfTheSubscribedSymbolsReachTheWindowsInRoadOrder)
{
    TTempHome home;
    TQuoteManager quotes(nullptr, home.Path());
    TPosManager positions(&quotes);
    TRegistryFixture fx;
    TDataRouter router(&fx.Registry);
    router.Quotes = &quotes;
    router.Positions = &positions;
    positions.ChangeHooks.Add([](int mode) { CallLog().push_back("Positions.Changed " + std::to_string(mode)); });

    TTestBroker broker;
    ASSERT_TRUE(broker.Listen());
    const TDateTime serverTime = EncodeDateTime(2026, 12, 11, 10, 0, 0); // a Friday: the symbols trade
    broker.LoginReply = {LoginAcceptedMessage("Trading;", serverTime)};
    TBrokerSubscriptions subscriptions(&broker);
    TBrokerStream stream(&broker);
    stream.OnlySubscribed = &subscriptions;
    stream.PriceEvery = 3;

    TRoadTerminal terminal(router);
    router.IsOnline = [&] { return terminal.State == csOnline; };
    router.Send = [&](TIPString m) { terminal.Link.Send(m); };
    fx.Registry.OnSubscriptionsChanged = [&] { router.UpdateSubscriptions(); };
    TLinkTarget target;
    target.ServerHost = "127.0.0.1";
    target.ServerPort = AnsiString::number(broker.Port());
    ASSERT_TRUE(terminal.Link.Connect(target));
    ASSERT_TRUE(WaitFor([&] { return terminal.Logins == 1; }, 5000));

    // A chart of USDJPY and a quote table of EURUSD and IBM: the broker records what they subscribe.
    TRecordingForm* chart = fx.Open(wkChart);
    chart->Symbols = {{1, 5}};
    TRecordingForm* table = fx.Open(wkQuoteTable);
    table->Rows = {{1, 1}, {2, 3}, {1, 5}};
    router.UpdateSubscriptions(); // as the table does after its rows were edited
    ASSERT_TRUE(WaitFor([&] { return subscriptions.Quotes.size() == 3; }, 5000));
    const TBrokerPairs expected{{1, 5}, {1, 1}, {2, 3}};
    EXPECT_EQ(subscriptions.LastQuotes(), expected);
    EXPECT_EQ(subscriptions.Malformed, 0);

    CallLog().clear();
    for (int i = 1; i <= 3; ++i)
        stream.Step(serverTime + i / 86400.0);
    ASSERT_TRUE(WaitFor([&] { return terminal.Batches == 3; }, 5000));

    // Two quote batches: per item the chart's bar, then once per batch the positions and the tables; the
    // third step is a price batch, which only tells the tables.
    const std::string c = chart->Name(), t = table->Name();
    std::vector<std::string> road;
    for (int batch = 0; batch < 2; ++batch) {
        for (const char* symbol : {"EURUSD", "USDJPY", "IBM"})
            road.push_back(c + ".OnQuote " + symbol);
        road.push_back("Positions.Changed 1");
        road.push_back(t + ".UpdateSymbols EURUSD USDJPY IBM");
    }
    for (const char* item : {"1 EURUSD", "1 USDJPY", "2 IBM"})
        road.push_back(t + ".UpdateSymbol " + item);
    EXPECT_EQ(CallLog(), road);

    // The stores hold the last items sent: step 2's prices of message 17.
    const QList<TBrokerQuote> last = stream.Items(2);
    ASSERT_EQ(last.size(), 3);
    for (const TBrokerQuote& q : last)
        EXPECT_EQ(quotes.GetBid(q.Market, quotes.GetNameById(q.Market, q.Id)), q.Bid);
}

TEST(QuoteRoadLoopback, ListMessagesWriteTheirLogLinesForALogWindowOpenedLater)
{
    TTempHome home;
    TQuoteManager quotes(nullptr, home.Path());
    TPosManager positions(&quotes);
    TRegistryFixture fx;
    TSysLog log;
    fx.Registry.SetCreator(wkSysLog, [&](int kind) {
        return new TSysLogForm(kind, &log, [](const AnsiString& text) { return text; });
    });
    TDataRouter router(&fx.Registry);
    router.Quotes = &quotes;
    router.Positions = &positions;
    router.HookStores();
    // The trading rows feed the store the terminal holds.
    PosManager = &positions;
    struct TForget
    {
        ~TForget() { PosManager = nullptr; }
    } forget;

    TTestBroker broker;
    ASSERT_TRUE(broker.Listen());
    broker.LoginReply = {LoginAcceptedMessage("Trading;", EncodeDateTime(2026, 12, 12, 10, 0, 0))};
    TRoadTerminal terminal(router);
    terminal.Log = &log;
    router.IsOnline = [&] { return terminal.State == csOnline; };
    TLinkTarget target;
    target.ServerHost = "127.0.0.1";
    target.ServerPort = AnsiString::number(broker.Port());
    ASSERT_TRUE(terminal.Link.Connect(target));
    ASSERT_TRUE(WaitFor([&] { return terminal.Logins == 1; }, 5000));
    TRecordingForm* positionsWindow = fx.Open(wkOpenPositions);

    for (unsigned char code : {40, 88, 48}) {
        TIPString m;
        m.AddByte(code);
        broker.Send(m);
    }
    ASSERT_TRUE(WaitFor([&] { return terminal.Batches == 3; }, 5000));
    ASSERT_TRUE(fx.Registry.OpenForm(wkSysLog, true));
    auto* window = qobject_cast<TSysLogForm*>(fx.Registry.FirstForm(wkSysLog));
    ASSERT_NE(window, nullptr);
    const QString text = window->LogText();
    for (const char* line : {"50: Sync Orders", "130: Sync Alarms", "60: Sync Open Positions"})
        EXPECT_TRUE(text.contains(line)) << line;
    EXPECT_EQ(CallLog().back(), positionsWindow->Name() + ".FillGrid 0");
}
