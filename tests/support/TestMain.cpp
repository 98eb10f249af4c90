// Entry of every test program: widgets are real widgets on the offscreen platform. Under CI (CI=true) a
// skipped test fails the run: ctest would count it as passed.
#include "support/TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const int skipped = ::testing::UnitTest::GetInstance()->skipped_test_count();
    if (result == 0 && skipped > 0 && RunningUnderCI()) {
        std::fprintf(stderr, "%d test(s) skipped: under CI every test must run\n", skipped);
        return 1;
    }
    return result;
}
