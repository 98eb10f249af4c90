#include "newschat/NewsManager.h"

TNewsManager* NewsManager = nullptr;

TNewsManager::TNewsManager() = default;

TNewsManager::~TNewsManager() = default;

void TNewsManager::LoadFromFile() {}
