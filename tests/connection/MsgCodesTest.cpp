#include "connection/MsgCodes.h"

#include "RecordingHandlers.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(MsgCodes, TableHasOneRowPerCodeAndDirection)
{
    int count = 0;
    const TMsgCodeRow* rows = MsgCodeRows(count);
    QSet<int> seen;
    int incoming = 0;
    for (int i = 0; i < count; ++i) {
        const TMsgCodeRow& row = rows[i];
        SCOPED_TRACE(row.Name);
        EXPECT_GE(row.Code, 1);
        EXPECT_LE(row.Code, MaxMsgCode);
        const int key = row.Code * 2 + (row.Direction == TMsgDirection::ServerToClient ? 0 : 1);
        EXPECT_FALSE(seen.contains(key));
        seen.insert(key);
        if (row.Direction == TMsgDirection::ServerToClient) {
            ++incoming;
            EXPECT_NE(row.Handler, nullptr);
            EXPECT_EQ(FindIncomingRow(row.Code), &row);
        } else {
            EXPECT_EQ(row.Handler, nullptr);
        }
    }
    EXPECT_EQ(incoming, 62);
    EXPECT_STREQ(MsgCodeName(10, TMsgDirection::ServerToClient), "MsgChartCandles");
    EXPECT_STREQ(MsgCodeName(10, TMsgDirection::ClientToServer), "MsgChartSubscribe");
}

TEST(MsgCodes, EachCodeReachesItsHandlerWithTheMessageAfterTheCode)
{
    struct Case
    {
        unsigned char Code;
        const char* Handler;
    };
    const QList<Case> cases = {
        {1, "HandleLoginAccepted"}, {2, "HandleLoginRefused"}, {5, "HandleLoginRefused"},
        {6, "HandleServerClose"}, {7, "HandleSessionReady"}, {8, "HandleWebPageUrl"}, {9, "HandlePing"},
        {10, "HandleChartCandles"}, {11, "HandleUnusedText"}, {12, "HandleAlarmContacts"},
        {13, "HandleUnusedText"}, {14, "HandleReportTexts"}, {15, "HandleHelpUrl"}, {16, "HandleQuoteBatch"},
        {17, "HandlePriceBatch"}, {18, "HandleSymbolTables"}, {19, "HandleOptionSymbols"},
        {22, "HandleServerDate"}, {24, "HandleHistory"}, {27, "HandleServerClock"}, {28, "HandleHistory"},
        {29, "HandleServerHourOffset"}, {32, "HandleChatEcho"}, {33, "HandleAdminChat"},
        {35, "HandleAdminChat"}, {37, "HandlePushPart"}, {38, "HandlePushPart"}, {39, "HandleReplyPart"},
        {40, "HandleSyncOrders"}, {41, "HandleActiveOrders"}, {42, "HandleOrderStatistic"},
        {43, "HandleSessionFlags"}, {48, "HandleSyncPositions"}, {50, "HandleTradeReport"},
        {51, "HandleLockMode"}, {52, "HandleTradeReport"}, {58, "HandleTrades"}, {64, "HandleNewsHeadlines"},
        {65, "HandleNewsBody"}, {66, "HandleNewsSections"}, {69, "HandleHolidays"}, {70, "HandleLinkTree"},
        {71, "HandleWebHost"}, {82, "HandleAccountOps"}, {83, "HandleAccountOps"}, {88, "HandleSyncAlarms"},
        {90, "HandleUnusedText"}, {96, "HandleOptionTable"}, {97, "HandleOptionCounts"},
        {98, "HandlePointValues"}, {99, "HandleOptionFlags"}, {104, "HandleTraderLogins"},
        {105, "HandleTraderRoomHistory"}, {106, "HandleTraderPrivateHistory"}, {107, "HandleTraderIdentity"},
        {108, "HandleTraderMessage"}, {109, "HandleTraderMessage"}, {110, "HandleTraderMessage"},
        {112, "HandleTraderProfile"}, {113, "HandleAltMarketCaptions"},
    };
    TRecordingHandlers handlers;
    handlers.Online = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        handlers.Calls.clear();
        TIPString message;
        message.AddByte(c.Code);
        message.AddString("x");
        const unsigned char code = message.ReadByte();
        EXPECT_EQ(DispatchMessage(handlers, code, message), TDispatchResult::Handled);
        ASSERT_EQ(handlers.Calls.size(), 1);
        EXPECT_EQ(handlers.Calls[0].Handler, c.Handler);
        EXPECT_EQ(handlers.Calls[0].Code, c.Code);
        EXPECT_EQ(TIPString(handlers.Calls[0].Body).ReadString(), "x");
        // The caller's message is left as it was: the handler had its own copy.
        EXPECT_EQ(message.ReadString(), "x");
    }
}

TEST(MsgCodes, CodesWithoutARowDoNothing)
{
    TRecordingHandlers handlers;
    handlers.Online = true;
    for (int code : {0, 20, 21, 23, 44, 100, 111, 114, 127, 128, 200, 255}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(DispatchMessage(handlers, static_cast<unsigned char>(code), TIPString()), TDispatchResult::NoHandler);
    }
    EXPECT_TRUE(handlers.Calls.isEmpty());
    EXPECT_TRUE(handlers.Log.isEmpty());
}

TEST(MsgCodes, OnlineOnlyCodesAreDroppedWithoutALogLineOutsideTheSession)
{
    struct Case
    {
        unsigned char Code;
        bool OnlineOnly;
        const char* Log;
    };
    const QList<Case> cases = {
        {40, false, "50: Sync Orders"}, {41, false, "51: get Active Orders"},
        {42, false, "52: get Orders' Statistic"}, {48, true, "60: Sync Open Positions"},
        {50, true, "62: Show Trade Report"}, {52, true, "62: Show Trade Report"},
        {58, false, "72: get Traders Stat"}, {64, false, "100: get News' Headlines"},
        {65, false, "101: get News' Body"}, {66, false, "102: Initialized news section"},
        {69, false, "105: Update Holydays"}, {82, true, "122, 123: get AccountOp"},
        {83, true, "122, 123: get AccountOp"}, {88, false, "130: Sync Alarms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        TRecordingHandlers handlers;
        handlers.Online = false;
        const TDispatchResult offline = DispatchMessage(handlers, c.Code, TIPString());
        if (c.OnlineOnly) {
            EXPECT_EQ(offline, TDispatchResult::NotOnline);
            EXPECT_TRUE(handlers.Log.isEmpty());
            EXPECT_TRUE(handlers.Calls.isEmpty());
        } else {
            EXPECT_EQ(handlers.Log, QList<AnsiString> {c.Log});
        }
        handlers.Log.clear();
        handlers.Online = true;
        EXPECT_EQ(DispatchMessage(handlers, c.Code, TIPString()), TDispatchResult::Handled);
        EXPECT_EQ(handlers.Log, QList<AnsiString> {c.Log});
    }
}

TEST(MsgCodes, MessageFailingWhileReadEndsOnlyThatMessage)
{
    TRecordingHandlers handlers;
    int afterRead = 0;
    handlers.Hooks["HandleWebPageUrl"] = [&](unsigned char, TIPString& m) {
        m.ReadString();
        ++afterRead;
    };
    // A string that declares 50 bytes with 3 left.
    TIPString broken;
    broken.AddInt(50);
    broken += TIPString(AnsiString("abc"));
    EXPECT_EQ(DispatchMessage(handlers, 8, broken), TDispatchResult::Malformed);
    EXPECT_EQ(afterRead, 0);
    TIPString good;
    good.AddString("http://x");
    EXPECT_EQ(DispatchMessage(handlers, 8, good), TDispatchResult::Handled);
    EXPECT_EQ(afterRead, 1);
}
