// The desktop manager on the real main window: pages made, renamed, coloured, moved and deleted, and one
// page's charts exchanged through a desktop file.
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/DesktopManager.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/HotKeyForm.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/UserDesktop.h"
#include "mainwindow/support/BrokerStation.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "texts/HotKeyInfer.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QMessageBox>
#include <QTabBar>
#include <gtest/gtest.h>

#include <memory>

namespace {

class DesktopManager : public TStationTest
{
protected:
    void SetUp() override
    {
        // Written before OpenStation so that the station opens with these settings; a failed
        // ASSERT here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(WriteLanguageSettings());
        OpenStation();
        Dialog = std::make_unique<TDesktopManager>(Station.get());
        // Ask stands in for the message box: it records every text it is shown and returns the
        // canned Answer, so a test can check the wording and choose Yes or No; the int argument is
        // ignored.
        Dialog->Ask = [this](const QString& text, int) {
            Asked.append(text);
            return Answer;
        };
        // AskName stands in for the name prompt: it hands back Name, and an empty Name returns
        // false, which the manager takes as a cancelled prompt.
        Dialog->AskName = [this](const QString&, QString& name) {
            name = Name;
            return !Name.isEmpty();
        };
    }
    void TearDown() override
    {
        // The dialog was built with the station as its argument, so it is destroyed first, while
        // the station still exists.
        Dialog.reset();
        TStationTest::TearDown();
    }
    QTabBar* Tabs() { return Station->Forms().PageTabs(); }

    std::unique_ptr<TDesktopManager> Dialog;
    QStringList Asked;
    // Yes by default, so confirmations go through unless a test sets No.
    int Answer = QMessageBox::Yes;
    QString Name;
};

TEST_F(DesktopManager, PagesAreMadeRenamedMovedAndDeleted)
{
    TUserDesktop& desktop = Station->Desktop();
    ASSERT_EQ(desktop.PageCount(), 1);
    // The page is named by what AskName returns, so each click makes one page with the name set
    // just before it.
    for (const char* name : {"Two", "Three"}) {
        Name = name;
        Dialog->BtnNewClick();
    }
    ASSERT_EQ(desktop.PageCount(), 3);
    EXPECT_EQ(Tabs()->count(), 3);
    // New pages are appended, so the last one made, "Three", is at index 2.
    EXPECT_EQ(Tabs()->tabText(2), "Three");
    EXPECT_EQ(Dialog->List()->count(), 3);

    // Rename and colour act on the list's current row, here page 1, "Two".
    Dialog->List()->setCurrentRow(1);
    Name = "Second";
    Dialog->BtnEditClick();
    EXPECT_EQ(desktop.PageName(1), AnsiString("Second"));
    EXPECT_EQ(Tabs()->tabText(1), "Second");

    // Returning true reports a colour as chosen; the colour is stored as given.
    Dialog->AskColor = [](TColor& color) {
        color = 0x0000FF;
        return true;
    };
    Dialog->BtnColorClick();
    EXPECT_EQ(desktop.PageColor(1), 0x0000FFu);

    // The current page moves up and stays current.
    Station->Forms().SelectPage(2);
    Dialog->List()->setCurrentRow(2);
    // Row 2 ("Three") swaps with row 1 ("Second"); the current index follows the page from 2 to 1,
    // on the desktop and on the tab bar alike.
    Dialog->BtnUpFieldClick();
    EXPECT_EQ(desktop.PageName(1), AnsiString("Three"));
    EXPECT_EQ(desktop.GetCurrent(), 1);
    EXPECT_EQ(Tabs()->currentIndex(), 1);

    // Delete asks; No keeps the page.
    Answer = QMessageBox::No;
    Dialog->BtnDelClick();
    EXPECT_EQ(desktop.PageCount(), 3);
    // The current page as the last one: the new last page becomes current.
    Answer = QMessageBox::Yes;
    Station->Forms().SelectPage(2);
    Dialog->List()->setCurrentRow(2);
    // Page 2 ("Second") is current and is deleted; with two pages left, current falls to 1, the
    // new last page.
    Dialog->BtnDelClick();
    ASSERT_EQ(desktop.PageCount(), 2);
    EXPECT_EQ(desktop.GetCurrent(), 1);
    EXPECT_EQ(Tabs()->currentIndex(), 1);
    // The only page is never deleted.
    Dialog->List()->setCurrentRow(0);
    // The first click deletes page 0 and leaves one page; the second click, on the only page,
    // leaves the count at 1.
    Dialog->BtnDelClick();
    Dialog->List()->setCurrentRow(0);
    Dialog->BtnDelClick();
    EXPECT_EQ(desktop.PageCount(), 1);
}

TEST_F(DesktopManager, TenPagesAtMost)
{
    Name = "p";
    // The desktop starts with one page, so nine clicks reach 10; the last three clicks are
    // refused, and each refusal goes through Ask.
    for (int i = 0; i < 12; ++i)
        Dialog->BtnNewClick();
    EXPECT_EQ(Station->Desktop().PageCount(), 10);
    ASSERT_FALSE(Asked.isEmpty());
    EXPECT_EQ(Asked.back(), "Brinvaldex desktop can not have more than 10 pages");
    // "never.bvp" is never written; whatever the load does with it, the desktop stays at 10 pages.
    Dialog->AskFile = [](bool, const QString&) { return QStringLiteral("never.bvp"); };
    Dialog->BtnLoadClick();
    EXPECT_EQ(Station->Desktop().PageCount(), 10);
}

TEST_F(DesktopManager, DesktopFilesCarryThePageAndItsName)
{
    Name = "Charts";
    Dialog->BtnNewClick();
    // Row 1 is the new "Charts" page; it is the page saved, and its name is what AskFile is
    // offered as the file name.
    Dialog->List()->setCurrentRow(1);
    struct TCase
    {
        const char* Chosen;
        const char* Written;
    } cases[] = {{"charts", "charts.bvp"}, {"CHARTS.BVP", "CHARTS.BVP.bvp"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen);
        Dialog->AskFile = [&](bool save, const QString& proposed) {
            EXPECT_TRUE(save);
            EXPECT_EQ(proposed, "Charts");
            return Home.File(c.Chosen);
        };
        Dialog->BtnSaveClick();
        QByteArray bytes;
        ASSERT_TRUE(ReadFileWhole(Home.File(c.Written), bytes));
        // The file is read back in the order it was written: the config version first, then the
        // page's name.
        TIPString body((AnsiString(bytes)));
        EXPECT_EQ(body.ReadInt(), Station->ConfigVersion);
        EXPECT_EQ(body.ReadString(), AnsiString("Charts"));
    }
    Dialog->AskFile = [&](bool save, const QString&) {
        EXPECT_FALSE(save);
        // This file was written by the first case; loading it appends a third page at the end.
        return Home.File("charts.bvp");
    };
    Dialog->BtnLoadClick();
    ASSERT_EQ(Station->Desktop().PageCount(), 3);
    EXPECT_EQ(Station->Desktop().PageName(2), AnsiString("Charts"));
    EXPECT_EQ(Dialog->List()->count(), 3);
    EXPECT_EQ(Station->Desktop().GetCurrent(), 0); // the new page is not made current
}

TEST_F(DesktopManager, ACutDesktopFileIsRefusedAndTheDesktopStays)
{
    // A page of two windows, the system log (no record of its own) and the browser.
    TIPString page;
    // The page is built by hand in file order: version, name, colour, index of the last window (1,
    // so two windows), then each window's kind and a byte, the browser's four rectangle ints and
    // its address.
    page.AddInt(Station->ConfigVersion);
    page.AddString("Cut page");
    page.AddInt(0x00FF00);
    page.AddInt(1); // last window
    page.AddByte(wkSysLog);
    page.AddByte(0);
    page.AddByte(wkBrowser);
    page.AddByte(0);
    for (int v : {30, 40, 300, 200})
        page.AddInt(v);
    page.AddString("https://broker.example.com/a/long/address");
    const QByteArray bytes = page.Body();
    TIPString name;
    name.AddString("Cut page");
    // The offset falls three bytes before the end of the encoded name, so a file cut there ends
    // inside the name; inName - 2 cuts further into it.
    const qsizetype inName = bytes.indexOf(name.Body()) + name.Body().size() - 3;
    // Above 3, so inName - 2 is still a positive length.
    ASSERT_GT(inName, 3);
    const size_t forms = Station->Forms().Forms().size();
    // Cut inside the last window's rectangle, the address after it then reads as empty.
    TIPString address;
    address.AddString("https://broker.example.com/a/long/address");
    const qsizetype inLast = bytes.indexOf(address.Body()) - 1;
    ASSERT_GT(inLast, inName);
    // Cut inside the page's name, and inside the last window's record.
    for (const qsizetype cut : {inName, inName - 2, inLast}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(WriteFileWhole(Home.File("cut.bvp"), bytes.left(cut)));
        Dialog->AskFile = [&](bool, const QString&) { return Home.File("cut.bvp"); };
        Asked.clear();
        Dialog->BtnLoadClick();
        ASSERT_EQ(Asked.size(), 1);
        EXPECT_TRUE(Asked[0].contains("damaged or cut short")) << Asked[0].toStdString();
        EXPECT_EQ(Station->Desktop().PageCount(), 1);
        EXPECT_EQ(Dialog->List()->count(), 1);
        // Flushes deferred deletions, so any widget queued with deleteLater is gone before the
        // form count is compared with the count taken before the loads.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Station->Forms().Forms().size(), forms);
    }
    // The whole file loads.
    ASSERT_TRUE(WriteFileWhole(Home.File("whole.bvp"), bytes));
    Dialog->AskFile = [&](bool, const QString&) { return Home.File("whole.bvp"); };
    Asked.clear();
    Dialog->BtnLoadClick();
    // The whole file loads without a message and its page is appended at index 1.
    EXPECT_TRUE(Asked.isEmpty());
    ASSERT_EQ(Station->Desktop().PageCount(), 2);
    EXPECT_EQ(Station->Desktop().PageName(1), AnsiString("Cut page"));
}

} // namespace

namespace {

// The main window's dialogs wear the skin: their controls inside it, their title as its caption, and no
// minimise or maximise button.
TEST_F(DesktopManager, TheMainWindowsDialogsWearTheSkin)
{
    // Both hot-key dialogs are built from HotKeyInfer, so it must exist.
    ASSERT_TRUE(HotKeyInfer);
    THotKeyForm list(HotKeyInfer, Station.get());
    THotKeyEditor editor(HotKeyInfer, Station.get());
    for (QDialog* dialog : {static_cast<QDialog*>(Dialog.get()), static_cast<QDialog*>(&list), static_cast<QDialog*>(&editor)}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        TSlimForm* skin = TSlimForm::Of(dialog);
        ASSERT_TRUE(skin);
        // The caption is the window title with one leading space.
        EXPECT_EQ(skin->CaptionLabel->text(), " " + dialog->windowTitle());
        EXPECT_TRUE(skin->BtnMinimize->isHidden());
        EXPECT_TRUE(skin->BtnMaximize->isHidden());
        // findChildren searches the whole tree, so it also returns the buttons of dialogs this one
        // owns; the window() check filters those out.
        const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
        ASSERT_FALSE(buttons.isEmpty());
        for (QPushButton* button : buttons) {
            if (button->window() == dialog) { // not the buttons of a dialog it owns
                EXPECT_TRUE(skin->Client()->isAncestorOf(button));
            }
        }
    }
}

} // namespace
