#include "platform/SingleInstance.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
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

TEST(SingleInstance, WithoutARuntimeFolderTheLockIsNotInASharedFolder)
{
    // In a folder everyone may write to, another user could create the lock first and keep the
    // terminal from ever starting.
    TTempHome home;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    TSingleInstance guard(home.Path());
    TSingleInstance second(home.Path() + "/");
    const QString folder = QFileInfo(guard.LockPath()).absolutePath();
    const bool acquired = guard.TryAcquire();
    const bool secondAcquired = second.TryAcquire();
    if (wasSet)
        qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_FALSE(QFile::permissions(folder) & QFileDevice::WriteOther) << folder.toStdString();
    EXPECT_FALSE(QFile::permissions(folder) & QFileDevice::WriteGroup) << folder.toStdString();
    EXPECT_TRUE(acquired);
    EXPECT_FALSE(secondAcquired);
}

TEST(SingleInstance, ALockFileThatNoProcessHoldsIsTakenOverWhateverItSays)
{
    // A crash or a full disk can leave the lock empty or cut short, and a dead terminal's file may name a
    // process id that a running program has taken since: none of it may keep every start away.
    const QByteArray living = QByteArray::number(QCoreApplication::applicationPid()) + "\nquotestation\n\n";
    for (const QByteArray& contents : {QByteArray(), QByteArray("garbage"), QByteArray("\n\n\n"), living}) {
        SCOPED_TRACE(contents.toStdString());
        TTempHome home;
        const QString path = TSingleInstance::LockPathFor(home.Path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        TSingleInstance guard(home.Path());
        EXPECT_TRUE(guard.TryAcquire());
        // Taken over for real: the next one is kept away.
        TSingleInstance second(home.Path());
        EXPECT_FALSE(second.TryAcquire());
    }
}

TEST(SingleInstance, ATerminalOfAnEarlierVersionHoldingItsLockFileKeepsTheStartAway)
{
    // Earlier terminals held the same file through the class library's lock file, which also locks it.
    TTempHome home;
    QLockFile earlier(TSingleInstance::LockPathFor(home.Path()));
    ASSERT_TRUE(earlier.tryLock(0));
    TSingleInstance guard(home.Path());
    EXPECT_FALSE(guard.TryAcquire());
    earlier.unlock();
    EXPECT_TRUE(guard.TryAcquire());
}
