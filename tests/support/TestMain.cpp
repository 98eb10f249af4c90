// Entry of every test program: widgets are real widgets on the offscreen platform. Under CI (CI=true) a
// skipped test fails the run: ctest would count it as passed.
// Every test program runs in a home of its own, so that neither the user's Qt settings (the file dialog's
// history and side bar) nor another program's running beside it reach a test, and nothing is written to the
// user's home.
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

namespace {

// HOME and the per-user folders inside `home`. Inside the run's home that scripts/test.sh makes
// (TL_TEST_HOME), the run's runtime folder and session bus, with its keyring, stay in use. Run by hand, the
// program gets a runtime folder of its own and no session bus: the user's keyring is left alone and the
// keyring tests take their memory-only path.
bool EnterHome(const QString& home, bool inRun)
{
    const QDir dir(home);
    const QString config = dir.filePath(QStringLiteral(".config"));
    const QString data = dir.filePath(QStringLiteral(".local/share"));
    const QString cache = dir.filePath(QStringLiteral(".cache"));
    if (!dir.mkpath(config) || !dir.mkpath(data) || !dir.mkpath(cache))
        return false;
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    if (inRun)
        return true;
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    if (!dir.mkpath(runtime) || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    const QByteArray runHome = qgetenv("TL_TEST_HOME");
    const bool inRun = !runHome.isEmpty() && qgetenv("HOME") == runHome;
    QTemporaryDir home(inRun ? QString::fromLocal8Bit(runHome) + QStringLiteral("/test-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/quotestation-test-home-XXXXXX"));
    if (!home.isValid() || !EnterHome(home.path(), inRun)) {
        std::fprintf(stderr, "test: no home folder of its own: %s\n", qPrintable(home.errorString()));
        return 1;
    }
    // One screen of 1280 x 800, the size the terminal is tried at under Xvfb: a main window of 1024 pixels
    // fits it whole (the platform's own screen is 800 x 800). The window checks on a real display
    // (tests/scripts/real-display.sh) keep the platform they are given.
    const QByteArray realDisplay = qgetenv("TL_TEST_PLATFORM");
    const QString screens = QDir::tempPath() + QStringLiteral("/quotestation-test-screen-%1.json").arg(::getpid());
    QFile config(screens);
    if (!realDisplay.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", realDisplay);
    } else if (config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        config.write(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": true, "screens": [)"
                     R"({"name": "Test", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96,)"
                     R"( "logicalBaseDpi": 96, "dpr": 1}]})");
        config.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toLocal8Bit());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QFile::remove(screens); // read once, at the platform's start
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const int skipped = ::testing::UnitTest::GetInstance()->skipped_test_count();
    if (result == 0 && skipped > 0 && RunningUnderCI()) {
        std::fprintf(stderr, "%d test(s) skipped: under CI every test must run\n", skipped);
        return 1;
    }
    return result;
}
