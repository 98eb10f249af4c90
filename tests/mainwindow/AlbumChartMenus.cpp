// The album's rows of the chart's menus: the chart popup with its period submenu open, and the series,
// volume and object menus, each over a chart of its own.
#include "mainwindow/Album.h"

#include "charts/GraphForm.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>

namespace {

// Frame of the chart under the current menu, kept in a QPointer and closed by HideMenu.
QPointer<QWidget> MenuChart;

// Takes a pointer to the host's menu getter, so four rows can share one path: open EURUSD H1, wait
// up to 10000 ms, make it the active chart, then pop the chosen menu. Returns nullptr if the chart
// fails.
QMenu* ShowMenu(TAlbumContext& c, QMenu* (TStationChartHost::*menu)())
{
    TStationChartHost& host = c.Station->Charts();
    TGraphForm* chart = host.OpenChart(1, "EURUSD", itH1);
    if (!chart || !WaitFor([chart] { return chart->ChartData.IsComplete(); }, 10000))
        return nullptr;
    MenuChart = chart->Frame();
    host.SetActiveChart(chart, chart->Period, chart->PriceStyle);
    // Called for every row before the menu is fetched, whichever menu the row shows.
    host.PopupMenuChartPopup();
    // The object menu alone is prepared with ShowObjectPopup at the same point where the menu pops
    // up.
    if (menu == &TStationChartHost::PopupMenuObject)
        host.ShowObjectPopup(chart, QPoint(200, 120), true);
    QMenu* shown = (host.*menu)();
    // popup takes global screen coordinates, so the menu appears at (200, 120) on the screen.
    shown->popup(QPoint(200, 120));
    QApplication::processEvents();
    return shown;
}

// Hides the menu, then closes the chart. The pointer is cleared first, so a later row never reuses
// this frame.
void HideMenu(TAlbumContext&, QWidget* menu)
{
    if (menu)
        menu->hide();
    QPointer<QWidget> chart = MenuChart;
    MenuChart = nullptr;
    if (chart)
        chart->close();
    QApplication::processEvents();
}

TAlbumRegistration ChartPopupRow({"Chart_40_PopupChart",
                                  [](TAlbumContext& c) -> QWidget* { return ShowMenu(c, &TStationChartHost::PopupMenuChart); },
                                  HideMenu});
TAlbumRegistration SeriesPopupRow({"Chart_41_PopupSeries",
                                   [](TAlbumContext& c) -> QWidget* { return ShowMenu(c, &TStationChartHost::PopupMenuSeries); },
                                   HideMenu});
TAlbumRegistration VolumePopupRow({"Chart_42_PopupVolume",
                                   [](TAlbumContext& c) -> QWidget* { return ShowMenu(c, &TStationChartHost::PopupMenuVolume); },
                                   HideMenu});
TAlbumRegistration ObjectPopupRow({"Chart_43_PopupObject",
                                   [](TAlbumContext& c) -> QWidget* { return ShowMenu(c, &TStationChartHost::PopupMenuObject); },
                                   HideMenu});

} // namespace
