/*
 * Connects chart windows to the main window. It opens charts through the form registry, keeps
 * `ActiveGraphForm` in step with focus and window activation, and sets the enabled and checked
 * state of every chart command from a table built by `ChartCommandStates`. A focus change or
 * activation goes through `ScreenActiveControlChange` or `FollowActiveSubWindow` into
 * `SetActiveChart`. `SetActiveChart` looks up actions by object name in the cached `FActions` and
 * updates the right-margin box and the recent-template menus. `Install` must run after the command
 * actions exist, because it clears the cache so the next `SetActiveChart` rebuilds it. Dialogs,
 * template forms and quote breaks are made at their first use.
 */
#include "mainwindow/StationChartHost.h"

#include "charts/ChartControl.h"
#include "charts/ChartDialogs.h"
#include "charts/GraphForm.h"
#include "charts/QuoteManagerBreaks.h"
#include "charts/TemplateForms.h"
#include "charts/TemplateMenuMan.h"
#include "charts/indicators/IndicatorForm.h"
#include "connection/ServiceFlags.h"
#include "connection/Session.h"
#include "forms/SlimForm.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/HotKeyDispatch.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "texts/LanManager.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QToolBar>
#include <QUrl>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpinBox>

// In this file only `SetActiveChart` sets this and the destructor clears it; template and hotkey
// code read it at call time.
TGraphForm* ActiveGraphForm = nullptr;

namespace {

// Drawing tools: enabled with a chart and the Indicators service.
const char* const DrawingItems[] = {
    "TrendLine1", "HorizontalLine1", "Deletealllineobjects1", "Elipse1", "Rectangle1", "SpeedLines1", "GannFan1",
    "FibonacciFan1", "FibonacciArcs1", "FibonacciRetracements1", "FibonacciTimeZone1", "TironeLevels1",
    "QuadrantLines1", "RaffRegression1", "ErrorChannel1", "AddTextObject1", "Symbols1", "Buy1", "Sell1", "Exit2",
    "ExitLong1", "ExitShort1", "Signal1", "ToolButton17", "ToolButton19", "ToolButton39", "ToolButton21",
    "ToolButton23", "ToolButton24", "ToolButton25", "ToolButton27", "ToolButton26", "ToolButton7", "ToolButton18",
    "ToolButton29", "ToolButton30", "ToolButton31", "ToolButton32", "ToolButton20", "ToolButton33", "ToolButton34",
    "ToolButton64"};
// Enabled exactly when a chart is active.
const char* const ChartItems[] = {"ToolButton54", "ToolButton40", "ToolButton35", "ToolButton41", "ToolButton4",
                                  "ToolButton60", "ToolButton36", "ToolButton56", "ToolButton57", "ToolButton58",
                                  "ToolButton5",  "TBItem2",      "ActFreez",     "Label1",       "TBEditItem1",
                                  "TemplateManager3", "SaveTemplate3"};
// Index `p` of this list is checked when `p` equals the period given to `ChartCommandStates`, so
// the order must follow the period codes.
const char* const PeriodItems[] = {"N1Minute2", "N5Minutes2", "N15Minutes2", "N30Minutes2", "N1Hour2",
                                   "N4Hours2",  "N1Day2",     "N1Week1",     "N1Week4"};
// Drawing buttons and the tool code each stands for.
const std::pair<const char*, int> ToolButtons[] = {
    {"ToolButton17", 2}, {"ToolButton19", 200}, {"ToolButton21", 0}, {"ToolButton23", 1}, {"ToolButton24", 3},
    {"ToolButton25", 4}, {"ToolButton26", 5},   {"ToolButton27", 6}, {"ToolButton7", 7},  {"ToolButton18", 8},
    {"ToolButton29", 9}, {"ToolButton30", 10},  {"ToolButton31", 11}, {"ToolButton32", 12}, {"ToolButton20", 201},
    {"ToolButton33", 101}, {"ToolButton34", 102}};

} // namespace

// Builds one row per command side: drawing and chart items set only Enabled, while period, style,
// crosshair, zoom, tool and freeze rows set only Checked. A name such as "ToolButton56" gets two
// rows, and together they set both sides of its action. With a null chart, every chart-dependent
// Enabled and Checked value is 0.
std::vector<TChartCommandState> ChartCommandStates(const TGraphForm* chart, int period, int style, bool indicators,
                                                   const std::function<bool(const QString&)>& runs)
{
    std::vector<TChartCommandState> rows;
    // Enabled is 1 only when wanted and the command runs, or when no `runs` test was given;
    // Checked stays -1 so the action's check mark is untouched.
    auto on = [&runs](const char* name, bool wanted) {
        const QString n = QString::fromLatin1(name);
        return TChartCommandState {n, wanted && (!runs || runs(n)) ? 1 : 0, -1};
    };
    for (const char* name : DrawingItems)
        rows.push_back(on(name, chart && indicators));
    for (const char* name : ChartItems)
        rows.push_back(on(name, chart != nullptr));
    // 9 is the size of `PeriodItems`; a period outside 0..8 checks none of them.
    for (int p = 0; p < 9; ++p)
        rows.push_back({QString::fromLatin1(PeriodItems[p]), -1, p == period ? 1 : 0});
    // The three style buttons are one radio group: another code leaves them as they were.
    const char* const styleButtons[] = {"ToolButton56", "ToolButton57", "ToolButton58"};
    // The buttons stand for `psBar`, `psBar`+1 and `psBar`+2 in that order, so the style codes
    // must be contiguous.
    if (style >= psBar && style <= psLine)
        for (int i = 0; i < 3; ++i)
            rows.push_back({QString::fromLatin1(styleButtons[i]), -1, style == psBar + i ? 1 : 0});
    rows.push_back({QStringLiteral("ToolButton36"), -1, chart && chart->CrossHair ? 1 : 0});
    rows.push_back({QStringLiteral("ToolButton35"), -1, chart && chart->ZoomArmed ? 1 : 0});
    // The codes in `ToolButtons` are distinct, so at most one drawing button is checked: the one
    // whose code equals the chart's `DrawingCode`.
    for (const auto& [name, code] : ToolButtons)
        rows.push_back({QString::fromLatin1(name), -1, chart && chart->DrawingCode == code ? 1 : 0});
    rows.push_back({QStringLiteral("ActFreez"), -1, chart && chart->Freeze ? 1 : 0});
    return rows;
}

// n <= 0 or a count already on a multiple gives the plain increment. With increment 10, n 20 and
// count 47: 47 % 20 = 7, so the step is 10 + 13 = 23, and stepping up reaches 70.
int CandleCountStep(int count, int increment, int n)
{
    int step = increment;
    if (n > 0 && count % n != 0)
        step += n - count % n;
    return step;
}

// Only ASCII digits pass, so signs, spaces and decimal points are refused. Leading zeros are kept:
// "007" gives 7. Six digits at most means `toInt` always fits: 999999.
std::optional<int> RightMarginFromText(const QString& text)
{
    // An empty text would be no number at all: refused like any other non-digit text.
    if (text.isEmpty() || text.size() > 6)
        return std::nullopt;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return text.toInt();
}

// The station is the Qt parent, so the host is deleted with the main window. The `Env` callbacks
// read the session at call time, and `Env.Breaks` is set later in `CreateChart`.
TStationChartHost::TStationChartHost(TQuoteStation* station)
    : QObject(station), FStation(station)
{
    Env.Home = station->HomePath();
    Env.Online = [station] { return station->Session().ConnectionState == csOnline; };
    Env.ChartMarketAllowed = [this](unsigned char market) { return IsChartMarketAllowed(market); };
    Env.Log = [station](const AnsiString& text) { station->AddSysLog(text); };
}

// Clears the global whatever chart it points to, so nothing is left that names a chart of this
// host.
TStationChartHost::~TStationChartHost()
{
    if (ActiveGraphForm)
        ActiveGraphForm = nullptr;
}

// `Env.Breaks` is refreshed before every construction. It stays null until `QuoteManager` exists,
// and charts made after that get the shared breaks object.
TGraphForm* TStationChartHost::CreateChart(char market, const AnsiString& symbol, TIntervType period)
{
    // The quote manager exists once the main window was first shown.
    if (!FBreaks && QuoteManager)
        FBreaks = std::make_unique<TQuoteManagerBreaks>(QuoteManager);
    Env.Breaks = FBreaks.get();
    return new TGraphForm(this, QuoteManager, OrdManager, PosManager, Env, &FStation->ChartCounter, market, symbol,
                          period);
}

// Tells a new chart by the registry's chart count rising, and takes the last form of the list as
// that chart. When the count is unchanged it returns null.
TGraphForm* TStationChartHost::OpenChart(char market, const AnsiString& symbol, TIntervType period)
{
    const auto before = FStation->Forms().Forms(wkChart).size();
    FStation->OpenChart(static_cast<unsigned char>(market), symbol, period, TIPString());
    const auto charts = FStation->Forms().Forms(wkChart);
    if (charts.size() == before || charts.empty())
        return nullptr;
    return dynamic_cast<TGraphForm*>(charts.back());
}

// Refuses without the Graph service or with a period at or past `IntervCount`. The `FNext` fields
// and `CurrentKind` are set only around `CreateChildForm`. Clearing `FNextSymbol` afterwards means
// a chart created later by other means gets no symbol.
TChildForm* TStationChartHost::MakeChart(unsigned char market, const AnsiString& symbol, unsigned char period,
                                         const TIPString& image)
{
    if (!GraphGranted() || period >= IntervCount)
        return nullptr;
    FNextMarket = static_cast<char>(market);
    FNextSymbol = symbol;
    FNextPeriod = static_cast<TIntervType>(period);
    TFormRegistry& forms = FStation->Forms();
    forms.CurrentKind = wkChart;
    TChildForm* form = forms.CreateChildForm(wkChart, true);
    forms.CurrentKind = wkNone;
    FNextSymbol.clear();
    // A template image is applied before `Rebuild`, so the first build already uses it.
    if (auto* chart = dynamic_cast<TGraphForm*>(form)) {
        if (!image.IsEmpty())
            chart->SetTemplateData(image);
        chart->Rebuild();
    }
    return form;
}

// `InstallChartCommands` runs before `FActions` is cleared and `SetActiveChart` refills it, so the
// cache holds the command actions. A page switch clears the active chart.
void TStationChartHost::Install()
{
    FStation->CreateChart = [this](unsigned char market, const AnsiString& symbol, unsigned char period,
                                   const TIPString& image) { return MakeChart(market, symbol, period, image); };
    InstallChartCommands();
    if (THotKeyDispatch* keys = FStation->HotKeys()) {
        keys->ChartAction = [this](unsigned char id) {
            if (ActiveGraphForm)
                RunChartHotkey(*ActiveGraphForm, id);
        };
        // These two buttons run hotkey actions 6 and 7, which `RunChartHotkey` turns into a larger
        // or smaller visible candle count.
        FStation->SetCommandHandler("ToolButton4", [keys](int) { keys->DoHotKeyAction(6); });
        FStation->SetCommandHandler("ToolButton60", [keys](int) { keys->DoHotKeyAction(7); });
    }
    FStation->Forms().OnPageSwitched = [this] { SetActiveChart(nullptr, 0, 0); };
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { ScreenActiveControlChange(old, now); });
    FStation->installEventFilter(this);
    FActions.clear();
    SetActiveChart(nullptr, 0, 0);
    WireMarginBox();
}

// The guard keeps one connection per box; a box made again at its toolbar's show is wired anew. A
// refused text is replaced with the active chart's margin, and it is left as typed when no chart
// is active.
void TStationChartHost::WireMarginBox()
{
    QLineEdit* box = FStation->MarginBox();
    if (!box || box == FWiredMarginBox)
        return;
    FWiredMarginBox = box;
    connect(box, &QLineEdit::editingFinished, this, [this, box] {
        if (!RightMarginAccept(box->text()) && ActiveGraphForm)
            box->setText(QString::number(static_cast<int>(ActiveGraphForm->RightMargin * 100 + 1e-9)));
    });
    ShowMargin(ActiveGraphForm);
}

void TStationChartHost::ShowMargin(const TGraphForm* chart)
{
    if (QLineEdit* box = FStation->MarginBox()) {
        // Shown in hundredths. The 1e-9 keeps truncation from losing a unit: 0.29 * 100 is
        // 28.999999999999996 in double, and with 1e-9 added it gives 29.
        box->setText(chart ? QString::number(static_cast<int>(chart->RightMargin * 100 + 1e-9)) : QString());
        box->setEnabled(chart != nullptr);
    }
    if (QLabel* label = FStation->MarginLabel())
        label->setEnabled(chart != nullptr);
}

// Ids 0..5 pass the id to `Scroll`, ids 33..35 pass margin modes 0..2, and any id not listed does
// nothing.
void TStationChartHost::RunChartHotkey(TGraphForm& chart, unsigned char id)
{
    switch (id) {
    case 0: case 1: case 2: case 3: case 4: case 5: chart.Scroll(id); break;
    case 6:
    case 7: {
        // The spinner's position is the visible count; its change handler moves the count by the same step.
        const int count = chart.ChartData.GetCount();
        // `std::max` keeps n at least 1. With n = 1 every count is a multiple, so the step is the
        // spinner's single step.
        const int step = CandleCountStep(count, chart.UpDown1->singleStep(), std::max(1, FStation->ChartWinCountInc));
        // Id 6 adds the step and id 7 subtracts it. For example, count 47 with step 23 gives 70 or
        // 24.
        chart.SetVisibleCount(count + (id == 6 ? step : -step));
        break;
    }
    case 8: chart.ChangeYMargin(0.05f); break;
    case 9: chart.ChangeYMargin(-0.05f); break;
    case 11: chart.ChangeYMargin(0); break;
    case 10:
        chart.Panel2->setVisible(!chart.Panel2->isVisible());
        chart.FormResize();
        break;
    case 12: chart.RestoreView(); break;
    case 13: ShowTemplateManager(chart); break;
    case 14: chart.DeleteAllLineObjects(); break;
    case 15: chart.Reload(); break;
    case 16: chart.ToggleVolume(); break;
    case 33: case 34: case 35: chart.SetRightMargin(id - 33, 0); break;
    default: break;
    }
}

TGraphForm* TStationChartHost::CreateNext()
{
    return CreateChart(FNextMarket, FNextSymbol, FNextPeriod);
}

// Forms of the chart kind that are not `TGraphForm` are skipped.
void TStationChartHost::MinuteTick(const TCandleTime& now)
{
    for (TChildForm* form : FStation->Forms().Forms(wkChart))
        if (auto* chart = dynamic_cast<TGraphForm*>(form))
            chart->OnMinuteTick(now);
}

bool TStationChartHost::RightMarginAccept(const QString& text)
{
    const std::optional<int> value = RightMarginFromText(text);
    if (!value) {
        Beep();
        return false;
    }
    if (ActiveGraphForm)
        ActiveGraphForm->SetRightMargin(3, *value * 0.01);
    return true;
}

AnsiString TStationChartHost::UserName() const { return FStation->Session().UserName; }
bool TStationChartHost::Online() const { return FStation->Session().ConnectionState == csOnline; }
bool TStationChartHost::GraphGranted() const { return FStation->Session().HasService(sfGraph); }
bool TStationChartHost::IndicatorsGranted() const { return FStation->Session().HasService(sfIndicators); }

// Market codes 0..4 each need their own service; any other code is allowed.
bool TStationChartHost::IsChartMarketAllowed(unsigned char market) const
{
    switch (market) {
    case 0: return FStation->Session().HasService(sfCMP);
    case 1: return FStation->Session().HasService(sfFX);
    case 2: return FStation->Session().HasService(sfCFDExt);
    case 3: return FStation->Session().HasService(sfFUTExt);
    case 4: return FStation->Session().HasService(sfINFExt);
    default: return true;
    }
}

// Only markets 3 and 4 need an extension service here; every other code is granted.
bool TStationChartHost::MarketExtGranted(unsigned char market) const
{
    if (market == 3)
        return FStation->Session().HasService(sfFUTExt);
    if (market == 4)
        return FStation->Session().HasService(sfINFExt);
    return true;
}

void TStationChartHost::SubscribeCharts() { FStation->Data().SubscribeCharts(); }
void TStationChartHost::UpdateSubscriptions() { FStation->Data().UpdateSubscriptions(); }

void TStationChartHost::ChartGone()
{
    QMetaObject::invokeMethod(this, [this] {
        SubscribeCharts();
        UpdateSubscriptions();
    }, Qt::QueuedConnection);
}

bool TStationChartHost::eventFilter(QObject* watched, QEvent* event)
{
    // The main window made active again need not hand the focus back into its chart: activated by a click
    // that opened one of its menus, it keeps no focus, and the menu closing leaves it in the menu bar.
    if (watched == FStation && event->type() == QEvent::WindowActivate && !QCoreApplication::closingDown())
        FollowActiveSubWindow();
    // Never consumes the event; it always passes on to the base filter.
    return QObject::eventFilter(watched, event);
}

// A hidden subwindow or one without a widget leaves the active chart as it is. A non-chart widget
// clears it, but only when a chart was active.
void TStationChartHost::FollowActiveSubWindow()
{
    QMdiArea* area = FStation->MdiArea();
    QMdiSubWindow* sub = area ? area->activeSubWindow() : nullptr;
    if (!sub || !sub->isVisible() || !sub->widget())
        return;
    auto* chart = dynamic_cast<TGraphForm*>(sub->widget());
    if (chart != ActiveGraphForm)
        SetActiveChart(chart, chart ? chart->Period : 0, chart ? chart->PriceStyle : 0);
}

void TStationChartHost::ScreenActiveControlChange(QWidget* old, QWidget* now)
{
    if (QCoreApplication::closingDown())
        return;
    if (!now) {
        // No window has the focus now. A window of its own that closed (a chart's dialog) leaves it so where
        // nothing hands the activation back to the main window (X11 without a window manager): the user is
        // back at the main window and its chart. The window is still shown while it loses the focus.
        QWidget* left = old ? old->window() : nullptr;
        // The main window and popups are left out. The check is queued so it sees the focus after
        // Qt finishes moving it, and the `QPointer` turns a deleted window into null instead of a
        // dangling pointer.
        if (left && left != FStation && left->windowType() != Qt::Popup)
            QMetaObject::invokeMethod(this, [this, gone = QPointer<QWidget>(left)] {
                if ((!gone || !gone->isVisible()) && !QApplication::activeWindow() &&
                    !QApplication::activeModalWidget() && FStation->isVisible())
                    FollowActiveSubWindow();
            }, Qt::QueuedConnection);
        return;
    }
    // A menu, a popup or a bar taking the focus (the Drawing menu walked with the keys) works on the active
    // chart: it never changes which chart that is.
    for (QWidget* w = now; w; w = w->parentWidget())
        if (qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w) || qobject_cast<QToolBar*>(w)
            || w->windowType() == Qt::Popup)
            return;
    // The form holding the focus: a window of the MDI area focuses its frame first.
    QWidget* focus = now;
    // The focus may land on a subwindow's frame, so its content widget is tested instead.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(now); sub && sub->widget())
        focus = sub->widget();
    // Walks up only within one window or MDI subwindow: a chart found on the way becomes active,
    // and the first window boundary stops the search.
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (auto* chart = dynamic_cast<TGraphForm*>(w)) {
            if (chart != ActiveGraphForm)
                SetActiveChart(chart, chart->Period, chart->PriceStyle);
            return;
        }
        // The template manager works on the active chart.
        if (w->objectName() == QLatin1String("TemplateManagerForm"))
            return;
        if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w))
            break;
    }
    // The main window's own bars hold the chart commands (the right-margin box takes the focus).
    QMdiArea* area = FStation->MdiArea();
    // Focus in the main window but outside the MDI area, such as a toolbar, keeps the chart
    // active.
    if (focus->window() == FStation && area && focus != area && !area->isAncestorOf(focus))
        return;
    // Any other focus, such as another top-level window or a non-chart MDI window, clears the
    // active chart.
    if (ActiveGraphForm)
        SetActiveChart(nullptr, 0, 0);
}

void TStationChartHost::SetActiveChart(TGraphForm* chart, unsigned char period, unsigned char style)
{
    ActiveGraphForm = chart;
    // The recent-template items act on the chart that became the active one.
    if (chart && chart != FTemplateMenuChart)
        UpdateTemplateMenu(chart);
    // The cache is a multimap, so one name can reach several actions, and each of them is updated.
    if (FActions.empty()) {
        // Found once: a chart closing while the main window goes down must not walk its children.
        for (QAction* a : FStation->findChildren<QAction*>())
            if (!a->objectName().isEmpty())
                FActions.emplace(a->objectName(), a);
        // A submenu answers to its menu's name ("Symbols1"), as its item carries the name with "Item".
        for (QMenu* menu : FStation->findChildren<QMenu*>())
            if (!menu->objectName().isEmpty())
                FActions.emplace(menu->objectName(), menu->menuAction());
        if (FActions.empty())
            FActions.emplace(QString(), nullptr); // nothing to find: do not look again
    }
    const auto runs = [this](const QString& name) { return FStation->CommandRuns(name); };
    for (const TChartCommandState& row : ChartCommandStates(chart, period, style, IndicatorsGranted(), runs)) {
        auto range = FActions.equal_range(row.Name);
        for (auto it = range.first; it != range.second; ++it) {
            QAction* a = it->second;
            // A null entry is either the empty sentinel or an action Qt already deleted, which the
            // `QPointer` turned null.
            if (!a)
                continue;
            if (row.Enabled >= 0)
                a->setEnabled(row.Enabled == 1);
            // Checked is applied only to checkable actions, so a row for a plain action has no
            // effect.
            if (row.Checked >= 0 && a->isCheckable())
                a->setChecked(row.Checked == 1);
        }
    }
    ShowMargin(chart);
}

// Refuses when there is no receiver or the queue's last index has reached `Capacity` - 1; false
// tells the caller nothing was queued.
bool TStationChartHost::AddRequest(unsigned char code, TProgressClosure progress, TIPString request)
{
    if (!MsgReceiver || MsgReceiver->QueueLastIndex() >= TReceiver::Capacity - 1)
        return false;
    MsgReceiver->AddRequest(code, std::move(progress), std::move(request));
    return true;
}

void TStationChartHost::RemoveCallback(const TProgressClosure& progress)
{
    if (MsgReceiver)
        MsgReceiver->RemoveCallback(progress);
}

bool TStationChartHost::HideBottomChartPanel() const { return FStation->HideBottomChartPanel; }
int TStationChartHost::ChartWinCountInc() const { return FStation->ChartWinCountInc; }
QString TStationChartHost::HomePath() const { return FStation->HomePath(); }

QString TStationChartHost::Text(int slot) const
{
    return LanManager ? AnsiToQt(LanManager->Text(slot)) : QString();
}

void TStationChartHost::Beep() { QApplication::beep(); }

// The host and the minute hook are made together on the first call, so every later call returns
// the same host without hooking again.
TStationChartHost& TQuoteStation::Charts()
{
    if (!FChartHost) {
        FChartHost = new TStationChartHost(this);
        Session().ChartMinuteHook = [this](const TCandleTime& now) { FChartHost->MinuteTick(now); };
    }
    return *FChartHost;
}

// Made on first use and owned by the host, so the same dialogs are reused afterwards.
TChartDialogs* TStationChartHost::ChartDialogs()
{
    if (!FChartDialogs)
        FChartDialogs = std::make_unique<TChartDialogs>(FStation);
    return FChartDialogs.get();
}

int TStationChartHost::HourOffset() const { return FStation->HourOffset; }

// The hook, when set, replaces opening the file with the station's local-file handler.
void TStationChartHost::OpenDocument(const QString& file)
{
    if (OpenDocumentHook)
        OpenDocumentHook(file);
    else
        FStation->OpenLocalFile(file);
}

void TStationChartHost::OpenChartWithTemplate(unsigned char market, const AnsiString& symbol, TIntervType period,
                                              const TIPString& image)
{
    FStation->OpenChart(market, symbol, static_cast<unsigned char>(period), image);
}

TIndicatorDialogs* TStationChartHost::IndicatorDialogs()
{
    if (!FIndicatorDialogs)
        FIndicatorDialogs = std::make_unique<TIndicatorDialogs>(FStation);
    return FIndicatorDialogs.get();
}

// ---- templates

bool TStationChartHost::AskYesNo(const QString& text, const QString& caption)
{
    return FStation->MessageBox(text, caption, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void TStationChartHost::ShowError(const QString& text, const QString& caption)
{
    FStation->MessageBox(text, caption, QMessageBox::Critical, QMessageBox::Ok);
}

void TStationChartHost::RecordTemplateRefused(TGraphForm*)
{
    FStation->RecordTemplateRefused();
}

bool TStationChartHost::FixedDesktopArea() const { return FStation->FixedDesktopArea; }

// Records the chart, even when the menus are refilled later, so `SetActiveChart` skips refilling
// for the same chart. The `QPointer` makes a template picked after its chart closed do nothing.
// `PopupMenuChart` may build the popup at this point.
void TStationChartHost::UpdateTemplateMenu(TGraphForm* chart)
{
    if (!TemplateMenuMan || !chart)
        return;
    FTemplateMenuChart = chart;
    QPointer<TGraphForm> target = chart;
    const auto apply = [target](const QString& name) {
        if (target)
            target->ApplyTemplateFile(QtToAnsi(name));
    };
    TemplateMenuMan->FillMenu(PopupMenuChart()->findChild<QMenu*>(QStringLiteral("Templates1")), apply);
    TemplateMenuMan->FillMenu(FStation->findChild<QMenu*>(QStringLiteral("ToolButton40Menu")), apply);
}

// `ActiveChart` reads the global each time it is called, so the dialogs always act on the chart
// active at that moment, not the one when the environment was made.
TTemplateEnv TStationChartHost::TemplateEnv()
{
    TTemplateEnv env;
    env.Home = FStation->HomePath();
    env.SettingsFile = FStation->SettingsPath();
    env.Menus = TemplateMenuMan;
    env.ActiveChart = [] { return ActiveGraphForm; };
    env.Ask = [this](const QString& text, const QString& caption) { return AskYesNo(text, caption); };
    env.Error = [this](const QString& text, const QString& caption) { ShowError(text, caption); };
    return env;
}

// Held by `QPointer`: if Qt deletes the form, the next call makes a new one.
TTemplateSaverForm* TStationChartHost::TemplateSaver()
{
    if (!FTemplateSaver) {
        FTemplateSaver = new TTemplateSaverForm(TemplateEnv(), FStation);
    }
    return FTemplateSaver;
}

// The manager is built with the saver, so asking for the manager also creates the saver.
TTemplateManagerForm* TStationChartHost::TemplateManager()
{
    if (!FTemplateManager) {
        FTemplateManager = new TTemplateManagerForm(TemplateEnv(), TemplateSaver(), FStation);
    }
    return FTemplateManager;
}

// Refreshes the recent-template items for this chart, because the manager may be shown through a
// hotkey without focus reaching the chart.
void TStationChartHost::ShowTemplateManager(TGraphForm& chart)
{
    TTemplateManagerForm* manager = TemplateManager();
    manager->show();
    manager->raise();
    manager->activateWindow();
    UpdateTemplateMenu(&chart);
}

// Charts with more than one symbol are refused with text slots 126 and 90. `saved` runs only when
// the chart still exists and its save succeeds.
void TStationChartHost::ShowTemplateSaver(TGraphForm& chart, std::function<void()> saved)
{
    // A template is the look of one symbol's chart.
    if (chart.ChartData.GetSymbolCount() > 1) {
        ShowError(Text(126), Text(90));
        return;
    }
    QPointer<TGraphForm> target = &chart;
    TemplateSaver()->OpenSave(
        [target, saved](const AnsiString& name, const AnsiString& comment, bool studies, bool asDefault) {
            if (target && target->SaveTemplateFile(name, comment, studies, asDefault) && saved)
                saved();
        });
}
