// The demo set-up: the default configuration that scripts/start.sh has democonfig write into a new home
// folder opens its FX quote table and EURUSD chart at the first login; closing asks to save a changed
// configuration into that file, and the next login brings the user's windows back.

#include "charts/GraphForm.h"
#include "forms/ChildForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/SymbTable.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int WaitMs = 20000;

class DemoConfig : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ResetWindowProps();
    }
    void TearDown() override
    {
        Station.reset();
        ResetWindowProps();
        TBrokerStationTest::TearDown();
    }
    // The settings start.sh writes: the broker, and the default configuration loaded at the login.
    void StartAndLogIn()
    {
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                                   BrokerSettings(Broker->Port()) + "LoadDefDesktop=1\r\nDefDesktop=DefDesktop.bv\r\n"));
        OpenStation([this](const QString& text, const QString&, int, int) {
            Asked.append(text);
            return int(QMessageBox::Yes);
        });
        Station->show();
        Station->resize(1024, 700);
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        ASSERT_TRUE(WaitFor([this] { return !Station->Forms().Forms(wkChart).empty(); }, WaitMs))
            << "no chart came with the default configuration";
    }
    TGraphForm* Chart() const
    {
        const auto charts = Station->Forms().Forms(wkChart);
        return charts.empty() ? nullptr : dynamic_cast<TGraphForm*>(charts.front());
    }

    QStringList Asked;
};

TEST_F(DemoConfig, TheFirstLoginShowsQuotesAndAChartAndClosingKeepsTheUsersWindows)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(QString::fromUtf8(TL_DEMOCONFIG_BIN), {QStringLiteral("--out"), Home.File("DefDesktop.bv")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    StartAndLogIn();
    ASSERT_TRUE(Station->SymbTables);
    ASSERT_EQ(Station->SymbTables->LastIndex(), 0);
    const TSymbTable* table = Station->SymbTables->Table(0);
    ASSERT_TRUE(table);
    EXPECT_GE(table->LastRow, 2) << "the FX symbols";
    EXPECT_EQ(Station->Forms().Forms(wkQuoteTable).size(), 1u);
    ASSERT_TRUE(Chart());
    EXPECT_EQ(Chart()->ChartData.GetSymbolCount(), 1);

    // The user adds a window; closing asks to save the changed configuration, and the answer Yes keeps it.
    ASSERT_TRUE(Station->Forms().OpenForm(wkSysLog, true));
    Station->close();
    ASSERT_TRUE(Asked.contains(QStringLiteral("Save desktop configuration?"))) << Asked.join(" | ").toStdString();
    Station.reset();

    StartAndLogIn();
    EXPECT_EQ(Station->Forms().Forms(wkSysLog).size(), 1u) << "the user's window came back";
    EXPECT_EQ(Station->Forms().Forms(wkChart).size(), 1u);
}

} // namespace
