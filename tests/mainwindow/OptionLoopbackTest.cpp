// A user logs in to the local test broker, asks for an option table from the options menu, sees the window
// load with its caption, then full once the broker's chain has come in its push parts; the window of every
// option follows the option quotes; the holiday calendar downloads the broker's holidays.
#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "forms/WindowProps.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/HolydaysForm.h"
#include "market/OptRequestForm.h"
#include "market/OptionForm.h"
#include "market/OptionManager.h"
#include "market/QuoteManager.h"
#include "market/SymbolTreeForm.h"
#include "trading/SetOrdForm.h"
#include "trading/SetAlarmForm.h"
#include "connection/ServiceFlags.h"
#include "platform/BreakTime.h"
#include "platform/CandleTime.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerOptions.h"
#include "testbroker/BrokerStream.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QComboBox>
#include <QDateTime>
#include <QDockWidget>
#include <QTreeWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int WaitMs = 15000;

class OptionLoopback : public TBrokerStationTest
{
protected:
    QDialog* Shown = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        OpenStation();
        Station->ShowDialogHook = [this](QDialog* dialog) { Shown = dialog; };
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        ASSERT_TRUE(WaitFor([] { return QuoteManager->HasOptions("ES0305"); }, WaitMs));
    }
    // Options > By symbol: the request dialog as the user sees it, or null when it did not open.
    TOptRequestForm* OpenRequest()
    {
        Shown = nullptr;
        QAction* bySymbol = Station->findChild<QAction*>("Bysymbol1");
        if (!bySymbol || !bySymbol->isEnabled())
            return nullptr;
        bySymbol->trigger();
        auto* dialog = qobject_cast<TOptRequestForm*>(Shown);
        if (dialog)
            dialog->FormActivate();
        return dialog;
    }
    TOptionForm* OptionWindow(int kind) const
    {
        return dynamic_cast<TOptionForm*>(Station->Forms().FirstForm(kind));
    }
};

TEST_F(OptionLoopback, ARequestedTableLoadsThenFillsFromTheBrokersParts)
{
    BrokerOptions(*Broker).ReplyParts = 3;
    BrokerOptions(*Broker).Silent = true;
    TOptRequestForm* dialog = OpenRequest();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->CBSymb->currentText(), "ES");
    dialog->BtnRequest->click();

    // The window opens at once and waits for its table.
    TOptionForm* window = OptionWindow(wkOptionTable);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Option table ES   Loading... Please wait.");
    const int loadingHeight = window->Frame()->height();
    ASSERT_TRUE(WaitFor([&] { return Broker->ReceivedWithCode(MsgOptionTable).size() == 1; }, WaitMs));
    TIPString request = Broker->ReceivedWithCode(MsgOptionTable)[0].Body;
    EXPECT_EQ(request.ReadString(), "demo");
    EXPECT_EQ(request.ReadString(), "ES");
    // Asking again only brings the window forward.
    dialog->BtnRequest->click();
    EXPECT_EQ(Station->Forms().Forms(wkOptionTable).size(), 1u);

    // Opened near the desktop's right edge, the window grows with its rows and stays inside the desktop.
    QMdiSubWindow* sub = window->SubWindow();
    ASSERT_TRUE(sub && sub->mdiArea());
    const QRect area = sub->mdiArea()->viewport()->rect();
    sub->move(std::max(0, area.right() - sub->width() - 4), 0);
    ASSERT_TRUE(area.contains(sub->geometry()));

    // The broker answers a refresh in three push parts; the window fills with the whole chain.
    BrokerOptions(*Broker).Silent = false;
    window->Refresh1Click();
    const int rows = BrokerOptionChain("ES", 46000).size();
    ASSERT_TRUE(WaitFor([&] { return window->Table()->LastIndex == rows - 1; }, WaitMs));
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Option table ES (%1),   ").arg(rows)));
    EXPECT_EQ(window->Grid()->Cell(0, 1), "@ES0305C6000");
    // The window sized for its one loading row grows to show the rows.
    EXPECT_GT(window->Frame()->height(), loadingHeight + 15 * window->Grid()->DefaultRowHeight());
    EXPECT_TRUE(area.contains(sub->geometry())) << "grown past the desktop's edge";
    EXPECT_EQ(window->Table()->Rows[0].MoneyValue, 1850000 * 50); // 185 at 50 a point
    // Each part is acknowledged, the last one too.
    EXPECT_TRUE(WaitFor([&] { return Broker->ReceivedWithCode(37).size() == 3; }, WaitMs));
}

// A broker whose table ends ten bytes early, inside the last row's High, Low and Open interest: the row
// showed with those columns empty ("no trade range") and the system log said nothing.
TEST_F(OptionLoopback, ATableCutInsideItsLastRowShowsTheWholeRowsAndLogsTheCut)
{
    BrokerOptions(*Broker).CutBytes = 10;
    TOptRequestForm* dialog = OpenRequest();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->CBSymb->currentText(), "ES");
    dialog->BtnRequest->click();
    TOptionForm* window = OptionWindow(wkOptionTable);
    ASSERT_TRUE(window);
    const QString cut = QStringLiteral("Option table ES cut short after %1 rows");
    const QList<TBrokerOptionRow> chain = BrokerOptionChain("ES", 46000);
    const int whole = chain.size() - 1;
    const auto logged = [&] {
        int n = 0;
        for (const AnsiString& line : Station->WinSysLog.Lines())
            n += AnsiToQt(line).contains(cut.arg(whole));
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return logged() == 1; }, WaitMs)) << "the cut was not logged";
    EXPECT_EQ(window->Table()->LastIndex, whole - 1);
    EXPECT_EQ(window->Grid()->Cell(0, whole), AnsiToQt(chain[whole - 1].Symbol));
    EXPECT_NE(window->Grid()->Cell(0, whole), AnsiToQt(chain[whole].Symbol));
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Option table ES (%1),   ").arg(whole)));

    // The next whole reply fills the table and logs nothing more.
    BrokerOptions(*Broker).CutBytes = 0;
    window->Refresh1Click();
    ASSERT_TRUE(WaitFor([&] { return window->Table()->LastIndex == whole; }, WaitMs));
    EXPECT_EQ(window->Grid()->Cell(0, whole + 1), AnsiToQt(chain[whole].Symbol));
    EXPECT_EQ(logged(), 1);
}

// A root the server has no options for is answered with a table without rows: the window said it was
// loading for as long as it stayed open.
TEST_F(OptionLoopback, ATableAnsweredWithoutRowsNoLongerSaysItLoads)
{
    Station->Data().OpenOptionTable("CL0405", false);
    TOptionForm* window = OptionWindow(wkOptionTable);
    ASSERT_TRUE(window);
    ASSERT_EQ(window->windowTitle(), "Option table CL   Loading... Please wait.");
    ASSERT_TRUE(WaitFor([&] { return window->Table()->TableTime != 0; }, WaitMs));
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Option table CL (0),   "))) << window->windowTitle().toStdString();
    EXPECT_EQ(window->Table()->LastIndex, -1);
    EXPECT_EQ(window->Grid()->Cell(0, 1), QString());
}

TEST_F(OptionLoopback, ATableAskedForWhileTheLinkIsDownIsAskedForOnceItIsBack)
{
    TOptRequestForm* dialog = OpenRequest();
    ASSERT_TRUE(dialog);
    // The link drops while the dialog is open, and the user asks for a table.
    Broker->DropLink();
    ASSERT_TRUE(WaitFor([&] { return Station->Session().ConnectionState == csOffline && !Station->Session().IsSocketActive(); }, WaitMs));
    dialog->BtnRequest->click();
    TOptionForm* window = OptionWindow(wkOptionTable);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Option table ES   Loading... Please wait.");

    // Back online, the request goes out and the window fills.
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    ASSERT_TRUE(WaitFor([&] { return Broker->ReceivedWithCode(MsgOptionTable).size() == 1; }, WaitMs));
    TIPString request = Broker->ReceivedWithCode(MsgOptionTable)[0].Body;
    EXPECT_EQ(request.ReadString(), "demo");
    EXPECT_EQ(request.ReadString(), "ES");
    const int rows = BrokerOptionChain("ES", 46000).size();
    ASSERT_TRUE(WaitFor([&] { return window->Table()->LastIndex == rows - 1; }, WaitMs));

    // Answered, it is asked for once by the next session too: the window shows that session's table.
    Broker->DropLink();
    ASSERT_TRUE(WaitFor([&] { return !Station->Session().IsSocketActive() && !Station->Session().LoadingTimer.Enabled(); }, WaitMs));
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    // The session is ready: what it asks for at its start has gone out before the marker.
    ASSERT_TRUE(WaitFor([&] { return Station->Session().LoadingTimer.Enabled(); }, WaitMs));
    constexpr unsigned char Marker = 250;
    TIPString marker;
    marker.AddByte(Marker);
    Station->SendToServer(marker);
    ASSERT_TRUE(WaitFor([&] { return !Broker->ReceivedWithCode(Marker).isEmpty(); }, WaitMs));
    EXPECT_EQ(Broker->ReceivedWithCode(MsgOptionTable).size(), 2);
}

// A new option table opens while its rows load; once they came, the window has the size of one opened with
// those rows: as wide as its columns with the name column widened to the option names, no column behind a
// horizontal scroll bar. A short table has no vertical scroll bar whose room could hide a shortfall.
TEST_F(OptionLoopback, ANewTableWidensWithItsNameColumn)
{
    Station->resize(1200, 800);
    Station->show();
    const auto request = [&] {
        TOptRequestForm* dialog = OpenRequest();
        if (!dialog)
            return false;
        dialog->BtnRequest->click();
        return dialog->CBSymb->currentText() == "ES";
    };
    const auto forgetSize = [] {
        WindowProps()[wkOptionTable].Width = 0;
        WindowProps()[wkOptionTable].Height = 0;
    };
    for (const int rows : {12, 22}) {
        SCOPED_TRACE(rows);
        BrokerOptions(*Broker).ChainRows = rows;
        // A table the broker sends unasked opens with its rows, at the first size of those rows.
        forgetSize();
        const TDateTime now = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() / 86400000.0 + 25569.0;
        const QList<TBrokerOptionRow> chain = BrokerOptionChain("ES", now).mid(0, rows);
        Broker->SendPush(37, 9900 + rows, {OptionTableMessage("ES", now, "ES", chain)}, 3);
        ASSERT_TRUE(WaitFor([&] { return OptionWindow(wkOptionTable) && OptionWindow(wkOptionTable)->Table()->LastIndex + 1 == rows; }, WaitMs));
        TOptionForm* opened = OptionWindow(wkOptionTable);
        QApplication::processEvents();
        const QSize withRows = opened->Frame()->size();
        opened->Frame()->close();
        QApplication::processEvents();

        // No option window was open before: the kind keeps no size yet.
        forgetSize();
        ASSERT_TRUE(request());
        TOptionForm* window = OptionWindow(wkOptionTable);
        ASSERT_TRUE(window);
        ASSERT_EQ(window->Table()->LastIndex, -1);
        ASSERT_TRUE(WaitFor([&] { return window->Table()->LastIndex + 1 == rows; }, WaitMs));
        QApplication::processEvents();
        EXPECT_EQ(window->Frame()->width(), withRows.width());
        EXPECT_EQ(window->Frame()->height(), withRows.height());
        const TStringGrid* grid = window->Grid();
        int columns = 0;
        for (int c = 0; c < grid->ColCount(); ++c)
            columns += grid->ColWidth(c);
        EXPECT_LE(columns, grid->viewport()->width());
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
        EXPECT_GE(grid->ColWidth(0), grid->fontMetrics().horizontalAdvance(grid->Cell(0, 1)));
        window->Frame()->close();
        QApplication::processEvents();
    }
}

// A table closed while its rows load, or while a refresh is under way: its late reply opens no window the
// user no longer asked for, and its one loading row leaves the kind the size it kept before, so that the
// next table grows to its rows (or opens at that size) again.
TEST_F(OptionLoopback, ATableClosedWhileLoadingLeavesNeitherAWindowNorItsSize)
{
    Station->resize(1200, 800);
    Station->show();
    for (const QSize kept : {QSize(0, 0), QSize(640, 380)}) {
        SCOPED_TRACE(kept.width());
        WindowProps()[wkOptionTable].Width = kept.width();
        WindowProps()[wkOptionTable].Height = kept.height();
        const qsizetype acks = Broker->ReceivedWithCode(37).size();
        Station->Data().OpenOptionTable("ES", false);
        TOptionForm* loading = OptionWindow(wkOptionTable);
        ASSERT_TRUE(loading);
        ASSERT_EQ(loading->Table()->LastIndex, -1);
        QApplication::processEvents();
        loading->Frame()->resize(loading->Frame()->size() + QSize(30, 0));
        QApplication::processEvents();
        loading->Frame()->close();
        QApplication::processEvents();
        // The reply comes in its push parts, each acknowledged once taken.
        ASSERT_TRUE(WaitFor([&] { return Broker->ReceivedWithCode(37).size() >= acks + BrokerOptions(*Broker).ReplyParts; }, WaitMs));
        QApplication::processEvents();
        EXPECT_FALSE(OptionWindow(wkOptionTable));
        EXPECT_EQ(QSize(WindowProps()[wkOptionTable].Width, WindowProps()[wkOptionTable].Height), kept);

        // Asked for again, the table loads into its window.
        Station->Data().OpenOptionTable("ES", false);
        TOptionForm* window = OptionWindow(wkOptionTable);
        ASSERT_TRUE(window);
        QApplication::processEvents();
        const int loadingHeight = window->Frame()->height();
        ASSERT_TRUE(WaitFor([&] { return window->Table()->LastIndex >= 0; }, WaitMs));
        QApplication::processEvents();
        EXPECT_EQ(Station->Forms().Forms(wkOptionTable).size(), 1u);
        if (kept.isEmpty()) {
            EXPECT_GT(window->Frame()->height(), loadingHeight + 15 * window->Grid()->DefaultRowHeight());
        } else {
            EXPECT_EQ(QSize(WindowProps()[wkOptionTable].Width, WindowProps()[wkOptionTable].Height), kept);
        }

        // Closed while a refresh is under way, it does not come back with the refreshed rows.
        const qsizetype refreshAcks = Broker->ReceivedWithCode(37).size();
        Station->Data().OpenOptionTable("ES", true);
        window->Frame()->close();
        QApplication::processEvents();
        ASSERT_TRUE(WaitFor([&] { return Broker->ReceivedWithCode(37).size() >= refreshAcks + BrokerOptions(*Broker).ReplyParts; }, WaitMs));
        QApplication::processEvents();
        EXPECT_FALSE(OptionWindow(wkOptionTable));
    }
}

TEST_F(OptionLoopback, TheSymbolTreeOpensTheTableOfAnUnderlying)
{
    QAction* tree = Station->findChild<QAction*>("TBItem1");
    ASSERT_TRUE(tree);
    tree->setEnabled(true);
    tree->trigger();
    auto* dock = Station->findChild<QDockWidget*>("SymbolTreeDock");
    auto* form = dock ? qobject_cast<TSymbolTreeForm*>(dock->widget()) : nullptr;
    ASSERT_TRUE(form);
    QTreeWidgetItem* underlying = nullptr;
    for (int i = 0; i < form->TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* market = form->TreeView1->topLevelItem(i);
        if (market->text(0) == "OPT" && market->childCount() > 0)
            underlying = market->child(0);
    }
    ASSERT_TRUE(underlying);
    EXPECT_EQ(underlying->text(0), "ES");
    form->TreeView1DblClick(underlying);
    TOptionForm* window = OptionWindow(wkOptionTable);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->UnderlyingName(), "ES");
    ASSERT_TRUE(WaitFor([&] { return window->Table()->LastIndex >= 0; }, WaitMs));
    // The Window menu lists it.
    bool listed = false;
    for (QAction* item : Station->findChild<QMenu*>("Window1")->actions())
        listed = listed || item->text().contains(QStringLiteral("Option table ES"));
    EXPECT_TRUE(listed);
}

// The Window menu lists a table by the caption it has now: the loading caption goes once the table came,
// and the item still brings the window forward.
TEST_F(OptionLoopback, TheWindowMenuListsATableByItsCaptionOnceLoaded)
{
    Station->Forms().OpenForm(wkActiveOrders, true);
    Station->Data().OpenOptionTable("ES", false);
    TOptionForm* window = OptionWindow(wkOptionTable);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return window->Table()->LastIndex >= 0; }, WaitMs));
    ASSERT_FALSE(window->windowTitle().contains(QStringLiteral("Loading")));
    const auto item = [this](const QString& caption) -> QAction* {
        for (QAction* action : Station->findChild<QMenu*>("Window1")->actions())
            if (action->text() == caption)
                return action;
        return nullptr;
    };
    for (QAction* action : Station->findChild<QMenu*>("Window1")->actions())
        EXPECT_FALSE(action->text().contains(QStringLiteral("Loading"))) << action->text().toStdString();
    ASSERT_TRUE(item(window->windowTitle()));
    Station->Forms().FirstForm(wkActiveOrders)->activateWindow();
    Station->MdiArea()->setActiveSubWindow(Station->Forms().FirstForm(wkActiveOrders)->SubWindow());
    ASSERT_NE(Station->MdiArea()->activeSubWindow(), window->SubWindow());
    QAction* shown = item(window->windowTitle());
    ASSERT_TRUE(shown);
    shown->trigger();
    EXPECT_EQ(Station->MdiArea()->activeSubWindow(), window->SubWindow());
}

TEST_F(OptionLoopback, OrderOnAnOptionRowOpensTheTicketAtItsLastPrice)
{
    SetService(Station->Session().Services, sfOPTTrading);
    Station->Data().OpenOptionTable("ES", false);
    TOptionForm* window = OptionWindow(wkOptionTable);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return window->Table()->LastIndex >= 0; }, WaitMs));
    window->Grid()->SetRow(2);
    window->TBItem4->trigger();
    auto* ticket = qobject_cast<TSetOrdForm*>(Station->Forms().FirstForm(wkSetOrder));
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->CBSymb->currentText(), AnsiToQt(window->Table()->GetSymbol(1)));
    EXPECT_EQ(ticket->Price->text(), AnsiToQt(CurrToGeneral(window->Table()->GetLast(1))));
}

// The toolbar's Set Order acts on the table's selected row: that row is the one marked (its name cell navy),
// whether the user has not touched the table yet (the first row) or clicked another row. No row was marked, and
// the ticket opened on a row the user could not see chosen.
TEST_F(OptionLoopback, TheToolbarActsOnTheRowTheTableMarks)
{
    SetService(Station->Session().Services, sfOPTTrading);
    Station->Data().OpenOptionTable("ES", false);
    TOptionForm* window = OptionWindow(wkOptionTable);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return window->Table()->LastIndex >= 4; }, WaitMs));
    TStringGrid* grid = window->Grid();
    const auto marked = [&] {
        QList<int> rows;
        for (int r = 1; r <= window->Table()->LastIndex + 1; ++r)
            if (grid->CellColors(0, r).Brush == ColorToQt(clNavy))
                rows << r - 1;
        return rows;
    };
    const auto orderedSymbol = [&] {
        window->TBItem4->trigger();
        auto* ticket = qobject_cast<TSetOrdForm*>(Station->Forms().FirstForm(wkSetOrder));
        return ticket ? ticket->CBSymb->currentText() : QString();
    };
    EXPECT_EQ(marked(), QList<int>{0});
    EXPECT_EQ(orderedSymbol(), AnsiToQt(window->Table()->GetSymbol(0)));
    // A click on another row's price.
    const QRect cell = grid->visualRect(grid->model()->index(3, 2));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(marked(), QList<int>{3});
    EXPECT_EQ(orderedSymbol(), AnsiToQt(window->Table()->GetSymbol(3)));
    // The other cells of the row keep the table's colours.
    EXPECT_NE(grid->CellColors(1, 4).Brush, ColorToQt(clNavy));
}

TEST_F(OptionLoopback, AlarmOnAnOptionRowOpensTheEditorOnThatOption)
{
    Station->Data().OpenOptionTable("ES", false);
    TOptionForm* window = OptionWindow(wkOptionTable);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return window->Table()->LastIndex >= 0; }, WaitMs));
    window->Grid()->SetRow(2);
    QString shown;
    // The editor is modal: it is read and closed from inside its own event loop.
    QTimer::singleShot(0, [&] {
        if (auto* editor = qobject_cast<TSetAlarmForm*>(QApplication::activeModalWidget())) {
            shown = editor->CBSymb->text();
            editor->reject();
        }
    });
    window->TBItem3->trigger();
    EXPECT_EQ(shown, AnsiToQt(window->Table()->GetSymbol(1)));
}

TEST_F(OptionLoopback, TheOptionsMenuOpensTablesAndTheWindowOfEveryOptionFollowsTheQuotes)
{
    QMenu* byFuture = Station->findChild<QMenu*>("Byfuture1");
    ASSERT_TRUE(byFuture);
    Station->BuildGraphicMenus();
    ASSERT_FALSE(byFuture->actions().isEmpty());
    byFuture->actions().first()->trigger();
    ASSERT_TRUE(OptionWindow(wkOptionTable));
    ASSERT_TRUE(WaitFor([&] { return OptionWindow(wkOptionTable)->Table()->LastIndex >= 0; }, WaitMs));

    QAction* all = Station->findChild<QAction*>("OptionTable1");
    ASSERT_TRUE(all && all->isEnabled());
    all->trigger();
    TOptionForm* window = OptionWindow(wkActiveOptionTable);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Active option table (3)");
    TBrokerStream stream(Broker.get(), AllBrokerSymbols());
    stream.Step(EncodeDateTime(2026, 12, 9, 10, 0, 0)); // a Wednesday morning: the options trade
    TBrokerQuote quote;
    for (const TBrokerQuote& q : stream.Items(0))
        if (q.Market == 5 && q.Id == 31)
            quote = q;
    ASSERT_EQ(quote.Market, 5);
    ASSERT_NE(quote.Bid, BrokerDerivatives()[5].Last);
    ASSERT_TRUE(WaitFor([&] { return window->Table()->Rows[0].Last == quote.Bid; }, WaitMs));
    EXPECT_EQ(window->Grid()->Cell(1, 1), AnsiToQt(CurrToGeneral(quote.Bid)));
}

TEST_F(OptionLoopback, TheHolidayCalendarDownloadsTheBrokersHolidays)
{
    QAction* holidays = Station->findChild<QAction*>("Holydays1");
    ASSERT_TRUE(holidays && holidays->isEnabled());
    EXPECT_EQ(Station->HolydaysForm, nullptr) << "the calendar is made when first asked for";
    holidays->trigger();
    auto* calendar = qobject_cast<THolydaysForm*>(Shown);
    ASSERT_TRUE(calendar);
    Broker->ReplyParts = 2;
    calendar->BtnLoad->click();
    ASSERT_TRUE(WaitFor([&] { return calendar->LBHolydays->count() == 3; }, WaitMs));
    // Request 69 travelled in the request envelope.
    ASSERT_EQ(Broker->ReceivedWithCode(MsgRequest).size(), 2u);
    TIPString envelope = Broker->ReceivedWithCode(MsgRequest)[0].Body;
    envelope.ReadInt();
    envelope.ReadInt();
    EXPECT_EQ(envelope.ReadByte(), MsgHolidays);
    EXPECT_EQ(calendar->LBHolydays->item(0)->text(), "New Year");
    EXPECT_EQ(calendar->StatusText(), "Downloaded 100%");
    TIPString file;
    ASSERT_TRUE(file.LoadFromFile(Home.File("Holydays.dat")));
    EXPECT_EQ(file.ReadInt(), 2);
    // The managers took the list too: Christmas is a holiday of IBM.
    TBreakTimeInf breaks;
    QuoteManager->GetHolidays(2, "IBM", &breaks);
    EXPECT_TRUE(breaks.IsBreak(TCandleTime(BrokerHolidays()[1].From + 0.5)));
}

} // namespace
