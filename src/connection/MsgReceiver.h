#pragma once
// TMsgReceiver: created once by the main window at start-up, reachable through the global `MsgReceiver`.

class TMsgReceiver
{
public:
    TMsgReceiver();
    ~TMsgReceiver();
    TMsgReceiver(const TMsgReceiver&) = delete;
    TMsgReceiver& operator=(const TMsgReceiver&) = delete;
};

extern TMsgReceiver* MsgReceiver;
