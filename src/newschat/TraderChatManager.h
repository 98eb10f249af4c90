#pragma once
// TTraderChatManager: created once by the main window at start-up, reachable through the global `TraderChatManager`.
#include "connection/IPString.h"

class TTraderChatManager
{
public:
    TTraderChatManager();
    ~TTraderChatManager();
    TTraderChatManager(const TTraderChatManager&) = delete;
    TTraderChatManager& operator=(const TTraderChatManager&) = delete;

    // Messages 104 to 107 (the rings read them once they are built).
    void OnLoginList(TIPString message);
    void OnRoomHistory(TIPString message);
    void OnPrivateHistory(TIPString message);
    void OnLoginInfo(TIPString message);
};

extern TTraderChatManager* TraderChatManager;
