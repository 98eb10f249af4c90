// The administrator chat's RTF log grows by appending each line in place of the document's end, and ends
// byte for byte as a rewrite of the whole text would; a log of another shape is mended by one rewrite.
#include "newschat/ChatForm.h"
#include "platform/FileUtil.h"
#include "platform/HomeFolder.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"
#include "support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class ChatLogAppendTest : public ::testing::Test
{
protected:
    // The log lies in the home folder, whose damaged files are kept aside.
    void SetUp() override
    {
        FHomeBefore = HomeFolder();
        SetHomeFolder(Home.Path());
    }
    void TearDown() override { SetHomeFolder(FHomeBefore); }
    QString Path() const { return Home.File(QStringLiteral("ChatStatistics/demo.rtf")); }
    QByteArray Bytes() const
    {
        QByteArray bytes;
        EXPECT_TRUE(ReadFileWhole(Path(), bytes));
        return bytes;
    }
    // What the log was before appends: the whole text read back and written anew with the line after it.
    static QByteArray Rewritten(const QByteArray& before, const QString& line)
    {
        const QString old = before.isEmpty() ? QString() : RtfToText(before);
        return TextToRtf(old.isEmpty() ? line : old + QLatin1Char('\n') + line);
    }

    TTempHome Home;
    QString FHomeBefore;
};

TEST_F(ChatLogAppendTest, ThreeLinesGiveTheGoldenDocument)
{
    // Written by an encoder of its own: Cyrillic with its code-page fallback, braces, a backslash, a tab
    // and a character outside the code page's letters.
    for (const char* line : {"Admin[09.12.2026|10:15:30]: Привет, {trader}", "demo[09.12.2026|10:15:31]: C:\\path\tand € sign",
                             "Admin[09.12.2026|10:15:32]: ok"})
        ASSERT_TRUE(AppendChatLogLine(Path(), QString::fromUtf8(line)));
    QByteArray golden;
    ASSERT_TRUE(ReadFileWhole(QStringLiteral(TL_FIXTURES_DIR "/newschat/chatlog-three-lines.rtf"), golden));
    EXPECT_EQ(Bytes(), golden);
}

TEST_F(ChatLogAppendTest, EveryAppendEndsAsTheWholeRewriteWould)
{
    const QString samples[] = {
        QStringLiteral("plain"),   QStringLiteral("{braces} and \\backslash\\"), QStringLiteral("tab\there"),
        QStringLiteral("Ёжик €"),  QStringLiteral("two\nlines"),                 QStringLiteral("cr\r\nlf"),
        QStringLiteral("emoji 🙂"), QStringLiteral(""),                           QStringLiteral("  spaces  "),
    };
    // Every line checked against the document of all lines so far; the read-and-rewrite of the old log
    // gives the same bytes (checked on the last line, where it costs least to run once).
    QStringList lines;
    QByteArray before;
    for (int i = 0; i < 150; ++i) {
        const QString line = QStringLiteral("Admin[09.12.2026|10:%1]: ").arg(i) + samples[i % std::size(samples)];
        SCOPED_TRACE(i);
        lines << line;
        if (i == 149)
            before = Bytes();
        ASSERT_TRUE(AppendChatLogLine(Path(), line));
        ASSERT_EQ(Bytes(), TextToRtf(lines.join(QLatin1Char('\n'))));
    }
    EXPECT_EQ(Bytes(), Rewritten(before, lines.last()));
}

TEST_F(ChatLogAppendTest, LogOfAnotherShapeIsMendedByOneRewrite)
{
    const QString line = QStringLiteral("Admin[09.12.2026|10:15:30]: next");
    const QByteArray whole = TextToRtf(QStringLiteral("first\nsecond"));
    // Rewritten from the text it reads as, a log of another shape keeps its bytes aside first.
    const struct
    {
        const char* Name;
        QByteArray Before;
        bool KeptAside;
    } cases[] = {
        {"cut short before its end", whole.left(whole.size() - 1), true},
        {"cut inside an escape", whole.left(whole.size() - 4), true},
        {"another program's document", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 first\\par second}", true},
        {"an empty document", TextToRtf(QString()), false},
        {"plain text", "first\nsecond", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(EnsureFolder(Home.File(QStringLiteral("ChatStatistics"))));
        ASSERT_TRUE(WriteFileWhole(Path(), c.Before));
        ASSERT_TRUE(AppendChatLogLine(Path(), line));
        EXPECT_EQ(Bytes(), Rewritten(c.Before, line));
        QByteArray aside;
        EXPECT_EQ(ReadFileWhole(Path() + ".damaged", aside), c.KeptAside);
        if (c.KeptAside) {
            EXPECT_EQ(aside, c.Before);
        }
        QFile::remove(Path() + ".damaged");
        // From then on it grows in place again.
        const QByteArray mended = Bytes();
        ASSERT_TRUE(AppendChatLogLine(Path(), QStringLiteral("after")));
        EXPECT_EQ(Bytes(), Rewritten(mended, QStringLiteral("after")));
        EXPECT_FALSE(QFileInfo::exists(Path() + ".damaged"));
    }
}

} // namespace
