// The main window minimised and restored by the window manager while a dialog or a box is up: whatever was up
// comes back in front of it with the keyboard, and the terminal answers the mouse again once it is answered.
// A skinned dialog lost its window at the minimise (the skin put the window manager's frame on it, which makes
// a new window): it never came back, and no click reached the terminal until a restart.
#include "charts/GraphForm.h"
#include "display/DialogWatch.h"
#include "display/DisplayStation.h"
#include "forms/PropForm.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/DesktopManager.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "market/QuoteForm.h"
#include "market/SymbTable.h"
#include "platform/Sound.h"

#include <QAction>
#include <QMenuBar>
#include <QMessageBox>

namespace {

class MinimisedDialogs : public TBoxesDisplayStationTest
{
protected:
    void SetUp() override
    {
        if (!display_sync::HasWindowManager())
            GTEST_SKIP() << "only a window manager minimises a window";
        TBoxesDisplayStationTest::SetUp();
    }

    // The window manager's state of `window` is `state` once the display has caught up.
    static bool InState(const QWidget* window, int state)
    {
        return WaitFor([&] { return DisplayRound().has_value() && XWindowState(window) == state; }, DisplayWaitMs);
    }

    // The main window minimised by its caption's button and brought back by a task bar: each window of `up` (the
    // front one last) goes along and comes back, in front, the front one with the keyboard; Qt holds none as
    // minimised, and no window of the window manager's offers to minimise one of them.
    void MinimiseAndRestore(const QWidgetList& up)
    {
        ASSERT_FALSE(up.isEmpty());
        QWidget* front = up.last();
        ASSERT_TRUE(SeeDialog(front, DisplayWaitMs).Active) << "the keyboard is not in " << WindowTitles({front});
        MinimiseByWindowManager(Station.get());
        ASSERT_TRUE(InState(Station.get(), 3)) << "the main window was not minimised";
        for (QWidget* w : up)
            EXPECT_TRUE(InState(w, 3)) << WindowTitles({w}) << " did not go along";
        ActivateByWindowManager(Station.get());
        ASSERT_TRUE(InState(Station.get(), 1)) << "the main window did not come back";
        for (QWidget* w : up) {
            SCOPED_TRACE(WindowTitles({w}));
            EXPECT_TRUE(InState(w, 1)) << "not back";
            EXPECT_TRUE(w->isVisible() && !w->isMinimized()) << "Qt holds it hidden or minimised";
            EXPECT_FALSE(FrameOffersMinimise(w)) << "the window manager's frame offers a minimise";
        }
        const TDialogSeen seen = SeeDialog(front, DisplayWaitMs);
        EXPECT_TRUE(seen.InFront) << "covered by " << WindowTitles(WindowsOver(front));
        EXPECT_TRUE(seen.Active) << "the keyboard goes to "
                                 << (QApplication::activeWindow() ? WindowTitles({QApplication::activeWindow()}) : "nothing");
    }

    void OpenDesktopManager()
    {
        auto* edit = Station->findChild<QAction*>(QStringLiteral("EditDesktop1"));
        ASSERT_TRUE(edit && edit->isEnabled());
        edit->trigger();
    }
};

// Services > Hot Keys: a dialog in the skin.
TEST_P(MinimisedDialogs, SkinnedDialogComesBackWithTheMainWindow)
{
    QAction* hotKeys = Station->Command("HotKeys1");
    ASSERT_TRUE(hotKeys && hotKeys->isEnabled());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const bool came = WhileShown([hotKeys] { hotKeys->trigger(); },
                                     [&](QWidget* dialog) {
                                         MinimiseAndRestore({dialog});
                                         EXPECT_TRUE(CloseDialog(dialog, DisplayWaitMs));
                                     },
                                     DisplayWaitMs);
        EXPECT_TRUE(came) << "the hot key manager did not open";
        ExpectTerminalAnswers();
    }
}

// The page tabs' popup > Edit Desktop, with "Verify" (Delete) and the page name box (New) over it.
TEST_P(MinimisedDialogs, DialogWithABoxComesBackWithTheMainWindow)
{
    const bool came = WhileShown(
        [this] { OpenDesktopManager(); },
        [&](QWidget* outer) {
            auto* manager = dynamic_cast<TDesktopManager*>(outer);
            ASSERT_TRUE(manager);
            MinimiseAndRestore({manager});
            const std::vector<std::pair<const char*, std::function<void()>>> boxes = {
                {"Verify", [manager] { manager->BtnDelClick(); }},
                {"the name box", [manager] { manager->BtnNewClick(); }}};
            for (const auto& [what, open] : boxes) {
                SCOPED_TRACE(what);
                const bool shown = WhileShown(open,
                                              [&](QWidget* box) {
                                                  MinimiseAndRestore({manager, box});
                                                  EXPECT_TRUE(CloseDialog(box, DisplayWaitMs));
                                              },
                                              DisplayWaitMs);
                EXPECT_TRUE(shown) << "nothing opened";
                EXPECT_TRUE(WaitFor([manager] { return manager->isActiveWindow(); }, DisplayWaitMs))
                    << "the manager has not the keyboard again";
            }
            EXPECT_TRUE(CloseDialog(manager, DisplayWaitMs));
        },
        DisplayWaitMs);
    EXPECT_TRUE(came) << "the manager did not open";
    ExpectTerminalAnswers();
}

// A message box straight over the main window.
TEST_P(MinimisedDialogs, MessageBoxComesBackWithTheMainWindow)
{
    const bool came = WhileShown(
        [this] {
            Station->MessageBox(Station->Text(355, "Please restart the program to apply new settings."),
                                Station->Text(354, "Information"), QMessageBox::Information, QMessageBox::Ok);
        },
        [&](QWidget* box) {
            MinimiseAndRestore({box});
            EXPECT_TRUE(CloseDialog(box, DisplayWaitMs));
        },
        DisplayWaitMs);
    EXPECT_TRUE(came) << "the box did not open";
    ExpectTerminalAnswers();
}

// Qt's own dialogs: the font and colour dialogs of a quote table's display properties, and the file dialog of
// the desktop manager's Load.
TEST_P(MinimisedDialogs, QtDialogsComeBackWithTheMainWindow)
{
    TQuoteForm* quotes = OpenQuoteTable();
    ASSERT_TRUE(quotes);
    const bool came = WhileShown(
        [quotes] { quotes->Properties2Click(); },
        [&](QWidget* outer) {
            auto* props = dynamic_cast<TPropForm*>(outer);
            ASSERT_TRUE(props);
            for (const bool font : {true, false}) {
                SCOPED_TRACE(font ? "the font dialog" : "the colour dialog");
                const bool shown = WhileShown(
                    [props, font] { font ? props->BtnChangeFontClick() : props->BtnChangeColorClick(); },
                    [&](QWidget* dialog) {
                        MinimiseAndRestore({props, dialog});
                        EXPECT_TRUE(CloseDialog(dialog, DisplayWaitMs));
                    },
                    DisplayWaitMs);
                EXPECT_TRUE(shown) << "nothing opened";
            }
            EXPECT_TRUE(CloseDialog(props, DisplayWaitMs));
        },
        DisplayWaitMs);
    EXPECT_TRUE(came) << "the properties did not open";
    ExpectTerminalAnswers();

    const bool loaded = WhileShown(
        [this] { OpenDesktopManager(); },
        [&](QWidget* outer) {
            auto* manager = dynamic_cast<TDesktopManager*>(outer);
            ASSERT_TRUE(manager);
            const bool shown = WhileShown([manager] { manager->BtnLoadClick(); },
                                          [&](QWidget* files) {
                                              MinimiseAndRestore({manager, files});
                                              EXPECT_TRUE(CloseDialog(files, DisplayWaitMs));
                                          },
                                          DisplayWaitMs);
            EXPECT_TRUE(shown) << "the file dialog did not open";
            EXPECT_TRUE(CloseDialog(manager, DisplayWaitMs));
        },
        DisplayWaitMs);
    EXPECT_TRUE(loaded) << "the manager did not open";
    ExpectTerminalAnswers();
}

// A chart's print dialog and its picture's file dialog, which keep the chart's window waiting.
TEST_P(MinimisedDialogs, ChartPrintAndPictureDialogsComeBackWithTheMainWindow)
{
    ServeHistory(80);
    TGraphForm* chart = Station->Charts().OpenChart(1, "EURUSD", itH1);
    ASSERT_TRUE(chart);
    ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, DisplayWaitMs));
    const std::vector<std::pair<const char*, std::function<void()>>> dialogs = {
        {"the print dialog", [this, chart] { Station->Charts().PrintChart(*chart); }},
        {"the picture's file dialog", [this, chart] { Station->Charts().ExportBitmap(*chart); }}};
    for (const auto& [what, open] : dialogs) {
        SCOPED_TRACE(what);
        const bool came = WhileShown(open,
                                     [&](QWidget* dialog) {
                                         EXPECT_TRUE(dialog->isModal());
                                         MinimiseAndRestore({dialog});
                                         EXPECT_TRUE(CloseDialog(dialog, DisplayWaitMs));
                                     },
                                     DisplayWaitMs);
        EXPECT_TRUE(came) << "nothing opened";
        ExpectTerminalAnswers();
    }
}

INSTANTIATE_LANGUAGES(MinimisedDialogs);

} // namespace
