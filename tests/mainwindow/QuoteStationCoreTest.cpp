/*
 * Builds the main window in-process on a temporary home and checks it through its public members,
 * with no server. Each test makes a TQuoteStation, answers every message box through
 * MessageBoxHook, calls FormShow before anything else and FormClose at the end. The tests expect
 * FormShow to have set the global PosManager and QuoteManager stores, which they then fill by
 * hand. Session messages are fed straight into Session().ProcessMessage, and the recording
 * windows' CallLog shows which windows were told and in what order.
 */
#include "connection/Session.h"
#include "RecordingForms.h"

#include "mainwindow/FormRegistry.h"
#include "mainwindow/LogForms.h"
#include "mainwindow/QuoteStation.h"
#include "connection/SessionTimer.h"
#include "market/SymbTable.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "market/QuoteManager.h"
#include "platform/DateTime.h"
#include "support/TempHome.h"
#include "testbroker/BrokerStream.h"
#include "trading/PosManager.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTabBar>
#include <gtest/gtest.h>

#include <memory>

TEST(QuoteStationCore, LogLinesBeforeTheLogWindowAreShownWhenItOpens)
{
    TTempHome home;
    auto station = std::make_unique<TQuoteStation>(home.Path());
    // Every message box is answered with 0 without being shown, so no dialog blocks the run.
    station->MessageBoxHook = [](const QString&, const QString&, int, int) { return 0; };
    station->FormShow();
    // Start-up may already have written log lines, so the count is taken relative to what is
    // there.
    const size_t before = station->WinSysLog.Lines().size();
    station->AddSysLog("50: Sync Orders");
    station->AddSysLog("130: Sync Alarms");
    ASSERT_EQ(station->WinSysLog.Lines().size(), before + 2);
    EXPECT_TRUE(station->WinSysLog.Lines().back().endsWith(": 130: Sync Alarms"));

    EXPECT_TRUE(station->OpenForm(wkSysLog, true));
    auto* log = qobject_cast<TSysLogForm*>(station->Forms().FirstForm(wkSysLog));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->LogText().contains("50: Sync Orders\n"));
    station->AddSysLog("60: Sync Open Positions");
    EXPECT_TRUE(log->LogText().endsWith(": 60: Sync Open Positions"));
    // The log window is already open, so a second open of the same kind creates nothing and
    // reports false.
    EXPECT_FALSE(station->OpenForm(wkSysLog, true));

    // One page "Standard" with its tab; the log window is its entry.
    ASSERT_NE(station->PageControl1, nullptr);
    EXPECT_EQ(station->PageControl1->count(), 1);
    EXPECT_EQ(station->PageControl1->tabText(0), QString("Standard"));
    EXPECT_EQ(station->Desktop().PageForms(0).size(), 1u);
    // The Window menu keeps its fixed items and lists the page's windows.
    QMenu window;
    // An entry carrying data stands for a fixed menu item that the rebuild must keep.
    window.addAction("The vertically")->setData(777);
    station->Window1 = &window;
    station->RebuildWindowMenu();
    // Two actions: the fixed item plus one entry for the page's only window, the log.
    ASSERT_EQ(window.actions().size(), 2);
    // A new home speaks Russian: the Window menu lists the log by its caption in that language.
    EXPECT_EQ(window.actions()[1]->text(), QString::fromUtf8("Системный журнал"));
    window.actions()[1]->trigger();
    station->Window1 = nullptr;

    // Tabs are drawn in their page's colour.
    station->Desktop().SetPageColor(0, 0x0000FF);
    // Gives the tab bar a real size so the grabbed picture has tab pixels to test.
    station->PageControl1->resize(200, 30);
    const QImage tabs = station->PageControl1->grab().toImage();
    const QRect tab = station->PageControl1->tabRect(0);
    EXPECT_EQ(tabs.pixelColor(tab.left() + 1, tab.bottom() - 1), QColor(255, 0, 0));

    // The chat log window opens; a kind that has no window class is not offered and opens nothing.
    EXPECT_TRUE(station->Forms().CanCreate(wkChatLog));
    EXPECT_FALSE(station->Forms().CanCreate(wkNone));
    EXPECT_FALSE(station->OpenForm(wkNone, true));
    station->FormClose();
}

TEST(QuoteStationCore, BalancePanels)
{
    TTempHome home;
    auto station = std::make_unique<TQuoteStation>(home.Path());
    station->MessageBoxHook = [](const QString&, const QString&, int, int) { return 0; };
    station->FormShow();
    ASSERT_NE(PosManager, nullptr);
    PosManager->Balance = 12345678900;
    PosManager->UsedMargin = 0;
    PosManager->FreeMargin = -15000;
    PosManager->ProfitLoss = 5;
    PosManager->Equity = 10000000;
    // The stores keep money scaled by 10000 as the texts show: 12345678900 gives 1 234 567.89,
    // -15000 gives -1.50, 10000000 gives 1 000.00, and a profit of 5 rounds to 0.00, while a zero
    // used margin is shown as plain 0.
    station->ShowBalance();
    // The slot's text in the interface language, then the figure grouped by blanks.
    const auto label = [&](int slot) { return QtToAnsi(station->Text(slot, "")); };
    EXPECT_EQ(station->StatusPanel(1), label(336) + "1 234 567.89");
    EXPECT_EQ(station->StatusPanel(2), label(337) + "0");
    EXPECT_EQ(station->StatusPanel(3), label(338) + "-1.50");
    EXPECT_EQ(station->StatusPanel(4), label(339) + "0.00");
    EXPECT_EQ(station->StatusPanel(5), label(340) + "1 000.00");
    // Guards against all five checks passing with empty labels.
    EXPECT_FALSE(label(336).isEmpty());
    station->FormClose();
}

TEST(QuoteStationCore, BalanceFollowsThePositionsAtMostTenTimesASecond)
{
    // With real time off and a manual clock starting at 50000 ticks, time moves only by AdvanceMs,
    // so the throttle is checked without waiting.
    TSessionTimer::RealTime = false;
    TManualClock clock;
    clock.Ticks = 50000;
    SetAppClock(&clock);
    {
        TTempHome home;
        auto station = std::make_unique<TQuoteStation>(home.Path());
        station->MessageBoxHook = [](const QString&, const QString&, int, int) { return 0; };
        station->FormShow();
        ASSERT_NE(PosManager, nullptr);
        const AnsiString label = QtToAnsi(station->Text(336, ""));
        const auto batch = [&](qint64 balance, int afterMs) {
            clock.AdvanceMs(afterMs);
            PosManager->Balance = balance * CurrencyScale;
            PosManager->OnQuotes();
        };
        // The first batch is shown at once.
        batch(10000, 0);
        EXPECT_EQ(station->StatusPanel(1), label + "10 000.00");
        // Batches within a tenth of a second wait for the timer, which then shows the latest figures.
        batch(20000, 40);
        batch(30000, 30);
        EXPECT_EQ(station->StatusPanel(1), label + "10 000.00");
        ASSERT_TRUE(station->BalanceTimer.Enabled());
        station->ShowBalance(); // the timer's tick
        EXPECT_EQ(station->StatusPanel(1), label + "30 000.00");
        EXPECT_FALSE(station->BalanceTimer.Enabled());
        // A full interval after the last show, the batch is shown at once and no timer is armed.
        batch(40000, TQuoteStation::BalanceIntervalMs);
        EXPECT_EQ(station->StatusPanel(1), label + "40 000.00");
        EXPECT_FALSE(station->BalanceTimer.Enabled());
        station->FormClose();
    }
    // Restored after the block, so the station is destroyed while the manual clock is still in
    // place.
    SetAppClock(nullptr);
    TSessionTimer::RealTime = true;
}

TEST(QuoteStationCore, DispatcherRoutesQuotesPricesAndListsThroughTheMainWindow)
{
    TTempHome home;
    auto station = std::make_unique<TQuoteStation>(home.Path());
    station->MessageBoxHook = [](const QString&, const QString&, int, int) { return 0; };
    station->FormShow();
    ASSERT_NE(QuoteManager, nullptr);
    TIPString tables = SymbolTablesMessage();
    // The first byte is the message code; ReadSymbols is given only the body that follows.
    tables.ReadByte();
    QuoteManager->ReadSymbols(tables);
    for (int kind : {int(wkChart), int(wkQuoteTable)})
        station->Forms().SetCreator(kind, [](int k) { return new TRecordingForm(k); });
    // Quotes reach the windows of the kinds that have a table.
    ASSERT_NE(station->SymbTables->Add(), nullptr);
    TRecordingForm* chart = static_cast<TRecordingForm*>(station->Forms().FirstForm(wkChart));
    // No chart is open yet, so nothing can have been created by the table add.
    ASSERT_EQ(chart, nullptr);
    station->OpenForm(wkChart, true);
    station->OpenForm(wkQuoteTable, true);
    chart = static_cast<TRecordingForm*>(station->Forms().FirstForm(wkChart));
    auto* table = static_cast<TRecordingForm*>(station->Forms().FirstForm(wkQuoteTable));
    ASSERT_TRUE(chart && table);

    const TDateTime t = EncodeDateTime(2026, 12, 12, 10, 0, 0);
    TBrokerQuote q;
    q.Market = 1;
    q.Id = 5;
    q.Bid = 1512400;
    // The tick range brackets the bid by 10 either way.
    q.TickHigh = q.Bid + 10;
    q.TickLow = q.Bid - 10;
    TIPString batch = QuoteBatchMessage(t, {q});
    batch.ReadByte();
    // Not online: the batch changes nothing.
    CallLog().clear();
    // A new session is not online, so the batch reaches no window.
    station->Session().ProcessMessage(16, batch);
    EXPECT_TRUE(CallLog().empty());

    station->Session().ConnectionState = csOnline;
    station->Session().ProcessMessage(16, batch);
    // The chart hears the item, then the table hears the whole batch once.
    EXPECT_EQ(CallLog(), (std::vector<std::string>{chart->Name() + ".OnQuote USDJPY",
                                                   table->Name() + ".UpdateSymbols USDJPY"}));
    // The stored bid is the raw sent value, unscaled.
    EXPECT_EQ(QuoteManager->GetBid(1, "USDJPY"), 1512400);

    CallLog().clear();
    q.Bid = 1512500;
    TIPString prices = PriceBatchMessage(t, {q});
    prices.ReadByte();
    station->Session().ProcessMessage(17, prices);
    // A price batch updates the store but tells only the table, not the chart.
    EXPECT_EQ(CallLog(), std::vector<std::string>{table->Name() + ".UpdateSymbol 1 USDJPY"});
    EXPECT_EQ(QuoteManager->GetBid(1, "USDJPY"), 1512500);

    // A list message writes its log line and reaches its windows.
    CallLog().clear();
    // An empty body is enough: the log line and the chart's trade items follow from the code
    // alone.
    station->Session().ProcessMessage(40, TIPString());
    EXPECT_TRUE(station->WinSysLog.Lines().back().endsWith(": 50: Sync Orders"));
    EXPECT_EQ(CallLog(), std::vector<std::string>{chart->Name() + ".DrawTradeItems"});
    // Set back offline so closing does not run with a live session state.
    station->Session().ConnectionState = csOffline;
    station->FormClose();
}

TEST(QuoteStationCore, WindowMenuSelectsAWindowWhoseCaptionHasAnAmpersand)
{
    TTempHome home;
    auto station = std::make_unique<TQuoteStation>(home.Path());
    station->MessageBoxHook = [](const QString&, const QString&, int, int) { return 0; };
    station->FormShow();
    station->Forms().SetCreator(wkChart, [](int k) { return new TRecordingForm(k); });
    station->OpenForm(wkChart, true);
    // Two charts on the same page give the menu two entries after the fixed item.
    station->OpenForm(wkChart, true);
    const std::vector<TUserForm> before = station->Desktop().PageForms(0);
    ASSERT_EQ(before.size(), 2u);
    TChildForm* first = before[0].Form;
    // The ampersand would otherwise be taken as an accelerator mark and vanish from the menu text.
    first->setWindowTitle("Oil & Gas");

    QMenu window;
    window.addAction("The vertically")->setData(777);
    station->Window1 = &window;
    station->RebuildWindowMenu();
    ASSERT_EQ(window.actions().size(), 3);
    // Shown as typed, not as an accelerator mark.
    EXPECT_EQ(window.actions()[1]->iconText(), QString("Oil & Gas"));
    window.actions()[1]->trigger();
    // The window was brought forward: its entry is now the most recently active one.
    const std::vector<TUserForm> after = station->Desktop().PageForms(0);
    ASSERT_EQ(after.size(), 2u);
    // Page forms are kept in activation order, so the brought-forward window moves to the back.
    EXPECT_EQ(after.back().Form.data(), first);
    station->Window1 = nullptr;
    station->FormClose();
}
