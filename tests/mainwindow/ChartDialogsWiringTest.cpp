// The chart dialogs from the main window's controls on a logged-in terminal: the Settings button opens
// the settings dialog over the active chart, the chart popup's symbol items open the symbol adder and a
// copied chart opens as a new window.
#include "charts/ChartDialogs.h"
#include "charts/GraphForm.h"
#include "charts/GraphSettingForm.h"
#include "charts/GraphSymbolAdderForm.h"
#include "connection/Session.h"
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
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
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
    const int before = Charts();
    adder.BtnOk->click();
    ASSERT_EQ(Charts(), before + 1);
    auto* copy = dynamic_cast<TGraphForm*>(Station->Forms().Forms(wkChart).back());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Period, itH4);
    ASSERT_EQ(copy->ChartData.GetSymbolCount(), 1);
    EXPECT_EQ(copy->ChartData.GetSymbols()[0].Symbol, "USDJPY");
}
