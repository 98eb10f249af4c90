// Windows opened from the menus over a chart, on a terminal logged in to the test broker: each comes to
// the front as the active window and stays there once its menu has closed; its caption alone is drawn active.
#include "charts/GraphForm.h"
#include "connection/Session.h"
#include "forms/ChildForm.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QToolButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int WaitMs = 15000;

class WindowFront : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ServeHistory(120);
        ASSERT_NO_FATAL_FAILURE(InstallDemoWorkspace());
        OpenStation();
        Station->resize(800, 600);
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        Station->show();
    }

    // The workspace's chart, once it shows its bars.
    TGraphForm* WorkspaceChart()
    {
        if (!WaitFor([this] { return Station->Forms().HasFormOfKind(wkChart); }, WaitMs))
            return nullptr;
        auto* chart = dynamic_cast<TGraphForm*>(Station->Forms().FirstForm(wkChart));
        return chart && WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs) ? chart : nullptr;
    }

    // Menu title on the menu bar, then the item in the dropped menu, with the mouse.
    bool ClickMenuItem(const char* menuName, const char* itemName)
    {
        QMenuBar* bar = Station->menuBar();
        auto* menu = Station->findChild<QMenu*>(QString::fromLatin1(menuName));
        QAction* item = Station->Command(itemName);
        if (!menu || !item || !item->isEnabled())
            return false;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        if (!WaitFor([menu] { return menu->isVisible(); }, WaitMs))
            return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        if (!WaitFor([menu] { return !menu->isVisible(); }, WaitMs))
            return false;
        // The main window is the active one again once the menu has let go of the keyboard, as the window
        // system does it; the offscreen platform leaves the closed menu active.
        Station->activateWindow();
        return QTest::qWaitForWindowActive(Station.get());
    }

    QMdiArea* Area() const { return Station->MdiArea(); }
    // The window drawn over all others.
    QMdiSubWindow* TopMost() const
    {
        const QList<QMdiSubWindow*> order = Area()->subWindowList(QMdiArea::StackingOrder);
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if ((*it)->isVisible())
                return *it;
        return nullptr;
    }
};

} // namespace

TEST_F(WindowFront, AWindowOpenedFromItsMenuOverAChartIsTheTopMostActiveOne)
{
    struct TCase
    {
        const char* Menu;
        const char* Item;
        int Kind;
    };
    const TCase cases[] = {
        {"Trading1", "SetOrder", wkSetOrder},      {"Trading1", "ActiveOrd", wkActiveOrders},
        {"Trading1", "OpenPos", wkOpenPositions},  {"Trading1", "OrdStat", wkOrderStats},
        {"Trading1", "TradesStat", wkTrades},      {"Trading1", "BalanceStat", wkAccountOps},
        {"Trading1", "TradeReport", wkTradeReport}, {"Services2", "ViewAlarms", wkAlarms},
        {"Services2", "NewsItem", wkNewsManager},  {"Services2", "ChatItem", wkTraderChat},
        {"Services2", "ChatLogItem", wkChatLog},   {"Services2", "SlimBrowser", wkBrowser},
    };
    TGraphForm* chart = WorkspaceChart();
    ASSERT_NE(chart, nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Item);
        // The chart is the active window before every command, as a user works in it between them.
        if (Area()->activeSubWindow() != chart->SubWindow())
            QTest::mouseClick(chart->Edit1, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([this, chart] { return Area()->activeSubWindow() == chart->SubWindow(); }, WaitMs));
        ASSERT_TRUE(ClickMenuItem(c.Menu, c.Item));
        TChildForm* form = Station->Forms().FirstForm(c.Kind);
        ASSERT_NE(form, nullptr);
        ASSERT_NE(form->SubWindow(), nullptr);
        EXPECT_TRUE(form->Frame()->isVisible());
        EXPECT_EQ(Area()->activeSubWindow(), form->SubWindow());
        EXPECT_EQ(TopMost(), form->SubWindow());
    }
}

// Opened while the chart is maximised, a window opens maximised in its place, as MDI windows do: it
// fills the desktop with the system caption, its buttons and the program's icon on the menu bar, and
// gets its own caption back when restored. It once showed as a strip without caption or buttons.
TEST_F(WindowFront, AWindowOpenedBesideAMaximisedChartOpensMaximisedWithItsCaption)
{
    TGraphForm* chart = WorkspaceChart();
    ASSERT_NE(chart, nullptr);
    TSlimForm* chartSkin = TSlimForm::Of(chart);
    ASSERT_NE(chartSkin, nullptr);
    QTest::mouseClick(chartSkin->BtnMaximize, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([chart] { return chart->SubWindow()->isMaximized(); }, WaitMs));
    ASSERT_FALSE(Station->windowIcon().isNull());
    QMenuBar* bar = Station->menuBar();
    for (const auto& [item, kind] : {std::pair{"OpenPos", int(wkOpenPositions)}, std::pair{"ActiveOrd", int(wkActiveOrders)}}) {
        SCOPED_TRACE(item);
        ASSERT_TRUE(ClickMenuItem("Trading1", item));
        TChildForm* form = Station->Forms().FirstForm(kind);
        ASSERT_NE(form, nullptr);
        QMdiSubWindow* sub = form->SubWindow();
        ASSERT_NE(sub, nullptr);
        TSlimForm* skin = TSlimForm::Of(form);
        ASSERT_NE(skin, nullptr);
        ASSERT_TRUE(WaitFor([skin] { return skin->TitleState() == 2; }, WaitMs));
        EXPECT_EQ(Area()->activeSubWindow(), sub);
        EXPECT_TRUE(sub->isMaximized());
        EXPECT_EQ(sub->geometry(), Area()->viewport()->rect());
        EXPECT_TRUE(skin->SystemCaption());
        EXPECT_FALSE(skin->CaptionLabel->isVisible());
        // The restore and close buttons and the window's icon stand on the menu bar.
        QWidget* buttons = bar->cornerWidget(Qt::TopRightCorner);
        QWidget* icon = bar->cornerWidget(Qt::TopLeftCorner);
        ASSERT_NE(buttons, nullptr);
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(buttons->isVisible());
        // The program's icon, not the style's logo that stands in for a window without one.
        const QSize size = icon->size();
        const QImage shown = icon->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage logo = sub->style()->standardIcon(QStyle::SP_TitleBarMenuButton, nullptr, sub).pixmap(size).toImage();
        EXPECT_EQ(sub->windowIcon().cacheKey(), Station->windowIcon().cacheKey());
        EXPECT_NE(shown, logo.convertToFormat(QImage::Format_ARGB32));
    }
    // Restored, the window shows the skin's caption and buttons again.
    TChildForm* orders = Station->Forms().FirstForm(wkActiveOrders);
    orders->SubWindow()->showNormal();
    TSlimForm* skin = TSlimForm::Of(orders);
    ASSERT_TRUE(WaitFor([skin] { return skin->TitleState() == 1; }, WaitMs));
    EXPECT_TRUE(skin->CaptionLabel->isVisible());
    EXPECT_TRUE(skin->BtnClose->isVisible());
    EXPECT_GT(orders->SubWindow()->height(), skin->CaptionLabel->height() * 3);
}

// The captions show which window the user works in: exactly the MDI area's active window is drawn active,
// after a command opens a window and after a chart's dialog closes into no active window (X11 without a
// window manager). Every window once took the main window's activation as its own: after Set Order the
// table, the chart and the ticket were all drawn active, and after the Indicator Manager none was.
TEST_F(WindowFront, ExactlyTheActiveWindowsCaptionIsDrawnActive)
{
    TGraphForm* chart = WorkspaceChart();
    ASSERT_NE(chart, nullptr);
    // The skinned windows whose caption is drawn active: MDI windows and windows of their own.
    const auto activeCaptions = [] {
        std::vector<QWidget*> active;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* skin = qobject_cast<TSlimForm*>(w); skin && skin->isVisible() && skin->CaptionColor() == clNavy)
                active.push_back(skin->OwnerWindow());
        return active;
    };
    const auto chartActive = [&] {
        QTest::mouseClick(chart->Edit1, Qt::LeftButton);
        return WaitFor([&] { return Area()->activeSubWindow() == chart->SubWindow(); }, WaitMs);
    };
    ASSERT_TRUE(chartActive());
    EXPECT_EQ(activeCaptions(), std::vector<QWidget*> {chart->SubWindow()});

    // Trading > Set Order: the ticket is the active window.
    ASSERT_TRUE(ClickMenuItem("Trading1", "SetOrder"));
    TChildForm* ticket = Station->Forms().FirstForm(wkSetOrder);
    ASSERT_NE(ticket, nullptr);
    ASSERT_EQ(Area()->activeSubWindow(), ticket->SubWindow());
    EXPECT_EQ(activeCaptions(), std::vector<QWidget*> {ticket->SubWindow()});

    // The chart's Indicator Manager: its own caption is the active one while it shows; closed, it leaves
    // no window active, and the chart is the user's window again.
    ASSERT_TRUE(chartActive());
    TStationChartHost& host = Station->Charts();
    host.PopupMenuChartPopup();
    QAction* indicators = host.PopupMenuChart()->findChild<QAction*>(QStringLiteral("Indicators1"));
    ASSERT_NE(indicators, nullptr);
    ASSERT_TRUE(indicators->isEnabled());
    // It runs its own loop: looked at and closed from inside it.
    QPointer<QWidget> manager;
    std::vector<QWidget*> whileShown;
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* active = QApplication::activeWindow();
        if (!active || active == Station.get() || manager)
            return;
        manager = active;
        whileShown = activeCaptions();
        active->close();
    });
    look.start();
    indicators->trigger();
    ASSERT_TRUE(WaitFor([&] { return manager && !manager->isVisible(); }, WaitMs));
    look.stop();
    QApplication::processEvents();
    EXPECT_EQ(whileShown, std::vector<QWidget*> {manager.data()});
    EXPECT_EQ(ActiveGraphForm, chart);
    EXPECT_EQ(activeCaptions(), std::vector<QWidget*> {chart->SubWindow()});

    // The main window activated again (a window manager does it) keeps exactly that one.
    Station->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Station.get()));
    EXPECT_EQ(activeCaptions(), std::vector<QWidget*> {chart->SubWindow()});
}
