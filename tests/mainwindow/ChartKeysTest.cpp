// The active chart and the keys in a terminal logged in to the test broker: the active chart follows the
// focus and the desktop page, and a menu walked with the keys leaves it alone; the chart hotkeys act on it
// only; a chart keeps its bars' width through resizes and Window > Tile; and the Standard toolbar's Quotes
// button opens the quote tables.
#include "charts/ChartControl.h"
#include "charts/GraphForm.h"
#include "connection/Session.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/HotKeyDispatch.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 15000;

class ChartKeysTest : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ServeHistory(200);
        OpenStation();
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        // The keys reach the window that has the focus: the main window, once the login dialog is gone.
        ASSERT_TRUE(ShowActive());
    }
    TGraphForm* OpenChart(const char* symbol, TIntervType period)
    {
        TGraphForm* chart = Station->Charts().OpenChart(1, symbol, period);
        if (chart && !WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs))
            return nullptr;
        return chart;
    }
    // A quote table of the FX symbols, made as the table manager makes one.
    void AddTable(const char* name)
    {
        TSymbTable* table = Station->SymbTables->Add();
        ASSERT_NE(table, nullptr);
        TIPString rows, fields, settings;
        rows.AddInt(0);
        rows.AddByte(1);
        rows.AddString("EURUSD");
        fields.AddInt(0);
        fields.AddString("Bid");
        settings.AddString(name);
        settings.AddByte(1);
        settings.AddCurr(2000);
        settings.AddByte(0);
        table->Apply(rows, fields, settings);
        Station->RebuildTableMenus();
    }
    bool Enabled(const char* name) const
    {
        QAction* a = Station->Command(name);
        return a && a->isEnabled();
    }

};

TEST_F(ChartKeysTest, ActiveChartFollowsTheFocusAndThePage)
{
    TGraphForm* chart = OpenChart("EURUSD", itH1);
    ASSERT_NE(chart, nullptr);
    AddTable("Majors");
    ASSERT_TRUE(Station->OpenForm(wkQuoteTable, true));
    TChildForm* table = Station->Forms().FirstForm(wkQuoteTable);
    ASSERT_NE(table, nullptr);

    // Focus in the chart window makes it active.
    chart->Edit1->setFocus();
    ASSERT_TRUE(WaitFor([chart] { return ActiveGraphForm == chart; }, WaitMs));
    EXPECT_TRUE(Enabled("ToolButton57"));
    // The right-margin box of the main window keeps the chart it sets. It is made when the hidden analysis
    // toolbar is first shown, here after the chart became the active one: it shows that chart's margin.
    EXPECT_EQ(Station->findChild<QLineEdit*>("TBEditItem1"), nullptr);
    Station->Command("TBVisibilityToggleItem5")->trigger();
    auto* margin = Station->findChild<QLineEdit*>("TBEditItem1");
    ASSERT_NE(margin, nullptr);
    EXPECT_TRUE(margin->isEnabled());
    EXPECT_EQ(margin->text(), "3");
    margin->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(ActiveGraphForm, chart);

    // Focus in the quote table clears it: the chart keys (F7: the bottom bar) leave the chart alone.
    table->setFocus();
    table->nextInFocusChain()->setFocus();
    ASSERT_TRUE(WaitFor([] { return ActiveGraphForm == nullptr; }, WaitMs));
    EXPECT_FALSE(Enabled("ToolButton57"));
    EXPECT_TRUE(margin->text().isEmpty());
    EXPECT_FALSE(margin->isEnabled());
    const bool bottomBar = chart->Panel2->isVisible();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_F7);
    EXPECT_EQ(chart->Panel2->isVisible(), bottomBar);

    // Back in the chart, then a page switch clears it too.
    chart->Edit1->setFocus();
    ASSERT_TRUE(WaitFor([chart] { return ActiveGraphForm == chart; }, WaitMs));
    Station->PageControl1Change();
    EXPECT_EQ(ActiveGraphForm, nullptr);
    EXPECT_FALSE(Enabled("ToolButton57"));
}

// The Drawing menu opened with the mouse and walked with the keys, and the chart's popup, take the focus:
// the chart they work on stays the active one, its drawing items and chart buttons on. Down in the menu
// once cleared the active chart and greyed them for the rest of the session.
TEST_F(ChartKeysTest, AMenuTakingTheFocusKeepsTheActiveChart)
{
    TGraphForm* chart = OpenChart("EURUSD", itH1);
    ASSERT_NE(chart, nullptr);
    chart->Edit1->setFocus();
    ASSERT_TRUE(WaitFor([chart] { return ActiveGraphForm == chart; }, WaitMs));
    const char* const items[] = {"TrendLine1", "HorizontalLine1", "ToolButton17", "ToolButton57", "ToolButton36"};
    for (const char* name : items)
        ASSERT_TRUE(Enabled(name)) << name;

    QMenuBar* bar = Station->menuBar();
    QMenu* drawing = Station->findChild<QMenu*>("Drawing1");
    ASSERT_NE(drawing, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(drawing->menuAction()).center());
    ASSERT_TRUE(WaitFor([drawing] { return drawing->isVisible(); }, WaitMs));
    QTest::keyClick(drawing, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(ActiveGraphForm, chart);
    EXPECT_EQ(drawing->activeAction(), Station->Command("TrendLine1"));
    QTest::keyClick(drawing, Qt::Key_Escape);
    QTest::keyClick(bar, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(ActiveGraphForm, chart);
    for (const char* name : items)
        EXPECT_TRUE(Enabled(name)) << name;

    // The chart's popup, walked the same way.
    Station->Charts().PopupMenuChartPopup();
    QMenu* popup = Station->Charts().PopupMenuChart();
    popup->popup(chart->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(WaitFor([popup] { return popup->isVisible(); }, WaitMs));
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(ActiveGraphForm, chart);
    for (const char* name : items)
        EXPECT_TRUE(Enabled(name)) << name;
}

// Bars keep their width on the screen: the count of visible bars follows the chart's width through its
// first resize and through Window > Tile. The first resize once measured from the scroll bar's width
// before it was laid out and showed every bar.
TEST_F(ChartKeysTest, VisibleBarsFollowTheWidthThroughAResizeAndATile)
{
    BrokerHistory(*Broker)->Bars = 3000;
    TGraphForm* chart = OpenChart("EURUSD", itH1);
    ASSERT_NE(chart, nullptr);
    QApplication::processEvents();
    // Bars per pixel of the scroll bar, which spans the chart.
    const int count = chart->ChartData.GetCount();
    const double density = static_cast<double>(count) / chart->ScrollBar1->width();
    ASSERT_GE(count, 5);
    auto expectFollows = [&](const char* step) {
        SCOPED_TRACE(step);
        QApplication::processEvents();
        const double expected = density * chart->ScrollBar1->width();
        EXPECT_NE(chart->ChartData.GetCount(), chart->ChartData.GetBarCount());
        EXPECT_NEAR(chart->ChartData.GetCount(), expected, expected * 0.1 + 2);
    };
    const QRect r = chart->NormalRect();
    chart->SetNormalRect(QRect(r.topLeft(), QSize(r.width() * 107 / 100, r.height())));
    expectFollows("7 % wider");
    EXPECT_GT(chart->ChartData.GetCount(), count);
    QAction* tile = Station->Command("Thevertically1");
    ASSERT_NE(tile, nullptr);
    tile->trigger();
    expectFollows("tiled");
}

// A chart resized while it waits for its history shows its bars at the width they came at; a drag of its
// bottom edge alone keeps them. The width the chart had before its bars came once stayed the one the
// next resize scaled from, and that drag showed half as many bars again.
TEST_F(ChartKeysTest, AChartResizedBeforeItsHistoryKeepsTheWidthItsBarsCameAt)
{
    BrokerHistory(*Broker)->Bars = 3000;
    TGraphForm* chart = Station->Charts().OpenChart(1, "EURUSD", itH1);
    ASSERT_NE(chart, nullptr);
    ASSERT_FALSE(chart->ChartData.IsComplete()) << "the history came before the resize";
    const QRect r = chart->NormalRect();
    chart->SetNormalRect(QRect(r.topLeft(), QSize(r.width() * 3 / 2, r.height())));
    ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs));
    QApplication::processEvents();
    const int count = chart->ChartData.GetCount();
    const int width = chart->ScrollBar1->width();
    chart->SetNormalRect(QRect(r.topLeft(), QSize(r.width() * 3 / 2, r.height() + 40)));
    QApplication::processEvents();
    ASSERT_EQ(chart->ScrollBar1->width(), width);
    EXPECT_EQ(chart->ChartData.GetCount(), count);
}

TEST_F(ChartKeysTest, ChartHotkeysStepTheCountClearTheDrawingsAndAskForTheTemplateManager)
{
    TGraphForm* chart = OpenChart("EURUSD", itM5);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(Station->ChartWinCountInc, 20);
    Station->Charts().SetActiveChart(chart, chart->Period, chart->PriceStyle);

    // The chart toolbar's + and - run hotkeys 6 and 7: a count off the step goes to the next multiple.
    struct TCase
    {
        const char* Button;
        int From, To;
    } cases[] = {{"ToolButton4", 60, 80}, {"ToolButton4", 65, 100}, {"ToolButton60", 65, 30}, {"ToolButton60", 60, 40}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Button) + " from " + std::to_string(c.From));
        chart->SetVisibleCount(c.From);
        ASSERT_EQ(chart->ChartData.GetCount(), c.From);
        ASSERT_TRUE(Enabled(c.Button));
        Station->Command(c.Button)->trigger();
        EXPECT_EQ(chart->ChartData.GetCount(), c.To);
    }

    // Ctrl+Shift+C (hotkey 14) removes the user's drawings; the chart's own lines stay.
    TChartModel& model = chart->Chart();
    model.DrawTrendLine(0, 1.08, 10, 1.09, 20, "Trend 1");
    model.DrawTrendLine(0, 1.07, 12, 1.07, 30, "Trend 2");
    model.DrawTrendLine(0, 1.0852, 0, 1.0852, 199, "Online Price 0");
    model.SetObjectSelectable(otLineStudy, "Online Price 0", false);
    chart->Edit1->setFocus();
    QTest::keyClick(chart->Edit1, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(model.FindObject(otLineStudy, "Trend 1"), nullptr);
    EXPECT_EQ(model.FindObject(otLineStudy, "Trend 2"), nullptr);
    EXPECT_NE(model.FindObject(otLineStudy, "Online Price 0"), nullptr);

    // Hotkey 13 shows the template manager, which keeps the chart active.
    Station->HotKeys()->DoHotKeyAction(13);
    QWidget* manager = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "TemplateManagerForm" && w->isVisible())
            manager = w;
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(ActiveGraphForm, chart);
    manager->close();
}

TEST_F(ChartKeysTest, QuotesButtonOpensTheFirstTableWithoutAWindow)
{
    AddTable("Majors");
    AddTable("Minors");
    QAction* quotes = Station->Command("Quotes");
    ASSERT_NE(quotes, nullptr);
    ASSERT_TRUE(quotes->isEnabled());
    auto* button = Station->findChild<QToolButton*>("TBQuote");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    // Its list holds the tables and the table manager, all enabled.
    QMenu* list = button->menu();
    ASSERT_NE(list, nullptr);
    QStringList names;
    for (QAction* item : list->actions())
        if (!item->isSeparator()) {
            names << item->text();
            EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        }
    EXPECT_EQ(names.mid(names.size() - 3, 2), QStringList({"Majors", "Minors"}));

    const int first = Station->SymbTables->LastIndex() - 1;
    for (int i = 0; i < first; ++i)
        Station->OpenForm(wkQuoteTable + i, true);
    button->click();
    EXPECT_NE(Station->Forms().FirstForm(wkQuoteTable + first), nullptr);
    EXPECT_EQ(Station->Forms().FirstForm(wkQuoteTable + first + 1), nullptr);
    button->click();
    EXPECT_NE(Station->Forms().FirstForm(wkQuoteTable + first + 1), nullptr);
    // Every table has its window: a click opens nothing more.
    const auto windows = Station->Forms().Forms().size();
    button->click();
    EXPECT_EQ(Station->Forms().Forms().size(), windows);
}

TEST_F(ChartKeysTest, AChartWithTooFewBarsAsksWhenTheConnectionComesUpAndReloadAlwaysAsks)
{
    TBrokerHistory& history = *BrokerHistory(*Broker);
    // A reply of three bars leaves the chart short of a chart.
    history.Bars = 3;
    TGraphForm* chart = Station->Charts().OpenChart(1, "EURUSD", itM5);
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(WaitFor([&] { return history.Requests.size() == 1 && chart->LoadState == 2; }, WaitMs));
    EXPECT_FALSE(chart->ChartData.IsComplete());
    // Reload ("r") asks again.
    chart->Button1->click();
    ASSERT_TRUE(WaitFor([&] { return history.Requests.size() == 2; }, WaitMs));
    EXPECT_EQ(history.Requests[1].From, 0.0);

    // Offline, a chart of a symbol without cached bars opens empty.
    Station->DisconnectExecute();
    ASSERT_TRUE(WaitFor([this] { return !Station->Session().IsSocketActive(); }, WaitMs));
    TGraphForm* empty = Station->Charts().OpenChart(1, "USDJPY", itH1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Chart().RecordCount(), 0);

    // Online again, both ask for their whole history and become complete.
    history.Bars = 80;
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    ASSERT_TRUE(WaitFor([&] { return chart->ChartData.IsComplete() && empty->ChartData.IsComplete(); }, WaitMs));
    EXPECT_EQ(chart->Chart().RecordCount(), 80);
    EXPECT_EQ(empty->Chart().RecordCount(), 80);
    ASSERT_EQ(history.Requests.size(), 4);
    for (int i = 2; i < 4; ++i)
        EXPECT_EQ(history.Requests[i].From, 0.0);
}

} // namespace
