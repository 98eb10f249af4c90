#pragma once
// TAccountOpManager: created once by the main window at start-up, reachable through the global `AccountOpManager`.

class TAccountOpManager
{
public:
    TAccountOpManager();
    ~TAccountOpManager();
    TAccountOpManager(const TAccountOpManager&) = delete;
    TAccountOpManager& operator=(const TAccountOpManager&) = delete;
};

extern TAccountOpManager* AccountOpManager;
