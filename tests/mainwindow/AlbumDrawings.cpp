// The album's rows of the drawing objects: a chart with every line-study tool and two horizontal lines,
// the horizontal-line dialog and manager, and the object properties dialog of a trend line.
#include "mainwindow/Album.h"

#include "charts/ChartControl.h"
#include "charts/GraphForm.h"
#include "charts/GraphObjectProp.h"
#include "charts/HorLineForms.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QPointer>
#include <QTableWidget>
#include <QTest>

namespace {

// A guarded pointer, so it reads as null once the chart is destroyed. OpenShotChart sets it only
// after the chart's data is complete. FirstLine, the dialog rows and CloseShot all work on it, so
// a row must have opened its chart before it uses Shot.
QPointer<TGraphForm> Shot;

// An EURUSD M5 chart with its bars in, at a size of the picture's, drawn whole.
TGraphForm* OpenShotChart(TAlbumContext& c, QSize size)
{
    // Returns nullptr if the chart cannot be opened or its data is not complete within 10000 ms.
    // In that case Shot keeps its earlier value.
    TGraphForm* chart = c.Station->Charts().OpenChart(1, "EURUSD", itM5);
    if (!chart || !WaitFor([chart] { return chart->ChartData.IsComplete(); }, 10000))
        return nullptr;
    Shot = chart;
    // The size is set on the frame, not on the chart view, so the picture has a fixed window size
    // for each row.
    chart->Frame()->resize(size);
    // Lets pending events, such as the layout after the resize, run before the full redraw. This
    // way the chart is drawn at its new size.
    QApplication::processEvents();
    chart->Redraw(true);
    return chart;
}

// Every tool on its own stretch of the chart, each in a colour of its own.
TGraphForm* ChartWithDrawings(TAlbumContext& c)
{
    TGraphForm* chart = OpenShotChart(c, QSize(980, 580));
    if (!chart)
        return nullptr;
    TChartModel& m = chart->Chart();
    // last is kept at least 20 records past first, so the seven columns have room even when few
    // bars are visible. For example, first 100 and LastVisibleRecord 110 give last = max(120, 109)
    // = 120.
    const int first = m.FirstVisibleRecord(), last = std::max(first + 20, m.LastVisibleRecord() - 1);
    // The tools are placed between the visible low and high, so every drawing falls inside the
    // price panel's current range.
    const double high = m.GetVisibleMaxValue("EURUSD.high"), low = m.GetVisibleMinValue("EURUSD.low");
    const double span = high - low;
    static const TColor colours[] = {0x0000C0, 0x008000, 0xC00000, 0x008080, 0x800080, 0x0080FF, 0x808000,
                                     0xFF00FF, 0x404040, 0x00A0A0, 0xA000A0, 0x0060C0, 0x606000};
    // Each tool spans a seventh of the visible records, but never fewer than 2. For example, first
    // 100 and last 240 give a width of 140 / 7 = 20 records.
    const int width = std::max(2, (last - first) / 7);
    for (int type = 0; type < StudyTypeCount; ++type) {
        // Two rows of tools: the first seven over the upper half, the rest over the lower half.
        const int column = type % 7;
        const bool upper = type < 7;
        // The multiplication comes before the division, so columns are not rounded down twice.
        // With first 100 and last 240, column 3 starts at 100 + 3 * 140 / 7 = 160, and r2 =
        // min(240, 160 + 20) = 180.
        const int r1 = first + column * (last - first) / 7;
        const int r2 = std::min(last, r1 + width);
        // The upper row runs from 55% to 95% of the span and the lower row from 5% to 45%, so the
        // two rows never overlap. For example, low 1.0800 and span 0.0100 give 1.0855 to 1.0895
        // for the upper row.
        const double v1 = upper ? low + span * 0.55 : low + span * 0.05;
        const double v2 = upper ? low + span * 0.95 : low + span * 0.45;
        // Each study gets a fresh key from the study database, so the tools added in this loop do
        // not share a key.
        const AnsiString key = chart->StudyDB->NewKey("Study ", 1000000);
        // The loop index is used directly as the study type, and each study is bound to the close
        // series.
        TStockStudy* s = chart->StudyDB->AddStudy(type, key, "EURUSD.close");
        s->StartValue = v1;
        s->EndValue = v2;
        s->StartDate = m.GetJDate(r1);
        s->EndDate = m.GetJDate(r2);
        s->Color = colours[type];
        s->Weight = 1;
        // Each tool is drawn as soon as its points and look are set.
        s->Draw();
    }
    // This is the first horizontal line added, so FirstLine returns it for the dialog row. It sits
    // at the middle of the span and shows its price.
    THorline* line = chart->StudyDB->AddHorLine("EURUSD.close", 5, low + span * 0.5);
    line->Color = 0x00A0FF;
    line->ShowPrice = true;
    line->Draw();
    // A second line at a quarter of the span, left at its default look.
    chart->StudyDB->AddHorLine("EURUSD.close", 5, low + span * 0.25)->Draw();
    chart->Redraw(true);
    return chart;
}

// Walks the study database in item order and returns the first horizontal line, or nullptr if
// there is none. Shot must be set.
THorline* FirstLine()
{
    for (const auto& s : Shot->StudyDB->Items())
        if (auto* line = dynamic_cast<THorline*>(s.get()))
            return line;
    return nullptr;
}

void CloseShot(TAlbumContext&, QWidget* shown)
{
    // The shown widget is hidden only when it is a separate window, such as a dialog, and not the
    // chart frame itself. The frame is closed just below.
    if (shown && Shot && shown != Shot->Frame())
        shown->hide();
    // The frame is kept in its own guarded pointer before Shot is cleared. The chart can still be
    // closed after Shot is null, and nothing happens if the frame is already gone.
    QPointer<QWidget> frame = Shot ? Shot->Frame() : nullptr;
    Shot = nullptr;
    if (frame)
        frame->close();
}

// Returns nullptr when the chart could not be opened or filled.
TAlbumRegistration DrawingsRow({"Chart_30_Drawings",
                                [](TAlbumContext& c) -> QWidget* {
                                    TGraphForm* chart = ChartWithDrawings(c);
                                    return chart ? chart->Frame() : nullptr;
                                },
                                CloseShot});

// A Fibonacci retracement whose top level stands at the chart's top left, where the "EURUSD" title is: its
// "0.0%" goes below the title.
TAlbumRegistration TextUnderTitleRow({"Chart_34_TextUnderTitle",
                                      [](TAlbumContext& c) -> QWidget* {
                                          // A smaller chart than the drawings row, with no other
                                          // drawings on it.
                                          TGraphForm* chart = OpenShotChart(c, QSize(660, 440));
                                          if (!chart)
                                              return nullptr;
                                          TChartModel& m = chart->Chart();
                                          const int first = m.FirstVisibleRecord();
                                          // Only the one study is added here.
                                          TStockStudy* s = chart->StudyDB->AddStudy(7, chart->StudyDB->NewKey("Study ", 1000000),
                                                                                     "EURUSD.close");
                                          s->StartValue = m.GetVisibleMinValue("EURUSD.low");
                                          // The end value is the first panel's YMax, so the top
                                          // level reaches the upper edge of the price panel. The
                                          // start value is the visible low.
                                          s->EndValue = chart->Chart().Panels()[0].YMax;
                                          s->StartDate = m.GetJDate(first);
                                          // The study spans 12 records from the first visible bar.
                                          s->EndDate = m.GetJDate(first + 12);
                                          s->Color = 0xA000A0;
                                          s->Draw();
                                          chart->Redraw(true);
                                          return chart->Frame();
                                      },
                                      CloseShot});

// The horizontal-line dialog is opened for the line at the middle of the span.
TAlbumRegistration HorLineDialogRow({"Chart_31_HorLineDialog",
                                     [](TAlbumContext& c) -> QWidget* {
                                         if (!ChartWithDrawings(c))
                                             return nullptr;
                                         // FirstLine cannot return nullptr here, because
                                         // ChartWithDrawings always adds two horizontal lines.
                                         // ClickedKey is set before the properties call so the
                                         // dialog opens on that line.
                                         Shot->ClickedKey = FirstLine()->Key;
                                         Shot->ShowHorLineProperties();
                                         QApplication::processEvents();
                                         // The dialog itself is returned for the picture, not the
                                         // chart frame. CloseShot then hides it and closes the
                                         // chart.
                                         return Shot->HorLineDialog();
                                     },
                                     CloseShot});

TAlbumRegistration HorLineManagerRow({"Chart_32_HorLineManager",
                                      [](TAlbumContext& c) -> QWidget* {
                                          if (!ChartWithDrawings(c))
                                              return nullptr;
                                          Shot->ShowHorLineManager();
                                          QApplication::processEvents();
                                          return Shot->HorLineManager();
                                      },
                                      CloseShot});

// Opens the object properties dialog of a line study rather than a horizontal line.
TAlbumRegistration ObjectPropertiesRow({"Chart_33_ObjectProperties",
                                        [](TAlbumContext& c) -> QWidget* {
                                            if (!ChartWithDrawings(c))
                                                return nullptr;
                                            // Every trend line found overwrites ClickedKey, so the
                                            // last trend line in item order is the one the dialog
                                            // shows.
                                            for (const auto& s : Shot->StudyDB->Items())
                                                if (auto* study = dynamic_cast<TStockStudy*>(s.get());
                                                    study && study->Type == stTrendLine)
                                                    Shot->ClickedKey = study->Key;
                                            // ClickedType is set to a line study. It is set
                                            // together with ClickedKey before
                                            // ShowHorLineProperties, and ObjectPropDialog is then
                                            // returned in place of the horizontal-line dialog.
                                            Shot->ClickedType = otLineStudy;
                                            Shot->ShowHorLineProperties();
                                            QApplication::processEvents();
                                            return Shot->ObjectPropDialog();
                                        },
                                        CloseShot});

} // namespace
