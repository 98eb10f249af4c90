#pragma once
// The injectable clock: every class with a timer or a "now" reads time through it, so tests step
// time instead of sleeping.
#include "platform/Types.h"

#include <functional>

class TClock
{
public:
    virtual ~TClock() = default;
    // Local wall-clock time.
    virtual TDateTime Now() const = 0;
    // Milliseconds of a monotonic counter (round trips, time-outs).
    virtual qint64 TickMs() const = 0;
};

// The real clock.
class TSystemClock : public TClock
{
public:
    TDateTime Now() const override;
    qint64 TickMs() const override;
};

// A clock that only moves when told to; for tests.
class TManualClock : public TClock
{
public:
    TDateTime NowValue = 0;
    qint64 Ticks = 0;
    TDateTime Now() const override { return NowValue; }
    qint64 TickMs() const override { return Ticks; }
    void AdvanceMs(qint64 ms)
    {
        Ticks += ms;
        NowValue += ms / 86400000.0;
    }
};

// The clock in force for the process; tests replace it with a manual one.
TClock& AppClock();
void SetAppClock(TClock* clock); // nullptr restores the system clock
