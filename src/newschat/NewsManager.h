#pragma once
// TNewsManager: created once by the main window at start-up, reachable through the global `NewsManager`.

class TNewsManager
{
public:
    TNewsManager();
    ~TNewsManager();
    TNewsManager(const TNewsManager&) = delete;
    TNewsManager& operator=(const TNewsManager&) = delete;
};

extern TNewsManager* NewsManager;
