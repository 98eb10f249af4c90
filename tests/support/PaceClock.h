// A manual application clock for a test's life, started on a beat of the screen's pace: the tests of paced
// repaints step it and fire the pacers' timers themselves.
#pragma once

#include "platform/Clock.h"

struct TPaceClock
{
    TManualClock Clock;
    TPaceClock()
    {
        Clock.Ticks = 1000000; // a multiple of the pace
        SetAppClock(&Clock);
    }
    ~TPaceClock() { SetAppClock(nullptr); }
    TPaceClock(const TPaceClock&) = delete;
    TPaceClock& operator=(const TPaceClock&) = delete;
};
