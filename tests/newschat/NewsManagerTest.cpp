#include "newschat/NewsManager.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "platform/HomeFolder.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct THeadline
{
    int Section;
    int Id;
    const char* Title;
};

TIPString Headlines(const std::vector<THeadline>& items)
{
    TIPString msg;
    for (const auto& h : items) {
        msg.AddByte(static_cast<unsigned char>(h.Section));
        msg.AddInt(h.Id);
        msg.AddString(h.Title);
        msg.AddDateTime(EncodeDateTime(2026, 12, 11, 9, 30, 0));
    }
    return msg;
}

TIPString Sections(const AnsiString& text)
{
    TIPString msg;
    msg.AddString(text);
    return msg;
}

TIPString Body(int section, int id, bool html, const AnsiString& body)
{
    TIPString msg;
    msg.AddByte(static_cast<unsigned char>(section));
    msg.AddInt(id);
    msg.AddByte(html ? 1 : 0);
    msg.AddString(body);
    return msg;
}

std::vector<int> Ids(const TNewsManager& news, int section)
{
    std::vector<int> ids;
    for (int i = 0; i <= news.LastHeadline[section]; ++i)
        ids.push_back(news.Headline(section, i).Id);
    return ids;
}

TEST(NewsManager, SectionListCases)
{
    struct TCase
    {
        const char* Text;
        int LastSection;
        const char* Second;
    } cases[] = {
        {"Markets;World;", 1, "World"},
        {"Markets;World", 0, ""},      // text after the last ";" is not a name
        {"", -1, ""},
        {";;", 1, ""},                 // empty names are names
        {"a;b;c;d;e;f;g;h;i;j;k;l;", 9, "b"}, // more than ten names: the rest dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TTempHome home;
        TNewsManager news(home.Path());
        news.ProcessSections(Sections(c.Text));
        EXPECT_EQ(news.LastSection, c.LastSection);
        if (c.LastSection >= 1) {
            EXPECT_EQ(news.SectionNames[1], AnsiString(c.Second));
        }
    }
}

TEST(NewsManager, DuplicatesOrderAndSections)
{
    TTempHome home;
    TNewsManager news(home.Path());
    int arrived = 0;
    news.OnNewsArrived = [&] { ++arrived; };
    news.ProcessSections(Sections("A;B;"));
    news.SectionRead = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    news.ProcessHeadlines(Headlines({{0, 30, "c"}, {0, 10, "a"}, {1, 10, "same id, other section"}, {0, 20, "b"}}));
    EXPECT_EQ(Ids(news, 0), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(Ids(news, 1), (std::vector<int>{10}));
    EXPECT_EQ(arrived, 4);

    // The same id again: stored once, the section stays read, the main window is not told.
    news.SectionRead[0] = 1;
    news.ProcessHeadlines(Headlines({{0, 20, "b again"}}));
    EXPECT_EQ(Ids(news, 0), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(news.SectionRead[0], 1);
    EXPECT_EQ(arrived, 4);

    // A section byte out of range is dropped, not written past the arrays.
    news.ProcessHeadlines(Headlines({{12, 5, "nowhere"}}));
    EXPECT_EQ(arrived, 4);
}

TEST(NewsManager, FullSectionDropsItsHundredLowestIds)
{
    TTempHome home;
    TNewsManager news(home.Path());
    news.ProcessSections(Sections("A;"));
    std::vector<THeadline> items;
    for (int id = 1; id <= 491; ++id)
        items.push_back({0, id * 2, "h"});
    news.ProcessHeadlines(Headlines(items));
    ASSERT_EQ(news.LastHeadline[0], 490);
    news.ProcessHeadlines(Headlines({{0, 1001, "one more"}}));
    EXPECT_EQ(news.LastHeadline[0] + 1, 392);
    EXPECT_EQ(news.Headline(0, 0).Id, 202); // ids 2..200 gone
    EXPECT_EQ(news.Headline(0, 391).Id, 1001);
}

TEST(NewsManager, BodiesAndSectionChanges)
{
    TTempHome home;
    TNewsManager news(home.Path());
    news.ProcessSections(Sections("A;B;"));
    news.ProcessHeadlines(Headlines({{0, 1, "one"}, {1, 2, "two"}}));
    int panes = 0, repaints = 0;
    news.NewsFormAttached = true;
    news.OnShowPane = [&] { ++panes; };
    news.OnRepaintHeadlines = [&] { ++repaints; };
    news.ProcessBody(Body(0, 1, false, "plain"));
    news.ProcessBody(Body(0, 1, true, "<b>html</b>")); // replaces body and kind
    EXPECT_TRUE(news.Headline(0, 0).BodyLoaded);
    EXPECT_TRUE(news.Headline(0, 0).IsHtml);
    EXPECT_EQ(news.Headline(0, 0).Body, AnsiString("<b>html</b>"));
    EXPECT_EQ(panes, 2);
    EXPECT_EQ(repaints, 2);
    news.ProcessBody(Body(0, 99, false, "no headline")); // dropped
    EXPECT_EQ(panes, 2);

    // The same list keeps the headlines; any change empties the sections of the new list.
    news.ProcessSections(Sections("A;B;"));
    EXPECT_EQ(news.LastHeadline[1], 0);
    news.ProcessSections(Sections("B;A;"));
    EXPECT_EQ(news.LastHeadline[0], -1);
    EXPECT_EQ(news.LastHeadline[1], -1);
}

TEST(NewsManager, StoreAndReadFlagsSurviveARestart)
{
    TTempHome home;
    {
        TNewsManager news(home.Path());
        news.ProcessSections(Sections("Markets;\xcc\xe8\xf0;")); // a Cyrillic name in windows-1251
        news.ProcessHeadlines(Headlines({{0, 7, "seven"}, {1, 8, "eight"}}));
        news.ProcessBody(Body(1, 8, true, "<p>body</p>"));
        news.SectionRead[0] = 1;
    }
    const QByteArray saved = [&] {
        QFile f(home.File("News/data01.hdl"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(saved.isEmpty());

    TNewsManager news(home.Path());
    news.LoadFromFile();
    EXPECT_EQ(news.LastSection, 1);
    EXPECT_EQ(news.SectionNames[1], AnsiString("\xcc\xe8\xf0"));
    EXPECT_EQ(news.SectionRead[0], 1);
    EXPECT_EQ(news.SectionRead[1], 0);
    ASSERT_EQ(news.LastHeadline[1], 0);
    EXPECT_EQ(news.Headline(1, 0).Body, AnsiString("<p>body</p>"));
    EXPECT_TRUE(news.Headline(1, 0).IsHtml);
    EXPECT_TRUE(news.Headline(1, 0).BodyLoaded);
    EXPECT_DOUBLE_EQ(news.Headline(1, 0).Time, EncodeDateTime(2026, 12, 11, 9, 30, 0));

    // Written again unchanged, the file is the same bytes.
    news.SaveToFile();
    QFile again(home.File("News/data01.hdl"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), saved);

    // A file cut anywhere loads what precedes the cut, never more than the arrays hold.
    for (int cut = 0; cut < saved.size(); cut += 3) {
        QFile f(home.File("News/data01.hdl"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(saved.left(cut));
        f.close();
        TNewsManager partial(home.Path());
        partial.LoadFromFile();
        EXPECT_LE(partial.LastSection, 1);
    }
}

// A file of more sections or headlines than the store holds: what does not fit is read past, so the
// sections after it keep their own records.
TEST(NewsManager, AFileOfMoreThanTenSectionsSkipsWhatDoesNotFit)
{
    TTempHome home;
    ForceFolder(home.File("News"));
    const int sections = TNewsManager::MaxSections + 2;
    const int overfull = TNewsManager::MaxLastHeadline + 3; // headlines of section 1
    auto record = [](TIPString& file, int id) {
        file.AddInt(id);
        file.AddString("title " + AnsiString::number(id));
        file.AddByte(0);
        file.AddString("body " + AnsiString::number(id));
        file.AddDateTime(EncodeDateTime(2026, 12, 11, 9, 30, 0));
        file.AddByte(1);
    };
    TIPString file;
    file.AddInt(sections - 1);
    for (int s = 0; s < sections; ++s)
        file.AddString("S" + AnsiString::number(s));
    for (int s = 0; s < sections; ++s) {
        const int count = s == 1 ? overfull : 2;
        file.AddInt(count - 1);
        for (int i = 0; i < count; ++i)
            record(file, 1000 * s + i);
    }
    ASSERT_TRUE(file.SaveToFile(home.File("News/data01.hdl")));

    TNewsManager news(home.Path());
    news.LoadFromFile();
    EXPECT_EQ(news.LastSection, TNewsManager::MaxSections - 1);
    EXPECT_EQ(news.SectionNames[9], AnsiString("S9"));
    EXPECT_EQ(news.LastHeadline[1], TNewsManager::MaxLastHeadline);
    for (int s : {0, 2, 5, 9}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Ids(news, s), (std::vector<int>{1000 * s, 1000 * s + 1}));
        EXPECT_EQ(news.Headline(s, 1).Body, "body " + AnsiString::number(1000 * s + 1));
    }
}

// A headline whose date no writer makes (month 14), every other field whole, is damage: it is not shown at a
// time of zero, the ones before it are kept, and the file is named.
TEST(NewsManager, AHeadlineOfADateNoWriterMakesIsNotShown)
{
    TTempHome home;
    ForceFolder(home.File("News"));
    TIPString head;
    head.AddInt(0);
    head.AddString("Markets");
    head.AddInt(2);
    QByteArray bytes = head.Body();
    for (int id = 0; id < 3; ++id) {
        TIPString m;
        m.AddInt(70 + id);
        m.AddString("title " + AnsiString::number(id));
        m.AddByte(0);
        m.AddString("");
        QByteArray record = m.Body();
        TIPString date;
        date.AddDateTime(EncodeDateTime(2026, 12, 11, 9, 30, id));
        record += id == 1 ? QByteArray::fromHex("7F0F02010101") : date.Body();
        TIPString loaded;
        loaded.AddByte(0);
        bytes += record + loaded.Body();
    }
    ASSERT_TRUE(WriteFileWhole(home.File("News/data01.hdl"), bytes));
    std::vector<std::pair<QString, int>> reported;
    SetDamagedFileLog([&reported](const QString& path, int kept, const QString&) { reported.emplace_back(path, kept); });
    TNewsManager news(home.Path());
    news.LoadFromFile();
    SetDamagedFileLog(nullptr);
    EXPECT_EQ(Ids(news, 0), std::vector<int>{70});
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], std::make_pair(home.File("News/data01.hdl"), 1));
}

// Counts at the edges of the 32-bit range: a count is the last index, and one more must not wrap; the
// reading ends with the file.
TEST(NewsManager, CountsAtTheEdgesOfTheRangeReadWhatTheFileHolds)
{
    TTempHome home;
    ForceFolder(home.File("News"));
    constexpr qint64 Top = 2147483647;
    auto record = [](TIPString& file) {
        file.AddInt(77);
        file.AddString("title");
        file.AddByte(0);
        file.AddString("body");
        file.AddDateTime(EncodeDateTime(2026, 12, 11, 9, 30, 0));
        file.AddByte(1);
    };
    struct
    {
        const char* Name;
        qint64 Sections;
        qint64 Headlines; // no headline count at all when the section count is the top
        int LastSection;
        int LastHeadline;
    } rows[] = {
        {"sections", Top, 0, 0, -1},
        {"headlines", 0, Top, 0, 0},
        {"lowest", -Top - 1, 0, -1, -1},
        {"lowest headlines", 0, -Top - 1, 0, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TIPString file;
        file.AddInt(row.Sections);
        file.AddString("Only");
        if (row.Sections != Top) {
            file.AddInt(row.Headlines);
            record(file);
        }
        ASSERT_TRUE(file.SaveToFile(home.File("News/data01.hdl")));
        TNewsManager news(home.Path());
        news.LoadFromFile();
        EXPECT_EQ(news.LastSection, row.LastSection);
        if (row.LastSection < 0)
            continue;
        EXPECT_EQ(news.SectionNames[0], AnsiString("Only"));
        ASSERT_EQ(news.LastHeadline[0], row.LastHeadline);
        if (row.LastHeadline == 0) {
            EXPECT_EQ(news.Headline(0, 0).Id, 77);
        }
    }
}

TEST(NewsManager, FolderThatCannotBeMadeKeepsTheNewsInMemory)
{
    TTempHome home;
    // A file where the News folder should be: the folder cannot be made.
    QFile blocker(home.File("News"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TNewsManager news(home.Path());
    news.SectionNames[0] = "A";
    news.LastSection = 0;
    EXPECT_THROW(news.ProcessHeadlines(Headlines({{0, 1, "kept"}})), EFolderError);
    EXPECT_EQ(news.LastHeadline[0], 0);
}

} // namespace
