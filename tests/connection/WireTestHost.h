#pragma once
// A recording main window for the connection's helpers: what they send, what they dispatch, the
// connection panel texts.
#include "connection/WireHost.h"

#include <QList>

class TWireTestHost : public TWireHost
{
public:
    struct TDispatched
    {
        unsigned char Code;
        AnsiString Body;
    };

    bool Online = false;
    QList<AnsiString> Sent; // the unread body of every message sent
    QList<TDispatched> Dispatched;
    QList<AnsiString> Texts;
    int Repaints = 0;
    QList<AnsiString> Log;

    void SendToServer(TIPString message) override { Sent.append(message.AsString()); }
    void ProcessMessage(unsigned char code, TIPString message) override { Dispatched.append({code, message.AsString()}); }
    bool IsOnline() const override { return Online; }
    void ShowConnectionText(const AnsiString& text) override { Texts.append(text); }
    void RepaintStatus() override { ++Repaints; }
    void AddSysLog(const AnsiString& text) override { Log.append(text); }
};
