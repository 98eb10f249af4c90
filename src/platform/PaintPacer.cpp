#include "platform/PaintPacer.h"

#include "platform/Clock.h"

#include <algorithm>

TPaintPacer::TPaintPacer(QObject* parent, std::function<void()> repaint) : QObject(parent), FRepaint(std::move(repaint))
{
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TPaintPacer::Fire);
}

qint64 TPaintPacer::Wait() const
{
    if (!FDone)
        return 0;
    // The screen's beat after the last paint's: every window's repaint that waits comes due on the same
    // beat of the application clock, so one wake-up of the event loop paints them all.
    const qint64 due = (FLast / PaceMs + 1) * PaceMs;
    return std::clamp<qint64>(due - AppClock().TickMs(), 0, PaceMs);
}

void TPaintPacer::Request()
{
    if (!FTimer.isActive())
        FTimer.start(static_cast<int>(Wait()));
}

void TPaintPacer::RequestNow()
{
    FNow = true;
    FTimer.start(0);
}

void TPaintPacer::Fire()
{
    if (!FNow) {
        if (const qint64 wait = Wait(); wait > 0) {
            FTimer.start(static_cast<int>(wait));
            return;
        }
    }
    FNow = false;
    FTimer.stop();
    FRepaint();
}

void TPaintPacer::Done()
{
    FLast = AppClock().TickMs();
    FDone = true;
}
