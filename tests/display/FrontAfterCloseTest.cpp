// On a real display, under openbox and with no window manager: a window or dialog closed over the window the
// user works in gives that window the front and the keyboard back, and the keys typed next reach it. Trading >
// Active Orders, Set Order, Hide left the FX table active and raised, and the next keys went there.
#include "display/DisplayStation.h"
#include "mainwindow/support/FrontAfterClose.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

class FrontAfterCloseOnDisplay : public TQuietDisplayStationTest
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
        ASSERT_NO_FATAL_FAILURE(InstallDemoWorkspace());
        ASSERT_NO_FATAL_FAILURE(StartStation());
        ASSERT_TRUE(WaitFor([this] { return Station->Forms().Forms().size() == 2; }, DisplayWaitMs)) << "the demo workspace";
    }

    // The user's window: Active Orders, opened from its menu and active.
    TChildForm* OpenUsersWindow(int kind)
    {
        Station->Command(kind == wkActiveOrders ? "ActiveOrd" : "OpenPos")->trigger();
        TChildForm* user = Station->Forms().FirstForm(kind);
        if (!user || !WaitFor([&] { return Station->MdiArea()->activeSubWindow() == user->SubWindow(); }, DisplayWaitMs))
            return nullptr;
        return user;
    }

    // A key typed now reaches the window: the main window is the X server's active window and the key event
    // lands on a widget inside `user`.
    void ExpectKeysReach(TChildForm* user)
    {
        ASSERT_TRUE(WaitFor([this] { return Station->isActiveWindow(); }, DisplayWaitMs)) << "the main window lost the keyboard";
        QWidget* target = nullptr;
        QEventFilterRecorder recorder([&target](QObject* o, QEvent* e) {
            if (e->type() == QEvent::KeyPress && o->isWidgetType() && !target)
                target = static_cast<QWidget*>(o);
        });
        qApp->installEventFilter(&recorder);
        QTest::keyClick(Station->windowHandle(), Qt::Key_Shift);
        QApplication::processEvents();
        qApp->removeEventFilter(&recorder);
        ASSERT_NE(target, nullptr) << "the key reached no widget";
        EXPECT_TRUE(target == user->SubWindow() || user->SubWindow()->isAncestorOf(target))
            << "the key went to " << target->metaObject()->className();
    }

    struct QEventFilterRecorder : QObject
    {
        explicit QEventFilterRecorder(std::function<void(QObject*, QEvent*)> f) : F(std::move(f)) {}
        bool eventFilter(QObject* o, QEvent* e) override
        {
            F(o, e);
            return false;
        }
        std::function<void(QObject*, QEvent*)> F;
    };
};

TEST_P(FrontAfterCloseOnDisplay, EveryKindClosedGivesTheFrontAndKeysBack)
{
    TChildForm* first = Station->Forms().FirstForm(wkQuoteTable);
    ASSERT_NE(first, nullptr);
    for (const TFrontCase& c : FrontCases(*Station, *Broker)) {
        for (const bool own : {false, true}) {
            if (own && !c.OwnButton)
                continue;
            SCOPED_TRACE(testing::Message() << c.Name << (own ? ", its own button" : ", its caption's X"));
            TChildForm* user = OpenUsersWindow(c.Kind == wkActiveOrders ? wkOpenPositions : wkActiveOrders);
            ASSERT_NE(user, nullptr);
            ExpectFrontGoesBack(*Station, c, own, user, first, DisplayWaitMs);
            ExpectKeysReach(user);
            Station->Forms().CloseChildForm(user);
            QApplication::processEvents();
        }
    }
}

// The dialogs of the menus, closed as their Cancel does, over the user's window.
TEST_P(FrontAfterCloseOnDisplay, DialogsClosedGiveTheKeyboardBackToTheUsersWindow)
{
    TChildForm* user = OpenUsersWindow(wkActiveOrders);
    ASSERT_NE(user, nullptr);
    for (const char* command : {"About", "Settings1", "HotKeys1", "TableManagerOpen", "SetAlarmFX", "Holydays1",
                                "Bysymbol1"}) {
        SCOPED_TRACE(command);
        QAction* action = Station->Command(command);
        ASSERT_TRUE(action && action->isEnabled());
        const bool came = WhileShown([action] { action->trigger(); },
                                     [](QWidget* dialog) { EXPECT_TRUE(CloseDialog(dialog, DisplayWaitMs)); }, DisplayWaitMs);
        ASSERT_TRUE(came) << "no dialog came";
        ASSERT_TRUE(WaitFor([] { return ShownDialogs().isEmpty(); }, DisplayWaitMs)) << "left: " << WindowTitles(ShownDialogs());
        EXPECT_TRUE(WaitFor([&] { return Station->MdiArea()->activeSubWindow() == user->SubWindow(); }, DisplayWaitMs));
        EXPECT_TRUE(WaitFor([&] { return HoldsKeyboard(Station.get(), user->SubWindow()); }, DisplayWaitMs));
        ExpectKeysReach(user);
    }
}

INSTANTIATE_LANGUAGES(FrontAfterCloseOnDisplay);

} // namespace
