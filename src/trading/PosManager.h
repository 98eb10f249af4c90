#pragma once
// TPosManager: created once by the main window at start-up, reachable through the global `PosManager`.

class TPosManager
{
public:
    TPosManager();
    ~TPosManager();
    TPosManager(const TPosManager&) = delete;
    TPosManager& operator=(const TPosManager&) = delete;
};

extern TPosManager* PosManager;
