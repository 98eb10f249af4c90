#include "platform/FontConfiguration.h"

#include <QFontDatabase>
#include <QStringList>
#include <gtest/gtest.h>

#include <thread>

// The reading started at the program's first line is waited for by the main window and by its scan thread
// at once; both go on once it is whole, and the class library's font list is there.
TEST(FontConfiguration, EveryWaiterGoesOnOnceTheReadingIsWhole)
{
    StartReadingFontConfiguration();
    StartReadingFontConfiguration();
    std::thread scan([] { WaitForFontConfiguration(); });
    WaitForFontConfiguration();
    scan.join();
    WaitForFontConfiguration();
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}
