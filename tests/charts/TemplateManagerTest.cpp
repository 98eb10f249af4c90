// The template manager and the template saver as the user works them: the highlighted row is the
// template Edit and Delete act on after a sort, an edit and a delete; names keep the case typed;
// the sort column's mark points up for ascending.
#include "charts/TemplateFiles.h"
#include "charts/TemplateForms.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/ProgramVersion.h"
#include "support/TempHome.h"

#include <QColor>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct TemplateManager : ::testing::Test
{
    TTempHome Home;
    std::vector<QString> Questions;
    bool Answer = true;
    std::unique_ptr<TTemplateSaverForm> Saver;
    std::unique_ptr<TTemplateManagerForm> Manager;

    TemplateManager()
    {
        QDir().mkpath(Home.File("Templates"));
        TTemplateEnv env;
        env.Home = Home.Path();
        env.SettingsFile = Home.File("KL_setup.ini");
        env.Ask = [this](const QString& text, const QString&) {
            Questions.push_back(text);
            return Answer;
        };
        env.Error = [this](const QString& text, const QString&) { Questions.push_back(text); };
        Saver = std::make_unique<TTemplateSaverForm>(env);
        Manager = std::make_unique<TTemplateManagerForm>(env, Saver.get());
    }

    // A whole template image of this program: version, comment and five empty blocks.
    static QByteArray Image(const char* comment)
    {
        TIPString m;
        m.AddInt(ProgramConfigVersion);
        m.AddString(comment);
        for (int block = 0; block < 5; ++block)
            m += TIPString().MakeBlock();
        return m.Body();
    }
    // A template file of this program with a comment, written an hour ago times age.
    void Write(const QString& name, const char* comment, int age = 0)
    {
        TIPString m(Image(comment));
        const QString path = Home.File("Templates/" + name + ".bvt");
        ASSERT_TRUE(m.SaveToFile(path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * age), QFileDevice::FileModificationTime));
    }
    AnsiString CommentOf(const QString& name)
    {
        TIPString m;
        EXPECT_TRUE(m.LoadFromFile(Home.File("Templates/" + name + ".bvt")));
        return TemplateComment(m);
    }

    QTableWidget& Grid() { return *Manager->SGMain; }
    void Select(const QString& name)
    {
        for (int r = 0; r < Grid().rowCount(); ++r)
            if (Grid().item(r, 0) && Grid().item(r, 0)->text() == name)
                Grid().selectRow(r);
    }
    // The row the user sees highlighted, as its two texts; empty when none is.
    std::pair<QString, QString> Highlighted()
    {
        const QList<QTableWidgetSelectionRange> ranges = Grid().selectedRanges();
        if (ranges.isEmpty())
            return {};
        const int r = ranges.front().topRow();
        return {Grid().item(r, 0)->text(), Grid().item(r, 1)->text()};
    }
    // Every row shows the template the manager holds at its place: names and comments as in the files.
    void ExpectRowsAreTheFiles()
    {
        QStringList shown, files;
        for (int r = 0; r < Grid().rowCount(); ++r) {
            ASSERT_LT(r, static_cast<int>(Manager->Templates.size()));
            const TTemplateRow& t = Manager->Templates[static_cast<std::size_t>(r)];
            EXPECT_EQ(Grid().item(r, 0)->text(), AnsiToQt(t.Name)) << r;
            EXPECT_EQ(Grid().item(r, 1)->text(), AnsiToQt(CommentOf(AnsiToQt(t.Name)))) << r;
            shown << Grid().item(r, 0)->text();
        }
        for (const QString& f : QDir(Home.File("Templates")).entryList({"*.bvt"}, QDir::Files))
            files << f.chopped(4);
        shown.sort();
        files.sort();
        EXPECT_EQ(shown, files);
    }
};

} // namespace

TEST_F(TemplateManager, TheHighlightedRowIsTheTemplateActedOnAfterSortEditAndDelete)
{
    Write("t2", "second", 2);
    Write("t1", "first", 1);
    Write("t3", "third", 3);
    Manager->show();
    ASSERT_EQ(Grid().rowCount(), 3);

    // By date, oldest first: t3, t2, t1. A sort keeps the chosen template highlighted where it moves.
    Manager->HeaderClick(2);
    EXPECT_EQ(Grid().item(0, 0)->text(), "t3");
    Select("t2");
    Manager->HeaderClick(0);
    EXPECT_EQ(Grid().item(0, 0)->text(), "t1");
    EXPECT_EQ(Highlighted().first, "t2");
    Manager->HeaderClick(2);
    EXPECT_EQ(Highlighted().first, "t2");

    // Edit t2's comment only: written now, it becomes the newest and moves to the end of the list.
    Manager->BtnEdit->click();
    ASSERT_TRUE(Saver->isVisible());
    EXPECT_EQ(Saver->CBTemplateName->currentText(), "t2");
    Saver->Comment->setText("x");
    Saver->BtnSave->click();
    ASSERT_FALSE(Saver->isVisible());
    ExpectRowsAreTheFiles();
    EXPECT_EQ(Grid().item(2, 0)->text(), "t2");
    EXPECT_EQ(Highlighted(), std::make_pair(QString("t2"), QString("x")));
    ASSERT_NE(Manager->Selected(), nullptr);
    EXPECT_EQ(Manager->Selected()->Name, "t2");

    // Reading the list again at an activation keeps it so.
    Manager->ReadList();
    EXPECT_EQ(Highlighted().first, "t2");

    // Delete asks about the highlighted template and deletes that one; then none is highlighted.
    Manager->BtnDelete->click();
    ASSERT_FALSE(Questions.empty());
    EXPECT_TRUE(Questions.back().endsWith("\"t2\"?")) << Questions.back().toStdString();
    EXPECT_FALSE(QFileInfo::exists(Home.File("Templates/t2.bvt")));
    EXPECT_TRUE(QFileInfo::exists(Home.File("Templates/t1.bvt")));
    ExpectRowsAreTheFiles();
    EXPECT_EQ(Highlighted().first, QString());
    EXPECT_FALSE(Manager->BtnDelete->isEnabled());
    const std::size_t asked = Questions.size();
    Manager->BtnDelete->click();
    EXPECT_EQ(Questions.size(), asked);
}

TEST_F(TemplateManager, TheSaverKeepsANameAsTypedAndAsksBeforeReplacingAnother)
{
    // "A" and "a" are two files; Edit on either, Enter in the name box saves it under its own name.
    for (const char* name : {"A", "a"}) {
        SCOPED_TRACE(name);
        Write("A", "upper");
        Write("a", "lower");
        Questions.clear();
        Manager->show();
        Manager->ReadList();
        Select(name);
        Manager->BtnEdit->click();
        ASSERT_TRUE(Saver->isVisible());
        Saver->Comment->setText("edited");
        Saver->CBTemplateName->setFocus();
        QTest::keyClick(Saver->CBTemplateName->lineEdit(), Qt::Key_Return);
        ASSERT_FALSE(Saver->isVisible());
        EXPECT_EQ(CommentOf(name), "edited");
        EXPECT_EQ(CommentOf(QString(name) == "A" ? "a" : "A"), QString(name) == "A" ? "lower" : "upper");
        EXPECT_TRUE(Questions.empty());
        Manager->close();
    }

    // A new name that is another template's asks first: No writes nothing, Yes replaces it.
    Write("one", "first");
    Write("two", "second");
    Manager->show();
    Manager->ReadList();
    for (const bool yes : {false, true}) {
        Select("one");
        Manager->BtnEdit->click();
        ASSERT_TRUE(Saver->isVisible());
        Saver->CBTemplateName->setEditText("two");
        Answer = yes;
        Questions.clear();
        Saver->BtnSave->click();
        ASSERT_EQ(Questions.size(), 1u);
        EXPECT_EQ(Questions.back(), "File with such name already exist. Replace it?");
        EXPECT_EQ(QFileInfo::exists(Home.File("Templates/one.bvt")), !yes);
        EXPECT_EQ(CommentOf("two"), yes ? "first" : "second");
        if (Saver->isVisible())
            Saver->BtnCancel->click();
    }
}

TEST_F(TemplateManager, TheSortColumnsMarkPointsUpForAscending)
{
    Write("b", "", 1);
    Write("a", "", 2);
    Manager->show();
    QHeaderView& header = *Grid().horizontalHeader();
    // The mark's rows of dark pixels at the right end of the header cell, where the texts (centred) do not
    // reach, top to bottom: an upward mark widens downwards.
    const auto rows = [&](int column) {
        const QImage image = header.grab().toImage();
        const int right = header.sectionViewportPosition(column) + header.sectionSize(column);
        std::vector<int> widths;
        for (int y = 0; y < image.height(); ++y) {
            int dark = 0;
            for (int x = right - 16; x < right - 2; ++x)
                dark += QColor(image.pixel(x, y)).lightness() < 128 ? 1 : 0;
            if (dark > 0)
                widths.push_back(dark);
        }
        return widths;
    };
    const struct
    {
        int Column;
        int Type;
    } cases[] = {{0, 0}, {0, 1}, {2, 0}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.Column << " type " << c.Type);
        if (Manager->SortField != c.Column || Manager->SortType != c.Type)
            Manager->HeaderClick(c.Column);
        if (Manager->SortType != c.Type)
            Manager->HeaderClick(c.Column);
        ASSERT_EQ(Manager->SortType, c.Type);
        const std::vector<int> mark = rows(c.Column);
        ASSERT_GE(mark.size(), 2u);
        if (c.Type == 0)
            EXPECT_LT(mark.front(), mark.back());
        else
            EXPECT_GT(mark.front(), mark.back());
        // The other column shows none.
        EXPECT_TRUE(rows(c.Column == 0 ? 2 : 0).empty());
    }
}

TEST_F(TemplateManager, ADamagedTemplateIsNotMadeTheDefault)
{
    const QByteArray whole = Image("whole");
    ASSERT_TRUE(WriteFileWhole(Home.File("Templates/good.bvt"), whole));
    const struct
    {
        const char* Name;
        QByteArray Bytes;
    } damaged[] = {
        {"cut", whole.chopped(1)},
        {"zero", QByteArray(whole).insert(whole.size() - 2, '\0')},
        {"empty", QByteArray()},
    };
    for (const auto& d : damaged)
        ASSERT_TRUE(WriteFileWhole(Home.File(QStringLiteral("Templates/%1.bvt").arg(d.Name)), d.Bytes));
    Manager->show();
    Manager->ReadList();
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.Name);
        Select(d.Name);
        Questions.clear();
        Manager->BtnAsDefault->click();
        ASSERT_EQ(Questions.size(), 2u); // asked, then told
        EXPECT_TRUE(Questions.back().contains("damaged or cut short")) << Questions.back().toStdString();
        EXPECT_TRUE(Questions.back().endsWith(QDir::toNativeSeparators(Home.File(QStringLiteral("Templates/%1.bvt").arg(d.Name)))));
        EXPECT_FALSE(QFileInfo::exists(Home.File("default.bvt")));
    }
    Select("good");
    Questions.clear();
    Manager->BtnAsDefault->click();
    EXPECT_EQ(Questions.size(), 1u);
    QByteArray def;
    ASSERT_TRUE(ReadFileWhole(Home.File("default.bvt"), def));
    EXPECT_EQ(def, whole);
}

// Edit writes the template back under the name and comment typed: a damaged one would be written as it
// was read, cut where it broke. Refused like applying it, and every file stays as it was.
TEST_F(TemplateManager, ADamagedTemplateIsNotEdited)
{
    const QByteArray whole = Image("whole");
    QByteArray other(whole.size(), 'x');
    other[0] = char(0xF7);
    const struct
    {
        const char* Name;
        QByteArray Bytes;
    } damaged[] = {
        {"cut", whole.chopped(1)},
        {"cutblock", whole.chopped(2)},
        {"zero", QByteArray(whole).insert(whole.size() - 2, '\0')},
        {"other", other},
        {"empty", QByteArray()},
        {"zero first", QByteArray(1, '\0') + whole},
    };
    for (const auto& d : damaged)
        ASSERT_TRUE(WriteFileWhole(Home.File(QStringLiteral("Templates/%1.bvt").arg(d.Name)), d.Bytes));
    Manager->show();
    Manager->ReadList();
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.Name);
        const QString path = Home.File(QStringLiteral("Templates/%1.bvt").arg(d.Name));
        TIPString image;
        ASSERT_FALSE(ReadTemplateImage(path, image)) << "the case is damaged";
        Select(d.Name);
        Questions.clear();
        Manager->BtnEdit->click();
        ASSERT_EQ(Questions.size(), 1u);
        EXPECT_TRUE(Questions[0].contains("damaged or cut short")) << Questions[0].toStdString();
        EXPECT_TRUE(Questions[0].endsWith(QDir::toNativeSeparators(path))) << Questions[0].toStdString();
        EXPECT_FALSE(Saver->isVisible());
        QByteArray now;
        ASSERT_TRUE(ReadFileWhole(path, now));
        EXPECT_EQ(now, d.Bytes);
    }
    EXPECT_EQ(QDir(Home.File("Templates")).entryList(QDir::Files).size(), std::size(damaged));
    EXPECT_FALSE(QFileInfo::exists(Home.File("default.bvt")));

    // Damaged while the saver is open: its Save refuses it too.
    Write("good", "before");
    Manager->ReadList();
    Select("good");
    Questions.clear();
    Manager->BtnEdit->click();
    ASSERT_TRUE(Saver->isVisible());
    ASSERT_TRUE(WriteFileWhole(Home.File("Templates/good.bvt"), whole.chopped(1)));
    Saver->Comment->setText("after");
    Saver->BtnSave->click();
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_TRUE(Questions[0].contains("damaged or cut short")) << Questions[0].toStdString();
    QByteArray now;
    ASSERT_TRUE(ReadFileWhole(Home.File("Templates/good.bvt"), now));
    EXPECT_EQ(now, whole.chopped(1));
}
