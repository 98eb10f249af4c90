// The hotkey list window and the key editor, driven like a user with real key presses.
#include "mainwindow/HotKeyForm.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "texts/HotKeyInfer.h"
#include "texts/LanManager.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class HotKeyWindows : public ::testing::Test
{
protected:
    void SetUp() override { Store = std::make_unique<THotKeyInfer>(nullptr, Home.Path()); }

    QString Cell(THotKeyForm& form, int row, int column)
    {
        QTableWidgetItem* item = form.Grid()->item(row, column);
        return item ? item->text() : QString();
    }

    TTempHome Home;
    std::unique_ptr<THotKeyInfer> Store;
};

TEST_F(HotKeyWindows, TheGridListsEveryBinding)
{
    THotKeyForm form(Store.get());
    ASSERT_EQ(form.Grid()->rowCount(), 40);
    for (int row : {15, 16}) {
        EXPECT_EQ(Cell(form, row, 0), "Chart");
        EXPECT_EQ(Cell(form, row, 1), "Reset YScale zoom");
        EXPECT_EQ(Cell(form, row, 2), "F8");
    }
    EXPECT_EQ(Cell(form, 39, 1), "Reset right chart space");
    EXPECT_EQ(Cell(form, 18, 2), "Shift + Ctrl + C");
}

TEST_F(HotKeyWindows, EditingASharedKeyEditsTheSelectedBinding)
{
    std::vector<std::pair<int, int>> applied;
    THotKeyForm form(Store.get());
    form.RunEditor = [&](THotKeyEditor& editor) {
        // The binding of row 15 is action 11, though action 35 shares its key.
        EXPECT_EQ(editor.Action()->currentText(), "Reset YScale zoom");
        EXPECT_FALSE(editor.Category()->isEnabled());
        EXPECT_FALSE(editor.Action()->isEnabled());
        EXPECT_EQ(editor.DisplayHotKey()->text(), "F8");
        QTest::keyClick(editor.DisplayHotKey(), Qt::Key_F9);
        editor.BtnOKClick();
    };
    form.Grid()->setCurrentCell(15, 0);
    form.BtnEditClick();
    EXPECT_EQ(Store->HotKeys[15].Key, 0x78);
    EXPECT_EQ(Store->HotKeys[15].Action, 11);
    EXPECT_EQ(Store->HotKeys[39].Key, 0x77); // the other F8 binding keeps its key
    EXPECT_EQ(Cell(form, 15, 2), "F9");
    // Closing with a change writes the file at once.
    form.accept();
    THotKeyInfer reread(nullptr, Home.Path());
    EXPECT_EQ(reread.HotKeys[15].Key, 0x78);
}

TEST_F(HotKeyWindows, AddCapturesTheKeyWithItsModifiers)
{
    THotKeyForm form(Store.get());
    form.RunEditor = [](THotKeyEditor& editor) {
        editor.Category()->setCurrentText("Application");
        editor.CBCategoryChange();
        editor.Action()->setCurrentText("Connect");
        editor.ShowDescription();
        QTest::keyClick(editor.DisplayHotKey(), Qt::Key_F2, Qt::ShiftModifier);
        EXPECT_EQ(editor.DisplayHotKey()->text(), "Shift + F2");
        EXPECT_EQ(editor.CapturedKey, 0x271);
        QTest::keyClick(editor.DisplayHotKey(), Qt::Key_F5);
        editor.BtnOKClick();
    };
    form.BtnAddClick();
    ASSERT_EQ(Store->Count(), 41);
    EXPECT_EQ(Store->HotKeys[40].Action, 19);
    EXPECT_EQ(Store->HotKeys[40].Key, 0x74);
    EXPECT_EQ(Cell(form, 40, 1), "Connect");

    // OK without a captured key, or Cancel, adds nothing.
    form.RunEditor = [](THotKeyEditor& editor) { editor.BtnOKClick(); };
    form.BtnAddClick();
    form.RunEditor = [](THotKeyEditor& editor) {
        QTest::keyClick(editor.DisplayHotKey(), Qt::Key_F6);
        editor.BtnCancelClick();
    };
    form.BtnAddClick();
    EXPECT_EQ(Store->Count(), 41);
}

TEST_F(HotKeyWindows, DeleteAsksFirst)
{
    THotKeyForm form(Store.get());
    form.Grid()->setCurrentCell(0, 0);
    form.AskDelete = [](const QString& text) {
        EXPECT_EQ(text, "Are you sure you want to delete current hot key?");
        return false;
    };
    form.BtnDeleteClick();
    EXPECT_EQ(Store->Count(), 40);
    form.AskDelete = [](const QString&) { return true; };
    form.BtnDeleteClick();
    EXPECT_EQ(Store->Count(), 39);
    EXPECT_EQ(form.Grid()->rowCount(), 39);
    EXPECT_EQ(Store->HotKeys[0].Action, 1);
}

TEST_F(HotKeyWindows, TheDescriptionFollowsTheHighlightHoweverItMoves)
{
    // Descriptions exist only in Russian; a home without settings speaks it.
    TLanManager russian(Home.Path());
    ASSERT_EQ(russian.Language, TLanManager::Russian);
    THotKeyInfer store(&russian, Home.Path());
    THotKeyForm form(&store);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTableWidget* grid = form.Grid();
    grid->setFocus();
    struct Move
    {
        const char* name;
        std::function<void()> act;
        int row;
    };
    const Move moves[] = {
        {"a click", [&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(3, 1)).center()); }, 3},
        {"the down arrow", [&] { QTest::keyClick(grid, Qt::Key_Down); }, 4},
        {"Ctrl+End", [&] { QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier); }, 39},
        {"the up arrow", [&] { QTest::keyClick(grid, Qt::Key_Up); }, 38},
        {"Ctrl+Home", [&] { QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier); }, 0},
    };
    QString before;
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        move.act();
        ASSERT_EQ(grid->currentRow(), move.row);
        const TAppActionInfo* action = store.FindAction(store.HotKeys[move.row].Action);
        ASSERT_NE(action, nullptr);
        ASSERT_FALSE(action->Description.isEmpty());
        EXPECT_EQ(form.Description()->text(), AnsiToQt(action->Description));
        EXPECT_NE(form.Description()->text(), before);
        before = form.Description()->text();
    }
}

} // namespace
