#pragma once
// TSynchronizer: created once by the main window at start-up, reachable through the global `Synchronizer`.

class TSynchronizer
{
public:
    TSynchronizer();
    ~TSynchronizer();
    TSynchronizer(const TSynchronizer&) = delete;
    TSynchronizer& operator=(const TSynchronizer&) = delete;
};

extern TSynchronizer* Synchronizer;
