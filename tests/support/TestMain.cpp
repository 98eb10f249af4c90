// Entry of every test program: widgets are real widgets on the offscreen platform. Under CI (CI=true) a
// skipped test fails the run: ctest would count it as passed.
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[])
{
    // One screen of 1280 x 800, the size the terminal is tried at under Xvfb: a main window of 1024 pixels
    // fits it whole (the platform's own screen is 800 x 800).
    const QString screens = QDir::tempPath() + QStringLiteral("/quotestation-test-screen-%1.json").arg(::getpid());
    QFile config(screens);
    if (config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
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
