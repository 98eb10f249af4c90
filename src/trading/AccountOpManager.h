#pragma once
// TAccountOpManager: created once by the main window at start-up, reachable through the global `AccountOpManager`.
#include "connection/IPString.h"
#include "platform/ChangeHooks.h"

class TAccountOpManager
{
public:
    TAccountOpManager();
    ~TAccountOpManager();
    TAccountOpManager(const TAccountOpManager&) = delete;
    TAccountOpManager& operator=(const TAccountOpManager&) = delete;

    // Messages 82 and 83: the account operations (the store reads them once it is built).
    void SyncOps(TIPString message);

    // The windows' refresh hooks: told once after every message 82 or 83.
    TChangeHooks<> ChangeHooks;
};

extern TAccountOpManager* AccountOpManager;
