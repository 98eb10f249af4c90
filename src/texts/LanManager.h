#pragma once
// TLanManager: created once by the main window at start-up, reachable through the global `LanManager`.

class TLanManager
{
public:
    TLanManager();
    ~TLanManager();
    TLanManager(const TLanManager&) = delete;
    TLanManager& operator=(const TLanManager&) = delete;
};

extern TLanManager* LanManager;
