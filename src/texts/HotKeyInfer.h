#pragma once
// THotKeyInfer: created once by the main window at start-up, reachable through the global `HotKeyInfer`.

class THotKeyInfer
{
public:
    THotKeyInfer();
    ~THotKeyInfer();
    THotKeyInfer(const THotKeyInfer&) = delete;
    THotKeyInfer& operator=(const THotKeyInfer&) = delete;
};

extern THotKeyInfer* HotKeyInfer;
