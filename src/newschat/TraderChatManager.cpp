#include "newschat/TraderChatManager.h"

TTraderChatManager* TraderChatManager = nullptr;

TTraderChatManager::TTraderChatManager() = default;

TTraderChatManager::~TTraderChatManager() = default;
