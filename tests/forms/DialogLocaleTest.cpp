// Qt's own dialogs in a Russian interface: the file dialog's list speaks Russian in every column, while
// the program's default locale, and with it the terminal's own number fields, stays as it was.
#include "forms/DialogLocale.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "support/TestEnv.h"
#include "texts/QtTexts.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QRegularExpression>
#include <QTreeView>
#include <gtest/gtest.h>

#include <map>

namespace {

// The detail list's size, type and date texts by file name, once the dialog has read the folder.
std::map<QString, QStringList> ListTexts(QFileDialog& dialog, int rows)
{
    std::map<QString, QStringList> texts;
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !WaitFor([&] { return view->model()->rowCount(view->rootIndex()) == rows; }))
        return texts;
    QAbstractItemModel* model = view->model();
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 1; c <= 3; ++c)
            row << model->index(r, c, view->rootIndex()).data().toString();
        texts[model->index(r, 0, view->rootIndex()).data().toString()] = row;
    }
    return texts;
}

class DialogLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(Home.Path()).mkdir(QStringLiteral("Desktops")));
        // A file type without a name of its own ("unknown") and one with a name.
        ASSERT_TRUE(WriteFileWhole(Home.File(QStringLiteral("Quotes.dat")), QByteArray(5000, '\x01')));
        ASSERT_TRUE(WriteFileWhole(Home.File(QStringLiteral("KL_setup.ini")), "[User]\r\n"));
    }
    void TearDown() override
    {
        UseDialogLocale(0);
        UseQtTexts(0);
    }

    std::map<QString, QStringList> Shown()
    {
        QFileDialog dialog(nullptr, QString(), Home.Path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        return ListTexts(dialog, 3);
    }

    TTempHome Home;
};

TEST_F(DialogLocale, RussianFileListHasNoEnglishSizesTypesOrDates)
{
    const QLocale program;
    ASSERT_TRUE(UseQtTexts(1)) << "Qt's Russian texts are not installed";
    UseDialogLocale(1);
    const std::map<QString, QStringList> texts = Shown();
    ASSERT_EQ(texts.size(), 3u);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QFileInfo quotes(Home.File(QStringLiteral("Quotes.dat")));
    EXPECT_EQ(texts.at("Quotes.dat")[0], russian.formattedDataSize(5000, 2, QLocale::DataSizeTraditionalFormat));
    EXPECT_EQ(texts.at("Quotes.dat")[2], russian.toString(quotes.lastModified(), QLocale::ShortFormat));
    EXPECT_EQ(texts.at("Desktops")[1], QStringLiteral("Папка"));
    // "Folder", "KiB", "bytes", "unknown", "Dec" and the like: no English word in these columns (an
    // abbreviation such as "TGA" is one in Russian too).
    for (const auto& [name, row] : texts)
        for (const QString& text : row)
            EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]*[a-z][A-Za-z]*"))))
                << name.toStdString() << ": " << text.toStdString();

    // The program's own locale is untouched: a number field outside the dialog keeps its decimal point.
    EXPECT_EQ(QLocale(), program);
    QDoubleSpinBox field;
    field.setDecimals(2);
    field.setValue(1.5);
    EXPECT_EQ(field.findChild<QLineEdit*>()->text(), QStringLiteral("1.50"));
}

// A date box's calendar names its months and week days in Russian; the box's own date format, which the
// terminal sets, and the program's locale stay.
TEST_F(DialogLocale, ACalendarOfADateBoxSpeaksTheInterfaceLanguage)
{
    for (unsigned char language : {1, 0}) {
        SCOPED_TRACE(int(language));
        UseDialogLocale(language);
        QDateEdit box;
        box.setCalendarPopup(true);
        box.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        box.setDate(QDate(2026, 12, 14));
        QCalendarWidget* calendar = box.calendarWidget();
        ASSERT_TRUE(calendar);
        calendar->ensurePolished();
        EXPECT_EQ(calendar->locale().language() == QLocale::Russian, language == 1);
        EXPECT_EQ(box.text(), QStringLiteral("14.12.2026"));
    }
    EXPECT_NE(QLocale().language(), QLocale::Russian);
}

TEST_F(DialogLocale, EnglishInterfaceLeavesTheFileListAsQtWordsIt)
{
    UseDialogLocale(1);
    UseDialogLocale(0);
    const std::map<QString, QStringList> texts = Shown();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts.at("Quotes.dat")[0], QLocale::system().formattedDataSize(5000));
    EXPECT_EQ(texts.at("Desktops")[1], QStringLiteral("Folder"));
}

// The side bar cut "Компьютер", and more when a narrower width was saved from an earlier dialog: it opens
// showing its places' names whole, in either language.
TEST_F(DialogLocale, TheFileDialogsSideBarShowsItsPlacesWhole)
{
    ASSERT_TRUE(UseQtTexts(1)) << "Qt's Russian texts are not installed";
    const struct
    {
        unsigned char Language;
        int SavedWidth; // -1: none saved
    } cases[] = {{1, -1}, {1, 40}, {0, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("language %1 saved %2").arg(c.Language).arg(c.SavedWidth).toStdString());
        UseQtTexts(c.Language);
        UseDialogLocale(c.Language);
        QSettings(QSettings::UserScope, QStringLiteral("QtProject")).remove(QStringLiteral("FileDialog"));
        if (c.SavedWidth >= 0) {
            {
                // A dialog closed saves its side bar (its places and its width).
                QFileDialog earlier(nullptr, QString(), Home.Path());
                earlier.setOption(QFileDialog::DontUseNativeDialog);
                earlier.show();
                QApplication::processEvents();
            }
            QSettings(QSettings::UserScope, QStringLiteral("QtProject")).setValue(QStringLiteral("FileDialog/sidebarWidth"), c.SavedWidth);
        }
        QFileDialog dialog(nullptr, QString(), Home.Path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.resize(720, 420);
        dialog.show();
        QApplication::processEvents();
        auto* sideBar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
        ASSERT_TRUE(sideBar);
        QAbstractItemModel* places = sideBar->model();
        ASSERT_GE(places->rowCount(), 2);
        EXPECT_EQ(places->index(0, 0).data().toString(),
                  c.Language == 1 ? QStringLiteral("Компьютер") : QStringLiteral("Computer"));
        for (int r = 0; r < places->rowCount(); ++r) {
            SCOPED_TRACE(places->index(r, 0).data().toString().toStdString());
            EXPECT_LE(sideBar->sizeHintForIndex(places->index(r, 0)).width(), sideBar->viewport()->width());
        }
        // The file list keeps the larger part.
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_TRUE(list);
        EXPECT_GT(list->parentWidget()->width(), sideBar->width());
    }
}

} // namespace
