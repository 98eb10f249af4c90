// Windows on a real display as the user meets them again: read back from a saved workspace into a larger main
// window, shown with a page switched to later, and kept over a lost and renewed connection or another account's
// login; and the caption buttons each window kind's skin offers.
#include "display/DisplayStation.h"
#include "display/DisplaySync.h"
#include "connection/ConnectionState.h"
#include "forms/ChildForm.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/ConnectInfoForm.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/UserDesktop.h"
#include "market/SymbTable.h"
#include "newschat/ChatForm.h"
#include "platform/Sound.h"
#include "testbroker/BrokerLogin.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTextEdit>
#include <QToolButton>

#include <map>

namespace {

// What the user sees of a window: where it stands, its caption and whether it shows as the active one.
struct TSeen
{
    QRect Place;
    QString Caption;
    bool Active = false;
};

class RestoredWindows : public TQuietDisplayStationTest
{
protected:
    TFormRegistry& Forms() { return Station->Forms(); }

    // Kinds opened from the menus, one window each; charts and option tables open by symbol.
    std::vector<int> MenuKinds()
    {
        std::vector<int> kinds;
        for (int kind = 0; kind < WindowKindCount; ++kind)
            if (kind != wkChart && kind != wkOptionTable && !IsQuoteTableKind(kind) && Forms().CanCreate(kind))
                kinds.push_back(kind);
        return kinds;
    }

    // The caption as the skin paints it: its text, or nothing where the skin shows none, and its colour.
    static TSeen Seen(TChildForm* form)
    {
        TSeen seen;
        seen.Place = form->Frame()->geometry();
        const TSlimForm* skin = TSlimForm::Of(form);
        if (skin && skin->CaptionLabel->isVisible() && skin->CaptionLabel->height() > 0)
            seen.Caption = skin->CaptionLabel->text().trimmed();
        seen.Active = skin && skin->CaptionLabel->palette().color(QPalette::Window) == ColorToQt(clNavy);
        return seen;
    }

    QStringList WindowMenu()
    {
        QStringList items;
        for (QAction* item : Station->Window1->actions())
            if (!item->isSeparator() && item->data().toInt() != 777)
                items << item->text().replace(QLatin1String("&&"), QLatin1String("&"));
        return items;
    }

    // The user's window is the active one, and every other window of the page shows its caption, inactive,
    // and stands in the Window menu under it.
    void ExpectOnlyActive(TChildForm* working, const char* when)
    {
        SCOPED_TRACE(when);
        // The windows' showing and activation come in from the X server and the window manager.
        ASSERT_TRUE(KeyboardSettled());
        QMdiSubWindow* active = Station->MdiArea()->activeSubWindow();
        auto* activeForm = active ? qobject_cast<TChildForm*>(active->widget()) : nullptr;
        EXPECT_EQ(activeForm, working) << "active: kind " << (activeForm ? activeForm->Tag : -1);
        const QStringList menu = WindowMenu();
        for (TChildForm* form : Forms().Forms()) {
            if (!form->Frame()->isVisible())
                continue;
            SCOPED_TRACE(testing::Message() << "kind " << int(form->Tag));
            // The chat alone keeps its proportions.
            EXPECT_EQ(TSlimForm::Of(form)->BtnMaximize->isVisible(), form->Tag != wkChat);
            const TSeen seen = Seen(form);
            EXPECT_FALSE(form->windowTitle().isEmpty());
            EXPECT_EQ(seen.Caption, form->windowTitle());
            EXPECT_EQ(seen.Active, form == working);
            EXPECT_TRUE(menu.contains(form->windowTitle())) << menu.join(" | ").toStdString();
        }
    }
};

// A workspace saved in a smaller main window, with the quote table active and every other kind opened after it
// without taking it over (as the alarm list is shown), read back after a restart from the File menu's recent
// list into a larger main window, and its page shown again after another: every window shows its caption, the
// quote table's alone as the active one, and stands in the Window menu; the caption buttons are those of its
// kind, the administrator chat's without maximise.
TEST_P(RestoredWindows, EveryKindReadBackShowsItsCaptionBehindTheActiveWindow)
{
    Station->setGeometry(QRect(QPoint(60, 50), QSize(900, 600)));
    ASSERT_TRUE(WaitFor([this] { return Station->size() == QSize(900, 600); }, DisplayWaitMs));
    TChildForm* quotes = OpenQuoteTable("FX");
    ASSERT_TRUE(quotes);
    const std::vector<int> kinds = MenuKinds();
    ASSERT_GE(kinds.size(), 15u);
    for (int kind : kinds)
        Forms().PresentForm(kind);
    ASSERT_TRUE(WaitFor([&] { return Station->MdiArea()->activeSubWindow() == quotes->SubWindow(); }, DisplayWaitMs));
    const QString file = Home.File("restored.bv");
    Station->FileDialogHook = [file](bool) { return file; };
    Station->Command("SaveAs1")->trigger();
    Station.reset();

    ASSERT_NO_FATAL_FAILURE(StartStation());
    Station->showMaximized();
    ASSERT_TRUE(WaitFor([this] { return Station->width() > 900 && Station->height() > 600; }, DisplayWaitMs));
    QAction* recent = nullptr;
    for (QAction* item : Station->findChild<QMenu*>(QStringLiteral("File1"))->actions())
        if (item->property("RecentTag").toInt() == 2)
            recent = item;
    ASSERT_TRUE(recent);
    recent->trigger();
    quotes = Forms().FirstForm(wkQuoteTable);
    ASSERT_TRUE(quotes);
    ASSERT_EQ(Forms().Forms().size(), kinds.size() + 1);
    ExpectOnlyActive(quotes, "read from the recent list");

    Station->Desktop().AddPage("Second");
    Station->RebuildPageTabs();
    Forms().SelectPage(1);
    Forms().SelectPage(0);
    ExpectOnlyActive(quotes, "its page shown again");
}

// The administrator chat keeps its proportions: opened into a crowded desktop it takes no room smaller than its
// least size (it opened as a strip, its conversation and input box squeezed away), and it has no maximise
// button, neither on its own caption nor on the one its window shows minimised. Restored, it wears its own
// caption again: it kept the system's.
TEST_P(RestoredWindows, TheAdministratorChatKeepsItsLeastSizeAndHasNoMaximise)
{
    for (int kind : {wkAlarms, wkActiveOrders, wkOpenPositions, wkNewsManager, wkBrowser, wkSetOrder})
        Forms().OpenForm(kind, true);
    Forms().OpenForm(wkChat, true);
    TChildForm* chat = Forms().FirstForm(wkChat);
    ASSERT_TRUE(chat);
    QMdiSubWindow* sub = chat->SubWindow();
    TSlimForm* skin = TSlimForm::Of(chat);
    ASSERT_TRUE(sub && skin);
    ASSERT_TRUE(WaitFor([sub] { return sub->isVisible(); }, DisplayWaitMs));
    EXPECT_GE(sub->width(), 378);
    EXPECT_GE(sub->height(), 322);
    EXPECT_TRUE(Station->MdiArea()->viewport()->rect().contains(sub->geometry()));
    const auto expectCaption = [&] {
        EXPECT_FALSE(skin->BtnMaximize->isVisible());
        EXPECT_TRUE(skin->BtnMinimize->isVisible() && skin->BtnClose->isVisible());
        // Side by side at the caption's right end, where the maximise button leaves no gap.
        EXPECT_EQ(skin->BtnMinimize->geometry().right() + 2, skin->BtnClose->geometry().left());
        EXPECT_GE(skin->BtnClose->geometry().right(), skin->TopPanel->width() - 8);
    };
    expectCaption();
    QTest::mouseClick(skin->BtnMinimize, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([sub, skin] { return sub->isMinimized() && skin->SystemCaption(); }, DisplayWaitMs));
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
    sub->showNormal();
    ASSERT_TRUE(WaitFor([sub, skin] { return !sub->isMinimized() && !skin->SystemCaption(); }, DisplayWaitMs));
    expectCaption();
}

// A dialog answered before its own activation came (the login's Return on a loaded machine): where no window
// manager hands the keyboard on, the activation asked for it had already taken the keyboard from the main window,
// and the dialog took it along to no window at all; the user typed into nothing.
TEST_P(RestoredWindows, TheKeyboardComesBackFromADialogClosedBeforeItsActivation)
{
    ASSERT_TRUE(KeyboardSettled());
    ASSERT_EQ(QApplication::activeWindow(), Station.get());
    QDialog dialog(Station.get());
    dialog.resize(240, 120);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, DisplayWaitMs));
    // The server gives the dialog the keyboard; the dialog goes before the program has heard of it.
    dialog.activateWindow();
    dialog.hide();
    EXPECT_TRUE(WaitFor([this] { return QApplication::activeWindow() == Station.get(); }, DisplayWaitMs));
    EXPECT_TRUE(KeyboardSettled());
    EXPECT_EQ(QApplication::activeWindow(), Station.get());
}

INSTANTIATE_LANGUAGES(RestoredWindows);

// The terminal with automatic reconnection on and a second account at the broker.
class SessionChanges : public RestoredWindows
{
protected:
    void SetUp() override
    {
        SetSoundPlayback(false);
        ResetWindowProps();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run by tests/scripts/real-display.sh, on an X display";
        Language = GetParam();
        ASSERT_TRUE(StartBroker());
        BrokerLogin(*Broker).Accounts.append({"other", "other123", TBrokerLogin::DemoAccount().Services});
        // The server chosen after a lost session is the broker too.
        const QByteArray port = QByteArray::number(Broker->Port());
        QByteArray settings = BrokerSettings(Broker->Port(), true, Language);
        settings.replace("\r\nPort1=:" + port, "\r\nPort1=:" + port + "\r\nPort3=:" + port);
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), settings));
        ASSERT_NO_FATAL_FAILURE(StartStation());
    }

    bool WaitOnline()
    {
        return WaitFor([this] { return Station->Session().ConnectionState == csOnline && Station->Session().TickTimer.Enabled(); },
                       DisplayWaitMs);
    }

    // Places, stacking (back to front) and the active window of the workspace.
    struct TWorkspace
    {
        std::map<int, QRect> Places;
        std::vector<int> Stacking;
        int Active = -1;
    };
    TWorkspace Workspace()
    {
        TWorkspace w;
        for (QMdiSubWindow* sub : Station->MdiArea()->subWindowList(QMdiArea::StackingOrder))
            if (auto* form = qobject_cast<TChildForm*>(sub->widget())) {
                w.Places[form->Tag] = sub->geometry();
                w.Stacking.push_back(form->Tag);
            }
        if (QMdiSubWindow* sub = Station->MdiArea()->activeSubWindow())
            if (auto* form = qobject_cast<TChildForm*>(sub->widget()))
                w.Active = form->Tag;
        return w;
    }
    void ExpectWorkspace(const TWorkspace& before, const char* when)
    {
        SCOPED_TRACE(when);
        // The new session's first messages are handled once it is online; what they do to the windows comes in
        // from the X server and the window manager.
        ASSERT_TRUE(KeyboardSettled());
        const TWorkspace after = Workspace();
        for (const auto& [kind, place] : before.Places) {
            SCOPED_TRACE(testing::Message() << "kind " << kind);
            ASSERT_TRUE(after.Places.count(kind));
            EXPECT_EQ(after.Places.at(kind), place);
        }
        EXPECT_EQ(after.Stacking, before.Stacking);
        EXPECT_EQ(after.Active, before.Active);
        EXPECT_EQ(QApplication::activeWindow(), Station.get());
        EXPECT_FALSE(ConnectInfoForm && ConnectInfoForm->isVisible()) << "the reconnect box stays";
    }
};

// The windows of the last session, the administrator chat and the others that begin the new session afresh
// among them, stay where they are and as they are stacked, and the user's window stays the active one: the
// chat emptied for another account took the keyboard, and with it the front and the activation.
TEST_P(SessionChanges, WindowsStayAsTheyWereOverReconnectionAndAnotherLogin)
{
    for (int kind : {wkActiveOrders, wkChat, wkTraderChat, wkBrowser, wkTradeReport, wkNewsManager, wkSetOrder,
                     wkOpenPositions})
        Forms().OpenForm(kind, true);
    ASSERT_TRUE(OpenQuoteTable("FX"));
    ASSERT_TRUE(CurrentChatForm);
    // The table opened last takes the activation; on a loaded machine the windows' own showing comes later.
    ASSERT_TRUE(WaitFor([this] { return Workspace().Active == wkQuoteTable; }, DisplayWaitMs));
    ASSERT_TRUE(KeyboardSettled());
    const TWorkspace before = Workspace();
    ASSERT_EQ(before.Active, wkQuoteTable);

    Broker->DropLink();
    ASSERT_TRUE(WaitFor([this] { return Station->Session().ReconnectTimer.Enabled(); }, DisplayWaitMs));
    Station->Session().ReconnectTimerTimer();
    ASSERT_TRUE(WaitOnline());
    ExpectWorkspace(before, "reconnected");

    Station->Command("Disconnect")->trigger();
    ASSERT_TRUE(WaitFor([this] { return !Station->Session().IsSocketActive(); }, DisplayWaitMs));
    Station->Command("Connect")->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(PasswordDlg && PasswordDlg->isVisible());
    PasswordDlg->Login->setText(QStringLiteral("other"));
    PasswordDlg->Passw->clear();
    QTest::keyClicks(PasswordDlg->Passw, QStringLiteral("other123"));
    QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
    ASSERT_TRUE(WaitOnline());
    ExpectWorkspace(before, "another account");

    // The chat the user turns to still hands its input box the keyboard.
    Station->MdiArea()->setActiveSubWindow(CurrentChatForm->SubWindow());
    EXPECT_TRUE(WaitFor([] { return CurrentChatForm->EditWin()->hasFocus(); }, DisplayWaitMs));
}

INSTANTIATE_LANGUAGES(SessionChanges);

} // namespace
