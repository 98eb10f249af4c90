#pragma once
// What the tests need to know of where they run.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>

// CI=true: everything a test needs (proxies, a keyring on the session bus) is set up, so a test that
// cannot find it fails instead of skipping.
inline bool RunningUnderCI()
{
    return qgetenv("CI") == "true";
}

// Runs the event loop until the condition holds; the limit is generous for a loaded machine running the
// sanitizers. A test asserts the result before it reads what it waited for.
// The loop sleeps only until the next event: a wait that slept 10 ms between rounds made every request and
// reply between the terminal and the in-process test broker cost tens of milliseconds.
constexpr int TestWaitMs = 10000;

template <class F>
[[nodiscard]] bool WaitFor(F condition, int timeoutMs = TestWaitMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.setSingleShot(true);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        // Something that changes without an event of its own is still seen within 20 ms.
        wake.start(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 20)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}
