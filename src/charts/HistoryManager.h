#pragma once
// THistoryManager: created once by the main window at start-up, reachable through the global `HistoryManager`.

class THistoryManager
{
public:
    THistoryManager();
    ~THistoryManager();
    THistoryManager(const THistoryManager&) = delete;
    THistoryManager& operator=(const THistoryManager&) = delete;
};

extern THistoryManager* HistoryManager;
