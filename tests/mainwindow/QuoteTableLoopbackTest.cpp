// A user logs in to the local test broker, opens a quote table of every market and sees the broker's
// quotes in its cells: the stream over loopback, the stores, the data router and the window.
#include "connection/Session.h"
#include "mainwindow/FormRegistry.h"
#include "BrokerLoginSupport.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationQuoteTables.h"
#include "market/QuoteForm.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerStream.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QFontMetrics>
#include <QPainter>
#include <QTableView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 15000;

TEST(QuoteTableLoopback, LiveQuotesOfEveryMarketReachTheCells)
{
    TSessionTimer::RealTime = false;
    TTempHome home;
    TTestBroker broker;
    ASSERT_TRUE(broker.Listen(0));
    BrokerLogin(broker).Accounts.append(TBrokerLogin::DemoAccount());
    ASSERT_TRUE(WriteFileWhole(home.File("KL_setup.ini"), BrokerSettings(broker.Port(), true)));
    auto station = std::make_unique<TQuoteStation>(home.Path());
    station->MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Ok); };
    station->FormShow();
    ASSERT_TRUE(LogInAsUser(*station, WaitMs));
    // The options and the futures attributes follow the login message.
    ASSERT_TRUE(WaitFor([] { return QuoteManager->HasOptions("ES0305"); }, WaitMs));

    // One row per market of the tables, as the editor builds them.
    TSymbTable* table = station->SymbTables->Add();
    ASSERT_NE(table, nullptr);
    TIPString symbols, columns, settings;
    const QList<QPair<int, const char*>> rows = {{0, "EURUSDCMP"}, {1, "USDJPY"}, {2, "IBM"}, {3, "CL0405"}, {4, "DJI"}};
    symbols.AddInt(rows.size() - 1);
    for (const auto& [market, name] : rows) {
        symbols.AddByte(static_cast<unsigned char>(market));
        symbols.AddString(name);
    }
    columns.AddInt(2);
    for (const char* title : {"Symbol", "Bid", "Last"})
        columns.AddString(title);
    settings.AddString("Every market");
    settings.AddByte(0);
    settings.AddCurr(0);
    settings.AddByte(0);
    table->Apply(symbols, columns, settings);
    ASSERT_TRUE(station->OpenForm(wkQuoteTable, true));
    auto* form = dynamic_cast<TQuoteForm*>(station->Forms().FirstForm(wkQuoteTable));
    ASSERT_NE(form, nullptr);

    TBrokerStream stream(&broker, AllBrokerSymbols());
    for (int step = 0; step < 2; ++step)
        stream.Step(46000.5 + step / 86400.0);
    const QList<TBrokerQuote> last = stream.Items(1);
    auto expected = [&](const char* name, bool lastPrice) {
        for (const TBrokerSymbol& s : AllBrokerSymbols())
            if (s.Name == name)
                for (const TBrokerQuote& q : last)
                    if (q.Market == s.Market && q.Id == s.Id)
                        return AnsiToQt(CurrToFixed(lastPrice ? q.Bid : q.IndexBid, s.Digits));
        return QString();
    };
    auto cell = [&](int row, int column) {
        return form->Model()->data(form->Model()->index(row, column), Qt::DisplayRole).toString();
    };
    ASSERT_TRUE(WaitFor([&] { return cell(4, 1) == expected("DJI", false); }, WaitMs));
    EXPECT_EQ(cell(0, 1), expected("EURUSDCMP", true));
    EXPECT_EQ(cell(1, 1), expected("USDJPY", true));
    EXPECT_EQ(cell(2, 1), expected("IBM", true));
    EXPECT_EQ(cell(3, 2), expected("CL0405", true));
    EXPECT_EQ(cell(3, 1), ""); // a future has no bid
    EXPECT_EQ(cell(4, 2), expected("DJI", true));
    EXPECT_EQ(cell(4, 1), expected("DJI", false));
    for (int row = 0; row < 5; ++row)
        EXPECT_TRUE(table->IsRowChanged(row)) << row;
    // On screen: the index's last value painted in the blink colour on the plain background.
    form->Frame()->resize(500, 200);
    const QRect rect = form->Grid()->visualRect(form->Model()->index(4, 1));
    const QImage shown = form->Grid()->viewport()->grab().toImage().copy(rect);
    QImage drawn(rect.size(), shown.format());
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        painter.setFont(form->Grid()->font());
        painter.setPen(QColor(255, 0, 0));
        painter.drawText(QPoint(2, 2 + QFontMetrics(form->Grid()->font()).ascent()), expected("DJI", false));
    }
    EXPECT_EQ(shown, drawn);

    // The window's rows are part of the quote subscription the terminal sends.
    TIPString pairs;
    form->WriteSubscription(pairs);
    EXPECT_EQ(pairs.Body().size(), 2 * 5);
    station.reset();
    TSessionTimer::RealTime = true;
}

TEST(QuoteTableLoopback, DeletingTheFirstTableKeepsEveryWindowOnItsOwnTable)
{
    TTempHome home;
    auto station = std::make_unique<TQuoteStation>(home.Path());
    station->MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Yes); };
    station->FormShow();
    TIPString tables = SymbolTablesMessage();
    tables.ReadByte();
    QuoteManager->ReadSymbols(tables);
    const char* names[] = {"A", "B", "C"};
    const char* symbols[] = {"EURUSD", "USDJPY", "GDUSD"};
    for (int i = 0; i < 3; ++i) {
        TIPString rows, columns, settings;
        rows.AddInt(0);
        rows.AddByte(1);
        rows.AddString(symbols[i]);
        columns.AddInt(0);
        columns.AddString("Symbol");
        settings.AddString(names[i]);
        settings.AddByte(0);
        settings.AddCurr(0);
        settings.AddByte(0);
        station->SymbTables->Add()->Apply(rows, columns, settings);
        station->SymbTables->Props(i).FontSize = 8 + i; // each kind's own properties travel with its table
        ASSERT_TRUE(station->OpenForm(wkQuoteTable + i, true));
    }
    auto* b = dynamic_cast<TQuoteForm*>(station->Forms().FirstForm(wkQuoteTable + 1));
    auto* c = dynamic_cast<TQuoteForm*>(station->Forms().FirstForm(wkQuoteTable + 2));
    ASSERT_TRUE(b && c);

    DeleteQuoteTable(*station, 0);
    EXPECT_EQ(station->SymbTables->Count(), 2);
    EXPECT_EQ(station->Forms().Forms(wkQuoteTable + 2).size(), 0u);
    EXPECT_EQ(station->Forms().FirstForm(wkQuoteTable), b);
    EXPECT_EQ(station->Forms().FirstForm(wkQuoteTable + 1), c);
    EXPECT_EQ(b->Table()->Name, "B");
    EXPECT_EQ(c->Table()->Name, "C");
    EXPECT_EQ(b->Table(), station->SymbTables->Table(0));
    EXPECT_EQ(station->SymbTables->Props(1).FontSize, 10);
    // Quotes reach both windows: a price update of each window's symbol marks its row.
    for (TQuoteFormSeam* seam : station->Forms().SeamsOf<TQuoteFormSeam>(wkQuoteTable + 1))
        seam->UpdateSymbol(1, "GDUSD");
    EXPECT_TRUE(c->Table()->IsRowChanged(0));
    EXPECT_EQ(b->Model()->data(b->Model()->index(0, 0), Qt::DisplayRole).toString(), "USDJPY");
}

} // namespace
