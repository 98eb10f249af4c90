// The chart window's answers to the mouse on its control: the menu of the item right-clicked, the dialog
// of the item double-clicked, the cross hair, and placing symbol objects and texts.
//
// Kinds of item the control reports:
//   497 a line series: the series menu, but none for a symbol's hidden S + ".line"; a double click on
//       the first symbol's line opens the chart settings, on another its indicator's editor
//   500, 501 price bars and candles: the chart menu; the chart settings; Delete removes the symbol
//   502 an indicator's line: the series menu and the editor of the indicator's key; Delete removes it
//   503 the volume: the volume menu; the chart settings; Delete hides the volume panel
//   504, 505 texts and symbol objects: the object menu; their properties; Delete removes them
//   604 lines (studies, horizontal lines): the object menu with Copy and Paste; their properties;
//       Delete removes them from the chart and the store
#include "charts/ChartControl.h"
#include "charts/ChartControlWidget.h"
#include "charts/GraphForm.h"

#include <QRandomGenerator>
#include <QTimer>

void TGraphForm::StockChartX1ItemRightClick(const AnsiString& name, int type, const QPoint& at)
{
    ClickedKey = name;
    ClickedType = type;
    switch (type) {
    case okLineSeries:
    case okIndicatorSeries:
        // Only an indicator's line has a menu: its Properties and Delete Series act on the indicator.
        if (name.contains(".line") || IndicatorManager->IndexOf(IndicatorKeyOf(name, false)) < 0)
            return;
        ClickedKey = IndicatorKeyOf(name, false);
        Host->ShowSeriesPopup(this, at);
        break;
    case stVolume:
        Host->ShowVolumePopup(this, at);
        break;
    case otTextObject:
    case otSymbolObject:
    case 601:
    case otLineStudy:
        // Copy and Paste are for lines only.
        Host->ShowObjectPopup(this, at, type == otLineStudy);
        break;
    default:
        // Bars, candles and the rest: the chart's own menu, as a click beside them gives.
        Host->ShowChartPopup(this, at);
        break;
    }
}

void TGraphForm::StockChartX1ItemDoubleClick(const AnsiString& name, int type)
{
    ClickedType = type;
    ClickedKey = name;
    bool settings = false;
    switch (type) {
    case okLineSeries:
        settings = name == StockChartX1->Symbol + ".line";
        if (!settings)
            ClickedKey = IndicatorKeyOf(name, false);
        break;
    case stStockBar:
    case stCandle:
    case stVolume:
    case 506:
        settings = true;
        break;
    case okIndicatorSeries:
        ClickedKey = IndicatorKeyOf(name, false);
        break;
    default:
        return;
    }
    if (!settings && IndicatorManager->IndexOf(ClickedKey) < 0)
        return;
    // Opened once the control's event has returned.
    QTimer::singleShot(1, this, [this, settings] {
        if (settings)
            ShowSettings();
        else
            ShowIndicatorProperties();
    });
}

void TGraphForm::StockChartX1MouseMove(const QPoint&)
{
    TChartModel& c = *StockChartX1;
    if (!(LeftDown && CrossHair)) {
        if (c.CrossHairs) {
            c.CrossHairs = false;
            c.Update();
        }
        c.DisplayInfoText = true;
    }
}

void TGraphForm::StockChartX1LButtonDown()
{
    LeftDown = true;
    // In cross-hair mode the cross shows from the press until the mouse moves with the button up.
    if (CrossHair && !StockChartX1->CrossHairs) {
        StockChartX1->CrossHairs = true;
        StockChartX1->Update();
    }
}

void TGraphForm::StockChartX1LButtonUp()
{
    LeftDown = false;
    StockChartX1->DisplayInfoText = true;
    // A drag ended: what came while it lasted shows at once.
    FlushCandleUpdates();
}

void TGraphForm::StockChartX1MButtonDown()
{
    ToggleCrossHair();
}

AnsiString TGraphForm::NewObjectKey(const char* word, int bound, int type) const
{
    // Random like the studies' keys, and never one the chart already has.
    for (int attempt = 0; attempt < bound * 4; ++attempt) {
        const AnsiString key = AnsiString(word) + AnsiString::number(QRandomGenerator::global()->bounded(bound));
        if (!StockChartX1->FindObject(type, key))
            return key;
    }
    for (int n = bound;; ++n)
        if (const AnsiString key = AnsiString(word) + AnsiString::number(n); !StockChartX1->FindObject(type, key))
            return key;
}

void TGraphForm::AddSymbolObject(int type)
{
    if (type < 1 || type > 7 || type == 4)
        return;
    HorLineArmed = false;
    Busy = true;
    MouseMode = static_cast<short>(100 + type);
    DrawingCode = 100 + type;
    StockChartX1->AddUserSymbolObject(type, NewObjectKey("Symbol Object ", 1000, otSymbolObject),
                                      "Text remark\r\nto symbol");
    if (FWidget)
        FWidget->setCursor(Qt::CrossCursor);
    Host->SetActiveChart(this, Period, PriceStyle);
}

void TGraphForm::AddTextObject()
{
    HorLineArmed = false;
    MouseMode = 201;
    DrawingCode = 201;
    StockChartX1->AddUserDefinedText(NewObjectKey("Text ", 1000, otTextObject));
    if (FWidget) {
        FWidget->setCursor(Qt::IBeamCursor);
        FWidget->setFocus();
    }
    Host->SetActiveChart(this, Period, PriceStyle);
}
