// Template files and the recent-templates list: names that stay in the templates folder, the manager's
// sort, the rename that keeps the blocks, the ten recent names in [Template] and their menu items.
#include "charts/GraphForm.h"
#include "charts/TemplateFiles.h"
#include "charts/TemplateMenuMan.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "support/TempHome.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// A template file of the version with a comment (when the version has one) and a body after it.
void WriteTemplate(const TTempHome& home, const QString& name, int version, const char* comment, const AnsiString& rest)
{
    // Files go to the Templates folder under the home path, as name.bvt. The leading int is the
    // version, and a comment string follows only in versions newer than TemplateCommentVersion.
    QDir().mkpath(home.Path() + "/Templates");
    TIPString m;
    m.AddInt(version);
    if (version > TemplateCommentVersion)
        m.AddString(comment);
    m = TIPString(m.Body() + rest);
    ASSERT_TRUE(m.SaveToFile(home.Path() + "/Templates/" + name + ".bvt"));
}

AnsiString Blocks()
{
    // This builds five blocks, each holding a string and an int made into a block by MakeBlock.
    // Rewrites are expected to keep these bytes unchanged.
    TIPString m;
    for (const char* text : {"indicators", "appearance", "objects", "trade items", "panels"}) {
        TIPString b;
        b.AddString(text);
        b.AddInt(123456789);
        m += b.MakeBlock();
    }
    return m.Body();
}

std::vector<std::string> Names(const std::vector<TTemplateRow>& rows)
{
    std::vector<std::string> names;
    for (const TTemplateRow& r : rows)
        names.push_back(r.Name.toStdString());
    return names;
}

} // namespace

TEST(TemplateFiles, ANameIsOneFileName)
{
    for (const char* good : {"Mine", "a.b", "Мой шаблон", "x y", ".hidden"})
        EXPECT_TRUE(IsTemplateName(good)) << good;
    for (const char* bad : {"", "..", "../x", "a/b", "a\\b", "x..y", "/etc/passwd"})
        EXPECT_FALSE(IsTemplateName(bad)) << bad;
}

TEST(TemplateFiles, ListWithCommentsSortedByNameAndDate)
{
    TTempHome home;
    WriteTemplate(home, "b", 8630120, "bee", Blocks());
    WriteTemplate(home, "A", 8430126, "", Blocks()); // no comment in this version
    WriteTemplate(home, "a", 8430127, "small a", Blocks());
    // The empty .bvt file still appears as a row with no comment; the .txt file is not listed.
    ASSERT_TRUE(WriteFileWhole(home.Path() + "/Templates/empty.bvt", QByteArray()));
    ASSERT_TRUE(WriteFileWhole(home.Path() + "/Templates/other.txt", "x"));
    // Dates apart: b oldest, then A, then a, then empty.
    const QDateTime base(QDate(2026, 12, 1), QTime(10, 0));
    int k = 0;
    for (const char* name : {"b", "A", "a", "empty"}) {
        QFile f(home.Path() + "/Templates/" + name + ".bvt");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(base.addSecs(3600 * k++), QFileDevice::FileModificationTime));
    }

    std::vector<TTemplateRow> rows = ReadTemplateList(home.Path());
    ASSERT_EQ(rows.size(), 4u);
    // The arguments are the column and the direction. Column 0 sorts by name with "A" before "a",
    // and direction 1 gives the exact reverse.
    SortTemplates(rows, 0, 0);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"A", "a", "b", "empty"}));
    EXPECT_EQ(rows[0].Comment, "");
    EXPECT_EQ(rows[1].Comment, "small a");
    EXPECT_EQ(rows[2].Comment, "bee");
    EXPECT_EQ(rows[3].Comment, "");
    SortTemplates(rows, 0, 1);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"empty", "b", "a", "A"}));
    // Column 2 sorts by the modification times set above.
    SortTemplates(rows, 2, 0);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"b", "A", "a", "empty"}));
    SortTemplates(rows, 2, 1);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"empty", "a", "A", "b"}));
    // The comment column does not sort.
    SortTemplates(rows, 1, 0);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"empty", "a", "A", "b"}));

    // The second argument caps the number of rows read.
    EXPECT_EQ(ReadTemplateList(home.Path(), 2).size(), 2u);
}

TEST(TemplateFiles, RenameKeepsTheBlocksByteForByte)
{
    TTempHome home;
    const AnsiString blocks = Blocks();
    WriteTemplate(home, "old", 8440129, "first", blocks);
    // With the flag set, the rewritten file is also copied to default.bvt in the home folder, byte
    // for byte.
    ASSERT_TRUE(RewriteTemplate(home.Path(), "old", "new", "second", true, 8630120));
    EXPECT_FALSE(QFileInfo::exists(home.Path() + "/Templates/old.bvt"));
    TIPString m;
    ASSERT_TRUE(m.LoadFromFile(home.Path() + "/Templates/new.bvt"));
    EXPECT_EQ(m.ReadInt(), 8630120);
    EXPECT_EQ(m.ReadString(), "second");
    // After the new version and comment, the rest of the file is the original blocks unchanged.
    EXPECT_EQ(m.AsString(), blocks);
    TIPString def, file;
    ASSERT_TRUE(def.LoadFromFile(home.Path() + "/default.bvt"));
    ASSERT_TRUE(file.LoadFromFile(home.Path() + "/Templates/new.bvt"));
    EXPECT_EQ(def.Body(), file.Body());

    // A file of a version without a comment keeps its blocks too.
    WriteTemplate(home, "plain", 8430120, "", blocks);
    // Renaming to the same name rewrites in place. A file that had no comment now gets one,
    // because the new version writes it.
    ASSERT_TRUE(RewriteTemplate(home.Path(), "plain", "plain", "now one", false, 8630120));
    ASSERT_TRUE(m.LoadFromFile(home.Path() + "/Templates/plain.bvt"));
    EXPECT_EQ(m.ReadInt(), 8630120);
    EXPECT_EQ(m.ReadString(), "now one");
    EXPECT_EQ(m.AsString(), blocks);

    // Only the letter case changed: one file, under the new spelling.
    ASSERT_TRUE(RewriteTemplate(home.Path(), "new", "NEW", "third", false, 8630120));
    const QStringList files = QDir(home.Path() + "/Templates").entryList({"*.bvt"}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"NEW.bvt", "plain.bvt"}));

    // An empty or missing file is left as it is and nothing is written.
    ASSERT_TRUE(WriteFileWhole(home.Path() + "/Templates/empty.bvt", QByteArray()));
    // Both calls return false and create no target file.
    EXPECT_FALSE(RewriteTemplate(home.Path(), "empty", "full", "", false, 8630120));
    EXPECT_FALSE(RewriteTemplate(home.Path(), "gone", "full", "", false, 8630120));
    EXPECT_FALSE(QFileInfo::exists(home.Path() + "/Templates/full.bvt"));
}

TEST(TemplateMenuMan, RecentNames)
{
    struct Case
    {
        const char* Name;
        std::vector<const char*> Start;
        std::vector<const char*> Add;
        const char* Remove;
        std::vector<const char*> Expected;
    };
    const Case cases[] = {
        {"new names go to the top", {}, {"A", "B", "C"}, nullptr, {"C", "B", "A"}},
        {"a listed name moves up", {}, {"A", "B", "C", "A"}, nullptr, {"A", "C", "B"}},
        {"an eleventh name drops the oldest",
         {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}, {"new"}, nullptr,
         {"new", "9", "8", "7", "6", "5", "4", "3", "2", "1"}},
        {"one of ten moves up and drops nothing",
         {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}, {"4"}, nullptr,
         {"4", "9", "8", "7", "6", "5", "3", "2", "1", "0"}},
        {"last entry differs only in case: a new name", {"b", "A"}, {"a"}, nullptr, {"a", "b", "A"}},
        {"first entry differs only in case: replaced", {"A", "b"}, {"a"}, nullptr, {"a", "b"}},
        {"remove takes exact matches", {"x", "X", "y", "x"}, {}, "x", {"X", "y"}},
        {"remove of a missing name changes nothing", {"x", "y"}, {}, "z", {"x", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempHome home;
        const QString ini = home.Path() + "/KL_setup.ini";
        {
            TIniFile f(ini);
            // In [Template], Count holds the last index, one less than the number of names, so an
            // empty list stores -1.
            f.WriteInteger("Template", "Count", static_cast<int>(c.Start.size()) - 1);
            for (std::size_t i = 0; i < c.Start.size(); ++i)
                f.WriteString("Template", AnsiString::number(static_cast<int>(i)), c.Start[i]);
        }
        TTemplateMenuMan menus(ini);
        for (const char* name : c.Add)
            menus.Add(name);
        if (c.Remove)
            menus.Remove(c.Remove);
        std::vector<std::string> got;
        for (int i = 0; i <= menus.LastIndex; ++i)
            got.push_back(menus.Names[static_cast<std::size_t>(i)].toStdString());
        EXPECT_EQ(got, std::vector<std::string>(c.Expected.begin(), c.Expected.end()));
        // What was saved reads back the same.
        TTemplateMenuMan again(ini);
        EXPECT_EQ(again.LastIndex, menus.LastIndex);
        EXPECT_EQ(again.Names, menus.Names);
        EXPECT_EQ(TIniFile(ini).ReadInteger("Template", "Count", -5), menus.LastIndex);
    }
}

TEST(TemplateMenuMan, CountBeyondTenAndMissingKeys)
{
    TTempHome home;
    const QString ini = home.Path() + "/KL_setup.ini";
    // Count announces sixteen names, but only keys 0 and 2 exist.
    ASSERT_TRUE(WriteFileWhole(ini, "[Template]\r\nCount=15\r\n0=a\r\n2=c\r\n"));
    TTemplateMenuMan menus(ini);
    // Only the names the section holds: no blank entries for the keys that are missing.
    EXPECT_EQ(menus.LastIndex, 1);
    EXPECT_EQ(menus.Names[0], "a");
    EXPECT_EQ(menus.Names[1], "c");
}

TEST(TemplateMenuMan, MenuItemsTagged77FollowTheOthers)
{
    TTempHome home;
    TTemplateMenuMan menus(home.Path() + "/KL_setup.ini");
    QMenu menu;
    QAction* manager = menu.addAction("Template Manager");
    QAction* save = menu.addAction("Save Template");
    menu.addSeparator();
    std::vector<QString> applied;
    auto handler = [&applied](const QString& name) { applied.push_back(name); };
    menus.Add("one");
    menus.Add("R&D");
    // FillMenu is called twice. The second call replaces the tagged items instead of adding more,
    // so the menu ends with three recent names.
    menus.FillMenu(&menu, handler);
    menus.Add("three");
    menus.FillMenu(&menu, handler);
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0], manager);
    EXPECT_EQ(items[1], save);
    EXPECT_TRUE(items[2]->isSeparator());
    // The recent names come after the untagged items, newest first.
    EXPECT_EQ(items[3]->text(), "three");
    EXPECT_EQ(items[4]->text(), "R&&D"); // shown with its "&", not as an accelerator
    EXPECT_EQ(items[5]->text(), "one");
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(items[i]->data().toInt(), TTemplateMenuMan::ItemTag);
    items[4]->trigger();
    // Triggering an item passes the plain name to the handler, without the doubled "&".
    EXPECT_EQ(applied, std::vector<QString>{"R&D"});
}
