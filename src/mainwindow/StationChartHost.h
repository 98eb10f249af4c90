#pragma once
// The main window as the chart windows see it, the opening of chart windows, the active chart and the
// state of the chart commands that follows it. One lives as a child of the main window.
#include "charts/ChartEnv.h"
#include "charts/ChartHost.h"
#include "mainwindow/QuoteStation.h"
#include "platform/CandleTime.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

#include <memory>
#include <optional>

class TGraphForm;
class TQuoteManagerBreaks;
struct TChartDialogs;
class TTemplateManagerForm;
class TTemplateSaverForm;
struct TTemplateEnv;
struct TIndicatorDialogs;

// The chart window whose commands the menus and toolbars run; null when no chart window is active.
extern TGraphForm* ActiveGraphForm;

// Enabled and checked states of the chart commands for the active chart (none: every command off). Rows
// name actions by object name; -1 leaves that side alone. A command is enabled only when it runs (runs:
// whether the named command has a handler; unset, every command runs).
struct TChartCommandState
{
    QString Name;
    int Enabled = -1;
    int Checked = -1;
};
std::vector<TChartCommandState> ChartCommandStates(const TGraphForm* chart, int period, int style, bool indicators,
                                                   const std::function<bool(const QString&)>& runs = {});
// The candle-count step of hotkeys 6 and 7 from a count: the spinner's increment, plus what takes a count
// that is not a multiple of n to the next multiple (n = 20: 60 steps by 20, 65 by 35).
int CandleCountStep(int count, int increment, int n);
// The right-margin box: digits only, and not empty; the margin in hundredths, nothing when refused.
std::optional<int> RightMarginFromText(const QString& text);
// The names of the chart commands: the popup menus' items, or the main window's menu items and buttons.
QStringList ChartCommandNames(bool popup);

class TStationChartHost : public QObject, public TChartHost
{
    Q_OBJECT

public:
    explicit TStationChartHost(TQuoteStation* station);
    ~TStationChartHost() override;

    // The main window opens a chart of the symbol and period (as the Graphic menu does); null when none.
    TGraphForm* OpenChart(char market, const AnsiString& symbol, TIntervType period);
    // The chart popup menu (PopupMenuChart): made at the first use, brought in line with the active chart
    // before it opens (PopupMenuChartPopup); its items act on the active chart.
    QMenu* PopupMenuChart();
    void PopupMenuChartPopup();
    void ShowChartPopup(TGraphForm* chart, const QPoint& at) override;
    // The series menu (mnuPopupSer: Properties, Delete Series), the object menu (mnuPopupObj: Properties,
    // Copy, Paste, Delete Object) and the volume menu (mnuPopupVol: Hide Volume) of the active chart's
    // clicked item. All four menus come from the command table (StationChartCommands.cpp).
    QMenu* PopupMenuSeries();
    QMenu* PopupMenuObject();
    QMenu* PopupMenuVolume();
    void ShowSeriesPopup(TGraphForm* chart, const QPoint& at) override;
    void ShowVolumePopup(TGraphForm* chart, const QPoint& at) override;
    void ShowObjectPopup(TGraphForm* chart, const QPoint& at, bool copyPaste) override;
    // The commands that go through a dialog of the main window: "Delete all line objects" after the
    // question, the picture saved under the name chosen in the save dialog, the chart printed on the
    // printer chosen in the print dialog. None of them waits for its dialog.
    void AskDeleteAllLineObjects(TGraphForm& chart);
    void ExportBitmap(TGraphForm& chart);
    void PrintChart(TGraphForm& chart);
    void ArmZoom(TGraphForm& chart);
    void ToggleFreeze(TGraphForm& chart);
    // Answer the save and print dialogs instead of the user when set (an empty name or false: cancelled).
    std::function<QString(const QString& filter)> SaveFileNameHook;
    std::function<bool(class QPrinter& printer)> PrintDialogHook;
    // Takes the pages the terminal opens with the desktop's handler instead of it when set.
    std::function<void(const QString& file)> OpenDocumentHook;
    // The indicator editor, list window and colour dialog, made at their first use.
    TIndicatorDialogs* IndicatorDialogs() override;
    TIndicatorDialogs* MadeIndicatorDialogs() override { return FIndicatorDialogs.get(); }
    // The settings dialog, symbol adder and price-style parameter dialog, made at their first use.
    TChartDialogs* ChartDialogs() override;
    int HourOffset() const override;
    void OpenDocument(const QString& file) override;
    void OpenChartWithTemplate(unsigned char market, const AnsiString& symbol, TIntervType period,
                               const TIPString& image) override;
    // Hooks the chart part into the menus, toolbars and hotkeys; once the managers exist.
    void Install();
    // Shows the active chart's margin in the main window's right-margin box and takes what is typed there;
    // called again when the box is made, at its toolbar's first show.
    void WireMarginBox();
    // The menus' chart maker: a shown chart window of the symbol and period, built and asking for its
    // history; null without the Graph service.
    // A template image (a copied chart) is what the new window wears.
    TChildForm* MakeChart(unsigned char market, const AnsiString& symbol, unsigned char period,
                          const TIPString& image = TIPString());
    // The template manager and saver, made at their first use; the chart's commands that show them.
    TTemplateManagerForm* TemplateManager();
    TTemplateSaverForm* TemplateSaver();
    void ShowTemplateManager(TGraphForm& chart);
    void ShowTemplateSaver(TGraphForm& chart, std::function<void()> saved) override;
    bool CanShowTemplateSaver() const override { return true; }
    // The chart actions of the hotkeys (scrolling, zoom, margins, bottom bar, template manager, clearing
    // the drawings, reload, volume).
    void RunChartHotkey(TGraphForm& chart, unsigned char id);
    // The active chart follows the focus: a chart window's focus makes it active, the template manager's
    // leaves it, any other window's clears it. The main window's own bars (where the chart commands are)
    // leave it too. A window of its own (a chart's dialog) closing, or the main window becoming active,
    // brings back the chart of the MDI area's active window.
    void ScreenActiveControlChange(QWidget* old, QWidget* now);
    // A chart window for the registry's factory (desktops), without a symbol.
    TGraphForm* CreateChart(char market, const AnsiString& symbol, TIntervType period);
    // The window the registry's chart row makes: the one OpenChart asks for, else one without a symbol.
    TGraphForm* CreateNext();
    // Every chart window starts its new bar.
    void MinuteTick(const TCandleTime& now);
    // The right-margin box accepted a text: false (and a beep) when it is refused.
    bool RightMarginAccept(const QString& text);
    TChartEnv Env;

    AnsiString UserName() const override;
    bool Online() const override;
    bool GraphGranted() const override;
    bool IndicatorsGranted() const override;
    bool IsChartMarketAllowed(unsigned char market) const override;
    bool MarketExtGranted(unsigned char market) const override;
    void SubscribeCharts() override;
    void UpdateSubscriptions() override;
    // Queued: the window list still holds the window being destroyed.
    void ChartGone() override;
    void SetActiveChart(TGraphForm* chart, unsigned char period, unsigned char style) override;
    bool AddRequest(unsigned char code, TProgressClosure progress, TIPString request) override;
    void RemoveCallback(const TProgressClosure& progress) override;
    bool HideBottomChartPanel() const override;
    int ChartWinCountInc() const override;
    QString HomePath() const override;
    QString Text(int slot) const override;
    void Beep() override;
    void ApplyStudyDefaultsToCharts() override { FStation->ApplyStudyDefaultsToCharts(); }
    // Every chart command of the menus and toolbars runs its row of the command table.
    void InstallChartCommands();
    void ShowMargin(const TGraphForm* chart);
    bool AskYesNo(const QString& text, const QString& caption) override;
    void ShowError(const QString& text, const QString& caption) override;
    void RecordTemplateRefused(TGraphForm* chart) override;
    bool FixedDesktopArea() const override;
    void UpdateTemplateMenu(TGraphForm* chart) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TQuoteStation* FStation;
    // The active chart becomes the chart of the MDI area's active window, none for another window.
    void FollowActiveSubWindow();
    std::unique_ptr<TQuoteManagerBreaks> FBreaks;
    std::multimap<QString, QPointer<QAction>> FActions;
    // The main window's right-margin box that typing is taken from; it is made at its toolbar's first show.
    QPointer<QLineEdit> FWiredMarginBox;
    QPointer<QMenu> FPopup;
    QPointer<QMenu> FSeriesPopup;
    QPointer<QMenu> FObjectPopup;
    QPointer<QMenu> FVolumePopup;
    void BuildPopups();
    // What the template dialogs reach of the terminal.
    TTemplateEnv TemplateEnv();
    std::unique_ptr<TIndicatorDialogs> FIndicatorDialogs;
    std::unique_ptr<TChartDialogs> FChartDialogs;
    QPointer<TTemplateManagerForm> FTemplateManager;
    QPointer<TTemplateSaverForm> FTemplateSaver;
    // The chart the recent-template items were last filled for.
    QPointer<TGraphForm> FTemplateMenuChart;
    char FNextMarket = 0;
    AnsiString FNextSymbol;
    TIntervType FNextPeriod = itM1;
};
