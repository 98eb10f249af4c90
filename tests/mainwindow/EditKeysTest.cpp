// The edit keys of a focused text box are the box's in every window, whatever hot key or menu key the user
// bound to them: every edit key x the text boxes of several windows x a binding of that very key.
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/HotKeyDispatch.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationAlarms.h"
#include "mainwindow/StationTradingHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "support/TestEnv.h"
#include "texts/HotKeyInfer.h"
#include "texts/KeyNames.h"
#include "trading/SetAlarmForm.h"
#include "trading/SetOrdForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Ten seconds, the limit for waiting on focus.
constexpr int WaitMs = 10000;

// A line or text edit seen alike: its text, selection and cursor.
struct TBox
{
    // Anything that is not a QLineEdit is cast to QTextEdit, so Widget must be one of the two.
    QWidget* Widget = nullptr;
    QString Text() const
    {
        if (auto* line = qobject_cast<QLineEdit*>(Widget))
            return line->text();
        return static_cast<QTextEdit*>(Widget)->toPlainText();
    }
    // Cleared first, so the box ends up holding exactly the text typed.
    void SetText(const QString& text) const
    {
        // Typed, so that the box's undo has a step to take back.
        if (auto* line = qobject_cast<QLineEdit*>(Widget))
            line->clear();
        else
            static_cast<QTextEdit*>(Widget)->clear();
        QTest::keyClicks(Widget, text);
    }
    QString Selected() const
    {
        if (auto* line = qobject_cast<QLineEdit*>(Widget))
            return line->selectedText();
        // QTextCursor::selectedText writes line breaks as U+2029; the texts here are single lines,
        // so the result compares with a plain QString.
        return static_cast<QTextEdit*>(Widget)->textCursor().selectedText();
    }
    int Cursor() const
    {
        if (auto* line = qobject_cast<QLineEdit*>(Widget))
            return line->cursorPosition();
        // Counted in characters from the start, the same unit as QLineEdit's cursorPosition, so
        // both can be compared with text.size().
        return static_cast<QTextEdit*>(Widget)->textCursor().position();
    }
    void SelectAll() const
    {
        if (auto* line = qobject_cast<QLineEdit*>(Widget))
            line->selectAll();
        else
            static_cast<QTextEdit*>(Widget)->selectAll();
    }
    void CursorAt(int position) const
    {
        if (auto* line = qobject_cast<QLineEdit*>(Widget)) {
            line->setCursorPosition(position);
            return;
        }
        auto* edit = static_cast<QTextEdit*>(Widget);
        QTextCursor cursor = edit->textCursor();
        // setPosition with the default mode moves the anchor too, which clears any selection;
        // setTextCursor is needed because textCursor returns a copy.
        cursor.setPosition(position);
        edit->setTextCursor(cursor);
    }
};

class EditKeys : public TStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteLanguageSettings());
        OpenStation();
        // Ran collects each hot-key id that fires (0 to 255) and -17 from the File > Open handler,
        // which cannot clash with those ids, so a non-empty Ran means some binding ran.
        Station->HotKeys()->OnAction = [this](unsigned char id) { Ran << id; };
        // File > Open records instead of asking for a file.
        Station->SetCommandHandler("Open1", [this](int) { Ran << -17; });
    }
    void TearDown() override
    {
        // The login case can leave the password dialog open; it is rejected before the station
        // goes.
        if (PasswordDlg)
            PasswordDlg->reject();
        // SetUp can stop before OpenStation, leaving Station null; OnAction is cleared because its
        // lambda captures this.
        if (Station)
            Station->HotKeys()->OnAction = nullptr;
        TStationTest::TearDown();
    }

    QList<int> Ran;
};

TEST_F(EditKeys, AFocusedTextBoxKeepsItsEditKeysWhateverIsBoundToThem)
{
    struct TWindow
    {
        const char* Name;
        std::function<QWidget*()> Open; // the box, shown with its window
        QString Text;                    // what the box takes
    };
    // Each Open returns the box, or null when its window did not appear, which the ASSERT on the
    // returned widget catches.
    const TWindow windows[] = {
        {"the order ticket's Price",
         [this]() -> QWidget* {
             Station->Forms().OpenForm(wkSetOrder, true);
             auto* ticket = qobject_cast<TSetOrdForm*>(Station->Forms().FirstForm(wkSetOrder));
             if (!ticket)
                 return nullptr;
             ticket->RBLimit->click();
             return ticket->Price;
         },
         QStringLiteral("1.0850")},
        {"the alarm editor's price",
         [this]() -> QWidget* {
             TSetAlarmForm* editor = AlarmEditor(*Station);
             editor->show();
             return editor->Price;
         },
         QStringLiteral("1.0850")},
        {"the administrator chat's input",
         [this]() -> QWidget* {
             Station->OpenForm(wkChat, true);
             TChildForm* chat = Station->Forms().FirstForm(wkChat);
             return chat ? chat->findChild<QTextEdit*>(QStringLiteral("EditWin")) : nullptr;
         },
         QStringLiteral("hello desk")},
        {"the login dialog's login",
         [this]() -> QWidget* {
             // The login dialog is reached through the Connect action; processEvents lets it come
             // up before PasswordDlg is read.
             Station->findChild<QAction*>(QStringLiteral("Connect"))->trigger();
             QApplication::processEvents();
             return PasswordDlg ? PasswordDlg->Login : nullptr;
         },
         QStringLiteral("demo")},
    };
    // What the box holds before the key: the whole text selected, or the cursor somewhere in it.
    enum TBefore { AtEnd, AllSelected, AtStart };
    struct TKey
    {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        TBefore Before;
        std::function<void(const TBox&, const QString&)> Check;
    };
    QClipboard* clipboard = QApplication::clipboard();
    const auto copied = [clipboard](const TBox& box, const QString& text) {
        EXPECT_EQ(clipboard->text(), text);
        EXPECT_EQ(box.Text(), text);
    };
    const auto cut = [clipboard](const TBox& box, const QString& text) {
        EXPECT_EQ(clipboard->text(), text);
        EXPECT_EQ(box.Text(), QString());
    };
    // The clipboard holds the text and the cursor is at the end, so the text doubles: "demo"
    // becomes "demodemo".
    const auto pasted = [](const TBox& box, const QString& text) { EXPECT_EQ(box.Text(), text + text); };
    const TKey keys[] = {
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, AtEnd,
         [](const TBox& box, const QString& text) { EXPECT_EQ(box.Selected(), text); }},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, AllSelected, copied},
        {"Ctrl+Insert", Qt::Key_Insert, Qt::ControlModifier, AllSelected, copied},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, AllSelected, cut},
        {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, AllSelected, cut},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, AtEnd, pasted},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, AtEnd, pasted},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, AtEnd,
         [](const TBox& box, const QString& text) {
             // The box was typed character by character, so undo takes back at least the last step
             // and leaves a shorter start of the text, such as "dem" from "demo".
             EXPECT_NE(box.Text(), text);
             EXPECT_TRUE(text.startsWith(box.Text())) << box.Text().toStdString();
         }},
        {"Home", Qt::Key_Home, Qt::NoModifier, AtEnd, [](const TBox& box, const QString&) { EXPECT_EQ(box.Cursor(), 0); }},
        {"End", Qt::Key_End, Qt::NoModifier, AtStart,
         [](const TBox& box, const QString& text) { EXPECT_EQ(box.Cursor(), text.size()); }},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, AtStart,
         [](const TBox& box, const QString& text) { EXPECT_EQ(box.Selected(), text); }},
        {"Left", Qt::Key_Left, Qt::NoModifier, AtEnd,
         [](const TBox& box, const QString& text) { EXPECT_EQ(box.Cursor(), text.size() - 1); }},
    };
    // The station is shown so that its windows can be activated.
    Station->show();
    for (const TWindow& window : windows) {
        SCOPED_TRACE(window.Name);
        QWidget* widget = window.Open();
        ASSERT_TRUE(widget);
        const TBox box {widget};
        for (const TKey& key : keys) {
            SCOPED_TRACE(key.Name);
            // The key bound to "Show Next Window" and to File > Open.
            const int bound = KeyEventToHotKey(key.Key, key.Modifiers);
            HotKeyInfer->Add(22, bound);
            HotKeyInfer->Add(17, bound);
            widget->window()->activateWindow();
            // Focus checks are only meaningful once the box's window is active, so each key waits
            // for activation, then for focus.
            ASSERT_TRUE(QTest::qWaitForWindowActive(widget->window()));
            widget->setFocus();
            ASSERT_TRUE(WaitFor([widget] { return widget->hasFocus(); }, WaitMs));
            box.SetText(window.Text);
            ASSERT_EQ(box.Text(), window.Text);
            // Empty for the selected cases, so copy and cut must fill the clipboard themselves;
            // otherwise it holds the text that paste appends.
            clipboard->setText(key.Before == AllSelected ? QString() : window.Text);
            if (key.Before == AllSelected)
                box.SelectAll();
            else
                box.CursorAt(key.Before == AtStart ? 0 : window.Text.size());
            Ran.clear();
            QTest::keyClick(widget, key.Key, key.Modifiers);
            key.Check(box, window.Text);
            // Neither the hot key nor the File > Open handler may run while the box has focus.
            EXPECT_TRUE(Ran.isEmpty()) << "a binding ran: " << Ran.size();
            EXPECT_TRUE(widget->hasFocus());
            // The last two entries are deleted, so this key's bindings do not carry over to the
            // next key.
            HotKeyInfer->Delete(static_cast<unsigned int>(HotKeyInfer->Count() - 1));
            HotKeyInfer->Delete(static_cast<unsigned int>(HotKeyInfer->Count() - 1));
        }
        // The station's own window stays open; any other window is closed before the next case
        // opens its own.
        if (widget->window() != Station.get())
            widget->window()->close();
    }
}

} // namespace
