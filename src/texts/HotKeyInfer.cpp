#include "texts/HotKeyInfer.h"

THotKeyInfer* HotKeyInfer = nullptr;

THotKeyInfer::THotKeyInfer() = default;

THotKeyInfer::~THotKeyInfer() = default;
