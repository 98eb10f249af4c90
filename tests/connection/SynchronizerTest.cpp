/*
 * Tests the synchronizer's two jobs on a recording host and a hand-driven clock: counting the
 * server's message sequence numbers into received and lost figures, and sending numbered pings
 * whose echoes time the round trip. Each fixture test starts the synchronizer, feeds it sequences
 * or echoes, advances the manual clock, and reads the sent ping bodies back field by field. One
 * Sync object serves every case of a table, so each case calls ExpectNext to set its own starting
 * point.
 */
#include "connection/Synchronizer.h"

#include "connection/IPString.h"
#include "connection/MsgReceiver.h"
#include "platform/Clock.h"
#include "WireTestHost.h"

#include <gtest/gtest.h>

namespace {

struct SyncFixture : ::testing::Test
{
    TManualClock Clock;
    TWireTestHost Host;
    TSynchronizer Sync;

    SyncFixture()
    {
        Sync.SetHost(&Host);
        // The ping times below are read only from this manual clock, so AdvanceMs alone decides
        // them.
        Sync.SetClock(&Clock);
    }

    // Brings the expected sequence to `s` by counting one message s - 1.
    void ExpectNext(unsigned char s)
    {
        // Sequences run 0 to 254 and 254 wraps to 0, so the number before 0 is 254. Start then
        // clears the counts but keeps the expected sequence: each case's Received leaves this
        // message out.
        Sync.CountMessage(s == 0 ? 254 : s - 1);
        Sync.Start();
    }

    // The fields of a ping after its code.
    struct Ping
    {
        unsigned char Code, Seq;
        qint64 Time, Received, Lost;
    };
    // Reads the index-th recorded message in field order: code and sequence as bytes, then time,
    // received and lost as ints.
    Ping SentPing(int index)
    {
        TIPString m(Host.Sent.at(index));
        Ping p {};
        p.Code = m.ReadByte();
        p.Seq = m.ReadByte();
        p.Time = m.ReadInt();
        p.Received = m.ReadInt();
        p.Lost = m.ReadInt();
        return p;
    }
};

} // namespace

TEST(Timers, ThePingAndTheQueueTickArePrecise)
{
    // A coarse timer fires up to 5 % off: the ping came 9.5 to 10.4 seconds apart.
    TSynchronizer sync;
    EXPECT_EQ(sync.PingTimer().timerType(), Qt::PreciseTimer);
    TMsgReceiver receiver;
    EXPECT_EQ(receiver.TickTimer().timerType(), Qt::PreciseTimer);
}

TEST_F(SyncFixture, GapsInTheSequenceAreCountedAcrossTheCycle)
{
    struct Case
    {
        const char* Name;
        unsigned char Expected;
        QList<unsigned char> Sequences;
        int Received, Lost;
        unsigned char Next;
    };
    // With 255 numbers in a cycle, a gap is the distance from the expected number: expecting 250
    // and getting 2 misses 250 to 254, 0 and 1, seven in all; a second 20 while 21 is expected
    // lies 254 ahead.
    const QList<Case> cases = {
        {"one number skipped", 10, {10, 11, 13}, 3, 1, 14},
        {"254 wraps to 0 without a loss", 253, {253, 254, 0}, 3, 0, 1},
        {"a gap across the wrap", 250, {2}, 1, 7, 3},
        {"a repeat counts as nearly a full cycle", 20, {20, 20}, 2, 254, 21},
        // An empty payload reads its sequence as 255, which never comes round: counted, no gap, no hang.
        {"sequence 255 does not loop", 30, {255, 30}, 2, 0, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectNext(c.Expected);
        for (unsigned char s : c.Sequences)
            Sync.CountMessage(s);
        EXPECT_EQ(Sync.ReceivedCount(), c.Received);
        EXPECT_EQ(Sync.LostCount(), c.Lost);
        EXPECT_EQ(Sync.ExpectedSequence(), c.Next);
    }
}

TEST_F(SyncFixture, PingsCarryTheCycleAndTheFigures)
{
    Sync.Start();
    EXPECT_TRUE(Sync.PingTimer().isActive());
    EXPECT_EQ(Sync.PingTimer().interval(), 10000);
    EXPECT_EQ(Sync.GetStatusText(), "Online");
    // Message 1 is skipped, so the first ping reports 2 received and 1 lost; its Time is 0 because
    // no echo has come yet.
    Sync.CountMessage(0);
    Sync.CountMessage(2);
    Sync.SendPing();
    Sync.SendPing();
    ASSERT_EQ(Host.Sent.size(), 2);
    const auto first = SentPing(0);
    EXPECT_EQ(first.Code, 9);
    EXPECT_EQ(first.Seq, 1);
    EXPECT_EQ(first.Received, 2);
    EXPECT_EQ(first.Lost, 1);
    EXPECT_EQ(first.Time, 0);
    EXPECT_EQ(SentPing(1).Seq, 2);
    // After 254 comes 0.
    for (int i = 3; i <= 255; ++i)
        Sync.SendPing();
    // Pings are numbered from 1, so the 254th sent (index 253) carries 254 and the next one
    // carries 0.
    EXPECT_EQ(SentPing(253).Seq, 254);
    EXPECT_EQ(SentPing(254).Seq, 0);
    Sync.Stop();
    EXPECT_FALSE(Sync.PingTimer().isActive());
}

TEST_F(SyncFixture, EchoesSmoothThePingTime)
{
    Host.Online = true;
    Sync.Start();
    Sync.SendPing();
    Clock.AdvanceMs(180);
    // The first echo takes the measured 180 ms whole; later echoes are blended in.
    Sync.OnPingReply(1);
    EXPECT_EQ(Sync.PingTime(), 180);
    EXPECT_EQ(Sync.GetStatusText(), "180ms");
    EXPECT_EQ(Host.Repaints, 1);

    Sync.SendPing();
    Clock.AdvanceMs(100);
    Sync.OnPingReply(2);
    EXPECT_EQ(Sync.PingTime(), 168); // 0.15 * 100 + 0.85 * 180
    // The second ping went out before its echo, so it carries the first measured time, 180.
    EXPECT_EQ(SentPing(1).Time, 180);

    // An echo of an older ping is dropped.
    Sync.SendPing();
    Clock.AdvanceMs(50);
    // The echo names ping 2 while ping 3 is outstanding, so it is ignored.
    Sync.OnPingReply(2);
    EXPECT_EQ(Sync.PingTime(), 168);
}

TEST_F(SyncFixture, OnlyAnswersToThisConnectionsPingsCount)
{
    Host.Online = true;
    // A first session ends with its ping unanswered.
    Sync.Start();
    Sync.SendPing();
    Sync.Stop();
    Clock.AdvanceMs(5000);
    // After the reconnection the server's message 9 arrives before the first ping.
    Sync.Start();
    // Neither number belongs to a ping sent in this session, so nothing is timed and nothing is
    // repainted.
    Sync.OnPingReply(0);
    Sync.OnPingReply(1);
    EXPECT_EQ(Sync.PingTime(), 0);
    EXPECT_EQ(Sync.GetStatusText(), "Online");
    EXPECT_EQ(Host.Repaints, 0);

    Sync.SendPing();
    Clock.AdvanceMs(40);
    // Numbering restarted with Start, so this ping is 1 again and its echo is timed at 40 ms.
    Sync.OnPingReply(1);
    EXPECT_EQ(Sync.PingTime(), 40);
    // The same answer again times nothing.
    Clock.AdvanceMs(3000);
    Sync.OnPingReply(1);
    EXPECT_EQ(Sync.PingTime(), 40);
}

TEST_F(SyncFixture, EchoWhileNotOnlineKeepsTheStatusText)
{
    Sync.Start();
    Sync.SendPing();
    Clock.AdvanceMs(1250);
    // Host.Online is false, so the time is still measured but not shown, and there is no repaint.
    Sync.OnPingReply(1);
    EXPECT_EQ(Sync.PingTime(), 1250);
    EXPECT_EQ(Sync.GetStatusText(), "Online");
    EXPECT_EQ(Host.Repaints, 0);
}
