// Repaints held to the screen's beat: one per beat per window, every window on the same beats.
#include "platform/Clock.h"
#include "platform/PaintPacer.h"
#include "support/PaceClock.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

TEST(PaintPacer, WindowsPaintedAtDifferentTimesRepaintOnTheSameBeatAndOncePerBeat)
{
    TPaceClock time;
    QObject owner;
    int a = 0, b = 0;
    TPaintPacer pa(&owner, [&a] { ++a; });
    TPaintPacer pb(&owner, [&b] { ++b; });
    // Painted 10 and 30 ms into a beat, both asked again at once.
    time.Clock.AdvanceMs(10);
    pa.Done();
    time.Clock.AdvanceMs(20);
    pb.Done();
    pa.Request();
    pb.Request();
    EXPECT_TRUE(pa.WaitingForBeat());
    EXPECT_TRUE(pb.WaitingForBeat());
    // A timer that fires early repaints nothing.
    time.Clock.AdvanceMs(9);
    pa.Fire();
    pb.Fire();
    EXPECT_EQ(a + b, 0);
    // The next beat, 40 ms after the first: both at once, though b painted only 10 ms before.
    time.Clock.AdvanceMs(1);
    pa.Fire();
    pb.Fire();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    pa.Done();
    // Asked again inside that beat: nothing until the one after it.
    time.Clock.AdvanceMs(5);
    pa.Request();
    time.Clock.AdvanceMs(34);
    pa.Fire();
    EXPECT_EQ(a, 1);
    time.Clock.AdvanceMs(1);
    pa.Fire();
    EXPECT_EQ(a, 2);
    pa.Done();
    // Asked after a quiet spell: at once.
    time.Clock.AdvanceMs(500);
    pa.Request();
    pa.Fire();
    EXPECT_EQ(a, 3);
}

} // namespace
