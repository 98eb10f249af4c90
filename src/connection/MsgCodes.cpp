/*
 * Names every message code per direction in one static table: server-to-client rows first, then
 * client-to-server rows, each block in rising code order. MsgCodeRows hands out the whole table
 * with its length, and MsgCodeName looks up one code by number and direction. The same number can
 * name different messages in the two directions, and several numbers share one name. So neither
 * the number nor the name alone picks a row.
 */
#include "connection/MsgCodes.h"

namespace {

// Directions are seen from the client: In is what the server sends, Out what the client sends.
constexpr auto In = TMsgDirection::ServerToClient;
constexpr auto Out = TMsgDirection::ClientToServer;

// Names repeat where one message spans several codes (2 to 5, 37 and 38, 82 and 83). Each code and
// direction pair appears once, so a lookup finds at most one row.
const TMsgCodeRow Rows[] = {
    // Server to client.
    {1, "MsgLoginAccepted", In},
    {2, "MsgLoginRefused", In},
    {3, "MsgLoginRefused", In},
    {4, "MsgLoginRefused", In},
    {5, "MsgLoginRefused", In},
    {6, "MsgServerClose", In},
    {7, "MsgSessionReady", In},
    {8, "MsgWebPageUrl", In},
    {9, "MsgPing", In},
    {10, "MsgChartCandles", In},
    {11, "MsgText11", In},
    {12, "MsgAlarmContacts", In},
    {13, "MsgText13", In},
    {14, "MsgReportTexts", In},
    {15, "MsgHelpUrl", In},
    {16, "MsgQuoteBatch", In},
    {17, "MsgPriceBatch", In},
    {18, "MsgSymbolTables", In},
    {19, "MsgOptionSymbols", In},
    {22, "MsgServerDate", In},
    {24, "MsgHistory", In},
    {27, "MsgServerClock", In},
    {28, "MsgDailyHistory", In},
    {29, "MsgServerHourOffset", In},
    {32, "MsgChatEcho", In},
    {33, "MsgAdminChat", In},
    {35, "MsgAdminNotice", In},
    {37, "MsgPushPart", In},
    {38, "MsgPushPart", In},
    {39, "MsgReplyPart", In},
    {40, "MsgSyncOrders", In},
    {41, "MsgActiveOrders", In},
    {42, "MsgOrderStatistic", In},
    {43, "MsgSessionFlags", In},
    {48, "MsgSyncPositions", In},
    {50, "MsgShowTradeReport", In},
    {51, "MsgLockMode", In},
    {52, "MsgTradeReport", In},
    {58, "MsgTrades", In},
    {64, "MsgNewsHeadlines", In},
    {65, "MsgNewsBody", In},
    {66, "MsgNewsSections", In},
    {69, "MsgHolidays", In},
    {70, "MsgLinkTree", In},
    {71, "MsgWebHost", In},
    {82, "MsgAccountOps", In},
    {83, "MsgAccountOps", In},
    {88, "MsgSyncAlarms", In},
    {90, "MsgText90", In},
    {96, "MsgOptionTable", In},
    {97, "MsgOptionCounts", In},
    {98, "MsgPointValues", In},
    {99, "MsgOptionFlags", In},
    {104, "MsgTraderLogins", In},
    {105, "MsgTraderRoomHistory", In},
    {106, "MsgTraderPrivateHistory", In},
    {107, "MsgTraderIdentity", In},
    {108, "MsgTraderMessage", In},
    {109, "MsgTraderConfirmed", In},
    {110, "MsgTraderSupport", In},
    {112, "MsgTraderProfile", In},
    {113, "MsgAltMarketCaptions", In},

    // Client to server.
    {1, "MsgLogin", Out},
    {9, "MsgPing", Out},
    {10, "MsgChartSubscribe", Out},
    {11, "MsgSubscribe", Out},
    {12, "MsgUdpProbe", Out},
    {24, "MsgHistory", Out},
    {28, "MsgDailyHistory", Out},
    {32, "MsgChatAck", Out},
    {33, "MsgUserChat", Out},
    {37, "MsgPushPart", Out},
    {38, "MsgPushPart", Out},
    {39, "MsgRequest", Out},
    {40, "MsgNewOrder", Out},
    {41, "MsgActiveOrders", Out},
    {42, "MsgOrderStatistic", Out},
    {45, "MsgCancelOrder", Out},
    {47, "MsgModifyOrder", Out},
    {52, "MsgTradeReport", Out},
    {58, "MsgTrades", Out},
    {65, "MsgNewsBody", Out},
    {66, "MsgNewsSections", Out},
    {69, "MsgHolidays", Out},
    {82, "MsgAccountOps", Out},
    {88, "MsgSetAlarm", Out},
    {89, "MsgDeleteAlarm", Out},
    {96, "MsgOptionTable", Out},
    {104, "MsgTraderLogins", Out},
    {108, "MsgTraderMessage", Out},
    {109, "MsgTraderAck", Out},
    {110, "MsgTraderSupport", Out},
    {111, "MsgTraderChatState", Out},
    {112, "MsgTraderProfile", Out},
};

// Element count computed at compile time, so adding a row needs no other change.
constexpr int RowCount = sizeof(Rows) / sizeof(Rows[0]);

} // namespace

// The table has static storage, so the returned pointer stays valid for the program's life.
// Callers must read no more than count entries.
const TMsgCodeRow* MsgCodeRows(int& count)
{
    count = RowCount;
    return Rows;
}

const char* MsgCodeName(unsigned char code, TMsgDirection direction)
{
    // Linear scan over the whole table. Code 0 and gaps such as 20 or 44 find no row and give
    // nullptr.
    for (const TMsgCodeRow& row : Rows)
        if (row.Code == code && row.Direction == direction)
            return row.Name;
    return nullptr;
}
