// The album's rows of the indicators: a chart with one indicator of each family, over the prices or in a
// panel of its own, the indicator list bound to it and the parameter editor on its Bollinger bands.
#include "mainwindow/Album.h"

#include "charts/ChartIndicators.h"
#include "charts/GraphForm.h"
#include "charts/indicators/IndicatorForm.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <memory>

namespace {

// The indicators of the photographed chart; they live until the row is closed.
struct TIndicatorShot
{
    std::unique_ptr<TChartIndicators> Control;
    std::unique_ptr<TIndicatorManager> Manager;
    std::unique_ptr<TEditIndicatorForm> Editor;
    std::unique_ptr<TIndicatorForm> List;
    QPointer<QWidget> ChartFrame;
};
TIndicatorShot Shot;

// Places an indicator through the editor, its edit boxes taking the texts in order.
void Add(int id, std::initializer_list<const char*> edits)
{
    Shot.Editor->OpenNew(id, FindIndicatorInfo(id)->Name);
    auto it = edits.begin();
    for (auto& row : Shot.Editor->Rows)
        if (row.Edit && it != edits.end())
            row.Edit->setText(*it++);
    Shot.Editor->BtnOKClick();
}

TGraphForm* ChartWithIndicators(TAlbumContext& c)
{
    TGraphForm* chart = c.Station->Charts().OpenChart(1, "EURUSD", itM5);
    if (!chart || !QTest::qWaitFor([chart] { return chart->ChartData.IsComplete(); }, 10000))
        return nullptr;
    Shot.ChartFrame = chart->Frame();
    Shot.Control = std::make_unique<TChartIndicators>(chart->Chart());
    Shot.Manager = std::make_unique<TIndicatorManager>(Shot.Control.get(), &chart->ChartData.Symbols);
    Shot.Editor = std::make_unique<TEditIndicatorForm>(c.Station);
    Shot.Editor->Manager = Shot.Manager.get();
    Shot.List = std::make_unique<TIndicatorForm>(Shot.Editor.get(), c.Station);
    Add(0, {"20"});        // moving averages
    Add(42, {"20", "2"});  // bands
    Add(28, {"14"});       // linear regression
    Add(17, {"0.02", "0.2"}); // trend over the prices
    Add(54, {"14"});       // oscillators
    Add(21, {"14"});       // directional movement
    Add(52, {});           // volume
    Add(59, {});           // prime numbers
    for (int k = 0; k <= Shot.Manager->Last; ++k)
        if (TIndicatorManager::IsPanelIndicator(Shot.Manager->Items[static_cast<std::size_t>(k)].Id))
            chart->Chart().CorrectPanelHeight(chart->Chart().GetPanelBySeriesName(Shot.Manager->Items[static_cast<std::size_t>(k)].Key), 0.14);
    chart->Frame()->resize(760, 760);
    QApplication::processEvents();
    chart->Redraw(true);
    return chart;
}

// The dialogs go first, then the chart they were bound to.
void CloseShot(TAlbumContext&, QWidget*)
{
    QPointer<QWidget> chart = Shot.ChartFrame;
    Shot = TIndicatorShot();
    if (chart)
        chart->close();
}

TAlbumRegistration IndicatorsRow({"Chart_20_Indicators",
                                  [](TAlbumContext& c) -> QWidget* {
                                      TGraphForm* chart = ChartWithIndicators(c);
                                      return chart ? chart->Frame() : nullptr;
                                  },
                                  CloseShot});

TAlbumRegistration IndicatorListRow({"Chart_21_IndicatorList",
                                     [](TAlbumContext& c) -> QWidget* {
                                         if (!ChartWithIndicators(c))
                                             return nullptr;
                                         Shot.List->Bind(Shot.Manager.get(), nullptr);
                                         Shot.List->show();
                                         QApplication::processEvents();
                                         return Shot.List.get();
                                     },
                                     CloseShot});

TAlbumRegistration IndicatorEditorRow({"Chart_22_IndicatorEditor",
                                       [](TAlbumContext& c) -> QWidget* {
                                           if (!ChartWithIndicators(c))
                                               return nullptr;
                                           Shot.Editor->OpenEdit(42, "Bollinger Bands", "Bollinger  ");
                                           Shot.Editor->show();
                                           QApplication::processEvents();
                                           return Shot.Editor.get();
                                       },
                                       CloseShot});

} // namespace
