#pragma once
// What a chart window needs of the main window: the session (login, online, services), the chart
// subscriptions, the active-chart state of the chart commands, the request queue, the settings that
// shape new chart windows and the interface texts. The main window implements it (StationChartHost);
// tests use a recording double.
#include "connection/IPString.h"
#include "connection/MsgReceiver.h"
#include "platform/CandleTime.h"
#include "platform/Types.h"

#include <QPoint>
#include <QString>

#include <functional>

class TGraphForm;
struct TChartDialogs;
struct TIndicatorDialogs;

class TChartHost
{
public:
    virtual ~TChartHost() = default;

    virtual AnsiString UserName() const = 0;
    // Connection state 6 (logged in).
    virtual bool Online() const = 0;
    // The `Graph` service, and the chart services of the markets.
    virtual bool GraphGranted() const = 0;
    virtual bool IndicatorsGranted() const = 0;
    virtual bool IsChartMarketAllowed(unsigned char market) const = 0;
    // A FUT symbol needs FUTExt, an INF symbol INFExt.
    virtual bool MarketExtGranted(unsigned char market) const = 0;

    virtual void SubscribeCharts() = 0;
    virtual void UpdateSubscriptions() = 0;
    // A chart window is going: both subscriptions are rebuilt without it (the main window may do that
    // once the window is gone).
    virtual void ChartGone()
    {
        SubscribeCharts();
        UpdateSubscriptions();
    }
    // The chart commands follow the chart (null: no active chart).
    virtual void SetActiveChart(TGraphForm* chart, unsigned char period, unsigned char style) = 0;

    // The request queue: false when it is full (the request was not taken).
    virtual bool AddRequest(unsigned char code, TProgressClosure progress, TIPString request) = 0;
    virtual void RemoveCallback(const TProgressClosure& progress) = 0;

    virtual bool HideBottomChartPanel() const = 0;
    virtual int ChartWinCountInc() const = 0;
    // The program folder (price-style parameters under ExtraParam/).
    virtual QString HomePath() const = 0;
    // An interface text by slot.
    virtual QString Text(int slot) const = 0;
    virtual void Beep() {}
    // Every chart window reads the line-study defaults again (they were just changed).
    virtual void ApplyStudyDefaultsToCharts() {}
    // The program's indicator dialogs, made at the first call; null when there are none.
    virtual TIndicatorDialogs* IndicatorDialogs() { return nullptr; }
    // The same when they were made already; never makes them (a closing window asks).
    virtual TIndicatorDialogs* MadeIndicatorDialogs() { return IndicatorDialogs(); }
    // The series menu (Properties, Delete Series) for the chart's ClickedKey.
    virtual void ShowSeriesPopup(TGraphForm* chart, const QPoint& at)
    {
        (void)chart;
        (void)at;
    }
    // The volume menu (Hide Volume) and the object menu (Properties, Copy and Paste when copyPaste,
    // Delete Object) for the chart's ClickedKey and ClickedType.
    virtual void ShowVolumePopup(TGraphForm* chart, const QPoint& at)
    {
        (void)chart;
        (void)at;
    }
    virtual void ShowObjectPopup(TGraphForm* chart, const QPoint& at, bool copyPaste)
    {
        (void)chart;
        (void)at;
        (void)copyPaste;
    }
    // The template saver for the chart (the chart settings dialog's Save Template); false when there is
    // none to show. The saver is not modal to its caller: saved runs once the template file is written.
    virtual bool CanShowTemplateSaver() const { return false; }
    virtual void ShowTemplateSaver(TGraphForm& chart, std::function<void()> saved)
    {
        (void)chart;
        (void)saved;
    }
    // The program's chart dialogs (settings, symbol adder, price-style parameters), made at the first
    // call; null when there are none.
    virtual TChartDialogs* ChartDialogs() { return nullptr; }
    // Whole hours added to the times the terminal shows.
    virtual int HourOffset() const { return 0; }
    // Opens a file the terminal wrote (a page) with the desktop's handler for it.
    virtual void OpenDocument(const QString& file) { (void)file; }
    // Opens a new chart window of the symbol and period that applies the template image.
    virtual void OpenChartWithTemplate(unsigned char market, const AnsiString& symbol, TIntervType period,
                                       const TIPString& image)
    {
        (void)market;
        (void)symbol;
        (void)period;
        (void)image;
    }
    // A question with Yes and No (true: Yes) and an error with OK, in the main window's message boxes.
    // Without a main window (tests) the answer is Yes and the error goes nowhere.
    virtual bool AskYesNo(const QString& text, const QString& caption)
    {
        (void)text;
        (void)caption;
        return true;
    }
    virtual void ShowError(const QString& text, const QString& caption)
    {
        (void)text;
        (void)caption;
    }
    // The template image of a chart's desktop record did not read whole: the chart wears the default look.
    // The desktop's reader tells the user once it has read the file.
    virtual void RecordTemplateRefused(TGraphForm* chart) { (void)chart; }
    // [Settings] FixedDesktopArea: a window read from a desktop keeps inside the main window's area.
    virtual bool FixedDesktopArea() const { return true; }
    // The recent-templates items of the main window's template menus, rebuilt for the chart.
    virtual void UpdateTemplateMenu(TGraphForm* chart) { (void)chart; }
    // The chart popup menu of the main window, for a right click on the chart at a screen position.
    virtual void ShowChartPopup(TGraphForm* chart, const QPoint& at)
    {
        (void)chart;
        (void)at;
    }
};
