// The list windows of the main window act on the line shown selected: shown as the terminal shows them,
// their list takes the focus and Qt makes its first line current without selecting it; Edit and Delete
// must not act on that line.
#include "forms/WindowKind.h"
#include "mainwindow/DesktopManager.h"
#include "mainwindow/HotKeyForm.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/UserDesktop.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "market/SymbTableEditForm.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "texts/HotKeyInfer.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QPushButton* Button(QWidget* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

QStringList Lines(const QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

class ListSelection : public TStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteLanguageSettings());
        OpenStation();
        Station->show();
    }
    // Shown and activated as the terminal shows it: the focus goes where it goes for a user.
    static bool ShowActive(QDialog& dialog)
    {
        dialog.show();
        return QTest::qWaitForWindowActive(&dialog);
    }
};

// A list dialog with three lines "One", "Two", "Three", and what its Edit and Delete did.
struct TListDialog
{
    QDialog* Dialog = nullptr;
    QListWidget* List = nullptr;
    QStringList Edited;   // the line each Edit opened
    QStringList Deleted;  // the line each confirmed Delete named
    std::function<QStringList()> Stored; // the names the terminal keeps, in order
};

TEST_F(ListSelection, ManagersActOnTheSelectedLineOnly)
{
    struct TCase
    {
        const char* Window;
        std::function<std::unique_ptr<QDialog>(TListDialog&)> Open;
    };
    const TCase cases[] = {
        {"Desktop Manager",
         [this](TListDialog& d) -> std::unique_ptr<QDialog> {
             TUserDesktop& desktop = Station->Desktop();
             desktop.RenamePage(0, "One");
             for (const char* name : {"Two", "Three"})
                 desktop.AddPage(name, DefaultPageColor);
             auto dialog = std::make_unique<TDesktopManager>(Station.get());
             QListWidget* list = dialog->List();
             dialog->AskName = [&d](const QString& old, QString& name) {
                 d.Edited << old;
                 name = old;
                 return true;
             };
             // The question comes before the selection is looked at.
             dialog->Ask = [&d, list](const QString&, int) {
                 for (const QListWidgetItem* item : list->selectedItems())
                     d.Deleted << item->text();
                 return int(QMessageBox::Yes);
             };
             d.List = dialog->List();
             d.Stored = [this] {
                 QStringList names;
                 for (const AnsiString& name : Station->Desktop().PageNames())
                     names << AnsiToQt(name);
                 return names;
             };
             return dialog;
         }},
        {"Table Manager",
         [this](TListDialog& d) -> std::unique_ptr<QDialog> {
             TSymbTableList* tables = Station->SymbTables;
             for (const char* name : {"One", "Two", "Three"}) {
                 TIPString rows, fields, settings;
                 rows.AddInt(-1);
                 fields.AddInt(0);
                 fields.AddString("Symbol");
                 settings.AddString(name);
                 settings.AddByte(1);
                 settings.AddCurr(0);
                 settings.AddByte(0);
                 tables->Add()->Apply(rows, fields, settings);
             }
             auto* editor = new TSymbTableEditForm(QuoteManager, tables, Station.get());
             auto dialog = std::make_unique<TSymbTableManagerForm>(tables, editor, Station.get());
             dialog->ShowEditor = [&d](TSymbTableEditForm* form) { d.Edited << AnsiToQt(form->Table->Name); };
             dialog->Confirm = [&d](const AnsiString& name) {
                 d.Deleted << AnsiToQt(name);
                 return true;
             };
             dialog->FillTableList();
             d.List = dialog->LBSymbTable;
             d.Stored = [tables] {
                 QStringList names;
                 for (int i = 0; i <= tables->LastIndex(); ++i)
                     names << AnsiToQt(tables->Table(i)->Name);
                 return names;
             };
             return dialog;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Window);
        TListDialog d;
        std::unique_ptr<QDialog> dialog = c.Open(d);
        ASSERT_TRUE(ShowActive(*dialog));
        QPushButton* edit = Button(dialog.get(), "Edit");
        QPushButton* remove = Button(dialog.get(), "Delete");
        ASSERT_TRUE(edit && remove);
        ASSERT_EQ(Lines(d.List), QStringList({"One", "Two", "Three"}));
        EXPECT_TRUE(d.List->selectedItems().isEmpty());

        // Nothing selected: Edit and Delete leave every line alone.
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::mouseClick(remove, Qt::LeftButton);
        EXPECT_TRUE(d.Edited.isEmpty());
        EXPECT_TRUE(d.Deleted.isEmpty());
        EXPECT_EQ(d.Stored(), QStringList({"One", "Two", "Three"}));

        // The line clicked is the line edited and deleted (the table list is filled anew after an edit and
        // shows no selection: the line is clicked again).
        auto clickTwo = [&d] {
            QTest::mouseClick(d.List->viewport(), Qt::LeftButton, {}, d.List->visualItemRect(d.List->item(1)).center());
        };
        clickTwo();
        QTest::mouseClick(edit, Qt::LeftButton);
        EXPECT_EQ(d.Edited, QStringList {"Two"});
        clickTwo();
        QTest::mouseClick(remove, Qt::LeftButton);
        EXPECT_EQ(d.Deleted, QStringList {"Two"});
        EXPECT_EQ(d.Stored(), QStringList({"One", "Three"}));
        EXPECT_EQ(Lines(d.List), QStringList({"One", "Three"}));
        // The deleted line leaves no other selected: Delete again takes nothing.
        EXPECT_TRUE(d.List->selectedItems().isEmpty());
        QTest::mouseClick(remove, Qt::LeftButton);
        EXPECT_EQ(d.Deleted, QStringList {"Two"});
        EXPECT_EQ(d.Stored(), QStringList({"One", "Three"}));
    }
}

TEST_F(ListSelection, HotKeyManagerActsOnTheBindingShownSelected)
{
    ASSERT_TRUE(HotKeyInfer);
    THotKeyForm form(HotKeyInfer, Station.get());
    int edits = 0;
    int asked = 0;
    form.RunEditor = [&](THotKeyEditor& editor) {
        ++edits;
        editor.BtnCancelClick();
    };
    form.AskDelete = [&](const QString&) {
        ++asked;
        return true;
    };
    ASSERT_TRUE(ShowActive(form));
    QTableWidget* grid = form.Grid();
    const int count = HotKeyInfer->Count();
    ASSERT_GT(count, 3);
    auto description = [](int action) {
        const TAppActionInfo* info = HotKeyInfer->FindAction(action);
        return info ? AnsiToQt(info->Description) : QString();
    };
    // The first binding is selected at the opening, with its description.
    ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid->selectionModel()->selectedRows().first().row(), 0);
    EXPECT_EQ(form.Description()->text(), description(HotKeyInfer->HotKeys[0].Action));

    // Ctrl and a click take the selection away: Edit and Delete then do nothing.
    const QPoint first = grid->visualRect(grid->model()->index(0, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, first);
    ASSERT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
    QTest::mouseClick(Button(&form, "Edit"), Qt::LeftButton);
    QTest::mouseClick(Button(&form, "Delete"), Qt::LeftButton);
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(HotKeyInfer->Count(), count);

    // The binding clicked is the one deleted; the next takes its row, selected.
    const int next = HotKeyInfer->HotKeys[3].Action;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 1)).center());
    QTest::mouseClick(Button(&form, "Delete"), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(HotKeyInfer->Count(), count - 1);
    EXPECT_EQ(HotKeyInfer->HotKeys[2].Action, next);
    ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid->selectionModel()->selectedRows().first().row(), 2);
    EXPECT_EQ(form.Description()->text(), description(next));
    form.reject();
}

} // namespace
