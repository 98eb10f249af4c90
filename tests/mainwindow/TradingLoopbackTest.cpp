// Trading from the screen over loopback, driven like a user: the terminal logs in to the local test broker,
// a double-click on a quote table's bid opens the ticket, a click on Send puts message 40 on the wire, the
// broker's answer turns the ticket to "Executed", the order shows in the active orders window and the
// position in the open positions window with its profit moving with the quotes; the positions window's
// offset order closes a position and its offset OCO pair protects one; a resting order is cancelled with
// message 45; the trading services and the futures' trading hours gate what the windows offer.
#include "connection/MsgCodes.h"
#include "connection/ServiceFlags.h"
#include "connection/Session.h"
#include "connection/SessionTimer.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationTradingHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/QuoteForm.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "support/TempHome.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerTrading.h"
#include "testbroker/TestBroker.h"
#include "testbroker/TradingWire.h"
#include "trading/ActiveOrdForm.h"
#include "trading/OpenPosForm.h"
#include "trading/OrdManager.h"
#include "trading/OrderTicket.h"
#include "trading/PosManager.h"
#include "trading/SetOrdForm.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A Wednesday noon: the scripted symbols trade.
const TDateTime TradingDay = EncodeDateTime(2026, 12, 9, 12, 0, 0);

// A radio button takes a click on its indicator, not anywhere in its (stretched) width.
void ClickRadio(QRadioButton* radio)
{
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

constexpr int WaitMs = 15000;

class TradingLoopback : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        TSetOrdForm::RealTimeTimer = false;
        ASSERT_TRUE(StartBroker());
        TBrokerAccount& account = BrokerLogin(*Broker).Accounts.front();
        account.Services = AccountServices(account.Services);
        Feed = std::make_unique<TBrokerQuoteFeed>(Broker.get());
        OpenStation([this](const QString& text, const QString&, int, int) {
            Boxes << text;
            return int(QMessageBox::Yes);
        });
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        Feed->Step(TradingDay); // quotes go out only while the symbols trade
    }
    void TearDown() override
    {
        Station.reset();
        Feed.reset();
        TBrokerStationTest::TearDown();
        TSetOrdForm::RealTimeTimer = true;
    }

    // The services the demo account is granted in this fixture.
    virtual AnsiString AccountServices(const AnsiString& services) const { return services; }

    TSetOrdForm* Ticket() const
    {
        return qobject_cast<TSetOrdForm*>(Station->Forms().FirstForm(wkSetOrder));
    }
    template <class Form>
    Form* Open(int kind)
    {
        Station->Forms().OpenForm(kind, true);
        return qobject_cast<Form*>(Station->Forms().FirstForm(kind));
    }
    bool WaitForMessage(const QString& text)
    {
        return WaitFor([&] { return Ticket() && Ticket()->Message->text().startsWith(text); }, WaitMs);
    }
    // A quote table of FX symbols with the symbol, bid and ask columns, open on the desktop.
    TQuoteForm* OpenQuoteTable(std::initializer_list<const char*> symbols)
    {
        TSymbTable* table = Station->SymbTables->Add();
        if (!table)
            return nullptr;
        TIPString rows, fields, settings;
        rows.AddInt(static_cast<int>(symbols.size()) - 1);
        for (const char* symbol : symbols) {
            rows.AddByte(1);
            rows.AddString(symbol);
        }
        fields.AddInt(2);
        for (const char* title : {"Symbol", "Bid", "Ask"})
            fields.AddString(title);
        settings.AddString("Currencies");
        settings.AddByte(0);
        settings.AddCurr(0);
        settings.AddByte(0);
        table->Apply(rows, fields, settings);
        const int kind = wkQuoteTable + Station->SymbTables->LastIndex();
        return Station->OpenForm(kind, true) ? dynamic_cast<TQuoteForm*>(Station->Forms().FirstForm(kind)) : nullptr;
    }
    // The message-40 bytes the broker must read for a ticket.
    static std::string OrderBytes(const TTicketFields& f)
    {
        TIPString body;
        if (BuildOrderBody(f, "demo", body) != TTicketError::None)
            return "unbuildable";
        return NewOrderMessage(body).Body().toHex().toStdString();
    }
    // A market buy of one standard lot of the symbol from the ticket; the id of the position it opened.
    int BuyPosition(const AnsiString& symbol = "EURUSD")
    {
        OpenOrderTicket(*Station, 2, 1, symbol, 0, 0);
        TSetOrdForm* ticket = Ticket();
        if (!ticket)
            return 0;
        ClickRadio(ticket->RBStandard);
        QTest::mouseClick(ticket->BtnSend, Qt::LeftButton);
        if (!WaitForMessage(QStringLiteral("Executed by price"))
            || !WaitFor([] { return PosManager->LastIndex == 0; }, WaitMs))
            return 0;
        return PosManager->Items[0].Id;
    }
    static QPoint RowCenter(const TStringGrid* grid, int index, int column = 0)
    {
        return grid->visualItemRect(grid->item(index, column)).center();
    }
    static void ClickToolButton(QWidget* form, QAction* action)
    {
        for (auto* bar : form->findChildren<QToolBar*>())
            if (QWidget* button = bar->widgetForAction(action)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no tool button for " << action->text().toStdString();
    }
    static int StatusOfLeg(int id, bool rightLeg)
    {
        for (int i = 0; i <= OrdManager->ActiveLast; ++i)
            if (OrdManager->ActiveOrders[i].Id == id && OrdManager->ActiveOrders[i].RightLeg == rightLeg)
                return OrdManager->ActiveOrders[i].Status;
        return -1;
    }

    std::unique_ptr<TBrokerQuoteFeed> Feed;
    QStringList Boxes;
};

TEST_F(TradingLoopback, BidCellDoubleClickSellsAndThePositionIsListedAndValued)
{
    // The user double-clicks the bid of EURUSD in a quote table: a market sell of one lot at the bid.
    TQuoteForm* table = OpenQuoteTable({"EURUSD", "USDJPY"});
    ASSERT_TRUE(table);
    QTableView* cells = table->Grid();
    const QPoint bid = cells->visualRect(table->Model()->index(0, 1)).center();
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, bid);
    QTest::mouseDClick(cells->viewport(), Qt::LeftButton, {}, bid);
    TSetOrdForm* ticket = Ticket();
    ASSERT_TRUE(ticket) << "the double-click opens the ticket";
    EXPECT_EQ(ticket->SymbShow->text(), QStringLiteral("EURUSD"));
    EXPECT_TRUE(ticket->RBMarket->isChecked());
    EXPECT_TRUE(ticket->RBSell->isChecked());
    EXPECT_EQ(ticket->Lots->text(), QStringLiteral("1"));
    EXPECT_EQ(ticket->Price->text(), AnsiToQt(CurrToFixed(QuoteManager->GetBid(1, "EURUSD"), 4)));
    ClickRadio(ticket->RBStandard);
    QTest::mouseClick(ticket->BtnSend, Qt::LeftButton);

    // The broker reads exactly the message 40 the ticket stands for.
    ASSERT_TRUE(WaitFor([&] { return !Broker->ReceivedWithCode(40).isEmpty(); }, WaitMs));
    TTicketFields f;
    f.Symbol = "EURUSD";
    f.SizeClass = 1;
    f.Side = 1;
    f.Type = 0;
    EXPECT_EQ(Broker->ReceivedWithCode(40).last().Body.Body().toHex().toStdString(), OrderBytes(f));

    ASSERT_TRUE(WaitForMessage(QStringLiteral("Executed by price")));
    EXPECT_TRUE(ticket->BtnSend->isEnabled());
    EXPECT_FALSE(ticket->SendTimerEnabled());
    const int id = ticket->FollowedId();
    EXPECT_TRUE(ticket->windowTitle().endsWith(QStringLiteral("ID# ") + QString::number(id)));

    auto* orders = Open<TActiveOrdForm>(wkActiveOrders);
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->SGActiveOrd()->Cell(0, 1), QString::number(id));
    EXPECT_EQ(orders->SGActiveOrd()->Cell(3, 1), QStringLiteral("EURUSD"));
    EXPECT_EQ(orders->SGActiveOrd()->Cell(5, 1), QStringLiteral("Sell"));
    EXPECT_EQ(orders->SGActiveOrd()->Cell(7, 1), QStringLiteral("Executed"));

    auto* positions = Open<TOpenPosForm>(wkOpenPositions);
    ASSERT_TRUE(positions);
    ASSERT_TRUE(WaitFor([&] { return positions->Grid()->Cell(0, 1) == QLatin1String("EURUSD"); }, WaitMs));
    EXPECT_EQ(positions->Grid()->Cell(1, 1), QStringLiteral("Sell"));
    const QString profit = positions->Grid()->Cell(9, 1);
    const QString equity = positions->StatusText(4);
    for (int step = 0; step < 3 && positions->Grid()->Cell(9, 1) == profit; ++step) {
        Feed->Step(TradingDay);
        (void)WaitFor([&] { return positions->Grid()->Cell(9, 1) != profit; }, 2000);
    }
    EXPECT_NE(positions->Grid()->Cell(9, 1), profit) << "the profit follows the quotes";
    EXPECT_NE(positions->StatusText(4), equity) << "and so does the equity";
}

// A double-click prepares a market order at the clicked side's quote of that moment: a sell at the bid,
// a buy at the ask, also when the ticket is already open on the other side or symbol.
TEST_F(TradingLoopback, DoubleClicksOnBidAndAskPrepareTheirSideAtThatQuote)
{
    TQuoteForm* table = OpenQuoteTable({"EURUSD", "USDJPY"});
    ASSERT_TRUE(table);
    QTableView* cells = table->Grid();
    struct Row
    {
        int Row;
        int Column;
        const char* Symbol;
        int Digits;
        bool Sell;
    };
    const Row rows[] = {{0, 2, "EURUSD", 4, false}, {0, 1, "EURUSD", 4, true}, {1, 2, "USDJPY", 2, false},
                        {1, 1, "USDJPY", 2, true}, {0, 1, "EURUSD", 4, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(r.Symbol, r.Sell ? "bid" : "ask").toStdString());
        // The quote moves between clicks, so that a price kept from before would show.
        const Currency before = QuoteManager->GetBid(1, r.Symbol);
        Feed->Step(TradingDay);
        (void)WaitFor([&] { return QuoteManager->GetBid(1, r.Symbol) != before; }, 2000);
        const QPoint at = cells->visualRect(table->Model()->index(r.Row, r.Column)).center();
        QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(cells->viewport(), Qt::LeftButton, {}, at);
        TSetOrdForm* ticket = Ticket();
        ASSERT_TRUE(ticket);
        const Currency quote = r.Sell ? QuoteManager->GetBid(1, r.Symbol) : QuoteManager->GetAsk(1, r.Symbol);
        EXPECT_EQ(ticket->SymbShow->text(), QLatin1String(r.Symbol));
        EXPECT_TRUE(ticket->RBMarket->isChecked());
        EXPECT_EQ(ticket->RBSell->isChecked(), r.Sell);
        EXPECT_EQ(ticket->RBBuy->isChecked(), !r.Sell);
        EXPECT_EQ(ticket->Price->text(), AnsiToQt(CurrToFixed(quote, r.Digits)));
        EXPECT_EQ(table->Model()->index(r.Row, r.Column).data().toString(), ticket->Price->text())
            << "the price is the clicked cell's";
    }
}

TEST_F(TradingLoopback, SetOrderOfThePopupOrdersTheRightClickedSymbol)
{
    // The current row stays EURUSD; the user right-clicks the ask of USDJPY and picks Set Order.
    TQuoteForm* table = OpenQuoteTable({"EURUSD", "USDJPY"});
    ASSERT_TRUE(table);
    QTableView* cells = table->Grid();
    cells->setCurrentIndex(table->Model()->index(0, 0));
    const QPoint ask = cells->visualRect(table->Model()->index(1, 2)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, ask, cells->viewport()->mapToGlobal(ask));
    QApplication::sendEvent(cells->viewport(), &click);
    ASSERT_TRUE(table->Popup()->isVisible());
    ASSERT_TRUE(table->SetOrder1->isEnabled());
    table->SetOrder1->trigger();
    table->Popup()->close();
    TSetOrdForm* ticket = Ticket();
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->SymbShow->text(), QStringLiteral("USDJPY"));
    EXPECT_TRUE(ticket->RBMarket->isChecked());
    EXPECT_TRUE(ticket->RBBuy->isChecked());
    EXPECT_EQ(ticket->Price->text(), AnsiToQt(CurrToFixed(QuoteManager->GetAsk(1, "USDJPY"), 2)));
}

// A market order fills at the quote the terminal shows, not at the symbol's table price: a first
// order must not show a loss at once.
TEST_F(TradingLoopback, AMarketOrderFillsAtTheQuoteTheTerminalShows)
{
    Currency tableAsk = 0;
    for (const TBrokerSymbol& s : BrokerSymbols())
        if (s.Market == 1 && s.Name == "EURUSD")
            tableAsk = s.Ask;
    ASSERT_NE(tableAsk, 0);
    for (int step = 0; step < 7 && QuoteManager->GetAsk(1, "EURUSD") == tableAsk; ++step) {
        Feed->Step(TradingDay);
        (void)WaitFor([&] { return QuoteManager->GetAsk(1, "EURUSD") != tableAsk; }, 2000);
    }
    const Currency ask = QuoteManager->GetAsk(1, "EURUSD");
    ASSERT_NE(ask, tableAsk) << "the stream moved the quote off the table price";
    ASSERT_GT(BuyPosition(), 0);
    EXPECT_EQ(PosManager->Items[0].OpenPrice, ask) << "a buy fills at the ask on the screen";
}

// A yen pair's profit is yen: the broker tells the terminal to take it into the dollar account at the pair's
// own bid, and the position and the status bar's "$P/L" read dollars, as the quotes move.
TEST_F(TradingLoopback, AYenPairsProfitReadsInDollars)
{
    ASSERT_GT(BuyPosition("USDJPY"), 0);
    const Currency open = PosManager->Items[0].OpenPrice;
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const Currency bid = QuoteManager->GetBid(1, "USDJPY");
        ASSERT_GT(bid, 0);
        ASSERT_TRUE(WaitFor([&] { return PosManager->Items[0].ClosePrice == bid; }, WaitMs));
        // One standard lot: 100,000 dollars bought; the price's move is yen per dollar.
        const double dollars = (double(bid - open) / CurrencyScale) * 100000.0 / (double(bid) / CurrencyScale);
        ASSERT_NE(bid, open);
        EXPECT_NEAR(double(PosManager->Items[0].Profit) / CurrencyScale, dollars, 0.01);
        // What the status bar says, as the user reads it.
        ASSERT_TRUE(WaitFor([&] {
            Station->ShowBalance();
            QString panel = AnsiToQt(Station->StatusPanel(4));
            panel = panel.mid(panel.indexOf(QLatin1Char(':')) + 1).remove(QLatin1Char(' ')).remove(QChar(0xA0));
            bool ok = false;
            const double shown = panel.toDouble(&ok);
            return ok && std::abs(shown - dollars) < 0.011;
        }, WaitMs)) << AnsiToQt(Station->StatusPanel(4)).toStdString() << " for " << dollars;
        Feed->Step(TradingDay);
        (void)WaitFor([&] { return QuoteManager->GetBid(1, "USDJPY") != bid; }, 2000);
    }
}

// The offset order of the positions window closes the position it was opened on.
TEST_F(TradingLoopback, OffsetOrderFromThePositionsWindowClosesThePosition)
{
    const int positionId = BuyPosition();
    ASSERT_GT(positionId, 0);
    auto* positions = Open<TOpenPosForm>(wkOpenPositions);
    ASSERT_TRUE(positions);
    ASSERT_TRUE(WaitFor([&] { return positions->Grid()->Cell(0, 1) == QLatin1String("EURUSD"); }, WaitMs));

    QTest::mouseDClick(positions->Grid()->viewport(), Qt::LeftButton, {}, RowCenter(positions->Grid(), 0));
    TSetOrdForm* ticket = Ticket();
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->CBOpenPosID->currentText(), QString::number(positionId));
    EXPECT_TRUE(ticket->RBSell->isChecked()) << "a long position is closed by a sell";
    EXPECT_TRUE(ticket->RBMarket->isChecked());
    EXPECT_TRUE(ticket->RBStandard->isChecked());
    EXPECT_FALSE(ticket->CBOrdID->isEnabled()) << "an order closing a position has no parent order";
    Broker->Received.clear();
    QTest::mouseClick(ticket->BtnSend, Qt::LeftButton);

    ASSERT_TRUE(WaitFor([&] { return !Broker->ReceivedWithCode(40).isEmpty(); }, WaitMs));
    TTicketFields f;
    f.PositionText = QByteArray::number(positionId);
    f.Symbol = "EURUSD";
    f.SizeClass = 1;
    f.Side = 1;
    f.Type = 0;
    EXPECT_EQ(Broker->ReceivedWithCode(40).last().Body.Body().toHex().toStdString(), OrderBytes(f));
    ASSERT_TRUE(WaitForMessage(QStringLiteral("Executed by price")));
    ASSERT_TRUE(WaitFor([&] { return positions->Grid()->Cell(0, 1).isEmpty(); }, WaitMs))
        << "the position is closed";
    EXPECT_EQ(positions->Grid()->RowCount(), 2) << "the header and one empty row";
}

// A ticket left open on a position's offset order, then a double-click on another symbol's ask: the
// ticket is a plain buy of that symbol, and the order the broker reads closes no position, so the
// position stays open.
TEST_F(TradingLoopback, AnOrderFromTheQuoteTableClosesNoPositionOfAnEarlierTicket)
{
    const int positionId = BuyPosition();
    ASSERT_GT(positionId, 0);
    auto* positions = Open<TOpenPosForm>(wkOpenPositions);
    ASSERT_TRUE(positions);
    ASSERT_TRUE(WaitFor([&] { return positions->Grid()->Cell(0, 1) == QLatin1String("EURUSD"); }, WaitMs));
    QTest::mouseClick(positions->Grid()->viewport(), Qt::LeftButton, {}, RowCenter(positions->Grid(), 0));
    ClickToolButton(positions, positions->TBItem1);
    TSetOrdForm* ticket = Ticket();
    ASSERT_TRUE(ticket);
    ASSERT_EQ(ticket->CBOpenPosID->currentText(), QString::number(positionId));

    TQuoteForm* table = OpenQuoteTable({"EURUSD", "USDJPY"});
    ASSERT_TRUE(table);
    QTableView* cells = table->Grid();
    const QPoint ask = cells->visualRect(table->Model()->index(1, 2)).center();
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, ask);
    QTest::mouseDClick(cells->viewport(), Qt::LeftButton, {}, ask);
    ASSERT_EQ(Ticket(), ticket);
    EXPECT_EQ(ticket->SymbShow->text(), QStringLiteral("USDJPY"));
    EXPECT_EQ(ticket->CBOpenPosID->currentText(), QStringLiteral("-"));
    EXPECT_TRUE(ticket->RBBuy->isChecked());
    ClickRadio(ticket->RBStandard);
    Broker->Received.clear();
    QTest::mouseClick(ticket->BtnSend, Qt::LeftButton);

    ASSERT_TRUE(WaitFor([&] { return !Broker->ReceivedWithCode(40).isEmpty(); }, WaitMs));
    TTicketFields f;
    f.Symbol = "USDJPY";
    f.SizeClass = 1;
    f.Side = 0;
    f.Type = 0;
    EXPECT_EQ(Broker->ReceivedWithCode(40).last().Body.Body().toHex().toStdString(), OrderBytes(f));
    ASSERT_TRUE(WaitForMessage(QStringLiteral("Executed by price")));
    ASSERT_TRUE(WaitFor([] { return PosManager->LastIndex == 1; }, WaitMs)) << "a second position";
    bool stillOpen = false;
    for (int i = 0; i <= PosManager->LastIndex; ++i)
        stillOpen = stillOpen || (PosManager->Items[i].Id == positionId && PosManager->Items[i].Symbol == "EURUSD");
    EXPECT_TRUE(stillOpen) << "the EURUSD position was not closed";
}

// The offset OCO pair protects the position: a take-profit limit and a stop-loss 2 % either side of the
// bid, both linked to it; when the market reaches the limit the position is closed and the stop goes.
TEST_F(TradingLoopback, OffsetOcoProtectsThePositionUntilALegFills)
{
    const int positionId = BuyPosition();
    ASSERT_GT(positionId, 0);
    auto* positions = Open<TOpenPosForm>(wkOpenPositions);
    ASSERT_TRUE(positions);
    ASSERT_TRUE(WaitFor([&] { return positions->Grid()->Cell(0, 1) == QLatin1String("EURUSD"); }, WaitMs));

    QTest::mouseClick(positions->Grid()->viewport(), Qt::LeftButton, {}, RowCenter(positions->Grid(), 0));
    ClickToolButton(positions, positions->TBItem2); // Set Offset OCO Order
    TSetOrdForm* ticket = Ticket();
    ASSERT_TRUE(ticket);
    const TOcoPrices legs = OcoPricesForPosition(1, 1, QuoteManager->GetBid(1, "EURUSD"), QuoteManager->GetAsk(1, "EURUSD"));
    EXPECT_TRUE(ticket->ChBOCO->isChecked());
    EXPECT_TRUE(ticket->RBLimit->isChecked());
    EXPECT_TRUE(ticket->RBDStop->isChecked());
    EXPECT_TRUE(ticket->RBSell->isChecked());
    EXPECT_TRUE(ticket->RBDSell->isChecked());
    EXPECT_EQ(ticket->Price->text(), AnsiToQt(CurrToFixed(legs.Limit, 4)));
    EXPECT_EQ(ticket->DPrice->text(), AnsiToQt(CurrToFixed(legs.Stop, 4)));
    EXPECT_EQ(ticket->CBOpenPosID->currentText(), QString::number(positionId));
    Broker->Received.clear();
    QTest::mouseClick(ticket->BtnSend, Qt::LeftButton);

    ASSERT_TRUE(WaitFor([&] { return !Broker->ReceivedWithCode(40).isEmpty(); }, WaitMs));
    TTicketFields f;
    f.PositionText = QByteArray::number(positionId);
    f.Symbol = "EURUSD";
    f.SizeClass = 1;
    f.Side = 1;
    f.Type = 1;
    f.PriceText = CurrToFixed(legs.Limit, 4);
    f.Oco = true;
    f.DSide = 1;
    f.DType = 2;
    f.DPriceText = CurrToFixed(legs.Stop, 4);
    EXPECT_EQ(Broker->ReceivedWithCode(40).last().Body.Body().toHex().toStdString(), OrderBytes(f));
    ASSERT_TRUE(WaitForMessage(QStringLiteral("Activated")));
    const int id = ticket->FollowedId();

    auto* orders = Open<TActiveOrdForm>(wkActiveOrders);
    ASSERT_TRUE(orders);
    TStringGrid* grid = orders->SGActiveOrd();
    int legsListed = 0;
    for (int row = 1; row < grid->RowCount(); ++row)
        if (grid->Cell(0, row) == QString::number(id)) {
            ++legsListed;
            EXPECT_EQ(grid->Cell(9, row), QString::number(positionId)) << "each leg names the position";
            EXPECT_EQ(grid->Cell(7, row), QStringLiteral("Active"));
        }
    EXPECT_EQ(legsListed, 2);

    ASSERT_TRUE(TBrokerTrading::Of(*Broker)->FillOrder(id, false));
    ASSERT_TRUE(WaitFor([&] { return positions->Grid()->Cell(0, 1).isEmpty(); }, WaitMs))
        << "the take-profit closed the position";
    ASSERT_TRUE(WaitFor([&] { return OrdManager->ActiveLast >= 0 && StatusOfLeg(id, true) == osDeleted; }, WaitMs))
        << "the stop-loss leg went with the fill";
    EXPECT_EQ(StatusOfLeg(id, false), osExecuted);
}

TEST_F(TradingLoopback, RestingLimitIsActivatedThenCancelled)
{
    OpenOrderTicket(*Station, 2, 1, "EURUSD", 0, 0);
    TSetOrdForm* ticket = Ticket();
    ASSERT_TRUE(ticket);
    ClickRadio(ticket->RBStandard);
    ClickRadio(ticket->RBLimit);
    ticket->Price->setText(QStringLiteral("1.0500"));
    QTest::mouseClick(ticket->BtnSend, Qt::LeftButton);
    ASSERT_TRUE(WaitForMessage(QStringLiteral("Activated"))) << ticket->Message->text().toStdString();
    const int id = ticket->FollowedId();
    EXPECT_TRUE(ticket->windowTitle().endsWith(QStringLiteral("ID# ") + QString::number(id)));

    auto* orders = Open<TActiveOrdForm>(wkActiveOrders);
    ASSERT_TRUE(orders);
    ASSERT_EQ(orders->SGActiveOrd()->Cell(0, 1), QString::number(id));
    orders->SGActiveOrd()->SetRow(1);
    orders->TBItem4->trigger(); // Cancel
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0], QStringLiteral("Are you shure you want to cancel order #%1?").arg(id));
    EXPECT_EQ(orders->SGActiveOrd()->Cell(7, 1), QStringLiteral("Deleting"));
    ASSERT_TRUE(WaitFor([&] { return !Broker->ReceivedWithCode(45).isEmpty(); }, WaitMs));
    EXPECT_EQ(Broker->ReceivedWithCode(45).last().Body.Body(), CancelOrderMessage("demo", id).Body());
    ASSERT_TRUE(WaitFor([&] { return orders->SGActiveOrd()->Cell(7, 1) == QLatin1String("Deleted"); }, WaitMs));
}

// A ticket left open while the server fills orders and opens and closes positions: its parent order and
// position lists follow the stores, a choice stays while its order or position is there and goes back to
// "-" when it goes (never on to another one), and the order sent names no position that is gone.
TEST_F(TradingLoopback, AnOpenTicketsListsFollowTheOrdersAndPositionsTheServerChanges)
{
    OpenOrderTicket(*Station, 2, 1, "EURUSD", 0, 0);
    TSetOrdForm* ticket = Ticket();
    ASSERT_TRUE(ticket);
    auto restingBuy = [&](const char* price) {
        ClickRadio(ticket->RBStandard);
        ClickRadio(ticket->RBLimit);
        ClickRadio(ticket->RBBuy);
        ticket->Price->setText(QString::fromLatin1(price));
        QTest::mouseClick(ticket->BtnSend, Qt::LeftButton);
        return WaitForMessage(QStringLiteral("Activated")) ? ticket->FollowedId() : 0;
    };
    const int first = restingBuy("1.0500");
    ASSERT_NE(first, 0);
    const int second = restingBuy("1.0400");
    ASSERT_NE(second, 0);
    auto entries = [](const QComboBox* combo) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    };
    auto choose = [](QComboBox* combo, const QString& text) {
        const int at = combo->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        ASSERT_TRUE(combo->isEnabled()) << text.toStdString();
        combo->setCurrentIndex(at);
        emit combo->activated(at);
    };
    ClickRadio(ticket->RBLimit);
    ASSERT_EQ(entries(ticket->CBOrdID), QStringList({"-", QString::number(second), QString::number(first)}));
    choose(ticket->CBOrdID, QString::number(first));
    ASSERT_FALSE(ticket->CBOpenPosID->isEnabled());

    // The parent is filled by the market: it is no parent any more, and the position it opened is offered.
    ASSERT_TRUE(TBrokerTrading::Of(*Broker)->FillOrder(first));
    ASSERT_TRUE(WaitFor([] { return PosManager->LastIndex == 0; }, WaitMs));
    const QString opened = QString::number(PosManager->Items[0].Id);
    EXPECT_EQ(entries(ticket->CBOrdID), QStringList({"-", QString::number(second)}));
    EXPECT_EQ(ticket->CBOrdID->currentText(), QStringLiteral("-"));
    EXPECT_EQ(entries(ticket->CBOpenPosID), QStringList({"-", opened}));
    EXPECT_TRUE(ticket->CBOpenPosID->isEnabled()) << "without a parent the order may close a position";
    choose(ticket->CBOpenPosID, opened);

    // Another position opens: the chosen one stays chosen.
    ASSERT_TRUE(TBrokerTrading::Of(*Broker)->FillOrder(second));
    ASSERT_TRUE(WaitFor([] { return PosManager->LastIndex == 1; }, WaitMs));
    const QString other = QString::number(PosManager->Items[0].Id == opened.toInt() ? PosManager->Items[1].Id
                                                                                    : PosManager->Items[0].Id);
    EXPECT_EQ(entries(ticket->CBOrdID), QStringList({"-"}));
    EXPECT_TRUE(entries(ticket->CBOpenPosID).contains(other));
    EXPECT_EQ(ticket->CBOpenPosID->currentText(), opened);

    // The server closes the chosen position: the ticket goes back to "-", not to the other position.
    ASSERT_TRUE(TBrokerTrading::Of(*Broker)->ClosePosition(opened.toInt()));
    ASSERT_TRUE(WaitFor([] { return PosManager->LastIndex == 0; }, WaitMs));
    EXPECT_EQ(entries(ticket->CBOpenPosID), QStringList({"-", other}));
    EXPECT_EQ(ticket->CBOpenPosID->currentText(), QStringLiteral("-"));
    EXPECT_TRUE(ticket->CBOrdID->isEnabled());

    ClickRadio(ticket->RBMarket);
    ClickRadio(ticket->RBBuy);
    ClickRadio(ticket->RBStandard);
    Broker->Received.clear();
    QTest::mouseClick(ticket->BtnSend, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !Broker->ReceivedWithCode(40).isEmpty(); }, WaitMs));
    TTicketFields f;
    f.Symbol = "EURUSD";
    f.SizeClass = 1;
    f.Side = 0;
    f.Type = 0;
    EXPECT_EQ(Broker->ReceivedWithCode(40).last().Body.Body().toHex().toStdString(), OrderBytes(f))
        << "the order names no parent and no position";
}

// A send whose connection is ended by Disconnect can get no answer over it: the ticket stops waiting and
// says so, and its 16-second watch never closes the connection the user makes next.
TEST_F(TradingLoopback, DisconnectWhileAnOrderAwaitsItsAnswerEndsTheTicketsWait)
{
    OpenOrderTicket(*Station, 2, 1, "EURUSD", 0, 0);
    TSetOrdForm* ticket = Ticket();
    ASSERT_TRUE(ticket);
    ClickRadio(ticket->RBStandard);
    Broker->Silent = true; // the order is taken and never answered
    QTest::mouseClick(ticket->BtnSend, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !Broker->ReceivedWithCode(MsgNewOrder).isEmpty(); }, WaitMs));
    ASSERT_TRUE(ticket->SendTimerEnabled());
    for (int tick = 0; tick < 3; ++tick)
        ticket->SendTimerTimer();

    Station->Command("Disconnect")->trigger();
    ASSERT_TRUE(WaitFor([this] { return !Station->Session().IsSocketActive(); }, WaitMs));
    ASSERT_EQ(Ticket(), ticket);
    EXPECT_FALSE(ticket->SendTimerEnabled());
    EXPECT_EQ(ticket->Message->text(), QStringLiteral("Error! Use hot telephone."));
    EXPECT_TRUE(ticket->BtnSend->isEnabled());
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('|').toStdString();

    Broker->Silent = false;
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    const int sessions = Broker->SessionCount();
    for (int tick = 0; tick < 20; ++tick)
        ticket->SendTimerTimer();
    QTest::qWait(100);
    EXPECT_EQ(Station->Session().ConnectionState, csOnline);
    EXPECT_EQ(Broker->SessionCount(), sessions);
}

// A ticket closed while its order awaits the answer, and opened again: the late answer fills the lists,
// and the new ticket, which sent nothing, does not show it as its own.
TEST_F(TradingLoopback, AnAnswerForAClosedTicketIsNotTheNewTicketsAnswer)
{
    OpenOrderTicket(*Station, 2, 1, "EURUSD", 0, 0);
    QPointer<TSetOrdForm> first = Ticket();
    ASSERT_TRUE(first);
    ClickRadio(first->RBStandard);
    Broker->Silent = true;
    QTest::mouseClick(first->BtnSend, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !Broker->ReceivedWithCode(MsgNewOrder).isEmpty(); }, WaitMs));
    QTest::mouseClick(first->BtnExit, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !first; }, WaitMs));

    OpenOrderTicket(*Station, 2, 1, "EURUSD", 0, 0);
    TSetOrdForm* ticket = Ticket();
    ASSERT_TRUE(ticket);
    const QString message = ticket->Message->text();
    const QString caption = ticket->windowTitle();
    Broker->Silent = false;
    TOrder executed;
    executed.Id = 1001;
    executed.Standard = true;
    executed.Type = otMarket;
    executed.Market = 1;
    executed.Digits = 4;
    executed.Symbol = "EURUSD";
    executed.Lots = 1;
    executed.Side = sdBuy;
    executed.Status = osExecuted;
    executed.ExecPrice = 10852;
    TIPString late;
    late.AddByte(MsgSyncOrders);
    AddOrderRecord(late, executed);
    Broker->Send(late);
    ASSERT_TRUE(WaitFor([] { return OrdManager->StatLast >= 0; }, WaitMs));
    QTest::qWait(50);
    EXPECT_EQ(ticket->Message->text(), message);
    EXPECT_EQ(ticket->windowTitle(), caption);
    EXPECT_TRUE(ticket->BtnSend->isEnabled());
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('|').toStdString();
}

// The ticket opens where it was closed, each time: the place the settings file keeps is given to the MDI
// window, not to the form inside it before there is one.
TEST_F(TradingLoopback, TheTicketOpensWhereItWasClosed)
{
    Station->resize(1000, 700);
    Station->show();
    const QPoint place(137, 61);
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        OpenOrderTicket(*Station, 2, 1, "EURUSD", 0, 0);
        TSetOrdForm* ticket = Ticket();
        ASSERT_TRUE(ticket);
        QApplication::processEvents();
        if (opening == 0)
            ticket->Frame()->move(place);
        else
            EXPECT_EQ(ticket->Frame()->pos(), place);
        QTest::mouseClick(ticket->BtnExit, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !Ticket(); }, WaitMs));
    }
    TIniFile ini(Home.File("KL_setup.ini"));
    EXPECT_EQ(ini.ReadInteger("OrtForm", "Top", 7), place.y());
    EXPECT_EQ(ini.ReadInteger("OrdForm", "Left", 7), place.x());
}

// A place at the ends of the number range, from a damaged settings file, would overflow the window's
// rectangle: the ticket opens inside the desktop instead.
TEST_F(TradingLoopback, ATicketPlaceOutOfEveryRangeOpensInsideTheDesktop)
{
    Station->resize(1000, 700);
    Station->show();
    auto* desktop = Station->findChild<QMdiArea*>();
    ASSERT_TRUE(desktop);
    for (const int edge : {2147483647, -2147483647 - 1}) {
        SCOPED_TRACE(edge);
        {
            TIniFile ini(Home.File("KL_setup.ini"));
            ini.WriteInteger("OrtForm", "Top", edge);
            ini.WriteInteger("OrdForm", "Left", edge);
        }
        OpenOrderTicket(*Station, 2, 1, "EURUSD", 0, 0);
        TSetOrdForm* ticket = Ticket();
        ASSERT_TRUE(ticket);
        QApplication::processEvents();
        EXPECT_TRUE(desktop->viewport()->rect().contains(ticket->Frame()->geometry()))
            << ticket->Frame()->x() << "," << ticket->Frame()->y();
        QTest::mouseClick(ticket->BtnExit, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !Ticket(); }, WaitMs));
    }
}

// The server's later record of an order is matched to its row by the first six printed characters of
// the price: 123.4589 is the order listed at 123.4567, whose row takes the new status in place.
TEST_F(TradingLoopback, AnOrdersLaterRecordUpdatesItsRowInPlace)
{
    auto* orders = Open<TActiveOrdForm>(wkActiveOrders);
    ASSERT_TRUE(orders);
    TOrder order;
    order.Id = 9001;
    order.Market = 1;
    order.Symbol = "USDJPY";
    order.Digits = 4;
    order.Lots = 1;
    order.Standard = true;
    order.Type = otLimit;
    order.Price = 1234567;
    order.Status = osActive;
    order.ActiveTime = TradingDay;
    const auto push = [this](const TOrder& record) {
        TIPString message;
        message.AddByte(MsgSyncOrders);
        AddOrderRecord(message, record);
        Broker->Send(message);
    };
    push(order);
    const TStringGrid* grid = orders->SGActiveOrd();
    ASSERT_TRUE(WaitFor([&] { return grid->Cell(0, 1) == QLatin1String("9001"); }, WaitMs));
    EXPECT_EQ(grid->Cell(7, 1), QStringLiteral("Active"));
    order.Price = 1234589;
    order.Status = osDeleted;
    order.FinalTime = TradingDay + 1.0 / 24;
    push(order);
    ASSERT_TRUE(WaitFor([&] { return grid->Cell(7, 1) == QLatin1String("Deleted"); }, WaitMs));
    EXPECT_EQ(grid->RowCount(), 2) << "one order, one row";
    EXPECT_EQ(grid->Cell(6, 1), QStringLiteral("123.4567"));
    EXPECT_EQ(OrdManager->ActiveLast, 0);
}

// An account without the FX trading service: its FX positions are listed and charted, but neither the
// offset order nor the offset OCO opens a ticket; a futures contract's closing order offers Market only
// while the contract's session allows trading.
class TradingLoopbackWithoutFx : public TradingLoopback
{
protected:
    AnsiString AccountServices(const AnsiString& services) const override
    {
        AnsiString granted = services;
        granted.replace("FXTrading;", "");
        return granted;
    }
    // A position the broker already holds, sent to the terminal as message 48.
    void HoldPosition(int id, unsigned char market, const AnsiString& symbol, int digits)
    {
        TWirePosition p;
        p.Id = id;
        p.Market = market;
        p.Symbol = symbol;
        p.Digits = digits;
        p.OpenPrice = QuoteManager->GetBid(market, symbol);
        p.OpenTime = BrokerTimeNow();
        TBrokerTrading* trading = TBrokerTrading::Of(*Broker);
        trading->Positions.append(p);
        Broker->Send(trading->PositionsMessage());
    }
};

TEST_F(TradingLoopbackWithoutFx, ServicesAndTradingHoursGateThePositionsActions)
{
    ASSERT_FALSE(Station->Session().HasService(sfFXTrading));
    HoldPosition(801, 1, "EURUSD", 4);
    auto* positions = Open<TOpenPosForm>(wkOpenPositions);
    ASSERT_TRUE(positions);
    ASSERT_TRUE(WaitFor([&] { return positions->Grid()->Cell(0, 1) == QLatin1String("EURUSD"); }, WaitMs));

    QTest::mouseDClick(positions->Grid()->viewport(), Qt::LeftButton, {}, RowCenter(positions->Grid(), 0));
    ClickToolButton(positions, positions->TBItem1);
    ClickToolButton(positions, positions->TBItem2);
    EXPECT_FALSE(Ticket()) << "no ticket without the FX trading service";
    ClickToolButton(positions, positions->TBItem3); // Open Graphic needs no trading service
    EXPECT_TRUE(Station->Forms().HasFormOfKind(wkChart));

    // Futures: on a Thursday evening ES trades in its overnight session, GC's overnight session does not
    // allow trading.
    HoldPosition(802, 3, "ES0305", 2);
    HoldPosition(803, 3, "GC0605", 1);
    auto listed = [&](const char* symbol) {
        for (int row = 1; row < positions->Grid()->RowCount(); ++row)
            if (positions->Grid()->Cell(0, row) == QLatin1String(symbol))
                return true;
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return PosManager->LastIndex == 2 && listed("ES0305") && listed("GC0605"); }, WaitMs));
    // The sessions are in the server's time: the server says Thursday 20:00 while the local clock reads
    // noon, when GC would trade.
    TManualClock clock;
    clock.NowValue = EncodeDateTime(2026, 12, 10, 12, 0, 0);
    SetAppClock(&clock);
    const TDateTime serverEvening = EncodeDateTime(2026, 12, 10, 20, 0, 0);
    TIPString serverClock;
    serverClock.AddByte(MsgServerClock);
    serverClock.AddDateTime(serverEvening);
    Broker->Send(serverClock);
    ASSERT_TRUE(WaitFor([&] { return std::abs(Station->Session().ServerTime - serverEvening) < 0.01; }, WaitMs));
    // The futures' session flags come after the login's tables; on a busy machine they may still be on
    // their way.
    ASSERT_TRUE(WaitFor([] { return QuoteManager->CanTrade("ES0305"); }, WaitMs))
        << "ES trades in its overnight session";
    auto closingTicket = [&](const char* symbol) -> TSetOrdForm* {
        // The row as the window shows it (under the title row): the store's order may be ahead of the
        // grid's last refill.
        for (int row = 1; row < positions->Grid()->RowCount(); ++row)
            if (positions->Grid()->Cell(0, row) == QLatin1String(symbol))
                // Not on the first column: when the first of these rows is the top one, a double-click where the
                // EURUSD one landed would be read by the test's mouse as a third click of that one.
                QTest::mouseDClick(positions->Grid()->viewport(), Qt::LeftButton, {},
                                   RowCenter(positions->Grid(), row - 1, 1));
        // The ticket is set up once the events of the double-click are through; a busy machine takes longer.
        const bool shown = WaitFor([&] {
            TSetOrdForm* t = Ticket();
            return t && t->SymbShow->text() == QLatin1String(symbol);
        }, WaitMs);
        return shown ? Ticket() : nullptr;
    };
    // Each ticket is judged once it has settled: a busy machine may deliver its set-up in steps.
    TSetOrdForm* ticket = closingTicket("ES0305");
    const bool esMarket = ticket && WaitFor([&] {
        return ticket->RBMarket->isEnabled() && ticket->RBMarket->isChecked() && ticket->BtnSend->isEnabled();
    }, WaitMs);
    ticket = closingTicket("GC0605");
    const bool gcNoMarket = ticket && WaitFor([&] {
        return !ticket->RBMarket->isEnabled() && !ticket->RBMarket->isChecked();
    }, WaitMs);
    SetAppClock(nullptr);
    ASSERT_TRUE(ticket);
    EXPECT_TRUE(esMarket) << "ES may be closed at the market";
    EXPECT_TRUE(gcNoMarket) << "GC outside its trading hours: no market order";
    EXPECT_EQ(ticket->CBOpenPosID->currentText(), QStringLiteral("803"));
    EXPECT_EQ(ticket->SymbShow->text(), QStringLiteral("GC0605"));
}

} // namespace
