/*
 * Plays the main window for connection tests. One object is both the link's owner and the wire
 * host, so the link's callbacks, the receiver's and synchronizer's sends and the dispatcher's rows
 * all run through it and land in its recording lists. A frame the link reads goes to the
 * dispatcher. Its sequence and message callbacks feed the synchronizer and clear the silence
 * count. A close clears the queue and stops the pings.
 */
#pragma once
// The connection as the main window wires it, without the window: the link, the request queue, the
// heartbeat and the dispatcher with recording rows; the push, reply, ping and server-close
// rows go to the real objects as the main window's handlers do.
#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "connection/MsgReceiver.h"
#include "connection/ServerLink.h"
#include "connection/Synchronizer.h"
#include "connection/WireHost.h"
#include "platform/Clock.h"
#include "RecordingHandlers.h"

#include <QList>

class TTestTerminal : public TServerLinkOwner, public TWireHost
{
public:
    struct TClosed
    {
        TConnectionState Before;
        bool ByError;
        bool Reconnect;
    };

    TConnectionState ConnectionState = csOffline;
    // Declared after ConnectionState, so that field is initialised before the link is built with
    // it.
    TServerLink Link {this, ConnectionState};
    TMsgReceiver Receiver;
    TSynchronizer Sync;
    TManualClock Clock;
    TRecordingHandlers Handlers;

    bool AutoReconnect = true;
    int LoginsSent = 0;
    int Lookups = 0;
    int SilenceCounter = 5; // the authorisation watch's tick count, reset by every message
    QList<TClosed> Closed;
    QList<qint64> Reads;
    QList<AnsiString> Texts;
    QList<AnsiString> Log;

    TTestTerminal()
    {
        Receiver.SetHost(this);
        // The tick timer is stopped so that it does not fire between a test's steps.
        Receiver.TickTimer().stop();
        Sync.SetHost(this);
        Sync.SetClock(&Clock);
        Handlers.Dispatcher.OnSequence = [this](unsigned char sequence) { Sync.CountMessage(sequence); };
        Handlers.Dispatcher.OnMessage = [this] { SilenceCounter = 0; };
        Handlers.Hooks["MsgPushPart"] = [this](unsigned char code, TIPString& m) { Receiver.OnPushPart(code, m); };
        Handlers.Hooks["MsgReplyPart"] = [this](unsigned char, TIPString& m) { Receiver.OnReplyPart(m); };
        // The echo's first byte is the ping number that the synchronizer matches against its
        // outstanding ping.
        Handlers.Hooks["MsgPing"] = [this](unsigned char, TIPString& m) { Sync.OnPingReply(m.ReadByte()); };
        Handlers.Hooks["MsgServerClose"] = [this](unsigned char, TIPString&) { Link.CloseConnection(); };
        Handlers.Hooks["MsgWebPageUrl"] = [this](unsigned char, TIPString& m) { WebPageUrl = m.ReadString(); };
        Handlers.Hooks["MsgLoginAccepted"] = [this](unsigned char, TIPString&) { ConnectionState = csOnline; };
    }

    AnsiString WebPageUrl;

    // The login message stands in for the real one: code 1 and the user's name.
    void OnLinkReadyToLogin() override
    {
        ++LoginsSent;
        TIPString login;
        login.AddByte(MsgLogin);
        login.AddString("joe");
        SendToServer(login);
    }
    void OnLinkLookup() override { ++Lookups; }
    void OnLinkFrame(TIPString payload) override { Handlers.Dispatcher.DispatchFrame(payload); }
    void OnLinkClosed(TConnectionState before, bool byError) override
    {
        // Records whether ShouldReconnect would call for a new attempt, given the state before the
        // close, the error flag and AutoReconnect; no reconnection is started here.
        Closed.append({before, byError, TServerLink::ShouldReconnect(before, byError, AutoReconnect)});
        Receiver.ClearQueue();
        Sync.Stop();
    }
    void OnLinkTraffic(qint64 bytes) override { Reads.append(bytes); }

    void SendToServer(TIPString message) override { Link.Send(message); }
    void ProcessMessage(unsigned char code, TIPString message) override { Handlers.Dispatcher.Dispatch(code, message); }
    bool IsOnline() const override { return ConnectionState == csOnline; }
    // Replies are held back while the link is reading.
    bool RepliesHeld() const override { return Link.Reading(); }
    void ShowConnectionText(const AnsiString& text) override { Texts.append(text); }
    void RepaintStatus() override {}
    void AddSysLog(const AnsiString& text) override { Log.append(text); }

    QList<QByteArray> HandlersCalled() const
    {
        QList<QByteArray> names;
        // Handler names in the order the dispatcher's rows were called.
        for (const auto& call : Handlers.Calls)
            names.append(call.Handler);
        return names;
    }
};
