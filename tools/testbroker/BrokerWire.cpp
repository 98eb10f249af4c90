// The broker's side of the wire itself: the ping echo, requests answered in numbered parts, pushes sent
// part by part as the terminal acknowledges them.
#include "testbroker/TestBroker.h"

#include "connection/MsgCodes.h"

namespace {

constexpr int LastReplyPart = 999;

QList<AnsiString> SplitBody(const AnsiString& body, int parts)
{
    parts = qMax(1, parts);
    QList<AnsiString> result;
    const int size = static_cast<int>(body.size());
    for (int i = 0; i < parts; ++i) {
        const int from = size * i / parts;
        const int to = size * (i + 1) / parts;
        result.append(body.mid(from, to - from));
    }
    return result;
}

// Reply part: Int id, Int part, Int total, Int length, Byte (not used), payload.
TIPString ReplyPart(int id, int part, int total, const AnsiString& payload)
{
    TIPString message;
    message.AddByte(MsgReplyPart);
    message.AddInt(id);
    message.AddInt(part);
    message.AddInt(total);
    message.AddInt(payload.size());
    message.AddByte(0);
    message += TIPString(payload);
    return message;
}

// Push part: Int id, Int part, Int total, Int length, payload.
TIPString PushPart(unsigned char code, int id, int part, int total, const AnsiString& payload)
{
    TIPString message;
    message.AddByte(code);
    message.AddInt(id);
    message.AddInt(part);
    message.AddInt(total);
    message.AddInt(payload.size());
    message += TIPString(payload);
    return message;
}

void SendNextPushPart(TBrokerSession& session)
{
    auto& push = session.Push;
    if (push.NextPart >= push.Parts.size())
        return;
    const int part = push.NextPart++;
    session.Send(PushPart(push.Code, push.Id, part, static_cast<int>(push.Parts.size()) - 1, push.Parts[part]));
    // The last part is out: the next push follows it whole on the wire, never inside it.
    if (push.NextPart == push.Parts.size() && !session.PushesWaiting.isEmpty()) {
        push = session.PushesWaiting.takeFirst();
        SendNextPushPart(session);
    }
}

} // namespace

void RegisterWireHandlers(TTestBroker& broker)
{
    broker.OnMessage(MsgPing, [](TBrokerSession& session, unsigned char, TIPString& message) {
        TIPString echo;
        echo.AddByte(MsgPing);
        echo.AddByte(message.ReadByte());
        session.Send(echo);
    });

    // Request envelope: Int id, Int parts received, then the request (Byte code, fields).
    broker.OnMessage(MsgRequest, [&broker](TBrokerSession& session, unsigned char, TIPString& message) {
        const int id = static_cast<int>(message.ReadInt());
        const int partsReceived = static_cast<int>(message.ReadInt());
        const unsigned char innerCode = message.ReadByte();
        if (!session.Replies.contains(id)) {
            const TTestBroker::TRequestHandler* handler = broker.RequestHandler(innerCode);
            if (!handler)
                return;
            session.Replies[id] = TTestBroker::NestedBody((*handler)(session, message));
        }
        const QList<AnsiString> parts = SplitBody(session.Replies[id], broker.ReplyParts);
        if (partsReceived < 0 || partsReceived >= parts.size())
            return;
        for (const TIPString& before : broker.BeforeEachReplyPart)
            session.Send(before);
        const bool last = partsReceived == parts.size() - 1;
        session.Send(ReplyPart(id, last ? LastReplyPart : partsReceived, static_cast<int>(parts.size()) - 1,
                               parts[partsReceived]));
        if (last)
            session.Replies.remove(id);
    });

    // Push acknowledgement: Int push id, Int part. The next part follows the acknowledgement.
    for (unsigned char code : {static_cast<unsigned char>(37), static_cast<unsigned char>(38)}) {
        broker.OnMessage(code, [](TBrokerSession& session, unsigned char ackCode, TIPString& message) {
            const int id = static_cast<int>(message.ReadInt());
            const int part = static_cast<int>(message.ReadInt());
            auto& push = session.Push;
            if (ackCode == push.Code && id == push.Id && part == push.NextPart - 1)
                SendNextPushPart(session);
        });
    }
}

void TTestBroker::SendPush(unsigned char code, int pushId, const QList<TIPString>& messages, int parts)
{
    TBrokerSession* session = Session();
    if (!session)
        return;
    TBrokerSession::TPush push;
    push.Code = code;
    push.Id = pushId;
    push.Parts = SplitBody(NestedBody(messages), parts);
    // A push whose parts are still going out is finished first.
    if (session->Push.NextPart < session->Push.Parts.size()) {
        session->PushesWaiting.append(push);
        return;
    }
    session->Push = push;
    SendNextPushPart(*session);
}
