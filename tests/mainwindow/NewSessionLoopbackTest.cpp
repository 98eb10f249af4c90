// A new session against the local test broker shows nothing of the last one: after an automatic
// reconnection, after Disconnect and Connect, and after a login with another account, the lists are empty
// until the server lists the new session's rows, the quote tables show the new tables' figures, the order
// ticket is a fresh one, the alarm editor waits for nothing, and what belongs to one account alone (the
// administrator conversation, the trade report, the browser's page, the server's alarms, the trader
// identity) goes when another account logs in.
#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "forms/WindowKind.h"
#include "mainwindow/ConnectInfoForm.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationAlarms.h"
#include "mainwindow/StationTradingHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/QuoteForm.h"
#include "market/SymbTable.h"
#include "newschat/ChatForm.h"
#include "newschat/SlimBrowserForm.h"
#include "forms/WebView.h"
#include "newschat/TraderChatManager.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerTrading.h"
#include "testbroker/TestBroker.h"
#include "trading/ActiveOrdForm.h"
#include "trading/AlarmManager.h"
#include "trading/ListGridForm.h"
#include "trading/OrdManager.h"
#include "trading/SetAlarmForm.h"
#include "trading/SetOrdForm.h"
#include "trading/TradeReportForm.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int WaitMs = 15000;

// A Wednesday noon: the scripted symbols trade.
const TDateTime TradingDay = EncodeDateTime(2026, 12, 9, 12, 0, 0);

void ClickRadio(QRadioButton* radio)
{
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

class NewSessionLoopback : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        TSetOrdForm::RealTimeTimer = false;
        ASSERT_TRUE(StartBroker());
        BrokerLogin(*Broker).Accounts.append({"other", "other123", TBrokerLogin::DemoAccount().Services});
        // Automatic reconnection on; the first server choice after a lost session is the broker too.
        const QByteArray p = QByteArray::number(Broker->Port());
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                                   "[Translator]\r\nInterfaceLanguage=0\r\n[User]\r\nLogin=demo\r\nLastConnectDemo=127.0.0.1:" + p +
                                       "\r\nAddress1=127.0.0.1\r\nPort3=:" + p +
                                       "\r\n[Settings]\r\nDemoAccount=1\r\nProxyType=0\r\nAutoReconnect=1\r\n"));
        Feed = std::make_unique<TBrokerQuoteFeed>(Broker.get());
        OpenStation([this](const QString& text, const QString&, int, int) {
            Boxes << text;
            return int(QMessageBox::Yes);
        });
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        Feed->Step(TradingDay);
    }
    void TearDown() override
    {
        Station.reset();
        Feed.reset();
        TBrokerStationTest::TearDown();
        TSetOrdForm::RealTimeTimer = true;
    }

    TSetOrdForm* Ticket() const { return qobject_cast<TSetOrdForm*>(Station->Forms().FirstForm(wkSetOrder)); }
    template <class Form>
    Form* Open(int kind)
    {
        Station->Forms().OpenForm(kind, true);
        return qobject_cast<Form*>(Station->Forms().FirstForm(kind));
    }
    bool WaitOnline()
    {
        return WaitFor([this] { return Station->Session().ConnectionState == csOnline && Station->Session().TickTimer.Enabled(); },
                       WaitMs);
    }
    bool WaitOffline()
    {
        return WaitFor([this] { return !Station->Session().IsSocketActive(); }, WaitMs);
    }
    // Connect with a login and password typed into the login dialog.
    bool LogInAs(const QString& login, const QString& password)
    {
        Station->Command("Connect")->trigger();
        QApplication::processEvents();
        if (!PasswordDlg || !PasswordDlg->isVisible())
            return false;
        PasswordDlg->Login->setText(login);
        PasswordDlg->Passw->clear();
        QTest::keyClicks(PasswordDlg->Passw, password);
        QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
        return WaitOnline();
    }
    // A resting limit order sent from the ticket; the ticket reports it active.
    int PlaceRestingLimit()
    {
        OpenOrderTicket(*Station, 2, 1, "EURUSD", 0, 0);
        TSetOrdForm* ticket = Ticket();
        if (!ticket)
            return 0;
        ClickRadio(ticket->RBStandard);
        ClickRadio(ticket->RBLimit);
        ticket->Price->setText(QStringLiteral("1.0500"));
        QTest::mouseClick(ticket->BtnSend, Qt::LeftButton);
        if (!WaitFor([&] { return ticket->Message->text().startsWith(QStringLiteral("Activated")); }, WaitMs))
            return 0;
        return ticket->FollowedId();
    }
    // The loader's ticks that ask for the settled trades, the order statistic and the account operations.
    void RunLoader()
    {
        for (int tick = 0; tick < 10; ++tick)
            Station->Session().LoadingTimerTimer();
    }

    // A quote table of one FX symbol with its bid, open on the desktop.
    TQuoteForm* OpenQuoteTable(const char* symbol)
    {
        TSymbTable* table = Station->SymbTables->Add();
        if (!table)
            return nullptr;
        TIPString rows, fields, settings;
        rows.AddInt(0);
        rows.AddByte(1);
        rows.AddString(symbol);
        fields.AddInt(1);
        for (const char* title : {"Symbol", "Bid"})
            fields.AddString(title);
        settings.AddString("Currencies");
        settings.AddByte(0);
        settings.AddCurr(0);
        settings.AddByte(0);
        table->Apply(rows, fields, settings);
        const int kind = wkQuoteTable + Station->SymbTables->LastIndex();
        return Station->OpenForm(kind, true) ? dynamic_cast<TQuoteForm*>(Station->Forms().FirstForm(kind)) : nullptr;
    }
    // The bid the login message's tables give a symbol, as a quote table shows it.
    static QString TableBid(const char* symbol)
    {
        for (const TBrokerSymbol& s : AllBrokerSymbols())
            if (s.Name == symbol)
                return AnsiToQt(CurrToFixed(s.Bid, s.Digits));
        return QString();
    }
    static QString BidCell(TQuoteForm* form)
    {
        return form->Model()->data(form->Model()->index(0, 1), Qt::DisplayRole).toString();
    }

    std::unique_ptr<TBrokerQuoteFeed> Feed;
    QStringList Boxes;
};

// Every way to a new session, each after a session that filled the windows.
TEST_F(NewSessionLoopback, EveryWindowStartsTheNewSessionWithNothingOfTheLastOne)
{
    struct TRow
    {
        const char* Name;
        bool OtherAccount;
        std::function<bool()> NewSession;
    };
    const TRow rows[] = {
        {"automatic reconnection", false, [this] {
             Broker->DropLink();
             if (!WaitFor([this] { return Station->Session().ReconnectTimer.Enabled(); }, WaitMs))
                 return false;
             Station->Session().ReconnectTimerTimer();
             return WaitOnline();
         }},
        {"Disconnect and Connect", false, [this] {
             Station->Command("Disconnect")->trigger();
             return WaitOffline() && LogInAs("demo", "demo123");
         }},
        {"another account", true, [this] {
             Station->Command("Disconnect")->trigger();
             return WaitOffline() && LogInAs("other", "other123");
         }},
    };
    auto* orders = Open<TActiveOrdForm>(wkActiveOrders);
    auto* trades = Open<TListGridForm>(wkTrades);
    auto* operations = Open<TListGridForm>(wkAccountOps);
    auto* report = Open<TTradeReportForm>(wkTradeReport);
    auto* statistic = Open<TListGridForm>(wkOrderStats);
    auto* browser = Open<TSlimBrowserForm>(wkBrowser);
    TQuoteForm* quotes = OpenQuoteTable("USDJPY");
    ASSERT_TRUE(orders && trades && operations && statistic && report && browser && quotes);
    // A page of the account's own, as its trader card or profile is shown.
    ASSERT_TRUE(WriteFileWhole(Home.File("card.html"), "<html><body>Card of the account</body></html>"));
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // The last session: an order the ticket followed, listed and selected with its times; the lists of
        // the loader; an administrator line; a report; a server alarm; an alarm editor waiting for its answer.
        Feed->Step(TradingDay);
        ASSERT_TRUE(WaitFor([&] { return !BidCell(quotes).isEmpty() && BidCell(quotes) != TableBid("USDJPY"); }, WaitMs));
        const int id = PlaceRestingLimit();
        ASSERT_NE(id, 0);
        TSetOrdForm* ticket = Ticket();
        ASSERT_EQ(ticket->windowTitle(), QStringLiteral("Order's ticket. ID# %1").arg(id));
        ASSERT_TRUE(WaitFor([&] { return orders->SGActiveOrd()->Cell(0, 1) == QString::number(id); }, WaitMs));
        orders->SGActiveOrd()->SetRow(1);
        ASSERT_TRUE(orders->StatusText(0).startsWith(QStringLiteral("Act: ")));
        ASSERT_TRUE(orders->TBItem4->isEnabled());
        // Filled, the order reaches the statistic too.
        ASSERT_TRUE(TBrokerTrading::Of(*Broker)->FillOrder(id));
        RunLoader();
        ASSERT_TRUE(WaitFor([&] {
            return !trades->Grid()->Cell(0, 1).isEmpty() && !operations->Grid()->Cell(0, 1).isEmpty() &&
                   !statistic->Grid()->Cell(0, 1).isEmpty();
        }, WaitMs));
        browser->NavigateTo(QtToAnsi(Home.File("card.html")), AnsiString());
        ASSERT_TRUE(browser->WebView()->PageText().contains(QStringLiteral("Card of the account")));
        // The loader's tick 6 joined the traders' chat: the identity and the list of traders came.
        ASSERT_TRUE(WaitFor([] { return TraderChatManager->Nick == "demo" && TraderChatManager->LoginLast >= 0; }, WaitMs));
        Broker->Send(DeskLine(MsgAdminChat, "Hello from the desk"));
        ASSERT_TRUE(WaitFor([] { return CurrentChatForm && !CurrentChatForm->DialogWin()->toPlainText().isEmpty(); }, WaitMs));
        report->BtnLoad->click();
        ASSERT_TRUE(WaitFor([&] { return !report->ReportHtml.isEmpty(); }, WaitMs));
        TIPString alarms;
        alarms.AddByte(MsgSyncAlarms);
        alarms.AddInt(77);
        alarms.AddByte(1); // e-mail
        alarms.AddByte(1);
        alarms.AddString("EURUSD");
        alarms.AddByte(0);
        alarms.AddCurr(12000);
        alarms.AddByte(1);
        Broker->Send(alarms);
        ASSERT_TRUE(WaitFor([] { return AlarmManager->LastIndex == 0 && AlarmManager->Items[0].Id == 77; }, WaitMs));
        TSetAlarmForm* editor = AlarmEditor(*Station);
        editor->Setup(1, 0);
        editor->Timer1Timer(); // "no answer yet"
        const QString waiting = editor->Message->text();
        ASSERT_FALSE(waiting.isEmpty());
        editor->show();

        ASSERT_TRUE(row.NewSession());

        // The active orders: the header, one empty row, no command, no times of an order that is gone.
        EXPECT_EQ(orders->SGActiveOrd()->RowCount(), 2);
        for (int c = 0; c <= orders->LastCol; ++c)
            EXPECT_EQ(orders->SGActiveOrd()->Cell(c, 1), QString()) << c;
        for (QAction* command : {orders->TBItem3, orders->TBItem1, orders->TBItem4, orders->TBItem7, orders->TBItem8,
                                 orders->Setifdone1, orders->CancelOrder1, orders->ReplaceOrder1})
            EXPECT_FALSE(command->isEnabled()) << command->text().toStdString();
        for (int panel = 0; panel < 3; ++panel)
            EXPECT_EQ(orders->StatusText(panel), QString()) << panel;
        for (TListGridForm* list : {trades, operations, statistic}) {
            EXPECT_EQ(list->Grid()->RowCount(), 2) << list->windowTitle().toStdString();
            EXPECT_EQ(list->Grid()->Cell(0, 1), QString()) << list->windowTitle().toStdString();
        }
        // The quote table shows the new session's figures until its quotes come.
        EXPECT_EQ(BidCell(quotes), TableBid("USDJPY"));
        // A fresh ticket: no order id, no answer, ready to send a new order.
        ASSERT_EQ(Ticket(), ticket);
        EXPECT_EQ(ticket->windowTitle(), QStringLiteral("Order's ticket"));
        EXPECT_EQ(ticket->Message->text(), QString());
        EXPECT_EQ(ticket->EditOrderId, 0);
        EXPECT_FALSE(ticket->AwaitingReply);
        EXPECT_TRUE(ticket->BtnSend->isEnabled());
        EXPECT_EQ(ticket->CBOrdID->currentText(), QStringLiteral("-"));
        EXPECT_EQ(ticket->CBOrdID->count(), 1);
        // The editor no longer says it waits for an answer of the last session.
        EXPECT_EQ(editor->Message->text(), QString());
        EXPECT_EQ(editor->isVisible(), !row.OtherAccount) << "the editor of the last account's alarm";
        EXPECT_EQ(AlarmManager->LastIndex, row.OtherAccount ? -1 : 0);
        // What belongs to the account alone stays with it.
        EXPECT_EQ(CurrentChatForm->DialogWin()->toPlainText().isEmpty(), row.OtherAccount);
        EXPECT_EQ(report->ReportHtml.isEmpty(), row.OtherAccount);
        EXPECT_EQ(report->BtnSave->isEnabled(), !row.OtherAccount);
        EXPECT_EQ(browser->WebView()->PageText().isEmpty(), row.OtherAccount);
        EXPECT_EQ(TraderChatManager->Nick.isEmpty(), row.OtherAccount);
        EXPECT_EQ(TraderChatManager->WebPassword.isEmpty(), row.OtherAccount);
        EXPECT_EQ(TraderChatManager->LoginLast, -1) << "the list of traders of the last session";
        EXPECT_FALSE(ConnectInfoForm && ConnectInfoForm->isVisible());
        editor->hide();
    }
}

} // namespace
