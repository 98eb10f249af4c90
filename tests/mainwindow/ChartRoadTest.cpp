// The chart road on loopback: a chart opened from the Graphic menu asks the test broker for its history,
// draws the reply, follows quotes and the minute, writes its candle file when closed, and a chart opened
// offline shows the cached bars at once and asks only for the newer ones when the connection comes up.
#include "connection/Session.h"
#include "charts/ChartControl.h"
#include "charts/GraphForm.h"
#include "charts/indicators/IndicatorForm.h"
#include "connection/MsgCodes.h"
#include "connection/MsgReceiver.h"
#include "connection/ServiceFlags.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/HotKeyDispatch.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 15000;

class ChartRoadTest : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ServeHistory(80);
        OpenStation();
    }
    void LogIn()
    {
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    }
    // The period item of a symbol in a Graphic submenu, as the user picks it.
    QAction* GraphicItem(const char* submenu, const QString& symbol, const QString& period)
    {
        QMenu* menu = Station->Submenu(submenu);
        if (!menu)
            return nullptr;
        for (QAction* s : menu->actions())
            if (s->text() == symbol && s->menu())
                for (QAction* p : s->menu()->actions())
                    if (p->text() == period)
                        return p;
        return nullptr;
    }
    TGraphForm* LastChart()
    {
        const auto charts = Station->Forms().Forms(wkChart);
        return charts.empty() ? nullptr : dynamic_cast<TGraphForm*>(charts.back());
    }

};

} // namespace

TEST_F(ChartRoadTest, OpenFromTheMenuDrawFollowCloseAndReopenOffline)
{
    LogIn();
    QAction* m5 = GraphicItem("GraphicFX1", "EURUSD", "M5");
    ASSERT_NE(m5, nullptr);
    ASSERT_TRUE(m5->isEnabled());
    m5->trigger();
    TGraphForm* chart = LastChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs));

    // The request as the broker read it.
    TBrokerHistory& history = *BrokerHistory(*Broker);
    ASSERT_EQ(history.Requests.size(), 1);
    const TBrokerHistory::TRequest& r = history.Requests[0];
    EXPECT_EQ(r.Code, 24);
    EXPECT_EQ(r.Login, "demo");
    EXPECT_EQ(r.Market, 1);
    EXPECT_EQ(r.Symbol, "EURUSD");
    EXPECT_EQ(r.FileName, "EURUSD");
    EXPECT_EQ(r.Period, "M5");
    EXPECT_EQ(r.Id, chart->RequestId());
    EXPECT_EQ(r.From, 0.0);

    // Candles and volume drawn; the chart subscription went out.
    TChartModel& c = chart->Chart();
    EXPECT_EQ(c.RecordCount(), 80);
    EXPECT_GT(c.Value("EURUSD.volume", 79), 0);
    ASSERT_TRUE(WaitFor([this] { return !Broker->ReceivedWithCode(MsgChartSubscribe).isEmpty(); }, WaitMs));
    EXPECT_EQ(ActiveGraphForm == nullptr || ActiveGraphForm == chart, true);

    // A quote moves the last bar and the online price line.
    TBrokerQuoteFeed feed(Broker.get());
    feed.Step(EncodeDateTime(2026, 12, 10, 10, 2, 30));
    const TBrokerQuote q = ScriptedQuotes(0)[2]; // EURUSD
    ASSERT_TRUE(WaitFor([&] { return c.FindObject(otLineStudy, "Online Price 0") != nullptr; }, WaitMs));
    const double last = static_cast<double>(chart->ChartData.GetLastCandle(1, "EURUSD").Close) / 10000.0;
    EXPECT_DOUBLE_EQ(c.Value("EURUSD.close", 79), last);
    EXPECT_DOUBLE_EQ(c.FindObject(otLineStudy, "Online Price 0")->Value1, last);
    (void)q;

    // The main window's minute hook opens the next bar.
    ASSERT_TRUE(Station->Session().ChartMinuteHook);
    Station->Session().ChartMinuteHook(TCandleTime(EncodeDateTime(2026, 12, 10, 10, 5, 0)));
    EXPECT_EQ(c.RecordCount(), 81);

    // Closing writes the candle file.
    Station->Forms().CloseChildForm(chart);
    QApplication::processEvents();
    const QString file = Home.File("Data/EURUSD/M5.dat");
    EXPECT_TRUE(QFileInfo::exists(file));

    // Offline, a new chart shows the cached bars at once; online again it asks for the newer ones only.
    Station->DisconnectExecute();
    ASSERT_TRUE(WaitFor([this] { return !Station->Session().IsSocketActive(); }, WaitMs));
    TGraphForm* offline = Station->Charts().OpenChart(1, "EURUSD", itM5);
    ASSERT_NE(offline, nullptr);
    EXPECT_TRUE(offline->ChartData.IsComplete());
    EXPECT_EQ(offline->Chart().RecordCount(), 81);
    history.End = EncodeDateTime(2026, 12, 10, 10, 10, 0);
    history.Compact = true; // the newer bars come in the compact coding
    LogIn();
    ASSERT_TRUE(WaitFor([&] { return history.Requests.size() == 2; }, WaitMs));
    EXPECT_EQ(TCandleTime(history.Requests[1].From), TCandleTime(EncodeDateTime(2026, 12, 10, 10, 5, 0)));
    ASSERT_TRUE(WaitFor([offline] { return offline->ChartData.IsComplete(); }, WaitMs));
    EXPECT_EQ(offline->Chart().RecordCount(), 82); // 10:05 replaced, 10:10 added
}

// Bars asked for and then called off while their answer comes in parts: the answer of a replaced symbol or
// an earlier period does not land in the chart's current series, and that of a closed chart reaches no
// window and opens none (the sanitizer build sees a use of the closed one).
TEST_F(ChartRoadTest, BarsCalledOffWhileTheyLoadLandNowhereElse)
{
    LogIn();
    Broker->ReplyParts = 3;
    TBrokerHistory& history = *BrokerHistory(*Broker);
    auto settled = [&](int requests) {
        return WaitFor([&] { return history.Requests.size() == requests && MsgReceiver->QueueLastIndex() < 0; },
                       WaitMs);
    };

    // The symbol replaced before its bars came.
    TGraphForm* chart = Station->Charts().OpenChart(1, "EURUSD", itM5);
    ASSERT_NE(chart, nullptr);
    chart->ReplaceSymbol(1, "USDJPY");
    ASSERT_TRUE(settled(2));
    ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs));
    ASSERT_EQ(chart->ChartData.GetSymbolCount(), 1);
    EXPECT_EQ(chart->ChartData.GetSymbols().front().Symbol, AnsiString("USDJPY"));
    EXPECT_EQ(chart->ChartData.GetCandles(1, "EURUSD"), nullptr);
    EXPECT_EQ(chart->Chart().RecordCount(), 80);
    const double jpy = static_cast<double>(chart->ChartData.GetLastCandle(1, "USDJPY").Close) / 10000.0;
    EXPECT_GT(jpy, 100.0) << "the USDJPY series holds another symbol's prices";
    EXPECT_DOUBLE_EQ(chart->Chart().Value("USDJPY.close", 79), jpy);

    // The period changed before its bars came: the chart shows the new period's.
    TGraphForm* second = Station->Charts().OpenChart(1, "EURUSD", itM5);
    ASSERT_NE(second, nullptr);
    second->SetPeriod(itH1);
    ASSERT_TRUE(settled(4));
    ASSERT_TRUE(WaitFor([second] { return second->ChartData.IsComplete(); }, WaitMs));
    EXPECT_EQ(history.Requests[3].Period, "H1");
    EXPECT_EQ(second->Period, itH1);
    EXPECT_EQ(second->Chart().RecordCount(), 80);

    // Closed before its bars came.
    QPointer<TGraphForm> closed = Station->Charts().OpenChart(1, "EURUSD", itM15);
    ASSERT_TRUE(closed);
    const int charts = static_cast<int>(Station->Forms().Forms(wkChart).size());
    closed->SubWindow()->close();
    ASSERT_TRUE(WaitFor([&] { return !closed; }, WaitMs));
    ASSERT_TRUE(settled(5));
    QTest::qWait(50);
    EXPECT_EQ(static_cast<int>(Station->Forms().Forms(wkChart).size()), charts - 1);
}

TEST_F(ChartRoadTest, ActiveChartDrivesTheChartCommands)
{
    auto enabled = [this](const char* name) {
        QAction* a = Station->findChild<QAction*>(name);
        return a && a->isEnabled();
    };
    // Without a chart every chart command is off and the one-minute item is the checked one.
    Station->Charts().SetActiveChart(nullptr, 0, 0);
    for (const char* name : {"ToolButton56", "ToolButton36", "ActFreez", "TrendLine1"}) {
        EXPECT_FALSE(enabled(name)) << name;
    }
    for (const TChartCommandState& row : ChartCommandStates(nullptr, 0, 0, true)) {
        if (row.Name == "N1Minute2") {
            EXPECT_EQ(row.Checked, 1);
        }
    }

    LogIn();
    TGraphForm* chart = Station->Charts().OpenChart(1, "EURUSD", itH1);
    ASSERT_NE(chart, nullptr);
    Station->Charts().SetActiveChart(chart, itH1, psCandle);
    EXPECT_EQ(ActiveGraphForm, chart);
    // The demo account has Indicators: the style, cross-hair, freeze and indicator controls, which run, are on.
    for (const char* name : {"ToolButton56", "ToolButton57", "ToolButton36", "ActFreez", "ToolButton64"}) {
        EXPECT_TRUE(enabled(name)) << name;
    }
    // A chart control is on only when its command runs; one whose part has not given it a handler stays off.
    QString waiting;
    for (const TChartCommandState& row : ChartCommandStates(chart, itH1, psCandle, true)) {
        QAction* a = Station->Command(row.Name.toLatin1().constData());
        if (!a || row.Enabled < 0)
            continue;
        const bool runs = Station->CommandRuns(row.Name);
        EXPECT_EQ(a->isEnabled(), runs) << row.Name.toStdString();
        if (!runs && waiting.isEmpty())
            waiting = row.Name;
    }
    // Such a control comes on with its handler, at the next activation of a chart.
    if (!waiting.isEmpty()) {
        int ran = 0;
        Station->SetCommandHandler(waiting.toLatin1().constData(), [&ran](int) { ++ran; });
        Station->Charts().SetActiveChart(chart, itH1, psCandle);
        EXPECT_TRUE(enabled(waiting.toLatin1().constData())) << waiting.toStdString();
        Station->Command(waiting.toLatin1().constData())->trigger();
        EXPECT_EQ(ran, 1);
        Station->Charts().SetActiveChart(nullptr, 0, 0);
        EXPECT_FALSE(enabled(waiting.toLatin1().constData())) << waiting.toStdString();
        Station->Charts().SetActiveChart(chart, itH1, psCandle);
    }
    QAction* candle = Station->findChild<QAction*>("ToolButton57");
    ASSERT_NE(candle, nullptr);
    EXPECT_TRUE(candle->isChecked());
    // The symbol-objects submenu is a drawing tool itself: without the Indicators service the submenu goes
    // off, not only its items.
    QMenu* symbols = Station->findChild<QMenu*>("Symbols1");
    ASSERT_NE(symbols, nullptr);
    EXPECT_TRUE(symbols->menuAction()->isEnabled());
    SetService(Station->Session().Services, sfIndicators, false);
    Station->Charts().SetActiveChart(chart, itH1, psCandle);
    EXPECT_FALSE(symbols->menuAction()->isEnabled());
    EXPECT_FALSE(enabled("Buy1"));
    SetService(Station->Session().Services, sfIndicators, true);
    Station->Charts().SetActiveChart(chart, itH1, psCandle);
    EXPECT_TRUE(symbols->menuAction()->isEnabled());
    // Without Indicators the drawing tools stay off while the chart controls that run are on (the period
    // drop-down here does nothing); a special style leaves the style buttons as they were.
    const auto runs = [](const QString& name) { return name != "ToolButton54"; };
    for (const TChartCommandState& row : ChartCommandStates(chart, itH1, psKagi, false, runs)) {
        if (row.Name == "TrendLine1" || row.Name == "ToolButton64" || row.Name == "ToolButton54") {
            EXPECT_EQ(row.Enabled, 0) << row.Name.toStdString();
        }
        if (row.Name == "TBItem2" || row.Name == "ToolButton5") {
            EXPECT_EQ(row.Enabled, 1) << row.Name.toStdString();
        }
        if (row.Name == "ToolButton57") {
            EXPECT_EQ(row.Checked, -1);
        }
        if (row.Name == "N1Hour2") {
            EXPECT_EQ(row.Checked, 1);
        }
    }
    // The right-margin box: digits only; an empty text is refused like any other non-number.
    EXPECT_EQ(RightMarginFromText("95"), 95);
    EXPECT_EQ(RightMarginFromText("0"), 0);
    EXPECT_FALSE(RightMarginFromText("2.5"));
    EXPECT_FALSE(RightMarginFromText(""));
    EXPECT_TRUE(Station->Charts().RightMarginAccept("95"));
    EXPECT_NEAR(chart->RightMargin, 0.9, 1e-12);
    EXPECT_FALSE(Station->Charts().RightMarginAccept(""));
    EXPECT_NEAR(chart->RightMargin, 0.9, 1e-12);
    EXPECT_TRUE(Station->Charts().RightMarginAccept("0"));
    EXPECT_NEAR(chart->RightMargin, 0.01, 1e-12);
    // The chart popup follows the chart: its period and style are checked, and its items act on it.
    chart->SetPriceStyle(psKagi);
    Station->Charts().PopupMenuChartPopup();
    QMenu* popup = Station->Charts().PopupMenuChart();
    auto popupItem = [popup](const char* name) { return popup->findChild<QAction*>(QString::fromLatin1(name)); };
    EXPECT_TRUE(popupItem("Kagi1")->isChecked());
    EXPECT_FALSE(popupItem("Candle1")->isChecked());
    EXPECT_TRUE(popupItem("Hour1")->isChecked());
    EXPECT_TRUE(popupItem("Reload1")->isEnabled());
    EXPECT_TRUE(popupItem("ShowVolume1")->isChecked());
    popupItem("Bar1")->trigger();
    EXPECT_EQ(chart->PriceStyle, psBar);
    popupItem("ShowVolume1")->trigger();
    EXPECT_FALSE(chart->ShowVolume);
    // With the Indicators service, the popup's item and the toolbar button open the indicator list bound
    // to this chart.
    EXPECT_TRUE(popupItem("Indicators1")->isEnabled());
    TIndicatorDialogs* dialogs = Station->Charts().IndicatorDialogs();
    int lists = 0;
    dialogs->Run = [&](QDialog& d) { lists += &d == dialogs->List.data() ? 1 : 0; };
    popupItem("Indicators1")->trigger();
    Station->findChild<QAction*>("ToolButton64")->trigger();
    EXPECT_EQ(lists, 2);
    EXPECT_EQ(dialogs->List->BoundManager(), chart->IndicatorManager.get());
    dialogs->Run = nullptr;
    // The chart hotkeys act on the active chart: more candles by the zoom step, margins, right space.
    ASSERT_NE(Station->HotKeys(), nullptr);
    ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs));
    const int count = chart->ChartData.GetCount();
    Station->HotKeys()->DoHotKeyAction(6);
    EXPECT_EQ(chart->ChartData.GetCount(), count + Station->ChartWinCountInc);
    Station->HotKeys()->DoHotKeyAction(8);
    EXPECT_FLOAT_EQ(chart->YMargin, 0.1f);
    Station->HotKeys()->DoHotKeyAction(11);
    EXPECT_FLOAT_EQ(chart->YMargin, 0.05f);
    Station->HotKeys()->DoHotKeyAction(35);
    EXPECT_NEAR(chart->RightMargin, 0.036, 1e-12);
    // The freeze action writes the chart's flag.
    QAction* freeze = Station->findChild<QAction*>("ActFreez");
    ASSERT_NE(freeze, nullptr);
    freeze->trigger();
    EXPECT_TRUE(chart->Freeze);
}
