#pragma once
// A recording double of the dispatcher's row handlers: which handler ran, with which code and body, and
// the log lines. A hook per handler name lets a test wire a row to a real object (the request queue,
// the heartbeat).
#include "connection/MsgCodes.h"

#include <QList>
#include <QMap>

#include <functional>

class TRecordingHandlers : public TMsgHandlers
{
public:
    struct TCall
    {
        QByteArray Handler;
        unsigned char Code;
        AnsiString Body;
    };
    using THook = std::function<void(unsigned char code, TIPString& message)>;

    bool Online = false;
    QList<TCall> Calls;
    QList<AnsiString> Log;
    QMap<QByteArray, THook> Hooks;

    bool IsOnline() const override { return Online; }
    void AddSysLog(const AnsiString& text) override { Log.append(text); }

#define TL_RECORD(Name) \
    void Name(unsigned char code, TIPString& message) override { Record(#Name, code, message); }
    TL_RECORD(HandleLoginAccepted)
    TL_RECORD(HandleLoginRefused)
    TL_RECORD(HandleServerClose)
    TL_RECORD(HandleSessionReady)
    TL_RECORD(HandleWebPageUrl)
    TL_RECORD(HandlePing)
    TL_RECORD(HandleChartCandles)
    TL_RECORD(HandleUnusedText)
    TL_RECORD(HandleAlarmContacts)
    TL_RECORD(HandleReportTexts)
    TL_RECORD(HandleHelpUrl)
    TL_RECORD(HandleQuoteBatch)
    TL_RECORD(HandlePriceBatch)
    TL_RECORD(HandleSymbolTables)
    TL_RECORD(HandleOptionSymbols)
    TL_RECORD(HandleServerDate)
    TL_RECORD(HandleHistory)
    TL_RECORD(HandleServerClock)
    TL_RECORD(HandleServerHourOffset)
    TL_RECORD(HandleChatEcho)
    TL_RECORD(HandleAdminChat)
    TL_RECORD(HandlePushPart)
    TL_RECORD(HandleReplyPart)
    TL_RECORD(HandleSyncOrders)
    TL_RECORD(HandleActiveOrders)
    TL_RECORD(HandleOrderStatistic)
    TL_RECORD(HandleSessionFlags)
    TL_RECORD(HandleSyncPositions)
    TL_RECORD(HandleTradeReport)
    TL_RECORD(HandleLockMode)
    TL_RECORD(HandleTrades)
    TL_RECORD(HandleNewsHeadlines)
    TL_RECORD(HandleNewsBody)
    TL_RECORD(HandleNewsSections)
    TL_RECORD(HandleHolidays)
    TL_RECORD(HandleLinkTree)
    TL_RECORD(HandleWebHost)
    TL_RECORD(HandleAccountOps)
    TL_RECORD(HandleSyncAlarms)
    TL_RECORD(HandleOptionTable)
    TL_RECORD(HandleOptionCounts)
    TL_RECORD(HandlePointValues)
    TL_RECORD(HandleOptionFlags)
    TL_RECORD(HandleTraderLogins)
    TL_RECORD(HandleTraderRoomHistory)
    TL_RECORD(HandleTraderPrivateHistory)
    TL_RECORD(HandleTraderIdentity)
    TL_RECORD(HandleTraderMessage)
    TL_RECORD(HandleTraderProfile)
    TL_RECORD(HandleAltMarketCaptions)
#undef TL_RECORD

private:
    void Record(const char* name, unsigned char code, TIPString& message)
    {
        TIPString copy(message);
        Calls.append({name, code, copy.AsString()});
        auto it = Hooks.find(name);
        if (it != Hooks.end())
            it.value()(code, message);
    }
};
