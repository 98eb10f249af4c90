// Futures, index and option tables behind the facade: the broker's blocks of every market, sessions by the
// server's clock, the attribute messages, quotes, specifications, underlyings and the three files.
#include "market/CFDManager.h"
#include "market/FUTManager.h"
#include "market/INFManager.h"
#include "market/OPTManager.h"
#include "market/QuoteManager.h"
#include "platform/BreakTime.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/MarketHostDouble.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary home, a host double and a facade built without a quote server;
// Qm is declared after Home and Host, so both exist when it is constructed.
class FUTManagerTest : public ::testing::Test
{
protected:
    TTempHome Home;
    TMarketHostDouble Host;
    TQuoteManager Qm{nullptr, Home.Path(), &Host};
    TManualClock Clock;

    // The manual clock is installed for the test's length, so session checks read Clock.NowValue;
    // TearDown removes it before the fixture destroys Clock.
    void SetUp() override { SetAppClock(&Clock); }
    void TearDown() override { SetAppClock(nullptr); }

    // Messages 18 and 19 and the attributes, as the demo login serves them.
    void LoadAll()
    {
        // The first byte of each prepared message is its code and is read off here, because the
        // readers take the payload that follows it.
        TIPString tables = SymbolTablesMessage(AllBrokerSymbols());
        tables.ReadByte();
        Qm.ReadSymbols(tables);
        // Dispatches each attribute message by its code: 43 session flags, 97 option counts, 98
        // point values, and any other code the option flags.
        for (TIPString m : FuturesAttributeMessages()) {
            const unsigned char code = m.ReadByte();
            if (code == 43)
                Qm.ReadSessionFlags(m);
            else if (code == 97)
                Qm.ReadOptionCounts(m);
            else if (code == 98)
                Qm.ReadPointValues(m);
            else
                Qm.ReadOptionFlags(m);
        }
    }
    // Wraps one quote in a batch at the given time and returns the last quote the batch reported,
    // or nullptr when the callback never ran, as for an id the table lacks.
    TQuote* Quote(const TBrokerQuote& q, TDateTime time = 46000.5)
    {
        TQuote* last = nullptr;
        TIPString msg = QuoteBatchMessage(time, {q});
        msg.ReadByte();
        Qm.ReadQuoteBatch(msg, [&](TQuote& quote) { last = &quote; });
        return last;
    }
    // The read's result is not checked; callers compare the bytes themselves.
    QByteArray FileBytes(const QString& path)
    {
        QByteArray bytes;
        ReadFileWhole(path, bytes);
        return bytes;
    }
    // Builds an attribute body with no code byte, for the readers directly: 97 gives ints counting
    // up from value, 98 currencies counting up, other codes one byte 1, and 43 a second byte 1 per
    // entry. Attribute(97, 2, 40), for example, holds the ints 40 and 41.
    static TIPString Attribute(unsigned char code, int values, int value)
    {
        TIPString m;
        for (int i = 0; i < values; ++i) {
            if (code == 97)
                m.AddInt(value + i);
            else if (code == 98)
                m.AddCurr(value + i);
            else
                m.AddByte(1);
            if (code == 43)
                m.AddByte(1);
        }
        return m;
    }
};

TEST_F(FUTManagerTest, EveryMarketOfTheBrokerIsReadAndAnswersItsOwnLookups)
{
    // A futures block ahead of a CFD block no longer ends the message: the CFD table is read after it.
    QList<TBrokerSymbol> order;
    // Only the futures (market 3) go in the first block, so the CFD block comes after a futures
    // block in one message.
    for (const TBrokerSymbol& s : BrokerDerivatives())
        if (s.Market == 3)
            order.append(s);
    TIPString msg;
    // The blocks are appended with no leading code byte, so ReadSymbols gets the message as it
    // stands.
    AppendSymbolTables(msg, order);
    QList<TBrokerSymbol> cfds;
    for (const TBrokerSymbol& s : BrokerSymbols())
        if (s.Market == 2)
            cfds.append(s);
    AppendSymbolTables(msg, cfds);
    Qm.ReadSymbols(msg);
    // LastIndex is the index of the last record: 2 means three futures, 1 two CFDs.
    EXPECT_EQ(Qm.FUTManager->LastIndex, 2);
    EXPECT_EQ(Qm.CFDManager->LastIndex, 1);

    // The full load fills the index and option tables too: two indices, three options.
    LoadAll();
    EXPECT_EQ(Qm.INFManager->LastIndex, 1);
    EXPECT_EQ(Qm.OPTManager->LastIndex, 2);
    for (const TBrokerSymbol& s : BrokerDerivatives()) {
        SCOPED_TRACE(s.Name.constData());
        EXPECT_TRUE(Qm.IsSymbol(s.Market, s.Name));
        EXPECT_EQ(Qm.GetId(s.Market, s.Name), s.Id);
        EXPECT_EQ(Qm.GetNameById(s.Market, s.Id), s.Name);
        EXPECT_EQ(Qm.GetMarket(s.Name), s.Market);
        EXPECT_EQ(Qm.GetBid(s.Market, s.Name), s.Last); // last price for all three markets
        EXPECT_EQ(Qm.GetAsk(s.Market, s.Name), s.Last);
        // Options answer "0" for file name, description and specification body, and have no chart.
        if (s.Market == 5) {
            EXPECT_EQ(Qm.GetFileName(5, s.Name), "0");
            EXPECT_EQ(Qm.GetDescription(5, s.Name), "0");
            EXPECT_FALSE(Qm.HasChart(5, s.Name));
            EXPECT_EQ(Qm.GetSpecification(5, s.Name).Body(), "0");
        } else {
            EXPECT_EQ(Qm.GetFileName(s.Market, s.Name), s.FileName);
            EXPECT_EQ(Qm.GetDescription(s.Market, s.Name), s.Description);
            EXPECT_EQ(Qm.GetDigits(s.Market, s.Name), s.Digits);
            EXPECT_EQ(Qm.GetExportParam1(s.Market, s.Name), s.ExportParam1);
            EXPECT_TRUE(Qm.HasChart(s.Market, s.Name));
        }
    }
    // Ids not in the table: futures and options answer "0", indices the empty text.
    EXPECT_EQ(Qm.GetNameById(3, 99), "0");
    EXPECT_EQ(Qm.GetNameById(4, 99), "");
    EXPECT_EQ(Qm.GetNameById(5, 99), "0");
    // Lookups by code map a futures root to its contract; an unknown root gives the empty text,
    // while the index table answers "0".
    EXPECT_EQ(Qm.GetNameByCode(3, "CL"), "CL0405");
    EXPECT_EQ(Qm.GetNameByCode(3, "XX"), "");
    EXPECT_EQ(Qm.GetNameByCode(4, "DJI"), "0");
    // One DDE item per symbol: futures and indices by code, options without "@", showing the last at once.
    EXPECT_NE(Host.Conv.FindItem("ESLAST"), nullptr);
    EXPECT_NE(Host.Conv.FindItem("DJILAST"), nullptr);
    EXPECT_EQ(Host.Conv.ItemText("ES0305C6000LAST"), "185");

    // The subscription lists futures before CFDs, options last.
    TIPString sub;
    // The subscription starts with the count of entries, then two bytes per entry, the market and
    // one more.
    Qm.WriteSubscription(&sub);
    EXPECT_EQ(sub.ReadInt(), 7 + 8 - 1);
    QList<int> markets;
    while (!sub.IsEmpty()) {
        const int market = sub.ReadByte();
        sub.ReadByte();
        // Runs of one market are collapsed, so the list shows the order of the market blocks.
        if (markets.isEmpty() || markets.last() != market)
            markets.append(market);
    }
    EXPECT_EQ(markets, (QList<int>{0, 1, 3, 2, 4, 5}));
}

TEST_F(FUTManagerTest, SessionsByTheLocalClock)
{
    // Kind 1 runs across midnight, from To to From of the next day: open at 18:00 and at 04:59:59,
    // closed at noon.
    TIndexSession night;
    night.On = true;
    night.Kind = 1;
    night.From = EncodeTime(5, 0, 0);
    night.To = EncodeTime(18, 0, 0);
    TIndexSession day;
    day.On = true;
    day.Kind = 0;
    day.From = EncodeTime(8, 30, 0);
    day.To = EncodeTime(15, 15, 0);
    // FridayClose brings the end forward to FridayEnd on Fridays only; the Friday cases put the
    // cutoff between 13:59:58 and 13:59:59.
    day.FridayClose = true;
    day.FridayEnd = EncodeTime(14, 0, 0);
    TIndexSession never = day;
    never.Kind = 2;
    TIndexSession off = day;
    off.On = false;
    const TDateTime thursday = EncodeDate(2026, 12, 10), friday = EncodeDate(2026, 12, 11);
    struct Case
    {
        const char* Name;
        const TIndexSession* Session;
        TDateTime At;
        bool Open;
    } cases[] = {
        {"overnight before its close", &night, thursday + EncodeTime(4, 59, 59), true},
        {"overnight at its opening", &night, thursday + EncodeTime(18, 0, 0), true},
        {"overnight at noon", &night, thursday + EncodeTime(12, 0, 0), false},
        {"day session at noon", &day, thursday + EncodeTime(12, 0, 0), true},
        {"day session after its end", &day, thursday + EncodeTime(15, 20, 0), false},
        {"Friday 1.7 s before the early close", &day, friday + EncodeTime(13, 59, 59), false},
        {"Friday just before that", &day, friday + EncodeTime(13, 59, 58), true},
        {"Thursday past the Friday close", &day, thursday + EncodeTime(14, 30, 0), true},
        {"kind 2 never trades", &never, thursday + EncodeTime(12, 0, 0), false},
        {"a session that is off", &off, thursday + EncodeTime(12, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(IsSessionOpen(*c.Session, c.At), c.Open);
    }
    // A kind 2 session formats as "0"; an overnight one prints To before From.
    EXPECT_EQ(FormatSession(night, 0), "18:00-05:00");
    EXPECT_EQ(FormatSession(never, 0), "0");
    // SessionHours joins the day session, the night session and the Friday end; a session that is
    // off adds no hours, but its Friday end is still printed.
    EXPECT_EQ(SessionHours(day, night, 0), "08:30-15:15; 18:00-05:00; Fr: 14:00");
    EXPECT_EQ(SessionHours(off, TIndexSession(), 0), "; Fr: 14:00");

    // ES trades in session 1 (08:30-15:15, allowed) and overnight (allowed); GC's overnight session is not
    // allowed by message 43.
    LoadAll();
    // With Host.Server at 0 the sessions go by the local clock: at 20:00 ES trades overnight, GC's
    // overnight session is not allowed, CL is closed and an unknown name never trades.
    Clock.NowValue = thursday + EncodeTime(12, 0, 0);
    EXPECT_TRUE(Qm.CanTrade("ES0305"));
    EXPECT_TRUE(Qm.CanTrade("GC0605"));
    Clock.NowValue = thursday + EncodeTime(20, 0, 0);
    EXPECT_TRUE(Qm.CanTrade("ES0305"));
    EXPECT_FALSE(Qm.CanTrade("GC0605"));
    EXPECT_FALSE(Qm.CanTrade("CL0405"));
    EXPECT_FALSE(Qm.CanTrade("NOSUCH"));
    // Once the server has told its clock, the sessions follow it, whatever the local clock says (a user
    // eight hours away from the exchange).
    Host.Server = thursday + EncodeTime(12, 0, 0);
    EXPECT_TRUE(Qm.CanTrade("GC0605"));
    Host.Server = thursday + EncodeTime(20, 0, 0);
    Clock.NowValue = thursday + EncodeTime(12, 0, 0);
    EXPECT_FALSE(Qm.CanTrade("GC0605"));
    EXPECT_TRUE(Qm.CanTrade("ES0305"));
    // Back to 0, so the local clock rules again as before the server's time was set.
    Host.Server = 0;

    // Charts: weekend breaks plus the gaps between the sessions.
    TBreakTimeInf breaks;
    // CL's session ends at 14:30, so 16:00 on a Thursday falls in a break and 10:00 does not.
    Qm.GetBreakTimes(3, "CL0405", &breaks);
    EXPECT_TRUE(breaks.IsBreak(TCandleTime(thursday + EncodeTime(16, 0, 0))));
    EXPECT_FALSE(breaks.IsBreak(TCandleTime(thursday + EncodeTime(10, 0, 0))));
}

TEST_F(FUTManagerTest, AttributeMessagesApplyOnlyWhatFitsTheTable)
{
    LoadAll(); // three futures
    EXPECT_TRUE(Qm.HasOptions("ES0305"));
    EXPECT_FALSE(Qm.HasOptions("CL0405"));
    // The point value is looked up by root when the first argument is given.
    EXPECT_EQ(Qm.GetPointValue("ES", ""), 500000);

    // Shorter than the table: only the first records change.
    Qm.ReadOptionCounts(Attribute(97, 2, 40));
    // Only the two values sent apply; the third record keeps the 0 the full load gave it.
    EXPECT_EQ(Qm.FUTManager->Items[0].OptionCount, 40);
    EXPECT_EQ(Qm.FUTManager->Items[1].OptionCount, 41);
    EXPECT_EQ(Qm.FUTManager->Items[2].OptionCount, 0);
    // Longer than the table, even longer than its capacity: the rest is ignored, nothing is written past.
    for (unsigned char code : {43, 97, 98, 99}) {
        SCOPED_TRACE(int(code));
        // Three hundred values starting at 7: record i gets 7 + i, so the third gets 9, and the
        // option flags set CL's flag too.
        TIPString m = Attribute(code, 300, 7);
        if (code == 43)
            Qm.ReadSessionFlags(m);
        else if (code == 97)
            Qm.ReadOptionCounts(m);
        else if (code == 98)
            Qm.ReadPointValues(m);
        else
            Qm.ReadOptionFlags(m);
    }
    EXPECT_EQ(Qm.FUTManager->Items[2].OptionCount, 9);
    EXPECT_EQ(Qm.FUTManager->Items[3].OptionCount, 0); // beyond the last index
    EXPECT_TRUE(Qm.HasOptions("CL0405"));
}

TEST_F(FUTManagerTest, QuotesAndSpecifications)
{
    LoadAll();
    // Market 3, id 11; futures show the last price as both bid and ask.
    TBrokerQuote es{3, 11, 60250000, 60300000, 60200000};
    TQuote* q = Quote(es, 46001.25);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Symbol, "ES0305");
    EXPECT_EQ(q->Bid, 60250000);
    EXPECT_EQ(q->Ask, 60250000);
    EXPECT_EQ(q->TickHigh, 60300000);
    EXPECT_EQ(q->Time, 46001.25);
    // Currencies carry four decimals: 60250000 shows as 6025 and 1050000 as "105.00".
    EXPECT_EQ(Host.Conv.ItemText("ESLAST"), "6025");

    // The percent change is relative to the last price: 105 against 100 gives 4.76.
    TFUTRecord& rec = Qm.FUTManager->Items[1];
    rec.Last = 1050000;
    rec.PrevClose = 1000000;
    TIPString spec = Qm.GetSpecification(3, "CL0405");
    // The specification reads digits, the last as text, two currencies, the change, the percent, a
    // time, the quote server name, the session hours, the description, the last, the exchange and
    // a final int, and nothing after.
    EXPECT_EQ(spec.ReadInt(), 2);
    EXPECT_EQ(spec.ReadString(), "105.00");
    spec.ReadCurr();
    spec.ReadCurr();
    EXPECT_EQ(spec.ReadCurr(), 50000);
    EXPECT_EQ(spec.ReadCurr(), 47600);
    spec.ReadDateTime();
    EXPECT_EQ(spec.ReadString(), "CL0405.DBC");
    EXPECT_EQ(spec.ReadString(), "09:00-14:30");
    EXPECT_EQ(spec.ReadString(), "Crude oil April");
    EXPECT_EQ(spec.ReadCurr(), 1050000);
    EXPECT_EQ(spec.ReadString(), "NYMEX");
    EXPECT_EQ(spec.ReadInt(), 1);
    EXPECT_TRUE(spec.IsEmpty());
    rec.Last = 0;
    spec = Qm.GetSpecification(3, "CL0405");
    for (int i = 0; i < 5; ++i)
        i == 0 ? (void)spec.ReadInt() : i == 1 ? (void)spec.ReadString() : (void)spec.ReadCurr();
    EXPECT_EQ(spec.ReadCurr(), 0); // no last price, no percent

    // An index with last 0 and bid 123.5 raises the high to the bid; the snapshot follows the last, 0.
    TFUTRecord& dji = Qm.INFManager->Items[0];
    dji.High = 1000000;
    // Market 4, id 21; the last is 0 and the bid 1235000 sits above the stored high of 1000000.
    TBrokerQuote idx{4, 21, 0, 0, 0, 0, 1235000, 1236000};
    q = Quote(idx);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(dji.High, 1235000);
    EXPECT_EQ(q->Bid, 0);
    EXPECT_EQ(q->Last, 0);
    spec = Qm.GetSpecification(4, "DJI");
    for (int i = 0; i < 10; ++i)
        i == 0 ? (void)spec.ReadInt() : i == 6 ? (void)spec.ReadDateTime() : (i == 1 || i > 6) ? (void)spec.ReadString() : (void)spec.ReadCurr();
    EXPECT_EQ(spec.ReadCurr(), 0);       // last
    EXPECT_EQ(spec.ReadCurr(), 1235000); // bid
    EXPECT_EQ(spec.ReadCurr(), 1236000); // ask
    EXPECT_EQ(spec.ReadString(), "NYSE");

    // An option quote keeps the snapshot's tick range and stamps the batch time.
    TBrokerQuote opt{5, 32, 1400000, 1500000, 1300000, 0, 0, 0, 1100000, 1700, 46000.1};
    // The record keeps the option's own quote time and open interest 1700, while the reported
    // quote carries the batch time.
    q = Quote(opt, 46002);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Bid, 1400000);
    EXPECT_EQ(q->TickHigh, 0);
    EXPECT_EQ(q->Time, 46002);
    EXPECT_EQ(Qm.OPTManager->Items[1].QuoteTime, 46000.1);
    EXPECT_EQ(Qm.OPTManager->Items[1].OpenInterest, 1700);

    // An unknown id is read past: the next item of the batch still applies.
    TIPString batch = QuoteBatchMessage(46003, {{3, 99, 1, 1, 1}, {4, 99, 1, 1, 1}, {5, 99, 1, 1, 1}, es});
    batch.ReadByte();
    int seen = 0;
    // Counts only ES callbacks; the three unknown ids in markets 3, 4 and 5 come before it, and
    // one ES report shows none of them stopped the batch.
    Qm.ReadQuoteBatch(batch, [&](TQuote& quote) { seen += quote.Symbol == "ES0305"; });
    EXPECT_EQ(seen, 1);
}

TEST_F(FUTManagerTest, UnderlyingsGroupsAndSortedNames)
{
    QList<TBrokerSymbol> futures;
    // Four contracts with ids 1 to 4, exchanges alternating CBOT and CME, sector 4 except the last
    // (42), and point values 100 to 400.
    for (const char* name : {"ES0305", "ES0605", "SPOT", "ESH5"}) {
        TBrokerSymbol s;
        s.Market = 3;
        s.Name = name;
        s.Id = static_cast<unsigned char>(futures.size() + 1);
        s.Exchange = futures.size() % 2 ? "CME" : "CBOT";
        s.Sector = futures.size() == 3 ? 42 : 4;
        s.HasOptions = true;
        s.PointValue = 100 * (futures.size() + 1);
        futures.append(s);
    }
    TIPString tables;
    AppendSymbolTables(tables, futures);
    Qm.ReadSymbols(tables);
    // Only the option flags (code 99) are applied from the attribute messages.
    for (TIPString m : FuturesAttributeMessages(futures))
        if (m.ReadByte() == 99)
            Qm.ReadOptionFlags(m);
    // The first contract's point value is set by hand, so the lookup by option name below can be
    // told apart from the table's 100.
    Qm.FUTManager->Items[0].PointValue = 500;

    // Each entry is the contract, its root, a text, an int and a byte; a root is listed once, with
    // its first contract, so ES0605 adds no entry, and SPOT makes none either.
    TIPString list = Qm.GetUnderlyings();
    QList<AnsiString> roots;
    while (!list.IsEmpty()) {
        const AnsiString contract = list.ReadString();
        roots.append(list.ReadString() + "=" + contract);
        list.ReadString();
        list.ReadInt();
        list.ReadByte();
    }
    EXPECT_EQ(roots, (QList<AnsiString>{"ES=ES0305", "ESH=ESH5"}));
    // An option name finds its contract's point value; an empty or unknown root gives 0.
    EXPECT_EQ(Qm.GetPointValue("", "@ES0305C95"), 500);
    EXPECT_EQ(Qm.GetPointValue("", ""), 0);
    EXPECT_EQ(Qm.GetPointValue("XX", ""), 0);

    std::vector<AnsiString> sorted{"ZZ"};
    // The roots are added to what the vector already holds, and the whole is sorted.
    Qm.GetSortedNames(5, sorted);
    EXPECT_EQ(sorted, (std::vector<AnsiString>{"ES", "ESH", "ZZ"}));

    std::map<AnsiString, std::vector<AnsiString>> groups;
    // Within a group the contracts keep their table order.
    Qm.GetFuturesGroups(scExchange, groups);
    EXPECT_EQ(groups["CBOT"], (std::vector<AnsiString>{"ES0305", "SPOT"}));
    EXPECT_EQ(groups["CME"], (std::vector<AnsiString>{"ES0605", "ESH5"}));
    groups.clear();
    Qm.GetFuturesGroups(scCategory, groups);
    EXPECT_EQ(groups.begin()->first, ""); // sector 42 has no text and sorts first
    EXPECT_EQ(groups["Indexes"].size(), 3u);
    groups.clear();
    // A kind other than exchange or category puts every contract in one group keyed by the empty
    // text.
    Qm.GetFuturesGroups(14, groups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[""], (std::vector<AnsiString>{"ES0305", "ES0605", "SPOT", "ESH5"}));
}

TEST_F(FUTManagerTest, HolidaysReachFuturesAndOptionsButNotIndexCharts)
{
    LoadAll();
    TIPString list;
    // The holiday entry: two ints, its name, start and end, three empty texts, then the futures
    // and options it covers and the indices it covers, each ended by ";".
    list.AddInt(0);
    list.AddInt(5);
    list.AddString("Memorial day");
    list.AddDateTime(EncodeDateTime(2026, 5, 25, 0, 0, 0));
    list.AddDateTime(EncodeDateTime(2026, 5, 25, 23, 0, 0));
    list.AddString("");
    list.AddString("");
    list.AddString("");
    list.AddString("ES0305;@ES0305C6000;");
    list.AddString("DJI;");
    Qm.UpdateHolidays(list);
    // One break for the future and the option, none for the index chart, though the index is named
    // in the entry.
    for (auto [market, name, breaks] : {std::tuple{3, "ES0305", 1}, {5, "@ES0305C6000", 1}, {4, "DJI", 0}}) {
        SCOPED_TRACE(name);
        TBreakTimeInf inf;
        Qm.GetHolidays(market, name, &inf);
        EXPECT_EQ(int(inf.Breaks.size()), breaks);
    }
    EXPECT_EQ(Qm.INFManager->Items[0].HolidayLast, 0); // stored, never read
}

TEST_F(FUTManagerTest, FilesRoundTripByteForByte)
{
    LoadAll();
    const QByteArray fut = FileBytes(Home.File("fut.dat")), inf = FileBytes(Home.File("inf.dat"));
    const QByteArray opt = FileBytes(Home.File("Quotes.ini"));
    TIPString expected;
    // The index file holds, for each index in table order, its name, digits, id, a byte 1 and its
    // file name, exactly as a TIPString body.
    for (const TBrokerSymbol& s : BrokerDerivatives())
        if (s.Market == 4) {
            expected.AddString(s.Name);
            expected.AddInt(s.Digits);
            expected.AddInt(s.Id);
            expected.AddByte(1);
            expected.AddString(s.FileName);
        }
    EXPECT_EQ(inf, expected.Body());
    // Count holds the last index, not the number of options: three options give Count=2 and Symb0
    // to Symb2.
    EXPECT_TRUE(opt.contains("Count=2"));
    EXPECT_TRUE(opt.contains("Symb2=@ES0305C6100"));

    TTempHome other;
    WriteFileWhole(other.File("fut.dat"), fut);
    WriteFileWhole(other.File("inf.dat"), inf);
    WriteFileWhole(other.File("Quotes.ini"), opt);
    // Built with no host; loading from the files alone must give the same tables back.
    TQuoteManager offline(nullptr, other.Path());
    offline.LoadFromFile();
    EXPECT_EQ(offline.GetNameByCode(3, "GC"), "GC0605");
    EXPECT_TRUE(offline.IsSymbol(5, "@ES0305C6000"));
    EXPECT_EQ(offline.GetId(4, "COMPX"), 22);
    offline.FUTManager->SaveToFile();
    offline.INFManager->SaveToFile();
    offline.OPTManager->SaveToFile();
    // Saving what was loaded must reproduce each file byte for byte.
    EXPECT_EQ(FileBytes(other.File("fut.dat")), fut);
    EXPECT_EQ(FileBytes(other.File("inf.dat")), inf);
    EXPECT_EQ(FileBytes(other.File("Quotes.ini")), opt);
}

TEST_F(FUTManagerTest, OptionTableOnlyGrowsAndStaysWithinItsCapacity)
{
    LoadAll();
    Qm.OPTManager->Items[0].Last = 999; // the record of an option already known stays as it is
    TIPString again = OptionSymbolsMessage(AllBrokerSymbols());
    again.ReadByte();
    // Reading the same options again adds no record: LastIndex stays 2.
    Qm.ReadOptionSymbols(again);
    EXPECT_EQ(Qm.OPTManager->LastIndex, 2);
    EXPECT_EQ(Qm.OPTManager->Items[0].Last, 999);

    // Blocks of up to 255 options until the table holds 256: the rest is dropped with a log line.
    for (int block = 0; block < 3; ++block) {
        QList<TBrokerSymbol> options;
        for (int i = 0; i < 120; ++i) {
            TBrokerSymbol o;
            o.Market = 5;
            o.Name = "@X" + AnsiString::number(block * 1000 + i);
            // Ids repeat from block to block, yet the table grows past 120 records, so new names
            // are added whatever their ids.
            o.Id = static_cast<unsigned char>(i);
            options.append(o);
        }
        TIPString m = OptionSymbolsMessage(options);
        m.ReadByte();
        Qm.ReadOptionSymbols(m);
    }
    // 3 known options plus 360 new ones are cut at 256 records, LastIndex 255, with the drop
    // logged.
    EXPECT_EQ(Qm.OPTManager->LastIndex, 255);
    EXPECT_TRUE(Host.LogLines.last().contains("dropped"));

    // "Quotes.ini": Count bounds what is read back, a count past the table is cut, and names that are not
    // in the file make no rows.
    struct Case
    {
        const char* Text;
        int Last;
    } cases[] = {
        {"[OPT]\r\nCount=2\r\nSymb0=A\r\nSymb1=B\r\nSymb2=C\r\nSymb3=D\r\nSymb4=E\r\n", 2},
        {"[OPT]\r\nCount=100000\r\nSymb0=A\r\n", 0},
        {"[OPT]\r\nCount=-7\r\n", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TTempHome home;
        WriteFileWhole(home.File("Quotes.ini"), c.Text);
        TQuoteManager offline(nullptr, home.Path());
        offline.LoadFromFile();
        EXPECT_EQ(offline.OPTManager->LastIndex, c.Last);
    }
    // A grown or damaged file: the list is read from it, and the rewrite keeps only what the terminal owns.
    {
        TTempHome home;
        AnsiString text = "[Other]\r\nKeep=no\r\n[OPT]\r\n";
        for (int i = 0; i < 20000; ++i)
            text += "Noise" + AnsiString::number(i) + "=x\r\n";
        // Keys match whatever their case; Symb2 lies past Count and is not read.
        text += "COUNT=1\r\nsymb0=A\r\nSymb1=B\r\nSymb2=stale\r\n";
        WriteFileWhole(home.File("Quotes.ini"), text);
        TQuoteManager offline(nullptr, home.Path());
        offline.LoadFromFile();
        ASSERT_EQ(offline.OPTManager->LastIndex, 1);
        EXPECT_EQ(offline.OPTManager->Items[0].Name, "A");
        // A name with a line break is cut at it on saving, so it cannot add keys; the other
        // section, the noise and the stale entry are not written back.
        offline.OPTManager->Items[1].Name = "B\r\nSymb9=forged";
        offline.OPTManager->SaveToFile();
        EXPECT_EQ(FileBytes(home.File("Quotes.ini")), QByteArray("[OPT]\r\nCount=1\r\nSymb0=A\r\nSymb1=B\r\n"));
    }
    // One leading "@" is taken off and "LAST" appended; a second "@" stays.
    EXPECT_EQ(TOPTManager::DdeItemName("@ESH5C95"), "ESH5C95LAST");
    EXPECT_EQ(TOPTManager::DdeItemName("@@E"), "@ELAST");
}

} // namespace
