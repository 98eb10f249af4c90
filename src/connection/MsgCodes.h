#pragma once
// TMsgCode: the one-byte message codes of the broker protocol, one name per code and direction, and the
// dispatcher's table: one row per code with its handler, its log line and whether it acts only while
// online. A code travels as a Byte field (value + 1).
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

// Highest code that can carry a handler; the code is taken as a signed byte.
constexpr unsigned char MaxMsgCode = 113;

// The row handlers of the incoming codes. The main window implements them; each gets its own copy of the
// message with the read position after the code. Rows whose handlers belong to later stores call them.
class TMsgHandlers
{
public:
    virtual ~TMsgHandlers() = default;

    // For the dispatcher itself: online gating and the system log.
    virtual bool IsOnline() const = 0;
    virtual void AddSysLog(const AnsiString& text) = 0;

    virtual void HandleLoginAccepted(unsigned char code, TIPString& message) = 0;
    virtual void HandleLoginRefused(unsigned char code, TIPString& message) = 0;
    virtual void HandleServerClose(unsigned char code, TIPString& message) = 0;
    virtual void HandleSessionReady(unsigned char code, TIPString& message) = 0;
    virtual void HandleWebPageUrl(unsigned char code, TIPString& message) = 0;
    virtual void HandlePing(unsigned char code, TIPString& message) = 0;
    virtual void HandleChartCandles(unsigned char code, TIPString& message) = 0;
    virtual void HandleUnusedText(unsigned char code, TIPString& message) = 0; // 11, 13, 90
    virtual void HandleAlarmContacts(unsigned char code, TIPString& message) = 0;
    virtual void HandleReportTexts(unsigned char code, TIPString& message) = 0;
    virtual void HandleHelpUrl(unsigned char code, TIPString& message) = 0;
    virtual void HandleQuoteBatch(unsigned char code, TIPString& message) = 0;
    virtual void HandlePriceBatch(unsigned char code, TIPString& message) = 0;
    virtual void HandleSymbolTables(unsigned char code, TIPString& message) = 0;
    virtual void HandleOptionSymbols(unsigned char code, TIPString& message) = 0;
    virtual void HandleServerDate(unsigned char code, TIPString& message) = 0;
    virtual void HandleHistory(unsigned char code, TIPString& message) = 0; // 24, 28
    virtual void HandleServerClock(unsigned char code, TIPString& message) = 0;
    virtual void HandleServerHourOffset(unsigned char code, TIPString& message) = 0;
    virtual void HandleChatEcho(unsigned char code, TIPString& message) = 0;
    virtual void HandleAdminChat(unsigned char code, TIPString& message) = 0; // 33, 35
    virtual void HandlePushPart(unsigned char code, TIPString& message) = 0;
    virtual void HandleReplyPart(unsigned char code, TIPString& message) = 0;
    virtual void HandleSyncOrders(unsigned char code, TIPString& message) = 0;
    virtual void HandleActiveOrders(unsigned char code, TIPString& message) = 0;
    virtual void HandleOrderStatistic(unsigned char code, TIPString& message) = 0;
    virtual void HandleSessionFlags(unsigned char code, TIPString& message) = 0;
    virtual void HandleSyncPositions(unsigned char code, TIPString& message) = 0;
    virtual void HandleTradeReport(unsigned char code, TIPString& message) = 0; // 50, 52
    virtual void HandleLockMode(unsigned char code, TIPString& message) = 0;
    virtual void HandleTrades(unsigned char code, TIPString& message) = 0;
    virtual void HandleNewsHeadlines(unsigned char code, TIPString& message) = 0;
    virtual void HandleNewsBody(unsigned char code, TIPString& message) = 0;
    virtual void HandleNewsSections(unsigned char code, TIPString& message) = 0;
    virtual void HandleHolidays(unsigned char code, TIPString& message) = 0;
    virtual void HandleLinkTree(unsigned char code, TIPString& message) = 0;
    virtual void HandleWebHost(unsigned char code, TIPString& message) = 0;
    virtual void HandleAccountOps(unsigned char code, TIPString& message) = 0; // 82, 83
    virtual void HandleSyncAlarms(unsigned char code, TIPString& message) = 0;
    virtual void HandleOptionTable(unsigned char code, TIPString& message) = 0;
    virtual void HandleOptionCounts(unsigned char code, TIPString& message) = 0;
    virtual void HandlePointValues(unsigned char code, TIPString& message) = 0;
    virtual void HandleOptionFlags(unsigned char code, TIPString& message) = 0;
    virtual void HandleTraderLogins(unsigned char code, TIPString& message) = 0;
    virtual void HandleTraderRoomHistory(unsigned char code, TIPString& message) = 0;
    virtual void HandleTraderPrivateHistory(unsigned char code, TIPString& message) = 0;
    virtual void HandleTraderIdentity(unsigned char code, TIPString& message) = 0;
    virtual void HandleTraderMessage(unsigned char code, TIPString& message) = 0; // 108, 109, 110
    virtual void HandleTraderProfile(unsigned char code, TIPString& message) = 0;
    virtual void HandleAltMarketCaptions(unsigned char code, TIPString& message) = 0;
};

enum class TMsgDirection : unsigned char { ServerToClient, ClientToServer };

using TMsgHandler = void (TMsgHandlers::*)(unsigned char code, TIPString& message);

struct TMsgCodeRow
{
    unsigned char Code;
    const char* Name;
    TMsgDirection Direction;
    TMsgHandler Handler;   // server-to-client rows only
    const char* LogText;   // written before the handler; nullptr: no log line
    bool OnlineOnly;       // dropped without a log line unless online
};

// Every row, both directions, in code order within each direction.
const TMsgCodeRow* MsgCodeRows(int& count);
// The row of an incoming code, or nullptr when the code has no handler (also 0 and codes above 113).
const TMsgCodeRow* FindIncomingRow(unsigned char code);
// The name of a code in one direction, or nullptr.
const char* MsgCodeName(unsigned char code, TMsgDirection direction);

enum class TDispatchResult : unsigned char {
    Handled,    // the row ran to its end
    NoHandler,  // code without a row: nothing happened
    NotOnline,  // online-only code outside the session: dropped
    Malformed,  // the handler met malformed data and stopped; the connection goes on
};

// Carries out the row of a code: online gating, the log line, then the handler on its own copy of the
// message. A handler that fails while reading ends the handling of that one message only.
TDispatchResult DispatchMessage(TMsgHandlers& handlers, unsigned char code, const TIPString& message);
