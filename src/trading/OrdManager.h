#pragma once
// TOrdManager: created once by the main window at start-up, reachable through the global `OrdManager`.

class TOrdManager
{
public:
    TOrdManager();
    ~TOrdManager();
    TOrdManager(const TOrdManager&) = delete;
    TOrdManager& operator=(const TOrdManager&) = delete;
};

extern TOrdManager* OrdManager;
