/*
 * Hooks the market-data messages onto the dispatcher. Each handler reads its message into the
 * global QuoteManager and does nothing while there is none. Only the symbol-table and
 * option-symbol handlers then notify the store's change hooks with the message code. Holidays are
 * registered on their own so a second consumer can follow the store.
 */
#include "market/MarketRows.h"

#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "market/QuoteManager.h"

void RegisterMarketRows(TMsgDispatcher& dispatcher, std::function<void(const TIPString&)> onHolidays)
{
    using TRead = void (TQuoteManager::*)(TIPString);
    // A row that feeds the store; told is whether its windows hear of it.
    auto row = [&dispatcher](unsigned char code, TRead read, const char* logText = nullptr, bool told = false) {
        dispatcher.Register(code, [read, told](unsigned char c, TIPString& m) {
            // With no store, the message is dropped and no hook hears of it.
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
    // The holiday callback runs even when there is no store, and it runs after the managers have
    // applied the list.
    dispatcher.Register(MsgHolidays, [onHolidays](unsigned char, TIPString& m) {
        if (QuoteManager)
            QuoteManager->UpdateHolidays(m);
        if (onHolidays)
            onHolidays(m);
    }, "105: Update Holydays");
    row(MsgOptionCounts, &TQuoteManager::ReadOptionCounts);
    row(MsgPointValues, &TQuoteManager::ReadPointValues);
    row(MsgOptionFlags, &TQuoteManager::ReadOptionFlags);
}
