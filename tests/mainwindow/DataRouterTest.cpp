/*
 * Tests how the data router passes quote, price, history, candle, alarm, position and option
 * messages to the stores and open windows, checking the order and number of calls. A fixture
 * builds the real quote and position stores in a temporary home folder and loads the test broker's
 * symbol tables. It wires the router's hooks (online check, send, user name, alarm sound) to
 * fixture fields and registers the router's rows and the trading rows with one dispatcher.
 * Recording forms and the recording alarm and history seams append to the shared CallLog(), which
 * each test clears just before the step it checks. Outgoing subscription messages collect in Sent
 * and are decoded byte by byte.
 */
#include "RecordingForms.h"

#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "mainwindow/DataRouter.h"
#include "trading/TradingRows.h"
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"
#include "platform/DateTime.h"
#include "platform/Sound.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"
#include "trading/PosManager.h"
#include "trading/TradingEnv.h"

#include <gtest/gtest.h>

#include <QMdiSubWindow>

#include <algorithm>

namespace {

// Alarm seam that logs each quote it checks and reports a hit only for HitSymbol, so a test can
// pick which quote fires the alarm.
class TRecordingAlarms : public TAlarmSeam
{
public:
    // Compared with each checked quote's symbol; the first batch test sets it to USDJPY, which
    // that batch quotes once.
    AnsiString HitSymbol;
    bool CheckQuote(const TQuote& quote) override
    {
        CallLog().push_back("Alarms.CheckQuote " + quote.Symbol.toStdString());
        return quote.Symbol == HitSymbol;
    }
    // Reports every hit as newly fired.
    bool FiredAnew() const override { return true; }
    // Logs only the length of the list, so the history test expects "Alarms.Sync 3" for a
    // three-byte list.
    void SyncAlarms(TIPString msg) override { CallLog().push_back("Alarms.Sync " + std::to_string(msg.Length())); }
};

// History seam that logs only the length of what it is handed; the test compares it with a body
// built from the same string to show the id was already read off.
class TRecordingHistory : public THistorySeam
{
public:
    void OnHistoryData(TIPString& msg) override { CallLog().push_back("History " + std::to_string(msg.Length())); }
};

// The quote road over the real market data stores, loaded with the test broker's symbol tables.
struct TRoadFixture : TRegistryFixture
{
    // Temporary home folder: the quote store is rooted in it and the alarm sound path is built
    // from it.
    TTempHome Home;
    // Declared before Positions, which is built over it; members are initialised in declaration
    // order.
    TQuoteManager Quotes{nullptr, Home.Path()};
    TPosManager Positions{&Quotes};
    TRecordingAlarms Alarms;
    TRecordingHistory History;
    // Built over the Registry of TRegistryFixture, which the base class constructs first.
    TDataRouter Router{&Registry};
    TMsgDispatcher Dispatcher;
    // Every message the router hands to its Send hook, in order.
    std::vector<TIPString> Sent;
    // Read by both the router's and the dispatcher's online checks; the clock test clears it for
    // its "authorising" row.
    bool Online = true;

    TRoadFixture()
    {
        // The tables message begins with its code byte, which is read off before the store parses
        // the rest.
        TIPString tables = SymbolTablesMessage();
        tables.ReadByte();
        Quotes.ReadSymbols(tables);
        Router.Quotes = &Quotes;
        Router.Positions = &Positions;
        Router.Alarms = &Alarms;
        Router.History = &History;
        // Hooks are lambdas over fixture fields, so a test can change Online or read Sent after
        // construction.
        Router.IsOnline = [this] { return Online; };
        Router.Send = [this](TIPString m) { Sent.push_back(m); };
        Router.UserName = [] { return AnsiString("trader"); };
        Router.AlarmSoundFile = Home.File("Alarm.wav");
        // A change of subscriptions in the registry, such as a page switch, makes the router send
        // a new list at once; the subscription test relies on this.
        Registry.OnSubscriptionsChanged = [this] { Router.UpdateSubscriptions(); };
        // Logs the change mode: quote batches are expected to give mode 1 and a position sync mode
        // 0.
        Positions.ChangeHooks.Add([](int mode) { CallLog().push_back("Positions.Changed " + std::to_string(mode)); });
        // Runs after the stores and seams above have been assigned.
        Router.HookStores();
        // The trading rows feed the stores through their globals.
        PosManager = &Positions;
        // The router's rows and the trading rows share one dispatcher, so message 16 frames and
        // MsgSyncPositions both reach it.
        Router.RegisterRows(Dispatcher);
        RegisterTradingRows(Dispatcher);
        Dispatcher.IsOnline = [this] { return Online; };
    }
    // Clears the global so no later code reaches this fixture's Positions after it is destroyed.
    ~TRoadFixture() { PosManager = nullptr; }
    // Strips the leading code byte, leaving the payload that the router's On... handlers read.
    static TIPString Body(TIPString message)
    {
        message.ReadByte(); // the code
        return message;
    }
    // A quote whose tick high and low sit 10 above and below the bid, with spread 2; for example
    // Item(1, 5, 1512400) gives high 1512410 and low 1512390.
    static TBrokerQuote Item(unsigned char market, unsigned char id, Currency bid)
    {
        TBrokerQuote q;
        q.Market = market;
        q.Id = id;
        q.Bid = bid;
        q.TickHigh = bid + 10;
        q.TickLow = bid - 10;
        q.Spread = 2;
        return q;
    }
};

// Base time 10:00; a batch at T0 + 7:30 falls in minute 10 * 60 + 7 = 607 of the day, the number
// the chart test expects.
const TDateTime T0 = EncodeDateTime(2024, 5, 6, 10, 0, 0);

} // namespace

// One batch through OnQuoteBatch, checking the order in which the alarms, charts, positions and
// tables are told.
TEST(DataRouter, QuoteBatchFansOutInRoadOrder)
{
    TRoadFixture fx;
    TRecordingForm* chart = fx.Open(wkChart);
    TRecordingForm* positions = fx.Open(wkOpenPositions);
    TRecordingForm* table0 = fx.Open(wkQuoteTable);
    TRecordingForm* table3 = fx.Open(wkQuoteTable + 3);
    // The active option table is opened only to show it receives no call: the expected log has
    // nothing for it.
    TRecordingForm* options = fx.Open(wkActiveOptionTable);
    (void)options;
    fx.Alarms.HitSymbol = "USDJPY";
    ResetSoundRequests();
    // Cleared after the windows open, so the log holds only the batch's calls.
    CallLog().clear();

    // Four items; market 1 id 99 has no symbol in the test tables.
    TIPString msg = TRoadFixture::Body(QuoteBatchMessage(
        T0, {TRoadFixture::Item(0, 1, 10851), TRoadFixture::Item(1, 5, 1512400), TRoadFixture::Item(1, 99, 5),
             TRoadFixture::Item(2, 3, 2251600)}));
    fx.Router.OnQuoteBatch(msg);

    const std::string c = chart->Name(), p = positions->Name();
    // No alarms window is opened above; the check expects one to exist after the batch and to be
    // refreshed right after the hit on USDJPY.
    const auto alarmsWindow = fx.Registry.FirstForm(wkAlarms);
    ASSERT_NE(alarmsWindow, nullptr);
    const std::string a = static_cast<TRecordingForm*>(alarmsWindow)->Name();
    // Per quote the alarms; then once per batch the charts' bars, the positions and their window, and the
    // tables. The unknown id 99 is skipped by the store and the batch goes on.
    const std::vector<std::string> expected{
        "Alarms.CheckQuote EURUSDCMP", "Alarms.CheckQuote USDJPY", a + ".RefreshContents",
        "Alarms.CheckQuote IBM", c + ".OnQuote EURUSDCMP", c + ".OnQuote USDJPY", c + ".OnQuote IBM",
        "Positions.Changed 1", p + ".FillGrid 1",
        table0->Name() + ".UpdateSymbols EURUSDCMP USDJPY IBM", table3->Name() + ".UpdateSymbols EURUSDCMP USDJPY IBM",
    };
    EXPECT_EQ(CallLog(), expected);
    EXPECT_EQ(fx.Quotes.GetBid(1, "USDJPY"), 1512400);
    EXPECT_EQ(fx.Quotes.GetBid(2, "IBM"), 2251600);
    // Only the USDJPY quote matches HitSymbol, and one sound request for the fixture's Alarm.wav
    // is expected.
    EXPECT_EQ(SoundRequestCount(), 1);
    EXPECT_EQ(LastSoundRequest(), fx.Home.File("Alarm.wav"));
}

// Two frames of the same five items through the dispatcher, checking that once-per-batch work is
// done once for each frame and per-quote work once for each item.
TEST(DataRouter, EachStoreAndEachHookedWindowIsToldOncePerBatch)
{
    TRoadFixture fx;
    TRecordingForm* chart = fx.Open(wkChart);
    TRecordingForm* positions = fx.Open(wkOpenPositions);
    TRecordingForm* table0 = fx.Open(wkQuoteTable);
    TRecordingForm* table1 = fx.Open(wkQuoteTable + 1);
    int revalued = 0;
    // A second change hook that counts only mode 1, the revaluation after a batch.
    fx.Positions.ChangeHooks.Add([&](int mode) { revalued += mode == 1; });
    CallLog().clear();

    // Two frames of message 16, five items each (one symbol twice), through the dispatcher the router
    // registered its rows with.
    const QList<TBrokerQuote> items = {TRoadFixture::Item(0, 1, 10851), TRoadFixture::Item(1, 5, 1512400),
                                       TRoadFixture::Item(2, 3, 2251600), TRoadFixture::Item(1, 1, 10860),
                                       TRoadFixture::Item(1, 5, 1512500)};
    // Each frame is a sequence byte followed by the whole message 16, code byte included, as
    // DispatchFrame reads it.
    for (int sequence = 0; sequence < 2; ++sequence) {
        TIPString frame;
        frame.AddByte(static_cast<unsigned char>(sequence));
        frame += QuoteBatchMessage(T0, items);
        EXPECT_EQ(fx.Dispatcher.DispatchFrame(frame), TDispatchResult::Handled);
    }
    auto count = [](const std::string& call) { return std::count(CallLog().begin(), CallLog().end(), call); };
    EXPECT_EQ(revalued, 2);
    EXPECT_EQ(count("Positions.Changed 1"), 2);
    EXPECT_EQ(count(positions->Name() + ".FillGrid 1"), 2);
    // The table names follow the items in order, USDJPY twice: ids (1, 1) and (1, 5) are EURUSD
    // and USDJPY.
    EXPECT_EQ(count(table0->Name() + ".UpdateSymbols EURUSDCMP USDJPY IBM EURUSD USDJPY"), 2);
    EXPECT_EQ(count(table1->Name() + ".UpdateSymbols EURUSDCMP USDJPY IBM EURUSD USDJPY"), 2);
    // The alarms check every quote, and a chart takes every quote: it builds its bars from them.
    EXPECT_EQ(count("Alarms.CheckQuote USDJPY"), 4);
    EXPECT_EQ(count(chart->Name() + ".OnQuote USDJPY"), 4);
    // For each frame, 5 alarm checks, 5 chart quotes, and 4 once-per-batch calls
    // (Positions.Changed, FillGrid and two table updates): 2 * 14 = 28.
    EXPECT_EQ(CallLog().size(), size_t(2 * (5 + 5 + 4)));
    // Items apply in order, so the last USDJPY bid of the last frame, 1512500, is what the store
    // holds.
    EXPECT_EQ(fx.Quotes.GetBid(1, "USDJPY"), 1512500);
}

// Charts that list their symbols get only those quotes plus the batch minute; a chart that lists
// none gets every quote and no minute.
TEST(DataRouter, ChartsTakeTheQuotesOfTheirSymbolsAndEveryBatchTime)
{
    TRoadFixture fx;
    auto chart = [&fx](std::vector<std::pair<unsigned char, AnsiString>> names) {
        auto* form = fx.Open(wkChart);
        // ListsSymbols makes the router use QuoteNames as the chart's (market, name) filter.
        form->ListsSymbols = true;
        form->QuoteNames = std::move(names);
        return form;
    };
    TRecordingForm* yen = chart({{1, "USDJPY"}});
    TRecordingForm* two = chart({{0, "EURUSDCMP"}, {2, "IBM"}, {2, "IBM"}});
    // EURUSD is not quoted in this batch, and USDJPY is filed under market 2, so none of the
    // market 1 USDJPY quotes matches.
    TRecordingForm* quiet = chart({{1, "EURUSD"}, {2, "USDJPY"}}); // USDJPY of another market
    TRecordingForm* every = fx.Open(wkChart);                   // names none: takes every quote
    const auto batch = [&fx] {
        CallLog().clear();
        TIPString msg = TRoadFixture::Body(QuoteBatchMessage(
            T0 + EncodeTime(0, 7, 30), {TRoadFixture::Item(0, 1, 10851), TRoadFixture::Item(1, 5, 1512400),
                                        TRoadFixture::Item(2, 3, 2251600), TRoadFixture::Item(1, 5, 1512500)}));
        fx.Router.OnQuoteBatch(msg);
    };
    // Keeps the calls that start with this form's name and a dot, and drops that prefix; rfind at
    // position 0 is a prefix test.
    const auto calls = [](TRecordingForm* form) {
        std::vector<std::string> mine;
        for (const std::string& call : CallLog())
            if (call.rfind(form->Name() + ".", 0) == 0)
                mine.push_back(call.substr(form->Name().size() + 1));
        return mine;
    };
    batch();
    // Each chart is told the batch's minute once (10:07), with the quotes of its own symbols only.
    EXPECT_EQ(calls(yen), (std::vector<std::string> {"QuoteBatch 607", "OnQuote USDJPY", "OnQuote USDJPY"}));
    // IBM is listed twice yet delivered once, since the batch quotes it once.
    EXPECT_EQ(calls(two), (std::vector<std::string> {"QuoteBatch 607", "OnQuote EURUSDCMP", "OnQuote IBM"}));
    EXPECT_EQ(calls(quiet), (std::vector<std::string> {"QuoteBatch 607"}));
    // The chart that names nothing gets no QuoteBatch minute, only every quote in batch order.
    EXPECT_EQ(calls(every), (std::vector<std::string> {"OnQuote EURUSDCMP", "OnQuote USDJPY", "OnQuote IBM",
                                                        "OnQuote USDJPY"}));

    // A chart whose symbols changed is filed anew at the next batch.
    yen->QuoteNames = {{2, "IBM"}};
    // The revision rises together with the new names; the next batch files the chart under IBM
    // alone.
    ++yen->Revision;
    batch();
    EXPECT_EQ(calls(yen), (std::vector<std::string> {"QuoteBatch 607", "OnQuote IBM"}));
    EXPECT_EQ(calls(two), (std::vector<std::string> {"QuoteBatch 607", "OnQuote EURUSDCMP", "OnQuote IBM"}));
}

namespace {

// The symbol list with the ids of market 1 given anew, as tables sent again may give them.
TIPString TablesWithIds(const std::vector<std::pair<const char*, unsigned char>>& ids)
{
    // Keeps every symbol outside market 1; in market 1 it keeps only the listed names, with the
    // ids given, and drops the rest.
    QList<TBrokerSymbol> symbols;
    for (TBrokerSymbol s : BrokerSymbols()) {
        if (s.Market == 1) {
            const auto own = std::find_if(ids.begin(), ids.end(), [&s](const auto& id) { return s.Name == id.first; });
            if (own == ids.end())
                continue;
            s.Id = own->second;
        }
        symbols.append(s);
    }
    TIPString tables = SymbolTablesMessage(symbols);
    // Read off the code byte, as ReadSymbols expects the bare payload.
    tables.ReadByte();
    return tables;
}

} // namespace

// Tables sent again may move market 1 symbols between ids; the charts must follow the names,
// whatever ids they get.
TEST(DataRouter, ChartsTakeTheQuotesOfTheirSymbolsWhateverIdsTheTablesGiveThem)
{
    TRoadFixture fx;
    auto chart = [&fx](const char* name) {
        auto* form = fx.Open(wkChart);
        form->ListsSymbols = true;
        form->QuoteNames = {{1, name}};
        return form;
    };
    TRecordingForm* euro = chart("EURUSD");
    TRecordingForm* yen = chart("USDJPY");
    // Sends one batch and returns only the OnQuote calls of the charts, in order.
    const auto quotes = [&fx](std::initializer_list<TBrokerQuote> items) {
        CallLog().clear();
        TIPString msg = TRoadFixture::Body(QuoteBatchMessage(T0, items));
        fx.Router.OnQuoteBatch(msg);
        std::vector<std::string> taken;
        for (const std::string& call : CallLog())
            if (call.find(".OnQuote ") != std::string::npos)
                taken.push_back(call);
        return taken;
    };
    const std::string e = euro->Name() + ".OnQuote EURUSD", y = yen->Name() + ".OnQuote USDJPY";
    // For each step, the tables' ids and the chart calls expected for a quote on id 1, on id 5,
    // and on id 7 followed by id 1.
    const struct
    {
        const char* Name;
        std::vector<std::pair<const char*, unsigned char>> Ids;
        std::vector<std::string> Of1, Of5, Of7;
    } rows[] = {
        {"the ids swapped", {{"EURUSD", 5}, {"USDJPY", 1}}, {y}, {e}, {}},
        {"the first ids again", {{"EURUSD", 1}, {"USDJPY", 5}}, {e}, {y}, {}},
        {"a new id for one, the other's id left empty", {{"EURUSD", 7}, {"USDJPY", 5}}, {}, {y}, {e}},
        {"two records of one id: its quotes are the first's", {{"EURUSD", 7}, {"USDJPY", 7}}, {}, {}, {e}},
        {"one chart's symbol gone", {{"EURUSD", 5}}, {}, {e}, {}},
    };
    // The rows run in turn on one fixture, so each row reads its tables over the previous row's.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        fx.Quotes.ReadSymbols(TablesWithIds(r.Ids));
        // For example, in the first row id 1 now names USDJPY, so a quote on id 1 reaches only the
        // yen chart.
        EXPECT_EQ(quotes({TRoadFixture::Item(1, 1, 10851)}), r.Of1);
        EXPECT_EQ(quotes({TRoadFixture::Item(1, 5, 1512400)}), r.Of5);
        // Expects the id 7 result followed by the id 1 result, since deliveries follow the batch's
        // item order.
        EXPECT_EQ(quotes({TRoadFixture::Item(1, 7, 10852), TRoadFixture::Item(1, 1, 10853)}), [&] {
            auto both = r.Of7;
            both.insert(both.end(), r.Of1.begin(), r.Of1.end());
            return both;
        }());
    }
}

// Each batch is matched to the windows open when it arrives, not to those open at an earlier
// batch.
TEST(DataRouter, BatchesFollowTheWindowsOpenAtTheirTime)
{
    TRoadFixture fx;
    TRecordingForm* first = fx.Open(wkChart);
    TRecordingForm* table = fx.Open(wkQuoteTable);
    const std::string firstName = first->Name(), tableName = table->Name();
    auto batch = [&fx] {
        TIPString msg = TRoadFixture::Body(QuoteBatchMessage(T0, {TRoadFixture::Item(1, 5, 1512400)}));
        fx.Router.OnQuoteBatch(msg);
    };
    auto count = [](const std::string& call) { return std::count(CallLog().begin(), CallLog().end(), call); };
    CallLog().clear();
    batch();
    EXPECT_EQ(count(firstName + ".OnQuote USDJPY"), 1);
    EXPECT_EQ(count(tableName + ".UpdateSymbols USDJPY"), 1);

    // The chart closes and another opens; the table becomes a table past the last one there is.
    first->SubWindow()->close();
    ASSERT_EQ(fx.Registry.Forms(wkChart).size(), 0u);
    TRecordingForm* second = fx.Open(wkChart);
    // Table index 3 lies past the last index 2 that QuoteTableLast now reports, so the table gets
    // no update.
    table->Tag = wkQuoteTable + 3;
    fx.Router.QuoteTableLast = [] { return 2; };
    CallLog().clear();
    batch();
    EXPECT_EQ(count(firstName + ".OnQuote USDJPY"), 0);
    EXPECT_EQ(count(second->Name() + ".OnQuote USDJPY"), 1);
    EXPECT_EQ(count(tableName + ".UpdateSymbols USDJPY"), 0);
    // More tables again: the same window is found anew.
    fx.Router.QuoteTableLast = [] { return 14; };
    CallLog().clear();
    batch();
    EXPECT_EQ(count(tableName + ".UpdateSymbols USDJPY"), 1);
}

// An item with a market above five stops reading: items before it are applied, items after it are
// not.
TEST(DataRouter, MarketAboveFiveEndsTheBatch)
{
    TRoadFixture fx;
    TRecordingForm* table = fx.Open(wkQuoteTable);
    CallLog().clear();
    TIPString msg = TRoadFixture::Body(QuoteBatchMessage(
        T0, {TRoadFixture::Item(1, 1, 10860), TRoadFixture::Item(7, 5, 999), TRoadFixture::Item(1, 5, 1500000)}));
    fx.Router.OnQuoteBatch(msg);
    EXPECT_EQ(fx.Quotes.GetBid(1, "EURUSD"), 10860);
    // The USDJPY item after the market 7 item is never read.
    EXPECT_NE(fx.Quotes.GetBid(1, "USDJPY"), 1500000);
    // A batch cut short refreshes no quote table, not even with the names read before the cut.
    for (const std::string& call : CallLog())
        EXPECT_EQ(call.find(".UpdateSymbols"), std::string::npos) << call;

    // The same for the short price items of message 17: Curr bid, Byte spread, Curr high, Curr low.
    CallLog().clear();
    // Message 17 payload: a time, then items of market, id, bid, spread byte, high and low.
    TIPString prices;
    prices.AddDateTime(T0);
    // MSFT is applied, unknown id 99 is skipped, market 6 ends the batch, and the USDJPY item
    // after it is not read.
    for (const auto& [market, id, bid] : {std::tuple<int, int, Currency>{2, 4, 4302600}, {1, 99, 1}, {6, 5, 7},
                                          {1, 5, 1400000}}) {
        prices.AddByte(static_cast<unsigned char>(market));
        prices.AddByte(static_cast<unsigned char>(id));
        prices.AddCurr(bid);
        prices.AddByte(2);
        prices.AddCurr(bid + 5);
        prices.AddCurr(bid - 5);
    }
    fx.Router.OnPriceBatch(prices);
    // Unlike the cut quote batch, the price batch still updates the table for the one item applied
    // before the cut.
    EXPECT_EQ(CallLog(), std::vector<std::string>{table->Name() + ".UpdateSymbol 2 MSFT"});
    EXPECT_EQ(fx.Quotes.GetBid(2, "MSFT"), 4302600);
    EXPECT_NE(fx.Quotes.GetBid(1, "USDJPY"), 1400000);
}

// The router moves its server clock to the batch time only when the gap passes fifteen seconds,
// and only while online.
TEST(DataRouter, ServerClockFollowsBatchesOnlyBeyondFifteenSeconds)
{
    const struct
    {
        const char* name;
        double shiftSeconds;
        bool online;
        bool moves;
    } rows[] = {
        {"20 seconds", 20, true, true},
        {"10 seconds", 10, true, false},
        {"one hour and 5 seconds", 3605, true, false},
        {"20 seconds behind", -20, true, true},
        {"authorising", 20, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TRoadFixture fx;
        int restarts = 0;
        fx.Router.RestartClock = [&] { ++restarts; };
        fx.Online = r.online;
        *fx.Router.ServerTime = T0;
        // TDateTime counts days, so seconds divide by 86400: 20 seconds is about 0.00023 day.
        const TDateTime t = T0 + r.shiftSeconds / 86400.0;
        TIPString msg = TRoadFixture::Body(QuoteBatchMessage(t, {TRoadFixture::Item(1, 1, 10870)}));
        fx.Router.OnQuoteBatch(msg);
        // The one hour and 5 seconds row expects no move, as does the 10 seconds row; both 20
        // seconds rows, ahead and behind, expect a move.
        EXPECT_EQ(*fx.Router.ServerTime == T0, !r.moves);
        // The clock restarts once for each online batch, whether or not the time moved.
        EXPECT_EQ(restarts, r.online ? 1 : 0);
        // While offline the batch's quote is not stored.
        EXPECT_EQ(fx.Quotes.GetBid(1, "EURUSD") == 10870, r.online);
    }
}

// History replies go to the chart with the matching request id or, for id 0 on code 28, to the
// history seam; candles reach every chart; alarm and position lists reach their windows.
TEST(DataRouter, HistoryRepliesCandlesAndListsReachTheirWindows)
{
    TRoadFixture fx;
    TRecordingForm* a = fx.Open(wkChart);
    TRecordingForm* b = fx.Open(wkChart);
    a->ReqId = 5;
    b->ReqId = 6;
    TRecordingForm* positions = fx.Open(wkOpenPositions);
    TRecordingForm* alarms = fx.Open(wkAlarms);
    CallLog().clear();

    TIPString reply;
    // Id 6 matches chart b, so only b gets this code 24 reply.
    reply.AddInt(6);
    reply.AddString("bars");
    fx.Router.OnHistoryData(24, reply);
    TIPString daily;
    daily.AddInt(0);
    daily.AddString("daily");
    fx.Router.OnHistoryData(28, daily);
    TIPString nowhere;
    nowhere.AddInt(0);
    // Id 0 on code 24 matches no chart and reaches nobody: the expected log has no call for it.
    fx.Router.OnHistoryData(24, nowhere);
    // Each receiver gets the reply positioned after the id.
    TIPString bars, dailyBody;
    bars.AddString("bars");
    dailyBody.AddString("daily");
    EXPECT_EQ(CallLog(), (std::vector<std::string>{b->Name() + ".OnHistoryReply 24 " + std::to_string(bars.Length()),
                                                   "History " + std::to_string(dailyBody.Length())}));

    CallLog().clear();
    TIPString candles;
    // Each candle item: market, id, a byte 4, a time, four prices and an int; market 2 id 77 has
    // no symbol.
    for (const auto& [market, id, close] : {std::tuple<int, int, Currency>{1, 5, 1512000}, {2, 77, 9}}) {
        candles.AddByte(static_cast<unsigned char>(market));
        candles.AddByte(static_cast<unsigned char>(id));
        candles.AddByte(4);
        candles.AddDateTime(T0);
        candles.AddCurr(close);
        candles.AddCurr(close);
        candles.AddCurr(close);
        candles.AddCurr(close);
        candles.AddInt(12);
    }
    fx.Router.OnChartCandles(candles);
    // Every chart gets every candle; the unknown id logs an empty name, hence the two spaces.
    EXPECT_EQ(CallLog(), (std::vector<std::string>{
                             a->Name() + ".OnCandleUpdate 4 1 USDJPY 1512000", b->Name() + ".OnCandleUpdate 4 1 USDJPY 1512000",
                             a->Name() + ".OnCandleUpdate 4 2  9", b->Name() + ".OnCandleUpdate 4 2  9"}));

    CallLog().clear();
    TIPString alarmList("\x05\x06\x07");
    fx.Router.OnSyncAlarms(alarmList);
    // An empty MsgSyncPositions through the dispatcher; the expected log shows the positions
    // redrawn in their window and on both charts.
    fx.Dispatcher.Dispatch(MsgSyncPositions, TIPString());
    // The new list of positions is drawn again in its window and on the charts.
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"Alarms.Sync 3", alarms->Name() + ".RefreshContents",
                                                   "Positions.Changed 0", positions->Name() + ".FillGrid 0",
                                                   a->Name() + ".DrawTradeItems", b->Name() + ".DrawTradeItems"}));
}

// Each chart subscribes four pairs; no charts sends nothing, and the count is capped at 253.
TEST(DataRouter, ChartSubscriptionCountsAndCaps)
{
    const struct
    {
        int windows;
        int sent;
    } rows[] = {{0, -1}, {1, 4}, {63, 252}, {64, 253}, {80, 253}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.windows);
        TRoadFixture fx;
        for (int i = 0; i < r.windows; ++i) {
            // Charts are added straight to the area, with Symbols as (market, id) pairs.
            auto* chart = new TRecordingForm(wkChart);
            chart->Symbols = {{1, 1}, {1, 5}, {2, 3}, {0, 2}};
            fx.Area.addSubWindow(chart);
        }
        fx.Router.SubscribeCharts();
        if (r.sent < 0) {
            EXPECT_TRUE(fx.Sent.empty());
            continue;
        }
        ASSERT_EQ(fx.Sent.size(), 1u);
        TIPString m = fx.Sent[0];
        // Message 10 layout: the code, a count byte, then a market and id byte for each pair.
        EXPECT_EQ(m.ReadByte(), 10);
        EXPECT_EQ(m.ReadByte(), r.sent);
        int pairs = 0;
        while (!m.IsEmpty()) {
            const unsigned char market = m.ReadByte(), id = m.ReadByte();
            const std::vector<std::pair<int, int>> order{{1, 1}, {1, 5}, {2, 3}, {0, 2}};
            const auto expect = order[pairs % 4];
            EXPECT_EQ(std::make_pair(int(market), int(id)), expect);
            ++pairs;
        }
        EXPECT_EQ(pairs, r.sent);
    }
}

namespace {

// Decodes message 11: the code, an int last index, then market and id bytes; it checks that there
// are last + 1 pairs, so an empty list carries -1.
std::vector<std::pair<int, int>> SubscribedPairs(TIPString m, int* lastIndex = nullptr)
{
    EXPECT_EQ(m.ReadByte(), 11);
    const int last = static_cast<int>(m.ReadInt());
    if (lastIndex)
        *lastIndex = last;
    std::vector<std::pair<int, int>> pairs;
    while (!m.IsEmpty()) {
        const int market = m.ReadByte();
        const int id = m.ReadByte();
        pairs.emplace_back(market, id);
    }
    EXPECT_EQ(static_cast<int>(pairs.size()), last + 1);
    return pairs;
}

} // namespace

TEST(DataRouter, QuoteSubscriptionEdgeCases)
{
    TRoadFixture fx;
    int last = 0;
    // With no windows the router still sends a list, holding only the last index -1.
    fx.Router.UpdateSubscriptions();
    ASSERT_EQ(fx.Sent.size(), 1u);
    EXPECT_TRUE(SubscribedPairs(fx.Sent.back(), &last).empty());
    EXPECT_EQ(last, -1);
    TIPString bare;
    bare.AddByte(11);
    bare.AddInt(-1);
    EXPECT_EQ(fx.Sent.back().Body(), bare.Body()); // nothing else

    // Charts first (two periods of one symbol give one pair), then the current page's tables in page order.
    TRecordingForm* h1 = fx.Open(wkChart);
    // The id 0x105 is sent as its low byte 5, so it repeats (1, 5) and adds nothing.
    h1->Symbols = {{1, 5}, {1, 0x105}}; // the id's low byte travels
    TRecordingForm* d1 = fx.Open(wkChart);
    d1->Symbols = {{1, 5}};
    TRecordingForm* table = fx.Open(wkQuoteTable);
    table->Rows = {{2, 3}, {1, 5}, {0, 1}};
    TRecordingForm* table2 = fx.Open(wkQuoteTable + 1);
    table2->Rows = {{1, 5}, {2, 4}};
    fx.Router.UpdateSubscriptions();
    // Pairs are kept once, in first-seen order: the charts' (1, 5), then table rows (2, 3) and (0,
    // 1), then table2's (2, 4).
    EXPECT_EQ(SubscribedPairs(fx.Sent.back()), (std::vector<std::pair<int, int>>{{1, 5}, {2, 3}, {0, 1}, {2, 4}}));

    // Positions count only while their window is on the current page; an unknown symbol gives id 0.
    fx.Positions.LastIndex = 1;
    fx.Positions.Items[0].Market = 2;
    fx.Positions.Items[0].Symbol = "MSFT";
    fx.Positions.Items[1].Market = 3;
    fx.Positions.Items[1].Symbol = "ZZZ";
    fx.Router.UpdateSubscriptions();
    // Without an open positions window the positions add nothing: still four pairs.
    EXPECT_EQ(SubscribedPairs(fx.Sent.back()).size(), 4u);
    fx.Open(wkOpenPositions);
    fx.Router.UpdateSubscriptions();
    // MSFT is already (2, 4); the unknown ZZZ in market 3 adds (3, 0).
    EXPECT_EQ(SubscribedPairs(fx.Sent.back()),
              (std::vector<std::pair<int, int>>{{1, 5}, {2, 3}, {0, 1}, {2, 4}, {3, 0}}));

    // Another page: its tables and positions fall away, the charts of every page stay.
    fx.Desktop.AddPage("B");
    const size_t before = fx.Sent.size();
    // The hook set in the fixture sends the update; the test expects exactly one more message.
    fx.Registry.SelectPage(1); // the page switch sends the update itself
    ASSERT_EQ(fx.Sent.size(), before + 1);
    // Page B has no tables or positions window, so only the chart's pair remains.
    EXPECT_EQ(SubscribedPairs(fx.Sent.back()), (std::vector<std::pair<int, int>>{{1, 5}}));

    // A local quote feed client: every symbol of every market, in the market order 0, 1, 3, 2, 4, 5.
    TDBCSignal feed(nullptr, nullptr, 0);
    fx.Router.LocalFeed = &feed;
    // ClientLast 0 makes the feed count as having a client, and every symbol of every market is
    // subscribed in market order 0, 1, 3, 2, 4, 5.
    feed.ClientLast = 0;
    fx.Router.UpdateSubscriptions();
    EXPECT_EQ(SubscribedPairs(fx.Sent.back()),
              (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 1}, {1, 5}, {1, 7}, {2, 3}, {2, 4}}));
    // Back to -1, the subscription returns to the windows of the current page.
    feed.ClientLast = -1;
    fx.Router.UpdateSubscriptions();
    EXPECT_EQ(SubscribedPairs(fx.Sent.back()), (std::vector<std::pair<int, int>>{{1, 5}}));
}

// Option tables are keyed by underlying, the symbol with its trailing digits cut: ABC2406 and
// ABC2409 both map to ABC.
TEST(DataRouter, OptionTablesByUnderlying)
{
    TRoadFixture fx;
    std::vector<TRecordingForm*> created;
    fx.Router.OptionTableCreator = [&](const AnsiString& name, TIPString) {
        auto* form = new TRecordingForm(wkOptionTable);
        form->Underlying = name;
        fx.Area.addSubWindow(form);
        created.push_back(form);
        return form;
    };
    // No window yet: a waiting window of kind 30 opens on the current page and the request goes out.
    fx.Router.OpenOptionTable("ABC2406", false);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]->Underlying, AnsiString("ABC"));
    EXPECT_EQ(fx.Desktop.PageForms(0).size(), 1u);
    ASSERT_EQ(fx.Sent.size(), 1u);
    TIPString req = fx.Sent[0];
    EXPECT_EQ(req.ReadByte(), 96);
    EXPECT_EQ(req.ReadString(), AnsiString("trader"));
    EXPECT_EQ(req.ReadString(), AnsiString("ABC"));
    // Open again: brought forward, nothing sent; with refresh the request goes out again.
    fx.Router.OpenOptionTable("ABC2409", false);
    EXPECT_EQ(fx.Sent.size(), 1u);
    fx.Router.OpenOptionTable("ABC", true);
    EXPECT_EQ(fx.Sent.size(), 2u);
    EXPECT_EQ(created.size(), 1u);

    // The reply goes to the window of its underlying; another underlying opens a new window.
    CallLog().clear();
    TIPString reply;
    reply.AddString("ABC2406");
    reply.AddInt(1);
    fx.Router.OnOptionData(reply);
    // The window is handed the whole reply, underlying name included, as its length shows.
    EXPECT_EQ(CallLog(), std::vector<std::string>{created[0]->Name() + ".LoadTable " + std::to_string(reply.Length())});
    TIPString other;
    other.AddString("XYZ1");
    fx.Router.OnOptionData(other);
    EXPECT_EQ(created.size(), 2u);
    // Tables of ever new underlyings that nobody asked for open windows up to the bound, then none; the user's
    // own request still opens one.
    for (int i = 0; i < 2 * TDataRouter::MostUnaskedOptionWindows; ++i) {
        TIPString pushed;
        pushed.AddString("Q" + AnsiString(1, char('A' + i)) + "1");
        fx.Router.OnOptionData(pushed);
    }
    EXPECT_EQ(created.size(), size_t(TDataRouter::MostUnaskedOptionWindows));
    // A request from the user opens a window past the bound.
    fx.Router.OpenOptionTable("MINE1", false);
    EXPECT_EQ(created.size(), size_t(TDataRouter::MostUnaskedOptionWindows) + 1);
    EXPECT_EQ(created.back()->Underlying, AnsiString("MINE"));
    // Option tables of one underlying are never written into desktops.
    TIPString saved;
    // A saved and reloaded desktop has no forms on page 0, so option tables of one underlying are
    // not saved.
    fx.Desktop.Save(saved, &fx.Registry);
    TUserDesktop back;
    back.Load(saved, 8430116, &fx.Registry);
    EXPECT_TRUE(back.PageForms(0).empty());
}

namespace {

// Whole units in Currency's scaled form: C(2) is 2 * CurrencyScale.
constexpr Currency C(long long units)
{
    return units * CurrencyScale;
}

// Prices by name only: a store valued through it looks at every position after every batch.
class TNameOnlyEnv : public TTradingEnv
{
public:
    // Keeps only a reference to the store, which must outlive this environment.
    explicit TNameOnlyEnv(TQuoteManager& quotes) : Quotes(quotes) {}
    TQuoteManager& Quotes;
    AnsiString Text(int) override { return AnsiString(); }
    bool YellOrdExe() override { return false; }
    QString HomeFolder() override { return QString(); }
    TDateTime ServerTime() override { return DefaultTradingEnv().ServerTime(); }
    int HourOffset() override { return 0; }
    // Bid and ask come straight from the store by market and name, with no id lookup.
    Currency GetBid(unsigned char market, const AnsiString& symbol) override { return Quotes.GetBid(market, symbol); }
    Currency GetAsk(unsigned char market, const AnsiString& symbol) override { return Quotes.GetAsk(market, symbol); }
    void Log(const AnsiString&) override {}
};

// Message 48: positions on EURUSD and USDJPY, converted through USDJPY or EURUSD in every way.
TIPString PositionList()
{
    // Message 48 body: two Curr and Int values, then twelve position records.
    TIPString m;
    m.AddCurr(C(100000));
    m.AddInt(1000);
    // i % 2, i % 3 and i % 4 vary symbol, side, conversion symbol and time, so each symbol is
    // converted through each one.
    for (int i = 0; i < 12; ++i) {
        m.AddInt(100 + i);
        m.AddInt(1);
        m.AddByte(1);
        m.AddString(i % 2 ? "USDJPY" : "EURUSD");
        m.AddInt(4);
        m.AddInt(1 + i % 3);
        m.AddByte(static_cast<unsigned char>(i % 2));
        m.AddByte(1);
        m.AddCurr(i % 2 ? 1510000 : 10800);
        m.AddCurr(C(1000));
        m.AddByte(static_cast<unsigned char>(i % 3));
        m.AddString(i % 4 < 2 ? "USDJPY" : "EURUSD");
        m.AddByte(static_cast<unsigned char>(i % 2));
        m.AddCurr(C(100000));
        m.AddCurr(C(2));
        m.AddCurr(C(5));
        // Open times step back 0, 1 or 2 days from T0.
        m.AddDateTime(T0 - i % 3);
    }
    return m;
}

// Loading a holiday list makes the quote store tell each chart to read its symbol tables again.
TEST(DataRouter, EveryHolidayListReloadsTheChartsBreaks)
{
    TRoadFixture fx;
    TRecordingForm* chart = fx.Open(wkChart);
    CallLog().clear();
    TIPString list;
    list.AddInt(0);
    list.AddInt(100000);
    list.AddString("Local");
    list.AddDateTime(46000);
    list.AddDateTime(46001);
    // Five name lists, only the first naming a symbol.
    for (const char* names : {"EURUSDCMP;", "", "", "", ""})
        list.AddString(names);
    fx.Quotes.UpdateHolidays(list);
    EXPECT_EQ(CallLog(), std::vector<std::string> {chart->Name() + ".OnSymbolTables"});
}

} // namespace

TEST(DataRouter, PositionsLookOnlyAtQuotedSymbolsYetFollowEveryPriceChange)
{
    TRoadFixture fx;
    // The router's store reads the tables through the terminal's environment, which counts every price
    // change; a second store with the same positions looks at all of them after every batch.
    QuoteManager = &fx.Quotes;
    TNameOnlyEnv nameOnly(fx.Quotes);
    // A second store over the same positions, valued through TNameOnlyEnv, which recalculates
    // every position when OnQuotes is called.
    TPosManager reference(&fx.Quotes);
    reference.SetEnv(&nameOnly);
    fx.Positions.SyncPositions(PositionList());
    reference.SyncPositions(PositionList());
    const auto same = [&](const char* step) {
        SCOPED_TRACE(step);
        // Revalues the reference in full, then compares each position and the total with the
        // router's store.
        reference.OnQuotes();
        ASSERT_EQ(fx.Positions.LastIndex, reference.LastIndex);
        for (int i = 0; i <= reference.LastIndex; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(fx.Positions.Items[i].Id, reference.Items[i].Id);
            EXPECT_EQ(fx.Positions.Items[i].ClosePrice, reference.Items[i].ClosePrice);
            EXPECT_EQ(fx.Positions.Items[i].Profit, reference.Items[i].Profit);
            EXPECT_EQ(fx.Positions.Items[i].Total, reference.Items[i].Total);
        }
        EXPECT_EQ(fx.Positions.ProfitLoss, reference.ProfitLoss);
    };
    const auto quote = [&](std::initializer_list<TBrokerQuote> items) {
        // Sends the batch as message 16 through the dispatcher, which must report it as handled.
        EXPECT_EQ(fx.Dispatcher.Dispatch(MsgQuoteBatch, TRoadFixture::Body(QuoteBatchMessage(T0, items))),
                  TDispatchResult::Handled);
    };
    quote({TRoadFixture::Item(1, 1, 10851), TRoadFixture::Item(1, 5, 1512400)});
    same("both quoted");
    quote({TRoadFixture::Item(1, 1, 10890)});
    // USDJPY positions converted through EURUSD must move even though USDJPY itself is not quoted.
    same("EURUSD only: the USDJPY positions converted through it move too");
    // A price batch moves USDJPY outside any quote batch; the next batch quotes EURUSD alone.
    TIPString prices;
    prices.AddDateTime(T0);
    prices.AddByte(1);
    prices.AddByte(5);
    prices.AddCurr(1400000);
    prices.AddByte(2);
    prices.AddCurr(1400100);
    prices.AddCurr(1399900);
    // Moves USDJPY through a message 17 price batch, outside any quote batch.
    fx.Router.OnPriceBatch(prices);
    quote({TRoadFixture::Item(1, 1, 10870)});
    same("after a price batch");
    // A batch whose last item is cut short: it reads as zeros, and still counts as applied.
    TIPString cut = TRoadFixture::Body(QuoteBatchMessage(T0, {TRoadFixture::Item(1, 5, 1401000)}));
    // An extra item with only market, id and bid; the rest of it reads as zeros and the batch
    // still counts as applied.
    cut.AddByte(1);
    cut.AddByte(1);
    cut.AddCurr(10880);
    fx.Router.OnQuoteBatch(cut);
    quote({TRoadFixture::Item(0, 1, 10852)});
    same("after a batch with a cut item");
    // The tables sent again put other symbols in the same places.
    TIPString tables = SymbolTablesMessage();
    tables.ReadByte();
    // The same tables read again, so the symbols are set up anew in the same places.
    fx.Quotes.ReadSymbols(tables);
    quote({TRoadFixture::Item(2, 3, 2251600)});
    same("after the tables came again");
    // Sent again with the two symbols' ids swapped: the same items now quote the other symbol.
    fx.Quotes.ReadSymbols(TablesWithIds({{"EURUSD", 5}, {"USDJPY", 1}}));
    quote({TRoadFixture::Item(1, 5, 10861)});
    same("ids swapped");
    quote({TRoadFixture::Item(1, 1, 1512600)});
    same("ids swapped: USDJPY by its new id");
    // EURUSD twice and USDJPY, its conversion symbol, in one batch.
    quote({TRoadFixture::Item(1, 5, 10865), TRoadFixture::Item(1, 1, 1512700), TRoadFixture::Item(1, 5, 10866)});
    same("a symbol twice and its conversion symbol in one batch");
    QuoteManager = nullptr;
}
