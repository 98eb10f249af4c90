#include "platform/SingleInstance.h"
#include "support/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(SingleInstance, SecondGuardOnTheSameHomeFailsWhileTheFirstIsHeld)
{
    TTempHome home;
    TTempHome other;
    TSingleInstance first(home.Path());
    ASSERT_TRUE(first.TryAcquire());

    TSingleInstance second(home.Path());
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_FALSE(second.IsHeld());
    // The same folder by another spelling is the same terminal.
    TSingleInstance spelled(home.Path() + "/../" + QDir(home.Path()).dirName() + "/");
    EXPECT_FALSE(spelled.TryAcquire());
    // Another home folder is another terminal.
    TSingleInstance elsewhere(other.Path());
    EXPECT_TRUE(elsewhere.TryAcquire());

    first.Release();
    EXPECT_TRUE(second.TryAcquire());
}

TEST(SingleInstance, LockIsReleasedWithTheObject)
{
    TTempHome home;
    {
        TSingleInstance first(home.Path());
        ASSERT_TRUE(first.TryAcquire());
    }
    TSingleInstance again(home.Path());
    EXPECT_TRUE(again.TryAcquire());
}
