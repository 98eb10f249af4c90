#pragma once
// A recording stand-in for the main window as the market-data stores see it: services switched by the
// test, the DDE conversation and tables held here, and every subscription request, error box and log
// line recorded.
#include "market/MarketHost.h"
#include "platform/DateTime.h"
#include "platform/DdeServer.h"

#include <QList>
#include <QPair>
#include <cmath>
#include <memory>

class TMarketHostDouble : public TMarketHost
{
public:
    bool Dde = true;
    bool DBC = true;
    int HourOffset = 0;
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

    // Styles 0, 1 and 2 are all the market stores use.
    AnsiString TimeToText(unsigned char style, TDateTime value) const override
    {
        const TDateParts p = DecodeDateTime(value + HourOffset / 24.0);
        auto nn = [](int v) { return AnsiString::number(v).rightJustified(2, '0'); };
        switch (style) {
        case 0: return nn(p.Hour) + ":" + nn(p.Minute);
        case 1: return nn(p.Hour) + ":" + nn(p.Minute) + ":" + nn(p.Second);
        case 2:
            return nn(p.Day) + "/" + nn(p.Month) + "/" + nn(p.Year - 2000) + " " + nn(p.Hour) + ":" + nn(p.Minute) +
                   ":" + nn(p.Second);
        default: return AnsiString();
        }
    }

    Currency AddPriceSteps(int digits, int steps, Currency price) const override
    {
        Currency step = 10000;
        if (digits != 0)
            step = static_cast<Currency>(std::nearbyint(10000.0 * (1.0 / std::pow(10.0, digits))));
        return price + steps * step;
    }

    TDdeServerConv* DdeConversation() override { return &Conv; }
    TDdeItemPair* DdeItems(unsigned char market) override
    {
        return market < 6 ? Tables->Slots[market] : nullptr;
    }
    void UpdateSubscriptions() override { ++SubscriptionRequests; }
    void ShowErrorBox(int captionSlot, int textSlot) override { ErrorBoxes.append({captionSlot, textSlot}); }
    void LogLine(const AnsiString& text) override { LogLines.append(text); }
};
