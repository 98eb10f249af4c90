#include "trading/AccountOpManager.h"

TAccountOpManager* AccountOpManager = nullptr;

TAccountOpManager::TAccountOpManager() = default;

TAccountOpManager::~TAccountOpManager() = default;

void TAccountOpManager::SyncOps(TIPString)
{
    ChangeHooks.Notify();
}
