#pragma once
// TGraphForm: the chart window (window kind 1). It shows one period of up to four symbols on the chart
// control: panel 0 the first symbol, panel 1 its volume, then one panel per further symbol. It asks the
// server for the history of every symbol that waits, loads the bars into the control once every symbol's
// history is in, follows quotes, live candles and the minute tick, and draws the account's orders and
// positions and the online price line.
#include "charts/ChartControl.h"
#include "charts/ChartHost.h"
#include "charts/ExtGraph.h"
#include "charts/StudyDB.h"
#include "charts/indicators/IndicatorManager.h"
#include "connection/IPString.h"
#include "forms/ChildForm.h"
#include "forms/FormSeams.h"
#include "platform/Color.h"

#include <QPointer>

#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QTimer;
class QWidget;
class TChartIndicators;
struct TChartDialogs;
class TChartModel;
class TOrdManager;
class TPosManager;
class TQuoteManager;
class TSlimForm;
class TStockChartX;

class THorLineParamForm;
class THorlineManagerForm;
class TGraphObjectProp;

class TGraphForm : public TChildForm, public TChartFormSeam
{
    Q_OBJECT

public:
    struct TStyleParam
    {
        double Param1 = 0;
        double Param2 = 0;
    };

    // control: the chart control to draw on; null makes the real one. A control that is not a widget
    // (a test's recording model) is owned by the window.
    TGraphForm(TChartHost* host, TQuoteManager* quotes, TOrdManager* orders, TPosManager* positions,
               const TChartEnv& env, int* windowCounter, char market, const AnsiString& symbol, TIntervType period,
               TChartModel* control = nullptr, QWidget* parent = nullptr);
    ~TGraphForm() override;

    // ---- the seam of the main window
    void OnQuote(const TQuote& quote) override;
    bool QuotedSymbols(std::vector<std::pair<unsigned char, AnsiString>>& symbols) const override;
    unsigned SymbolsRevision() const override { return ChartData.SymbolsRevision(); }
    void OnQuoteBatch(const TCandleTime& time, const TQuote* const* quotes, std::size_t count) override;
    int RequestId() const override { return FRequestId; }
    void OnHistoryReply(TIPString& msg, unsigned char code) override;
    void OnCandleUpdate(unsigned char period, unsigned char market, const TCandle& candle,
                        const AnsiString& name) override;
    void CollectSymbols(TIPString& list, int& n) override;
    std::vector<std::pair<unsigned char, int>> GetChartInfs() const override;
    void DrawTradeItems() override;
    void ReloadStudyDefaults() override;
    void OnSymbolTables() override;
    void OnSessionReady() override;
    TProgressClosure HistoryCallback() override;
    bool HasServiceRights() const override;
    void RefreshOnShow() override;

    // ---- creation, symbols, series and panels
    void Rebuild();
    void BuildPanels();
    void AddSymbolSeries(const AnsiString& symbol, int panel);
    void SelectPeriod(TIntervType period);
    void LoadSeries();
    void Redraw(bool force);
    // Brings the view up to the bars the chart holds: the bottom bar, the visible range, the price scale, the
    // online price line and the time labels. Live bars only mark the view stale; it settles once, here,
    // when the chart is next painted, pictured or handled with the mouse.
    void SettleView();
    bool ViewStale() const { return FViewStale; }
    void ShowLastBars();
    void UpdateCaption();
    void AddSymbol(char market, const AnsiString& symbol);
    void ReplaceSymbol(char market, const AnsiString& symbol);
    void RemoveSymbol();

    // ---- indicators (the callbacks of the chart's indicator manager)
    TPlacement PlaceIndicator(int id, const AnsiString& name, const AnsiString& source);
    void IndicatorPlaced();
    // Takes the indicator with exactly that key off the chart: its own lines, its level lines, its record.
    void RemoveIndicator(const AnsiString& key);
    // Block 1 of a chart template: written from the chart's indicators, or kept and placed once the
    // chart's bars are in (at once when they are).
    void SaveIndicators(TIPString& block);
    void SetIndicatorBlock(const TIPString& block);
    void ApplyIndicatorBlock();
    // The indicator commands: the list window, the editor of the clicked indicator, the colour of the
    // clicked series, and the deletion of the clicked series.
    void ShowIndicators();
    void ShowIndicatorProperties();
    void SetColor1Click();
    void DeleteSelectedSeries();
    // The indicator key of a series name: up to its first digit, or up to the two blanks after the short
    // name; the name itself when it has neither. Deleting keeps a second digit that follows the first.
    static AnsiString ReduceKey(const AnsiString& name, bool secondDigit);
    // The key of the chart's indicator that draws the series; ReduceKey when none does.
    AnsiString IndicatorKeyOf(const AnsiString& series, bool secondDigit) const;
    // A right click on an item opens the menu of its kind (series, volume, object); a double click on a
    // series its dialog (the chart settings, or the indicator's editor). GraphFormEvents.cpp.
    void StockChartX1ItemRightClick(const AnsiString& name, int type, const QPoint& at);
    void StockChartX1ItemDoubleClick(const AnsiString& name, int type);
    // The mouse: the cross hair shows while the left button is held in cross-hair mode; the middle button
    // switches the mode.
    void StockChartX1MouseMove(const QPoint& at);
    void StockChartX1LButtonDown();
    void StockChartX1LButtonUp();
    void StockChartX1MButtonDown();
    // The next left click on a panel places a symbol object (1 buy, 2 sell, 3 exit, 5 exit long, 6 exit
    // short, 7 signal) or a text the user types there.
    void AddSymbolObject(int type);
    void AddSymbolObjectCommand(int type) { AddSymbolObject(type); }
    void AddTextObject();
    // A picture file name as the user typed it: ".bmp" added unless the name holds it anywhere.
    static QString BitmapFileName(const QString& chosen);
    bool LeftDown = false;
    void ApplyVolumePanel();
    void StoreVolumeHeight();
    int LastSymbolIndex() const { return ChartData.GetSymbolCount() - 1; }
    static TDateTime PeriodStep(TIntervType period);
    void SpecCaptTimerTimer();

    // ---- history and live bars
    void RequestHistory();
    void BuildHistoryRequest(TIPString& msg, const TChartInf& symbol) const;
    void OnHistoryProgress(int done, int total);
    void OnMinuteTick(const TCandleTime& now);
    void FlushCandleUpdates();
    // The user moves an item or has its editor open: live changes wait for it (a selection alone does not).
    bool ItemInHand() const;
    void ApplyCandleUpdates(TUpdateQueue& queue);
    void AppendBar(const TChartInf* symbol, const TCandle& candle);
    void UpdateBar(const TChartInf* symbol, int record, const TCandle& candle);
    void Reload();

    // ---- price styles, scale and zoom
    void SetPriceStyle(unsigned char code);
    void ApplyPriceStyle(unsigned char code);
    void ApplyColors();
    void ApplyStyleParams(int mode);
    void DefaultStyleParam(int mode, int period, double* first, double* second) const;
    void LoadStyleParams();
    bool SaveStyleParams();
    QString StyleParamFile() const;
    void ToggleDarvasBoxes();
    void ApplyDarvas();
    void RescaleY();
    void ChangeYMargin(float delta);
    void UpdateXLabels();
    void UpdateScrollControls(bool setCount);
    void SetVisibleCount(int n);
    void Scroll(unsigned char command);
    void SaveView();
    void RestoreView();
    void UpDown1ChangingEx(int newValue, int direction);
    void ScrollBar1Change();
    // The key typed into the bar-count edit; false when it is consumed.
    bool Edit1KeyPress(QChar& key);
    void FormResize();
    void StockChartX1Zoom();
    void StockChartX1ScrollExt(int flag, int delta);

    // ---- trade items and the online price line
    void DrawOrderMarks(unsigned char market, const AnsiString& symbol);
    void DrawPositionMarks(unsigned char market, const AnsiString& symbol);
    void UpdateOnlinePrice();
    double SetRightMargin(int kind, double value);
    void StockChartX1Paint();

    // ---- drawing objects (GraphFormDrawings.cpp)
    // The user draws a study of that kind with the mouse; the store takes it when the drawing is complete.
    void AddLineStudy(int type);
    // The next left click on a symbol's panel adds a horizontal line there.
    void BeginAddHorLine();
    void AddHorLineAtMouse(const QPoint& at);
    void StockChartX1Click(const QPoint& at);
    void StockChartX1UserDrawingComplete(int studyType, const AnsiString& key);
    void StockChartX1ItemLeftClick(const AnsiString& key, int type);
    void StockChartX1ObjectDoubleClick(const AnsiString& key, int type);
    void StockChartX1KeyUp(int key, Qt::KeyboardModifiers modifiers);
    void CopyObject();
    void PasteObject();
    void DeleteObject();
    // The horizontal-line manager (modal), the line dialog of a clicked horizontal line (modeless) or the
    // object properties dialog of any other clicked object (modal).
    void ShowHorLineManager();
    void ShowHorLineProperties();
    THorLineParamForm* HorLineDialog();
    THorlineManagerForm* HorLineManager();
    TGraphObjectProp* ObjectPropDialog();
    // The price series of a symbol's panel (S + ".close"); empty for the other panels.
    AnsiString SymbolSeriesOfPanel(int panel) const;
    // The drawing tool under way: a study type, 200 for a horizontal line, -1 for none.
    int DrawingCode = -1;
    bool HorLineArmed = false;
    // ---- template image and desktop record
    // The image: version, comment and five blocks (indicators, appearance, drawing objects, trade
    // items, panel heights).
    void StoreTemplate(TIPString& image, const AnsiString& comment, bool withObjects);
    // Applies an image of any version; an empty one changes nothing. An image that does not hold its
    // blocks whole (cut short, damaged) changes nothing either and gives false. The image is consumed.
    bool ApplyTemplate(TIPString& image);
    void StoreAppearance(TIPString& block);
    void LoadAppearance(TIPString& block);
    void StorePanelHeights(TIPString& block);
    void ApplyPanelHeights(TIPString block);
    // The image the window is to wear once built (a template opened with it, a copied chart).
    void SetTemplateData(const TIPString& image);
    // Mode 0 appends the window's desktop record, mode 1 reads it (version: the desktop file's).
    void StoreDesktop(unsigned char mode, TIPString& record, int version);
    void StreamLayout(unsigned char mode, TIPString& msg, int version) override;
    // Template files under Templates/ and default.bvt of the program folder. SaveTemplateFile is false
    // when nothing was written (a refused name, No to the question, a file that cannot be written).
    bool SaveTemplateFile(const AnsiString& name, const AnsiString& comment, bool saveStudies, bool asDefault);
    // A damaged file is refused with a message that names it.
    void ApplyTemplateFile(const AnsiString& name);
    void ApplyDefaultTemplate();
    void RefuseDamagedTemplate(const QString& path);
    // The window's template menus follow the recent list.
    void UpdateTemplateMenu();
    TIPString OwnTemplate;
    bool HasOwnTemplate = false;
    // Block 5 of the template applied last, applied again once the bars are in.
    TIPString PanelBlock;
    int TemplateVersion = 0;

    // ---- commands of the main window
    // The chart settings dialog; the symbol adder to add a symbol (not at four), replace the symbol or
    // copy the chart; the price-style parameters (Darvas boxes, or the parameters of the price style).
    // The Can... tests say whether the command runs now.
    void ShowSettings();
    bool CanShowSettings() const;
    void AddChart();
    bool CanAddChart() const;
    void ChangeSymbol();
    void CopyChart();
    bool CanUseSymbolAdder() const;
    void ShowStyleSettings(bool darvas);
    bool CanShowStyleSettings() const;
    // The chart-data page ChartData.html in the program folder, opened with the desktop's handler; false
    // when the file could not be written.
    bool ExportHtml();
    // The chart's template image for a copy of the chart.
    TIPString TemplateImage();
    void SetPeriod(TIntervType period);
    void ToggleVolume();
    void ToggleCrossHair();
    // Removes the user's drawings; the chart's own lines (online price, orders and positions) stay.
    void DeleteAllLineObjects();
    bool ExportBitmap(const QString& file);
    // The chart on the printer the user chose.
    void PrintChart(class QPrinter& printer);

    // ---- state (read by the main window's chart commands)
    TChartModel& Chart() { return *StockChartX1; }
    TStockChartX* ChartWidget() const { return FWidget; }
    TExtGraph ChartData;
    TIntervType Period;
    unsigned char PriceStyle = psCandle;
    bool ShowVolume = true;
    double VolumeShare = 0;
    bool CrossHair = false;
    bool ShowDarvas = false;
    double LastPrice = 0;
    bool Busy = false;
    unsigned char DrawingTool = 0;
    AnsiString ClickedKey;
    int ClickedType = 0;
    short MouseMode = 1000;
    std::unique_ptr<TIndicatorManager> IndicatorManager;
    // The drawing objects of this chart (line studies and horizontal lines); made with the window.
    std::unique_ptr<TStudyDB> StudyDB;
    AnsiString PlaceName, PlaceKey;
    int PlaceId = 0;
    bool NewIndicatorPanel = false;
    // Block 1 of the template applied last, until the chart's bars are in and it is placed.
    TIPString IndicatorBlock;
    bool OnlinePrice = true;
    TColor OnlinePriceColor = 0x008000;
    TColor BarUpColor = 0x008000, BarDownColor = 0x0000FF;
    TColor CandleUpColor = 0x008000, CandleDownColor = 0x0000FF;
    TColor OutlineUpColor = 0, OutlineDownColor = 0;
    TColor BarColor = 0x008000, PriceLineColor = 0x0000FF;
    int BarWidth = 1, LineWidth = 1;
    bool InvisibleOutline = true;
    unsigned char LoadState = 0; // 0 loading, 1 reloading, 2 loaded, 3 failed, 4 nothing shown
    int LoadPercent = 0;
    int CaptionTicks = 0;
    TStyleParam StyleParams[5][8];
    bool TradeItems = true;
    TColor LimitColor = 0xFF0000, StopColor = 0x0000FF, ShortPosColor = 0x00FFFF, LongPosColor = 0x008080;
    double RightMargin = 0.036;
    float YMargin = 0.05f;
    bool Freeze = false;
    bool ZoomArmed = false;
    // A history request that found the queue full is sent again on the next timer tick.
    bool RequestPending = false;

    QWidget* Panel2 = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QSpinBox* UpDown1 = nullptr;
    QPushButton* Button1 = nullptr;
    TSlimForm* SlimForm = nullptr;
    QTimer* SpecCaptTimer = nullptr;
    QString Caption;

    // A new chart opens at this size, its bars, scale and caption readable, as far as its desktop has room.
    static constexpr QSize DesignedSize {560, 380};
    QSize sizeHint() const override { return DesignedSize; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Complete() const { return ChartData.IsComplete(); }
    // Every symbol's bars are in: they go into the control with the chart's look, and the chart subscribes.
    void ShowCompleteData();
    // The chart's symbols the session does not serve, as the caption names them; empty when it serves all.
    QString UnservedText() const;
    // Block 3: the drawing objects of the chart.
    void SaveStudies(TIPString& block);
    void LoadStudies(const TIPString& block);
    bool SkinHidden() const;
    TChartInf MakeInfo(char market, const AnsiString& symbol) const;
    // A key for a trade item that no other item of the chart has.
    AnsiString TradeItemKey(const AnsiString& label);
    // The live bars changed the chart: one repaint is asked for until the chart is painted.
    void MarkViewStale();
    bool FViewStale = false;
    // The batch time at which a batch without quotes of the chart last changed nothing: another at that
    // time (while the series stand) has no bar to open either.
    TCandleTime FQuietTime;
    unsigned FQuietRevision = 0;
    bool FQuiet = false;
    bool FControlsStale = false;
    bool FPaintAsked = false;
    // The bottom bar has been laid out on the client's width; until then the chart's rebuild leaves the
    // scroll bar's width to be recorded there.
    bool FBarLaidOut = false;
    bool FRecordBarWidth = false;
    // The count of visible bars was read from a desktop record: it stands for the size the window's page
    // shows it at, so the resizes before that (its design size, the normal size of a maximized window)
    // only take the width.
    bool FCountFromRecord = false;
    // The page put the window back minimised: the count waits for the window's first size of its own.
    bool FCountAwaitsRestore = false;
    void MakeIndicatorManager();
    TChartDialogs* Dialogs() const;
    void ShowSymbolAdder(unsigned char mode);
    void MakeStudyDB(const TChartEnv& env);
    QPointer<THorLineParamForm> FHorLineDialog;
    QPointer<THorlineManagerForm> FHorLineManager;
    QPointer<TGraphObjectProp> FObjectProp;
    void ReleaseIndicatorDialogs();
    // A key of the word and a number below bound that no object of that type on the chart has.
    AnsiString NewObjectKey(const char* word, int bound, int type) const;
    // The program's list window when it is bound to this chart.
    class TIndicatorForm* BoundList() const;

    TChartHost* Host;
    TQuoteManager* Quotes;
    TOrdManager* Orders;
    TPosManager* Positions;
    int FRequestId = 0;
    int FUpDownLast = 60;
    int FTradeItemCounter = 0;
    TChartModel* StockChartX1 = nullptr;
    TStockChartX* FWidget = nullptr;
    std::unique_ptr<TChartModel> FOwnedControl;
    std::unique_ptr<TChartIndicators> FIndicatorChart;
};
