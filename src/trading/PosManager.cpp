#include "trading/PosManager.h"

TPosManager* PosManager = nullptr;

TPosManager::TPosManager() = default;

TPosManager::~TPosManager() = default;
