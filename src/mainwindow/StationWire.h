#pragma once
// TStationWire: the main window's side of the connection. It owns the client socket's link and stands
// for the main window towards the link (socket events), towards the request queue and the heartbeat (the
// way out and the dispatcher) and towards the dispatcher's table (the row handlers, which act on the
// main window, its managers and its windows). Created with the window; the window keeps the names of
// the socket events, ProcessMessage and SendToServer as thin members.
#include "connection/MsgCodes.h"
#include "connection/ServerLink.h"
#include "connection/WireHost.h"

#include <QObject>

class TQuoteStation;

class TStationWire : public QObject, public TServerLinkOwner, public TWireHost, public TMsgHandlers
{
public:
    explicit TStationWire(TQuoteStation* station);
    ~TStationWire() override;

    TServerLink& Link() { return FLink; }

    // TServerLinkOwner: the socket events.
    void OnLinkLookup() override;
    void OnLinkReadyToLogin() override;
    void OnLinkFrame(TIPString payload) override;
    void OnLinkClosed(TConnectionState stateBefore, bool byError) override;
    void OnLinkTraffic(qint64 bytes) override;

    // TWireHost: the request queue's and the heartbeat's way to the window.
    void SendToServer(TIPString message) override;
    void ProcessMessage(unsigned char code, TIPString message) override;
    bool IsOnline() const override;
    void ShowConnectionText(const AnsiString& text) override;
    void RepaintStatus() override;

    // TMsgHandlers: the dispatcher's rows (QuoteStationDispatch.cpp).
    void AddSysLog(const AnsiString& text) override;
    void HandleLoginAccepted(unsigned char code, TIPString& message) override;
    void HandleLoginRefused(unsigned char code, TIPString& message) override;
    void HandleServerClose(unsigned char code, TIPString& message) override;
    void HandleSessionReady(unsigned char code, TIPString& message) override;
    void HandleWebPageUrl(unsigned char code, TIPString& message) override;
    void HandlePing(unsigned char code, TIPString& message) override;
    void HandleChartCandles(unsigned char code, TIPString& message) override;
    void HandleUnusedText(unsigned char code, TIPString& message) override;
    void HandleAlarmContacts(unsigned char code, TIPString& message) override;
    void HandleReportTexts(unsigned char code, TIPString& message) override;
    void HandleHelpUrl(unsigned char code, TIPString& message) override;
    void HandleQuoteBatch(unsigned char code, TIPString& message) override;
    void HandlePriceBatch(unsigned char code, TIPString& message) override;
    void HandleSymbolTables(unsigned char code, TIPString& message) override;
    void HandleOptionSymbols(unsigned char code, TIPString& message) override;
    void HandleServerDate(unsigned char code, TIPString& message) override;
    void HandleHistory(unsigned char code, TIPString& message) override;
    void HandleServerClock(unsigned char code, TIPString& message) override;
    void HandleServerHourOffset(unsigned char code, TIPString& message) override;
    void HandleChatEcho(unsigned char code, TIPString& message) override;
    void HandleAdminChat(unsigned char code, TIPString& message) override;
    void HandlePushPart(unsigned char code, TIPString& message) override;
    void HandleReplyPart(unsigned char code, TIPString& message) override;
    void HandleSyncOrders(unsigned char code, TIPString& message) override;
    void HandleActiveOrders(unsigned char code, TIPString& message) override;
    void HandleOrderStatistic(unsigned char code, TIPString& message) override;
    void HandleSessionFlags(unsigned char code, TIPString& message) override;
    void HandleSyncPositions(unsigned char code, TIPString& message) override;
    void HandleTradeReport(unsigned char code, TIPString& message) override;
    void HandleLockMode(unsigned char code, TIPString& message) override;
    void HandleTrades(unsigned char code, TIPString& message) override;
    void HandleNewsHeadlines(unsigned char code, TIPString& message) override;
    void HandleNewsBody(unsigned char code, TIPString& message) override;
    void HandleNewsSections(unsigned char code, TIPString& message) override;
    void HandleHolidays(unsigned char code, TIPString& message) override;
    void HandleLinkTree(unsigned char code, TIPString& message) override;
    void HandleWebHost(unsigned char code, TIPString& message) override;
    void HandleAccountOps(unsigned char code, TIPString& message) override;
    void HandleSyncAlarms(unsigned char code, TIPString& message) override;
    void HandleOptionTable(unsigned char code, TIPString& message) override;
    void HandleOptionCounts(unsigned char code, TIPString& message) override;
    void HandlePointValues(unsigned char code, TIPString& message) override;
    void HandleOptionFlags(unsigned char code, TIPString& message) override;
    void HandleTraderLogins(unsigned char code, TIPString& message) override;
    void HandleTraderRoomHistory(unsigned char code, TIPString& message) override;
    void HandleTraderPrivateHistory(unsigned char code, TIPString& message) override;
    void HandleTraderIdentity(unsigned char code, TIPString& message) override;
    void HandleTraderMessage(unsigned char code, TIPString& message) override;
    void HandleTraderProfile(unsigned char code, TIPString& message) override;
    void HandleAltMarketCaptions(unsigned char code, TIPString& message) override;

private:
    // A message holding only one code byte: the acknowledgements of 33 and 108..110.
    void SendCode(unsigned char code);

    TQuoteStation* FStation;
    TServerLink FLink;
};
