#pragma once
// TNewsManager: created once by the main window at start-up, reachable through the global `NewsManager`.

class TNewsManager
{
public:
    TNewsManager();
    ~TNewsManager();
    TNewsManager(const TNewsManager&) = delete;
    TNewsManager& operator=(const TNewsManager&) = delete;

    // Loads the stored sections and headlines; a missing file leaves none. Once, at start-up.
    void LoadFromFile();
};

extern TNewsManager* NewsManager;
