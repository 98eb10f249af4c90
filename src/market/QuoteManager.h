#pragma once
// TQuoteManager: created once by the main window at start-up, reachable through the global `QuoteManager`.

class TQuoteManager
{
public:
    TQuoteManager();
    ~TQuoteManager();
    TQuoteManager(const TQuoteManager&) = delete;
    TQuoteManager& operator=(const TQuoteManager&) = delete;
};

extern TQuoteManager* QuoteManager;
