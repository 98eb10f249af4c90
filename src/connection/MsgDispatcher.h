#pragma once
// TMsgDispatcher: what each incoming message code does. The codes and their names are the protocol's
// (MsgCodes.h); the rows are registered by the part that handles them, from its own folder:
//     dispatcher.Register(MsgSyncOrders, [&orders](unsigned char, TIPString& m) { orders.SyncOrders(m); },
//                         "50: Sync Orders");
// A later registration of a code replaces the earlier one. The connection layer hands in whole frames
// (DispatchFrame: the sequence byte goes to the heartbeat, then the code picks the row); the request
// queue hands in completed replies and pushes (Dispatch).
#include "connection/IPString.h"
#include "platform/Types.h"

#include <array>
#include <functional>
#include <initializer_list>

enum class TDispatchResult : unsigned char {
    Handled,    // the row ran to its end
    NoHandler,  // code without a row: nothing happened
    NotOnline,  // online-only code outside the session: dropped
    Malformed,  // the handler met malformed data and stopped; the connection goes on
};

class TMsgDispatcher
{
public:
    // A row's handler: the message's code and its own copy of the message, read position after the code.
    using THandler = std::function<void(unsigned char code, TIPString& message)>;

    struct TRow
    {
        THandler Handler;
        const char* LogText = nullptr; // written to the system log before the handler; nullptr: none
        bool OnlineOnly = false;       // dropped without a log line unless online
    };

    // Codes travel as a signed byte: rows exist for 1..127.
    static constexpr int MaxCode = 127;

    void Register(unsigned char code, THandler handler, const char* logText = nullptr, bool onlineOnly = false);
    // One handler for several codes (2..5 of a refused login, 37 and 38 of a push, ...).
    void Register(std::initializer_list<unsigned char> codes, const THandler& handler, const char* logText = nullptr,
                  bool onlineOnly = false);
    void Unregister(unsigned char code);
    // The row of a code, or nullptr when nothing is registered for it.
    const TRow* Row(unsigned char code) const;

    // The session's state for the online gating; unset: never online.
    std::function<bool()> IsOnline;
    // The system log of the rows' log texts; unset: not written.
    std::function<void(const AnsiString&)> SysLog;
    // Told of every message, before its row and also when it has none: the session's silence watch.
    std::function<void()> OnMessage;
    // Told of every frame's sequence byte: the heartbeat's count of lost messages.
    std::function<void(unsigned char sequence)> OnSequence;

    // Runs the row of a code: online gating, the log line, then the handler on its own copy of the
    // message. A handler that fails while reading ends the handling of that one message only.
    TDispatchResult Dispatch(unsigned char code, const TIPString& message);
    // The same with a message the caller hands over: the handler takes it without a copy.
    TDispatchResult Dispatch(unsigned char code, TIPString&& message);
    // One frame as the link delivers it: sequence byte, code, body.
    TDispatchResult DispatchFrame(TIPString frame);

private:
    TDispatchResult Run(unsigned char code, TIPString& own);

    std::array<TRow, MaxCode + 1> FRows;
};
