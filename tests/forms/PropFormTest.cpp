/*
 * Tests the window properties dialog against the table that WindowProps() returns. Every test
 * resets that table before and after, so edits made through a dialog do not carry into the next
 * test. A dialog is set up for one window kind with a callback that runs on each change. Its
 * colour and font pickers are replaced by lambdas (AskColor, AskFont), so the button handlers run
 * without opening modal dialogs. Each change is written into the table at once. Leaving by the
 * cancel button, Escape or the close button puts the saved copy back and runs the callback once
 * more.
 */
#include "forms/PropForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

class PropForm : public ::testing::Test
{
protected:
    // The table outlives each test, so it is reset on both sides of a test. A failing test
    // therefore leaves nothing behind for the next one.
    void SetUp() override { ResetWindowProps(); }
    void TearDown() override { ResetWindowProps(); }
};

TEST_F(PropForm, DefaultColoursOfEveryKind)
{
    for (int kind = 0; kind < WindowPropsCount; ++kind) {
        SCOPED_TRACE(kind);
        const TWindowProps& p = WindowProps()[kind];
        // These kinds expect clWhite as their first colour, and every other kind expects 0. Every
        // kind expects grid lines on.
        const bool white = kind == 0 || (kind >= 2 && kind <= 7) || (kind >= 9 && kind <= 23) || kind == 25 ||
                           kind == 26 || kind == 29 || kind == 30 || kind == 31;
        EXPECT_EQ(p.Colors[0], white ? clWhite : 0u);
        EXPECT_TRUE(p.ShowNet);
        // Of all the kinds, only wkNewsBody starts with Top set to -1.
        EXPECT_EQ(p.Top, kind == wkNewsBody ? -1 : 0);
    }
    EXPECT_EQ(WindowProps()[wkActiveOrders].Colors[5], clWhite);
    EXPECT_EQ(WindowProps()[wkOptionTable].Colors[1], 0xFF0000u);
    EXPECT_EQ(WindowProps()[wkChat].Colors[2], clWhite);
}

TEST_F(PropForm, CancelPutsBackFontColoursAndGridLines)
{
    TWindowProps& table = WindowProps()[9];
    table.Font.setFamily("Tahoma");
    table.Font.setPointSize(8);
    // The copy is taken before the dialog exists, so the values put back on cancel can be compared
    // field by field.
    const TWindowProps before = table;
    int changes = 0;
    TPropForm dialog;
    dialog.AskColor = [](const QColor&) { return QColor(0x12, 0x34, 0x56); };
    dialog.AskFont = [](QFont& font) {
        font.setFamily("Courier New");
        font.setPointSize(14);
        font.setBold(true);
        return true;
    };
    // The callback counts every change the dialog reports, including the final one when it
    // restores the table on cancel.
    dialog.Setup(9, [&] { ++changes; });
    // This kind lists seven colours. Selecting index 2 makes the colour button edit Colors[2].
    ASSERT_EQ(dialog.Items()->count(), 7);
    dialog.Items()->setCurrentIndex(2);
    dialog.BtnChangeColorClick();
    // QColor(0x12, 0x34, 0x56) is stored as 0x563412, so red lands in the lowest byte and blue in
    // the highest.
    EXPECT_EQ(table.Colors[2], 0x563412u); // stored in the file's colour order
    dialog.BtnChangeFontClick();
    EXPECT_EQ(table.Font.pointSize(), 14);
    dialog.ShowNet()->setChecked(false);
    dialog.ChBShowNetClick();
    EXPECT_FALSE(table.ShowNet);
    // Three edits gave three callbacks, so the table changed while the dialog was still open.
    EXPECT_EQ(changes, 3); // every change applied at once
    dialog.BtnCancelClick();
    EXPECT_EQ(table.Font.family(), before.Font.family());
    EXPECT_EQ(table.Font.pointSize(), 8);
    EXPECT_FALSE(table.Font.bold());
    EXPECT_EQ(table.Colors, before.Colors);
    EXPECT_TRUE(table.ShowNet);
    // Cancel restored font, colours and grid lines, and reported that as a fourth change.
    EXPECT_EQ(changes, 4);

    // A cancelled colour dialog changes nothing.
    dialog.AskColor = [](const QColor&) { return QColor(); };
    // Setup is called again on the same dialog. The picker then returns an invalid QColor, which
    // the handler treats as a cancelled choice, so the count stays at 4.
    dialog.Setup(9, [&] { ++changes; });
    dialog.BtnChangeColorClick();
    EXPECT_EQ(changes, 4);
}

// Escape and the caption's close button kept the new font: they cancel as the button does.
TEST_F(PropForm, EscapeAndCloseCancelLikeTheButton)
{
    // Each way of leaving runs on a fresh dialog and must end the same way: hidden, Rejected, and
    // the old font back in the table.
    const struct
    {
        const char* Name;
        std::function<void(TPropForm&)> Leave;
    } ways[] = {
        {"cancel button", [](TPropForm& dialog) { dialog.BtnCancelClick(); }},
        {"Escape", [](TPropForm& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"close", [](TPropForm& dialog) { dialog.close(); }},
    };
    TWindowProps& table = WindowProps()[9];
    // Only the point size is set, so the restored value can be checked against 8.
    table.Font.setPointSize(8);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        int changes = 0;
        TPropForm dialog;
        dialog.AskFont = [](QFont& font) {
            font.setPointSize(14);
            return true;
        };
        dialog.Setup(9, [&] { ++changes; });
        // The dialog is shown so that Escape and close act on a visible window and isVisible can
        // be checked afterwards.
        dialog.show();
        dialog.BtnChangeFontClick();
        ASSERT_EQ(table.Font.pointSize(), 14);
        way.Leave(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(table.Font.pointSize(), 8);
        // The first count is the font change; the second is the restore on leaving.
        EXPECT_EQ(changes, 2); // the change, then the window shown as before
    }
}

TEST_F(PropForm, NewsWindowOffersTheBodyPlace)
{
    TPropForm dialog;
    int chosen = -1;
    dialog.OnNewsBodyType = [&](int type) { chosen = type; };
    // With no change callback and 0 as the third argument, pressing OK without touching the
    // checkbox reports nothing. Checking SeparateWindow makes OK report 1.
    dialog.Setup(wkNewsManager, {}, 0);
    // For this kind, the grid-line checkbox is hidden and the list has four items.
    EXPECT_FALSE(dialog.ShowNet()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.Items()->count(), 4);
    dialog.BtnOKClick();
    EXPECT_EQ(chosen, -1); // unchanged: nothing to do
    // Setup is called again before checking the box, so the second OK starts from the same state
    // as the first.
    dialog.Setup(wkNewsManager, {}, 0);
    dialog.SeparateWindow()->setChecked(true);
    dialog.BtnOKClick();
    EXPECT_EQ(chosen, 1);
    // Switching the kind makes ShowNet visible again, so each Setup call sets its visibility
    // afresh.
    dialog.Setup(wkQuoteTable, {}, 0);
    EXPECT_TRUE(dialog.ShowNet()->isVisibleTo(&dialog));
}

} // namespace
