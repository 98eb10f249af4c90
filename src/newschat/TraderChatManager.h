#pragma once
// TTraderChatManager: created once by the main window at start-up, reachable through the global `TraderChatManager`.

class TTraderChatManager
{
public:
    TTraderChatManager();
    ~TTraderChatManager();
    TTraderChatManager(const TTraderChatManager&) = delete;
    TTraderChatManager& operator=(const TTraderChatManager&) = delete;
};

extern TTraderChatManager* TraderChatManager;
