#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "support/TempHome.h"

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

QByteArray FileBytes(const QString& path)
{
    QByteArray bytes;
    ReadFileWhole(path, bytes);
    return bytes;
}

class IniFileTest : public ::testing::Test
{
protected:
    QString Path() const { return Home.File("KL_setup.ini"); }
    void Put(const QByteArray& bytes) { ASSERT_TRUE(WriteFileWhole(Path(), bytes)); }
    TTempHome Home;
};

} // namespace

TEST_F(IniFileTest, SectionsAndKeysMatchWithoutRegardToCase)
{
    Put("[SeTTings]\r\nHourOffset=5\r\n[\xD0\xEE\xF1\xF1\xE8\xFF]\r\n\xCA\xEB\xFE\xF7=ru\r\n");
    const TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("settings", "HOUROFFSET", 0), 5);
    EXPECT_EQ(ini.ReadInteger("SETTINGS", "houroffset", 0), 5);
    // Cyrillic names fold too: "РОССИЯ" / "КЛЮЧ" against "Россия" / "Ключ".
    EXPECT_EQ(ini.ReadString("\xD0\xCE\xD1\xD1\xC8\xDF", "\xCA\xCB\xDE\xD7", ""), "ru");

    // A write through another spelling replaces the key instead of adding a second one.
    TIniFile(Path()).WriteInteger("SETTINGS", "hourOFFSET", 7);
    EXPECT_EQ(TIniFile(Path()).ReadInteger("Settings", "HourOffset", 0), 7);
    EXPECT_EQ(TIniFile(Path()).ReadSection("settings").size(), 1);
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault)
{
    const TIniFile none(Home.File("absent.ini"));
    EXPECT_EQ(none.ReadString("Settings", "HelpURL", "def"), "def");
    EXPECT_EQ(none.ReadInteger("Settings", "DefOrdType", 2), 2);
    EXPECT_TRUE(none.ReadBool("Settings", "AutoReconnect", true));
    EXPECT_TRUE(none.ReadSections().isEmpty());

    Put("[Settings]\r\nA=1\r\n");
    const TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("Other", "A", 9), 9);
    EXPECT_EQ(ini.ReadInteger("Settings", "B", 9), 9);
    EXPECT_FALSE(ini.ReadBool("Settings", "B", false));
}

TEST_F(IniFileTest, IntegersAndBooleansReadByTheIntegerRule)
{
    struct Case
    {
        const char* Value;
        int Expected; // with default -99
    } cases[] = {
        {"12", 12},
        {"-7", -7},
        {"+8", 8},
        {"  42  ", 42},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$10", 16},
        {"0xFFFFFFFF", -1},       // hexadecimal takes all 32 bits
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -99},      // beyond an int is not a number
        {"0x100000000", -99},
        {"", -99},                // an empty value is not a number
        {"abc", -99},
        {"12abc", -99},
        {"1.5", -99},
        {"0x", -99},
        {"-", -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        Put(QByteArray("[S]\r\nK=") + c.Value + "\r\n");
        EXPECT_EQ(TIniFile(Path()).ReadInteger("S", "K", -99), c.Expected);
        // A boolean is an integer that is not 0; a value that is no number gives the default.
        EXPECT_EQ(TIniFile(Path()).ReadBool("S", "K", true), c.Expected == -99 ? true : c.Expected != 0);
        EXPECT_EQ(TIniFile(Path()).ReadBool("S", "K", false), c.Expected == -99 ? false : c.Expected != 0);
    }
}

TEST_F(IniFileTest, ValuesAreTakenAsTheyStand)
{
    // windows-1251 bytes, an equals sign, quotes and a backslash are kept; only the blanks around go.
    Put("[S]\r\nName = \xCF\xF0\xE8\xE2\xE5\xF2 \r\nEq=a=b\r\nQ=\"quoted\"\r\nP=C:\\bv\\x.bv\r\nE=\r\n");
    const TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("S", "Name", ""), "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(ini.ReadString("S", "Eq", ""), "a=b");
    EXPECT_EQ(ini.ReadString("S", "Q", ""), "\"quoted\"");
    EXPECT_EQ(ini.ReadString("S", "P", ""), "C:\\bv\\x.bv");
    // An empty value is a value: the text default is not taken, the integer default is.
    EXPECT_EQ(ini.ReadString("S", "E", "def"), "");
    EXPECT_EQ(ini.ReadInteger("S", "E", 4), 4);

    TIniFile(Path()).WriteString("S", "Bytes", "\xC0\xFF\\n;#");
    EXPECT_EQ(TIniFile(Path()).ReadString("S", "Bytes", ""), "\xC0\xFF\\n;#");
}

TEST_F(IniFileTest, WritesRewriteTheWholeFileKeepingOtherLines)
{
    Put("; kept comment\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    TIniFile ini(Path());
    ASSERT_TRUE(ini.WriteString("a", "z", "3"));   // new key: after the section's last line, before the blank
    ASSERT_TRUE(ini.WriteInteger("B", "y", -5));   // existing key: replaced where it stands
    ASSERT_TRUE(ini.WriteBool("C", "on", true));   // new section: at the end
    ASSERT_TRUE(ini.WriteBool("C", "off", false));
    EXPECT_EQ(FileBytes(Path()), QByteArray("; kept comment\r\n[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=-5\r\n[C]\r\non=1\r\noff=0\r\n"));

    // No temporary file is left beside it.
    EXPECT_EQ(QDir(Home.Path()).entryList(QDir::Files), QStringList{"KL_setup.ini"});
}

TEST_F(IniFileTest, AnUnchangedLineIsNotWrittenAgain)
{
    Put("[A]\r\nx=1\r\ny = 2\r\n");
    // A second name for the file: a whole-file save puts a new file in its place and leaves it alone.
    const QString second = Home.File("second-name");
    ASSERT_EQ(::link(QFile::encodeName(Path()).constData(), QFile::encodeName(second).constData()), 0);
    const auto links = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(Path()).constData(), &st) == 0 ? st.st_nlink : nlink_t(0);
    };
    ASSERT_EQ(links(), 2u);
    TIniFile ini(Path());
    ASSERT_TRUE(ini.WriteInteger("a", "x", 1));
    ASSERT_TRUE(ini.WriteString("A", "x", "1"));
    EXPECT_EQ(links(), 2u);
    // Same value, other spelling of the line: written as the terminal writes it.
    ASSERT_TRUE(ini.WriteInteger("A", "y", 2));
    EXPECT_EQ(links(), 1u);
    EXPECT_EQ(FileBytes(Path()), QByteArray("[A]\r\nx=1\r\ny=2\r\n"));
}

TEST_F(IniFileTest, SeveralKeysAreWrittenTogether)
{
    Put("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    const QString second = Home.File("second-name");
    ASSERT_EQ(::link(QFile::encodeName(Path()).constData(), QFile::encodeName(second).constData()), 0);
    const auto links = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(Path()).constData(), &st) == 0 ? st.st_nlink : nlink_t(0);
    };
    TIniFile ini(Path());
    // Everything already so: the file is left alone (a rewrite would put a new file in its place).
    ASSERT_TRUE(ini.WriteStrings("a", {{"x", "1"}}));
    EXPECT_EQ(links(), 2u);
    // A name that cannot be stored writes none of them.
    EXPECT_FALSE(ini.WriteStrings("A", {{"x", "5"}, {"bad=name", "1"}}));
    EXPECT_EQ(links(), 2u);
    // A replaced key, a new one, a value cut at its line break, and a new section.
    ASSERT_TRUE(ini.WriteStrings("A", {{"x", "5"}, {"z", "7\r\nw=8"}}));
    ASSERT_TRUE(ini.WriteStrings("C", {{"on", "1"}, {"off", "0"}}));
    EXPECT_EQ(FileBytes(Path()), QByteArray("[A]\r\nx=5\r\nz=7\r\n\r\n[B]\r\ny=2\r\n[C]\r\non=1\r\noff=0\r\n"));
}

TEST_F(IniFileTest, EveryAccessSeesTheFileAsItIsNow)
{
    const TIniFile ini(Path());
    Put("[S]\r\nK=1\r\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1);
    Put("[S]\r\nK=2\r\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 2);
}

TEST_F(IniFileTest, AFileIsParsedAgainOnlyWhenItChanged)
{
    QByteArray big = "[S]\r\nK=1\r\n";
    for (int i = 0; i < 2000; ++i)
        big += "[Filler" + QByteArray::number(i) + "]\r\nKey=value\r\n";
    Put(big);
    const TIniFile ini(Path());
    const int before = TIniFile::FilesParsed();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1);
    EXPECT_TRUE(ini.SectionExists("Filler1999"));
    EXPECT_EQ(TIniFile::FilesParsed() - before, 1);

    // A write keeps what it wrote: reading it back parses nothing.
    TIniFile(Path()).WriteInteger("S", "K", 2);
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 2);
    EXPECT_EQ(TIniFile::FilesParsed() - before, 1);

    // Rewritten in place by someone else with the same size: still seen.
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf("K=2");
    ASSERT_GE(at, 0);
    file.seek(at + 2);
    file.write("7");
    file.close();
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 7);
    EXPECT_EQ(TIniFile::FilesParsed() - before, 2);
}

TEST_F(IniFileTest, LineBreaksCannotForgeKeysOrSections)
{
    TIniFile ini(Path());
    ASSERT_TRUE(ini.WriteString("User", "Login", "bob\r\n[Settings]\r\nFDesktop=1"));
    EXPECT_EQ(ini.ReadString("User", "Login", ""), "bob");
    EXPECT_FALSE(ini.SectionExists("Settings"));

    // Names that would not read back as written are refused and leave the file alone.
    const QByteArray before = FileBytes(Path());
    EXPECT_FALSE(ini.WriteString("S]x", "K", "1"));
    EXPECT_FALSE(ini.WriteString("S", "K=1", "1"));
    EXPECT_FALSE(ini.WriteString("S", "K\nL", "1"));
    EXPECT_FALSE(ini.WriteString("", "K", "1"));
    EXPECT_FALSE(ini.WriteString("S", " ", "1"));
    EXPECT_EQ(FileBytes(Path()), before);
}

TEST_F(IniFileTest, SectionListsAndRemoval)
{
    Put("[A]\r\nk1=1\r\nK2=2\r\n[B]\r\nk=3\r\n[a]\r\nk3=late\r\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadSections(), (QList<AnsiString>{"A", "B"}));
    EXPECT_EQ(ini.ReadSection("a"), (QList<AnsiString>{"k1", "K2"})); // the first of duplicate sections
    EXPECT_EQ(ini.ReadString("A", "k3", "none"), "none");
    EXPECT_TRUE(ini.ValueExists("b", "K"));

    ASSERT_TRUE(ini.DeleteKey("A", "K1"));
    EXPECT_EQ(ini.ReadSection("A"), (QList<AnsiString>{"K2"}));
    ASSERT_TRUE(ini.EraseSection("b"));
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_EQ(ini.ReadInteger("A", "K2", 0), 2);
    // Nothing to remove is no failure.
    EXPECT_TRUE(ini.DeleteKey("Z", "k"));
    EXPECT_TRUE(ini.EraseSection("Z"));
}

TEST_F(IniFileTest, MalformedFilesGiveDefaultsNotCrashes)
{
    struct Case
    {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"unterminated section", QByteArray("[Settings\r\nK=1\r\n")},
        {"keys before any section", QByteArray("K=1\r\n")},
        {"empty key", QByteArray("[Other]\r\n=1\r\n==\r\n")},
        {"zero bytes", QByteArray("[Set\0tings]\r\nK\0=1\r\n", 19)},
        {"lone carriage returns", QByteArray("\r\r\r[\r]\r=\r")},
        {"binary noise", QByteArray::fromHex("ff00fe5b5d3d0d0a5b5b5d5d3d3d00ffd0cf")},
        {"long line", QByteArray(200000, '[')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Put(c.Bytes);
        TIniFile ini(Path());
        EXPECT_EQ(ini.ReadInteger("Settings", "K", 77), 77);
        EXPECT_EQ(ini.ReadString("Settings", "K", "d"), "d");
        ini.ReadSections();
        ini.ReadSection("Settings");
        // A write still works and reads back.
        EXPECT_TRUE(ini.WriteInteger("Settings", "K", 5));
        EXPECT_EQ(ini.ReadInteger("Settings", "K", 77), 5);
    }
}

TEST_F(IniFileTest, UnwritableFileReportsFailure)
{
    TIniFile ini(Home.File("no-such-folder/KL_setup.ini"));
    EXPECT_FALSE(ini.WriteInteger("S", "K", 1));
    EXPECT_EQ(ini.ReadInteger("S", "K", 3), 3);
}

TEST_F(IniFileTest, UnixLineEndingsAreRead)
{
    Put("[S]\nA=1\nB=2");
    EXPECT_EQ(TIniFile(Path()).ReadInteger("S", "B", 0), 2);
}
