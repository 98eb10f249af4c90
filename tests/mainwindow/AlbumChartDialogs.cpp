// The album's rows of the chart window's dialogs: the settings dialog on each of its four pages, the
// symbol adder in its three modes, the price-style parameters of a Renko chart and the chart-data page.
#include "mainwindow/Album.h"

#include "charts/ChartDialogs.h"
#include "charts/ExtraParamForm.h"
#include "charts/GraphForm.h"
#include "charts/GraphReport.h"
#include "charts/GraphSettingForm.h"
#include "charts/GraphSymbolAdderForm.h"
#include "forms/WebView.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/Helpers.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

namespace {

// Frame of the chart that the current row opened. It is kept in a QPointer, so it reads null once
// the frame is destroyed, and CloseShot closes it after the shot.
QPointer<QWidget> ShotChart;

// Opens EURUSD at H1 on market 1 and waits up to 10000 ms for its data to be complete. It returns
// nullptr if the chart did not open or the wait timed out. In that case ShotChart keeps whatever
// it held before.
TGraphForm* OpenChart(TAlbumContext& c)
{
    TGraphForm* chart = c.Station->Charts().OpenChart(1, "EURUSD", itH1);
    if (!chart || !WaitFor([chart] { return chart->ChartData.IsComplete(); }, 10000))
        return nullptr;
    ShotChart = chart->Frame();
    return chart;
}

// The dialogs are shared objects held by the station's chart host. Each row reads its dialog from
// here after the chart call that shows it, and no row owns one.
TChartDialogs* Dialogs(TAlbumContext& c)
{
    return c.Station->Charts().ChartDialogs();
}

// The dialog is put away, then the chart it was bound to goes.
void CloseShot(TAlbumContext&, QWidget* dialog)
{
    // Only a QDialog is rejected. The report row passes nullptr, so for it this step does nothing
    // and only the chart is closed.
    if (auto* d = qobject_cast<QDialog*>(dialog))
        d->reject();
    // The pointer is copied and cleared before the close, so the next row never sees the frame
    // this row opened.
    QPointer<QWidget> chart = ShotChart;
    ShotChart = nullptr;
    if (chart)
        chart->close();
    // Lets the reject and the close take effect before the next row opens its own chart.
    QApplication::processEvents();
}

// The page arrives as 0 to 3 from the settings rows. For the templates page, a template file is
// written before the dialog opens, so the list has an entry to select and describe.
QWidget* SettingsPage(TAlbumContext& c, int page)
{
    TGraphForm* chart = OpenChart(c);
    if (!chart)
        return nullptr;
    if (page == TGraphSettingForm::pgTemplates) {
        // A template of the current version with its comment, to be listed and described.
        TIPString image;
        // The image is an integer followed by the comment string, converted to the ANSI code page
        // in the album's language.
        image.AddInt(TGraphSettingForm::TemplateVersionWithComment + 1);
        image.AddString(QtToAnsi(c.Language == 0 ? QStringLiteral("Candles with volume, 60 bars")
                                                 : QStringLiteral("Свечи с объемом, 60 баров")));
        // Creates the Templates folder if it is absent, because WriteFileWhole writes into it.
        QDir().mkpath(c.Station->HomePath() + QStringLiteral("/Templates"));
        WriteFileWhole(c.Station->HomePath() + QStringLiteral("/Templates/Trend.bvt"), image.Body());
    }
    // The dialog is read from Dialogs only after ShowSettings, so it is the one this chart just
    // showed.
    chart->ShowSettings();
    TGraphSettingForm* d = Dialogs(c)->Settings;
    d->ShowPage(page);
    // Selects the first listed template so that its description is filled in for the shot.
    if (page == TGraphSettingForm::pgTemplates)
        d->CBTemplate->setCurrentRow(0);
    QApplication::processEvents();
    return d;
}

// The mode picks the chart action that opens the adder. Any mode other than add or replace falls
// through to copy.
QWidget* Adder(TAlbumContext& c, unsigned char mode)
{
    TGraphForm* chart = OpenChart(c);
    if (!chart)
        return nullptr;
    if (mode == TGraphSymbolAdderForm::mdAdd)
        chart->AddChart();
    else if (mode == TGraphSymbolAdderForm::mdReplace)
        chart->ChangeSymbol();
    else
        chart->CopyChart();
    TGraphSymbolAdderForm* d = Dialogs(c)->SymbolAdder;
    // If a text is not in the combo, findText returns -1 and the combo is left with no current
    // item.
    d->CBQuoteType->setCurrentIndex(d->CBQuoteType->findText("FX"));
    d->CBSymb->setCurrentIndex(d->CBSymb->findText("USDJPY"));
    // The interval is chosen only in copy mode. The itH1 value is used directly as the combo's
    // index.
    if (mode == TGraphSymbolAdderForm::mdCopy)
        d->CBInterv->setCurrentIndex(itH1);
    QApplication::processEvents();
    return d;
}

// Each settings row passes its page number. Only the fourth row's 3 is compared with pgTemplates
// inside SettingsPage.
TAlbumRegistration SettingsPanelRow({"ChartSettings_1_Panel", [](TAlbumContext& c) { return SettingsPage(c, 0); }, CloseShot});
TAlbumRegistration SettingsChartRow({"ChartSettings_2_Chart", [](TAlbumContext& c) { return SettingsPage(c, 1); }, CloseShot});
TAlbumRegistration SettingsOtherRow({"ChartSettings_3_Other", [](TAlbumContext& c) { return SettingsPage(c, 2); }, CloseShot});
TAlbumRegistration SettingsTemplatesRow({"ChartSettings_4_Templates", [](TAlbumContext& c) { return SettingsPage(c, 3); },
                                         CloseShot});
TAlbumRegistration AdderAddRow({"ChartSymbolAdder_1_Add",
                                [](TAlbumContext& c) { return Adder(c, TGraphSymbolAdderForm::mdAdd); }, CloseShot});
TAlbumRegistration AdderReplaceRow({"ChartSymbolAdder_2_Replace",
                                    [](TAlbumContext& c) { return Adder(c, TGraphSymbolAdderForm::mdReplace); }, CloseShot});
TAlbumRegistration AdderCopyRow({"ChartSymbolAdder_3_Copy",
                                 [](TAlbumContext& c) { return Adder(c, TGraphSymbolAdderForm::mdCopy); }, CloseShot});

// Renko is set before the style settings open, so the extra-parameter dialog shows Renko's own
// parameters.
TAlbumRegistration ExtraParamRow({"ChartStyleParams_Renko", [](TAlbumContext& c) -> QWidget* {
                                      TGraphForm* chart = OpenChart(c);
                                      if (!chart)
                                          return nullptr;
                                      chart->SetPriceStyle(psRenko);
                                      chart->ShowStyleSettings(false);
                                      QApplication::processEvents();
                                      return Dialogs(c)->ExtraParam;
                                  },
                                  CloseShot});

// The page the chart's HTML command writes, shown as the terminal's own web view shows pages (the
// desktop's browser is not there to photograph).
QPointer<TWebView> ReportView;
// Builds the chart data's HTML report and saves it as ChartData.html in the home folder. A nonzero
// result from SaveTextToFile counts as failure and gives nullptr.
TAlbumRegistration ReportRow({"ChartDataReport", [](TAlbumContext& c) -> QWidget* {
                                  TGraphForm* chart = OpenChart(c);
                                  if (!chart)
                                      return nullptr;
                                  // The period caption is read from the text slot
                                  // PeriodCaptionSlot + itH1, falling back to "Hour".
                                  const AnsiString period = QtToAnsi(c.Station->Text(PeriodCaptionSlot + itH1, "Hour"));
                                  TGraphReport report(&chart->ChartData, period, c.Station->HourOffset);
                                  const QString file = c.Station->HomePath() + QStringLiteral("/ChartData.html");
                                  if (SaveTextToFile(file, report.Build()) != 0)
                                      return nullptr;
                                  // The view is created without a parent, so the close step
                                  // deletes it itself.
                                  ReportView = new TWebView;
                                  ReportView->resize(560, 480);
                                  ReportView->Navigate2(file);
                                  ReportView->show();
                                  QApplication::processEvents();
                                  return ReportView.data();
                              },
                              [](TAlbumContext& c, QWidget*) {
                                  // The view is deleted first. CloseShot is then given nullptr, so
                                  // it rejects nothing and only closes the chart.
                                  delete ReportView.data();
                                  CloseShot(c, nullptr);
                              }});

} // namespace
