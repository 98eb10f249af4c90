// A user logs in to the local test broker, opens a quote table of every market and sees the broker's
// quotes in its cells: the stream over loopback, the stores, the data router and the window.
#include "connection/Session.h"
#include "mainwindow/FormRegistry.h"
#include "BrokerLoginSupport.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationQuoteTables.h"
#include "forms/SlimForm.h"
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
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolButton>
#include <QPainter>
#include <QTableView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 15000;

// A table of FX symbols named `name`, open on the desktop; its window kind, or -1.
int OpenFxTable(TQuoteStation& station, const char* name, std::initializer_list<const char*> symbols)
{
    TSymbTable* table = station.SymbTables->Add();
    if (!table)
        return -1;
    TIPString rows, columns, settings;
    rows.AddInt(static_cast<int>(symbols.size()) - 1);
    for (const char* symbol : symbols) {
        rows.AddByte(1);
        rows.AddString(symbol);
    }
    columns.AddInt(1);
    for (const char* title : {"Symbol", "Bid"})
        columns.AddString(title);
    settings.AddString(name);
    settings.AddByte(0);
    settings.AddCurr(0);
    settings.AddByte(0);
    table->Apply(rows, columns, settings);
    const int kind = wkQuoteTable + station.SymbTables->LastIndex();
    return station.OpenForm(kind, true) ? kind : -1;
}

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

// A closed table's symbols leave the quote subscription at once, whether the table was closed from its own
// caption or maximised from the buttons on the menu bar; the other table's symbols stay.
TEST(QuoteTableLoopback, AClosedTableLeavesTheQuoteSubscription)
{
    TSessionTimer::RealTime = false;
    TTempHome home;
    TTestBroker broker;
    ASSERT_TRUE(broker.Listen(0));
    BrokerLogin(broker).Accounts.append(TBrokerLogin::DemoAccount());
    TBrokerSubscriptions subscriptions(&broker);
    ASSERT_TRUE(WriteFileWhole(home.File("KL_setup.ini"), BrokerSettings(broker.Port())));
    auto station = std::make_unique<TQuoteStation>(home.Path());
    station->MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Ok); };
    station->FormShow();
    station->resize(1000, 700);
    station->show();
    ASSERT_TRUE(LogInAsUser(*station, WaitMs));

    ASSERT_GE(OpenFxTable(*station, "Majors", {"EURUSD", "USDJPY"}), 0);
    const TBrokerPairs majors = {{1, 1}, {1, 5}}; // the broker's ids of EURUSD and USDJPY
    const TBrokerPairs withGold = majors + TBrokerPairs {{1, 7}};
    const int kind = OpenFxTable(*station, "Gold", {"GDUSD"});
    ASSERT_GE(kind, 0);
    for (bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "caption");
        if (maximised) {
            ASSERT_TRUE(station->OpenForm(kind, true)); // the table's window again
        }
        ASSERT_TRUE(WaitFor([&] { return subscriptions.LastQuotes() == withGold; }, WaitMs));
        TChildForm* gold = station->Forms().FirstForm(kind);
        TSlimForm* skin = gold ? TSlimForm::Of(gold) : nullptr;
        ASSERT_TRUE(skin);
        const int sent = subscriptions.Quotes.size();
        if (maximised) {
            QTest::mouseClick(skin->BtnMaximize, Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_TRUE(gold->Frame()->isMaximized());
            // The maximised window's buttons sit on the right of the menu bar, close the last of them.
            QWidget* buttons = station->menuBar()->cornerWidget(Qt::TopRightCorner);
            ASSERT_TRUE(buttons && buttons->isVisible());
            QTest::mouseClick(buttons, Qt::LeftButton, {}, QPoint(buttons->width() - 8, buttons->height() / 2));
        } else {
            QTest::mouseClick(skin->BtnClose, Qt::LeftButton);
        }
        ASSERT_TRUE(WaitFor([&] { return station->Forms().Forms(kind).empty(); }, WaitMs)) << "the table closed";
        ASSERT_TRUE(WaitFor([&] { return subscriptions.Quotes.size() > sent && subscriptions.LastQuotes() == majors; }, WaitMs))
            << subscriptions.LastQuotes().size() << " pairs subscribed";
    }
    EXPECT_EQ(subscriptions.Malformed, 0);
    station.reset();
    TSessionTimer::RealTime = true;
}

} // namespace
