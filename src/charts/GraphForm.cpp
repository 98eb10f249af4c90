// The chart window: creation, symbols, series and panels; history requests, replies and live bars.
#include "charts/GraphForm.h"

#include "charts/ChartControlWidget.h"
#include "charts/ChartIndicators.h"
#include "connection/MsgCodes.h"
#include "forms/SlimForm.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "platform/Helpers.h"
#include "platform/Quote.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The chart's model asks the window's quote manager which symbols the session serves.
TChartEnv ServedBy(const TChartEnv& env, TQuoteManager* quotes)
{
    TChartEnv served = env;
    if (!served.Served)
        served.Served = [quotes](unsigned char market, const AnsiString& symbol) {
            return quotes && quotes->IsSymbol(market, symbol);
        };
    return served;
}

} // namespace

TGraphForm::TGraphForm(TChartHost* host, TQuoteManager* quotes, TOrdManager* orders, TPosManager* positions,
                       const TChartEnv& env, int* windowCounter, char market, const AnsiString& symbol,
                       TIntervType period, TChartModel* control, QWidget* parent)
    : TChildForm(wkChart, parent), ChartData(ServedBy(env, quotes)), Period(period), Host(host), Quotes(quotes), Orders(orders),
      Positions(positions)
{
    setObjectName(QStringLiteral("GraphForm"));
    setWindowTitle(QStringLiteral("Graph"));
    FRequestId = windowCounter ? (*windowCounter)++ : 1;
    if (!symbol.isEmpty())
        ChartData.AddSymbol(MakeInfo(market, symbol));

    SlimForm = new TSlimForm(this);
    resize(DesignedSize); // after the skin, which gives its owner a size of its own
    QWidget* client = SlimForm->Client();
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (control) {
        StockChartX1 = control;
        FWidget = dynamic_cast<TStockChartX*>(control);
        if (!FWidget)
            FOwnedControl.reset(control);
    } else {
        FWidget = new TStockChartX(client);
        StockChartX1 = FWidget;
    }
    if (FWidget) {
        FWidget->setParent(client);
        FWidget->setObjectName(QStringLiteral("StockChartX1"));
        layout->addWidget(FWidget, 1);
        FWidget->OnZoom = [this] { StockChartX1Zoom(); };
        FWidget->OnScrollExt = [this](int flag, int delta) { StockChartX1ScrollExt(flag, delta); };
        FWidget->OnPaint = [this](int) { StockChartX1Paint(); };
        FWidget->OnSettle = [this] { SettleView(); };
        FWidget->OnRightClick = [this](const QPoint& at) {
            Host->SetActiveChart(this, Period, PriceStyle);
            Host->ShowChartPopup(this, at);
        };
        FWidget->OnSelect = [this](const AnsiString& key, int type) {
            ClickedKey = key;
            ClickedType = type;
        };
        FWidget->OnItemRightClick = [this](const AnsiString& name, int type, const QPoint& at) {
            Host->SetActiveChart(this, Period, PriceStyle);
            StockChartX1ItemRightClick(name, type, at);
        };
        FWidget->OnItemDoubleClick = [this](const AnsiString& name, int type) { StockChartX1ItemDoubleClick(name, type); };
        FWidget->OnMouseMove = [this](QMouseEvent* e) { StockChartX1MouseMove(e->position().toPoint()); };
        FWidget->OnLButtonDown = [this] { StockChartX1LButtonDown(); };
        FWidget->OnLButtonUp = [this] { StockChartX1LButtonUp(); };
        FWidget->OnMButtonDown = [this] { StockChartX1MButtonDown(); };
        FWidget->OnUserDrawingComplete = [this](int type, const AnsiString& key) { StockChartX1UserDrawingComplete(type, key); };
        FWidget->OnItemLeftClick = [this](const AnsiString& key, int type) { StockChartX1ItemLeftClick(key, type); };
        FWidget->OnObjectDoubleClick = [this](const AnsiString& key, int type) { StockChartX1ObjectDoubleClick(key, type); };
        FWidget->OnClick = [this](const QPoint& at) { StockChartX1Click(at); };
        FWidget->OnKeyUp = [this](int key, Qt::KeyboardModifiers modifiers) { StockChartX1KeyUp(key, modifiers); };
    } else {
        layout->addStretch(1);
    }
    MakeIndicatorManager();
    MakeStudyDB(env);

    Panel2 = new QWidget(client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(20);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, Panel2);
    Edit1 = new QLineEdit(QStringLiteral("60"), Panel2);
    Edit1->installEventFilter(this);
    UpDown1 = new QSpinBox(Panel2);
    UpDown1->setRange(0, 100000);
    UpDown1->setValue(60);
    UpDown1->setFixedWidth(15);
    UpDown1->setSingleStep(20);
    Button1 = new QPushButton(QStringLiteral("r"), Panel2);
    Button1->setToolTip(QStringLiteral("Reload Graph"));
    layout->addWidget(Panel2);
    client->installEventFilter(this);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBar1Change(); });
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int v) {
        const int direction = v > FUpDownLast ? 1 : v < FUpDownLast ? -1 : 0;
        FUpDownLast = v;
        UpDown1ChangingEx(v, direction);
    });
    connect(Button1, &QPushButton::clicked, this, [this] { Reload(); });

    SpecCaptTimer = new QTimer(this);
    SpecCaptTimer->setInterval(1000);
    connect(SpecCaptTimer, &QTimer::timeout, this, [this] { SpecCaptTimerTimer(); });
    SpecCaptTimer->start();

    Host->SubscribeCharts();
    PriceStyle = psCandle;
    MouseMode = 1000;
    const int step = Host->ChartWinCountInc();
    UpDown1->setSingleStep(std::max(1, step));
    ChartData.SetZoomStep(step);
    LoadStyleParams();
    Panel2->setVisible(!Host->HideBottomChartPanel());
    StockChartX1->Symbol = "no symbol";
}

TGraphForm::~TGraphForm()
{
    SpecCaptTimer->stop();
    ReleaseIndicatorDialogs();
    Host->RemoveCallback(HistoryCallback());
    Host->SetActiveChart(nullptr, Period, PriceStyle);
    Tag = 0;
    Host->ChartGone();
    // The chart data writes every series' candle file as it goes.
    if (FWidget) {
        FWidget->OnPaint = nullptr;
        FWidget->OnSettle = nullptr;
        FWidget->OnZoom = nullptr;
        FWidget->OnScrollExt = nullptr;
        FWidget->OnSelect = nullptr;
        FWidget->OnRightClick = nullptr;
        FWidget->OnItemRightClick = nullptr;
        FWidget->OnItemDoubleClick = nullptr;
        FWidget->OnMouseMove = nullptr;
        FWidget->OnLButtonDown = nullptr;
        FWidget->OnLButtonUp = nullptr;
        FWidget->OnMButtonDown = nullptr;
        FWidget->OnUserDrawingComplete = nullptr;
        FWidget->OnItemLeftClick = nullptr;
        FWidget->OnObjectDoubleClick = nullptr;
        FWidget->OnClick = nullptr;
        FWidget->OnKeyUp = nullptr;
    }
}

TChartInf TGraphForm::MakeInfo(char market, const AnsiString& symbol) const
{
    const unsigned char m = static_cast<unsigned char>(market);
    if (!Quotes || !Quotes->IsSymbol(m, symbol))
        return TChartInf(market, symbol, AnsiString(), 0, 0);
    return TChartInf(market, symbol, Quotes->GetFileName(m, symbol), Quotes->GetId(m, symbol),
                     static_cast<char>(Quotes->GetDigits(m, symbol)));
}

bool TGraphForm::SkinHidden() const
{
    return SlimForm && SlimForm->Hidden();
}

TProgressClosure TGraphForm::HistoryCallback()
{
    return TProgressClosure::Make(this, &TGraphForm::OnHistoryProgress);
}

bool TGraphForm::HasServiceRights() const
{
    if (!Host->GraphGranted())
        return false;
    for (const TChartInf& s : ChartData.GetSymbols())
        if (!Host->MarketExtGranted(s.Market))
            return false;
    return true;
}

std::vector<std::pair<unsigned char, int>> TGraphForm::GetChartInfs() const
{
    std::vector<std::pair<unsigned char, int>> list;
    for (const TChartInf& s : ChartData.GetSymbols())
        list.emplace_back(s.Market, s.Id);
    return list;
}

void TGraphForm::showEvent(QShowEvent* event)
{
    TChildForm::showEvent(event);
    FViewStale = true;
    SettleView();
}

void TGraphForm::resizeEvent(QResizeEvent* event)
{
    // The bottom bar follows the skin's client area (eventFilter), which is laid out after the form.
    TChildForm::resizeEvent(event);
}

void TGraphForm::changeEvent(QEvent* event)
{
    TChildForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (SlimForm)
            SlimForm->SetCaptionColor(0x800000);
        Host->SetActiveChart(this, Period, PriceStyle);
    } else if (event->type() == QEvent::ActivationChange) {
        if (SlimForm)
            SlimForm->SetCaptionColor(0x80000001);
        // A drag cannot outlive the window's activation: its release would go elsewhere.
        if (FWidget)
            FWidget->EndGesture();
    }
}

bool TGraphForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QChar c = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ? QChar('\r')
                  : key->key() == Qt::Key_Backspace                           ? QChar('\b')
                  : key->text().isEmpty()                                     ? QChar()
                                                                              : key->text().at(0);
        if (c.isNull())
            return false;
        return !Edit1KeyPress(c);
    }
    // The client area, not the form: only once it is laid out does the bottom bar know its width.
    if (Panel2 && watched == Panel2->parentWidget() && event->type() == QEvent::Resize)
        FormResize();
    return TChildForm::eventFilter(watched, event);
}

// ---- creation, symbols, series and panels

void TGraphForm::Rebuild()
{
    if (Complete()) {
        Redraw(true);
        return;
    }
    // A chart made before its window was laid out records the scroll bar's width at the first layout: the
    // width the bar was made with would make the first real resize show every bar.
    if (FBarLaidOut)
        ChartData.Resize(ScrollBar1->width(), true);
    else
        FRecordBarWidth = true;
    BuildPanels();
    SelectPeriod(Period);
    TIPString image = OwnTemplate;
    if (HasOwnTemplate && !ApplyTemplate(image)) {
        // A damaged image in the desktop record is refused whole: the chart keeps the rest of its record.
        OwnTemplate.Clear();
        HasOwnTemplate = false;
        Host->RecordTemplateRefused(this);
    }
    if (!HasOwnTemplate)
        ApplyDefaultTemplate();
    ApplyIndicatorBlock();
}

void TGraphForm::BuildPanels()
{
    BarUpColor = 0x008000;
    BarDownColor = 0x0000FF;
    CandleUpColor = 0x008000;
    CandleDownColor = 0x0000FF;
    OutlineUpColor = 0;
    OutlineDownColor = 0;
    InvisibleOutline = true;
    BarColor = 0x008000;
    PriceLineColor = 0x0000FF;
    BarWidth = 1;
    LineWidth = 1;
    TChartModel& c = *StockChartX1;
    c.RemoveAllSeries();
    c.UseLineSeriesUpDownColors = false;
    c.UseVolumeUpDownColors = false;
    c.ScaleAlignment = 2;
    c.DisplayInfoText = true;
    c.TextAreaFontSize = 100;
    c.HorizontalSeparatorColor = 0x646464;
    c.HorizontalSeparators = true;
    c.ThreeDStyle = true;
    c.DisplayTitles = true;
    const auto& symbols = ChartData.GetSymbols();
    c.Symbol = symbols.empty() ? AnsiString("no symbol") : symbols.front().Symbol;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const int panel = c.AddChartPanel();
        c.SetScalePrecision(panel, symbols[i].Digits);
        AddSymbolSeries(symbols[i].Symbol, panel);
        if (i == 0) {
            const int volume = c.AddChartPanel();
            c.AddSeries(symbols[i].Symbol + ".volume", stVolume, volume);
            c.SetScalePrecision(volume, 0);
            c.SetPanelY1(volume, c.PanelY1(volume) + 100);
        }
    }
    ApplyPriceStyle(PriceStyle);
}

void TGraphForm::AddSymbolSeries(const AnsiString& symbol, int panel)
{
    TChartModel& c = *StockChartX1;
    for (const char* part : {".open", ".high", ".low", ".close"})
        c.AddSeries(symbol + part, stCandle, panel);
    c.SetSeriesColor(symbol + ".close", BarColor);
    c.AddIndicatorSeries(0, symbol + ".line", panel, 0);
    c.SetIndPropStr(symbol + ".line", 1, symbol + ".close");
    c.SetIndPropInt(symbol + ".line", 2, 1);
    c.SetSeriesVisible(symbol + ".line", false);
    if (panel != 0)
        c.CorrectPanelHeight(panel, 0.35);
}

void TGraphForm::SelectPeriod(TIntervType period)
{
    ChartData.SelectPeriod(period);
    RequestHistory();
    LoadSeries();
    ShowLastBars();
    Redraw(false);
    UpdateScrollControls(true);
    UpdateCaption();
}

void TGraphForm::LoadSeries()
{
    TChartModel& c = *StockChartX1;
    if (!Complete()) {
        if (!Host->Online())
            c.ClearAllSeries();
        return;
    }
    // The objects' records change with the data: they leave the control and come back on their dates.
    StudyDB->RemoveAllFromChart();
    c.ClearAllSeries();
    TSeriesList list;
    ChartData.GetSeries(list);
    if (list.empty())
        return;
    const std::size_t n = list.front().first->size();
    std::vector<double> values(6 * n, 0.0);
    for (std::size_t k = 0; k < list.size(); ++k) {
        const TCandles& bars = *list[k].first;
        Currency p = 0;
        for (const TCandle& b : bars)
            if (!b.IsEmpty()) {
                p = b.Open;
                break;
            }
        for (std::size_t i = 0; i < n && i < bars.size(); ++i) {
            const TCandle& b = bars[i];
            double* slot = &values[6 * i];
            slot[0] = b.Time.GetJDate();
            if (b.IsEmpty()) {
                slot[1] = slot[2] = slot[3] = slot[4] = static_cast<double>(p) / 10000.0;
            } else {
                slot[1] = static_cast<double>(b.Open) / 10000.0;
                slot[2] = static_cast<double>(b.High) / 10000.0;
                slot[3] = static_cast<double>(b.Low) / 10000.0;
                slot[4] = static_cast<double>(b.Close) / 10000.0;
                p = b.Close;
            }
            if (k == 0)
                slot[5] = b.Volume;
        }
        c.FillChart(list[k].second->Symbol, values, k == 0 ? 1 : 0);
    }
    c.SetIncJTime(PeriodStep(Period));
    DrawTradeItems();
    StudyDB->DrawAll();
}

TDateTime TGraphForm::PeriodStep(TIntervType period)
{
    switch (period) {
    case itM1: return 1.0 / 1440;
    case itM5: return 5.0 / 1440;
    case itM15: return 15.0 / 1440;
    case itM30: return 30.0 / 1440;
    case itH1: return 1.0 / 24;
    case itH4: return 4.0 / 24;
    case itD1: return 1.0;
    case itW1: return 7.0;
    case itW4: return 28.0;
    }
    return 0;
}

void TGraphForm::Redraw(bool force)
{
    TChartModel& c = *StockChartX1;
    if (c.UserEditing || Busy || (FWidget && !isVisible()) || (SkinHidden() && !force))
        return;
    FViewStale = false;
    c.SetFirstLastVisibleRecord(ChartData.GetFirst(), ChartData.GetEnd());
    RescaleY();
    UpdateOnlinePrice();
    UpdateXLabels();
    c.Update();
}

void TGraphForm::SettleView()
{
    if (FControlsStale) {
        FControlsStale = false;
        if (Complete())
            UpdateScrollControls(true);
    }
    if (FViewStale)
        Redraw(false);
}

void TGraphForm::MarkViewStale()
{
    FViewStale = true;
    if (FPaintAsked || !FWidget || SkinHidden())
        return;
    FPaintAsked = true;
    // Quotes repaint the chart at the screen's pace, however fast they come.
    FWidget->UpdatePaced();
}

void TGraphForm::ShowLastBars()
{
    if (!Complete())
        return;
    ChartData.ScrollToEnd();
    UpdateScrollControls(true);
}

void TGraphForm::UpdateCaption()
{
    const QString period = Host->Text(PeriodNameSlot(Period));
    Caption = AnsiToQt(ChartData.GetSymbolsText()) + QLatin1Char(' ') + period;
    setWindowTitle(Caption);
    QString suffix;
    switch (LoadState) {
    case 0: suffix = QStringLiteral("  -  ") + Host->Text(925) + ' ' + QString::number(LoadPercent) + '%'; break;
    case 1: suffix = QStringLiteral("  -  ") + Host->Text(926) + ' ' + QString::number(LoadPercent) + '%'; break;
    case 2: suffix = QStringLiteral("  -  ") + Host->Text(927); break;
    case 3: suffix = QStringLiteral("  -  ") + Host->Text(244); break;
    default: break;
    }
    // Not a state that passes: it stays while the session lacks the symbol.
    const QString unserved = UnservedText();
    if (!unserved.isEmpty())
        suffix += QStringLiteral("  -  ") + Host->Text(966).arg(unserved);
    if (SlimForm)
        SlimForm->SetCaption(Caption + suffix);
}

QString TGraphForm::UnservedText() const
{
    QStringList names;
    for (const TChartInf& s : ChartData.GetSymbols())
        if (ChartData.IsUnserved(s))
            names << AnsiToQt(s.Symbol);
    return names.join(QStringLiteral(", "));
}

void TGraphForm::SpecCaptTimerTimer()
{
    if (RequestPending)
        RequestHistory();
    if (CaptionTicks == 10) {
        // A failure stays in the caption until Reload asks again.
        if (LoadState != 3)
            LoadState = 4;
        UpdateCaption();
    } else {
        ++CaptionTicks;
    }
}

void TGraphForm::AddSymbol(char market, const AnsiString& symbol)
{
    const TChartInf info = MakeInfo(market, symbol);
    ChartData.AddSymbol(info);
    TChartModel& c = *StockChartX1;
    const int panel = c.AddChartPanel();
    c.SetScalePrecision(panel, info.Digits);
    AddSymbolSeries(symbol, panel);
    if (!Host->Online())
        ApplyPriceStyle(PriceStyle);
    RequestHistory();
    LoadSeries();
    Redraw(false);
}

void TGraphForm::ReplaceSymbol(char market, const AnsiString& symbol)
{
    // Look, indicators and objects go over to the new symbol: the image is written while the old symbols
    // name the indicators' sources, and applied again to the new one; its indicators are placed once the
    // new symbol's bars are in. A block still waiting for bars stays the one to place.
    StoreTemplate(OwnTemplate, AnsiString(), true);
    HasOwnTemplate = true;
    StockChartX1->ClearSelection();
    IndicatorBlock.Clear();
    IndicatorManager->Clear();
    const AnsiString oldSymbol = ChartData.GetSymbols().empty() ? AnsiString() : ChartData.GetSymbols().front().Symbol;
    ChartData.RemoveAllSymbols();
    TChartModel& c = *StockChartX1;
    while (c.PanelCount() != 0)
        c.RemovePanel(0);
    ChartData.AddSymbol(MakeInfo(market, symbol));
    BuildPanels();
    SelectPeriod(Period);
    TIPString image = OwnTemplate;
    ApplyTemplate(image);
    // The drawing objects of the old symbol go over to the new one.
    if (!oldSymbol.isEmpty()) {
        StudyDB->RenameSeries(oldSymbol + ".close", symbol + ".close");
        StudyDB->DrawAll();
    }
    ApplyIndicatorBlock();
}

void TGraphForm::RemoveSymbol()
{
    const int dot = ClickedKey.indexOf('.');
    const AnsiString name = dot < 0 ? ClickedKey : ClickedKey.left(dot);
    const auto symbols = ChartData.GetSymbols();
    for (std::size_t i = 1; i < symbols.size(); ++i)
        if (symbols[i].Symbol == name) {
            const int panel = StockChartX1->GetPanelBySeriesName(ClickedKey);
            // The indicators drawn over this symbol go with its panel, records and all.
            for (int k = IndicatorManager->Last; k >= 0; --k) {
                const AnsiString key = IndicatorManager->Items[static_cast<std::size_t>(k)].Key;
                if (StockChartX1->GetPanelBySeriesName(key) == panel)
                    RemoveIndicator(key);
            }
            ChartData.RemoveSymbol(symbols[i].Market, name);
            StudyDB->RemoveBySeries(name + ".close");
            StockChartX1->RemovePanel(StockChartX1->GetPanelBySeriesName(ClickedKey));
        }
    UpdateCaption();
    Redraw(false);
}

void TGraphForm::StoreVolumeHeight()
{
    TChartModel& c = *StockChartX1;
    const AnsiString name = c.Symbol + ".volume";
    if (!c.SeriesVisible(name) || !c.VolumeVisible)
        return;
    const int v = c.GetPanelBySeriesName(name);
    if (v < 0)
        return;
    // The panels' own shares rather than their rounded pixel rows: put back, they give the same rows.
    double sum = 0;
    for (int i = 0; i <= v; ++i)
        sum += c.Panels()[static_cast<std::size_t>(i)].Fraction;
    if (sum > 0)
        VolumeShare = c.Panels()[static_cast<std::size_t>(v)].Fraction / sum;
}

void TGraphForm::ApplyVolumePanel()
{
    StoreVolumeHeight();
    TChartModel& c = *StockChartX1;
    c.VolumeVisible = ShowVolume;
    const int v = c.GetPanelBySeriesName(c.Symbol + ".volume");
    if (!ShowVolume || VolumeShare <= 0 || v <= 0)
        return;
    // The share was measured over the panels down to the volume panel, so it goes back among them: the
    // panels below (further symbols, indicators) keep their heights, and the volume panel does not take
    // theirs each time one of them goes.
    double above = 0;
    for (int i = 0; i < v; ++i)
        above += c.Panels()[static_cast<std::size_t>(i)].Fraction;
    if (above <= 0)
        return;
    const double share = std::clamp(VolumeShare, 0.02, 0.98);
    // Shown again with the shares it was hidden with: nothing to put back.
    const double now = c.Panels()[static_cast<std::size_t>(v)].Fraction / (above + c.Panels()[static_cast<std::size_t>(v)].Fraction);
    if (std::abs(now - share) < 1e-9)
        return;
    constexpr double Scale = 1e6;
    std::vector<int> shares;
    for (int i = 0; i < v; ++i)
        shares.push_back(static_cast<int>(std::lround(c.Panels()[static_cast<std::size_t>(i)].Fraction / above * (1 - share) * Scale)));
    shares.push_back(static_cast<int>(std::lround(share * Scale)));
    c.SetPanelShares(shares);
}

// ---- history and live bars

void TGraphForm::BuildHistoryRequest(TIPString& msg, const TChartInf& symbol) const
{
    msg = TIPString();
    const bool monthly = Period == itW4;
    msg.AddByte(monthly ? MsgDailyHistory : MsgHistory);
    msg.AddString(Host->UserName());
    msg.AddByte(symbol.Market);
    msg.AddString(symbol.Symbol);
    msg.AddString(symbol.FileName);
    msg.AddString(monthly ? AnsiString("D1") : PeriodCode(Period));
    msg.AddInt(FRequestId);
    if (monthly)
        msg.AddInt(5000);
    msg.AddDateTime(monthly || !symbol.Ext ? 0.0 : symbol.Ext->LastTime);
}

void TGraphForm::RequestHistory()
{
    RequestPending = false;
    if (!Host->Online())
        return;
    // Nobody would answer for a symbol the session does not serve: it holds back none of the others.
    const bool stopped = ChartData.StopUnserved();
    bool asked = false;
    for (const TChartInf& s : ChartData.GetSymbols()) {
        if (!s.Ext || !s.Ext->Waiting || !Quotes || !Quotes->IsSymbol(s.Market, s.Symbol))
            continue;
        TIPString body;
        BuildHistoryRequest(body, s);
        // A full queue would lose the request: it goes again on the next tick of the caption timer.
        if (!Host->AddRequest(MsgRequest, HistoryCallback(), body))
            RequestPending = true;
        asked = true;
    }
    LoadPercent = 0;
    if (!asked)
        LoadState = 4; // nothing to load: the caption says no "Loading"
    else if (LoadState != 1)
        LoadState = 0;
    UpdateCaption();
    if (stopped && Complete())
        ShowCompleteData();
}

void TGraphForm::OnHistoryProgress(int done, int total)
{
    if (done < 0 || total <= 0) {
        // The request timed out: nothing was loaded.
        LoadState = 3;
        LoadPercent = 0;
        UpdateCaption();
        return;
    }
    LoadPercent = done * 100 / total;
    LoadState = LoadPercent == 100 ? 2 : 0;
    UpdateCaption();
}

void TGraphForm::OnHistoryReply(TIPString& msg, unsigned char code)
{
    const unsigned char market = msg.ReadByte();
    const AnsiString symbol = msg.ReadString();
    const AnsiString periodText = msg.ReadString();
    TIntervType period = static_cast<TIntervType>(PeriodFromCode(periodText));
    if (code == MsgDailyHistory)
        period = itW4;
    const bool ok = ChartData.OnHistoryReply(period, msg, TChartInf(static_cast<char>(market), symbol, AnsiString(), 0, 0));
    if (!ok) {
        RequestHistory();
        return;
    }
    if (Complete()) {
        ShowCompleteData();
        return;
    }
    // A reply that could not be read leaves its symbol waiting: show that, Reload asks again.
    if (period == Period)
        for (const TChartInf& s : ChartData.GetSymbols())
            if (s.Market == market && s.Symbol == symbol && s.Ext && s.Ext->Waiting) {
                LoadState = 3;
                UpdateCaption();
            }
}

void TGraphForm::ShowCompleteData()
{
    LoadSeries();
    ShowLastBars();
    Redraw(false);
    UpdateScrollControls(true);
    LoadStyleParams();
    ApplyPriceStyle(PriceStyle);
    Host->SubscribeCharts();
    Host->UpdateSubscriptions();
    ApplyIndicatorBlock();
    // Objects read before the bars came are put where their dates now lie.
    StudyDB->DrawAll();
    if (ChartData.GetSymbolCount() == 1)
        ApplyPanelHeights(PanelBlock);
}

void TGraphForm::CollectSymbols(TIPString& list, int& n)
{
    for (const TChartInf& s : ChartData.GetSymbols()) {
        if (n >= 254)
            return;
        // A symbol the tables do not list has no id to subscribe by; the chart's others still go.
        if (!Quotes || !Quotes->IsSymbol(s.Market, s.Symbol))
            continue;
        list.AddByte(s.Market);
        list.AddByte(static_cast<unsigned char>(s.Id));
        ++n;
    }
}

void TGraphForm::OnCandleUpdate(unsigned char period, unsigned char market, const TCandle& candle,
                                const AnsiString& name)
{
    if (!Complete() || period == itW4 || period >= IntervCount)
        return;
    ChartData.OnCandle(static_cast<TIntervType>(period), market, candle, name);
    FlushCandleUpdates();
}

void TGraphForm::OnQuote(const TQuote& quote)
{
    if (!Complete())
        return;
    ChartData.OnQuote(quote);
    FlushCandleUpdates();
}

void TGraphForm::OnQuoteBatch(const TCandleTime& time, const TQuote* const* quotes, std::size_t count)
{
    // Most charts show none of a batch's symbols: they only open their bars when the time reaches a new
    // one, which an earlier batch of the same time already did.
    if (count == 0 && FQuiet && time == FQuietTime && FQuietRevision == ChartData.SeriesRevision())
        return;
    FQuiet = false;
    if (!Complete())
        return;
    ChartData.OnQuotes(time, quotes, count);
    const TUpdateQueue* q = ChartData.GetUpdates();
    if (count == 0 && (!q || q->empty())) {
        FQuiet = true;
        FQuietTime = time;
        FQuietRevision = ChartData.SeriesRevision();
        return;
    }
    FlushCandleUpdates();
}

bool TGraphForm::QuotedSymbols(std::vector<std::pair<unsigned char, AnsiString>>& symbols) const
{
    symbols.clear();
    for (const TChartInf& s : ChartData.GetSymbols())
        symbols.emplace_back(static_cast<unsigned char>(s.Market), s.Symbol);
    return true;
}

void TGraphForm::OnMinuteTick(const TCandleTime& now)
{
    if (!Complete() || Period == itW4)
        return;
    ChartData.OnMinute(now);
    FlushCandleUpdates();
}

void TGraphForm::FlushCandleUpdates()
{
    if (Busy || ItemInHand())
        return;
    TUpdateQueue* q = ChartData.GetUpdates();
    if (!q || q->empty())
        return;
    ApplyCandleUpdates(*q);
    ChartData.ClearUpdates();
    // The bars are in the control; what the view makes of them waits for the next paint, so a burst of
    // quotes between two paints costs one redraw.
    if (!Freeze && Complete()) {
        ChartData.ScrollToEnd();
        FControlsStale = true;
    }
    MarkViewStale();
}

void TGraphForm::ApplyCandleUpdates(TUpdateQueue& queue)
{
    for (const TCandleUpdate& entry : queue) {
        const TChartInf* symbol = ChartData.FindInfo(entry.Handle);
        if (!symbol)
            continue;
        if (entry.Update.Kind == 1)
            AppendBar(symbol, entry.Update.Candle);
        else
            UpdateBar(symbol, entry.Update.Count - 1, entry.Update.Candle); // the queue counts from 1
    }
}

void TGraphForm::AppendBar(const TChartInf* symbol, const TCandle& c)
{
    TChartModel& chart = *StockChartX1;
    const double d = c.Time.GetJDate();
    const AnsiString& s = symbol->Symbol;
    if (c.IsEmpty()) {
        for (const char* part : {".open", ".high", ".low", ".close", ".volume"})
            chart.AppendValue(s + part, d, ChartEmptyValue);
    } else {
        chart.AppendValue(s + ".open", d, static_cast<double>(c.Open) / 10000.0);
        chart.AppendValue(s + ".high", d, static_cast<double>(c.High) / 10000.0);
        chart.AppendValue(s + ".low", d, static_cast<double>(c.Low) / 10000.0);
        chart.AppendValue(s + ".close", d, static_cast<double>(c.Close) / 10000.0);
        chart.AppendValue(s + ".volume", d, c.Volume);
    }
}

void TGraphForm::UpdateBar(const TChartInf* symbol, int record, const TCandle& c)
{
    StockChartX1->EditCandleByRecord(symbol->Symbol, record, static_cast<double>(c.Open) / 10000.0,
                                     static_cast<double>(c.High) / 10000.0, static_cast<double>(c.Low) / 10000.0,
                                     static_cast<double>(c.Close) / 10000.0, c.Volume);
}

void TGraphForm::Reload()
{
    // Asks again whatever the chart holds; offline nobody can answer, and coming online asks by itself.
    if (!Host->Online())
        return;
    LoadState = 1;
    LoadPercent = 0;
    ChartData.ClearSeries();
    RequestHistory();
}

// ---- commands

void TGraphForm::SetPeriod(TIntervType period)
{
    if (period == Period)
        return;
    Period = period;
    // Other bars: nothing the user picked on the chart stays in hand.
    StockChartX1->ClearSelection();
    StudyDB->RemoveAllFromChart();
    LoadStyleParams();
    SelectPeriod(period);
    ApplyPriceStyle(PriceStyle);
    Host->SetActiveChart(this, Period, PriceStyle);
}

void TGraphForm::ToggleVolume()
{
    StoreVolumeHeight();
    ShowVolume = !ShowVolume;
    ApplyVolumePanel();
    StockChartX1->Update();
}

void TGraphForm::DeleteAllLineObjects()
{
    if (StudyDB)
        StudyDB->Clear();
    // The chart draws its own lines unselectable; whatever else the user can select, the user drew.
    std::vector<std::pair<int, AnsiString>> drawn;
    for (const TChartObject& o : StockChartX1->Objects())
        if (o.Selectable)
            drawn.emplace_back(o.Type, o.Key);
    for (const auto& [type, key] : drawn)
        StockChartX1->RemoveObject(type, key);
    StockChartX1->Update();
}

void TGraphForm::ToggleCrossHair()
{
    CrossHair = !CrossHair;
    StockChartX1->CrossHairs = CrossHair;
    StockChartX1->Update();
    Host->SetActiveChart(this, Period, PriceStyle);
}

bool TGraphForm::ExportBitmap(const QString& file)
{
    return FWidget && FWidget->SaveChartBitmap(file);
}

void TGraphForm::PrintChart(QPrinter& printer)
{
    if (FWidget)
        FWidget->PrintTo(printer);
}

QString TGraphForm::BitmapFileName(const QString& chosen)
{
    return chosen.contains(QLatin1String(".bmp")) ? chosen : chosen + QStringLiteral(".bmp");
}

void TGraphForm::OnSessionReady()
{
    // Another server or account may number its symbols otherwise; the chart subscription carries the ids.
    for (TChartInf& s : ChartData.Symbols) {
        const unsigned char market = static_cast<unsigned char>(s.Market);
        if (Quotes && Quotes->IsSymbol(market, s.Symbol))
            s.Id = Quotes->GetId(market, s.Symbol);
    }
    // The bars of the time without a session come from the server. Until they do, the chart shows what it
    // had and takes no quotes, which would open flat bars over the gap.
    ChartData.AskNewerBars();
    RequestHistory();
}

void TGraphForm::OnSymbolTables()
{
    for (auto& [period, graph] : ChartData.Graphs)
        if (graph)
            graph->LoadBreaks();
    // The caption names the symbols the new tables lack.
    UpdateCaption();
}
