#pragma once
// TTradeManager: created once by the main window at start-up, reachable through the global `TradeManager`.

class TTradeManager
{
public:
    TTradeManager();
    ~TTradeManager();
    TTradeManager(const TTradeManager&) = delete;
    TTradeManager& operator=(const TTradeManager&) = delete;
};

extern TTradeManager* TradeManager;
