#include "texts/LanManager.h"

TLanManager* LanManager = nullptr;

TLanManager::TLanManager() = default;

TLanManager::~TLanManager() = default;
