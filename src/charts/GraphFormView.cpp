// The chart window: price styles, scale, zoom, the bottom bar and the price-style parameters; trade items,
// the online price line and the right margin.
#include "charts/ChartControlWidget.h"
#include "charts/GraphForm.h"

#include "platform/FileUtil.h"
#include "platform/Helpers.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>

#include <cmath>

namespace {

// Parameter mode applied by a special price style (-1: none).
int StyleMode(unsigned char code)
{
    switch (code) {
    case psPointFigure: return 1;
    case psRenko: return 3;
    case psKagi: return 4;
    case psThreeLineBreak: return 2;
    default: return -1;
    }
}

} // namespace

void TGraphForm::SetPriceStyle(unsigned char code)
{
    // PriceStyle is stored before ApplyPriceStyle runs because ApplyColors, called at its end,
    // switches on this member and not on the code passed in.
    PriceStyle = code;
    ApplyPriceStyle(code);
    // The trade items leave the styles that do not follow prices in time, and come back with the others.
    DrawTradeItems();
}

void TGraphForm::ApplyPriceStyle(unsigned char code)
{
    Host->SetActiveChart(this, Period, code);
    UpdateOnlinePrice();
    TChartModel& c = *StockChartX1;
    // Every symbol is first reset to its close series shown and its line series hidden, so leaving
    // the line style brings the bars or candles back.
    const auto& symbols = ChartData.GetSymbols();
    for (const TChartInf& s : symbols) {
        c.SetSeriesVisible(s.Symbol + ".close", true);
        c.SetSeriesVisible(s.Symbol + ".line", false);
    }
    // Only psBar gets stStockBar; psCandle and psLine both set stCandle on the four price series,
    // and psLine then shows only the line series.
    if (code == psBar || code == psCandle || code == psLine) {
        const int type = code == psBar ? stStockBar : stCandle;
        for (const TChartInf& s : symbols) {
            if (code == psLine) {
                c.SetSeriesVisible(s.Symbol + ".close", false);
                c.SetSeriesVisible(s.Symbol + ".line", true);
            }
            for (const char* part : {".open", ".high", ".low", ".close"})
                c.SetSeriesType(s.Symbol + part, type);
            c.Update();
        }
        // The chart's own style stays standard for these three; they differ only in series type
        // and visibility.
        c.PriceStyle = psStandard;
    } else {
        // Any other style loads its stored parameters for the current period; a code StyleMode
        // maps to -1 loads none.
        const int mode = StyleMode(code);
        if (mode >= 0)
            ApplyStyleParams(mode);
        // Kagi's second parameter is forced to 1.0 after the stored row is applied, since mode 4
        // sets only the first.
        if (code == psKagi)
            c.SetPriceStyleParam(2, 1.0);
        c.PriceStyle = code;
    }
    ApplyColors();
}

void TGraphForm::ApplyColors()
{
    TChartModel& c = *StockChartX1;
    const auto& symbols = ChartData.GetSymbols();
    switch (PriceStyle) {
    // Bars take their width and colour from the form; candles and the special styles fall back to
    // weight 1.
    case psBar:
        c.UpColor = BarUpColor;
        c.DownColor = BarDownColor;
        for (const TChartInf& s : symbols) {
            c.SetSeriesWeight(s.Symbol + ".close", BarWidth);
            c.SetSeriesColor(s.Symbol + ".close", BarColor);
        }
        break;
    case psCandle:
        c.UpColor = CandleUpColor;
        c.DownColor = CandleDownColor;
        // A zero never overwrites a zero.
        if (OutlineUpColor != 0 || c.CandleUpOutlineColor != 0)
            c.CandleUpOutlineColor = OutlineUpColor;
        if (OutlineDownColor != 0 || c.CandleDownOutlineColor != 0)
            c.CandleDownOutlineColor = OutlineDownColor;
        // Applied after the outline colours, so it overrides them both.
        if (InvisibleOutline)
            c.CandleUpOutlineColor = c.CandleDownOutlineColor = clNone;
        for (const TChartInf& s : symbols) {
            c.SetSeriesColor(s.Symbol + ".close", BarColor);
            c.SetSeriesWeight(s.Symbol + ".close", 1);
        }
        break;
    case psLine:
        for (const TChartInf& s : symbols) {
            c.SetSeriesColor(s.Symbol + ".line", PriceLineColor);
            c.SetSeriesWeight(s.Symbol + ".line", LineWidth);
        }
        break;
    default:
        c.UpColor = BarUpColor;
        c.DownColor = BarDownColor;
        for (const TChartInf& s : symbols)
            c.SetSeriesWeight(s.Symbol + ".close", 1);
        break;
    }
    c.Update();
}

void TGraphForm::ApplyStyleParams(int mode)
{
    if (Period > itW1)
        return; // no stored row for the month chart
    // A mode outside 0..4 reads row 0, but the switch below then changes nothing.
    const TStyleParam& p = StyleParams[mode < 0 || mode > 4 ? 0 : mode][Period];
    TChartModel& c = *StockChartX1;
    switch (mode) {
    // Mode 0 feeds the Darvas boxes, which ApplyDarvas draws over any style.
    case 0: c.DarvasStopPercent = p.Param1; break;
    case 1:
        c.SetPriceStyleParam(1, p.Param1);
        c.SetPriceStyleParam(2, p.Param2);
        break;
    case 2:
    case 3:
    case 4: c.SetPriceStyleParam(1, p.Param1); break;
    default: break;
    }
}

void TGraphForm::DefaultStyleParam(int mode, int period, double* first, double* second) const
{
    // Leaves the outputs untouched when the chart is not complete or the period is outside 0..8.
    if (!Complete() || period < 0 || period > 8)
        return;
    static const double darvas[9] = {0.00015, 0.00035, 0.0006, 0.001, 0.002, 0.0035, 0.008, 0.02, 0.1};
    static const double pnf[9] = {1, 3, 8, 12, 18, 30, 68, 80, 320};
    static const double renko[9] = {1, 1.2, 1.5, 2.5, 3.8, 8, 20, 40, 160};
    static const double kagi[9] = {10, 10, 15, 18, 22, 30, 68, 80, 320};
    const auto& symbols = ChartData.GetSymbols();
    const int digits = symbols.empty() ? 0 : symbols.front().Digits;
    // One price unit from the first symbol's digits: with 5 digits u is 0.00001, so point & figure
    // at period 2 gets 8 * u = 0.00008 and a reversal of 3.
    const double u = 1.0 / std::pow(10.0, digits);
    switch (mode) {
    case 0: *first = darvas[period]; break;
    case 1:
        *first = u * pnf[period];
        *second = 3;
        break;
    case 2: *first = 3; break;
    // Renko is ten times the unit times its row: with 5 digits, period 0 gives 10 * 0.00001 * 1 =
    // 0.0001.
    case 3: *first = 10 * u * renko[period]; break;
    case 4: *first = u * kagi[period]; break;
    default: break;
    }
}

QString TGraphForm::StyleParamFile() const
{
    const auto& symbols = ChartData.GetSymbols();
    // No file without a symbol or when the first symbol's file name is not plain; a name like
    // EURUSD gives <home>/ExtraParam/EURUSD.dat.
    if (symbols.empty() || !TChartSaver::IsPlainFileName(symbols.front().FileName))
        return QString();
    return Host->HomePath() + QStringLiteral("/ExtraParam/") + QString::fromLatin1(symbols.front().FileName) +
           QStringLiteral(".dat");
}

void TGraphForm::LoadStyleParams()
{
    TIPString body;
    const QString file = StyleParamFile();
    // With no file or an incomplete chart the body stays empty and only the defaults below remain.
    if (Complete() && !file.isEmpty())
        body.LoadFromFile(file);
    // Defaults are written first so that anything the file lacks or cannot parse keeps them.
    for (int mode = 0; mode < 5; ++mode)
        for (int period = 0; period < 8; ++period)
            DefaultStyleParam(mode, period, &StyleParams[mode][period].Param1, &StyleParams[mode][period].Param2);
    if (body.IsEmpty())
        return;
    // A value that is not a number, and every value past the last whole one of a file cut short, keeps its
    // default.
    int whole = 0;
    try {
        // The file holds 80 strings in mode-major order: mode, then period, then Param1 and
        // Param2, the same order SaveStyleParams writes.
        for (int mode = 0; mode < 5; ++mode)
            for (int period = 0; period < 8; ++period)
                for (double* v : {&StyleParams[mode][period].Param1, &StyleParams[mode][period].Param2}) {
                    const AnsiString text = body.ReadString();
                    if (body.ReadFailed())
                        throw EIPStringError("style parameters cut short");
                    // Counts each string read, so the report tells how many were whole before the
                    // file ran out.
                    ++whole;
                    try {
                        *v = static_cast<double>(TextToFloat(text));
                    } catch (const EConvertError&) {
                    }
                }
    } catch (const EIPStringError&) {
        // Values read before the break keep what they loaded; the rest keep their defaults.
        ReportDamagedFile(file, whole);
    }
}

bool TGraphForm::SaveStyleParams()
{
    const QString file = StyleParamFile();
    if (!Complete() || file.isEmpty())
        return false;
    TIPString body;
    for (int mode = 0; mode < 5; ++mode)
        for (int period = 0; period < 8; ++period) {
            // Fifteen significant digits so the values read back by LoadStyleParams match what was
            // saved.
            body.AddString(QByteArray::number(StyleParams[mode][period].Param1, 'g', 15));
            body.AddString(QByteArray::number(StyleParams[mode][period].Param2, 'g', 15));
        }
    // Creates the ExtraParam folder on first save.
    QDir().mkpath(QFileInfo(file).absolutePath());
    return WriteFileWhole(file, body.Body());
}

void TGraphForm::ToggleDarvasBoxes()
{
    ShowDarvas = !ShowDarvas;
    ApplyDarvas();
}

void TGraphForm::ApplyDarvas()
{
    StockChartX1->DarvasBoxes = ShowDarvas;
    // Reloads mode 0's stop percent for the current period each time the boxes are toggled.
    ApplyStyleParams(0);
    StockChartX1->Update();
}

void TGraphForm::RescaleY()
{
    TChartModel& c = *StockChartX1;
    for (const TChartInf& s : ChartData.GetSymbols()) {
        const double max = c.GetVisibleMaxValue(s.Symbol + ".high");
        const double min = c.GetVisibleMinValue(s.Symbol + ".low");
        // Pads both ends by YMargin of the visible range: high 1.2, low 1.0 and margin 0.05 give m
        // = 0.01 and a scale of 1.21 to 0.99.
        const double m = (max - min) * YMargin;
        c.SetYScale(c.GetPanelBySeriesName(s.Symbol + ".close"), max + m, min - m);
    }
    c.Update();
}

void TGraphForm::ChangeYMargin(float delta)
{
    if (delta != 0) {
        const float a = YMargin + delta;
        // Steps are kept within 0.05 to 10; the small tolerance lets a float sum that lands just
        // under 0.05 still count as 0.05.
        if (a < 0.05f - 1e-6f || a > 10.0f)
            return;
        YMargin = a;
    } else {
        // A zero delta resets the margin to its lowest value.
        YMargin = 0.05f;
    }
    RescaleY();
}

void TGraphForm::UpdateXLabels()
{
    TChartModel& c = *StockChartX1;
    if (c.RecordCount() < 5)
        return;
    // Tag 1 marks the chart as being changed by code: the scroll, count and zoom handlers return
    // while it is set.
    c.Tag = 1;
    c.RealTimeXLabels = true;
    // Real-time labels stay on only for shorter periods, and for H1 only up to 560 bars.
    if ((Period == itH1 && ChartData.GetCount() > 560) || Period == itH4 || Period == itD1 || Period == itW1 ||
        Period == itW4)
        c.RealTimeXLabels = false;
    c.Tag = 0;
}

void TGraphForm::UpdateScrollControls(bool setCount)
{
    // A setter runs only for a value that changed: each one lays out and repaints its control.
    const QSignalBlocker a(ScrollBar1);
    const QSignalBlocker b(UpDown1);
    const bool complete = Complete();
    // An incomplete chart empties both controls to zero.
    const int scrollMax = complete ? ChartData.GetScrollMax() : 0;
    const int scrollPos = complete ? ChartData.GetScrollPos() : 0;
    const int countMin = complete ? 5 : 0;
    // The count range starts at 5, the fewest bars shown, even when the data holds fewer.
    const int countMax = complete ? std::max(5, ChartData.GetMaxCount()) : 0;
    if (ScrollBar1->maximum() != scrollMax)
        ScrollBar1->setMaximum(scrollMax);
    if (ScrollBar1->value() != scrollPos)
        ScrollBar1->setValue(scrollPos);
    if (UpDown1->minimum() != countMin)
        UpDown1->setMinimum(countMin);
    if (UpDown1->maximum() != countMax)
        UpDown1->setMaximum(countMax);
    // The count is written only when asked for, or to clear an incomplete chart.
    if (!complete || setCount) {
        const int count = complete ? ChartData.GetCount() : 0;
        if (UpDown1->value() != count)
            UpDown1->setValue(count);
        const QString text = QString::number(count);
        // A count being typed stays until Enter or until the box loses the focus: a live chart comes here
        // at every quote.
        const bool typing = Edit1->hasFocus() && Edit1->isModified();
        if (complete && Edit1->text() != text && !typing)
            Edit1->setText(text);
    }
    // Remembers the spin box value after any change made here.
    FUpDownLast = UpDown1->value();
    // The controls are up to date only once the count is written too.
    if (setCount)
        FControlsStale = false;
}

void TGraphForm::SetVisibleCount(int n)
{
    ChartData.SetCount(n);
    UpdateScrollControls(true);
    Redraw(false);
}

void TGraphForm::UpDown1ChangingEx(int newValue, int direction)
{
    if (StockChartX1->Tag == 1)
        return;
    // A count typed into the bar but not yet confirmed is applied first, so the step starts from
    // it.
    if (Panel2->isVisible() && Edit1->text().toInt() != ChartData.GetCount())
        ChartData.SetCount(Edit1->text().toInt());
    if (direction > 0)
        ChartData.IncCount();
    else if (direction < 0 || newValue < 5)
        ChartData.DecCount();
    UpdateScrollControls(false);
    // UpdateScrollControls(false) leaves the edit box alone, so the new count is written here.
    Edit1->setText(QString::number(ChartData.GetCount()));
    Redraw(false);
}

void TGraphForm::ScrollBar1Change()
{
    if (StockChartX1->Tag == 1)
        return;
    // Blocked signals mean this runs only for the user's own scrolling.
    ChartData.SetScrollPos(ScrollBar1->value());
    Redraw(false);
}

bool TGraphForm::Edit1KeyPress(QChar& key)
{
    if (key == QLatin1Char('\r')) {
        // Clearing the modified flag ends the typing state that makes UpdateScrollControls keep
        // the text.
        Edit1->setModified(false);
        SetVisibleCount(Edit1->text().toInt());
        if (FWidget)
            FWidget->setFocus();
        UpdateScrollControls(true);
        // Enter is consumed once the count is applied.
        key = QChar();
    }
    char k = key.isNull() ? '\0' : key.toLatin1();
    if (!FilterNumericKey(k)) {
        Host->Beep();
        return false;
    }
    key = QLatin1Char(k);
    // Rejects a fifth character unless a selection will be replaced or the key is backspace.
    if (Edit1->text().size() >= 4 && !Edit1->hasSelectedText() && key != QLatin1Char('\b'))
        return false;
    return true;
}

void TGraphForm::FormResize()
{
    // The client area's width: the bottom bar spans it, and a hidden bar is not laid out.
    const int w = Panel2->parentWidget()->width();
    // Controls are packed from the right edge: at w = 600 the spin box starts at 585, the edit at
    // 548, the button at 532, and the scroll bar fills 0 to 532.
    UpDown1->setGeometry(w - 15, 0, 15, 20);
    Edit1->setGeometry(w - 52, 0, 37, 20);
    ScrollBar1->setGeometry(0, 2, std::max(10, w - 68), 16);
    Button1->setGeometry(w - 68, 0, 16, 20);
    // A minimised window shows no bars: its count stands for the size it comes back at.
    if (Frame() && Frame()->isMinimized())
        return;
    FBarLaidOut = true;
    if (FCountFromRecord) {
        // While the count comes from the record, only the bar width is noted, so the next resize
        // scales from it.
        ChartData.LastWidth = ScrollBar1->width();
        // Put back minimised, the window's first size of its own is the one the count was left at.
        if (FCountAwaitsRestore)
            FCountFromRecord = FCountAwaitsRestore = false;
    } else {
        // Otherwise the count is scaled from the last width to the new one; FRecordBarWidth, set
        // by RefreshOnShow before the bar was laid out, is passed along once and then cleared.
        ChartData.Resize(ScrollBar1->width(), FRecordBarWidth);
    }
    FRecordBarWidth = false;
    UpdateScrollControls(true);
    Redraw(false);
}

void TGraphForm::RefreshOnShow()
{
    // The page has shown the window in its recorded state: from here on resizes scale the count.
    if (!FCountFromRecord)
        return;
    if (Frame() && Frame()->isMinimized()) {
        // A window still minimised keeps its recorded count until FormResize sees its first real
        // size.
        FCountAwaitsRestore = true;
        return;
    }
    FCountFromRecord = false;
    // If the bar has not been laid out yet, its width is recorded at the first FormResize instead.
    if (FBarLaidOut)
        ChartData.LastWidth = ScrollBar1->width();
    else
        FRecordBarWidth = true;
}

void TGraphForm::Scroll(unsigned char command)
{
    ChartData.Scroll(command);
    UpdateScrollControls(true);
    Redraw(false);
}

void TGraphForm::SaveView()
{
    ChartData.SaveView();
    Redraw(false);
}

void TGraphForm::RestoreView()
{
    ChartData.RestoreView();
    Redraw(false);
    // Tells the host again about this chart's period and style once the view has changed.
    Host->SetActiveChart(this, Period, PriceStyle);
}

void TGraphForm::StockChartX1Zoom()
{
    TChartModel& c = *StockChartX1;
    if (c.Tag == 1)
        return;
    // Takes the chart's own visible range as the new count and scroll position.
    ChartData.SetRange(c.FirstVisibleRecord(), c.LastVisibleRecord());
    UpdateScrollControls(true);
    Redraw(false);
    ZoomArmed = false;
    Host->SetActiveChart(this, Period, PriceStyle);
}

void TGraphForm::StockChartX1ScrollExt(int, int delta)
{
    // A positive delta passes command 2 to Scroll, and a zero or negative one passes 3.
    Scroll(delta > 0 ? 2 : 3);
}

// ---- trade items and the online price line

AnsiString TGraphForm::TradeItemKey(const AnsiString& label)
{
    // A running number instead of a random one: two items of one chart never share a key.
    return "TradeItem " + QByteArray::number(FTradeItemCounter++ % 10000).rightJustified(4, '0') + label;
}

void TGraphForm::DrawTradeItems()
{
    if (!Complete() || !Host->Online())
        return;
    // Old items are cleared even when items are turned off or the style is a brick one, so they
    // disappear.
    StockChartX1->ClearTradeItems();
    StockChartX1->Update();
    if (!TradeItems || IsBrickStyle(PriceStyle))
        return;
    // Keys restart at 0000 on each full redraw.
    FTradeItemCounter = 0;
    for (const TChartInf& s : ChartData.GetSymbols()) {
        DrawOrderMarks(s.Market, s.Symbol);
        DrawPositionMarks(s.Market, s.Symbol);
    }
    StockChartX1->Update();
}

void TGraphForm::DrawOrderMarks(unsigned char market, const AnsiString& symbol)
{
    if (!Orders)
        return;
    TIPString marks;
    // The marks come as a run of records, each a type byte, a scaled price and a label, read until
    // the buffer is empty.
    Orders->GetChartOrderMarks(market, symbol, &marks);
    TChartModel& c = *StockChartX1;
    const int panel = c.GetPanelBySeriesName(symbol + ".close");
    while (!marks.IsEmpty()) {
        const unsigned char type = marks.ReadByte();
        // The stored price is scaled by 10000: 12345 becomes 1.2345.
        const double price = static_cast<double>(marks.ReadCurr()) / 10000.0;
        const AnsiString key = TradeItemKey(marks.ReadString());
        // A flat line from the first record to 30 records past the last, so it runs into the right
        // margin.
        c.DrawTrendLine(panel, price, 0, price, c.RecordCount() + 30, key);
        // Type 1 is drawn in LimitColor; any other type in StopColor.
        c.SetObjectColor(otLineStudy, key, type == 1 ? LimitColor : StopColor);
        c.SetObjectStyle(otLineStudy, key, 2);
        c.SetObjectSelectable(otLineStudy, key, false);
    }
}

void TGraphForm::DrawPositionMarks(unsigned char market, const AnsiString& symbol)
{
    if (!Positions)
        return;
    TIPString marks = Positions->GetChartPositionMarks(market, symbol);
    TChartModel& c = *StockChartX1;
    const int panel = c.GetPanelBySeriesName(symbol + ".close");
    while (!marks.IsEmpty()) {
        const unsigned char side = marks.ReadByte();
        const double price = static_cast<double>(marks.ReadCurr()) / 10000.0;
        const AnsiString key = TradeItemKey(marks.ReadString());
        c.DrawTrendLine(panel, price, 0, price, c.RecordCount() + 30, key);
        // A nonzero side draws in ShortPosColor; zero draws in LongPosColor.
        c.SetObjectColor(otLineStudy, key, side != 0 ? ShortPosColor : LongPosColor);
        c.SetObjectStyle(otLineStudy, key, 2);
        c.SetObjectSelectable(otLineStudy, key, false);
    }
}

void TGraphForm::UpdateOnlinePrice()
{
    TChartModel& c = *StockChartX1;
    // The margin is cleared first, so an incomplete chart, or one with no allowed market, keeps
    // none.
    c.RightDrawingSpacePixels = 0;
    if (!Complete())
        return;
    // Removes keys 0 to 3 from an earlier call before any are drawn again.
    for (int i = 0; i < 4; ++i)
        c.RemoveObject(otLineStudy, "Online Price " + QByteArray::number(i));
    // The margin in pixels is the form width times RightMargin plus 5: 1000 * 0.036 + 5 gives 41.
    const int space = static_cast<int>(std::trunc(width() * RightMargin + 5));
    // These styles keep the margin but draw no online line.
    if (PriceStyle == psPointFigure || PriceStyle == psRenko || PriceStyle == psKagi) {
        c.RightDrawingSpacePixels = space;
        return;
    }
    // A view scrolled back from the last bar has no margin and no line.
    if (!ChartData.IsAtEnd()) {
        c.RightDrawingSpacePixels = 0;
        return;
    }
    const auto& symbols = ChartData.GetSymbols();
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const TChartInf& s = symbols[i];
        // The first symbol whose market is not allowed ends the loop, so no symbol after it gets a
        // line.
        if (!Host->IsChartMarketAllowed(s.Market))
            break;
        c.RightDrawingSpacePixels = space;
        // LastPrice is left at the last allowed symbol's close.
        LastPrice = static_cast<double>(ChartData.GetLastCandle(s.Market, s.Symbol).Close) / 10000.0;
        // A symbol the session does not serve has no live price to mark.
        if (OnlinePrice && Host->Online() && !IsBrickStyle(PriceStyle) && !ChartData.IsUnserved(s)) {
            const AnsiString key = "Online Price " + QByteArray::number(static_cast<int>(i));
            c.DrawTrendLine(c.GetPanelBySeriesName(s.Symbol + ".close"), LastPrice, 0, LastPrice, c.RecordCount() + 30, key);
            c.SetObjectColor(otLineStudy, key, OnlinePriceColor);
            c.SetObjectStyle(otLineStudy, key, 1);
            c.SetObjectSelectable(otLineStudy, key, false);
        }
    }
}

double TGraphForm::SetRightMargin(int kind, double value)
{
    switch (kind) {
    case 0:
        // Each step moves the margin by 0.006; the limit is checked before the step.
        if (RightMargin <= 0.9)
            RightMargin += 0.006;
        break;
    case 1:
        if (RightMargin >= 0.01)
            RightMargin -= 0.006;
        break;
    // Kind 2 restores the default of 0.036; kind 3 takes a given value, clamped to 0.01 to 0.9.
    case 2: RightMargin = 0.036; break;
    case 3: RightMargin = std::clamp(value, 0.01, 0.9); break;
    default: break;
    }
    UpdateOnlinePrice();
    StockChartX1->Update();
    Host->SetActiveChart(this, Period, PriceStyle);
    return RightMargin;
}

void TGraphForm::StockChartX1Paint()
{
    // Marks the pending paint as served.
    FPaintAsked = false;
    StudyDB->ShowPrices();
    if (!Complete() || IsBrickStyle(PriceStyle))
        return;
    TChartModel& c = *StockChartX1;
    // The last tick is shown only when the view ends at the last bar.
    if (OnlinePrice && c.LastVisibleRecord() == ChartData.GetBarCount() && Host->Online())
        for (const TChartInf& s : ChartData.GetSymbols())
            if (Host->IsChartMarketAllowed(s.Market))
                c.ShowLastTick(s.Symbol + ".close",
                               static_cast<double>(ChartData.GetLastCandle(s.Market, s.Symbol).Close) / 10000.0);
}
