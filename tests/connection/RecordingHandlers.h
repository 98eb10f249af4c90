#pragma once
// A recording double of the dispatcher's rows: every incoming code of the protocol's table is registered
// with a row that records the code's name, the code and the body, then runs the hook a test set for that
// name (the real request queue, the heartbeat).
#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"

#include <QList>
#include <QMap>

#include <functional>

class TRecordingHandlers
{
public:
    struct TCall
    {
        QByteArray Handler; // the code's name: "MsgQuoteBatch"
        unsigned char Code;
        AnsiString Body;
    };
    using THook = std::function<void(unsigned char code, TIPString& message)>;

    bool Online = false;
    QList<TCall> Calls;
    QList<AnsiString> Log;
    QMap<QByteArray, THook> Hooks;
    TMsgDispatcher Dispatcher;

    TRecordingHandlers()
    {
        Dispatcher.IsOnline = [this] { return Online; };
        Dispatcher.SysLog = [this](const AnsiString& text) { Log.append(text); };
        int count = 0;
        const TMsgCodeRow* rows = MsgCodeRows(count);
        for (int i = 0; i < count; ++i)
            if (rows[i].Direction == TMsgDirection::ServerToClient) {
                const QByteArray name = rows[i].Name;
                Dispatcher.Register(rows[i].Code, [this, name](unsigned char code, TIPString& m) { Record(name, code, m); });
            }
    }

private:
    void Record(const QByteArray& name, unsigned char code, TIPString& message)
    {
        TIPString copy(message);
        Calls.append({name, code, copy.AsString()});
        auto it = Hooks.find(name);
        if (it != Hooks.end())
            it.value()(code, message);
    }
};
