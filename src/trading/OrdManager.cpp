#include "trading/OrdManager.h"

TOrdManager* OrdManager = nullptr;

TOrdManager::TOrdManager() = default;

TOrdManager::~TOrdManager() = default;
