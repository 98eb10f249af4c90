/*
 * Checks WritePageFile, which replaces a page file whole. A short page written over a 200000-byte
 * one leaves only the short bytes and no other file in the folder. A missing folder, an empty name
 * or a folder standing in the page's place each return false and leave what was there untouched.
 */
#include "platform/FileUtil.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(WritePageFile, ReplacesThePageWholeAndLeavesNothingBeside)
{
    TTempHome home;
    const QString page = home.File("privchat.html");
    ASSERT_TRUE(WritePageFile(page, QByteArray(200000, 'a')));
    ASSERT_TRUE(WritePageFile(page, "<html>short</html>"));
    QByteArray bytes;
    ASSERT_TRUE(ReadFileWhole(page, bytes));
    EXPECT_EQ(bytes, "<html>short</html>");
    EXPECT_EQ(QDir(home.Path()).entryList(QDir::Files), QStringList {"privchat.html"});
}

TEST(WritePageFile, FailsCleanlyWhereThePageCannotGo)
{
    TTempHome home;
    // No folder for it, no name at all, and a folder in the page's place that a rename cannot replace.
    EXPECT_FALSE(WritePageFile(home.File("missing/privchat.html"), "page"));
    EXPECT_FALSE(WritePageFile(QString(), "page"));
    // The directory holds a file so that it cannot be replaced; the failed write must leave that
    // file and add no stray file at the top level.
    ASSERT_TRUE(QDir(home.Path()).mkdir("comchat.html"));
    ASSERT_TRUE(WriteFileWhole(home.File("comchat.html/kept"), "kept"));
    EXPECT_FALSE(WritePageFile(home.File("comchat.html"), "page"));
    EXPECT_TRUE(QFileInfo(home.File("comchat.html/kept")).isFile());
    EXPECT_EQ(QDir(home.Path()).entryList(QDir::Files), QStringList());
}

} // namespace
