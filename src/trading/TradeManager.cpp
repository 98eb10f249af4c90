#include "trading/TradeManager.h"

TTradeManager* TradeManager = nullptr;

TTradeManager::TTradeManager() = default;

TTradeManager::~TTradeManager() = default;
