// Where windows open, as a new user meets them: the main window of a fresh home filling a 1280 x 800
// screen, and every window kind opened in a desktop of 800 x 600 inside the free area and in front.

#include "charts/GraphForm.h"
#include "connection/Session.h"
#include "forms/ChildForm.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/Album.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/TestBroker.h"
#include "trading/AccountOpManager.h"
#include "trading/PosManager.h"
#include "trading/TradeManager.h"
#include "support/TestEnv.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int WaitMs = 15000;

TEST(WindowPlacement, TheMainWindowOfAFreshHomeTakesTheScreensFreeArea)
{
    TTempHome home;
    ResetWindowProps();
    TQuoteStation station(home.Path());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1280, 800));
    EXPECT_EQ(QRect(station.pos(), station.size()), screen)
        << station.x() << "," << station.y() << " " << station.width() << "x" << station.height();
}

class WindowPlacementOnline : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ResetWindowProps();
        OpenStation();
        Station->showNormal();
        QApplication::processEvents();
        Station->resize(800, 600);
        Station->move(0, 0);
        QApplication::processEvents();
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        // The trades and account operations come with the loader's steps.
        TSession& s = Station->Session();
        s.LoadingTimer.Tag = 7;
        for (int i = 0; i < 3; ++i)
            s.LoadingTimerTimer();
        ASSERT_TRUE(WaitFor([] { return TradeManager->LastIndex >= 0 && AccountOpManager->LastIndex >= 0; }, WaitMs));
    }

};

TEST_F(WindowPlacementOnline, EveryWindowOpensInsideAnEightHundredPixelDesktopInFront)
{
    QMdiArea* area = Station->findChild<QMdiArea*>();
    ASSERT_TRUE(area);
    const QRect desktop = area->viewport()->rect();
    ASSERT_LE(desktop.width(), 800);
    TFormRegistry& forms = Station->Forms();
    int opened = 0;
    for (int kind : {int(wkTrades), int(wkOrderStats), int(wkAccountOps), int(wkOpenPositions), int(wkActiveOrders),
                     int(wkAlarms), int(wkQuoteTable), int(wkSysLog), int(wkChart), int(wkNewsManager)}) {
        SCOPED_TRACE(kind);
        if (!forms.HasFormOfKind(kind) && !forms.OpenForm(kind, true))
            continue;
        TChildForm* form = forms.FirstForm(kind);
        ASSERT_TRUE(form);
        form->ShowFrame();
        QApplication::processEvents();
        ++opened;
        QWidget* frame = form->Frame();
        EXPECT_TRUE(desktop.contains(frame->geometry()))
            << frame->x() << "," << frame->y() << " " << frame->width() << "x" << frame->height();
        EXPECT_EQ(area->activeSubWindow(), frame);
    }
    EXPECT_GE(opened, 8);
    // Tiling keeps each window at no less than the size its skin lets the user give it.
    ASSERT_TRUE(forms.OpenForm(wkSetOrder, true));
    Station->ArrangeWindows(0);
    QApplication::processEvents();
    int limited = 0;
    for (TChildForm* form : forms.Forms()) {
        const TSlimForm* skin = form->findChild<TSlimForm*>();
        if (!skin || !form->Frame()->isVisible())
            continue;
        SCOPED_TRACE(int(form->Tag));
        limited += skin->Constraints().MinWidth > 0;
        EXPECT_GE(form->Frame()->width(), skin->Constraints().MinWidth);
        EXPECT_GE(form->Frame()->height(), skin->Constraints().MinHeight);
    }
    EXPECT_GE(limited, 1) << "the order ticket has a minimum size";
    // Windows too large for their slot push the next ones on, and the desktop scrolls to them: none covers
    // another.
    const QStringList covers = AlbumCoverFaults(area, true);
    EXPECT_TRUE(covers.isEmpty()) << covers.join(QStringLiteral("\n")).toStdString();
}

// Active Orders and Open Positions open at the same place and size: the second one moves on by a cascade
// step, inside the desktop, and leaves the first one's caption in sight.
TEST_F(WindowPlacementOnline, AWindowOpenedOnAnotherOfItsSizeMovesOnByACascadeStep)
{
    QMdiArea* area = Station->findChild<QMdiArea*>();
    ASSERT_TRUE(area);
    TFormRegistry& forms = Station->Forms();
    ASSERT_TRUE(forms.OpenForm(wkOpenPositions, true));
    ASSERT_TRUE(forms.OpenForm(wkActiveOrders, true));
    QApplication::processEvents();
    const QRect positions = forms.FirstForm(wkOpenPositions)->Frame()->geometry();
    const QRect orders = forms.FirstForm(wkActiveOrders)->Frame()->geometry();
    EXPECT_NE(positions.topLeft(), orders.topLeft());
    EXPECT_TRUE(area->viewport()->rect().contains(orders));
    const QStringList covers = AlbumCoverFaults(area, false);
    EXPECT_TRUE(covers.isEmpty()) << covers.join(QStringLiteral("\n")).toStdString();
}

// A chart opened from the menu shows its bars and caption: its designed size, as much of it as the desktop
// has room for, not the skin's smallest.
TEST_F(WindowPlacementOnline, AChartOpensAtItsDesignedSizeInsideTheDesktop)
{
    QMdiArea* area = Station->findChild<QMdiArea*>();
    ASSERT_TRUE(area);
    const QSize room = area->viewport()->size();
    TGraphForm* chart = Station->Charts().OpenChart(1, "EURUSD", itH1);
    ASSERT_TRUE(chart);
    QApplication::processEvents();
    const QWidget* frame = chart->Frame();
    EXPECT_GE(frame->width(), std::min(560, room.width())) << frame->width() << "x" << frame->height();
    EXPECT_GE(frame->height(), std::min(380, room.height())) << frame->width() << "x" << frame->height();
    EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(frame->geometry()));
}

// The demo account's balance reaches the terminal with the login, before any order is filled.
TEST_F(WindowPlacementOnline, TheBalanceArrivesWithTheLogin)
{
    ASSERT_TRUE(PosManager);
    EXPECT_TRUE(WaitFor([] { return PosManager->Balance == 100000 * CurrencyScale; }, WaitMs));
}

} // namespace
