// The album's rows of the chart templates: the template manager listing three templates, and the saver
// in save mode, both opened for a chart as the chart's commands open them.
#include "mainwindow/Album.h"

#include "charts/GraphForm.h"
#include "charts/TemplateForms.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "platform/Codepage.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>

namespace {

// A QPointer, so a chart window closed elsewhere reads as null here rather than as a stale
// address.
QPointer<QWidget> ShotChart;

TGraphForm* ChartWithTemplates(TAlbumContext& c)
{
    // An hourly EURUSD chart, given up to 10 s to receive its bars. Otherwise the row has no
    // chart.
    TGraphForm* chart = c.Station->Charts().OpenChart(1, "EURUSD", itH1);
    if (!chart || !WaitFor([chart] { return chart->ChartData.IsComplete(); }, 10000))
        return nullptr;
    ShotChart = chart->Frame();
    // Language 1 writes the templates' comments in Russian. Each comment goes from UTF-8 to the
    // terminal's AnsiString, and the third template has an empty comment.
    const bool russian = c.Language == 1;
    auto text = [](const char* utf8) { return QtToAnsi(QString::fromUtf8(utf8)); };
    chart->SaveTemplateFile("Trend H1", text(russian ? "Тренд по часам" : "Hourly trend"), true, false);
    chart->SaveTemplateFile("Candles", text(russian ? "Свечи без индикаторов" : "Plain candles"), false, false);
    chart->SaveTemplateFile("Scalping", "", true, false);
    // Made the active chart, so the manager and the saver act on it.
    c.Station->Charts().SetActiveChart(chart, chart->Period, chart->PriceStyle);
    return chart;
}

void CloseShot(TAlbumContext& c, QWidget* window)
{
    if (window)
        window->hide();
    (void)c;
    // The chart is closed as well, and the pointer cleared, so the next row opens a chart of its
    // own.
    if (ShotChart)
        ShotChart->close();
    ShotChart = nullptr;
}

TAlbumRegistration ManagerRow({"Chart_30_TemplateManager",
                               [](TAlbumContext& c) -> QWidget* {
                                   TGraphForm* chart = ChartWithTemplates(c);
                                   if (!chart)
                                       return nullptr;
                                   c.Station->Charts().ShowTemplateManager(*chart);
                                   TTemplateManagerForm* manager = c.Station->Charts().TemplateManager();
                                   // The list is read after the manager shows, and the second row
                                   // is selected.
                                   manager->ReadList();
                                   manager->SGMain->selectRow(1);
                                   QApplication::processEvents();
                                   return manager;
                               },
                               CloseShot});

TAlbumRegistration SaverRow({"Chart_31_TemplateSaver",
                             [](TAlbumContext& c) -> QWidget* {
                                 TGraphForm* chart = ChartWithTemplates(c);
                                 if (!chart)
                                     return nullptr;
                                 c.Station->Charts().ShowTemplateSaver(*chart, {});
                                 TTemplateSaverForm* saver = c.Station->Charts().TemplateSaver();
                                 // A new template name and a comment in the run's language are
                                 // typed into the saver.
                                 saver->CBTemplateName->setEditText("Trend H4");
                                 saver->Comment->setText(QString::fromUtf8(c.Language == 1 ? "Тренд по четырём часам" : "Four-hour trend"));
                                 QApplication::processEvents();
                                 return saver;
                             },
                             CloseShot});

} // namespace
