#include "connection/Synchronizer.h"

TSynchronizer* Synchronizer = nullptr;

TSynchronizer::TSynchronizer() = default;

TSynchronizer::~TSynchronizer() = default;
