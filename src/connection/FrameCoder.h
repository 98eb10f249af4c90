#pragma once
// TFrameCoder: created once by the main window at start-up, reachable through the global `FrameCoder`.

class TFrameCoder
{
public:
    TFrameCoder();
    ~TFrameCoder();
    TFrameCoder(const TFrameCoder&) = delete;
    TFrameCoder& operator=(const TFrameCoder&) = delete;
};

extern TFrameCoder* FrameCoder;
