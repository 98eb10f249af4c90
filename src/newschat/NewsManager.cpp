#include "newschat/NewsManager.h"

TNewsManager* NewsManager = nullptr;

TNewsManager::TNewsManager() = default;

TNewsManager::~TNewsManager() = default;

void TNewsManager::LoadFromFile() {}

void TNewsManager::ProcessHeadlines(TIPString) {}
void TNewsManager::ProcessBody(TIPString) {}
void TNewsManager::ProcessSections(TIPString) {}
