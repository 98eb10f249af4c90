#pragma once
// A timer of the session (clock tick, authorisation watch, staged loading, reconnection) with its tick
// counter. Tests switch real firing off for the whole process and call the tick handlers themselves, so
// that no test waits for a second to pass.
#include <QTimer>

#include <functional>

class TSessionTimer : public QObject
{
public:
    TSessionTimer(int intervalMs, std::function<void()> onTick, bool singleShot = false) : FOnTick(std::move(onTick))
    {
        FTimer.setInterval(intervalMs);
        FTimer.setSingleShot(singleShot);
        // Its ticks are seconds of the session (the 22-second watch, the loader's steps): a coarse timer
        // would let them drift by 5 %.
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] {
            if (FTimer.isSingleShot())
                FEnabled = false;
            FOnTick();
        });
    }

    // Off: Enabled() says whether the timer would be running, but only the tests tick it.
    static inline bool RealTime = true;

    void SetEnabled(bool on)
    {
        FEnabled = on;
        if (on && RealTime)
            FTimer.start();
        else
            FTimer.stop();
    }
    bool Enabled() const { return FEnabled; }
    int Interval() const { return FTimer.interval(); }
    Qt::TimerType TimerType() const { return FTimer.timerType(); }

    // The tick counter (the timer's Tag).
    int Tag = 0;

private:
    QTimer FTimer;
    bool FEnabled = false;
    std::function<void()> FOnTick;
};
