// Where windows open, as a new user meets them: the main window of a fresh home filling a 1280 x 800
// screen, and every window kind opened in a desktop of 800 x 600 inside the free area and in front.

#include "charts/GraphForm.h"
#include "connection/Session.h"
#include "forms/ChildForm.h"
#include "forms/GridForm.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/Album.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/DataRouter.h"
#include "market/OptionForm.h"
#include "market/OptionManager.h"
#include "mainwindow/support/BrokerStation.h"
#include "platform/Codepage.h"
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
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QLabel>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

constexpr int WaitMs = 15000;

std::string Place(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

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

// The windows a trader keeps open, tiled in a desktop of 1024 pixels: the columns share the width by what
// their windows need, so the traders' chat and the alarms fit beside the positions and the log.
TEST_F(WindowPlacementOnline, TilingFitsEveryWindowInsideTheDesktopWhenTheirMinimumsAllow)
{
    Station->resize(1024, 700);
    QApplication::processEvents();
    QMdiArea* area = Station->MdiArea();
    ASSERT_TRUE(area);
    TFormRegistry& forms = Station->Forms();
    for (int kind : {int(wkSysLog), int(wkOpenPositions), int(wkAlarms), int(wkTraderChat)})
        ASSERT_TRUE(forms.HasFormOfKind(kind) || forms.OpenForm(kind, true)) << kind;
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Station->ArrangeWindows(mode);
        QApplication::processEvents();
        const QRect desktop = area->viewport()->rect();
        int needed = 0;
        for (TChildForm* form : forms.Forms()) {
            const TSlimForm* skin = TSlimForm::Of(form);
            ASSERT_TRUE(skin);
            const QRect frame = form->Frame()->geometry();
            SCOPED_TRACE(AlbumWidgetName(form).toStdString());
            EXPECT_TRUE(desktop.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                                 << frame.height() << " in " << desktop.width() << "x" << desktop.height();
            EXPECT_GE(frame.width(), skin->Constraints().MinWidth);
            EXPECT_GE(frame.height(), skin->Constraints().MinHeight);
            needed = std::max(needed, skin->Constraints().MinWidth);
        }
        EXPECT_GT(2 * needed, desktop.width() - 10) << "the minimums rule out an even split";
        const QStringList covers = AlbumCoverFaults(area, true);
        EXPECT_TRUE(covers.isEmpty()) << covers.join(QStringLiteral("\n")).toStdString();
    }
}

// Tiled among many windows, the trade report keeps its period and dates whole: "W", "14" and "15" were all
// that a crowded tile left of them.
TEST_F(WindowPlacementOnline, TilingLeavesTheTradeReportsPeriodAndDatesWhole)
{
    Station->resize(1024, 700);
    QApplication::processEvents();
    TFormRegistry& forms = Station->Forms();
    for (int kind : {int(wkTradeReport), int(wkTrades), int(wkOrderStats), int(wkAccountOps), int(wkOpenPositions),
                     int(wkActiveOrders), int(wkAlarms), int(wkTraderChat), int(wkNewsManager), int(wkSysLog),
                     int(wkSetOrder)})
        ASSERT_TRUE(forms.HasFormOfKind(kind) || forms.OpenForm(kind, true)) << kind;
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Station->ArrangeWindows(mode);
        QApplication::processEvents();
        TChildForm* report = forms.FirstForm(wkTradeReport);
        ASSERT_TRUE(report);
        QWidget* frame = report->Frame();
        for (const char* name : {"CBPeriod", "DateTimePicker1", "DateTimePicker2"}) {
            SCOPED_TRACE(name);
            auto* box = report->findChild<QWidget*>(QLatin1String(name));
            ASSERT_TRUE(box);
            EXPECT_GE(box->width(), box->minimumSizeHint().width());
            EXPECT_TRUE(frame->rect().contains(QRect(box->mapTo(frame, QPoint(0, 0)), box->size())));
        }
    }
}

// Many windows tiled in 800 pixels run past the desktop's edge; saved while the user looks at the far end
// and read back after a restart, every window stands where it stood, none pulled onto a neighbour. A
// window saved far from the desktop (on a larger screen) comes into a free place of it.
TEST_F(WindowPlacementOnline, ASavedLayoutComesBackAsSaved)
{
    TFormRegistry* forms = &Station->Forms();
    // Not the system log: its window keeps no place in a configuration.
    const QList<int> kinds {int(wkTrades), int(wkOrderStats), int(wkAccountOps), int(wkOpenPositions),
                            int(wkActiveOrders), int(wkAlarms), int(wkTraderChat), int(wkNewsManager), int(wkSetOrder)};
    for (int kind : kinds)
        ASSERT_TRUE(forms->HasFormOfKind(kind) || forms->OpenForm(kind, true)) << kind;
    Station->ArrangeWindows(0);
    QApplication::processEvents();
    QMdiArea* area = Station->MdiArea();
    ASSERT_TRUE(area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible())
        << "the tiled windows fit the desktop: nothing lies past its edge";
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QApplication::processEvents();
    std::map<int, QRect> saved;
    for (int kind : kinds)
        saved[kind] = forms->FirstForm(kind)->NormalRect();
    const QString file = Home.File("tiled.bv");
    ASSERT_TRUE(Station->SaveConfig(QtToAnsi(file)));

    Station.reset();
    OpenStation();
    Station->showNormal();
    Station->resize(800, 600);
    Station->move(0, 0);
    QApplication::processEvents();
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(file)));
    QApplication::processEvents();
    forms = &Station->Forms();
    area = Station->MdiArea();
    for (int kind : kinds) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(forms->FirstForm(kind));
        EXPECT_EQ(Place(forms->FirstForm(kind)->Frame()->geometry()), Place(saved[kind]));
    }
    QStringList covers = AlbumCoverFaults(area, true);
    EXPECT_TRUE(covers.isEmpty()) << covers.join(QStringLiteral("\n")).toStdString();

    // One window far past the others, as a page saved on a larger screen puts it.
    for (int kind : kinds)
        if (kind != wkAlarms && kind != wkOpenPositions)
            forms->CloseChildForm(forms->FirstForm(kind));
    QApplication::processEvents();
    forms->FirstForm(wkOpenPositions)->SetNormalRect(QRect(3, 0, 300, 200));
    TChildForm* far = forms->FirstForm(wkAlarms);
    far->SetNormalRect(QRect(3000, 2000, 300, 200));
    ASSERT_TRUE(Station->SaveConfig(QtToAnsi(file)));
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(file)));
    QApplication::processEvents();
    far = Station->Forms().FirstForm(wkAlarms);
    ASSERT_TRUE(far);
    const QRect place = far->Frame()->geometry();
    EXPECT_TRUE(area->viewport()->rect().contains(place)) << place.x() << "," << place.y();
    covers = AlbumCoverFaults(area, true);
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

// On a 1,024 x 768 screen the default workspace (the FX table above a chart as wide as the desktop) leaves
// room right of the table: Open Positions opened at the top left across the whole width, over the table,
// then in a room beside the table that showed only "…: 100 000.00" of its labels. It goes into free room
// only where the room shows its columns and its five panels' labels whole (a window of the table's size
// stands for the table here); a narrower room, or none, leaves it at its designed size in front, inside
// the desktop, its labels whole wherever the desktop is that wide.
TEST_F(WindowPlacementOnline, OpenPositionsOpensBesideTheWindowsWhereTheDesktopHasRoom)
{
    TFormRegistry& forms = Station->Forms();
    ASSERT_TRUE(forms.HasFormOfKind(wkAlarms) || forms.OpenForm(wkAlarms, true));
    TChildForm* chart = Station->Charts().OpenChart(1, "EURUSD", itH1);
    ASSERT_TRUE(chart);
    QWidget* table = forms.FirstForm(wkAlarms)->Frame();
    const struct
    {
        const char* Name;
        int MainWidth;
        int RoomWidth; // beside the table; 0: the table takes all but 100 pixels and is 300 high
        bool Room, LabelsWhole;
        QSize Kept = {}; // the size its last window was closed at; none: the kind keeps no size
    } cases[] = {
        {"room right of the table that shows its columns and labels", 1900, 1300, true, true},
        {"room right of the table narrower than its columns", 1024, 800, false, true},
        {"room right of the table narrower than its labels", 1024, 450, false, true},
        {"room right of the table narrower than its skin", 1024, 250, false, true},
        {"no room", 1024, 0, false, true},
        {"a desktop narrower than its labels", 560, 400, false, false},
        {"a kept size wider than the room comes back whole", 1024, 450, false, true, QSize(700, 260)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WindowProps()[wkOpenPositions].Width = 0;
        WindowProps()[wkOpenPositions].Height = 0;
        if (c.Kept.isValid()) {
            ASSERT_TRUE(forms.OpenForm(wkOpenPositions, true));
            TChildForm* last = forms.FirstForm(wkOpenPositions);
            last->Frame()->setGeometry(QRect(QPoint(0, 0), c.Kept));
            QApplication::processEvents();
            forms.CloseChildForm(last);
            QApplication::processEvents();
        }
        Station->resize(c.MainWidth, 700);
        QApplication::processEvents();
        const QRect desktop = Station->MdiArea()->viewport()->rect();
        const QRect tableRect = c.RoomWidth > 0 ? QRect(0, 0, desktop.width() - c.RoomWidth, 190)
                                                : QRect(0, 0, desktop.width() - 100, 300);
        table->setGeometry(tableRect);
        const int below = tableRect.bottom() + 1 + (c.RoomWidth > 0 ? 15 : 0);
        chart->Frame()->setGeometry(QRect(0, below, desktop.width(), desktop.height() - below));
        ASSERT_TRUE(forms.OpenForm(wkOpenPositions, true));
        QApplication::processEvents();
        auto* form = dynamic_cast<TGridForm*>(forms.FirstForm(wkOpenPositions));
        ASSERT_TRUE(form);
        QWidget* positions = form->Frame();
        const QRect place = positions->geometry();
        EXPECT_TRUE(desktop.contains(place)) << Place(place);
        EXPECT_EQ(!place.intersects(table->geometry()) && !place.intersects(chart->Frame()->geometry()), c.Room)
            << Place(place);
        EXPECT_GE(place.width(), positions->minimumWidth());
        EXPECT_GE(place.height(), positions->minimumHeight());
        bool whole = true;
        for (int panel = 0; panel < 5; ++panel)
            whole = whole && !form->StatusTextCut(panel);
        EXPECT_EQ(whole, c.LabelsWhole) << Place(place);
        if (c.Kept.isValid()) {
            EXPECT_EQ(place.size(), c.Kept) << Place(place);
        }
        forms.CloseChildForm(form);
        QApplication::processEvents();
    }
}

// The traders' chat came back 581 x 398 instead of the 581 x 421 it was closed at: another window stood where
// it had been, and it was shrunk into the room beside that one. A size the user left comes back to the
// pixel: in a free place of that size where the desktop has one, else where it opens, in front.
TEST_F(WindowPlacementOnline, AWindowComesBackAtItsSizeWhereAnotherNowStands)
{
    Station->resize(1024, 700);
    QApplication::processEvents();
    QMdiArea* area = Station->MdiArea();
    const QRect desktop = area->viewport()->rect();
    TFormRegistry& forms = Station->Forms();
    ASSERT_TRUE(forms.HasFormOfKind(wkAlarms) || forms.OpenForm(wkAlarms, true));
    QWidget* table = forms.FirstForm(wkAlarms)->Frame();
    const QSize closedAt(581, 421);
    for (int kind : {int(wkTraderChat), int(wkOpenPositions), int(wkSysLog)}) {
        for (const bool room : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (room ? ", room beside" : ", no room"));
            table->setGeometry(desktop.width() - 200, 0, 200, 200);
            ASSERT_TRUE(forms.OpenForm(kind, true));
            TChildForm* form = forms.FirstForm(kind);
            form->Frame()->setGeometry(QRect(QPoint(0, 0), closedAt));
            QApplication::processEvents();
            ASSERT_EQ(form->Frame()->size(), closedAt);
            forms.CloseChildForm(form);
            QApplication::processEvents();

            // The table now stands where it was, as high as the desktop; the room beside it is a little
            // wider, or a little narrower, than the window.
            const int beside = closedAt.width() + (room ? 20 : -20);
            table->setGeometry(0, 0, desktop.width() - beside, desktop.height());
            ASSERT_TRUE(forms.OpenForm(kind, true));
            form = forms.FirstForm(kind);
            QApplication::processEvents();
            const QRect place = form->Frame()->geometry();
            EXPECT_EQ(place.size(), closedAt) << Place(place);
            EXPECT_TRUE(desktop.contains(place)) << Place(place);
            EXPECT_EQ(!place.intersects(table->geometry()), room) << Place(place);
            EXPECT_EQ(area->activeSubWindow(), form->Frame());
            forms.CloseChildForm(form);
            QApplication::processEvents();
        }
    }
}

// Active Orders closed at 543 x 268, narrower than its tool bar, came back 572 x 239: every opening widened a
// grid window to its whole tool bar, whose buttons then stood on one row instead of two. A window comes
// back at the size it was closed at, to the pixel, however narrow and short the user left it.
TEST_F(WindowPlacementOnline, AGridWindowNarrowerThanItsToolBarComesBackAtItsSize)
{
    Station->resize(1024, 700);
    QApplication::processEvents();
    TFormRegistry& forms = Station->Forms();
    int tried = 0;
    for (int kind : {int(wkActiveOrders), int(wkOpenPositions), int(wkTrades), int(wkOrderStats), int(wkAccountOps),
                     int(wkAlarms)}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        ASSERT_TRUE(forms.OpenForm(kind, true));
        TChildForm* form = forms.FirstForm(kind);
        ASSERT_TRUE(form);
        QApplication::processEvents();
        if (form->WholeToolBarWidth() <= 0) {
            forms.CloseChildForm(form);
            continue;
        }
        ++tried;
        QWidget* frame = form->Frame();
        const TSlimForm* skin = TSlimForm::Of(form);
        ASSERT_TRUE(skin);
        const int border = frame->width() - form->width();
        const QSize left(std::max({form->WholeToolBarWidth() + border - 40, skin->Constraints().MinWidth + border,
                                   frame->minimumWidth()}),
                         std::max({frame->height() - 25, skin->Constraints().MinHeight, frame->minimumHeight()}));
        ASSERT_LT(left.width(), form->WholeToolBarWidth() + border);
        frame->resize(left);
        QApplication::processEvents();
        ASSERT_EQ(frame->size(), left);
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(testing::Message() << "opening " << opening);
            forms.CloseChildForm(form);
            QApplication::processEvents();
            ASSERT_TRUE(forms.OpenForm(kind, true));
            form = forms.FirstForm(kind);
            ASSERT_TRUE(form);
            QApplication::processEvents();
            EXPECT_EQ(form->Frame()->size(), left) << Place(form->Frame()->geometry());
        }
        forms.CloseChildForm(form);
        QApplication::processEvents();
    }
    EXPECT_GE(tried, 1);
}

// An option table opens while its rows load, small, in the free room beside the other windows; its rows
// then grew it over the chart. Grown, it keeps to the free room.
TEST_F(WindowPlacementOnline, AnOptionTableGrownByItsRowsStaysInFreeRoom)
{
    Station->resize(1024, 700);
    QApplication::processEvents();
    const QRect desktop = Station->MdiArea()->viewport()->rect();
    TFormRegistry& forms = Station->Forms();
    ASSERT_TRUE(forms.HasFormOfKind(wkAlarms) || forms.OpenForm(wkAlarms, true));
    TChildForm* chart = Station->Charts().OpenChart(1, "EURUSD", itH1);
    ASSERT_TRUE(chart);
    QWidget* table = forms.FirstForm(wkAlarms)->Frame();
    // The room right of the table holds the option table's columns and rows.
    table->setGeometry(0, 0, 150, 200);
    chart->Frame()->setGeometry(0, 460, desktop.width(), desktop.height() - 460);
    Station->Data().OpenOptionTable("ES", false);
    auto* options = dynamic_cast<TOptionForm*>(forms.FirstForm(wkOptionTable));
    ASSERT_TRUE(options);
    ASSERT_TRUE(WaitFor([options] { return options->Table()->LastIndex >= 0; }, WaitMs));
    QApplication::processEvents();
    const QRect place = options->Frame()->geometry();
    EXPECT_TRUE(desktop.contains(place)) << Place(place);
    EXPECT_FALSE(place.intersects(chart->Frame()->geometry())) << Place(place);
    EXPECT_FALSE(place.intersects(table->geometry())) << Place(place);
    EXPECT_GE(place.width(), options->Frame()->minimumWidth());
}

// Shrunk into a narrow room beside a window that fills the rest of the desktop, a window went as narrow as
// its skin allows: the option table opened 162 pixels wide, its caption's text under the caption's buttons.
// A room that holds only its skin's least size shows no window readable: every kind opens in front, its
// caption's text clear of its buttons and its tool bar's buttons on one row.
TEST_F(WindowPlacementOnline, AWindowShrunkIntoANarrowRoomKeepsItsCaptionAndToolBarWhole)
{
    Station->resize(1024, 700);
    QApplication::processEvents();
    const QRect desktop = Station->MdiArea()->viewport()->rect();
    TFormRegistry& forms = Station->Forms();
    ASSERT_TRUE(forms.HasFormOfKind(wkAlarms) || forms.OpenForm(wkAlarms, true));
    TChildForm* chart = Station->Charts().OpenChart(1, "EURUSD", itH1);
    ASSERT_TRUE(chart);
    const auto open = [&](int kind) -> TChildForm* {
        if (kind == wkOptionTable) {
            Station->Data().OpenOptionTable("ES", false);
            auto* options = dynamic_cast<TOptionForm*>(forms.FirstForm(wkOptionTable));
            if (!options || !WaitFor([options] { return options->Table()->LastIndex >= 0; }, WaitMs))
                return nullptr;
        } else if (!forms.OpenForm(kind, true)) {
            return nullptr;
        }
        QApplication::processEvents();
        return forms.FirstForm(kind);
    };
    const auto toolRows = [](const TChildForm* form) {
        int rows = 0;
        for (const QToolBar* bar : form->findChildren<QToolBar*>())
            rows += bar->isVisible() && !bar->actions().isEmpty();
        return rows;
    };
    for (int kind : {int(wkOptionTable), int(wkActiveOrders), int(wkOpenPositions), int(wkTrades), int(wkOrderStats),
                     int(wkAccountOps), int(wkSysLog), int(wkNewsManager), int(wkTraderChat)}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        // The alarms crowd the desktop; the chart stands aside in the bottom right corner.
        QWidget* crowd = forms.FirstForm(wkAlarms)->Frame();
        chart->Frame()->setGeometry(desktop.right() - 99, desktop.bottom() - 99, 100, 100);
        // Opened into an empty desktop first: its tool bar's rows at full width and its skin's least width.
        crowd->setGeometry(0, desktop.bottom() - 99, 100, 100);
        WindowProps()[kind].Width = 0;
        WindowProps()[kind].Height = 0;
        TChildForm* form = open(kind);
        ASSERT_TRUE(form);
        const int rows = toolRows(form);
        const TSlimForm* skin = TSlimForm::Of(form);
        ASSERT_TRUE(skin);
        const int least = std::max(skin->Constraints().MinWidth, 100);
        forms.CloseChildForm(form);
        QApplication::processEvents();

        // The room left of the crowd just holds its least width.
        crowd->setGeometry(least + 10, 0, desktop.width() - least - 10 - 100, desktop.height());
        WindowProps()[kind].Width = 0;
        WindowProps()[kind].Height = 0;
        form = open(kind);
        ASSERT_TRUE(form);
        skin = TSlimForm::Of(form);
        const QRect place = form->Frame()->geometry();
        EXPECT_TRUE(desktop.contains(place)) << Place(place);
        int buttons = skin->TopPanel->width();
        for (const QToolButton* button : {skin->BtnMinimize, skin->BtnMaximize, skin->BtnClose})
            if (button->isVisible())
                buttons = std::min(buttons, button->x());
        const QLabel* caption = skin->CaptionLabel;
        EXPECT_LE(caption->x() + caption->fontMetrics().horizontalAdvance(caption->text()), buttons)
            << Place(place) << " " << caption->text().toStdString();
        EXPECT_EQ(toolRows(form), rows) << Place(place);
        forms.CloseChildForm(form);
        QApplication::processEvents();
    }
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
