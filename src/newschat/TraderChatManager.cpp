#include "newschat/TraderChatManager.h"

TTraderChatManager* TraderChatManager = nullptr;

TTraderChatManager::TTraderChatManager() = default;

TTraderChatManager::~TTraderChatManager() = default;

void TTraderChatManager::OnLoginList(TIPString) {}
void TTraderChatManager::OnRoomHistory(TIPString) {}
void TTraderChatManager::OnPrivateHistory(TIPString) {}
void TTraderChatManager::OnLoginInfo(TIPString) {}
