// Trading from the screen over loopback: the terminal logs in to the local test broker, a quote table's
// ask cell opens the ticket, a click on Send puts message 40 on the wire, the broker's answer turns the
// ticket to "Executed", the order shows in the active orders window and the position in the open
// positions window with its profit moving with the quotes; a resting order is cancelled with message 45.
#include "connection/Session.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/StationQuoteTables.h"
#include "mainwindow/QuoteStation.h"
#include "connection/SessionTimer.h"
#include "mainwindow/StationTradingHost.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerTrading.h"
#include "testbroker/TestBroker.h"
#include "trading/ActiveOrdForm.h"
#include "trading/OpenPosForm.h"
#include "trading/OrderTicket.h"
#include "trading/SetOrdForm.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A radio button takes a click on its indicator, not anywhere in its (stretched) width.
void ClickRadio(QRadioButton* radio)
{
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

constexpr int WaitMs = 15000;

class TradingLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSessionTimer::RealTime = false;
        TSetOrdForm::RealTimeTimer = false;
        ASSERT_TRUE(Broker.Listen(0));
        BrokerLogin(Broker).Accounts.append(TBrokerLogin::DemoAccount());
        Feed = std::make_unique<TBrokerQuoteFeed>(&Broker);
        const QByteArray port = QByteArray::number(Broker.Port());
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                                   "[Translator]\r\nInterfaceLanguage=0\r\n[User]\r\nLogin=demo\r\nLastConnectDemo=127.0.0.1:" +
                                       port + "\r\n[Settings]\r\nDemoAccount=1\r\nAutoReconnect=0\r\nProxyType=0\r\n"));
        Station = std::make_unique<TQuoteStation>(Home.Path());
        Station->MessageBoxHook = [this](const QString& text, const QString&, int, int) {
            Boxes << text;
            return int(QMessageBox::Yes);
        };
        Station->FormShow();
        auto* connect = Station->findChild<QAction*>(QStringLiteral("Connect"));
        ASSERT_TRUE(connect);
        connect->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(PasswordDlg);
        PasswordDlg->Passw->setText(QStringLiteral("demo123"));
        QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([this] { return Station->Session().ConnectionState == csOnline; }, WaitMs));
        Feed->Step(BrokerTimeNow());
    }
    void TearDown() override
    {
        Station.reset();
        Feed.reset();
        TSessionTimer::RealTime = true;
        TSetOrdForm::RealTimeTimer = true;
    }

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
        return QTest::qWaitFor([&] { return Ticket() && Ticket()->Message->text().startsWith(text); }, WaitMs);
    }

    TTempHome Home;
    TTestBroker Broker;
    std::unique_ptr<TBrokerQuoteFeed> Feed;
    std::unique_ptr<TQuoteStation> Station;
    QStringList Boxes;
};

TEST_F(TradingLoopback, MarketBuyFromTheAskCellIsExecutedListedAndValued)
{
    // The quote table's ask cell: a market buy of EURUSD, one lot.
    OpenOrderTicket(*Station, 2, 1, "EURUSD", 0, 0);
    TSetOrdForm* ticket = Ticket();
    ASSERT_TRUE(ticket);
    EXPECT_TRUE(ticket->RBMarket->isChecked());
    EXPECT_TRUE(ticket->RBBuy->isChecked());
    ClickRadio(ticket->RBStandard);
    QTest::mouseClick(ticket->BtnSend, Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !Broker.ReceivedWithCode(40).isEmpty(); }, WaitMs));
    TTicketFields f;
    f.Symbol = "EURUSD";
    f.SizeClass = 1;
    f.Side = 0;
    f.Type = 0;
    TIPString body;
    ASSERT_EQ(BuildOrderBody(f, "demo", body), TTicketError::None);
    EXPECT_EQ(Broker.ReceivedWithCode(40).last().Body.Body().toHex().toStdString(),
              NewOrderMessage(body).Body().toHex().toStdString());

    ASSERT_TRUE(WaitForMessage(QStringLiteral("Executed by price")));
    EXPECT_TRUE(ticket->BtnSend->isEnabled());
    EXPECT_FALSE(ticket->SendTimerEnabled());

    auto* orders = Open<TActiveOrdForm>(wkActiveOrders);
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->SGActiveOrd()->Cell(3, 1), QStringLiteral("EURUSD"));
    EXPECT_EQ(orders->SGActiveOrd()->Cell(7, 1), QStringLiteral("Executed"));

    auto* positions = Open<TOpenPosForm>(wkOpenPositions);
    ASSERT_TRUE(positions);
    ASSERT_TRUE(QTest::qWaitFor([&] { return positions->Grid()->Cell(0, 1) == QLatin1String("EURUSD"); }, WaitMs));
    const QString profit = positions->Grid()->Cell(9, 1);
    for (int step = 0; step < 3 && positions->Grid()->Cell(9, 1) == profit; ++step) {
        Feed->Step(BrokerTimeNow());
        (void)QTest::qWaitFor([&] { return positions->Grid()->Cell(9, 1) != profit; }, 2000);
    }
    EXPECT_NE(positions->Grid()->Cell(9, 1), profit) << "the profit follows the quotes";
}

TEST_F(TradingLoopback, QuoteTableBidCellOpensAMarketSellTicket)
{
    TStationQuoteTableHost tables(Station.get());
    tables.SetupOrder(2, 1, "EURUSD", 1);
    TSetOrdForm* ticket = Ticket();
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->SymbShow->text(), QStringLiteral("EURUSD"));
    EXPECT_TRUE(ticket->RBMarket->isChecked());
    EXPECT_TRUE(ticket->RBSell->isChecked());
    EXPECT_FALSE(ticket->Price->text().isEmpty());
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Broker.ReceivedWithCode(45).isEmpty(); }, WaitMs));
    EXPECT_EQ(Broker.ReceivedWithCode(45).last().Body.Body(), CancelOrderMessage("demo", id).Body());
    ASSERT_TRUE(QTest::qWaitFor([&] { return orders->SGActiveOrd()->Cell(7, 1) == QLatin1String("Deleted"); }, WaitMs));
}

} // namespace
