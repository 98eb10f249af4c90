// The chart window on a recording chart control: panels of two symbols, history requests and replies,
// live bars, price styles, scale and margins, trade items and the online price line.
#include "ChartWindowFixture.h"
#include "charts/ChartControlWidget.h"
#include "charts/QuoteManagerBreaks.h"
#include "connection/MsgCodes.h"
#include "market/QuoteManager.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Quote.h"
#include "support/PaceClock.h"
#include "support/TempHome.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/TradingWire.h"
#include "trading/OrdManager.h"

#include <QApplication>
#include <QBackingStore>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <set>
#include <gtest/gtest.h>

TEST(GraphForm, TwoSymbolsGetTheirPanelsAndTheRequestsCarryTheWindowsId)
{
    TChartFixture fx;
    TRecordingChart* chart = nullptr;
    auto first = fx.Open("EURUSD", itM5, &chart);
    auto second = fx.Open("", itM5, &chart); // ids are 1, 2 for the program's lifetime
    EXPECT_EQ(first->RequestId(), 1);
    EXPECT_EQ(second->RequestId(), 2);
    EXPECT_EQ(chart->Symbol, "no symbol");

    TRecordingChart* c = nullptr;
    auto form = fx.Open("EURUSD", itM5, &c);
    form->AddSymbol(1, "USDJPY");
    EXPECT_EQ(c->GetPanelBySeriesName("EURUSD.close"), 0);
    EXPECT_EQ(c->GetPanelBySeriesName("EURUSD.volume"), 1);
    EXPECT_EQ(c->GetPanelBySeriesName("USDJPY.close"), 2);
    EXPECT_NEAR(c->Panels()[2].Fraction, 0.35, 1e-9);
    EXPECT_FALSE(c->SeriesVisible("EURUSD.line"));

    // The request of the first symbol: code 24, login, market, symbol, file name, "M5", id, from 0.
    ASSERT_GE(fx.Host.Requests.size(), 2u);
    TIPString expected;
    expected.AddByte(24);
    expected.AddString("joe");
    expected.AddByte(1);
    expected.AddString("EURUSD");
    expected.AddString("EURUSD");
    expected.AddString("M5");
    expected.AddInt(3);
    expected.AddDateTime(0);
    EXPECT_EQ(fx.Host.Requests[fx.Host.Requests.size() - 2].Body(), expected.Body());

    // Nothing is drawn until both replies are in; then the road: fill, subscribe.
    TChartFixture::Answer(*form, fx.Host.Requests[fx.Host.Requests.size() - 2]);
    EXPECT_FALSE(form->ChartData.IsComplete());
    EXPECT_EQ(c->RecordCount(), 0);
    fx.Host.Calls.clear();
    TChartFixture::Answer(*form, fx.Host.Requests.back());
    ASSERT_TRUE(form->ChartData.IsComplete());
    EXPECT_EQ(c->RecordCount(), 40);
    ASSERT_GE(c->Calls.size(), 2u);
    EXPECT_EQ(c->Calls[0], "FillChart EURUSD 1");
    EXPECT_EQ(c->Calls[1], "FillChart USDJPY 0");
    EXPECT_EQ(fx.Host.Calls, (std::vector<std::string>{"SubscribeCharts", "UpdateSubscriptions"}));
    // The second symbol is removed from its series' menu; the first never is.
    form->ClickedKey = "USDJPY.close";
    form->RemoveSymbol();
    EXPECT_EQ(form->ChartData.GetSymbolCount(), 1);
    EXPECT_EQ(c->GetPanelBySeriesName("USDJPY.close"), -1);
    form->ClickedKey = "EURUSD.close";
    form->RemoveSymbol();
    EXPECT_EQ(form->ChartData.GetSymbolCount(), 1);
}

TEST(GraphForm, MonthChartAsksForDailyBarsAndAFullQueueIsAskedAgain)
{
    TChartFixture fx;
    fx.Host.QueueFull = true;
    TRecordingChart* c = nullptr;
    auto form = fx.Open("EURUSD", itW4, &c);
    EXPECT_TRUE(fx.Host.Requests.empty());
    EXPECT_TRUE(form->RequestPending);
    fx.Host.QueueFull = false;
    form->SpecCaptTimerTimer();
    ASSERT_EQ(fx.Host.Requests.size(), 1u);
    TIPString r(fx.Host.Requests[0].Body());
    EXPECT_EQ(r.ReadByte(), 28);
    r.ReadString();
    r.ReadByte();
    r.ReadString();
    r.ReadString();
    EXPECT_EQ(r.ReadString(), "D1");
    EXPECT_EQ(r.ReadInt(), 1);
    EXPECT_EQ(r.ReadInt(), 5000);
    EXPECT_EQ(r.ReadDateTime(), 0.0);
}

TEST(GraphForm, ATimeOutOrAnUnreadableReplyIsShownAsAFailureAndReloadAsksAgain)
{
    TChartFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Open("EURUSD", itM5, &c);
    form->OnHistoryProgress(1, 2);
    EXPECT_EQ(form->LoadState, 0);
    EXPECT_EQ(form->LoadPercent, 50);
    form->OnHistoryProgress(-1, -1);
    EXPECT_EQ(form->LoadState, 3);
    EXPECT_NE(form->Caption, QString());
    const std::size_t before = fx.Host.Requests.size();
    form->Reload();
    EXPECT_EQ(fx.Host.Requests.size(), before + 1);
    EXPECT_EQ(form->LoadState, 1);

    // A reply cut inside a record leaves the symbol waiting: a failure, not "Loaded".
    TIPString reply;
    reply.AddByte(1);
    reply.AddString("EURUSD");
    reply.AddString("M5");
    reply.AddByte(0);
    reply.AddDateTime(EncodeDateTime(2026, 12, 10, 9, 0, 0));
    reply.AddDateTime(5.0 / 1440);
    reply.AddInt(3);
    reply.AddCurr(10000);
    form->OnHistoryReply(reply, 24);
    EXPECT_FALSE(form->ChartData.IsComplete());
    EXPECT_EQ(form->LoadState, 3);
}

TEST(GraphForm, LiveBarsEditTheLastRecordFromZeroAndAppendNewOnes)
{
    TChartFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Open("EURUSD", itM5, &c);
    TChartFixture::Answer(*form, fx.Host.Requests.back(), 20);
    ASSERT_EQ(c->RecordCount(), 20);
    c->Calls.clear();
    TQuote q;
    q.Market = 1;
    q.Symbol = "EURUSD";
    q.Bid = q.Last = q.TickHigh = q.TickLow = 10900;
    q.Time = EncodeDateTime(2026, 12, 10, 9, 57, 0);
    form->OnQuote(q);
    ASSERT_FALSE(c->Calls.empty());
    EXPECT_EQ(c->Calls[0], "Edit EURUSD 19"); // the last record is 19, not the queue's 20
    EXPECT_DOUBLE_EQ(c->Value("EURUSD.close", 19), 1.09);
    // The online price line follows the last close once the view is settled.
    form->SettleView();
    const TChartObject* line = c->FindObject(otLineStudy, "Online Price 0");
    ASSERT_NE(line, nullptr);
    EXPECT_DOUBLE_EQ(line->Value1, 1.09);
    EXPECT_EQ(line->Color, 0x008000u);
    // A new minute past the bar's period opens the next bar.
    form->OnMinuteTick(TCandleTime(EncodeDateTime(2026, 12, 10, 10, 0, 0)));
    EXPECT_EQ(c->RecordCount(), 21);
}

TEST(GraphForm, PriceStylesScaleMarginsAndLabels)
{
    TChartFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Open("EURUSD", itH1, &c);
    TChartFixture::Answer(*form, fx.Host.Requests.back(), 600);
    ASSERT_TRUE(form->ChartData.IsComplete());
    // Defaults for 4 decimals in H1: P&F box 0.0018, reversal 3; Renko 0.0038.
    EXPECT_NEAR(form->StyleParams[1][itH1].Param1, 0.0018, 1e-12);
    EXPECT_DOUBLE_EQ(form->StyleParams[1][itH1].Param2, 3);
    EXPECT_NEAR(form->StyleParams[3][itH1].Param1, 0.0038, 1e-12);

    form->SetPriceStyle(psLine);
    EXPECT_FALSE(c->SeriesVisible("EURUSD.close"));
    EXPECT_TRUE(c->SeriesVisible("EURUSD.line"));
    form->SetPriceStyle(psCandle);
    EXPECT_TRUE(c->SeriesVisible("EURUSD.close"));
    EXPECT_FALSE(c->SeriesVisible("EURUSD.line"));
    form->SetPriceStyle(psBar);
    EXPECT_EQ(c->SeriesType("EURUSD.close"), stStockBar);
    form->SetPriceStyle(psKagi);
    EXPECT_EQ(c->PriceStyle, 3);
    EXPECT_DOUBLE_EQ(c->PriceStyleParam(2), 1.0);
    form->SetPriceStyle(psPointFigure);
    EXPECT_NEAR(c->PriceStyleParam(1), 0.0018, 1e-12);
    EXPECT_EQ(c->FindObject(otLineStudy, "Online Price 0"), nullptr); // no price line on bricks

    // The vertical margin stays within [0.05, 10].
    form->ChangeYMargin(-0.05f);
    EXPECT_FLOAT_EQ(form->YMargin, 0.05f);
    form->ChangeYMargin(0.05f);
    EXPECT_FLOAT_EQ(form->YMargin, 0.1f);
    form->ChangeYMargin(0);
    EXPECT_FLOAT_EQ(form->YMargin, 0.05f);

    // Time labels: an H1 chart of 561 visible bars shows dates, 560 times.
    form->SetPriceStyle(psCandle);
    form->ChartData.AssignCount(561);
    form->UpdateXLabels();
    EXPECT_FALSE(c->RealTimeXLabels);
    form->ChartData.AssignCount(560);
    form->UpdateXLabels();
    EXPECT_TRUE(c->RealTimeXLabels);

    // The right margin: step and direct setting.
    form->RightMargin = 0.01;
    EXPECT_NEAR(form->SetRightMargin(1, 0), 0.004, 1e-12);
    form->RightMargin = 0.009;
    EXPECT_NEAR(form->SetRightMargin(1, 0), 0.009, 1e-12);
    EXPECT_NEAR(form->SetRightMargin(3, 0.95), 0.9, 1e-12);
    EXPECT_NEAR(form->SetRightMargin(2, 0), 0.036, 1e-12);
}

TEST(GraphForm, BarCountEditTakesFourDigitsAndEnterAppliesTheCount)
{
    TChartFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Open("EURUSD", itM5, &c);
    TChartFixture::Answer(*form, fx.Host.Requests.back(), 300);
    form->Edit1->setText("1234");
    QChar digit('5');
    EXPECT_FALSE(form->Edit1KeyPress(digit));
    QChar letter('x');
    EXPECT_FALSE(form->Edit1KeyPress(letter));
    form->Edit1->setText("100");
    QChar enter('\r');
    const int beeps = fx.Host.Beeps;
    EXPECT_FALSE(form->Edit1KeyPress(enter));
    EXPECT_EQ(fx.Host.Beeps, beeps + 1);
    EXPECT_EQ(form->ChartData.GetCount(), 100);
}

TEST(GraphForm, TradeItemsFollowTheStyleWithTheirColoursAndKeysOfTheirOwn)
{
    TChartFixture fx;
    TOrdManager orders(&fx.Quotes);
    TIPString sync;
    int id = 3001;
    for (auto [type, price] : {std::pair{otLimit, Currency(10860)}, {otStop, Currency(10830)}, {otOCO, Currency(10870)}}) {
        TOrder o;
        o.Id = id++;
        o.Type = type;
        o.Market = 1;
        o.Digits = 4;
        o.Symbol = "EURUSD";
        o.Lots = 1;
        o.Price = price;
        o.Status = osActive;
        AddOrderRecord(sync, o);
    }
    orders.SyncOrders(sync);
    auto* c = new TRecordingChart;
    TGraphForm form(&fx.Host, &fx.Quotes, &orders, nullptr, fx.Env, &fx.Counter, 1, "EURUSD", itM5, c);
    form.Rebuild();
    TChartFixture::Answer(form, fx.Host.Requests.back());
    ASSERT_TRUE(form.ChartData.IsComplete());

    struct TRow
    {
        unsigned char Style;
        int Items;
    };
    for (const TRow& row : {TRow{psCandle, 3}, TRow{psPointFigure, 0}, TRow{psRenko, 0}, TRow{psKagi, 0},
                            TRow{psThreeLineBreak, 0}, TRow{psEquiVolume, 3}, TRow{psBar, 3}}) {
        form.SetPriceStyle(row.Style);
        std::vector<const TChartObject*> items;
        for (const TChartObject& o : c->Objects())
            if (o.Key.startsWith("TradeItem "))
                items.push_back(&o);
        ASSERT_EQ(static_cast<int>(items.size()), row.Items) << int(row.Style);
        if (items.empty())
            continue;
        // A limit order in the limit colour, every other type in the stop colour; keys never repeat.
        std::set<AnsiString> keys;
        for (const TChartObject* o : items) {
            keys.insert(o->Key);
            EXPECT_EQ(o->Color, o->Value1 == 1.086 ? form.LimitColor : form.StopColor);
            EXPECT_EQ(o->Style, 2);
            EXPECT_FALSE(o->Selectable);
            EXPECT_EQ(o->Record2, c->RecordCount() + 30);
        }
        EXPECT_EQ(keys.size(), items.size());
    }
    // Offline the trade items stay as they were drawn; the online price line goes at the next redraw.
    fx.Host.IsOnline = false;
    form.DrawTradeItems();
    form.UpdateOnlinePrice();
    EXPECT_EQ(c->FindObject(otLineStudy, "Online Price 0"), nullptr);
}

TEST(GraphForm, ScrollBarCountEditAndUpDownFollowTheVisibleRange)
{
    TChartFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Open("EURUSD", itM5, &c);
    TChartFixture::Answer(*form, fx.Host.Requests.back(), 400);
    form->SetVisibleCount(100);
    EXPECT_EQ(form->UpDown1->value(), 100);
    EXPECT_EQ(form->Edit1->text(), "100");
    EXPECT_EQ(form->ScrollBar1->maximum(), form->ChartData.GetScrollMax());
    EXPECT_EQ(form->ScrollBar1->value(), form->ChartData.GetScrollPos());
    EXPECT_EQ(c->FirstVisibleRecord(), form->ChartData.GetFirst());
    EXPECT_EQ(c->LastVisibleRecord(), form->ChartData.GetEnd());
    form->Scroll(2); // a page to the left
    EXPECT_EQ(form->ScrollBar1->value(), form->ChartData.GetScrollPos());
    EXPECT_EQ(c->FirstVisibleRecord(), form->ChartData.GetFirst());
    // A wheel turn away from the user pages left.
    const int first = form->ChartData.GetFirst();
    form->StockChartX1ScrollExt(0, 120);
    EXPECT_LT(form->ChartData.GetFirst(), first);
    // The up-down steps the count by the zoom step.
    form->UpDown1ChangingEx(form->UpDown1->value() + 20, 1);
    EXPECT_EQ(form->ChartData.GetCount(), 120);
}

// Quotes move the bottom bar's figures only where they changed: the count the user is editing keeps its
// selection while a quote widens the bar, and a new bar still moves the scroll bar's end.
TEST(GraphForm, QuotesLeaveTheBarCountAloneAndMoveTheScrollBarWithNewBars)
{
    TChartFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Open("EURUSD", itM5, &c);
    TChartFixture::Answer(*form, fx.Host.Requests.back(), 400);
    TQuote q;
    q.Market = 1;
    q.Symbol = "EURUSD";
    q.Bid = q.Last = q.TickHigh = q.TickLow = 10900;
    q.Time = EncodeDateTime(2026, 12, 10, 9, 57, 0);
    form->OnQuote(q);
    form->SettleView();
    form->SetVisibleCount(10); // the scroll bar steps by two bars
    form->Edit1->setSelection(0, 1);
    const int scrollMax = form->ScrollBar1->maximum();
    q.Last = q.TickHigh = 10910;
    q.Time = EncodeDateTime(2026, 12, 10, 9, 58, 0);
    form->OnQuote(q);
    form->SettleView();
    EXPECT_EQ(form->Edit1->selectedText(), "1");
    EXPECT_EQ(form->ScrollBar1->maximum(), scrollMax);
    const int bars = form->ChartData.GetBarCount();
    q.Time = EncodeDateTime(2026, 12, 10, 10, 6, 0);
    form->OnQuote(q);
    ASSERT_EQ(form->ChartData.GetBarCount(), bars + 2);
    EXPECT_EQ(form->ScrollBar1->maximum(), scrollMax) << "the bottom bar follows when the view settles";
    form->SettleView();
    EXPECT_EQ(form->ScrollBar1->maximum(), form->ChartData.GetScrollMax());
    EXPECT_NE(form->ScrollBar1->maximum(), scrollMax);
    EXPECT_EQ(form->ScrollBar1->value(), form->ChartData.GetScrollPos());
    EXPECT_EQ(form->UpDown1->value(), 10);
    EXPECT_EQ(form->Edit1->selectedText(), "1");
}

// A live chart comes back to its controls at every new bar: a count being typed must survive that until
// Enter, and give way to the chart's own count once the box is left without Enter.
TEST(GraphForm, ACountBeingTypedStaysThroughNewBarsUntilEnterOrTheBoxIsLeft)
{
    TChartFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Open("EURUSD", itM5, &c);
    TChartFixture::Answer(*form, fx.Host.Requests.back(), 400);
    form->SetVisibleCount(60);
    form->show();
    QApplication::setActiveWindow(form.get());
    TQuote q;
    q.Market = 1;
    q.Symbol = "EURUSD";
    q.Bid = q.Last = q.TickHigh = q.TickLow = 10900;
    int minute = 0;
    const auto newBar = [&] {
        minute += 5;
        q.Time = EncodeDateTime(2026, 12, 10, 10, minute, 0);
        form->OnQuote(q);
        form->SettleView();
    };

    form->Edit1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Edit1->hasFocus(); }));
    form->Edit1->selectAll();
    QTest::keyClicks(form->Edit1, "42");
    newBar();
    EXPECT_EQ(form->Edit1->text(), "42") << "a new bar took the count being typed";
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    EXPECT_EQ(form->ChartData.GetCount(), 42);
    newBar();
    EXPECT_EQ(form->Edit1->text(), "42");

    // Typed, then left without Enter: the next bar shows the chart's count again.
    form->Edit1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Edit1->hasFocus(); }));
    form->Edit1->selectAll();
    QTest::keyClicks(form->Edit1, "77");
    form->ScrollBar1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Edit1->hasFocus(); }));
    newBar();
    EXPECT_EQ(form->Edit1->text(), "42");
    EXPECT_EQ(form->ChartData.GetCount(), 42);
}

// The chart control counting what the window's view work asks of it.
class TViewCountingChart : public TRecordingChart
{
public:
    int Scales = 0, PriceLines = 0;
    void SetYScale(int panel, double max, double min) override
    {
        ++Scales;
        TRecordingChart::SetYScale(panel, max, min);
    }
    void DrawTrendLine(int panel, double value1, int record1, double value2, int record2, const AnsiString& key) override
    {
        PriceLines += key.startsWith("Online Price") ? 1 : 0;
        TRecordingChart::DrawTrendLine(panel, value1, record1, value2, record2, key);
    }
};

// A manual application clock for the test's life: quotes repaint a chart at the pace of this clock.
// The chart's paced repaint comes due and is painted.
void PaintDue(TManualClock& clock, TStockChartX& chart)
{
    clock.AdvanceMs(TStockChartX::PaceMs);
    for (int i = 0; i < 3; ++i) {
        if (chart.RepaintWaiting())
            chart.PacedRepaint(); // its timer, which fires on the real clock
        QApplication::processEvents();
    }
}

TQuote EurUsdTick(Currency last, Currency high, Currency low, int minute)
{
    TQuote q;
    q.Market = 1;
    q.Symbol = "EURUSD";
    q.Bid = q.Last = last;
    q.TickHigh = high;
    q.TickLow = low;
    q.Time = EncodeDateTime(2026, 12, 10, 9, minute, 0);
    return q;
}

// Quotes put their bars into the control at once; the scale and the price line are worked out once, when
// the view settles, from the last of them.
TEST(GraphForm, QuotesBetweenTwoPaintsSettleTheViewOnce)
{
    TChartFixture fx;
    auto* c = new TViewCountingChart;
    TGraphForm form(&fx.Host, &fx.Quotes, nullptr, nullptr, fx.Env, &fx.Counter, 1, "EURUSD", itM5, c);
    form.Rebuild();
    TChartFixture::Answer(form, fx.Host.Requests.back(), 40);
    form.SettleView();
    c->Scales = c->PriceLines = 0;
    const int last = c->RecordCount() - 1;
    form.OnQuote(EurUsdTick(10900, 10900, 10900, 56));
    form.OnQuote(EurUsdTick(10990, 13000, 10900, 57)); // far above every bar shown
    form.OnQuote(EurUsdTick(10950, 10950, 9000, 58));  // far below
    EXPECT_TRUE(form.ViewStale());
    EXPECT_DOUBLE_EQ(c->Value("EURUSD.high", last), 1.3);
    EXPECT_DOUBLE_EQ(c->Value("EURUSD.low", last), 0.9);
    EXPECT_EQ(c->Scales + c->PriceLines, 0);

    form.SettleView();
    EXPECT_FALSE(form.ViewStale());
    EXPECT_EQ(c->Scales, 1);
    EXPECT_EQ(c->PriceLines, 1);
    const TChartObject* line = c->FindObject(otLineStudy, "Online Price 0");
    ASSERT_NE(line, nullptr);
    EXPECT_DOUBLE_EQ(line->Value1, 1.095);
    const TChartPanel& prices = c->Panels()[static_cast<size_t>(c->GetPanelBySeriesName("EURUSD.close"))];
    EXPECT_GT(prices.YMax, 1.3);
    EXPECT_LT(prices.YMin, 0.9);
    form.SettleView();
    EXPECT_EQ(c->Scales, 1) << "a settled view is not worked out again";
}

// On the real control the paint settles the view: a burst of quotes shows the same picture as the chart
// redrawn after every quote.
TEST(GraphForm, APaintAfterAQuoteBurstShowsWhatARedrawPerQuoteShows)
{
    TPaceClock clock;
    TChartFixture fx;
    auto each = fx.OpenShown();
    auto burst = fx.OpenShown();
    const TQuote ticks[] = {EurUsdTick(10900, 10900, 10900, 56), EurUsdTick(10990, 13000, 10900, 57),
                            EurUsdTick(10950, 10950, 9000, 58)};
    for (const TQuote& q : ticks) {
        each->OnQuote(q);
        each->SettleView();
        burst->OnQuote(q);
    }
    EXPECT_TRUE(burst->ViewStale());
    PaintDue(clock.Clock, *burst->ChartWidget());
    EXPECT_FALSE(burst->ViewStale()) << "the paint settled the view";
    const TChartObject* line = burst->Chart().FindObject(otLineStudy, "Online Price 0");
    ASSERT_NE(line, nullptr);
    EXPECT_DOUBLE_EQ(line->Value1, 1.095);
    EXPECT_EQ(burst->ChartWidget()->grab().toImage(), each->ChartWidget()->grab().toImage());
    // A picture of the chart is of the settled view too.
    burst->OnQuote(EurUsdTick(10800, 10950, 10800, 59));
    each->OnQuote(EurUsdTick(10800, 10950, 10800, 59));
    each->SettleView();
    EXPECT_EQ(burst->ChartWidget()->Picture(), each->ChartWidget()->Picture());
    EXPECT_FALSE(burst->ViewStale());
}

// What a shown chart window has on the screen, as its window's backing store holds it.
QImage OnScreen(QWidget* w)
{
    const auto* store = dynamic_cast<const QImage*>(w->window()->backingStore()->paintDevice());
    if (!store)
        return QImage();
    return store->copy(QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size())).convertToFormat(QImage::Format_RGB32);
}

// The chart window under a clock that the test moves: quotes repaint it at the screen's pace.
struct TPacedChart
{
    TPaceClock Time;
    TManualClock& Clock = Time.Clock;
    TChartFixture Fx;
    std::unique_ptr<TGraphForm> Form = Fx.OpenShown();
    TPacedChart() { Flush(); }
    ~TPacedChart() { Form.reset(); }
    TStockChartX& Chart() { return *Form->ChartWidget(); }
    void Flush() { PaintDue(Clock, Chart()); }
    void Quote(Currency last, Currency high, Currency low, TDateTime time)
    {
        TQuote q = EurUsdTick(last, high, low, 56);
        q.Time = time;
        Form->OnQuote(q);
    }
};

// Quotes draw again only what they changed into the picture the chart keeps: the last bar's column, the price
// line and its label; a scale that moved redraws its panel, a new bar the whole chart. After every step the
// screen shows what a drawing of the whole chart shows, pixel for pixel.
TEST(GraphForm, QuotesRedrawOnlyWhatTheyChangeAndTheScreenShowsAWholeDrawing)
{
    TPacedChart t;
    TStockChartX& chart = t.Chart();
    const qint64 whole = static_cast<qint64>(chart.width()) * chart.height();
    struct TStep
    {
        Currency Last, High, Low;
        int Hour, Minute;
        bool Small; // only the last bar's column, the price line and its label change
    };
    const TStep steps[] = {
        // Within the range of the bars shown, unless said otherwise.
        {10860, 10860, 10860, 9, 56, false}, // the first quote after the history
        {10865, 10868, 10858, 9, 57, true},
        {10862, 10868, 10856, 9, 58, true},
        {10862, 10868, 10856, 9, 58, true},
        {10990, 13000, 10856, 9, 59, false}, // far above every bar shown: the price panel's scale moves
        {10870, 10870, 10870, 10, 1, false}, // a new bar: the view moves on
        {10872, 10875, 10868, 10, 2, true},
        {10866, 10875, 10864, 10, 3, true},
    };
    for (const TStep& s : steps) {
        chart.DrawnArea = chart.PaintedArea = 0;
        t.Quote(s.Last, s.High, s.Low, EncodeDateTime(2026, 12, 10, s.Hour, s.Minute, 0));
        t.Flush();
        SCOPED_TRACE(s.Minute);
        EXPECT_TRUE(chart.HasPicture());
        if (s.Small) {
            EXPECT_LT(chart.DrawnArea, whole / 4);
            EXPECT_LT(chart.PaintedArea, whole / 4);
        }
        EXPECT_EQ(OnScreen(&chart), chart.Picture());
    }
    // The window's own repaint shows the kept picture as it is.
    t.Form->repaint();
    EXPECT_EQ(OnScreen(&chart), chart.Picture());
}

// However fast quotes come, a chart window repaints at most once per pace; each quote is in the chart's
// data at once.
TEST(GraphForm, QuotesRepaintAChartAtMostOncePerPaceAndReachItsDataAtOnce)
{
    TPacedChart t;
    TStockChartX& chart = t.Chart();
    const int last = chart.RecordCount() - 1;
    t.Quote(10905, 10905, 10905, EncodeDateTime(2026, 12, 10, 9, 56, 0));
    t.Flush();
    const qint64 paints = chart.Paints;
    // Twenty quotes, 5 ms apart: 100 ms of quotes.
    for (int i = 0; i < 20; ++i) {
        t.Quote(10905 + i, 10905 + i, 10900, EncodeDateTime(2026, 12, 10, 9, 57, 0));
        EXPECT_DOUBLE_EQ(chart.Value("EURUSD.close", last), (10905 + i) / 10000.0);
        t.Clock.AdvanceMs(5);
        if (chart.RepaintWaiting())
            chart.PacedRepaint(); // the timer, whenever it fires
        QApplication::processEvents();
    }
    EXPECT_LE(chart.Paints - paints, 100 / TStockChartX::PaceMs + 1);
    EXPECT_GE(chart.Paints - paints, 2);
    t.Flush();
    EXPECT_EQ(OnScreen(&chart), chart.Picture()) << "the last quote is shown";
}

// A paint that comes while a quote waits for the next beat (the window uncovered, another window's paint)
// shows the picture as it is and draws nothing: the quote is drawn once, on the beat.
TEST(GraphForm, APaintBetweenBeatsShowsTheKeptPictureAndTheBeatDrawsTheQuote)
{
    TPacedChart t;
    TStockChartX& chart = t.Chart();
    t.Quote(10905, 10905, 10905, EncodeDateTime(2026, 12, 10, 9, 56, 0));
    t.Flush();
    const QImage before = OnScreen(&chart);
    t.Clock.AdvanceMs(5);
    t.Quote(10930, 10930, 10905, EncodeDateTime(2026, 12, 10, 9, 56, 0));
    ASSERT_TRUE(chart.RepaintWaiting());
    const qint64 drawn = chart.DrawnArea;
    chart.repaint();
    EXPECT_EQ(chart.DrawnArea, drawn);
    EXPECT_EQ(OnScreen(&chart), before);
    t.Flush();
    EXPECT_GT(chart.DrawnArea, drawn);
    EXPECT_NE(OnScreen(&chart), before);
    EXPECT_EQ(OnScreen(&chart), chart.Picture());
}

// A batch without the chart's symbols only opens the chart's next bar once its time reaches it; new history
// that ends before the batch time is opened by the next batch of that same time.
TEST(GraphForm, BatchesWithoutTheChartsSymbolsOpenItsBarsOnlyWhenTheTimeReachesThem)
{
    TChartFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Open("EURUSD", itM5, &c);
    TChartFixture::Answer(*form, fx.Host.Requests.back(), 40);
    const int bars = c->RecordCount();
    const TCandleTime inBar(EncodeDateTime(2026, 12, 10, 9, 57, 0));
    const TCandleTime nextBar(EncodeDateTime(2026, 12, 10, 10, 1, 0));
    c->Calls.clear();
    form->OnQuoteBatch(inBar, nullptr, 0);
    form->OnQuoteBatch(inBar, nullptr, 0);
    EXPECT_TRUE(c->Calls.empty());
    EXPECT_FALSE(form->ViewStale());
    form->OnQuoteBatch(nextBar, nullptr, 0);
    EXPECT_EQ(c->RecordCount(), bars + 1);
    EXPECT_TRUE(form->ViewStale());
    form->OnQuoteBatch(nextBar, nullptr, 0);
    EXPECT_EQ(c->RecordCount(), bars + 1);

    form->Reload();
    TChartFixture::Answer(*form, fx.Host.Requests.back(), 40);
    const int reloaded = c->RecordCount();
    form->OnQuoteBatch(nextBar, nullptr, 0);
    EXPECT_EQ(c->RecordCount(), reloaded + 1);
}

TEST(GraphForm, TheSymbolTablesBringTheSessionTimesToTheLiveBars)
{
    // Started offline: the symbols are known from their files only, without session times.
    TTempHome home;
    {
        TQuoteManager online(nullptr, home.Path());
        TIPString tables = SymbolTablesMessage();
        tables.ReadByte();
        online.ReadSymbols(tables);
    }
    TQuoteManager quotes(nullptr, home.Path());
    quotes.LoadFromFile();
    TQuoteManagerBreaks breaks(&quotes);
    THostDouble host;
    host.Home = home.Path();
    TChartEnv env;
    env.Home = home.Path();
    env.Breaks = &breaks;
    int counter = 1;
    auto* chart = new TRecordingChart;
    TGraphForm form(&host, &quotes, nullptr, nullptr, env, &counter, 1, "EURUSD", itM5, chart);
    form.Rebuild();
    ASSERT_TRUE(form.ChartData.Graphs.count(itM5));
    const auto& frame = *form.ChartData.Graphs[itM5]->Frames.at(0);
    const size_t offline = frame.Breaks.Breaks.size();

    TIPString tables = SymbolTablesMessage();
    tables.ReadByte();
    quotes.ReadSymbols(tables);
    form.OnSymbolTables();
    EXPECT_EQ(frame.Breaks.Breaks.size(), offline + 2) << "the breaks before the open and after the close";
}
