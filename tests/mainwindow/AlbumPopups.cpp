// The album's rows of the popup menus: the chart's and a series' menus on an open chart, and the page tabs'
// menu. A menu is photographed as it pops up, at a point of its window.
#include "mainwindow/Album.h"

#include "charts/GraphForm.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTest>

namespace {

QPointer<QWidget> PopupChart;

// An EURUSD chart with its bars, the active chart the menus act on.
TGraphForm* OpenChart(TAlbumContext& c)
{
    TGraphForm* chart = c.Station->Charts().OpenChart(1, "EURUSD", itM5);
    if (!chart || !WaitFor([chart] { return chart->ChartData.IsComplete(); }, 10000))
        return nullptr;
    PopupChart = chart->Frame();
    chart->Frame()->move(0, 0);
    chart->Frame()->resize(560, 380);
    QApplication::processEvents();
    return chart;
}

void CloseMenu(TAlbumContext&, QWidget* menu)
{
    menu->hide();
    if (PopupChart)
        PopupChart->close();
    PopupChart = nullptr;
    QApplication::processEvents();
}

// A menu pops up inside the screen, every item's text whole.
QWidget* PopUp(QMenu* menu, const QPoint& at)
{
    if (!menu)
        return nullptr;
    menu->popup(at);
    QApplication::processEvents();
    return menu;
}

TAlbumRegistration ChartPopupRow({"Menu15ChartPopup",
                                  [](TAlbumContext& c) -> QWidget* {
                                      TGraphForm* chart = OpenChart(c);
                                      if (!chart)
                                          return nullptr;
                                      TStationChartHost& charts = c.Station->Charts();
                                      charts.PopupMenuChartPopup();
                                      return PopUp(charts.PopupMenuChart(), chart->mapToGlobal(QPoint(80, 40)));
                                  },
                                  CloseMenu});

TAlbumRegistration SeriesPopupRow({"Menu16SeriesPopup",
                                   [](TAlbumContext& c) -> QWidget* {
                                       TGraphForm* chart = OpenChart(c);
                                       if (!chart)
                                           return nullptr;
                                       return PopUp(c.Station->Charts().PopupMenuSeries(),
                                                    chart->mapToGlobal(QPoint(120, 80)));
                                   },
                                   CloseMenu});

TAlbumRegistration PageTabsPopupRow({"Menu17PageTabs",
                                     [](TAlbumContext& c) -> QWidget* {
                                         QTabBar* tabs = c.Station->Forms().PageTabs();
                                         if (!tabs)
                                             return nullptr;
                                         auto* menu = tabs->findChild<QMenu*>(QStringLiteral("PopupMenu3"));
                                         return PopUp(menu, tabs->mapToGlobal(QPoint(10, 0)) - QPoint(0, 30));
                                     },
                                     CloseMenu});

} // namespace
