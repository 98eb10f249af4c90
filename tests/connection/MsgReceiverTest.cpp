#include "connection/MsgReceiver.h"

#include "WireTestHost.h"

#include <gtest/gtest.h>

namespace {

// A window with a progress callback.
struct TProgressWindow
{
    QList<QPair<int, int>> Calls;
    void Progress(int done, int total) { Calls.append({done, total}); }
};

struct ReceiverFixture : ::testing::Test
{
    TWireTestHost Host;
    TMsgReceiver Receiver;
    TProgressWindow Window;

    ReceiverFixture()
    {
        Receiver.SetHost(&Host);
        Receiver.TickTimer().stop(); // the tests tick it themselves
    }

    TProgressClosure Closure() { return TProgressClosure::Make(&Window, &TProgressWindow::Progress); }

    static TIPString Request(unsigned char code, const AnsiString& login)
    {
        TIPString m;
        m.AddByte(code);
        m.AddString(login);
        return m;
    }

    // What a sent envelope carries: id, parts received and the inner code.
    struct Envelope
    {
        unsigned char Code;
        int Id, Parts;
        unsigned char Inner;
    };
    Envelope SentEnvelope(int index) { return SentEnvelope(Host, index); }
    static Envelope SentEnvelope(const TWireTestHost& host, int index)
    {
        TIPString m(host.Sent.at(index));
        Envelope e {};
        e.Code = m.ReadByte();
        e.Id = static_cast<int>(m.ReadInt());
        e.Parts = static_cast<int>(m.ReadInt());
        e.Inner = m.ReadByte();
        return e;
    }

    static TIPString ReplyPart(int id, int part, int total, const AnsiString& payload, const AnsiString& tail = {})
    {
        TIPString m;
        m.AddInt(id);
        m.AddInt(part);
        m.AddInt(total);
        m.AddInt(payload.size());
        m.AddByte(0);
        m += TIPString(payload + tail);
        return m;
    }

    static TIPString PushPart(int id, int part, int total, const AnsiString& payload)
    {
        TIPString m;
        m.AddInt(id);
        m.AddInt(part);
        m.AddInt(total);
        m.AddInt(payload.size());
        m += TIPString(payload);
        return m;
    }

    static AnsiString Nested(QList<TIPString> messages)
    {
        TIPString body;
        for (TIPString& m : messages)
            body += m.MakeBlock();
        return body.AsString();
    }
};

} // namespace

TEST_F(ReceiverFixture, RequestsTakeTheCounterPlusOneAndOnlyTheHeadIsSent)
{
    Receiver.SetRequestCounter(41);
    Receiver.AddRequest(39, Closure(), Request(42, "joe"));
    Receiver.AddRequest(39, Closure(), Request(58, "joe"));
    EXPECT_EQ(Receiver.Slot(0).Id, 42);
    EXPECT_EQ(Receiver.Slot(1).Id, 43);
    ASSERT_EQ(Host.Sent.size(), 1);
    const auto e = SentEnvelope(0);
    EXPECT_EQ(e.Code, 39);
    EXPECT_EQ(e.Id, 42);
    EXPECT_EQ(e.Parts, 0);
    EXPECT_EQ(e.Inner, 42);
    // The envelope ends with the request's bytes as built.
    EXPECT_TRUE(Host.Sent.at(0).endsWith(Request(42, "joe").AsString()));
}

TEST_F(ReceiverFixture, ThreePartReplyIsAskedForPartByPartAndDispatchedInOrder)
{
    Receiver.SetRequestCounter(0);
    Receiver.AddRequest(39, Closure(), Request(58, "joe"));
    Receiver.AddRequest(39, {}, Request(82, "joe"));
    TIPString a, b;
    a.AddByte(58);
    a.AddString("first");
    b.AddByte(40);
    b.AddInt(7);
    const AnsiString body = Nested({a, b});
    const int third = static_cast<int>(body.size()) / 3;

    // A trailing byte after the declared length belongs to no part.
    Receiver.OnReplyPart(ReplyPart(1, 0, 2, body.left(third), "\x7f"));
    Receiver.OnReplyPart(ReplyPart(1, 0, 2, body.left(third))); // repeated: ignored
    Receiver.OnReplyPart(ReplyPart(9, 1, 2, body.mid(third, third))); // another id: ignored
    Receiver.OnReplyPart(ReplyPart(1, 1, 2, body.mid(third, third)));
    EXPECT_TRUE(Host.Dispatched.isEmpty());
    Receiver.OnReplyPart(ReplyPart(1, 999, 2, body.mid(2 * third)));

    // Sent three times in all, with 0, 1 and 2 parts received, then the next request at once.
    ASSERT_EQ(Host.Sent.size(), 4);
    EXPECT_EQ(SentEnvelope(0).Parts, 0);
    EXPECT_EQ(SentEnvelope(1).Parts, 1);
    EXPECT_EQ(SentEnvelope(2).Parts, 2);
    EXPECT_EQ(SentEnvelope(3).Id, 2);
    EXPECT_EQ(SentEnvelope(3).Inner, 82);

    ASSERT_EQ(Host.Dispatched.size(), 2);
    EXPECT_EQ(Host.Dispatched[0].Code, 58);
    EXPECT_EQ(TIPString(Host.Dispatched[0].Body).ReadString(), "first");
    EXPECT_EQ(Host.Dispatched[1].Code, 40);
    EXPECT_EQ(TIPString(Host.Dispatched[1].Body).ReadInt(), 7);
    EXPECT_EQ(Window.Calls, (QList<QPair<int, int>> {{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(Host.Texts, (QList<AnsiString> {"Loading 33%", "Loading 66%"}));
}

// A host whose reply handler asks the next question, as a download chain does.
class TChainingHost : public TWireTestHost
{
public:
    TMsgReceiver* Receiver = nullptr;
    int Left = 2;
    void ProcessMessage(unsigned char code, TIPString message) override
    {
        TWireTestHost::ProcessMessage(code, message);
        if (Left-- > 0) {
            TIPString next;
            next.AddByte(28);
            next.AddString("joe");
            Receiver->AddRequest(39, {}, next);
        }
    }
};

TEST_F(ReceiverFixture, ARequestQueuedByAReplysHandlerIsSentOnce)
{
    TChainingHost host;
    host.Receiver = &Receiver;
    Receiver.SetHost(&host);
    Receiver.SetRequestCounter(0);
    Receiver.AddRequest(39, {}, Request(28, "joe"));
    TIPString a;
    a.AddByte(58);
    for (int id = 1; id <= 3; ++id)
        Receiver.OnReplyPart(ReplyPart(id, 999, 0, Nested({a})));
    ASSERT_EQ(host.Sent.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SentEnvelope(host, i).Id, i + 1);
    }
    EXPECT_EQ(host.Dispatched.size(), 3);
    Receiver.SetHost(&Host);
}

TEST_F(ReceiverFixture, SilentRequestIsSentAgainAt8SecondsAndGivenUpAt16)
{
    Receiver.AddRequest(39, Closure(), Request(42, "joe"));
    Receiver.AddRequest(39, {}, Request(58, "joe"));
    QList<int> sentAt;
    for (int second = 1; second <= 24; ++second) {
        const int before = static_cast<int>(Host.Sent.size());
        Receiver.OnTimer();
        if (Host.Sent.size() > before)
            sentAt.append(second);
        if (second == 15) {
            EXPECT_TRUE(Window.Calls.isEmpty());
        }
        if (second == 16) {
            EXPECT_EQ(Window.Calls, (QList<QPair<int, int>> {{-1, -1}}));
            EXPECT_EQ(Receiver.QueueLastIndex(), 0);
        }
    }
    // The first request again at 8 s; the next goes out as soon as the first is given up, and is sent
    // again 8 s later.
    EXPECT_EQ(sentAt, (QList<int> {8, 16, 24}));
    EXPECT_EQ(SentEnvelope(1).Inner, 42);
    EXPECT_EQ(SentEnvelope(2).Inner, 58);
    EXPECT_EQ(SentEnvelope(3).Inner, 58);
    // Given up 16 s after it went out, not before.
    for (int second = 25; second <= 31; ++second)
        Receiver.OnTimer();
    EXPECT_EQ(Receiver.QueueLastIndex(), 0);
    Receiver.OnTimer();
    EXPECT_EQ(Receiver.QueueLastIndex(), -1);
}

TEST_F(ReceiverFixture, FullQueueDropsTheNewRequestSilently)
{
    for (int i = 0; i < TReceiver::Capacity; ++i)
        Receiver.AddRequest(39, {}, Request(42, "joe"));
    Receiver.AddRequest(39, Closure(), Request(58, "joe"));
    EXPECT_EQ(Receiver.QueueLastIndex(), TReceiver::Capacity - 1);
    for (int i = 0; i < TReceiver::Capacity; ++i)
        EXPECT_NE(Receiver.Slot(i).Request.Body(), Request(58, "joe").Body());
    EXPECT_EQ(Host.Sent.size(), 1);
    EXPECT_TRUE(Window.Calls.isEmpty());
}

TEST_F(ReceiverFixture, RemovedCallbackLeavesTheRequestQueued)
{
    TProgressWindow other;
    Receiver.AddRequest(39, Closure(), Request(42, "joe"));
    Receiver.AddRequest(39, TProgressClosure::Make(&other, &TProgressWindow::Progress), Request(58, "joe"));
    Receiver.RemoveCallback(Closure());
    EXPECT_EQ(Receiver.QueueLastIndex(), 1);
    TIPString m;
    m.AddByte(41);
    Receiver.OnReplyPart(ReplyPart(Receiver.Slot(0).Id, 999, 0, Nested({m})));
    EXPECT_TRUE(Window.Calls.isEmpty());
    ASSERT_EQ(Host.Dispatched.size(), 1);
    EXPECT_EQ(Host.Dispatched[0].Code, 41);
    // The other window's closure is still there.
    EXPECT_TRUE(static_cast<bool>(Receiver.Slot(0).Progress));
    Receiver.ClearQueue();
    EXPECT_EQ(Receiver.QueueLastIndex(), -1);
}

TEST_F(ReceiverFixture, PushPartsAreAcknowledgedOneByOne)
{
    TIPString a, b;
    a.AddByte(64);
    a.AddString("news");
    b.AddByte(88);
    const AnsiString body = Nested({a, TIPString(), b});
    const int third = static_cast<int>(body.size()) / 3;
    Receiver.OnPushPart(37, PushPart(5, 0, 2, body.left(third)));
    Receiver.OnPushPart(37, PushPart(5, 1, 2, body.mid(third, third)));
    Receiver.OnPushPart(37, PushPart(5, 1, 2, body.mid(third, third))); // repeated: acknowledged again
    EXPECT_TRUE(Host.Dispatched.isEmpty());
    Receiver.OnPushPart(37, PushPart(5, 2, 2, body.mid(2 * third)));

    ASSERT_EQ(Host.Sent.size(), 4);
    const QList<int> parts = {0, 1, 1, 2};
    for (int i = 0; i < 4; ++i) {
        TIPString ack(Host.Sent[i]);
        EXPECT_EQ(ack.ReadByte(), 37);
        EXPECT_EQ(ack.ReadInt(), 5);
        EXPECT_EQ(ack.ReadInt(), parts[i]);
        EXPECT_TRUE(ack.IsEmpty());
    }
    // The empty block inside the push is skipped.
    ASSERT_EQ(Host.Dispatched.size(), 2);
    EXPECT_EQ(Host.Dispatched[0].Code, 64);
    EXPECT_EQ(Host.Dispatched[1].Code, 88);

    // A new push id starts a new accumulator.
    Receiver.OnPushPart(38, PushPart(6, 0, 0, Nested({b})));
    ASSERT_EQ(Host.Dispatched.size(), 3);
    EXPECT_EQ(Host.Dispatched[2].Code, 88);
}

TEST_F(ReceiverFixture, APushDoesNotSpanTwoConnections)
{
    TIPString a, b;
    a.AddByte(64);
    a.AddString("old");
    b.AddByte(88);
    // Two of three parts, then the line drops.
    const AnsiString old = Nested({a, a, a});
    Receiver.OnPushPart(37, PushPart(1, 0, 2, old.left(3)));
    Receiver.OnPushPart(37, PushPart(1, 1, 2, old.mid(3, 3)));
    Receiver.ClearQueue();
    // The new connection's server numbers its pushes afresh.
    const AnsiString fresh = Nested({b});
    Receiver.OnPushPart(37, PushPart(1, 0, 1, fresh.left(1)));
    Receiver.OnPushPart(37, PushPart(1, 1, 1, fresh.mid(1)));
    ASSERT_EQ(Host.Dispatched.size(), 1);
    EXPECT_EQ(Host.Dispatched[0].Code, 88);
    EXPECT_TRUE(Host.Dispatched[0].Body.isEmpty());
}

TEST_F(ReceiverFixture, EndlessPartsDoNotPileUpWithoutBound)
{
    // Part numbers past the last one a real reply can have, and a push whose total never comes: both
    // would grow in memory for as long as the server keeps sending.
    TIPString big;
    big.AddByte(88);
    big.AddString(AnsiString(59990, 'x'));
    const AnsiString payload = Nested({big});
    const int parts = int(TReceiver::MaxAccumulated / payload.size()) + 2;

    Receiver.AddRequest(39, Closure(), Request(42, "joe"));
    const int id = Receiver.Slot(0).Id;
    for (int part = 1000; part < 1000 + parts && Receiver.QueueLastIndex() == 0; ++part)
        Receiver.OnReplyPart(ReplyPart(id, part, 2000000, payload));
    EXPECT_EQ(Receiver.QueueLastIndex(), -1) << "the reply is given up";
    ASSERT_FALSE(Window.Calls.isEmpty());
    EXPECT_EQ(Window.Calls.last(), qMakePair(-1, -1));
    EXPECT_TRUE(Host.Dispatched.isEmpty());

    for (int part = 0; part < parts; ++part)
        Receiver.OnPushPart(37, PushPart(3, part, 2000000, payload));
    // The rest of that push is acknowledged and dropped; its last part completes nothing.
    Receiver.OnPushPart(37, PushPart(3, 2000000, 2000000, payload));
    EXPECT_TRUE(Host.Dispatched.isEmpty());
    // The next push is taken as usual.
    TIPString b;
    b.AddByte(88);
    Receiver.OnPushPart(37, PushPart(4, 0, 0, Nested({b})));
    ASSERT_EQ(Host.Dispatched.size(), 1);
    EXPECT_EQ(Host.Dispatched[0].Code, 88);
}

TEST_F(ReceiverFixture, ReplyWithEmptyBlockHandsItOnAndZeroTotalDividesNothing)
{
    Receiver.AddRequest(39, Closure(), Request(42, "joe"));
    TIPString m;
    m.AddByte(42);
    Receiver.OnReplyPart(ReplyPart(Receiver.Slot(0).Id, 0, -1, Nested({TIPString()})));
    EXPECT_EQ(Host.Texts, QList<AnsiString> {"Loading 0%"});
    Receiver.OnReplyPart(ReplyPart(Receiver.Slot(0).Id, 999, -1, Nested({m})));
    ASSERT_EQ(Host.Dispatched.size(), 2);
    EXPECT_EQ(Host.Dispatched[0].Code, 255); // the empty block: ignored by the dispatcher
    EXPECT_EQ(Host.Dispatched[1].Code, 42);
}

TEST_F(ReceiverFixture, ABlockThatDoesNotFitEndsTheReadingOfItsReply)
{
    TIPString before, after;
    before.AddByte(42);
    after.AddByte(43);
    const AnsiString good = Nested({before});
    struct Case
    {
        const char* Name;
        AnsiString Bad; // the Blocks after the good one
    };
    const Case cases[] = {
        // The length runs past the end: the bytes that are there begin with a refusal's code.
        {"past the end", TIP::EncodeInt(50) + AnsiString("\x05") + Nested({after})},
        {"negative", TIP::EncodeInt(-1) + Nested({after})},
        {"malformed digits", AnsiString("\x01\xEE") + Nested({after})},
        {"too many digit pairs", AnsiString(1, char(11)) + AnsiString(11, char(0x22)) + Nested({after})},
        {"cut", AnsiString("\x03\x22")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Host.Dispatched.clear();
        Host.Log.clear();
        Receiver.AddRequest(39, Closure(), Request(42, "joe"));
        Receiver.OnReplyPart(ReplyPart(Receiver.Slot(0).Id, 999, 0, good + c.Bad));
        ASSERT_EQ(Host.Dispatched.size(), 1);
        EXPECT_EQ(Host.Dispatched[0].Code, 42);
        ASSERT_EQ(Host.Log.size(), 1);
        EXPECT_TRUE(Host.Log[0].contains("reply"));
    }
    // A push the same, and the next push is read whole.
    Host.Dispatched.clear();
    Receiver.OnPushPart(37, PushPart(5, 0, 0, good + TIP::EncodeInt(-1) + Nested({after})));
    Receiver.OnPushPart(37, PushPart(6, 0, 0, Nested({before, after})));
    ASSERT_EQ(Host.Dispatched.size(), 3);
    EXPECT_EQ(Host.Dispatched[2].Code, 43);
}

TEST_F(ReceiverFixture, APartShorterThanItsLengthIsNotTaken)
{
    TIPString refusal, news;
    refusal.AddByte(2);
    news.AddByte(64);
    news.AddString("news");
    const AnsiString body = Nested({news, refusal});
    const int half = static_cast<int>(body.size()) / 2;
    // The part's length field claims more bytes than follow it.
    auto cut = [](TIPString part, qint64 claimed, const AnsiString& payload) {
        part.AddInt(claimed);
        return part + TIPString(payload);
    };
    auto header = [](int id, int part, int total) {
        TIPString m;
        m.AddInt(id);
        m.AddInt(part);
        m.AddInt(total);
        return m;
    };

    // The last part of a push cut short: neither it nor the parts before it are dispatched, and no later
    // part of that push completes it.
    Receiver.OnPushPart(37, PushPart(5, 0, 1, body.left(half)));
    Receiver.OnPushPart(37, cut(header(5, 1, 1), 114931, body.mid(half)));
    Receiver.OnPushPart(37, PushPart(5, 1, 1, body.mid(half)));
    // A one-part push cut short, whose bytes begin with a refusal.
    Receiver.OnPushPart(37, cut(header(6, 0, 0), 500, Nested({refusal})));
    EXPECT_TRUE(Host.Dispatched.isEmpty());
    // Every part is acknowledged, so that the server does not send the broken one again.
    EXPECT_EQ(Host.Sent.size(), 4);
    // The next push is taken whole.
    Receiver.OnPushPart(37, PushPart(7, 0, 0, Nested({news})));
    ASSERT_EQ(Host.Dispatched.size(), 1);
    EXPECT_EQ(Host.Dispatched[0].Code, 64);

    // A reply part cut short is not taken, as a lost one is not; the part sent again completes the reply.
    Host.Dispatched.clear();
    Receiver.AddRequest(39, Closure(), Request(42, "joe"));
    const int id = Receiver.Slot(0).Id;
    TIPString shortReply = header(id, 999, 0);
    shortReply.AddInt(500);
    shortReply.AddByte(0);
    Receiver.OnReplyPart(shortReply + TIPString(Nested({refusal})));
    EXPECT_TRUE(Host.Dispatched.isEmpty());
    EXPECT_TRUE(Window.Calls.isEmpty());
    ASSERT_EQ(Receiver.QueueLastIndex(), 0);
    Receiver.OnReplyPart(ReplyPart(id, 999, 0, Nested({news})));
    ASSERT_EQ(Host.Dispatched.size(), 1);
    EXPECT_EQ(Host.Dispatched[0].Code, 64);
}

// ---------------------------------------------------------------------------------------------------------
// A hostile server: pushes nested inside pushes, through the real dispatcher.

#include "TestTerminal.h"

namespace {

// A push (code 38) whose payload is one block holding the next push, `depth` times, around a news
// headline message (code 64). Built from the inside out in one pass: each level's header only needs
// the size of what it wraps.
AnsiString NestedPushes(int depth)
{
    TIPString headline;
    headline.AddByte(64);
    headline.AddString("deep");
    AnsiString inner = headline.AsString();
    TIPString code38;
    code38.AddByte(38);
    QList<AnsiString> headers;
    qint64 size = inner.size();
    for (int level = depth; level >= 1; --level) {
        // The block around the wrapped message, then the push part fields before it.
        const AnsiString block = TIP::EncodeInt(size);
        const qint64 payload = block.size() + size;
        AnsiString header = TIP::EncodeInt(level) + TIP::EncodeInt(0) + TIP::EncodeInt(0) + TIP::EncodeInt(payload) + block;
        if (level > 1)
            header = code38.AsString() + header; // the code of this push inside the outer block
        headers.append(header);
        size = header.size() + size;
    }
    AnsiString all;
    for (qsizetype i = headers.size() - 1; i >= 0; --i)
        all += headers[i];
    return all + inner;
}

int HeadlinesSeen(const TTestTerminal& terminal)
{
    int seen = 0;
    for (const auto& call : terminal.Handlers.Calls)
        seen += call.Handler == "MsgNewsHeadlines";
    return seen;
}

} // namespace

TEST(ReceiverNesting, PushesInsidePushesAreFollowedOnlyAFewLevelsDeep)
{
    struct Case
    {
        int Depth;
        int Headlines;
    };
    // A few levels are followed; a server that nests deeper is cut off, so neither the stack nor the
    // copies kept at every level grow with what it sends.
    for (const Case c : {Case {1, 1}, Case {4, 1}, Case {5, 0}, Case {50, 0}, Case {200000, 0}}) {
        TTestTerminal terminal;
        terminal.ProcessMessage(38, TIPString(NestedPushes(c.Depth)));
        EXPECT_EQ(HeadlinesSeen(terminal), c.Headlines) << "depth " << c.Depth;
    }
}
