/*
 * Maps each code 1..127 to a registered row and runs it. DispatchFrame strips the sequence byte
 * and code from a raw frame, and Dispatch takes an already split code and message. Both end in
 * Run, which notifies, gates, logs and calls the handler.
 */
#include "connection/MsgDispatcher.h"

#include <exception>
#include <utility>

void TMsgDispatcher::Register(unsigned char code, THandler handler, const char* logText, bool onlineOnly)
{
    // Code 0 is the empty block's and codes above 127 arrive negative: neither can carry a row.
    if (code == 0 || code > MaxCode)
        return;
    FRows[code] = TRow {std::move(handler), logText, onlineOnly};
}

void TMsgDispatcher::Register(std::initializer_list<unsigned char> codes, const THandler& handler,
                              const char* logText, bool onlineOnly)
{
    for (unsigned char code : codes)
        Register(code, handler, logText, onlineOnly);
}

void TMsgDispatcher::Unregister(unsigned char code)
{
    if (code <= MaxCode)
        FRows[code] = TRow {};
}

const TMsgDispatcher::TRow* TMsgDispatcher::Row(unsigned char code) const
{
    if (code == 0 || code > MaxCode || !FRows[code].Handler)
        return nullptr;
    return &FRows[code];
}

TDispatchResult TMsgDispatcher::Dispatch(unsigned char code, const TIPString& message)
{
    // The handler reads and advances this copy, leaving the caller's message where it was.
    TIPString own(message);
    return Run(code, own);
}

TDispatchResult TMsgDispatcher::Dispatch(unsigned char code, TIPString&& message)
{
    TIPString own(std::move(message));
    return Run(code, own);
}

TDispatchResult TMsgDispatcher::DispatchFrame(TIPString frame)
{
    // The sequence byte is reported before the code is read, so a frame whose code has no row
    // still counts for the heartbeat.
    const unsigned char sequence = frame.ReadByte();
    if (OnSequence)
        OnSequence(sequence);
    const unsigned char code = frame.ReadByte();
    return Run(code, frame);
}

TDispatchResult TMsgDispatcher::Run(unsigned char code, TIPString& own)
{
    // Called before the lookup, so codes without a row or gated out still count as traffic.
    if (OnMessage)
        OnMessage();
    const TRow* row = Row(code);
    if (!row)
        return TDispatchResult::NoHandler;
    // With IsOnline unset, an online-only row is always dropped.
    if (row->OnlineOnly && !(IsOnline && IsOnline()))
        return TDispatchResult::NotOnline;
    try {
        // The log call sits inside the try, so an exception from SysLog also gives Malformed.
        // Exceptions not derived from std::exception are not caught here.
        if (row->LogText && SysLog)
            SysLog(row->LogText);
        row->Handler(code, own);
    } catch (const std::exception&) {
        // A string past the end of its body (or any other reading fault) ends this message only.
        return TDispatchResult::Malformed;
    }
    return TDispatchResult::Handled;
}
