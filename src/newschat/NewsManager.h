#pragma once
// TNewsManager: created once by the main window at start-up, reachable through the global `NewsManager`.
#include "connection/IPString.h"

class TNewsManager
{
public:
    TNewsManager();
    ~TNewsManager();
    TNewsManager(const TNewsManager&) = delete;
    TNewsManager& operator=(const TNewsManager&) = delete;

    // Loads the stored sections and headlines; a missing file leaves none. Once, at start-up.
    void LoadFromFile();

    // Messages 64, 65 and 66 (the news store reads them once it is built).
    void ProcessHeadlines(TIPString message);
    void ProcessBody(TIPString message);
    void ProcessSections(TIPString message);
};

extern TNewsManager* NewsManager;
