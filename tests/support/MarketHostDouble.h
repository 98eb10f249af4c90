#pragma once
// A recording stand-in for the main window as the market-data stores see it: services switched by the
// test, the DDE conversation and tables held here, and every subscription request, error box and log
// line recorded.
#include "market/MarketHost.h"
#include "platform/DdeServer.h"

#include <QList>
#include <QPair>
#include <memory>

class TMarketHostDouble : public TMarketHost
{
public:
    bool Dde = true;
    bool DBC = true;
    int Hours = 0; // the HourOffset setting
    TDateTime Server = 0; // the server's clock; 0 before a login
    int SubscriptionRequests = 0;
    QList<QPair<int, int>> ErrorBoxes; // (caption slot, text slot)
    QList<AnsiString> LogLines;
    TDdeServerConv Conv{"Quote"};
    std::unique_ptr<TDdeItemTables> Tables = std::make_unique<TDdeItemTables>();

    ~TMarketHostDouble() override
    {
        // Slots point into the conversation, which destroys its items.
        Tables.reset();
    }

    bool DdeGranted() const override { return Dde; }
    bool DBCSignalGranted() const override { return DBC; }

    int HourOffset() const override { return Hours; }
    TDateTime ServerTime() const override { return Server; }

    TDdeServerConv* DdeConversation() override { return &Conv; }
    TDdeItemPair* DdeItems(unsigned char market) override
    {
        return market < 6 ? Tables->Slots[market] : nullptr;
    }
    void UpdateSubscriptions() override { ++SubscriptionRequests; }
    void ShowErrorBox(int captionSlot, int textSlot) override { ErrorBoxes.append({captionSlot, textSlot}); }
    void LogLine(const AnsiString& text) override { LogLines.append(text); }
};
