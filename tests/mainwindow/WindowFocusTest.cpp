// Where the keyboard goes once a workspace is shown: the terminal shown and active, logged in to the test
// broker, its default workspace (a quote table above a chart) opening at the login, or a workspace read
// from a file. The windows of a workspace are made hidden first and shown together afterwards; the chart
// once came out of that with the focus in its bar-count box, so digits typed after the login went there.
#include "charts/GraphForm.h"
#include "forms/ChildForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/support/BrokerStation.h"
#include "platform/Codepage.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int WaitMs = 15000;

class WindowFocus : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ServeHistory(120);
        ASSERT_NO_FATAL_FAILURE(InstallDemoWorkspace());
        // Shown and active before the login, as the user meets it.
        OpenStation();
        Station->resize(1000, 700);
        ASSERT_TRUE(ShowActive());
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        ASSERT_TRUE(WaitFor([this] { return Station->Forms().HasFormOfKind(wkChart); }, WaitMs));
        QApplication::processEvents();
    }

    QMdiArea* Area() const { return Station->MdiArea(); }

    // The window the keyboard is in, and that the MDI area holds active.
    [[nodiscard]] bool FocusIn(const TChildForm* form) const
    {
        const QWidget* focus = QApplication::focusWidget();
        return form && focus && form->isAncestorOf(focus) && Area()->activeSubWindow() == form->SubWindow();
    }

    static std::string Describe(const QWidget* w)
    {
        if (!w)
            return "nothing";
        return std::string(w->metaObject()->className()) + " " + w->objectName().toStdString();
    }
};

} // namespace

TEST_F(WindowFocus, AfterTheLoginTheKeysGoToTheActiveChartNotToItsBarCountBox)
{
    auto* chart = dynamic_cast<TGraphForm*>(Station->Forms().FirstForm(wkChart));
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs));
    QWidget* control = chart->findChild<QWidget*>(QStringLiteral("StockChartX1"));
    ASSERT_NE(control, nullptr);
    // The chart was the active window of the saved workspace, and is again.
    ASSERT_TRUE(WaitFor([this, chart] { return FocusIn(chart); }, WaitMs)) << Describe(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget(), control) << Describe(QApplication::focusWidget());

    // Digits typed now reach no box of the chart.
    const QString count = chart->Edit1->text();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    EXPECT_EQ(chart->Edit1->text(), count);
}

// Windows a workspace holds, each saved as the active one and read back as the login reads it: the keyboard
// is in that window's own list or input, not in a box of a bar nor in a hidden page.
TEST_F(WindowFocus, AWorkspaceReadBackGivesTheKeyboardToItsActiveWindowsOwnControl)
{
    struct TCase
    {
        const char* Command; // opens the window; none for the workspace's quote table
        int Kind;
        const char* Control;
    };
    const TCase cases[] = {
        {nullptr, wkQuoteTable, "SGMain"},
        {"ActiveOrd", wkActiveOrders, "SGActiveOrd"},
        {"NewsItem", wkNewsManager, "SGHeadlines"},
        {"ChatItem", wkTraderChat, "WinMsg"},
    };
    const AnsiString file = QtToAnsi(Home.File("focus.bv"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(WindowKindInfo(c.Kind)->Name);
        if (c.Command) {
            QAction* item = Station->Command(c.Command);
            ASSERT_NE(item, nullptr);
            item->trigger();
        }
        TChildForm* form = Station->Forms().FirstForm(c.Kind);
        ASSERT_NE(form, nullptr);
        Area()->setActiveSubWindow(form->SubWindow());
        ASSERT_TRUE(WaitFor([&] { return Area()->activeSubWindow() == form->SubWindow(); }, WaitMs));
        ASSERT_TRUE(Station->SaveConfig(file));

        ASSERT_TRUE(Station->LoadConfig(file));
        form = Station->Forms().FirstForm(c.Kind);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(WaitFor([&] { return FocusIn(form); }, WaitMs)) << Describe(QApplication::focusWidget());
        const QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus ? focus->objectName() : QString(), QString::fromLatin1(c.Control)) << Describe(focus);
    }
}
