#pragma once
// TReceiver: the queue of requests that expect an answer. Requests travel one at a time inside the
// envelope of code 39 with a request id; the server answers in numbered parts (the last one numbered
// 999) and the receiver asks for each next part by sending the request again with the count of parts it
// has. Pushes (codes 37, 38) arrive unasked in numbered parts that are acknowledged one by one.
// TMsgReceiver sends through the main window and feeds completed replies and pushes back into the
// dispatcher. Created once by the main window at start-up, reachable through the global `MsgReceiver`.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QTimer>

#include <cstring>
#include <functional>

class TWireHost;

// A window's progress callback: called with (parts received, total parts), or (-1, -1) when its
// request times out. The object and function identify it for RemoveCallback.
struct TProgressClosure
{
    const void* Object = nullptr;
    QByteArray Function; // identity of the member function
    std::function<void(int, int)> Call;

    explicit operator bool() const { return bool(Call); }
    bool SameAs(const TProgressClosure& other) const
    {
        return Object == other.Object && Function == other.Function;
    }

    template <class T>
    static TProgressClosure Make(T* object, void (T::*function)(int, int))
    {
        TProgressClosure closure;
        closure.Object = object;
        closure.Function = QByteArray(reinterpret_cast<const char*>(&function), sizeof(function));
        closure.Call = [object, function](int done, int total) { (object->*function)(done, total); };
        return closure;
    }
};

class TReceiver
{
public:
    static constexpr int Capacity = 40;
    static constexpr int TimeoutTicks = 15;
    // The counter value at which the head is sent once more (8 seconds after it was sent).
    static constexpr int ResendTick = 7;
    static constexpr int LastReplyPart = 999;
    // A reply or push that grows past this is given up: a thousand parts of the largest frame.
    static constexpr qsizetype MaxAccumulated = qsizetype(1000) * 65535;

    struct TReqBuf
    {
        unsigned char Code = 0;
        TIPString Request;
        TIPString Reply;
        int Id = 0;
        int PartsReceived = 0;
        int Timeout = 0;
        TProgressClosure Progress;
    };

    TReceiver();
    virtual ~TReceiver();
    TReceiver(const TReceiver&) = delete;
    TReceiver& operator=(const TReceiver&) = delete;

    void AddRequest(unsigned char code, TProgressClosure progress, TIPString request);
    void OnReplyPart(TIPString message);
    void OnPushPart(unsigned char code, TIPString message);
    void RemoveCallback(const TProgressClosure& progress);
    // At the end of a connection: the queue is forgotten, and so is the push under way, since a push never
    // goes on over the next connection, whose server may number its pushes afresh.
    void ClearQueue();
    // The 1-second tick; the timer calls it, tests call it directly.
    void OnTimer();

    QTimer& TickTimer() { return Timer; }
    int QueueLastIndex() const { return LastIndex; }
    const TReqBuf& Slot(int index) const { return Requests[index]; }
    int RequestCounter() const { return Counter; }
    void SetRequestCounter(int counter) { Counter = counter; }

protected:
    // Counts the connections ended (ClearQueue calls).
    unsigned ConnectionsEnded() const { return Cleared; }
    virtual void OnMessage(TIPString message);
    virtual void OnReply(TIPString message);
    virtual void OnProgress(int done, int total);
    virtual void Send(TIPString message);
    // The answers are held back unread (a message's handler waits for the user): no request's time runs.
    virtual bool RepliesHeld() const { return false; }

private:
    void SendCurrent();
    void PopRequest();
    void SendAck(unsigned char code, int id, int part);

    TIPString PushAccumulator;
    int PushId = 0;
    int PushHighest = -1;
    unsigned Cleared = 0;
    unsigned Sends = 0; // heads sent, to tell whether a reply's handler sent one itself
    int Counter = 0;
    int LastIndex = -1;
    TReqBuf Requests[Capacity];
    QTimer Timer;
};

class TMsgReceiver : public TReceiver
{
public:
    TMsgReceiver();
    ~TMsgReceiver() override;

    void SetHost(TWireHost* host) { Host = host; }

protected:
    void OnMessage(TIPString message) override;
    void OnReply(TIPString message) override;
    void OnProgress(int done, int total) override;
    void Send(TIPString message) override;
    bool RepliesHeld() const override;

    // Pushes and replies nested inside completed ones are followed this many levels deep; deeper ones
    // are dropped, so a server cannot grow the stack and the copies kept at every level.
    static constexpr int MaxNesting = 4;

private:
    // A push's empty blocks are skipped, a reply's read; `push` also names the message in the log line of
    // one whose Blocks do not fit.
    void FeedBlocks(TIPString message, bool push);

    TWireHost* Host = nullptr;
    int Nesting = 0;
};

extern TMsgReceiver* MsgReceiver;
