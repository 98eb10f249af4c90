#pragma once
// What the connection's helpers (request queue, heartbeat) need of the main window: the one way out to
// the server, the dispatcher for completed replies and pushes, the connection state and the connection
// panel of the status bar. The main window implements it; tests use a recording double.
#include "connection/IPString.h"
#include "platform/Types.h"

class TWireHost
{
public:
    virtual ~TWireHost() = default;

    virtual void SendToServer(TIPString message) = 0;
    virtual void ProcessMessage(unsigned char code, TIPString message) = 0;
    virtual bool IsOnline() const = 0;
    // While a message's handler waits for the user inside the read: the server's answers wait unread.
    virtual bool RepliesHeld() const { return false; }
    // The connection panel of the status bar: a new text ("Loading 40%") drawn at once.
    virtual void ShowConnectionText(const AnsiString& text) = 0;
    // The status bar drawn again at once (the heartbeat's ping text changed).
    virtual void RepaintStatus() = 0;
    // A line of the system log.
    virtual void AddSysLog(const AnsiString& text) = 0;
};
