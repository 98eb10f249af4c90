// The real program, started as a person would start it.
#include "platform/FileUtil.h"
#include "platform/SingleInstance.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void StartProgram(QProcess& process, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(TL_QUOTESTATION_BIN), args);
    ASSERT_TRUE(process.waitForStarted(30000));
}

// True once the terminal runs past its single-instance guard: it makes its program folders only then.
// (Probing the lock itself could take it for a moment and send the terminal away.)
bool WaitForStartUp(const QString& home, const QProcess& process)
{
    for (int i = 0; i < 600 && process.state() == QProcess::Running; ++i) {
        if (QFileInfo(home + "/ExtraParam").isDir())
            return true;
        QTest::qWait(50);
    }
    return false;
}

} // namespace

TEST(Program, SecondStartOnTheSameHomeEndsAtOnceAndLeavesTheFirstRunning)
{
    TTempHome home;
    // Said in the interface language of the home's settings (none: Russian).
    const QByteArray russian = QByteArray("Другой терминал уже запущен с папкой ") + home.Path().toUtf8();
    QProcess first;
    StartProgram(first, {"--home", home.Path()});
    ASSERT_TRUE(WaitForStartUp(home.Path(), first));

    QProcess second;
    StartProgram(second, {"--home", home.Path()});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains(russian));
    EXPECT_EQ(first.state(), QProcess::Running);
    ASSERT_TRUE(WriteFileWhole(home.File("KL_setup.ini"), "[Translator]\r\nInterfaceLanguage=0\r\n"));
    QProcess english;
    StartProgram(english, {"--home", home.Path()});
    ASSERT_TRUE(english.waitForFinished(60000));
    EXPECT_TRUE(english.readAllStandardError().contains(
        ("Another terminal is already running with the folder " + home.Path()).toUtf8()));

    first.kill();
    first.waitForFinished(30000);
    // A lock left by a dead terminal is taken over.
    TSingleInstance next(home.Path());
    EXPECT_TRUE(next.TryAcquire());
}

TEST(Program, ScreenshotRunShowsTheMainWindowAndSavesItsPicture)
{
    TTempHome home;
    const QString shot = home.File("shot.png");
    QProcess run;
    StartProgram(run, {"--home", home.Path(), "--screenshot", shot});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 100);
    // The window wrote its rectangle on the way out.
    QByteArray ini;
    ASSERT_TRUE(ReadFileWhole(home.File("KL_setup.ini"), ini));
    EXPECT_TRUE(ini.contains("[Desktop]"));
}

TEST(Program, AFolderThatCannotBeMadeEndsTheStartWithItsPath)
{
    TTempHome home;
    ASSERT_TRUE(WriteFileWhole(home.File("Templates"), "x"));
    QProcess run;
    StartProgram(run, {"--home", home.Path(), "--screenshot", home.File("shot.png")});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(run.readAllStandardError().contains(QByteArray("Не удалось создать ") + (home.Path() + "/Templates/").toUtf8()));
}
