#pragma once
// The terminal logged in to the test broker on a real X display (tests/scripts/real-display.sh): the main
// window shown at 1,280 x 800 as a user has it, in the language of the test's parameter.
#include "display/DialogWatch.h"
#include "display/DisplaySync.h"
#include "mainwindow/support/BrokerStation.h"
#include "support/TestEnv.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "market/QuoteForm.h"
#include "market/SymbTable.h"
#include "platform/Sound.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

constexpr int DisplayWaitMs = 15000;

// "openbox" or "none": the window manager of the display (real-display.sh).
inline QByteArray DisplayWindowManager()
{
    return qgetenv("TL_TEST_WM");
}

class TDisplayStationTest : public TBrokerStationTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        // Run alone, on the offscreen platform, every check here would pass whatever the windows do.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run by tests/scripts/real-display.sh, on an X display";
        Language = GetParam();
        ASSERT_TRUE(StartBroker());
        ASSERT_NO_FATAL_FAILURE(StartStation());
    }

    // The main window shown, placed and active, logged in unless the test logs in itself.
    void StartStation()
    {
        OpenStation();
        Station->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Station.get(), DisplayWaitMs));
        Station->showNormal();
        // The frame's margins are known once the window manager has framed the window: the whole screen is
        // the frame's, not the client area's.
        SettledFrame();
        Station->setGeometry(QRect(QPoint(0, 0), QSize(1280, 800)) - FrameMargins(Station.get()));
        SettledFrame();
        // A window manager activates a new window itself; without one the program asks for it.
        ASSERT_TRUE(ActivateStation());
        if (LogInAtStart) {
            ASSERT_TRUE(LogInAsUser(*Station, DisplayWaitMs));
        }
    }

    bool ActivateStation()
    {
        Station->activateWindow();
        return QTest::qWaitForWindowActive(Station.get(), DisplayWaitMs);
    }

    // The main window's frame once the window manager has settled it: what was asked of it is done, and the
    // frame is the same after another round through the display.
    QRect SettledFrame()
    {
        QRect last;
        (void)WaitFor([&] {
            const bool round = DisplayCaughtUp(DisplayWaitMs);
            const QRect now = Station->frameGeometry();
            const bool same = round && now == last;
            last = now;
            return same;
        }, DisplayWaitMs);
        return last;
    }

    // A quote table of a symbol list of its own, opened and active.
    TQuoteForm* OpenQuoteTable(const AnsiString& name = "Majors")
    {
        TSymbTable* table = Station->SymbTables->Add();
        if (!table)
            return nullptr;
        table->Name = name;
        Station->Forms().OpenForm(wkQuoteTable, true);
        return dynamic_cast<TQuoteForm*>(Station->Forms().FirstForm(wkQuoteTable));
    }

    // False for a test of the login itself: the station starts offline.
    bool LogInAtStart = true;

    // What the window manager's frame adds around a window; nothing without one.
    static QMargins FrameMargins(const QWidget* window)
    {
        const QRect frame = window->frameGeometry(), inner = window->geometry();
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
    }
};

// Window checks that start from the kinds' first sizes and play no sound; both are put back after.
class TQuietDisplayStationTest : public TDisplayStationTest
{
protected:
    void SetUp() override
    {
        SetSoundPlayback(false);
        ResetWindowProps();
        TDisplayStationTest::SetUp();
    }
    void TearDown() override
    {
        TBrokerStationTest::TearDown();
        ResetWindowProps();
        SetSoundPlayback(true);
    }
};

// Dialog checks: the terminal's message boxes really show, no sound plays, and nothing asks on the way out.
class TBoxesDisplayStationTest : public TDisplayStationTest
{
protected:
    void SetUp() override
    {
        SetSoundPlayback(false);
        TDisplayStationTest::SetUp();
        if (HasFatalFailure())
            return;
        Station->MessageBoxHook = nullptr;
    }
    void TearDown() override
    {
        if (Station)
            Station->MessageBoxHook = AnswerWith(QMessageBox::No);
        TBrokerStationTest::TearDown();
        SetSoundPlayback(true);
    }

    // A click on the main window's File reaches it, as the user's click does: its menu opens.
    bool AnswersTheMouse()
    {
        QMenuBar* bar = Station->menuBar();
        if (!bar || bar->actions().isEmpty())
            return false;
        const QPoint at = bar->mapTo(Station.get(), bar->actionGeometry(bar->actions().first()).center());
        QTest::mouseClick(Station->windowHandle(), Qt::LeftButton, {}, at);
        const bool opened = WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, DisplayWaitMs);
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
        return opened;
    }

    // The dialogs are gone, the main window has the keyboard and answers the mouse.
    void ExpectTerminalAnswers()
    {
        EXPECT_TRUE(WaitFor([] { return ShownDialogs().isEmpty(); }, DisplayWaitMs)) << "left: " << WindowTitles(ShownDialogs());
        EXPECT_TRUE(WaitFor([this] { return Station->isActiveWindow(); }, DisplayWaitMs)) << "no keyboard";
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
        EXPECT_TRUE(AnswersTheMouse()) << "a click on File opened nothing";
    }
};

// Both languages: the Russian texts are longer and have laid windows out differently.
#define INSTANTIATE_LANGUAGES(Fixture)                                                                             \
    INSTANTIATE_TEST_SUITE_P(Languages, Fixture, ::testing::Values(0, 1),                                          \
                             [](const ::testing::TestParamInfo<int>& info) {                                       \
                                 return std::string(info.param == 0 ? "English" : "Russian");                     \
                             })
