#include "connection/SessionTimer.h"

#include <gtest/gtest.h>

TEST(SessionTimer, TicksArePrecise)
{
    // Coarse timers drifted: message 104 came 6.8 to 7.2 seconds after the session began, the
    // silent-server close 21.8 to 22.0 seconds after the login.
    TSessionTimer timer(1000, [] {});
    EXPECT_EQ(timer.TimerType(), Qt::PreciseTimer);
    EXPECT_EQ(timer.Interval(), 1000);
}
