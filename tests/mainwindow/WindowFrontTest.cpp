// Windows opened from the menus over a chart, on a terminal logged in to the test broker: each comes to
// the front as the active window and stays there once its menu has closed.
#include "charts/GraphForm.h"
#include "connection/Session.h"
#include "forms/ChildForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 15000;

class WindowFront : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ServeHistory(120);
        // A fresh home as the start script leaves it: the demo's default workspace, a quote table above
        // a chart, opens at the login.
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tool.setProcessEnvironment(env);
        tool.start(QString::fromUtf8(TL_DEMOCONFIG_BIN), {QStringLiteral("--out"), Home.File("DefDesktop.bv")});
        ASSERT_TRUE(tool.waitForFinished(60000)) << tool.errorString().toStdString();
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        QByteArray settings;
        ASSERT_TRUE(ReadFileWhole(Home.File("KL_setup.ini"), settings));
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), settings + "LoadDefDesktop=1\r\n"));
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
