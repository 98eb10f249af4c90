#include "charts/HistoryManager.h"

THistoryManager* HistoryManager = nullptr;

THistoryManager::THistoryManager() = default;

THistoryManager::~THistoryManager() = default;
