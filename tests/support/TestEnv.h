#pragma once
// What the tests need to know of where they run.
#include <QByteArray>
#include <QTest>
#include <QtGlobal>

// CI=true: everything a test needs (proxies, a keyring on the session bus) is set up, so a test that
// cannot find it fails instead of skipping.
inline bool RunningUnderCI()
{
    return qgetenv("CI") == "true";
}

// Runs the event loop until the condition holds; the limit is generous for a loaded machine running the
// sanitizers. A test asserts the result before it reads what it waited for.
constexpr int TestWaitMs = 10000;

template <class F>
[[nodiscard]] bool WaitFor(F condition, int timeoutMs = TestWaitMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}
