#include "market/MarketRows.h"

#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "market/QuoteManager.h"

void RegisterMarketRows(TMsgDispatcher& dispatcher)
{
    using TRead = void (TQuoteManager::*)(TIPString);
    // A row that feeds the store; told is whether its windows hear of it.
    auto row = [&dispatcher](unsigned char code, TRead read, const char* logText = nullptr, bool told = false) {
        dispatcher.Register(code, [read, told](unsigned char c, TIPString& m) {
            if (!QuoteManager)
                return;
            (QuoteManager->*read)(m);
            if (told)
                QuoteManager->ChangeHooks.Notify(c);
        }, logText);
    };
    row(MsgSymbolTables, &TQuoteManager::ReadSymbols, nullptr, true);
    row(MsgOptionSymbols, &TQuoteManager::ReadOptionSymbols, nullptr, true);
    row(MsgSessionFlags, &TQuoteManager::ReadSessionFlags);
    row(MsgHolidays, &TQuoteManager::UpdateHolidays, "105: Update Holydays");
    row(MsgOptionCounts, &TQuoteManager::ReadOptionCounts);
    row(MsgPointValues, &TQuoteManager::ReadPointValues);
    row(MsgOptionFlags, &TQuoteManager::ReadOptionFlags);
}
