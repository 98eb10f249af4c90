// A test program run by hand, outside scripts/test.sh, leaves the user's home as it was: Qt's file dialog
// would otherwise add the tests' folders to the user's dialog history and rewrite its side bar's width, and
// read the user's narrowed side bar back into the tests.
#include "platform/FileUtil.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <map>

namespace {

// Every entry under `root` by its relative path, with a file's bytes.
std::map<QString, QByteArray> Contents(const QString& root)
{
    std::map<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray bytes = "<folder>";
        if (it.fileInfo().isFile()) {
            QFile file(path);
            bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        }
        entries[base.relativeFilePath(path)] = bytes;
    }
    return entries;
}

TEST(TestHome, AProgramRunByHandLeavesTheUsersSettingsAndKeyringsAlone)
{
    // A home where the terminal has been used: a side bar narrowed beside a short folder name, places of
    // the user's own, and a login keyring of another password.
    TTempHome user;
    ASSERT_TRUE(QDir(user.Path()).mkpath(QStringLiteral(".config")));
    ASSERT_TRUE(QDir(user.Path()).mkpath(QStringLiteral(".local/share/keyrings")));
    ASSERT_TRUE(WriteFileWhole(user.File(QStringLiteral(".config/QtProject.conf")),
                               "[FileDialog]\nshortcuts=file:, file:///usr\nsidebarWidth=90\n"));
    ASSERT_TRUE(WriteFileWhole(user.File(QStringLiteral(".local/share/keyrings/login.keyring")),
                               QByteArray("GnomeKeyring\n\r\0\n", 16) + QByteArray(200, '\x5a')));
    const std::map<QString, QByteArray> before = Contents(user.Path());

    // The file dialog tests of this program, as a developer starts them from a shell in that home.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), user.Path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TL_TEST_HOME"})
        env.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DialogLocale.*")});
    ASSERT_TRUE(program.waitForFinished(240000));
    const QByteArray output = program.readAll();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[       OK ] DialogLocale.")) << output.toStdString();

    const std::map<QString, QByteArray> after = Contents(user.Path());
    for (const auto& [path, bytes] : after) {
        const auto was = before.find(path);
        if (was == before.end())
            ADD_FAILURE() << "added to the user's home: " << path.toStdString();
        else
            EXPECT_EQ(bytes.toStdString(), was->second.toStdString()) << "changed in the user's home: " << path.toStdString();
    }
    EXPECT_EQ(after.size(), before.size());
}

} // namespace
