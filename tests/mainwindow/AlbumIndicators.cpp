// The album's rows of the indicators: a chart with one indicator of each family, over the prices or in a
// panel of its own, the indicator list bound to it, the parameter editor on its Bollinger bands and the
// colour dialog of a series.
#include "mainwindow/Album.h"

#include "charts/ChartControl.h"
#include "charts/GraphForm.h"
#include "charts/indicators/IndicatorForm.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

namespace {

// The photographed chart and the program's indicator dialogs bound to it.
struct TIndicatorShot
{
    TIndicatorDialogs* Dialogs = nullptr;
    QPointer<TGraphForm> Chart;
    QPointer<QWidget> ChartFrame;
};
TIndicatorShot Shot;

// Places an indicator through the editor bound to the chart, its edit boxes taking the texts in order.
void Add(int id, std::initializer_list<const char*> edits)
{
    TEditIndicatorForm& editor = *Shot.Dialogs->Editor;
    editor.Manager = Shot.Chart->IndicatorManager.get();
    editor.OpenNew(id, FindIndicatorInfo(id)->Name);
    auto it = edits.begin();
    for (auto& row : editor.Rows)
        if (row.Edit && it != edits.end())
            row.Edit->setText(*it++);
    editor.BtnOKClick();
}

TGraphForm* ChartWithIndicators(TAlbumContext& c)
{
    TGraphForm* chart = c.Station->Charts().OpenChart(1, "EURUSD", itM5);
    if (!chart || !WaitFor([chart] { return chart->ChartData.IsComplete(); }, 10000))
        return nullptr;
    Shot.ChartFrame = chart->Frame();
    Shot.Chart = chart;
    Shot.Dialogs = c.Station->Charts().IndicatorDialogs();
    Add(0, {"20"});        // moving averages
    Add(42, {"20", "2"});  // bands
    Add(28, {"14"});       // linear regression
    Add(17, {"0.02", "0.2"}); // trend over the prices
    Add(54, {"14"});       // oscillators
    Add(21, {"14"});       // directional movement
    Add(52, {});           // volume
    Add(59, {});           // prime numbers
    const TIndicatorManager& m = *chart->IndicatorManager;
    for (int k = 0; k <= m.Last; ++k)
        if (TIndicatorManager::IsPanelIndicator(m.Items[static_cast<std::size_t>(k)].Id))
            chart->Chart().CorrectPanelHeight(chart->Chart().GetPanelBySeriesName(m.Items[static_cast<std::size_t>(k)].Key), 0.14);
    // As tall as the desktop lets it be: the album checks that a window lies inside its desktop.
    chart->Frame()->move(0, 0);
    chart->Frame()->resize(760, 590);
    QApplication::processEvents();
    chart->Redraw(true);
    return chart;
}

// The dialogs are put away, then the chart they were bound to goes.
void CloseShot(TAlbumContext&, QWidget*)
{
    QPointer<QWidget> chart = Shot.ChartFrame;
    if (Shot.Dialogs) {
        Shot.Dialogs->List->hide();
        Shot.Dialogs->Editor->hide();
    }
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
                                         TIndicatorForm& list = *Shot.Dialogs->List;
                                         list.Bind(Shot.Chart->IndicatorManager.get(),
                                                   [](const AnsiString& key) { Shot.Chart->RemoveIndicator(key); });
                                         list.show();
                                         QApplication::processEvents();
                                         return static_cast<QWidget*>(&list);
                                     },
                                     CloseShot});

TAlbumRegistration IndicatorEditorRow({"Chart_22_IndicatorEditor",
                                       [](TAlbumContext& c) -> QWidget* {
                                           if (!ChartWithIndicators(c))
                                               return nullptr;
                                           TEditIndicatorForm& editor = *Shot.Dialogs->Editor;
                                           editor.Manager = Shot.Chart->IndicatorManager.get();
                                           editor.OpenEdit(42, "Bollinger Bands", "Bollinger  ");
                                           editor.show();
                                           QApplication::processEvents();
                                           return static_cast<QWidget*>(&editor);
                                       },
                                       CloseShot});

TAlbumRegistration IndicatorColorRow({"Chart_23_IndicatorColor",
                                      [](TAlbumContext& c) -> QWidget* {
                                          if (!ChartWithIndicators(c))
                                              return nullptr;
                                          // The series menu's Set Color on the Bollinger bands, shown without
                                          // its modal loop.
                                          const auto run = Shot.Dialogs->Run;
                                          Shot.Dialogs->Run = [](QDialog& d) { d.show(); };
                                          Shot.Chart->ClickedKey = "Bollinger  ";
                                          Shot.Chart->SetColor1Click();
                                          Shot.Dialogs->Run = run;
                                          QApplication::processEvents();
                                          return static_cast<QWidget*>(Shot.Dialogs->Color.data());
                                      },
                                      [](TAlbumContext& c, QWidget* w) {
                                          if (Shot.Dialogs && Shot.Dialogs->Color)
                                              Shot.Dialogs->Color->hide();
                                          CloseShot(c, w);
                                      }});

} // namespace
