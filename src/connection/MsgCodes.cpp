#include "connection/MsgCodes.h"

#include <array>
#include <exception>

namespace {

using H = TMsgHandlers;
constexpr auto In = TMsgDirection::ServerToClient;
constexpr auto Out = TMsgDirection::ClientToServer;

// The log texts number the codes in octal, as the server's operators know them.
const TMsgCodeRow Rows[] = {
    // Server to client.
    {1, "MsgLoginAccepted", In, &H::HandleLoginAccepted, nullptr, false},
    {2, "MsgLoginRefused", In, &H::HandleLoginRefused, nullptr, false},
    {3, "MsgLoginRefused", In, &H::HandleLoginRefused, nullptr, false},
    {4, "MsgLoginRefused", In, &H::HandleLoginRefused, nullptr, false},
    {5, "MsgLoginRefused", In, &H::HandleLoginRefused, nullptr, false},
    {6, "MsgServerClose", In, &H::HandleServerClose, nullptr, false},
    {7, "MsgSessionReady", In, &H::HandleSessionReady, nullptr, false},
    {8, "MsgWebPageUrl", In, &H::HandleWebPageUrl, nullptr, false},
    {9, "MsgPing", In, &H::HandlePing, nullptr, false},
    {10, "MsgChartCandles", In, &H::HandleChartCandles, nullptr, false},
    {11, "MsgText11", In, &H::HandleUnusedText, nullptr, false},
    {12, "MsgAlarmContacts", In, &H::HandleAlarmContacts, nullptr, false},
    {13, "MsgText13", In, &H::HandleUnusedText, nullptr, false},
    {14, "MsgReportTexts", In, &H::HandleReportTexts, nullptr, false},
    {15, "MsgHelpUrl", In, &H::HandleHelpUrl, nullptr, false},
    {16, "MsgQuoteBatch", In, &H::HandleQuoteBatch, nullptr, false},
    {17, "MsgPriceBatch", In, &H::HandlePriceBatch, nullptr, false},
    {18, "MsgSymbolTables", In, &H::HandleSymbolTables, nullptr, false},
    {19, "MsgOptionSymbols", In, &H::HandleOptionSymbols, nullptr, false},
    {22, "MsgServerDate", In, &H::HandleServerDate, nullptr, false},
    {24, "MsgHistory", In, &H::HandleHistory, nullptr, false},
    {27, "MsgServerClock", In, &H::HandleServerClock, nullptr, false},
    {28, "MsgDailyHistory", In, &H::HandleHistory, nullptr, false},
    {29, "MsgServerHourOffset", In, &H::HandleServerHourOffset, nullptr, false},
    {32, "MsgChatEcho", In, &H::HandleChatEcho, nullptr, false},
    {33, "MsgAdminChat", In, &H::HandleAdminChat, nullptr, false},
    {35, "MsgAdminNotice", In, &H::HandleAdminChat, nullptr, false},
    {37, "MsgPushPart", In, &H::HandlePushPart, nullptr, false},
    {38, "MsgPushPart", In, &H::HandlePushPart, nullptr, false},
    {39, "MsgReplyPart", In, &H::HandleReplyPart, nullptr, false},
    {40, "MsgSyncOrders", In, &H::HandleSyncOrders, "50: Sync Orders", false},
    {41, "MsgActiveOrders", In, &H::HandleActiveOrders, "51: get Active Orders", false},
    {42, "MsgOrderStatistic", In, &H::HandleOrderStatistic, "52: get Orders' Statistic", false},
    {43, "MsgSessionFlags", In, &H::HandleSessionFlags, nullptr, false},
    {48, "MsgSyncPositions", In, &H::HandleSyncPositions, "60: Sync Open Positions", true},
    {50, "MsgShowTradeReport", In, &H::HandleTradeReport, "62: Show Trade Report", true},
    {51, "MsgLockMode", In, &H::HandleLockMode, nullptr, false},
    {52, "MsgTradeReport", In, &H::HandleTradeReport, "62: Show Trade Report", true},
    {58, "MsgTrades", In, &H::HandleTrades, "72: get Traders Stat", false},
    {64, "MsgNewsHeadlines", In, &H::HandleNewsHeadlines, "100: get News' Headlines", false},
    {65, "MsgNewsBody", In, &H::HandleNewsBody, "101: get News' Body", false},
    {66, "MsgNewsSections", In, &H::HandleNewsSections, "102: Initialized news section", false},
    {69, "MsgHolidays", In, &H::HandleHolidays, "105: Update Holydays", false},
    {70, "MsgLinkTree", In, &H::HandleLinkTree, nullptr, false},
    {71, "MsgWebHost", In, &H::HandleWebHost, nullptr, false},
    {82, "MsgAccountOps", In, &H::HandleAccountOps, "122, 123: get AccountOp", true},
    {83, "MsgAccountOps", In, &H::HandleAccountOps, "122, 123: get AccountOp", true},
    {88, "MsgSyncAlarms", In, &H::HandleSyncAlarms, "130: Sync Alarms", false},
    {90, "MsgText90", In, &H::HandleUnusedText, nullptr, false},
    {96, "MsgOptionTable", In, &H::HandleOptionTable, nullptr, false},
    {97, "MsgOptionCounts", In, &H::HandleOptionCounts, nullptr, false},
    {98, "MsgPointValues", In, &H::HandlePointValues, nullptr, false},
    {99, "MsgOptionFlags", In, &H::HandleOptionFlags, nullptr, false},
    {104, "MsgTraderLogins", In, &H::HandleTraderLogins, nullptr, false},
    {105, "MsgTraderRoomHistory", In, &H::HandleTraderRoomHistory, nullptr, false},
    {106, "MsgTraderPrivateHistory", In, &H::HandleTraderPrivateHistory, nullptr, false},
    {107, "MsgTraderIdentity", In, &H::HandleTraderIdentity, nullptr, false},
    {108, "MsgTraderMessage", In, &H::HandleTraderMessage, nullptr, false},
    {109, "MsgTraderConfirmed", In, &H::HandleTraderMessage, nullptr, false},
    {110, "MsgTraderSupport", In, &H::HandleTraderMessage, nullptr, false},
    {112, "MsgTraderProfile", In, &H::HandleTraderProfile, nullptr, false},
    {113, "MsgAltMarketCaptions", In, &H::HandleAltMarketCaptions, nullptr, false},

    // Client to server.
    {1, "MsgLogin", Out, nullptr, nullptr, false},
    {9, "MsgPing", Out, nullptr, nullptr, false},
    {10, "MsgChartSubscribe", Out, nullptr, nullptr, false},
    {11, "MsgSubscribe", Out, nullptr, nullptr, false},
    {12, "MsgUdpProbe", Out, nullptr, nullptr, false},
    {24, "MsgHistory", Out, nullptr, nullptr, false},
    {28, "MsgDailyHistory", Out, nullptr, nullptr, false},
    {32, "MsgChatAck", Out, nullptr, nullptr, false},
    {33, "MsgUserChat", Out, nullptr, nullptr, false},
    {37, "MsgPushPart", Out, nullptr, nullptr, false},
    {38, "MsgPushPart", Out, nullptr, nullptr, false},
    {39, "MsgRequest", Out, nullptr, nullptr, false},
    {40, "MsgNewOrder", Out, nullptr, nullptr, false},
    {41, "MsgActiveOrders", Out, nullptr, nullptr, false},
    {42, "MsgOrderStatistic", Out, nullptr, nullptr, false},
    {45, "MsgCancelOrder", Out, nullptr, nullptr, false},
    {47, "MsgModifyOrder", Out, nullptr, nullptr, false},
    {52, "MsgTradeReport", Out, nullptr, nullptr, false},
    {58, "MsgTrades", Out, nullptr, nullptr, false},
    {65, "MsgNewsBody", Out, nullptr, nullptr, false},
    {66, "MsgNewsSections", Out, nullptr, nullptr, false},
    {69, "MsgHolidays", Out, nullptr, nullptr, false},
    {82, "MsgAccountOps", Out, nullptr, nullptr, false},
    {88, "MsgSetAlarm", Out, nullptr, nullptr, false},
    {89, "MsgDeleteAlarm", Out, nullptr, nullptr, false},
    {96, "MsgOptionTable", Out, nullptr, nullptr, false},
    {104, "MsgTraderLogins", Out, nullptr, nullptr, false},
    {108, "MsgTraderMessage", Out, nullptr, nullptr, false},
    {109, "MsgTraderAck", Out, nullptr, nullptr, false},
    {110, "MsgTraderSupport", Out, nullptr, nullptr, false},
    {111, "MsgTraderChatState", Out, nullptr, nullptr, false},
    {112, "MsgTraderProfile", Out, nullptr, nullptr, false},
};

constexpr int RowCount = sizeof(Rows) / sizeof(Rows[0]);

// Incoming rows by code, built once.
const std::array<const TMsgCodeRow*, 256>& IncomingIndex()
{
    static const std::array<const TMsgCodeRow*, 256> index = [] {
        std::array<const TMsgCodeRow*, 256> result {};
        for (const TMsgCodeRow& row : Rows)
            if (row.Direction == In)
                result[row.Code] = &row;
        return result;
    }();
    return index;
}

} // namespace

const TMsgCodeRow* MsgCodeRows(int& count)
{
    count = RowCount;
    return Rows;
}

const TMsgCodeRow* FindIncomingRow(unsigned char code)
{
    if (code == 0 || code > MaxMsgCode)
        return nullptr;
    return IncomingIndex()[code];
}

const char* MsgCodeName(unsigned char code, TMsgDirection direction)
{
    for (const TMsgCodeRow& row : Rows)
        if (row.Code == code && row.Direction == direction)
            return row.Name;
    return nullptr;
}

TDispatchResult DispatchMessage(TMsgHandlers& handlers, unsigned char code, const TIPString& message)
{
    const TMsgCodeRow* row = FindIncomingRow(code);
    if (!row)
        return TDispatchResult::NoHandler;
    if (row->OnlineOnly && !handlers.IsOnline())
        return TDispatchResult::NotOnline;
    try {
        if (row->LogText)
            handlers.AddSysLog(row->LogText);
        TIPString own(message);
        (handlers.*(row->Handler))(code, own);
    } catch (const std::exception&) {
        // A string past the end of its body (or any other reading fault) ends this message only.
        return TDispatchResult::Malformed;
    }
    return TDispatchResult::Handled;
}
