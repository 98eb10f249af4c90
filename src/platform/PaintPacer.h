#pragma once
// Holds a window's repaints for quotes to the screen's pace: at most one per beat of PaceMs of the
// application clock, however fast they are asked for, and on the same beats for every window. The window's
// data changes at once; only its picture waits.
#include <QObject>
#include <QTimer>

#include <functional>

class TPaintPacer : public QObject
{
public:
    static constexpr qint64 PaceMs = 40;

    // `repaint` brings the window's picture up to its data and asks for its paint.
    TPaintPacer(QObject* parent, std::function<void()> repaint);
    // A repaint at the pace: now when the last one was on an earlier beat, else at the next beat.
    void Request();
    // A repaint at the next turn of the event loop (what the user did shows at once).
    void RequestNow();
    // The timer lands here: the repaint runs when its time has come, else waits on.
    void Fire();
    bool Waiting() const { return FTimer.isActive(); }
    // A repaint waits for the next beat (not one asked for at once).
    bool WaitingForBeat() const { return FTimer.isActive() && !FNow; }
    // The picture was brought up to date now (by the paced repaint or any other paint).
    void Done();
    void Stop() { FTimer.stop(); }

private:
    qint64 Wait() const;
    std::function<void()> FRepaint;
    QTimer FTimer;
    qint64 FLast = 0;
    bool FDone = false;
    bool FNow = false;
};
