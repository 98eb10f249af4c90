// The market data facade over the composite, FX and CFD tables: symbol tables from the broker's own
// messages, their files, quotes and prices, lookups, specifications, breaks, holidays and capacities.
#include "platform/BreakTime.h"
#include "market/CFDManager.h"
#include "market/CMPManager.h"
#include "platform/QuoteBatch.h"
#include "market/QuoteManager.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/MarketHostDouble.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

// An item of message 16 whose bid is also its tick high and low, two price steps of spread.
void AddQuoteItem(TIPString& msg, unsigned char market, unsigned char id, Currency bid)
{
    msg.AddByte(market);
    msg.AddByte(id);
    msg.AddCurr(bid);
    msg.AddCurr(bid);
    msg.AddCurr(bid);
    msg.AddByte(2);
}

constexpr Currency C(double units)
{
    return static_cast<Currency>(units * 10000 + (units < 0 ? -0.5 : 0.5));
}

TBrokerSymbol Sym(unsigned char market, const char* name, unsigned char id, int digits)
{
    TBrokerSymbol s;
    s.Market = market;
    s.Name = name;
    s.Id = id;
    s.Digits = digits;
    s.FileName = AnsiString(name) + "_F";
    s.Description = AnsiString("about ") + name;
    s.DBCSymbol = AnsiString(name) + ".D";
    return s;
}

class QuoteManagerTest : public ::testing::Test
{
protected:
    TTempHome Home;
    TMarketHostDouble Host;
    TQuoteManager Qm{nullptr, Home.Path(), &Host};

    void LoadTables(const QList<TBrokerSymbol>& symbols = BrokerSymbols())
    {
        TIPString msg = SymbolTablesMessage(symbols);
        msg.ReadByte(); // the code
        Qm.ReadSymbols(msg);
    }
    // One quote item in a batch of its own.
    TQuote* Quote(unsigned char market, unsigned char id, Currency bid, Currency high, Currency low, int spread,
                  TDateTime time = 46000.5)
    {
        TQuote* last = nullptr;
        TIPString msg = QuoteBatchMessage(time, {{market, id, bid, high, low, spread}});
        msg.ReadByte();
        Qm.ReadQuoteBatch(msg, [&](TQuote& q) { last = &q; });
        return last;
    }
    QByteArray FileBytes(const char* name)
    {
        QByteArray bytes;
        ReadFileWhole(Home.File(name), bytes);
        return bytes;
    }
};

TEST_F(QuoteManagerTest, LoginMessageFillsTheThreeTablesAndTheirFiles)
{
    TIPString login = LoginAcceptedMessage("Trading;DDE;", EncodeDateTime(2026, 12, 12, 10, 0, 0));
    ASSERT_EQ(login.ReadByte(), 1);
    login.ReadString();
    login.ReadDateTime();
    Qm.ReadSymbols(login);

    EXPECT_EQ(Qm.CMPManager->LastIndex, 1);
    EXPECT_EQ(Qm.FXManager->LastIndex, 2);
    EXPECT_EQ(Qm.CFDManager->LastIndex, 1);
    for (const TBrokerSymbol& s : BrokerSymbols()) {
        SCOPED_TRACE(s.Name.constData());
        EXPECT_TRUE(Qm.IsSymbol(s.Market, s.Name));
        EXPECT_EQ(Qm.GetId(s.Market, s.Name), s.Id);
        EXPECT_EQ(Qm.GetDigits(s.Market, s.Name), s.Digits);
        EXPECT_EQ(Qm.GetFileName(s.Market, s.Name), s.FileName);
        EXPECT_EQ(Qm.GetDescription(s.Market, s.Name), s.Description);
        EXPECT_EQ(Qm.GetDBCSymbol(s.Market, s.Name), s.DBCSymbol);
        EXPECT_EQ(Qm.GetExportParam1(s.Market, s.Name), s.ExportParam1);
        EXPECT_EQ(Qm.GetExportParam2(s.Market, s.Name), s.ExportParam2);
        EXPECT_EQ(Qm.GetBid(s.Market, s.Name), s.Bid);
        EXPECT_EQ(Qm.GetAsk(s.Market, s.Name), s.Ask);
        EXPECT_EQ(Qm.GetNameById(s.Market, s.Id), s.Name);
        EXPECT_EQ(Qm.GetMarket(s.Name), s.Market);
    }
    // The snapshot knows its symbol from the table on.
    const auto& rec = Qm.CFDManager->Items[0];
    EXPECT_EQ(rec.Snapshot.Market, 2);
    EXPECT_EQ(rec.Snapshot.Symbol, "IBM");
    EXPECT_EQ(rec.Snapshot.Digits, 2);

    // cmp.dat: per record String name, Int digits, Int id, Byte chart flag, String file name.
    TIPString expected;
    for (const TBrokerSymbol& s : BrokerSymbols())
        if (s.Market == 0) {
            expected.AddString(s.Name);
            expected.AddInt(s.Digits);
            expected.AddInt(s.Id);
            expected.AddByte(1);
            expected.AddString(s.FileName);
        }
    EXPECT_EQ(FileBytes("cmp.dat"), expected.Body());
    EXPECT_FALSE(FileBytes("fx.dat").isEmpty());
    EXPECT_FALSE(FileBytes("cfd.dat").isEmpty());

    // The next start, offline: the tables come back from the files and are written back byte for byte.
    const QByteArray cmp = FileBytes("cmp.dat"), fx = FileBytes("fx.dat"), cfd = FileBytes("cfd.dat");
    TTempHome other;
    for (const char* name : {"cmp.dat", "fx.dat", "cfd.dat"})
        WriteFileWhole(other.File(name), FileBytes(name));
    TQuoteManager offline(nullptr, other.Path());
    offline.LoadFromFile();
    EXPECT_EQ(offline.GetFileName(2, "IBM"), "IBM_US");
    EXPECT_EQ(offline.GetId(1, "GDUSD"), 7);
    EXPECT_TRUE(offline.HasChart(0, "EURUSDCMP"));
    EXPECT_EQ(offline.GetBid(1, "EURUSD"), 0); // prices wait for the server
    // A quote on the tables of the files names its symbol as on tables from the server.
    TIPString item;
    item.AddCurr(12000);
    item.AddCurr(12010);
    item.AddCurr(11990);
    item.AddByte(3);
    const TQuote* quote = offline.UpdateQuote(1, 7, &item, 0);
    ASSERT_NE(quote, nullptr);
    EXPECT_EQ(quote->Symbol, "GDUSD");
    EXPECT_EQ(quote->Market, 1);
    offline.CMPManager->SaveToFile();
    offline.FXManager->SaveToFile();
    offline.CFDManager->SaveToFile();
    QByteArray again;
    ReadFileWhole(other.File("cmp.dat"), again);
    EXPECT_EQ(again, cmp);
    ReadFileWhole(other.File("fx.dat"), again);
    EXPECT_EQ(again, fx);
    ReadFileWhole(other.File("cfd.dat"), again);
    EXPECT_EQ(again, cfd);
}

TEST_F(QuoteManagerTest, TableStreamEdges)
{
    // A market byte outside 0..5 stands alone; the next byte is the next market byte.
    TIPString stream;
    stream.AddByte(7);
    AppendSymbolTables(stream, {Sym(1, "EURUSD", 1, 4)});
    Qm.ReadSymbols(stream);
    EXPECT_TRUE(Qm.IsSymbol(1, "EURUSD"));

    // A market without a block keeps its table; a count of 0 empties it and its file.
    LoadTables();
    TIPString empty;
    empty.AddByte(0);
    empty.AddByte(0);
    Qm.ReadSymbols(empty);
    EXPECT_EQ(Qm.CMPManager->LastIndex, -1);
    EXPECT_TRUE(FileBytes("cmp.dat").isEmpty());
    EXPECT_EQ(Qm.FXManager->LastIndex, 2);

    // A table cut short keeps the records read before the cut and reports the fault.
    TIPString cut;
    AppendSymbolTables(cut, {Sym(2, "AAA", 1, 2), Sym(2, "BBB", 2, 2)});
    TIPString shortMsg(cut.Body().left(cut.Body().size() - 8));
    EXPECT_THROW(Qm.ReadSymbols(shortMsg), EIPStringError);
    EXPECT_EQ(Qm.CFDManager->LastIndex, 0);
    EXPECT_TRUE(Qm.IsSymbol(2, "AAA"));
    EXPECT_FALSE(Qm.IsSymbol(2, "BBB"));
}

TEST_F(QuoteManagerTest, AskIsTheBidMovedBySpreadSteps)
{
    struct Case
    {
        const char* Fault;
        int Digits;
        Currency Bid;
        int Spread;
        Currency Ask;
    } cases[] = {
        {"four decimals", 4, C(1.2), 3, C(1.2003)},
        {"no decimals steps by one unit", 0, C(12), 3, C(15)},
        {"five decimals round the step to 0", 5, C(1.2), 3, C(1.2)},
        {"byte 200 is 56 steps down", 4, C(1.2), 200, C(1.2) - 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fault);
        LoadTables({Sym(0, "S", 9, c.Digits)});
        TQuote* q = Quote(0, 9, c.Bid, c.Bid, c.Bid, c.Spread);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->Ask, c.Ask);
        EXPECT_EQ(Qm.GetAsk(0, "S"), c.Ask);
    }
}

TEST_F(QuoteManagerTest, SnapshotIsFilledForEachMarket)
{
    LoadTables();
    const TDateTime t = EncodeDateTime(2026, 12, 12, 10, 1, 2);
    for (unsigned char market = 0; market <= 2; ++market) {
        SCOPED_TRACE(int(market));
        const unsigned char id = market == 2 ? 3 : 1;
        TQuote* q = Quote(market, id, C(2.5), C(2.6), C(2.4), 1, t);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->Market, market);
        EXPECT_EQ(q->Symbol, Qm.GetNameById(market, id));
        EXPECT_EQ(q->Bid, C(2.5));
        EXPECT_EQ(q->Last, C(2.5));
        EXPECT_GT(q->Ask, q->Bid);
        EXPECT_EQ(q->TickHigh, C(2.6));
        EXPECT_EQ(q->TickLow, C(2.4));
        EXPECT_EQ(q->Time, t);
    }
}

TEST_F(QuoteManagerTest, DayHighRisesAndTheFirstPriceSetsTheLow)
{
    TBrokerSymbol s = Sym(1, "EURUSD", 1, 4);
    LoadTables({s}); // high and low 0: none yet
    Quote(1, 1, C(1.1), 0, 0, 0);
    auto& rec = Qm.FXManager->Items[0];
    EXPECT_EQ(rec.High, C(1.1));
    EXPECT_EQ(rec.Low, C(1.1));
    Quote(1, 1, C(1.05), 0, 0, 0);
    Quote(1, 1, C(1.2), 0, 0, 0);
    EXPECT_EQ(rec.High, C(1.2));
    EXPECT_EQ(rec.Low, C(1.05));
    // A bid of 0 is no price: the day's low stays, also after the next real bid.
    Quote(1, 1, 0, 0, 0, 0);
    Quote(1, 1, C(1.15), 0, 0, 0);
    EXPECT_EQ(rec.Low, C(1.05));
    // Below zero is a price like any other.
    Quote(1, 1, C(-0.5), 0, 0, 0);
    EXPECT_EQ(rec.Low, C(-0.5));
}

TEST_F(QuoteManagerTest, UnknownSymbolSkipsItsItemAndTheBatchGoesOn)
{
    LoadTables();
    TIPString msg;
    msg.AddDateTime(46000.25);
    auto item = [&](unsigned char market, unsigned char id, Currency bid) { AddQuoteItem(msg, market, id, bid); };
    item(0, 99, C(9)); // not in the composite table
    item(1, 1, C(1.3));
    // A futures item: no table here, but its layout (last, tick high, tick low) is known.
    msg.AddByte(3);
    msg.AddByte(4);
    msg.AddCurr(C(100));
    msg.AddCurr(C(101));
    msg.AddCurr(C(99));
    item(2, 4, C(50));
    msg.AddByte(9); // no market: nothing after it can be read
    msg.AddByte(1);
    item(0, 1, C(7));

    QList<AnsiString> updated;
    Qm.ReadQuoteBatch(msg, [&](TQuote& q) { updated.append(q.Symbol); });
    EXPECT_EQ(updated, (QList<AnsiString>{"EURUSD", "MSFT"}));
    EXPECT_EQ(Qm.GetBid(0, "EURUSDCMP"), BrokerSymbols()[0].Bid);

    // The single-item entry: null for an unknown id and for a market outside the routing.
    TIPString one;
    one.AddCurr(1);
    one.AddCurr(1);
    one.AddCurr(1);
    one.AddByte(0);
    EXPECT_EQ(Qm.UpdateQuote(0, 99, &one, 1), nullptr);
    EXPECT_TRUE(one.IsEmpty());
    TIPString other(AnsiString("xyz"));
    EXPECT_EQ(Qm.UpdateQuote(200, 1, &other, 1), nullptr);
    EXPECT_EQ(other.Length(), 3);
}

TEST_F(QuoteManagerTest, ABatchListsEveryItemAsItLeftItsSymbol)
{
    LoadTables();
    TIPString msg;
    auto item = [&](unsigned char market, unsigned char id, Currency bid) { AddQuoteItem(msg, market, id, bid); };
    // EURUSD three times, with a composite symbol and an unknown id between.
    item(1, 1, C(1.1));
    item(0, 1, C(1.05));
    item(1, 1, C(1.2));
    item(1, 99, C(9));
    item(1, 1, C(1.3));
    TQuoteBatch batch;
    EXPECT_TRUE(Qm.ReadQuoteItems(msg, 46000.25, batch));
    ASSERT_EQ(batch.Count(), 4u);
    std::vector<std::pair<AnsiString, Currency>> seen;
    for (const TQuote& q : batch)
        seen.emplace_back(q.Symbol, q.Bid);
    EXPECT_EQ(seen, (std::vector<std::pair<AnsiString, Currency>>{
                        {"EURUSD", C(1.1)}, {"EURUSDCMP", C(1.05)}, {"EURUSD", C(1.2)}, {"EURUSD", C(1.3)}}));
    // The last item of a symbol is its record's own snapshot.
    const TQuote& snapshot = Qm.FXManager->Items[Qm.FXManager->FindById(1)].Snapshot;
    EXPECT_EQ(&batch[3], &snapshot);
    EXPECT_NE(&batch[0], &snapshot);
    EXPECT_EQ(batch[0].Ask, C(1.1002));

    // The next batch starts empty; one ending in an unknown market keeps what came before it.
    msg.Clear();
    item(1, 1, C(1.4));
    msg.AddByte(9);
    msg.AddByte(1);
    EXPECT_FALSE(Qm.ReadQuoteItems(msg, 46000.5, batch));
    ASSERT_EQ(batch.Count(), 1u);
    EXPECT_EQ(&batch[0], &snapshot);
    EXPECT_EQ(batch[0].Bid, C(1.4));
}

TEST_F(QuoteManagerTest, PriceItemsChangePricesButNotTheSnapshot)
{
    LoadTables();
    Quote(1, 1, C(1.1), C(1.1), C(1.1), 0, 46000.1);
    TIPString msg;
    msg.AddDateTime(46000.9);
    msg.AddByte(1);
    msg.AddByte(1);
    msg.AddCurr(C(1.5));
    msg.AddByte(2);
    msg.AddCurr(C(1.6));
    msg.AddCurr(C(1.4));
    msg.AddByte(0); // unknown id: skipped, the batch goes on
    msg.AddByte(77);
    msg.AddCurr(1);
    msg.AddByte(0);
    msg.AddCurr(1);
    msg.AddCurr(1);
    msg.AddByte(2);
    msg.AddByte(3);
    msg.AddCurr(C(30));
    msg.AddByte(0);
    msg.AddCurr(C(31));
    msg.AddCurr(C(29));
    QList<AnsiString> names;
    Qm.ReadPriceBatch(msg, [&](unsigned char, const AnsiString& name) { names.append(name); });
    EXPECT_EQ(names, (QList<AnsiString>{"EURUSD", "IBM"}));
    const auto& rec = Qm.FXManager->Items[0];
    EXPECT_EQ(rec.Bid, C(1.5));
    EXPECT_EQ(rec.Ask, C(1.5002));
    EXPECT_EQ(rec.High, C(1.6));
    EXPECT_EQ(rec.Low, C(1.4));
    EXPECT_EQ(rec.Snapshot.Bid, C(1.1));
    EXPECT_EQ(rec.LastTime, 46000.1);
    TIPString none(AnsiString("abc"));
    EXPECT_EQ(Qm.SetPrices(8, 1, &none, 0), "0");
    EXPECT_EQ(none.Length(), 3);
}

TEST_F(QuoteManagerTest, DdeItemsCarryTheCurrentValues)
{
    LoadTables();
    // CMP and FX items are named after the symbol, CFD items after the file name.
    EXPECT_NE(Host.Conv.FindItem("EURUSDCMPBID"), nullptr);
    EXPECT_NE(Host.Conv.FindItem("GDUSDASK"), nullptr);
    EXPECT_NE(Host.Conv.FindItem("IBM_USBID"), nullptr);
    EXPECT_EQ(Host.Conv.FindItem("IBMBID"), nullptr);
    EXPECT_EQ(Host.Conv.ItemCount(), 14);
    EXPECT_EQ(Host.Tables->Slots[2][3].Bid, Host.Conv.FindItem("IBM_USBID"));

    Quote(1, 1, C(1.25), 0, 0, 3);
    EXPECT_EQ(Host.Conv.ItemText("EURUSDBID"), "1.25");
    EXPECT_EQ(Host.Conv.ItemText("EURUSDASK"), "1.2503");
    Quote(2, 3, C(225), 0, 0, 10);
    EXPECT_EQ(Host.Conv.ItemText("IBM_USBID"), "225");
    EXPECT_EQ(Host.Conv.ItemText("IBM_USASK"), "225.1");

    Host.Dde = false; // without the service the items keep their texts
    Quote(1, 1, C(1.3), 0, 0, 3);
    EXPECT_EQ(Host.Conv.ItemText("EURUSDBID"), "1.25");

    // A second table in the same login leaves one pair per symbol; a disconnect frees them all.
    LoadTables();
    EXPECT_EQ(Host.Conv.ItemCount(), 14);
    Qm.FreeDdeItems();
    EXPECT_EQ(Host.Conv.ItemCount(), 0);
    EXPECT_EQ(Host.Tables->Slots[1][1].Bid, nullptr);
    EXPECT_TRUE(Qm.IsSymbol(1, "EURUSD")); // the tables stay
}

TEST_F(QuoteManagerTest, FixedAnswersForMarketsWithoutATable)
{
    LoadTables();
    for (unsigned char market : {6, 200}) {
        SCOPED_TRACE(int(market));
        EXPECT_FALSE(Qm.IsSymbol(market, "EURUSD"));
        EXPECT_EQ(Qm.GetBid(market, "EURUSD"), 0);
        EXPECT_EQ(Qm.GetFileName(market, "EURUSD"), "0");
        EXPECT_EQ(Qm.GetDBCSymbol(market, "EURUSD"), "0");
        EXPECT_EQ(Qm.GetDescription(market, "EURUSD"), "0");
        EXPECT_EQ(Qm.GetNameById(market, 1), "0");
        EXPECT_EQ(Qm.GetId(market, "EURUSD"), 0);
        EXPECT_EQ(Qm.GetDigits(market, "EURUSD"), 0);
        EXPECT_FALSE(Qm.HasChart(market, "EURUSD"));
        EXPECT_EQ(Qm.GetSymbolList(market).Body(), "0");
        EXPECT_EQ(Qm.GetQuoteRows(market).Body(), "0");
        EXPECT_EQ(Qm.GetNameList(market).Body(), "0");
        EXPECT_EQ(Qm.GetSpecification(market, "EURUSD").Body(), "0");
        std::vector<AnsiString> names{"kept"};
        Qm.GetNames(market, names);
        EXPECT_EQ(names.size(), 1u);
        TBreakTimeInf breaks;
        Qm.GetBreakTimes(market, "EURUSD", &breaks);
        Qm.GetHolidays(market, "EURUSD", &breaks);
        EXPECT_TRUE(breaks.Breaks.empty());
    }
    // Names in the tables answer for their own market only; a missing name answers 0 or empty.
    EXPECT_EQ(Qm.GetNameById(0, 99), "");
    EXPECT_EQ(Qm.GetFileName(0, "eurusdcmp"), ""); // case matters
    EXPECT_EQ(Qm.GetMarket("NOSUCH"), mkCMP);
    EXPECT_EQ(Qm.GetNameByCode(2, "IBM"), "0");

    const char* names[] = {"FOREX", "FOREX", "CFD", "FUTURES", "INF", "0", "0"};
    for (unsigned char m = 0; m < 7; ++m)
        EXPECT_EQ(Qm.GetMarketName(m), names[m]);
    EXPECT_EQ(Qm.GetSectorName(0), "Currencies");
    EXPECT_EQ(Qm.GetSectorName(8), "Wood and Rubber");
    EXPECT_EQ(Qm.GetSectorName(9), "");
}

TEST_F(QuoteManagerTest, ListsInTableOrder)
{
    LoadTables();
    TIPString list = Qm.GetSymbolList(1);
    EXPECT_EQ(list.ReadInt(), 2);
    EXPECT_EQ(list.ReadString(), "EURUSD");
    EXPECT_EQ(list.ReadByte(), 1);
    EXPECT_EQ(list.ReadByte(), 1);
    EXPECT_EQ(list.ReadString(), "USDJPY");

    std::vector<AnsiString> names(5, "x");
    Qm.GetNames(2, names);
    EXPECT_EQ(names, (std::vector<AnsiString>{"IBM", "MSFT"}));

    std::vector<AnsiString> sorted{"ZZZ", "EURUSD"};
    Qm.GetSortedNames(1, sorted);
    EXPECT_EQ(sorted, (std::vector<AnsiString>{"EURUSD", "EURUSD", "GDUSD", "USDJPY", "ZZZ"}));
    std::vector<AnsiString> only{"b", "B", "a"};
    Qm.GetSortedNames(9, only);
    EXPECT_EQ(only, (std::vector<AnsiString>{"B", "a", "b"})); // byte-wise

    // Quote rows: CFD rows end with the description, the others do not.
    Quote(2, 3, C(225.5), 0, 0, 1, EncodeDateTime(2026, 12, 12, 9, 31, 5));
    TIPString rows = Qm.GetQuoteRows(2);
    EXPECT_EQ(rows.ReadInt(), 1);
    EXPECT_EQ(rows.ReadByte(), 1);  // chart flag
    EXPECT_EQ(rows.ReadByte(), 3);  // id
    EXPECT_EQ(rows.ReadByte(), 1);  // has prices
    EXPECT_EQ(rows.ReadString(), "IBM");
    EXPECT_EQ(rows.ReadString(), "225.50");
    EXPECT_EQ(rows.ReadString(), "225.51");
    rows.ReadString();
    rows.ReadString();
    EXPECT_EQ(rows.ReadString(), "09:31:05");
    EXPECT_EQ(rows.ReadString(), "International Business Machines");
    EXPECT_EQ(rows.ReadByte(), 1); // next row
    TIPString fxRows = Qm.GetQuoteRows(0);
    fxRows.ReadInt();
    for (int i = 0; i < 3; ++i)
        fxRows.ReadByte();
    for (int i = 0; i < 6; ++i)
        fxRows.ReadString();
    EXPECT_EQ(fxRows.ReadByte(), 1); // straight into the second row's chart flag
    EXPECT_EQ(fxRows.ReadByte(), 2);
}

TEST_F(QuoteManagerTest, SubscriptionOfEverySymbol)
{
    TIPString none;
    Qm.WriteSubscription(&none);
    EXPECT_EQ(none.ReadInt(), -1);
    EXPECT_TRUE(none.IsEmpty());

    LoadTables();
    TIPString all;
    Qm.WriteSubscription(&all);
    EXPECT_EQ(all.ReadInt(), 6);
    QList<QPair<int, int>> pairs;
    while (!all.IsEmpty()) {
        const int market = all.ReadByte();
        pairs.append({market, all.ReadByte()});
    }
    EXPECT_EQ(pairs, (QList<QPair<int, int>>{{0, 1}, {0, 2}, {1, 1}, {1, 5}, {1, 7}, {2, 3}, {2, 4}}));
}

TEST_F(QuoteManagerTest, SpecificationFigures)
{
    TBrokerSymbol fx = Sym(1, "EURUSD", 1, 4);
    fx.Bid = C(1.2345);
    fx.Ask = C(1.2348);
    fx.High = C(1.25);
    fx.Low = C(1.2);
    fx.PrevClose = C(1.2);
    fx.LastTime = EncodeDateTime(2026, 12, 12, 8, 0, 0);
    TBrokerSymbol gold = Sym(1, "GDUSD", 2, 1);
    gold.Ask = C(123.5);
    gold.PrevClose = C(2);
    TBrokerSymbol cfd = Sym(2, "IBM", 3, 2);
    cfd.OpenTime = EncodeTime(9, 30, 0);
    cfd.CloseTime = EncodeTime(16, 0, 0);
    TBrokerSymbol cmpGold = Sym(0, "GDUSDCMP", 4, 2);
    TBrokerSymbol cmpFx = Sym(0, "GDUSD", 5, 2); // not a metal name in the composite market
    LoadTables({fx, gold, cfd, cmpGold, cmpFx});

    TIPString s = Qm.GetSpecification(1, "EURUSD");
    EXPECT_EQ(s.ReadInt(), 4);
    EXPECT_EQ(s.ReadString(), "1.2345 / 48");
    EXPECT_EQ(s.ReadCurr(), C(1.25));
    EXPECT_EQ(s.ReadCurr(), C(1.2));
    EXPECT_EQ(s.ReadCurr(), C(0.0345));
    EXPECT_EQ(s.ReadCurr(), C(2.79)); // 2.7946...% cut to two decimals
    EXPECT_EQ(s.ReadDateTime(), fx.LastTime);
    EXPECT_EQ(s.ReadString(), "EURUSD.D");
    EXPECT_EQ(s.ReadString(), "Mn(00:15)-Fr(22:00)");
    EXPECT_EQ(s.ReadString(), "about EURUSD");
    EXPECT_EQ(s.ReadCurr(), C(1.2345));
    EXPECT_EQ(s.ReadCurr(), C(1.2348));
    EXPECT_TRUE(s.IsEmpty());

    TIPString g = Qm.GetSpecification(1, "GDUSD");
    g.ReadInt();
    EXPECT_EQ(g.ReadString(), "0.0 / 5"); // the separator in front of the tail goes
    g.ReadCurr();
    g.ReadCurr();
    EXPECT_EQ(g.ReadCurr(), -C(2)); // bid 0: change is minus the previous close
    EXPECT_EQ(g.ReadCurr(), 0);     // and no percent
    g.ReadDateTime();
    g.ReadString();
    EXPECT_EQ(g.ReadString(), "Mn-Fr (02:00-20:00)");

    auto hours = [&](unsigned char market, const char* name) {
        TIPString figures = Qm.GetSpecification(market, name);
        figures.ReadInt();
        figures.ReadString();
        for (int i = 0; i < 4; ++i)
            figures.ReadCurr();
        figures.ReadDateTime();
        figures.ReadString();
        return figures.ReadString();
    };
    EXPECT_EQ(hours(2, "IBM"), "09:30-16:00");
    Host.Hours = 3; // the HourOffset setting shifts the shown hours
    EXPECT_EQ(hours(2, "IBM"), "12:30-19:00");
    Host.Hours = 0;
    EXPECT_EQ(hours(0, "GDUSDCMP"), "Mn-Fr (02:00-20:00)");
    EXPECT_EQ(hours(0, "GDUSD"), "Mn(00:15)-Fr(22:00)");
    EXPECT_TRUE(Qm.GetSpecification(1, "NOSUCH").IsEmpty());
}

TEST_F(QuoteManagerTest, SpecificationChangeOfExtremePricesIsNotWrapped)
{
    // Prices far apart on either side of zero: their difference does not fit 64 bits.
    TBrokerSymbol s = Sym(1, "EURUSD", 1, 4);
    s.Bid = 5'000'000'000'000'000'000;
    s.PrevClose = -5'000'000'000'000'000'000;
    LoadTables({s});
    ASSERT_EQ(Qm.GetBid(1, "EURUSD"), s.Bid);
    ASSERT_EQ(Qm.FXManager->Items[0].PrevClose, s.PrevClose);
    TIPString figures = Qm.GetSpecification(1, "EURUSD");
    figures.ReadInt();
    figures.ReadString();
    figures.ReadCurr();
    figures.ReadCurr();
    EXPECT_EQ(figures.ReadCurr(), std::numeric_limits<Currency>::max()); // the change, held at the top
    EXPECT_EQ(figures.ReadCurr(), C(200));                               // twice the bid: 200.00%
}

TEST_F(QuoteManagerTest, BreakTimesAndHolidays)
{
    TBrokerSymbol fx = Sym(1, "EURUSD", 1, 4);
    fx.OpenTime = EncodeTime(0, 15, 0);
    fx.CloseTime = EncodeTime(22, 0, 0);
    TBrokerSymbol twin = fx; // a second record of the same name
    twin.Id = 2;
    LoadTables({fx, twin, Sym(2, "IBM", 3, 2)});

    TBreakTimeInf breaks;
    Qm.GetBreakTimes(1, "EURUSD", &breaks);
    ASSERT_EQ(breaks.Breaks.size(), 5u);
    EXPECT_EQ(breaks.Breaks[0].DayOfWeek, 7);
    EXPECT_EQ(breaks.Breaks[1].To, TCandleTime(21, 0));
    EXPECT_EQ(breaks.Breaks[2].DayOfWeek, 6);
    EXPECT_EQ(breaks.Breaks[3].To, TCandleTime(0, 15));
    EXPECT_EQ(breaks.Breaks[4].From, TCandleTime(22, 0));
    TBreakTimeInf weekend;
    Qm.GetBreakTimes(1, "NOSUCH", &weekend);
    EXPECT_EQ(weekend.Breaks.size(), 3u);

    // Lookups take the first record of a name, the symbol details text (GetSpecification) lists every one of them.
    TIPString both = Qm.GetSpecification(1, "EURUSD");
    for (int record = 0; record < 2; ++record) {
        SCOPED_TRACE(record);
        EXPECT_EQ(both.ReadInt(), 4);
        both.ReadString();
        for (int i = 0; i < 4; ++i)
            both.ReadCurr();
        both.ReadDateTime();
        EXPECT_EQ(both.ReadString(), "EURUSD.D");
        both.ReadString();
        both.ReadString();
        both.ReadCurr();
        both.ReadCurr();
    }
    EXPECT_TRUE(both.IsEmpty());
    EXPECT_EQ(Qm.GetId(1, "EURUSD"), 1);

    // List: id, name, from, to, then the CMP, FX, CFD, FUT and INF lists.
    const TDateTime from = EncodeDateTime(2026, 12, 25, 0, 0, 0), to = EncodeDateTime(2026, 12, 26, 0, 0, 0);
    auto holiday = [&](TIPString& list, int id, const char* fxList, const char* cfdList, TDateTime f, TDateTime t) {
        list.AddInt(id);
        list.AddString("Christmas");
        list.AddDateTime(f);
        list.AddDateTime(t);
        list.AddString("");
        list.AddString(fxList);
        list.AddString(cfdList);
        list.AddString("");
        list.AddString("");
    };
    TIPString list;
    list.AddInt(1);
    holiday(list, 5, "NOSUCH;EURUSD;", "IBM", from, to); // no final ";" after IBM: ignored
    holiday(list, 5, "EURUSD;", "", from, to + 1);        // the same id again: updated
    Qm.UpdateHolidays(list);
    const auto& rec = Qm.FXManager->Items[0];
    ASSERT_EQ(rec.HolidayLast, 0);
    EXPECT_EQ(rec.Holidays[0].To, to + 1);
    EXPECT_EQ(Qm.FXManager->Items[1].HolidayLast, -1); // the first record of the name only
    EXPECT_EQ(Qm.CFDManager->Items[0].HolidayLast, -1);

    TBreakTimeInf days;
    Qm.GetHolidays(1, "EURUSD", &days);
    ASSERT_EQ(days.Breaks.size(), 1u);
    EXPECT_EQ(days.Breaks[0].From, TCandleTime(from));
    EXPECT_EQ(days.Breaks[0].To, TCandleTime(to + 1));

    // A deleted holiday (both dates 0) stays but adds no break.
    TIPString deleted;
    deleted.AddInt(0);
    holiday(deleted, 5, "EURUSD;", "", 0, 0);
    Qm.UpdateHolidays(deleted);
    TBreakTimeInf none;
    Qm.GetHolidays(1, "EURUSD", &none);
    EXPECT_TRUE(none.Breaks.empty());
    EXPECT_EQ(rec.HolidayLast, 0);

    // A damaged list (a file cut in the middle of a name) applies what comes before the damage.
    TIPString damaged;
    damaged.AddInt(1);
    holiday(damaged, 6, "EURUSD;", "", from, to);
    TIPString tail;
    tail.AddInt(7);
    tail.AddString("New Year");
    TIPString cutList(damaged.Body() + tail.Body().left(tail.Body().size() - 3));
    EXPECT_NO_THROW(Qm.UpdateHolidays(cutList));
    EXPECT_EQ(rec.HolidayLast, 1);
    ASSERT_FALSE(Host.LogLines.isEmpty());
    EXPECT_EQ(Host.LogLines.back(), "Holiday list cut short");
}

TEST_F(QuoteManagerTest, FullStoresDropWhatDoesNotFitAndSayWhy)
{
    // A CFD symbol keeps 100 holidays, a composite one 150.
    LoadTables({Sym(0, "EURUSDCMP", 1, 4), Sym(2, "IBM", 3, 2)});
    TIPString list;
    list.AddInt(199);
    for (int id = 0; id < 200; ++id) {
        list.AddInt(id);
        list.AddString("h");
        list.AddDateTime(40000 + id);
        list.AddDateTime(40001 + id);
        list.AddString("EURUSDCMP;");
        list.AddString("");
        list.AddString("IBM;");
        list.AddString("");
        list.AddString("");
    }
    Qm.UpdateHolidays(list);
    EXPECT_EQ(Qm.CMPManager->Items[0].HolidayLast, 149);
    EXPECT_EQ(Qm.CFDManager->Items[0].HolidayLast, 99);
    EXPECT_EQ(Qm.CFDManager->Items[0].Holidays[99].Id, 99);
    EXPECT_EQ(Host.LogLines.size(), 150); // 50 + 100 dropped, one line each

    // An instrument file of 257 records: the 257th is dropped, nothing is written past the table.
    TIPString body;
    for (int i = 0; i < 257; ++i) {
        body.AddString("S" + AnsiString::number(i));
        body.AddInt(2);
        body.AddInt(i % 256);
        body.AddByte(1);
        body.AddString("F");
    }
    WriteFileWhole(Home.File("fx.dat"), body.Body());
    Host.LogLines.clear();
    Qm.LoadFromFile();
    EXPECT_EQ(Qm.FXManager->LastIndex, 255);
    EXPECT_EQ(Qm.FXManager->Items[255].Name, "S255");
    EXPECT_FALSE(Qm.IsSymbol(1, "S256"));
    EXPECT_EQ(Host.LogLines.size(), 1);

    // A truncated file keeps its whole records; the cut one is not part of the table.
    WriteFileWhole(Home.File("cfd.dat"), body.Body().left(40));
    Qm.LoadFromFile();
    EXPECT_GE(Qm.CFDManager->LastIndex, 0);
    EXPECT_LT(Qm.CFDManager->LastIndex, 5);
    const int last = Qm.CFDManager->LastIndex;
    EXPECT_EQ(Qm.CFDManager->Items[last].FileName, "F");

    // Missing files give empty tables.
    TTempHome empty;
    TQuoteManager fresh(nullptr, empty.Path());
    fresh.LoadFromFile();
    EXPECT_EQ(fresh.CMPManager->LastIndex, -1);
}

TEST_F(QuoteManagerTest, GarbageFromTheServerOrAFileNeverBreaksTheTables)
{
    // Random bodies (never a zero byte: the frame layer cuts there) through every reader of outside data.
    std::mt19937 random(20261212);
    for (int round = 0; round < 120; ++round) {
        if (round % 10 == 0)
            LoadTables();
        AnsiString bytes;
        const int length = 1 + static_cast<int>(random() % 300);
        for (int i = 0; i < length; ++i)
            bytes += static_cast<char>(1 + random() % 255);
        const TIPString body(bytes);
        try {
            Qm.ReadSymbols(body);
        } catch (const EIPStringError&) {
        }
        try {
            Qm.ReadQuoteBatch(body, nullptr);
        } catch (const EIPStringError&) {
        }
        try {
            Qm.ReadPriceBatch(body, nullptr);
        } catch (const EIPStringError&) {
        }
        Qm.UpdateHolidays(body);
        WriteFileWhole(Home.File("cfd.dat"), bytes);
        Qm.LoadFromFile();
        for (auto* manager : {static_cast<TInstrumentManager*>(Qm.CMPManager),
                              static_cast<TInstrumentManager*>(Qm.FXManager),
                              static_cast<TInstrumentManager*>(Qm.CFDManager)}) {
            ASSERT_GE(manager->LastIndex, -1);
            ASSERT_LT(manager->LastIndex, TInstrumentManager::Capacity);
            for (int i = 0; i <= manager->LastIndex; ++i)
                ASSERT_LT(manager->Items[i].HolidayLast, manager->HolidayCapacity());
        }
    }
}

TEST_F(QuoteManagerTest, ClearEmptiesTheTablesButKeepsTheRecords)
{
    LoadTables();
    Qm.Clear();
    EXPECT_FALSE(Qm.IsSymbol(1, "EURUSD"));
    EXPECT_EQ(Qm.GetSymbolList(1).ReadInt(), -1);
    EXPECT_EQ(Qm.FXManager->Items[0].Name, "EURUSD");
}

} // namespace
