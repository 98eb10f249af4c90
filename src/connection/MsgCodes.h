#pragma once
// TMsgCode: the one-byte message codes of the broker protocol, one name per code and direction. A code
// travels as a Byte field (value + 1).
#include "connection/IPString.h"
#include "platform/Types.h"

enum TMsgCode : unsigned char {
    // Server to client.
    MsgLoginAccepted = 1,
    MsgLoginRefused = 2, // 2 to 5
    MsgServerClose = 6,
    MsgSessionReady = 7,
    MsgWebPageUrl = 8,
    MsgPing = 9, // both directions
    MsgChartCandles = 10,
    MsgText11 = 11,
    MsgAlarmContacts = 12,
    MsgText13 = 13,
    MsgReportTexts = 14,
    MsgHelpUrl = 15,
    MsgQuoteBatch = 16,
    MsgPriceBatch = 17,
    MsgSymbolTables = 18,
    MsgOptionSymbols = 19,
    MsgServerDate = 22,
    MsgHistory = 24, // both directions
    MsgServerClock = 27,
    MsgDailyHistory = 28, // both directions
    MsgServerHourOffset = 29,
    MsgChatEcho = 32,
    MsgAdminChat = 33,
    MsgAdminNotice = 35,
    MsgPushPart = 37, // 37 and 38, both directions
    MsgReplyPart = 39,
    MsgSyncOrders = 40,
    MsgActiveOrders = 41, // both directions
    MsgOrderStatistic = 42, // both directions
    MsgSessionFlags = 43,
    MsgSyncPositions = 48,
    MsgShowTradeReport = 50,
    MsgLockMode = 51,
    MsgTradeReport = 52, // both directions
    MsgTrades = 58, // both directions
    MsgNewsHeadlines = 64,
    MsgNewsBody = 65, // both directions
    MsgNewsSections = 66, // both directions
    MsgHolidays = 69, // both directions
    MsgLinkTree = 70,
    MsgWebHost = 71,
    MsgAccountOps = 82, // 82 and 83; 82 both directions
    MsgSyncAlarms = 88,
    MsgText90 = 90,
    MsgOptionTable = 96, // both directions
    MsgOptionCounts = 97,
    MsgPointValues = 98,
    MsgOptionFlags = 99,
    MsgTraderLogins = 104, // both directions
    MsgTraderRoomHistory = 105,
    MsgTraderPrivateHistory = 106,
    MsgTraderIdentity = 107,
    MsgTraderMessage = 108, // both directions
    MsgTraderConfirmed = 109,
    MsgTraderSupport = 110, // both directions
    MsgTraderProfile = 112, // both directions
    MsgAltMarketCaptions = 113,

    // Client to server only.
    MsgLogin = 1,
    MsgChartSubscribe = 10,
    MsgSubscribe = 11,
    MsgUdpProbe = 12,
    MsgChatAck = 32,
    MsgUserChat = 33,
    MsgRequest = 39,
    MsgNewOrder = 40,
    MsgCancelOrder = 45,
    MsgModifyOrder = 47,
    MsgSetAlarm = 88,
    MsgDeleteAlarm = 89,
    MsgTraderAck = 109,
    MsgTraderChatState = 111,
};

// Highest code the server sends.
constexpr unsigned char MaxMsgCode = 113;

enum class TMsgDirection : unsigned char { ServerToClient, ClientToServer };

struct TMsgCodeRow
{
    unsigned char Code;
    const char* Name;
    TMsgDirection Direction;
};

// Every code, both directions, in code order within each direction. What an incoming code does is
// registered with the dispatcher (MsgDispatcher.h) by the part that handles it.
const TMsgCodeRow* MsgCodeRows(int& count);
// The name of a code in one direction, or nullptr.
const char* MsgCodeName(unsigned char code, TMsgDirection direction);
