#include "market/QuoteManager.h"

TQuoteManager* QuoteManager = nullptr;

TQuoteManager::TQuoteManager() = default;

TQuoteManager::~TQuoteManager() = default;
