// A session's order and position messages as golden bytes (tests/fixtures/trading): message 41 at login,
// a message 40 with a fill, an if-done promotion and a re-priced OCO leg, message 42 and message 48.
// The builders below must reproduce the files byte for byte; TL_UPDATE_FIXTURES=1 rewrites them.
#include "OrderWire.h"
#include "TradingTestEnv.h"

#include "platform/FileUtil.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// T0 is the active time every leg gets from Leg. T1 is the moment of the fill, promotion and
// re-pricing, so a final time can be told apart from an active one.
const TDateTime T0 = EncodeDateTime(2026, 12, 10, 9, 0, 0);
const TDateTime T1 = EncodeDateTime(2026, 12, 10, 9, 30, 15);

// Compares a builder's message with its golden file and returns a message made from the file's
// bytes, not the built ones, so the store reads exactly what is on disk. With TL_UPDATE_FIXTURES
// set, it first creates the folder and writes the built bytes, so the comparison then passes.
TIPString Fixture(const char* name, const TIPString& built)
{
    const QString path = QStringLiteral(TL_FIXTURES_DIR "/trading/") + name;
    if (qEnvironmentVariableIsSet("TL_UPDATE_FIXTURES")) {
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(WriteFileWhole(path, built.Body()));
    }
    AnsiString bytes;
    EXPECT_TRUE(ReadFileWhole(path, bytes)) << path.toStdString();
    EXPECT_EQ(bytes, built.Body()) << name;
    return TIPString(bytes);
}

// Side and active time are set after MakeOrder. Right marks the second leg of an OCO pair, which
// shares its id with the first leg.
TOrder Leg(int id, unsigned char type, unsigned char side, Currency price, unsigned char status, bool right = false)
{
    TOrder o = MakeOrder(id, type, status, price, right);
    o.Side = side;
    o.ActiveTime = T0;
    return o;
}

// The login message 41 holds five records: the OCO pair 2001, whose legs differ only in price and
// the right flag; a two-lot sell limit 2002; a waiting if-done stop 2003 hung on 2002; and market
// order 1990, already executed at 1.2002.
TIPString LoginLists()
{
    TOrder ocoLeft = Leg(2001, 3, 0, C(1.19), 10);
    TOrder ocoRight = Leg(2001, 3, 0, C(1.23), 10, true);
    TOrder limit = Leg(2002, 1, 1, C(1.21), 10);
    limit.Lots = 2;
    TOrder ifDone = Leg(2003, 2, 0, C(1.22), 13);
    ifDone.IfDone = true;
    ifDone.ParentId = 2002;
    TOrder filled = Leg(1990, 0, 0, 0, 20);
    filled.ExecPrice = C(1.2002);
    filled.PositionId = 0;
    return OrderMessage({ocoLeft, ocoRight, limit, ifDone, filled});
}

// Limit 2002 fills at 1.2101. Its child 2003 comes back active without the IfDone flag. The left
// OCO leg is re-priced: the 1.19 record is reported deleted with "Changed", and a new 1.195 record
// arrives active under the same id.
TIPString SyncAfterFill()
{
    TOrder limit = Leg(2002, 1, 1, C(1.21), 20);
    limit.Lots = 2;
    limit.FinalTime = T1;
    limit.ExecPrice = C(1.2101);
    TOrder promoted = Leg(2003, 2, 0, C(1.22), 10);
    promoted.ParentId = 2002;
    promoted.ActiveTime = T1;
    TOrder oldLeft = Leg(2001, 3, 0, C(1.19), 25);
    oldLeft.FinalTime = T1;
    oldLeft.Comment = "Changed";
    TOrder newLeft = Leg(2001, 3, 0, C(1.195), 10);
    newLeft.ActiveTime = T1;
    return OrderMessage({limit, promoted, oldLeft, newLeft});
}

// The two other records are 1980, refused with a comment, and 1970, a futures stop whose prices
// show two digits.
TIPString Statistic()
{
    TOrder filled = Leg(1990, 0, 0, 0, 25); // reported again with another state: the first one stays
    filled.FinalTime = T1;
    TOrder refused = Leg(1980, 1, 1, C(1.3), 26);
    refused.FinalTime = T0;
    refused.Comment = "No margin";
    TOrder deleted = Leg(1970, 2, 1, C(1.1), 25);
    deleted.Market = 3;
    deleted.Symbol = "ESZ6";
    deleted.Digits = 2;
    deleted.FinalTime = T1;
    return OrderMessage({filled, refused, deleted});
}

// The first two values of PositionMessage are the ones the test below takes FreeMargin from. The
// yen position converts its profit through USDJPY on the bid.
TIPString Positions()
{
    // The row checked below shows 978.00, which is the raw profit 1000 less the -10.00 and -12.00
    // shown in the cells before it.
    TWirePosition worked; // the worked sell: 2 lots from 1.2000, ask 1.1950
    worked.Id = 501;
    worked.Side = 1;
    worked.Lots = 2;
    worked.OpenPrice = C(1.2);
    worked.MarginPerLot = C(1000);
    worked.PointValue = C(100000);
    worked.CommissionRate = C(5);
    worked.SwapRate = C(2);
    worked.OpenTime = EncodeDateTime(2026, 12, 7, 10, 0, 0);
    TWirePosition yen;
    yen.Id = 502;
    yen.Symbol = "USDJPY";
    yen.Digits = 2;
    yen.OpenPrice = C(110);
    yen.MarginPerLot = C(1000);
    yen.PointValue = C(100000);
    yen.ConvKind = 2;
    yen.ConvSymbol = "USDJPY";
    yen.ConvUseBid = true;
    yen.OpenTime = T0;
    return PositionMessage(C(100000), 3000, {worked, yen});
}

// Asks the getter for each row 0..last and joins its cells with '|', so a whole list compares as
// strings. An empty cell shows as two bars side by side.
std::vector<AnsiString> Rows(TOrdManager& store, int last, void (TOrdManager::*get)(int, TIPString*))
{
    std::vector<AnsiString> rows;
    for (int i = 0; i <= last; ++i) {
        TIPString row;
        (store.*get)(i, &row);
        QList<QByteArray> cells;
        for (const AnsiString& cell : RowCells(row))
            cells.append(cell);
        rows.push_back(cells.join('|'));
    }
    return rows;
}

TEST(MessageFixtures, SessionOfOrderMessagesGivesTheListsTextsAndMarks)
{
    TTradingTestEnv env;
    TOrdManager store;
    store.SetEnv(&env);
    std::vector<AnsiString> replies;
    store.ReplyHandler = [&](unsigned char, const AnsiString& text, int) { replies.push_back(text); };
    // Watching 2002 makes no difference to which texts arrive here: every record new to the store
    // is reported.
    store.WatchedId = 2002;

    store.OnActiveOrders(Fixture("msg41_login_lists.bin", LoginLists()));
    // The active list runs by id descending, and the OCO legs stay in the order they were sent.
    // The if-done stop 2003 is not here but in its own list.
    EXPECT_EQ(Rows(store, store.ActiveLast, &TOrdManager::GetActiveRow),
              (std::vector<AnsiString>{"2002|Standard|Limit|EURUSD|2|Sell|1.2100|Active||",
                                       "2001|Standard|OCO|EURUSD|1|Buy|1.1900|Active||",
                                       "2001|Standard|OCO|EURUSD|1|Buy|1.2300|Active||",
                                       "1990|Standard|Market|EURUSD|1|Buy||Executed|1.2002|"}));
    // In an if-done row, the first column is the parent 2002 and the last is the order's own id.
    EXPECT_EQ(Rows(store, store.IfDoneLast, &TOrdManager::GetIfDoneRow),
              (std::vector<AnsiString>{"2002|Standard|Stop|EURUSD|1|Buy|1.2200|Waiting||2003"}));
    // Every record new to the store is reported, the final one with its price.
    EXPECT_EQ(replies.size(), 5u);
    EXPECT_EQ(replies.back(), "Executed by price 1.2002");
    replies.clear();

    // 2003 moves to the top of the active list. 2002 and the 1.19 leg are updated in place. The
    // 1.195 leg differs from 1.1900 in its first characters, so it becomes a new record.
    store.SyncOrders(Fixture("msg40_fill_promotion_reprice.bin", SyncAfterFill()));
    EXPECT_EQ(Rows(store, store.ActiveLast, &TOrdManager::GetActiveRow),
              (std::vector<AnsiString>{"2003|Standard|Stop|EURUSD|1|Buy|1.2200|Active||",
                                       "2002|Standard|Limit|EURUSD|2|Sell|1.2100|Executed|1.2101|",
                                       "2001|Standard|OCO|EURUSD|1|Buy|1.1900|Deleted||",
                                       "2001|Standard|OCO|EURUSD|1|Buy|1.2300|Active||",
                                       "2001|Standard|OCO|EURUSD|1|Buy|1.1950|Active||",
                                       "1990|Standard|Market|EURUSD|1|Buy||Executed|1.2002|"}));
    EXPECT_EQ(store.IfDoneLast, -1);
    // The deleted leg is not reported. The new leg and the promoted order are each reported as
    // activated.
    EXPECT_EQ(replies, (std::vector<AnsiString>{"Executed by price 1.2101", "Activated. ", "Activated. "}));

    store.OnOrderStatistic(Fixture("msg42_statistic.bin", Statistic()));
    // The statistic runs by id descending. 2002 and 2001 came from the sync's final states. 1990
    // stays Executed although message 42 reported it deleted. The futures row has an empty size
    // class.
    EXPECT_EQ(Rows(store, store.StatLast, &TOrdManager::GetStatRow),
              (std::vector<AnsiString>{"2002|Standard|Limit|EURUSD|2|Sell|1.2100|Executed|1.2101||",
                                       "2001|Standard|OCO|EURUSD|1|Buy|1.1900|Deleted|||",
                                       "1990|Standard|Market|EURUSD|1|Buy||Executed|1.2002||",
                                       "1980|Standard|Limit|EURUSD|1|Sell|1.3000|Refused|||",
                                       "1970||Stop|ESZ6|1|Sell|1.10|Deleted|||"}));
    EXPECT_EQ(store.StatOrders[3].Comment, "No margin");

    // Each mark is a type byte, a price and a label, taken only from active records of the symbol.
    // The deleted 1.19 leg and the executed 2002 give no mark. The price prints as its stored
    // integer, so 1.22 shows as 12200.
    TIPString marks;
    store.GetChartOrderMarks(1, "EURUSD", &marks);
    QStringList labels;
    while (!marks.IsEmpty()) {
        const int type = marks.ReadByte();
        const Currency price = marks.ReadCurr();
        labels << QStringLiteral("%1 %2 %3").arg(type).arg(price).arg(QString::fromLatin1(marks.ReadString()));
    }
    EXPECT_EQ(labels, (QStringList{"2 12200 #2003 Buy 1.22", "3 12300 #2001 Buy 1.23", "3 11950 #2001 Buy 1.195"}));
}

TEST(MessageFixtures, PositionMessageGivesTheWorkedProfitAndRows)
{
    TTradingTestEnv env;
    env.Now = EncodeDateTime(2026, 12, 10, 15, 0, 0);
    // The sell is valued at the ask 1.1950 and the yen buy at the bid 111.00, as the rows show.
    env.SetPrice(1, "EURUSD", C(1.1948), C(1.1950));
    env.SetPrice(1, "USDJPY", C(111), C(111.02));
    TPosManager store;
    store.SetEnv(&env);
    store.SyncPositions(Fixture("msg48_positions.bin", Positions()));
    // LastIndex 1 means two rows. Row 0 is the yen position, although it came second in the
    // message.
    ASSERT_EQ(store.LastIndex, 1);
    // USDJPY bought at 110.00, bid 111.00: 100 points, 100000 yen, 900.9009 in the account currency.
    TIPString yen = store.GetGridRow(0);
    yen.ReadByte();
    EXPECT_EQ(RowCells(yen), (std::vector<AnsiString>{"USDJPY", "Buy", "1 Standard", "1 000", "0.00", "0.00", "110.00",
                                                      "111.00", "100", "900.90", "10/12/26 09:00:00", "502-1"}));
    TIPString worked = store.GetGridRow(1);
    worked.ReadByte();
    EXPECT_EQ(RowCells(worked), (std::vector<AnsiString>{"EURUSD", "Sell", "2 Standard", "2 000", "-10.00", "-12.00",
                                                         "1.2000", "1.1950", "50", "978.00", "07/12/26 10:00:00", "501-1"}));
    // The item's Profit is the raw 1000, before the -10.00 and -12.00 are taken off.
    EXPECT_EQ(store.Items[1].Profit, C(1000));
    // The total is the net 978 plus the converted yen profit: 100000 / 111.00 = 900.9009.
    EXPECT_EQ(store.ProfitLoss, C(978) + C(900.9009));
    EXPECT_EQ(store.FreeMargin, C(100000) - C(3000) + store.ProfitLoss);
}

} // namespace
