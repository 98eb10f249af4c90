// What the order ticket sends: the bodies of messages 40, 47 and 45 as golden bytes (tests/fixtures/trading,
// TL_UPDATE_FIXTURES=1 rewrites them), the check of missing fields, the refusal of numbers that are not
// numbers, and the price rules of the set-ups.
#include "platform/FileUtil.h"
#include "trading/OrderTicket.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Compares a built message's body with its fixture file. With TL_UPDATE_FIXTURES set it first
// writes the body there, creating the directory, and still reads it back afterwards, so a rewrite
// run checks the written file too. Without the variable, a missing file stops the test through
// ASSERT_TRUE.
void ExpectFixture(const char* name, const TIPString& built)
{
    const QString path = QStringLiteral(TL_FIXTURES_DIR "/trading/") + name;
    if (qEnvironmentVariableIsSet("TL_UPDATE_FIXTURES")) {
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(WriteFileWhole(path, built.Body()));
    }
    AnsiString bytes;
    ASSERT_TRUE(ReadFileWhole(path, bytes)) << path.toStdString();
    // Both sides are turned to hex before comparing, so a mismatch prints as readable bytes rather
    // than raw binary.
    EXPECT_EQ(bytes.toHex().toStdString(), built.Body().toHex().toStdString()) << name;
}

// A ticket that is complete except for its type and price: market 1 (FX), EURUSD, size class 1
// (Standard), 3 lots, side 1 (Sell), as the wire read-back below labels these values. Each test
// sets Type and PriceText itself.
TTicketFields Base()
{
    TTicketFields f;
    f.Market = 1;
    f.Symbol = "EURUSD";
    f.SizeClass = 1;
    f.LotsText = "3";
    f.Side = 1;
    return f;
}

// Builds the body for user joe. A refused build fails the current test through EXPECT_EQ, but the
// body is still returned and the caller goes on.
TIPString Body(const TTicketFields& f)
{
    TIPString body;
    EXPECT_EQ(BuildOrderBody(f, "joe", body), TTicketError::None);
    return body;
}

} // namespace

// Each ticket kind is built once and framed as message 40, 47 (the OCO ticket replacing order
// 1003), 45 (cancelling 1003) or 41. Any change in field order or encoding changes the bytes and
// fails the matching row.
TEST(OrderTicket, MessageBodiesMatchTheirGoldenBytes)
{
    TTicketFields market = Base();
    market.Type = 0;
    market.PriceText = "1.2345"; // a market order carries no price
    TTicketFields limit = Base();
    limit.Type = 1;
    limit.PriceText = "1.2591";
    TTicketFields stop = Base();
    stop.Type = 2;
    stop.PriceText = "1.2098";
    stop.PositionText = "501"; // closes position 501
    TTicketFields trailing = Base();
    trailing.Type = 4;
    trailing.PriceText = "1.2";
    TTicketFields oco = Base();
    oco.Type = 1;
    oco.PriceText = "1.2591";
    oco.Oco = true;
    oco.DLotsText = "2";
    oco.DSide = 1;
    oco.DType = 2;
    oco.DPriceText = "1.2098";
    TTicketFields ifDone = Base();
    ifDone.Market = 2;
    ifDone.Symbol = "IBM";
    ifDone.SizeClass = 0;
    ifDone.Side = 0;
    ifDone.Type = 2;
    ifDone.PriceText = "230.5";
    // The text form the parent box uses: id 1234 plus the right-leg mark, both read by
    // ParseParentEntry.
    ifDone.ParentText = "1234 (Right)";

    struct
    {
        const char* File;
        TIPString Message;
    } rows[] = {
        {"msg40_market.bin", NewOrderMessage(Body(market))},
        {"msg40_limit.bin", NewOrderMessage(Body(limit))},
        {"msg40_stop_closing.bin", NewOrderMessage(Body(stop))},
        {"msg40_trailing.bin", NewOrderMessage(Body(trailing))},
        {"msg40_oco.bin", NewOrderMessage(Body(oco))},
        {"msg40_ifdone_right_parent.bin", NewOrderMessage(Body(ifDone))},
        {"msg47_oco_replace.bin", ModifyOrderMessage("joe", 1003, Body(oco))},
        {"msg45_cancel.bin", CancelOrderMessage("joe", 1003)},
        {"msg41_request.bin", ActiveOrdersRequest("joe")},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.File);
        ExpectFixture(row.File, row.Message);
    }
}

TEST(OrderTicket, FieldsReadBackInWireOrder)
{
    // The if-done OCO on a right leg, read field by field as the server reads it.
    TTicketFields f = Base();
    f.ParentText = "1234 (Right)";
    f.Type = 2;
    f.PriceText = "1.2098";
    f.Oco = true;
    f.DLotsText = "2";
    f.DSide = 0;
    f.DType = 1;
    f.DPriceText = "1.3";
    // NewOrderMessage puts the message number 40 ahead of the body, so the reads start with it;
    // the body itself opens with the user name.
    TIPString m = NewOrderMessage(Body(f));
    EXPECT_EQ(m.ReadByte(), 40);
    EXPECT_EQ(m.ReadString(), "joe");
    EXPECT_EQ(m.ReadInt(), 1234);
    EXPECT_EQ(m.ReadByte(), 1);     // parent is a right leg
    EXPECT_EQ(m.ReadInt(), 0);      // no position
    EXPECT_EQ(m.ReadByte(), 1);     // FX
    EXPECT_EQ(m.ReadString(), "EURUSD");
    EXPECT_EQ(m.ReadByte(), 1);     // Standard
    EXPECT_EQ(m.ReadInt(), 3);
    EXPECT_EQ(m.ReadByte(), 1);     // Sell
    // With Oco set, the type byte becomes 3, and the first leg's own type (2, stop) follows its
    // price instead.
    EXPECT_EQ(m.ReadByte(), 3);     // OCO
    // Prices travel as Currency in ten-thousandths: 1.2098 reads back as 12098 and 1.3 as 13000.
    EXPECT_EQ(m.ReadCurr(), 12098);
    EXPECT_EQ(m.ReadByte(), 2);     // first leg a stop
    EXPECT_EQ(m.ReadInt(), 2);
    EXPECT_EQ(m.ReadByte(), 0);     // second leg buys
    EXPECT_EQ(m.ReadCurr(), 13000);
    EXPECT_EQ(m.ReadByte(), 1);     // second leg a limit
    EXPECT_TRUE(m.IsEmpty());
}

// Type 0 has to win over the Oco flag: the two bodies must be byte-equal, so no second leg is
// written for a market order.
TEST(OrderTicket, MarketOrderWithTheOcoBoxTickedGoesAsAPlainMarketOrder)
{
    TTicketFields f = Base();
    f.Type = 0;
    f.Oco = true; // ticked before Market was chosen
    TTicketFields plain = Base();
    plain.Type = 0;
    EXPECT_EQ(Body(f).Body(), Body(plain).Body());
}

// SizeClass -1 is refused only while SizeClassNeeded is true, and a market order (Type 0) needs no
// price. An OCO needs both the second side and the second price.
TEST(OrderTicket, MissingFieldsAreRefused)
{
    struct
    {
        const char* Name;
        std::function<void(TTicketFields&)> Change;
        bool Valid;
    } rows[] = {
        {"Complete", [](TTicketFields&) {}, true},
        {"NoSymbol", [](TTicketFields& f) { f.Symbol.clear(); }, false},
        {"NoSizeClassOnFx", [](TTicketFields& f) { f.SizeClass = -1; }, false},
        {"NoSizeClassNeededOnFutures", [](TTicketFields& f) { f.SizeClass = -1; f.SizeClassNeeded = false; }, true},
        {"NoLots", [](TTicketFields& f) { f.LotsText.clear(); }, false},
        {"NoSide", [](TTicketFields& f) { f.Side = -1; }, false},
        {"NoType", [](TTicketFields& f) { f.Type = -1; }, false},
        {"LimitWithoutPrice", [](TTicketFields& f) { f.PriceText.clear(); }, false},
        {"MarketWithoutPrice", [](TTicketFields& f) { f.PriceText.clear(); f.Type = 0; }, true},
        {"OcoWithoutSecondPrice", [](TTicketFields& f) { f.Oco = true; f.DSide = 0; f.DType = 2; }, false},
        {"OcoWithoutSecondSide", [](TTicketFields& f) { f.Oco = true; f.DType = 2; f.DPriceText = "1"; }, false},
        {"OcoComplete", [](TTicketFields& f) { f.Oco = true; f.DSide = 0; f.DType = 2; f.DPriceText = "1"; }, true},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Every row starts from a valid limit ticket at 1.1, so each change tests one missing
        // field alone.
        TTicketFields f = Base();
        f.Type = 1;
        f.PriceText = "1.1";
        row.Change(f);
        EXPECT_EQ(ValidateTicket(f), row.Valid);
    }
}

TEST(OrderTicket, TextsThatAreNotNumbersBuildNothing)
{
    struct
    {
        const char* Name;
        std::function<void(TTicketFields&)> Change;
        TTicketError Error;
    } rows[] = {
        {"TwoSeparators", [](TTicketFields& f) { f.PriceText = "1.2.3"; }, TTicketError::Price},
        {"FiveDecimals", [](TTicketFields& f) { f.PriceText = "1.23456"; }, TTicketError::Price},
        {"SignOnly", [](TTicketFields& f) { f.PriceText = "-"; }, TTicketError::Price},
        {"LettersInSecondLots", [](TTicketFields& f) { f.Oco = true; f.DLotsText = "2x"; }, TTicketError::DLots},
        {"SecondPriceSeparatorOnly", [](TTicketFields& f) { f.Oco = true; f.DPriceText = "."; }, TTicketError::DPrice},
        // The wire's Int would wrap these: 99999999999 lots would be listed as 1215752191.
        {"SecondLotsBeyondTheBox", [](TTicketFields& f) { f.Oco = true; f.DLotsText = "99999999999"; }, TTicketError::DLots},
        {"SecondLotsOneOverTheBox", [](TTicketFields& f) { f.Oco = true; f.DLotsText = "21"; }, TTicketError::DLots},
        {"SecondLotsZero", [](TTicketFields& f) { f.Oco = true; f.DLotsText = "0"; }, TTicketError::DLots},
        {"SecondLotsNegative", [](TTicketFields& f) { f.Oco = true; f.DLotsText = "-3"; }, TTicketError::DLots},
        {"LotsBeyondTheWire", [](TTicketFields& f) { f.LotsText = "2147483648"; }, TTicketError::Lots},
        {"LotsZero", [](TTicketFields& f) { f.LotsText = "0"; }, TTicketError::Lots},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TTicketFields f = Base();
        f.Type = 1;
        f.PriceText = "1.1";
        // The second leg is filled in but Oco stays false, so its texts matter only in rows that
        // turn Oco on. The expected error names the field whose text fails.
        f.DSide = 0;
        f.DType = 2;
        f.DPriceText = "1";
        row.Change(f);
        TIPString body;
        EXPECT_EQ(BuildOrderBody(f, "joe", body), row.Error);
        // A refused build leaves the body empty.
        EXPECT_TRUE(body.Body().isEmpty());
    }
}

// The second leg's box takes the lots a set-up widened it to, and no more.
TEST(OrderTicket, SecondLotsUpToTheTopOfTheirBox)
{
    TTicketFields f = Base();
    f.Type = 1;
    f.PriceText = "1.1";
    f.Oco = true;
    f.DSide = 0;
    f.DType = 2;
    f.DPriceText = "1";
    // 20 is accepted by default and 50 refused. Together with the row above that refuses 21, this
    // puts the default top of the box at 20.
    f.DLotsText = "20";
    TIPString body;
    EXPECT_EQ(BuildOrderBody(f, "joe", body), TTicketError::None);
    f.DLotsText = "50";
    EXPECT_EQ(BuildOrderBody(f, "joe", body), TTicketError::DLots);
    // Raising DLotsMax to 50 makes the same text valid, so the limit is read from the ticket.
    f.DLotsMax = 50;
    EXPECT_EQ(BuildOrderBody(f, "joe", body), TTicketError::None);
}

// An order hangs on a parent order or closes a position, never both: with a parent, no position goes out.
TEST(OrderTicket, AParentOrderLeavesNoPositionInTheBody)
{
    for (const char* parent : {"1234", "1234 (Right)", "-"}) {
        SCOPED_TRACE(parent);
        TTicketFields f = Base();
        f.Type = 1;
        f.PriceText = "1.1";
        f.ParentText = parent;
        f.PositionText = "77";
        // Body has no message number. It starts with the user name, then the parent id, the
        // right-leg byte and the position, which is what the reads below step through.
        TIPString m = Body(f);
        m.ReadString();
        const int parentId = static_cast<int>(m.ReadInt());
        m.ReadByte();
        // "-" parses to parent 0, so only that entry carries position 77; both 1234 entries carry
        // 0.
        EXPECT_EQ(m.ReadInt(), parentId == 0 ? 77 : 0);
    }
}

TEST(OrderTicket, ParentEntries)
{
    struct
    {
        const char* Text;
        bool Ok;
        int Id;
        bool Right;
    } rows[] = {{"-", true, 0, false}, {"", true, 0, false}, {"1234", true, 1234, false},
                {"1234 (Right)", true, 1234, true}, {"12x", false, 0, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text);
        // id starts at -1, which no row expects, so the rows expecting 0 show the parse wrote it.
        // An empty text and "-" both mean no parent.
        int id = -1;
        bool right = true;
        EXPECT_EQ(ParseParentEntry(row.Text, &id, &right), row.Ok);
        if (row.Ok) {
            EXPECT_EQ(id, row.Id);
            EXPECT_EQ(right, row.Right);
        }
    }
}

// OcoPricesForPosition takes market, closing side, bid and ask. Results truncate: 12345 × 1.02 =
// 12591.9 gives 12591 and 12345 × 0.98 = 12098.1 gives 12098. The option rows give 25000 × 1.4 =
// 35000 and 25000 × 0.6 = 15000 from the bid, even with the ask at 26000.
TEST(OrderTicket, SetUpPriceRules)
{
    struct
    {
        const char* Name;
        TOcoPrices Prices;
        Currency Limit;
        Currency Stop;
    } rows[] = {
        // A long FX position (closing side 1) at bid 1.2345: sell limit 2 % above, sell stop 2 % below.
        {"LongFx", OcoPricesForPosition(1, 1, 12345, 12347), 12591, 12098},
        // A short one at ask 1.2345: buy limit below, buy stop above.
        {"ShortFx", OcoPricesForPosition(1, 0, 12340, 12345), 12098, 12591},
        // Options use the bid on both sides, with 40 %.
        {"LongOption", OcoPricesForPosition(5, 1, 25000, 26000), 35000, 15000},
        {"ShortOption", OcoPricesForPosition(5, 0, 25000, 26000), 15000, 35000},
        // An if-done OCO for an active buy at 100.00: take profit 102.00, stop loss 98.00.
        {"IfDoneOnBuy", IfDoneOcoPrices(0, 1000000), 1020000, 980000},
        {"IfDoneOnSell", IfDoneOcoPrices(1, 1000000), 980000, 1020000},
        // Truncation toward zero on the raw values.
        {"Truncated", OcoPricesForPosition(2, 1, 3, 3), 3, 2},
    };
    // In the Truncated row, 3 × 1.02 = 3.06 becomes 3 and 3 × 0.98 = 2.94 becomes 2.
    // IfDoneOcoPrices takes side and price, with 1000000 being 100.00.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(row.Prices.Limit, row.Limit);
        EXPECT_EQ(row.Prices.Stop, row.Stop);
    }
}
