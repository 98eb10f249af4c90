#include "connection/MsgReceiver.h"

#include "connection/WireHost.h"
#include "platform/OwnText.h"
#include "platform/Codepage.h"

#include <utility>
#include <QRandomGenerator>

#include <climits>

TMsgReceiver* MsgReceiver = nullptr;

// Part counts come from the server: no overflow on a hostile total.
static int PlusOne(int value)
{
    return value == INT_MAX ? value : value + 1;
}

TReceiver::TReceiver()
{
    Counter = static_cast<int>(QRandomGenerator::global()->bounded(9999));
    Timer.setInterval(1000);
    // Its ticks count the seconds of the re-send and give-up limits.
    Timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Timer, &QTimer::timeout, [this] { OnTimer(); });
    Timer.start();
}

TReceiver::~TReceiver() = default;

void TReceiver::OnMessage(TIPString) {}
void TReceiver::OnReply(TIPString) {}
void TReceiver::OnProgress(int, int) {}
void TReceiver::Send(TIPString) {}

void TReceiver::AddRequest(unsigned char code, TProgressClosure progress, TIPString request)
{
    if (LastIndex >= Capacity - 1)
        return;
    TReqBuf& slot = Requests[++LastIndex];
    slot.Code = code;
    slot.Request = request;
    slot.Reply.Clear();
    Counter = PlusOne(Counter);
    slot.Id = Counter;
    slot.PartsReceived = 0;
    slot.Progress = std::move(progress);
    slot.Timeout = TimeoutTicks;
    if (LastIndex == 0)
        SendCurrent();
}

void TReceiver::SendCurrent()
{
    if (LastIndex < 0)
        return;
    ++Sends;
    TReqBuf& head = Requests[0];
    TIPString message;
    message.AddByte(head.Code);
    message.AddInt(head.Id);
    message.AddInt(head.PartsReceived);
    TIPString request(head.Request);
    message += request;
    Send(message);
}

void TReceiver::PopRequest()
{
    Requests[0].Id = 0;
    if (LastIndex < 0)
        return;
    for (int i = 0; i < LastIndex; ++i) {
        Requests[i].Code = Requests[i + 1].Code;
        Requests[i].Request = Requests[i + 1].Request;
        Requests[i].Id = Requests[i + 1].Id;
        Requests[i].PartsReceived = Requests[i + 1].PartsReceived;
        Requests[i].Progress = Requests[i + 1].Progress;
        Requests[i].Timeout = Requests[i + 1].Timeout;
    }
    Requests[LastIndex].Progress = TProgressClosure();
    --LastIndex;
    Requests[0].Reply.Clear();
}

// Only the first `length` unread bytes belong to the part; a negative length takes nothing.
static TIPString TakePayload(TIPString& message, qint64 length)
{
    if (length <= 0)
        return TIPString();
    const AnsiString rest = message.AsString();
    return TIPString(rest.left(static_cast<int>(qMin<qint64>(length, rest.size()))));
}

// A part that holds fewer bytes than its length field claims was cut or forged: its bytes would be read
// as the start of other messages (a login refusal among them).
static bool IsShortPart(const TIPString& message, qint64 length)
{
    return length > 0 && length > qint64(message.Length());
}

void TReceiver::OnReplyPart(TIPString message)
{
    const int id = static_cast<int>(message.ReadInt());
    const int part = static_cast<int>(message.ReadInt());
    const int total = static_cast<int>(message.ReadInt());
    const qint64 length = message.ReadInt();
    message.ReadByte();
    if (LastIndex < 0)
        return;
    TReqBuf& head = Requests[0];
    if (id != head.Id || part < head.PartsReceived)
        return;
    // Not taken, as a lost part is not: the re-send asks for it again.
    if (IsShortPart(message, length))
        return;
    TIPString payload = TakePayload(message, length);
    if (qsizetype(head.Reply.Length()) + payload.Length() > MaxAccumulated) {
        // More than any real reply: given up as a silent one is.
        if (head.Progress)
            head.Progress.Call(-1, -1);
        if (LastIndex >= 0 && Requests[0].Id == id)
            PopRequest();
        return;
    }
    head.PartsReceived = PlusOne(head.PartsReceived);
    head.Reply += payload;
    head.Timeout = TimeoutTicks;
    if (head.Progress)
        head.Progress.Call(head.PartsReceived, PlusOne(total));
    // The callback may have changed the queue (a window closing and clearing it).
    if (LastIndex < 0 || Requests[0].Id != id)
        return;
    if (part == LastReplyPart) {
        TIPString reply = Requests[0].Reply;
        PopRequest();
        // A request that the reply's handler queued into the empty queue went out at once: it must not
        // go a second time.
        const unsigned sentBefore = Sends;
        OnReply(reply);
        if (Sends == sentBefore)
            SendCurrent();
    } else {
        SendCurrent();
        OnProgress(PlusOne(part), PlusOne(total));
    }
}

void TReceiver::SendAck(unsigned char code, int id, int part)
{
    TIPString ack;
    ack.AddByte(code);
    ack.AddInt(id);
    ack.AddInt(part);
    Send(ack);
}

void TReceiver::OnPushPart(unsigned char code, TIPString message)
{
    const int id = static_cast<int>(message.ReadInt());
    const int part = static_cast<int>(message.ReadInt());
    const int total = static_cast<int>(message.ReadInt());
    const qint64 length = message.ReadInt();
    if (id != PushId) {
        PushAccumulator.Clear();
        PushId = id;
        PushHighest = -1;
    }
    if (part > PushHighest) {
        const TIPString payload = TakePayload(message, length);
        if (IsShortPart(message, length) ||
            qsizetype(PushAccumulator.Length()) + payload.Length() > MaxAccumulated) {
            // The rest of this push is acknowledged and dropped; the next push id starts afresh.
            PushAccumulator.Clear();
            PushHighest = INT_MAX;
            SendAck(code, id, part);
            return;
        }
        PushHighest = part;
        PushAccumulator += payload;
        SendAck(code, id, part);
        OnProgress(PlusOne(part), PlusOne(total));
        if (part == total)
            OnMessage(PushAccumulator);
    } else {
        SendAck(code, id, part);
    }
}

void TReceiver::ClearQueue()
{
    LastIndex = -1;
    ++Cleared;
    PushAccumulator.Clear();
    PushId = 0;
    PushHighest = -1;
}

void TReceiver::RemoveCallback(const TProgressClosure& progress)
{
    for (int i = 0; i <= LastIndex; ++i)
        if (Requests[i].Progress && Requests[i].Progress.SameAs(progress))
            Requests[i].Progress = TProgressClosure();
}

void TReceiver::OnTimer()
{
    // An answer that cannot be read yet is not late: re-sent or given up, it would be dropped when read.
    if (LastIndex < 0 || RepliesHeld())
        return;
    TReqBuf& head = Requests[0];
    if (head.Timeout == 0) {
        const int id = head.Id;
        if (head.Progress)
            head.Progress.Call(-1, -1);
        // The callback may have cleared the queue (a window closing).
        if (LastIndex < 0 || Requests[0].Id != id)
            return;
        PopRequest();
        // The next request goes out now with a fresh time-out: waiting for its re-send tick would hold
        // a request the user just asked for (a news body) back by seconds after a silent one.
        if (LastIndex >= 0) {
            Requests[0].Timeout = TimeoutTicks;
            SendCurrent();
        }
        return;
    }
    --head.Timeout;
    if (head.Timeout == ResendTick)
        SendCurrent();
}

TMsgReceiver::TMsgReceiver() = default;

TMsgReceiver::~TMsgReceiver() = default;

void TMsgReceiver::Send(TIPString message)
{
    if (Host)
        Host->SendToServer(message);
}

bool TMsgReceiver::RepliesHeld() const
{
    return Host && Host->RepliesHeld();
}

// The next Block of a completed reply or push, when it fits: a length field of digit pairs only, no sign, and
// no longer than what is left. A length read as 0 from a malformed field, or a negative one, would leave the
// reading at a place inside the Block, and one longer than the rest would hand on a cut message.
static bool ReadFittingBlock(TIPString& message, TIPString& block)
{
    const AnsiString& body = message.Body();
    const int pos = message.Position();
    const int size = static_cast<int>(body.size());
    if (pos >= size)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(body.constData());
    // Up to nine pairs: every length a body can hold.
    const int pairs = bytes[pos];
    if (pairs < 1 || pairs > 9 || pos + 1 + pairs > size)
        return false;
    for (int i = 1; i <= pairs; ++i)
        if (PackedPairs[bytes[pos + i]] >= 100)
            return false;
    const qint64 length = TIPString(body.mid(pos, 1 + pairs)).ReadInt();
    if (length > size - (pos + 1 + pairs))
        return false;
    block = message.ReadBlock();
    return true;
}

void TMsgReceiver::FeedBlocks(TIPString message, bool push)
{
    if (Nesting >= MaxNesting)
        return;
    struct TLevel
    {
        int& Depth;
        explicit TLevel(int& depth) : Depth(depth) { ++Depth; }
        ~TLevel() { --Depth; }
    } level(Nesting);
    const unsigned connection = ConnectionsEnded();
    while (!message.IsEmpty()) {
        // A message that ended the connection ends the rest of what that connection brought.
        if (ConnectionsEnded() != connection)
            return;
        TIPString block;
        if (!ReadFittingBlock(message, block)) {
            // Past a length that does not fit, the bytes would be read from the wrong place: a stray byte
            // taken for a refusal or a close would end the session.
            if (Host)
                Host->AddSysLog(QtToAnsi(
                    push ? OwnText(1007, "A push holds a message that does not fit its length: the rest is dropped")
                         : OwnText(1008, "A reply holds a message that does not fit its length: the rest is dropped")));
            return;
        }
        if (push && block.IsEmpty())
            continue;
        // An empty block reads its code as 255, which the dispatcher ignores.
        const unsigned char code = block.ReadByte();
        if (Host)
            Host->ProcessMessage(code, std::move(block));
    }
}

void TMsgReceiver::OnMessage(TIPString message)
{
    FeedBlocks(message, true);
}

void TMsgReceiver::OnReply(TIPString message)
{
    FeedBlocks(message, false);
}

void TMsgReceiver::OnProgress(int done, int total)
{
    if (!Host || Host->IsOnline())
        return;
    // A part whose total field is -1 gives a total of 0.
    const qint64 percent = total > 0 ? qint64(done) * 100 / total : 0;
    Host->ShowConnectionText("Loading " + QByteArray::number(percent) + "%");
}
