// The option table model: the message-96 decoder, money values from the underlying's point value, the row
// texts against the local clock, the active-row rule against the server clock, the capacity and SymbolRoot.
#include "market/FUTManager.h"
#include "market/OptionManager.h"
#include "market/QuoteManager.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "support/MarketHostDouble.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerOptions.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class OptionManagerTest : public ::testing::Test
{
protected:
    TTempHome Home;
    TMarketHostDouble Host;
    TQuoteManager Qm{nullptr, Home.Path(), &Host};
    TManualClock Clock;
    const TDateTime Today = EncodeDateTime(2026, 12, 11, 0, 0, 0);

    void SetUp() override
    {
        SetAppClock(&Clock);
        Clock.NowValue = Today + EncodeTime(16, 0, 0);
        TIPString tables = SymbolTablesMessage(AllBrokerSymbols());
        tables.ReadByte();
        Qm.ReadSymbols(tables);
        for (TIPString m : FuturesAttributeMessages())
            if (m.ReadByte() == 98)
                Qm.ReadPointValues(m);
    }
    void TearDown() override { SetAppClock(nullptr); }

    // The body of message 96 after its code.
    static TIPString Body(const AnsiString& underlying, const QList<TBrokerOptionRow>& rows, TDateTime time = 46000.25)
    {
        TIPString m = OptionTableMessage("ES0305", time, underlying, rows);
        m.ReadByte();
        return m;
    }
    static QStringList Texts(const TOptionManager& table, int i)
    {
        QStringList out;
        TIPString texts = table.GetRowTexts(i);
        for (int c = 0; c < TOptionManager::ColumnCount; ++c)
            out << QString::fromLatin1(texts.ReadString());
        return out;
    }
};

TEST_F(OptionManagerTest, RowTextsFollowTheirFieldsAndTheLocalClock)
{
    const TDateTime earlier = Today - 3 + EncodeTime(11, 5, 0);
    struct TCase
    {
        const char* Fault;
        TBrokerOptionRow Row;
        QStringList Expected;
    };
    const TCase cases[] = {
        {"traded today shows its time of day and the money value at 50 a point",
         {"@ES0305C6000", 25000, 20000, Today + EncodeTime(9, 30, 5), 30000, 15000, 1200},
         {"@ES0305C6000", "2.5", "125", "0.5", "09:30:05", "3", "1.5", "1200"}},
        {"no last price empties Last, Last $ and Change although the reference is set",
         {"@ES0305P6000", 0, 20000, earlier, 0, 0, 0},
         {"@ES0305P6000", "", "", "", "08/12/26", "", "", ""}},
        {"last equal to the reference is UnChg", {"@ES0305C6100", 30000, 30000, 0.5, 0, 0, 0},
         {"@ES0305C6100", "3", "150", "UnChg", "", "", "", ""}},
        {"a fall keeps its minus", {"@ES0305C6200", 10000, 12500, 1.0, 0, 0, -7},
         {"@ES0305C6200", "1", "50", "-0.25", "", "", "", "-7"}},
        {"no reference price leaves the change empty", {"@ES0305C6300", 5000, 0, 0, 0, 0, 0},
         {"@ES0305C6300", "0.5", "25", "", "", "", "", ""}},
    };
    QList<TBrokerOptionRow> rows;
    for (const TCase& c : cases)
        rows << c.Row;
    TOptionManager table(&Qm, "", Body("ES", rows));
    ASSERT_EQ(table.LastIndex, int(std::size(cases)) - 1);
    EXPECT_EQ(table.Underlying, "ES");
    EXPECT_DOUBLE_EQ(table.TableTime, 46000.25);
    for (int i = 0; i <= table.LastIndex; ++i) {
        SCOPED_TRACE(cases[i].Fault);
        EXPECT_EQ(Texts(table, i), cases[i].Expected);
    }
    // The local clock decides time of day or date; the hour offset moves both.
    Clock.NowValue = Today + 1 + EncodeTime(0, 0, 1);
    EXPECT_EQ(Texts(table, 0)[4], "11/12/26");
    Host.Hours = 2;
    Clock.NowValue = Today + EncodeTime(10, 0, 0);
    EXPECT_EQ(Texts(table, 0)[4], "11:30:05");
}

TEST_F(OptionManagerTest, FiguresThatDoNotFitShowADash)
{
    constexpr Currency Top = std::numeric_limits<Currency>::max(), Bottom = std::numeric_limits<Currency>::min();
    struct TCase
    {
        const char* Fault;
        TBrokerOptionRow Row;
        const char* Money;
        const char* Change;
    } cases[] = {
        {"last minus a negative reference leaves the range", {"@ES0305C1", Top, -1, 0, 0, 0, 0}, "-", "-"},
        {"the lowest last minus a positive reference", {"@ES0305C2", Bottom, 10000, 0, 0, 0, 0}, "-", "-"},
        {"at the edge but within it", {"@ES0305C3", Top - 5, Top, 0, 0, 0, 0}, "-", "-0.0005"},
        {"an ordinary row is untouched", {"@ES0305C4", 25000, 20000, 0, 0, 0, 0}, "125", "0.5"},
    };
    QList<TBrokerOptionRow> rows;
    for (const TCase& c : cases)
        rows << c.Row;
    TOptionManager table(&Qm, "", Body("ES", rows));
    ASSERT_EQ(table.LastIndex, int(std::size(cases)) - 1);
    for (int i = 0; i <= table.LastIndex; ++i) {
        SCOPED_TRACE(cases[i].Fault);
        const QStringList texts = Texts(table, i);
        EXPECT_EQ(texts[2], cases[i].Money);
        EXPECT_EQ(texts[3], cases[i].Change);
    }
}

TEST_F(OptionManagerTest, AnUnderlyingWithoutPointValueShowsZeroMoney)
{
    TOptionManager table(&Qm, "", Body("ZZ", {{"@ZZ0305C10", 25000, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(Texts(table, 0)[2], "0");
    EXPECT_EQ(table.Rows[0].MoneyValue, 0);
}

TEST_F(OptionManagerTest, ActiveRowsTradedAfterTheServersDayBegan)
{
    const TDateTime server = Today + EncodeTime(13, 0, 0);
    TOptionManager table(&Qm, "", Body("ES", {{"A", 1, 0, Today + EncodeTime(0, 0, 1), 0, 0, 0},
                                              {"B", 1, 0, Today, 0, 0, 0},
                                              {"C", 1, 0, Today - 0.5, 0, 0, 0}}));
    EXPECT_TRUE(table.IsActiveRow(0, server));
    EXPECT_FALSE(table.IsActiveRow(1, server)); // exactly midnight is not after the start of the day
    EXPECT_FALSE(table.IsActiveRow(2, server));
    EXPECT_FALSE(table.IsActiveRow(3, server)); // past the table
}

TEST_F(OptionManagerTest, ReloadsKeepTheUnderlyingAndShowOnlyTheNewRows)
{
    // A window opened before its reply names its root; a reply naming none keeps it.
    TOptionManager table(&Qm, "ES", TIPString());
    EXPECT_EQ(table.LastIndex, -1);
    EXPECT_EQ(table.Underlying, "ES");
    EXPECT_EQ(table.TableTime, 0);
    table.Load(Body("", {{"A", 10000, 0, 0, 0, 0, 0}, {"B", 20000, 0, 0, 0, 0, 0}, {"C", 30000, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(table.Underlying, "ES");
    EXPECT_EQ(table.LastIndex, 2);
    EXPECT_EQ(table.Rows[2].MoneyValue, 1500000); // 3 × 50, the kept underlying's point value
    table.Load(Body("", {{"D", 40000, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(table.LastIndex, 0);
    EXPECT_EQ(table.GetSymbol(0), "D");
    EXPECT_EQ(table.GetSymbol(1), ""); // the stale rows behind stay out of reach
    EXPECT_EQ(table.GetLast(2), 0);
    // An empty body empties the table and keeps the rest.
    table.Load(TIPString());
    EXPECT_EQ(table.LastIndex, -1);
    EXPECT_EQ(table.Underlying, "ES");
    EXPECT_DOUBLE_EQ(table.TableTime, 46000.25);
}

TEST_F(OptionManagerTest, AChainPastTheCapacityStopsThereWithALogLine)
{
    QList<TBrokerOptionRow> rows;
    for (int i = 0; i <= TOptionManager::Capacity; ++i)
        rows.append({"@ES0305C" + AnsiString::number(i), 10000, 0, 0, 0, 0, i});
    TOptionManager table(&Qm, "", Body("ES", rows));
    EXPECT_EQ(table.LastIndex, TOptionManager::Capacity - 1);
    EXPECT_EQ(table.Rows.back().OpenInterest, TOptionManager::Capacity - 1);
    EXPECT_EQ(table.Rows.size(), size_t(TOptionManager::Capacity));
    ASSERT_EQ(Host.LogLines.size(), 1);
    EXPECT_TRUE(Host.LogLines[0].contains("10000")) << Host.LogLines[0].constData();
}

TEST_F(OptionManagerTest, ATableKeepsRowsForItsLongestChainOnly)
{
    // Every window holds a table of its own: a short chain must not cost the capacity's rows.
    TOptionManager table(&Qm, "", Body("ES", {{"A", 10000, 0, 0, 0, 0, 1}, {"B", 20000, 0, 0, 0, 0, 2}}));
    EXPECT_EQ(table.Rows.size(), 2u);
    table.Load(Body("ES", {{"C", 10000, 0, 0, 0, 0, 3}}));
    EXPECT_EQ(table.LastIndex, 0);
    EXPECT_EQ(table.GetSymbol(0), "C");
    EXPECT_EQ(table.GetSymbol(1), "");
    EXPECT_LE(table.Rows.capacity(), 4u);
}

// A reply cut inside its last row showed that row with empty High, Low and Open interest (a cut number
// reads as 0, "none") and logged nothing. Only whole rows are shown, and the cut is logged once.
TEST_F(OptionManagerTest, ABodyCutInsideARowKeepsTheWholeRowsAndSaysSo)
{
    const TBrokerOptionRow a {"A", 10000, 9000, 46000.5, 12000, 8000, 1};
    const TBrokerOptionRow b {"BCD", 20000, 19000, 46000.5, 22000, 18000, 2};
    const AnsiString header = Body("ES", {}).AsString();
    const AnsiString one = Body("ES", {a}).AsString();
    const AnsiString two = Body("ES", {a, b}).AsString();
    const struct
    {
        const char* Name;
        int Length; // of the body kept
        int Rows;
    } cases[] = {
        {"InsideTheSecondSymbol", int(one.size()) + 2, 1},
        {"InsideTheSecondTime", int(one.size()) + 12, 1},
        {"TenBytesEarly", int(two.size()) - 10, 1},
        {"InsideTheLastOpenInterest", int(two.size()) - 1, 1},
        {"InsideTheHeader", int(header.size()) - 1, 0},
    };
    TOptionManager whole(&Qm, "", TIPString(two));
    ASSERT_EQ(whole.LastIndex, 1);
    EXPECT_TRUE(Host.LogLines.isEmpty());
    const QStringList first = Texts(whole, 0);
    EXPECT_EQ(first.mid(5), QStringList({"1.2", "0.8", "1"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Host.LogLines.clear();
        TOptionManager table(&Qm, "", Body("ES", {a}, 45000));
        ASSERT_EQ(table.LastIndex, 0);
        table.Load(TIPString(two.left(c.Length)));
        EXPECT_EQ(table.LastIndex, c.Rows - 1);
        if (c.Rows > 0) {
            EXPECT_EQ(Texts(table, 0), first);
        }
        EXPECT_EQ(table.GetSymbol(c.Rows), "");
        ASSERT_EQ(Host.LogLines.size(), 1);
        EXPECT_EQ(Host.LogLines[0], "Option table ES cut short after " + AnsiString::number(c.Rows) + " rows");
        // A header read in part leaves the table's time as it was.
        EXPECT_DOUBLE_EQ(table.TableTime, c.Rows ? 46000.25 : 45000);
    }
    // A table made from a cut body keeps its whole rows too.
    Host.LogLines.clear();
    TOptionManager made(&Qm, "", TIPString(two.left(int(one.size()) + 2)));
    EXPECT_EQ(made.LastIndex, 0);
    EXPECT_EQ(made.GetSymbol(0), "A");
    EXPECT_EQ(Host.LogLines.size(), 1);
}

TEST(SymbolRoot, IsTheTextBeforeTheFirstDigit)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ABC123", "ABC"}, {"ABC", "ABC"}, {"9ABC", ""}, {"", ""}, {"@ES0305C6000", "@ES"}, {"ES", "ES"},
        {"\xC0\xC1" "1", "\xC0\xC1"}, // bytes above 0x7F are letters, never digits
    };
    for (const auto& [symbol, root] : cases) {
        SCOPED_TRACE(symbol);
        EXPECT_EQ(SymbolRoot(symbol), AnsiString(root));
    }
}

} // namespace
