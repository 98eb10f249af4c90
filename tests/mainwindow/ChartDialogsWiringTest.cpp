// The chart dialogs from the main window's controls on a logged-in terminal: the Settings button opens
// the settings dialog over the active chart, the chart popup's symbol items open the symbol adder and a
// copied chart opens as a new window; a chart whose dialog closed is the active chart again.
#include "charts/ChartDialogs.h"
#include "charts/GraphForm.h"
#include "charts/GraphSettingForm.h"
#include "charts/GraphSymbolAdderForm.h"
#include "charts/HorLineForms.h"
#include "charts/StudyDB.h"
#include "connection/Session.h"
#include "forms/SlimForm.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 15000;

class ChartDialogsWiring : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ServeHistory(80);
        OpenStation();
    }
    int Charts() const { return static_cast<int>(Station->Forms().Forms(wkChart).size()); }
    // Ok of Copy Chart opens one more chart window, of that period and symbol.
    void ExpectCopyOpens(TGraphSymbolAdderForm& adder, TIntervType period, const char* symbol)
    {
        const int before = Charts();
        adder.BtnOk->click();
        ASSERT_EQ(Charts(), before + 1);
        auto* copy = dynamic_cast<TGraphForm*>(Station->Forms().Forms(wkChart).back());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Period, period);
        ASSERT_EQ(copy->ChartData.GetSymbolCount(), 1);
        EXPECT_EQ(copy->ChartData.GetSymbols()[0].Symbol, symbol);
    }
    bool Enabled(const char* name) const
    {
        QAction* a = Station->Command(name);
        return a && a->isEnabled();
    }
    // A logged-in terminal with an EURUSD chart maximized and focused, as the user has it.
    TGraphForm* FocusedMaximizedChart()
    {
        if (!LogInAsUser(*Station, WaitMs))
            return nullptr;
        TGraphForm* chart = Station->Charts().OpenChart(1, "EURUSD", itH1);
        if (!chart || !WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs))
            return nullptr;
        TSlimForm::Of(chart)->BtnMaximizeClick();
        if (!ActivateAt(chart) || !chart->Frame()->isMaximized())
            return nullptr;
        return chart;
    }
    // The main window active with the focus in the chart.
    bool ActivateAt(TGraphForm* chart)
    {
        chart->setFocus();
        Station->activateWindow();
        return QTest::qWaitForWindowActive(Station.get()) &&
               WaitFor([chart] { return ActiveGraphForm == chart; }, WaitMs);
    }
    // A horizontal line drawn on the chart and right-clicked: the object popup's Properties are its own.
    static void RightClickedHorLine(TGraphForm* chart)
    {
        THorline* line = chart->StudyDB->AddHorLine("EURUSD.close", 5, chart->Chart().Value("EURUSD.close", 40));
        line->Draw();
        chart->ClickedKey = line->Key;
        chart->ClickedType = otLineStudy;
    }
    // The item of a chart command: a chart popup's (brought in line with the chart first) or the main
    // window's.
    QAction* Item(const char* name)
    {
        TStationChartHost& host = Station->Charts();
        host.PopupMenuChartPopup();
        for (QMenu* menu : {host.PopupMenuChart(), host.PopupMenuObject()})
            if (auto* a = menu->findChild<QAction*>(QString::fromLatin1(name)))
                return a;
        return Station->Command(name);
    }
    // The window an item brings up, closed as its close button closes it once it holds the focus (from
    // inside its own loop for a dialog that runs one); the active chart while it showed.
    struct TShown
    {
        bool Closed = false;
        TGraphForm* ActiveWhileShown = nullptr;
    };
    TShown TriggerAndClose(QAction* item)
    {
        TShown shown;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* focus = QApplication::focusWidget();
            if (!focus || focus->window() == Station.get() || qobject_cast<QMenu*>(focus->window()))
                return;
            poll.stop();
            shown.ActiveWhileShown = ActiveGraphForm;
            // A dialog that deletes itself on close is gone at once.
            QPointer<QWidget> window = focus->window();
            window->close();
            shown.Closed = !window || !window->isVisible();
        });
        poll.start();
        item->trigger();
        shown.Closed = WaitFor([&] { return shown.Closed; }, WaitMs);
        poll.stop();
        // What the close itself posted.
        QApplication::processEvents();
        return shown;
    }
};

} // namespace

TEST_F(ChartDialogsWiring, SettingsButtonAndPopupItemsOpenTheDialogsOfTheActiveChart)
{
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    TGraphForm* chart = Station->Charts().OpenChart(1, "EURUSD", itH1);
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs));
    Station->Charts().SetActiveChart(chart, chart->Period, chart->PriceStyle);
    TChartDialogs* dialogs = Station->Charts().ChartDialogs();
    ASSERT_NE(dialogs, nullptr);

    QAction* settings = Station->findChild<QAction*>(QStringLiteral("ToolButton5"));
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->isEnabled());
    settings->trigger();
    ASSERT_TRUE(dialogs->Settings->isVisible());
    EXPECT_EQ(dialogs->Settings->GraphForm, chart);
    EXPECT_TRUE(chart->Busy);
    dialogs->Settings->BtnOK->click();
    EXPECT_FALSE(chart->Busy);

    // The popup as it opens over a one-symbol candle chart.
    Station->Charts().PopupMenuChartPopup();
    QMenu* popup = Station->Charts().PopupMenuChart();
    auto item = [popup](const char* name) { return popup->findChild<QAction*>(QString::fromLatin1(name)); };
    ASSERT_NE(item("AddChart1"), nullptr);
    EXPECT_TRUE(item("AddChart1")->isEnabled());
    EXPECT_TRUE(item("ChangeSymbol1")->isEnabled());
    EXPECT_FALSE(item("SettingsofStyle1")->isVisible());
    EXPECT_FALSE(item("SettingsofDarvas1")->isVisible());
    chart->SetPriceStyle(psRenko);
    Station->Charts().PopupMenuChartPopup();
    EXPECT_TRUE(item("SettingsofStyle1")->isVisible());
    EXPECT_TRUE(item("SettingsofStyle1")->isEnabled());

    // Copy Chart: FX USDJPY in H4 opens a second chart window.
    item("CopyChart1")->trigger();
    TGraphSymbolAdderForm& adder = *dialogs->SymbolAdder;
    ASSERT_TRUE(adder.isVisible());
    EXPECT_EQ(adder.Mode, TGraphSymbolAdderForm::mdCopy);
    adder.CBQuoteType->setCurrentIndex(adder.CBQuoteType->findText("FX"));
    adder.CBSymb->setCurrentIndex(adder.CBSymb->findText("USDJPY"));
    adder.CBInterv->setCurrentIndex(itH4);
    ExpectCopyOpens(adder, itH4, "USDJPY");
}

// A chart's dialog takes the focus and with it the active chart (the template manager leaves it). Closed,
// it leaves no window active where nothing hands the activation back (X11 without a window manager): the
// user is back at the chart, which is the active chart again, with its toolbar and Drawing items on.
// They stayed grey until the chart was clicked.
TEST_F(ChartDialogsWiring, AChartIsTheActiveChartAgainWhenItsDialogCloses)
{
    TGraphForm* chart = FocusedMaximizedChart();
    ASSERT_NE(chart, nullptr);
    // The Darvas boxes' settings show while the boxes do.
    chart->ToggleDarvasBoxes();
    RightClickedHorLine(chart);

    const struct
    {
        const char* Item;
        bool KeepsChart; // the template manager works on the active chart
    } cases[] = {
        // The chart toolbar and the template button's menu
        {"ToolButton5", false}, {"ToolButton64", false}, {"ToolButton40", true}, {"SaveTemplate3", false},
        // The chart popup, and the properties of a drawn line
        {"AddChart1", false}, {"ChangeSymbol1", false}, {"CopyChart1", false}, {"Indicators1", false},
        {"HorizontallinesManager1", false}, {"ExportBMP1", false}, {"Print1", false},
        {"TemplateManager2", true}, {"SaveTemplate2", false}, {"SettingsofDarvas1", false}, {"Settings3", false},
        {"Properties5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Item);
        ASSERT_TRUE(ActivateAt(chart));
        QAction* item = Item(c.Item);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        const TShown shown = TriggerAndClose(item);
        ASSERT_TRUE(shown.Closed) << "a window came up, took the focus and closed";
        EXPECT_EQ(shown.ActiveWhileShown, c.KeepsChart ? chart : nullptr);
        // The window system activates nothing; the main window takes the keyboard back from a modal one.
        EXPECT_TRUE(QApplication::activeWindow() == nullptr || QApplication::activeWindow() == Station.get());
        EXPECT_EQ(ActiveGraphForm, chart);
        for (const char* tool : {"ToolButton5", "ToolButton57", "TrendLine1", "Deletealllineobjects1"})
            EXPECT_TRUE(Enabled(tool)) << tool;
        EXPECT_TRUE(chart->Frame()->isMaximized());
    }
}

// A window of the chart left open (a horizontal line's properties), the user opens the main window's
// Drawing menu and closes it. X11 activates the main window only once the menu is gone, and then gives
// the focus to the menu bar, not the chart: the chart is the active chart again all the same.
TEST_F(ChartDialogsWiring, TheMainWindowActiveAgainBringsBackItsChart)
{
    TGraphForm* chart = FocusedMaximizedChart();
    ASSERT_NE(chart, nullptr);
    RightClickedHorLine(chart);
    Item("Properties5")->trigger();
    THorLineParamForm* properties = chart->HorLineDialog();
    ASSERT_TRUE(QTest::qWaitForWindowActive(properties));
    ASSERT_TRUE(WaitFor([] { return ActiveGraphForm == nullptr; }, WaitMs));

    QMenuBar* bar = Station->menuBar();
    QMenu* drawing = Station->findChild<QMenu*>("Drawing1");
    ASSERT_NE(drawing, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(drawing->menuAction()).center());
    ASSERT_TRUE(WaitFor([drawing] { return drawing->isVisible(); }, WaitMs));
    QTest::keyClick(drawing, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([drawing] { return !drawing->isVisible(); }, WaitMs));
    Station->activateWindow();
    ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == Station.get(); }, WaitMs));
    ASSERT_EQ(QApplication::focusWidget(), bar) << "the focus where X11 puts it";
    EXPECT_EQ(ActiveGraphForm, chart);
    for (const char* tool : {"ToolButton5", "ToolButton57", "TrendLine1", "Deletealllineobjects1"})
        EXPECT_TRUE(Enabled(tool)) << tool;
    QTest::keyClick(bar, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(ActiveGraphForm, chart);
    EXPECT_TRUE(properties->isVisible());
}

// Copy Chart from the chart's popup shows the chart's own market, symbol and period, so that the user changes
// only what the copy should differ in. It showed three empty lists on this road.
TEST_F(ChartDialogsWiring, CopyChartFromThePopupShowsTheChartsOwnChoices)
{
    TGraphForm* chart = FocusedMaximizedChart();
    ASSERT_NE(chart, nullptr);
    QAction* copy = Item("CopyChart1");
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    TGraphSymbolAdderForm& adder = *Station->Charts().ChartDialogs()->SymbolAdder;
    ASSERT_TRUE(adder.isVisible());
    EXPECT_EQ(adder.CBQuoteType->currentText(), QStringLiteral("FX"));
    EXPECT_EQ(adder.CBSymb->currentText(), QStringLiteral("EURUSD"));
    EXPECT_GT(adder.CBSymb->count(), 1) << "the market's other symbols to choose from";
    EXPECT_EQ(adder.CBInterv->currentIndex(), int(itH1));
    EXPECT_TRUE(adder.CBInterv->isEnabled());

    // Another period, and the copy opens.
    adder.CBInterv->setCurrentIndex(itD1);
    ExpectCopyOpens(adder, itD1, "EURUSD");
}
