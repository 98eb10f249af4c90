/*
 * The real clock reads NowDateTime and a monotonic elapsed timer. AppClock answers the clock in
 * force, and SetAppClock swaps it, with null restoring the system clock.
 */
#include "platform/Clock.h"

#include "platform/DateTime.h"

#include <QElapsedTimer>

TDateTime TSystemClock::Now() const
{
    return NowDateTime();
}

qint64 TSystemClock::TickMs() const
{
    // Started on the first call, so ticks count from that moment.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

namespace {
TSystemClock SystemClock;
TClock* CurrentClock = &SystemClock;
}

TClock& AppClock()
{
    return *CurrentClock;
}

void SetAppClock(TClock* clock)
{
    CurrentClock = clock ? clock : &SystemClock;
}
