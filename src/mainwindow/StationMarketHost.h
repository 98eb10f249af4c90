#pragma once
// The main window as the market-data stores see it: the granted DDE and DBCSignal services, the hour
// offset, the DDE conversation "Quote" with the six tables of DDE items, the quote subscription, the error
// box and the system log. One lives as a child of the main window, so it outlives the stores.
#include "market/MarketHost.h"
#include "platform/DdeServer.h"

#include <QObject>

#include <memory>

class TQuoteStation;

class TStationMarketHost : public QObject, public TMarketHost
{
    Q_OBJECT

public:
    explicit TStationMarketHost(TQuoteStation* station);
    ~TStationMarketHost() override;

    // The conversation "Quote" and TQuoteStation::DdeItems: six markets of 256 slots, all empty at start.
    TDdeServerConv Quote{"Quote"};
    std::unique_ptr<TDdeItemTables> DdeItemTables;

    bool DdeGranted() const override;
    bool DBCSignalGranted() const override;
    int HourOffset() const override;
    TDateTime ServerTime() const override;
    TDdeServerConv* DdeConversation() override { return &Quote; }
    TDdeItemPair* DdeItems(unsigned char market) override;
    void UpdateSubscriptions() override;
    void ShowErrorBox(int captionSlot, int textSlot) override;
    void LogLine(const AnsiString& text) override;

private:
    TQuoteStation* FStation;
};

// Hands the main window to the quote manager and the local quote server (the globals QuoteManager and
// DBCSignal) and routes the server's client changes to TQuoteStation::DBCStatusChanged. Called once the
// stores exist; answers the window's one host, made on the first call.
TStationMarketHost* ConnectMarketData(TQuoteStation& station);
