// The trade and account lists over loopback: after the login the staged loader asks the local test broker
// for the settled trades (58), the order statistic (42) and the account operations (82); the replies fill
// the stores and the windows the Trading menu opens; a header click sorts, Refresh asks again, Preview
// writes the list page and hands it to the desktop, and the next login starts with empty lists. The trade
// report asks for message 52 and shows the broker's answer as a page inside the terminal.
#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "connection/SessionTimer.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/support/BrokerStation.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerTrading.h"
#include "testbroker/TestBroker.h"
#include "trading/AccountOpForm.h"
#include "trading/ActiveOrdForm.h"
#include "trading/AccountOpManager.h"
#include "trading/OrdManager.h"
#include "trading/OrdStatForm.h"
#include "forms/PropForm.h"
#include "forms/WebView.h"
#include "trading/TradeManager.h"
#include "trading/TradeReportForm.h"
#include "trading/TradesForm.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QComboBox>
#include <QScreen>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int WaitMs = 15000;

class TradeListsLoopback : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        TOrder done;
        done.Id = 777;
        done.Market = 1;
        done.Symbol = "EURUSD";
        done.Digits = 4;
        done.Lots = 1;
        done.Status = osDeleted;
        done.Type = otLimit;
        done.Price = 11000;
        TBrokerTrading::Of(*Broker)->Finished.append(done);
        OpenStation(AnswerWith(QMessageBox::Yes));
        TListGridForm::PageHandler = [this](const QString& path, bool print) { Opened.emplace_back(path, print); };
    }
    void TearDown() override
    {
        Station.reset();
        TListGridForm::PageHandler = SavedHandler;
        TBrokerStationTest::TearDown();
    }
    void Login()
    {
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    }
    // The loader's steps 7, 8 and 9: trades, order statistic, account operations.
    void RunLoader()
    {
        TSession& s = Station->Session();
        s.LoadingTimer.Tag = 7;
        for (int i = 0; i < 3; ++i)
            s.LoadingTimerTimer();
    }
    template <class Form>
    Form* OpenFromMenu(const char* command, int kind)
    {
        QAction* item = Station->findChild<QAction*>(QString::fromLatin1(command));
        EXPECT_TRUE(item && item->isEnabled()) << command;
        if (!item)
            return nullptr;
        item->trigger();
        return qobject_cast<Form*>(Station->Forms().FirstForm(kind));
    }

    std::vector<std::pair<QString, bool>> Opened;
    // The desktop's handler, put back after the test.
    std::function<void(const QString&, bool)> SavedHandler = TListGridForm::PageHandler;
};

TEST_F(TradeListsLoopback, LoaderFillsTheWindowsWhichSortRefreshAndWriteTheirPages)
{
    Login();
    RunLoader();
    TBrokerTrading* broker = TBrokerTrading::Of(*Broker);
    ASSERT_TRUE(WaitFor([] { return TradeManager->LastIndex == 2 && AccountOpManager->LastIndex == 2 &&
                                            OrdManager->StatLast == 0; }, WaitMs));

    auto* trades = OpenFromMenu<TTradesForm>("TradesStat", wkTrades);
    ASSERT_TRUE(trades);
    EXPECT_EQ(trades->Grid()->Cell(0, 1), QStringLiteral("11-1"));
    EXPECT_EQ(trades->Grid()->Cell(13, 2), QStringLiteral("Margin"));
    trades->HeaderClicked(8); // $P/L ascending: the loss first
    EXPECT_EQ(trades->Grid()->Cell(1, 1), QStringLiteral("GBPUSD"));

    auto* ops = OpenFromMenu<TAccountOpForm>("BalanceStat", wkAccountOps);
    ASSERT_TRUE(ops);
    EXPECT_EQ(ops->Grid()->Cell(4, 1), QStringLiteral("BackOffice 01")); // newest first
    EXPECT_EQ(ops->Grid()->Cell(1, 1), QStringLiteral("5 000.00"));

    auto* stat = OpenFromMenu<TOrdStatForm>("OrdStat", wkOrderStats);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->Grid()->Cell(0, 1), QStringLiteral("777"));

    // Refresh asks the broker again; a new trade on the server is appended, the known ones replaced.
    ASSERT_EQ(broker->Requests.value(MsgTrades), 1);
    broker->Trades[0].ProfitLoss = 700 * CurrencyScale;
    broker->Trades.append(broker->Trades[2]);
    broker->Trades.last().SubId = 2;
    trades->Refresh1->trigger();
    ASSERT_TRUE(WaitFor([&] { return trades->Grid()->RowCount() == 5; }, WaitMs));
    EXPECT_EQ(broker->Requests.value(MsgTrades), 2);
    EXPECT_EQ(trades->Grid()->Cell(8, 4), QStringLiteral("700.00"));
    ops->Refresh1->trigger();
    ASSERT_TRUE(WaitFor([&] { return broker->Requests.value(MsgAccountOps) == 2; }, WaitMs));
    stat->Refresh1->trigger();
    ASSERT_TRUE(WaitFor([&] { return broker->Requests.value(MsgOrderStatistic) >= 2; }, WaitMs));

    // Preview writes each page whole into the home folder and opens it with the desktop's handler.
    for (TListGridForm* form : {static_cast<TListGridForm*>(trades), static_cast<TListGridForm*>(ops),
                                static_cast<TListGridForm*>(stat)})
        form->Preview1->trigger();
    ASSERT_EQ(Opened.size(), 3u);
    const char* names[] = {"Trades.html", "AccountOp.html", "OrdStat.html"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(Opened[i].first, Home.File(QString::fromLatin1(names[i])));
        EXPECT_FALSE(Opened[i].second);
        AnsiString page;
        ASSERT_TRUE(ReadFileWhole(Opened[i].first, page));
        EXPECT_TRUE(page.startsWith("<html>\r\n"));
        EXPECT_TRUE(page.endsWith("</html>"));
    }
    AnsiString tradesPage;
    ASSERT_TRUE(ReadFileWhole(Opened[0].first, tradesPage));
    EXPECT_EQ(tradesPage.count("<tr>"), 5); // the header and four trades
}

// The full order lists (message 41, asked by the active orders window's Refresh) replace the statistic too;
// a sorted statistic window shows the new list in its own order, each row with its own order's state and
// comment, not another's.
TEST_F(TradeListsLoopback, SortedStatisticKeepsEachOrderInItsRowAfterTheFullLists)
{
    TBrokerTrading* broker = TBrokerTrading::Of(*Broker);
    broker->Finished[0].Comment = "c777";
    TOrder executed = broker->Finished[0];
    executed.Id = 778;
    executed.Symbol = "USDCHF";
    executed.Status = osExecuted;
    executed.ExecPrice = 11000;
    executed.Comment = "c778";
    broker->Finished.append(executed);
    // The server's full lists hold today's final orders and the active ones.
    broker->Book = broker->Finished;
    TOrder active = executed;
    active.Id = 779;
    active.Status = osActive;
    active.Comment.clear();
    broker->Book.append(active);
    Login();
    RunLoader();
    ASSERT_TRUE(WaitFor([] { return OrdManager->StatLast == 1; }, WaitMs));
    ASSERT_EQ(OrdManager->ActiveLast, -1);

    auto* stat = OpenFromMenu<TOrdStatForm>("OrdStat", wkOrderStats);
    ASSERT_TRUE(stat);
    stat->HeaderClicked(3); // Symbol ascending
    ASSERT_EQ(stat->Grid()->Cell(0, 1), QStringLiteral("777"));
    ASSERT_EQ(stat->Grid()->Cell(0, 2), QStringLiteral("778"));

    auto* orders = OpenFromMenu<TActiveOrdForm>("ActiveOrd", wkActiveOrders);
    ASSERT_TRUE(orders);
    orders->Refresh1Click();
    // All three orders stand in the active list, the final ones as they ended.
    ASSERT_TRUE(WaitFor([] { return OrdManager->ActiveLast == 2; }, WaitMs));
    ASSERT_EQ(OrdManager->StatLast, 1);
    for (int row = 1; row <= 2; ++row) {
        SCOPED_TRACE(row);
        const QString id = stat->Grid()->Cell(0, row);
        EXPECT_EQ(id, QString::number(OrdManager->StatOrders[row - 1].Id));
        // A click on the row shows that order's comment.
        stat->Grid()->SetRow(row);
        ASSERT_TRUE(stat->Grid()->OnMouseUp);
        stat->Grid()->OnMouseUp();
        EXPECT_EQ(stat->StatusText(2), QStringLiteral("c") + id);
    }
}

// A colour changed in Properties shows in the grid at once, without a click into it, and Cancel puts the
// old one back on screen just as soon: in every grid window of the Trading menu.
TEST_F(TradeListsLoopback, AColourChangedInPropertiesShowsAtOnce)
{
    Login();
    RunLoader();
    ASSERT_TRUE(WaitFor([] { return TradeManager->LastIndex == 2 && AccountOpManager->LastIndex == 2; }, WaitMs));
    Station->resize(1000, 700);
    Station->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Station.get()));
    // A colour no window uses of its own.
    const QColor ground(12, 34, 200);
    // Pixels of that colour in the grid as the screen shows it.
    const auto groundOnScreen = [&](const TGridForm* form) {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const QWidget* viewport = form->Grid()->viewport();
        const QRect rect(viewport->mapTo(Station.get(), QPoint(0, 0)), viewport->size());
        const QImage shown = Station->screen()->grabWindow(Station->winId()).toImage().copy(rect);
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                count += shown.pixelColor(x, y) == ground;
        return count;
    };
    const std::pair<const char*, int> windows[] = {{"BalanceStat", wkAccountOps}, {"TradesStat", wkTrades},
                                                   {"OrdStat", wkOrderStats},     {"ActiveOrd", wkActiveOrders},
                                                   {"OpenPos", wkOpenPositions},  {"ViewAlarms", wkAlarms}};
    for (const auto& [command, kind] : windows) {
        SCOPED_TRACE(command);
        auto* form = OpenFromMenu<TGridForm>(command, kind);
        ASSERT_TRUE(form);
        QAction* properties = nullptr;
        for (QAction* action : form->findChildren<QAction*>())
            if (!properties && action->text() == QLatin1String("Properties"))
                properties = action;
        ASSERT_TRUE(properties);
        ASSERT_EQ(groundOnScreen(form), 0);
        int changed = -1, cancelled = -1;
        // The dialog is modal: it is answered from inside its own loop, or right after it opened.
        QTimer::singleShot(0, Station.get(), [&] {
            TPropForm* dialog = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<TPropForm*>(top); d && d->isVisible())
                    dialog = d;
            if (!dialog)
                return;
            dialog->Items()->setCurrentIndex(0); // "Background"
            dialog->AskColor = [&](const QColor&) { return ground; };
            dialog->BtnChangeColorClick();
            changed = groundOnScreen(form);
            dialog->BtnCancelClick();
            cancelled = groundOnScreen(form);
        });
        properties->trigger();
        ASSERT_TRUE(WaitFor([&] { return cancelled >= 0; }, WaitMs)) << "the Properties dialog was answered";
        EXPECT_GT(changed, 100) << "the new background is on screen";
        EXPECT_EQ(cancelled, 0) << "Cancel put the old background back on screen";
        form->Frame()->close();
    }
}

TEST_F(TradeListsLoopback, TradeReportIsRequestedAndShownInsideTheTerminal)
{
    Login();
    auto* report = OpenFromMenu<TTradeReportForm>("TradeReport", wkTradeReport);
    ASSERT_TRUE(report);
    report->BtnLoad->click();
    ASSERT_TRUE(WaitFor([&] { return !report->ReportHtml.isEmpty(); }, WaitMs));
    EXPECT_EQ(TBrokerTrading::Of(*Broker)->Requests.value(MsgTradeReport), 1);
    AnsiString page;
    ASSERT_TRUE(ReadFileWhole(Home.File(QStringLiteral("Report.html")), page));
    EXPECT_EQ(page, report->ReportHtml);
    const QString shown = report->CppWebBrowser1->toPlainText();
    for (const char* text : {"GBPUSD", "BackOffice 01", "Margin", "Trades"})
        EXPECT_TRUE(shown.contains(QLatin1String(text))) << text;
    // The broker sent no contacts (message 14): the footer names each of them all the same.
    for (const char* text : {"Technical support:", "ICQ:", "Tel/Fax:", "Tel:", "E-mail:", "WEB:"})
        EXPECT_TRUE(shown.contains(QLatin1String(text))) << text;
    EXPECT_TRUE(report->BtnSave->isEnabled());
}

TEST_F(TradeListsLoopback, NextLoginStartsWithEmptyLists)
{
    Login();
    RunLoader();
    ASSERT_TRUE(WaitFor([] { return TradeManager->LastIndex == 2 && AccountOpManager->LastIndex == 2; }, WaitMs));
    Station->findChild<QAction*>(QStringLiteral("Disconnect"))->trigger();
    ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState != csOnline; }, WaitMs));
    TBrokerTrading* broker = TBrokerTrading::Of(*Broker);
    broker->Trades = {broker->Trades[1]};
    broker->AccountOps.clear();
    Login();
    EXPECT_EQ(TradeManager->LastIndex, -1);
    EXPECT_EQ(AccountOpManager->LastIndex, -1);
    RunLoader();
    ASSERT_TRUE(WaitFor([] { return TradeManager->LastIndex == 0; }, WaitMs));
    EXPECT_EQ(TradeManager->Items[0].Symbol, "GBPUSD");
}

} // namespace
