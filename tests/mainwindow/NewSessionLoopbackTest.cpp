// A new session against the local test broker shows nothing of the last one: after an automatic
// reconnection, after Disconnect and Connect, and after a login with another account (another login, or the
// same login on another server), the lists are empty until the server lists the new session's rows, the
// quote tables show the new tables' figures, the order ticket drops the order it sent, the alarm editor
// waits for nothing, and what belongs to one account alone (the administrator conversation, the trade
// report, the browser's page, the server's alarms and alarm contacts, the trader identity) goes when another
// account logs in. What the user is typing (an order not yet sent, a chat line, the entries of the
// dialogs) stays. Whatever offers symbols to choose offers those of the session's tables. The chat windows,
// in English and in Russian, list the new session's traders and show each line once; the option tables
// show the new session's tables; the trading lists show the orders, positions and balance of the account
// logged in, and none of another's.
#include "charts/ChartDialogs.h"
#include "charts/GraphSymbolAdderForm.h"
#include "charts/HistorySubscriberForm.h"
#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "forms/WebView.h"
#include "forms/WindowKind.h"
#include "mainwindow/ConnectInfoForm.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/SettingsDlg.h"
#include "mainwindow/StationAlarms.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/StationOptions.h"
#include "mainwindow/StationTraderChat.h"
#include "mainwindow/StationTradingHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/HolydaysEditForm.h"
#include "market/HolydaysForm.h"
#include "market/OptRequestForm.h"
#include "market/OptionForm.h"
#include "market/OptionManager.h"
#include "market/QuoteForm.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "market/SymbTableEditForm.h"
#include "market/SymbolTreeForm.h"
#include "newschat/ChatForm.h"
#include "newschat/SlimBrowserForm.h"
#include "newschat/TraderChatForm.h"
#include "newschat/TraderChatManager.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "platform/TradeFormat.h"
#include "testbroker/BrokerAlarms.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerOptions.h"
#include "testbroker/BrokerTraderChat.h"
#include "testbroker/BrokerTrading.h"
#include "testbroker/TestBroker.h"
#include "trading/ActiveOrdForm.h"
#include "trading/AlarmManager.h"
#include "trading/ListGridForm.h"
#include "trading/OpenPosForm.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"
#include "trading/SetAlarmForm.h"
#include "trading/SetOrdForm.h"
#include "trading/TradeReportForm.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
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
                                   "[Translator]\r\nInterfaceLanguage=" + QByteArray::number(Language) + "\r\n[User]\r\nLogin=demo\r\nLastConnectDemo=127.0.0.1:" + p +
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
    // Connect with a login and password typed into the login dialog, to the server it offers or another.
    bool LogInAs(const QString& login, const QString& password, const QString& server = QString())
    {
        Station->Command("Connect")->trigger();
        QApplication::processEvents();
        if (!PasswordDlg || !PasswordDlg->isVisible())
            return false;
        if (!server.isEmpty())
            PasswordDlg->IPAddr->setText(server);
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
        const QString activated = Language == 1 ? QStringLiteral("Активирован") : QStringLiteral("Activated");
        if (!WaitFor([&] { return ticket->Message->text().startsWith(activated); }, WaitMs))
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

// Every way to a new session, each after a session that filled the windows. An account is a login on a
// server: the same login on a server of another address is another account.
TEST_F(NewSessionLoopback, EveryWindowStartsTheNewSessionWithNothingOfTheLastOne)
{
    // The second server serves the same login; it sends no alarm contacts of its own, so that those of the
    // first would show.
    TTestBroker second;
    ASSERT_TRUE(second.Listen(0));
    BrokerLogin(second).Accounts.append({"other", "other123", TBrokerLogin::DemoAccount().Services});
    second.SendAfterLogin = false;
    const QString secondServer = QStringLiteral("127.0.0.1:%1").arg(second.Port());
    TBrokerAlarms::Of(*Broker)->Email = "desk@first.example";
    struct TRow
    {
        const char* Name;
        bool OtherAccount;
        const char* Contacts; // the alarm e-mail after the new session
        std::function<bool()> NewSession;
    };
    const TRow rows[] = {
        {"automatic reconnection", false, "desk@first.example", [this] {
             Broker->DropLink();
             if (!WaitFor([this] { return Station->Session().ReconnectTimer.Enabled(); }, WaitMs))
                 return false;
             Station->Session().ReconnectTimerTimer();
             return WaitOnline();
         }},
        {"Disconnect and Connect", false, "desk@first.example", [this] {
             Station->Command("Disconnect")->trigger();
             return WaitOffline() && LogInAs("demo", "demo123");
         }},
        {"another account", true, "desk@first.example", [this] {
             Station->Command("Disconnect")->trigger();
             return WaitOffline() && LogInAs("other", "other123");
         }},
        {"the same login on another server", true, "", [&] {
             Station->Command("Disconnect")->trigger();
             return WaitOffline() && LogInAs("other", "other123", secondServer);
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
        ASSERT_TRUE(WaitFor([this] {
            return TraderChatManager->Nick == Station->Session().UserName && TraderChatManager->LoginLast >= 0;
        }, WaitMs));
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
        EXPECT_EQ(Station->Session().AlarmEmail, AnsiString(row.Contacts));
        EXPECT_FALSE(ConnectInfoForm && ConnectInfoForm->isVisible());
        editor->hide();
    }
}

QStringList ListTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

void SelectIn(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found.first());
    found.first()->setSelected(true);
}

// Types an order into the ticket as a user does: the lot size, the type and the side clicked, the price
// typed, the lots stepped up.
void TypeOrder(TSetOrdForm* ticket)
{
    ClickRadio(ticket->RBStandard);
    ClickRadio(ticket->RBLimit);
    ClickRadio(ticket->RBSell);
    ticket->Price->clear();
    QTest::keyClicks(ticket->Price, QStringLiteral("1.0900"));
    ticket->UpDown1->setValue(4);
}

// The order ticket at a new session keeps what the user is typing for an order not yet sent and drops what
// belonged to the last session: the caption and answer of an order sent, a send still waiting, and with
// another account a listed order to change and a position to close.
TEST_F(NewSessionLoopback, TheTicketKeepsTheOrderBeingTypedAndDropsTheLastSessions)
{
    Station->show();
    TQuoteForm* quotes = OpenQuoteTable("EURUSD");
    ASSERT_TRUE(quotes);
    auto* orders = Open<TActiveOrdForm>(wkActiveOrders);
    ASSERT_TRUE(orders);
    bool asOther = false;
    auto reconnect = [this] {
        if (Station->Session().ConnectionState == csOnline)
            Broker->DropLink();
        if (!WaitFor([this] { return Station->Session().ReconnectTimer.Enabled(); }, WaitMs))
            return false;
        Station->Session().ReconnectTimerTimer();
        return WaitOnline();
    };
    auto otherAccount = [&] {
        Station->Command("Disconnect")->trigger();
        asOther = !asOther;
        return WaitOffline() && (asOther ? LogInAs("other", "other123") : LogInAs("demo", "demo123"));
    };
    // A double-click on EURUSD's ask, as the user opens a ticket.
    auto openFromAsk = [&] {
        Feed->Step(TradingDay);
        QTableView* cells = quotes->Grid();
        const QPoint ask = cells->visualRect(quotes->Model()->index(0, 2)).center();
        QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, ask);
        QTest::mouseDClick(cells->viewport(), Qt::LeftButton, {}, ask);
        return Ticket();
    };
    // A resting order of the account, listed and chosen for a change in the active orders window.
    auto changeListedOrder = [&] {
        const int id = PlaceRestingLimit();
        if (id == 0 || !WaitFor([&] { return orders->SGActiveOrd()->Cell(0, 1) == QString::number(id); }, WaitMs))
            return;
        orders->SGActiveOrd()->SetRow(1);
        orders->ReplaceOrder1->trigger();
        TypeOrder(Ticket());
    };
    // The account's open position, closed from the ticket as the open positions window sets it up.
    auto closePosition = [&] {
        if (PosManager->LastIndex < 0) {
            const int id = PlaceRestingLimit();
            if (id == 0 || !TBrokerTrading::Of(*Broker)->FillOrder(id) ||
                !WaitFor([] { return PosManager->LastIndex >= 0; }, WaitMs))
                return;
        }
        const TPosManager::TPosBuf& p = PosManager->Items[0];
        Ticket()->SetupOrder(3, p.Market, p.Symbol, p.Side == 0 ? 1 : 0, p.Lots, p.Standard, p.Id, 0);
        TypeOrder(Ticket());
    };
    struct TRow
    {
        const char* Name;
        std::function<void()> Prepare;
        std::function<bool()> NewSession;
        bool Kept;           // the order typed stays, else the entry is blank
        bool KeepsCaption;   // the caption of a change of a listed order stays
        bool KeepsPosition;  // the position to close stays chosen
    };
    const TRow rows[] = {
        {"an order typed", [&] { TypeOrder(openFromAsk()); }, reconnect, true, false, false},
        {"an order typed after an answered one", [&] {
             ASSERT_NE(PlaceRestingLimit(), 0);
             TypeOrder(Ticket());
         }, reconnect, true, false, false},
        {"an order sent as the link fell", [&] {
             TypeOrder(openFromAsk());
             Broker->DropLink();
             ASSERT_TRUE(WaitOffline());
             QTest::mouseClick(Ticket()->BtnSend, Qt::LeftButton);
             ASSERT_TRUE(Ticket()->AwaitingReply);
         }, reconnect, false, false, false},
        {"a change of a listed order", changeListedOrder, reconnect, true, true, false},
        {"a change of a listed order, another account", changeListedOrder, otherAccount, false, false, false},
        {"the close of a position", closePosition, reconnect, true, false, true},
        {"the close of a position, another account", closePosition, otherAccount, false, false, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        row.Prepare();
        if (HasFatalFailure())
            return;
        TSetOrdForm* ticket = Ticket();
        ASSERT_TRUE(ticket);
        const QString caption = ticket->windowTitle();
        const QString position = ticket->CBOpenPosID->currentText();
        if (row.KeepsCaption) {
            ASSERT_TRUE(caption.startsWith(QStringLiteral("Replacing of order ID#"))) << caption.toStdString();
        }
        if (row.KeepsPosition) {
            ASSERT_NE(position, QStringLiteral("-"));
        }

        ASSERT_TRUE(row.NewSession());
        // The new session's positions (message 48) are listed before the ticket is read.
        ASSERT_TRUE(WaitFor([this] { return PosManager->LastIndex >= 0 || TBrokerTrading::Of(*Broker)->Positions.isEmpty(); },
                            WaitMs));
        QApplication::processEvents();

        ASSERT_EQ(Ticket(), ticket);
        EXPECT_EQ(ticket->windowTitle(), row.KeepsCaption ? caption : QStringLiteral("Order's ticket"));
        EXPECT_EQ(ticket->Message->text(), QString());
        EXPECT_FALSE(ticket->AwaitingReply);
        EXPECT_FALSE(ticket->SendTimerEnabled());
        EXPECT_TRUE(ticket->BtnSend->isEnabled());
        EXPECT_TRUE(ticket->Panel1->isEnabled());
        EXPECT_EQ(ticket->SymbShow->text(), QStringLiteral("EURUSD"));
        EXPECT_EQ(ticket->RBLimit->isChecked(), row.Kept);
        EXPECT_EQ(ticket->RBSell->isChecked(), row.Kept);
        EXPECT_EQ(ticket->Price->text(), row.Kept ? QStringLiteral("1.0900") : QString());
        EXPECT_EQ(ticket->Lots->text(), row.Kept ? QStringLiteral("4") : QStringLiteral("1"));
        EXPECT_EQ(ticket->EditOrderId != 0, row.KeepsCaption);
        EXPECT_EQ(ticket->CBOpenPosID->currentText(), row.KeepsPosition ? position : QStringLiteral("-"));
    }
}

// Whatever the user is typing in the other windows outlives every way to a new session: each window is
// open with its entry typed while the link drops and the session comes back, over Disconnect and Connect,
// and over a login with another account (where the line typed to the last account's desk goes with its
// conversation).
TEST_F(NewSessionLoopback, WhatTheUserTypesInTheOtherWindowsOutlivesEveryWayToANewSession)
{
    Station->ShowDialogHook = [](QDialog* dialog) { dialog->show(); };
    TQuoteForm* quotes = OpenQuoteTable("USDJPY");
    ASSERT_TRUE(quotes);
    ASSERT_TRUE(WaitFor([] { return QuoteManager->HasOptions("ES0305"); }, WaitMs));
    TSession& session = Station->Session();
    session.LoadingTimer.Tag = 6; // the loader's step that joins the traders' chat
    session.LoadingTimerTimer();
    ASSERT_TRUE(WaitFor([] { return TraderChatManager->Nick == "demo"; }, WaitMs));
    auto typeInto = [](QWidget* box, const QString& text) {
        box->setFocus();
        QTest::keyClicks(box, text);
    };
    struct TEntry
    {
        const char* Window;
        std::function<void()> Type;
        std::function<QString()> Read;
        QString Typed;
    };
    TOptRequestForm* request = nullptr;
    TSymbTableEditForm* watchList = nullptr;
    const std::vector<TEntry> entries = {
        {"administrator chat", [&] {
             Broker->Send(DeskLine(MsgAdminChat, "Hello from the desk"));
             ASSERT_TRUE(WaitFor([] { return CurrentChatForm && CurrentChatForm->isVisible(); }, WaitMs));
             typeInto(CurrentChatForm->EditWin(), QStringLiteral("a question for the desk"));
         }, [] { return CurrentChatForm->EditWin()->toPlainText(); }, QStringLiteral("a question for the desk")},
        {"traders' chat", [&] {
             Station->Command("ChatItem")->trigger();
             ASSERT_TRUE(Station->TraderChat().Window());
             typeInto(Station->TraderChat().Window()->Memo(), QStringLiteral("hello traders"));
         }, [&] { return Station->TraderChat().Window()->Memo()->toPlainText(); }, QStringLiteral("hello traders")},
        {"option request", [&] {
             Station->Command("Bysymbol1")->trigger();
             request = Station->findChild<TOptRequestForm*>();
             ASSERT_TRUE(request && request->isVisible());
             ASSERT_GE(request->CBSymb->count(), 1);
             request->CBSymb->setCurrentIndex(request->CBSymb->count() - 1);
         }, [&] { return request->CBSymb->currentText() + QLatin1Char('|') + request->TableSize->text(); }, QString()},
        {"alarm editor", [&] {
             TSetAlarmForm* editor = AlarmEditor(*Station);
             editor->Setup(0, 0);
             editor->show();
             typeInto(editor->Price, QStringLiteral("1.2345"));
         }, [&] { return AlarmEditor(*Station)->Price->text(); }, QStringLiteral("1.2345")},
        {"holiday editor", [&] {
             THolydaysForm* calendar = HolidayCalendar(*Station);
             calendar->show();
             calendar->BtnNewClick();
             ASSERT_TRUE(calendar->Editor()->isVisible());
             typeInto(calendar->Editor()->Holyday, QStringLiteral("Founders Day"));
         }, [&] { return HolidayCalendar(*Station)->Editor()->Holyday->text(); }, QStringLiteral("Founders Day")},
        {"watch-list editor", [&] {
             Station->EditQuoteTable(quotes->Tag);
             watchList = Station->findChild<TSymbTableEditForm*>(QString(), Qt::FindDirectChildrenOnly);
             ASSERT_TRUE(watchList && watchList->isVisible());
             watchList->SymbTableCaption->selectAll();
             typeInto(watchList->SymbTableCaption, QStringLiteral("My majors"));
             SelectIn(watchList->MarketList(1), "EURUSD");
             watchList->AddSymbols();
         }, [&] { return watchList->SymbTableCaption->text() + QLatin1Char('|') + ListTexts(watchList->LBSymb).join(QLatin1Char(',')); },
         QStringLiteral("My majors|FX_USDJPY,FX_EURUSD")},
        {"settings", [&] {
             Station->Command("Settings1")->trigger();
             ASSERT_TRUE(SettingsForm && SettingsForm->isVisible());
             SettingsForm->Servers[0]->selectAll();
             typeInto(SettingsForm->Servers[0], QStringLiteral("quotes9.example.com"));
         }, [] { return SettingsForm->Servers[0]->text(); }, QStringLiteral("quotes9.example.com")},
    };
    std::vector<QString> typed;
    for (const TEntry& entry : entries) {
        SCOPED_TRACE(entry.Window);
        entry.Type();
        if (HasFatalFailure())
            return;
        typed.push_back(entry.Typed.isEmpty() ? entry.Read() : entry.Typed);
        ASSERT_EQ(entry.Read(), typed.back());
    }

    struct TWay
    {
        const char* Name;
        std::function<bool()> NewSession;
        const char* Nick;
    };
    const TWay ways[] = {
        {"automatic reconnection", [&] {
             Broker->DropLink();
             return WaitFor([&] { return session.ReconnectTimer.Enabled(); }, WaitMs) &&
                    (session.ReconnectTimerTimer(), WaitOnline());
         }, "demo"},
        {"Disconnect and Connect", [this] {
             Station->Command("Disconnect")->trigger();
             return WaitOffline() && LogInAs("demo", "demo123");
         }, "demo"},
        {"another account", [this] {
             Station->Command("Disconnect")->trigger();
             return WaitOffline() && LogInAs("other", "other123");
         }, "other"},
    };
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.Name);
        ASSERT_TRUE(way.NewSession());
        // The new session's own messages (the tables, the options, the loader's lists) are in.
        session.LoadingTimer.Tag = 6;
        session.LoadingTimerTimer();
        ASSERT_TRUE(WaitFor([&] {
            return QuoteManager->HasOptions("ES0305") && TraderChatManager->Nick == way.Nick && TraderChatManager->LoginLast >= 0;
        }, WaitMs));
        QApplication::processEvents();

        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(entries[i].Window);
            const bool deskLine = i == 0;
            EXPECT_EQ(entries[i].Read(), deskLine && QByteArray(way.Nick) == "other" ? QString() : typed[i]);
        }
    }
    SettingsForm->reject();
    watchList->hide();
    HolidayCalendar(*Station)->Editor()->hide();
    HolidayCalendar(*Station)->hide();
    AlarmEditor(*Station)->hide();
    request->hide();
}

// The top nodes of a symbol tree, and the symbols below one of them.
QStringList TreeTops(const QTreeWidget* tree)
{
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    return tops;
}

void CollectLeaves(const QTreeWidgetItem* node, QStringList& leaves)
{
    if (node->childCount() == 0)
        leaves << node->text(0);
    for (int i = 0; i < node->childCount(); ++i)
        CollectLeaves(node->child(i), leaves);
}

QStringList TreeSymbols(const QTreeWidget* tree, const QString& top)
{
    QStringList leaves;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == top)
            for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
                CollectLeaves(tree->topLevelItem(i)->child(j), leaves);
    return leaves;
}

// The nodes right below a top node (the docked tree's symbol nodes hold their periods).
QStringList TopChildren(const QTreeWidget* tree, const QString& top)
{
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == top)
            for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
                names << tree->topLevelItem(i)->child(j)->text(0);
    return names;
}

// Picks a symbol in a tree as a click on its node does.
void PickInTree(QTreeWidget* tree, const QString& top, const QString& symbol)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(symbol, Qt::MatchExactly | Qt::MatchRecursive);
    for (QTreeWidgetItem* node : found) {
        const QTreeWidgetItem* root = node;
        while (root->parent())
            root = root->parent();
        if (root->text(0) == top) {
            tree->setCurrentItem(node);
            return;
        }
    }
    ADD_FAILURE() << "no " << symbol.toStdString() << " below " << top.toStdString();
}

QString TreeChoice(const QTreeWidget* tree)
{
    return tree->currentItem() ? tree->currentItem()->text(0) : QString();
}

// The order ticket's and the alarm editor's symbol trees follow the session's tables: a login with another
// account offers its markets and symbols; a symbol chosen stays chosen where the new tables have it and is
// dropped where they do not; new tables from the server mid-session are offered at once.
TEST_F(NewSessionLoopback, TheSymbolTreesOfferTheTablesOfTheSession)
{
    // The other account is served FX alone, with a symbol the demo account does not have.
    QList<TBrokerSymbol> fx;
    for (const TBrokerSymbol& s : AllBrokerSymbols())
        if (s.Market == 1 && s.Name != "USDJPY")
            fx.append(s);
    ASSERT_EQ(fx.size(), 2);
    TBrokerSymbol aud = fx.first();
    aud.Name = "AUDUSD";
    aud.FileName = "AUDUSD";
    aud.Id = 9;
    BrokerLogin(*Broker).AccountSymbols.insert("other", fx + QList<TBrokerSymbol>{aud});

    Station->show(); // the ticket builds its tree when it is first shown
    OpenOrderTicket(*Station, 0, 1, "", 0, 0);
    TSetOrdForm* ticket = Ticket();
    ASSERT_TRUE(ticket);
    ASSERT_TRUE(ticket->TreeBuilt);
    TSetAlarmForm* editor = AlarmEditor(*Station);
    editor->Setup(0, 0);
    editor->show();
    ASSERT_TRUE(TreeSymbols(ticket->TreeView1, "CFD").contains("IBM"));
    ASSERT_TRUE(TreeSymbols(editor->TreeView1, "FX").contains("USDJPY"));

    // Symbols the other account lacks: gone from the trees and from the ticket and the editor.
    PickInTree(ticket->TreeView1, "CFD", "IBM");
    PickInTree(editor->TreeView1, "FX", "USDJPY");
    ASSERT_EQ(ticket->SymbShow->text(), QStringLiteral("IBM"));
    ASSERT_EQ(editor->CBSymb->text(), QStringLiteral("USDJPY"));
    Station->Command("Disconnect")->trigger();
    ASSERT_TRUE(WaitOffline() && LogInAs("other", "other123"));
    EXPECT_EQ(TreeTops(ticket->TreeView1), QStringList {"FX"});
    EXPECT_EQ(TreeSymbols(ticket->TreeView1, "FX"), QStringList({"AUDUSD", "EURUSD", "GDUSD"}));
    EXPECT_EQ(TreeTops(editor->TreeView1), QStringList {"FX"});
    EXPECT_EQ(TreeSymbols(editor->TreeView1, "FX"), QStringList({"AUDUSD", "EURUSD", "GDUSD"}));
    EXPECT_EQ(ticket->SymbShow->text(), QString());
    EXPECT_EQ(ticket->CBSymb->currentText(), QString());
    EXPECT_EQ(TreeChoice(ticket->TreeView1), QString());
    EXPECT_EQ(editor->CBSymb->text(), QString());
    EXPECT_EQ(TreeChoice(editor->TreeView1), QString());

    // A symbol both accounts have stays chosen, in the trees of the demo account's tables.
    PickInTree(ticket->TreeView1, "FX", "EURUSD");
    PickInTree(editor->TreeView1, "FX", "EURUSD");
    Station->Command("Disconnect")->trigger();
    ASSERT_TRUE(WaitOffline() && LogInAs("demo", "demo123"));
    EXPECT_TRUE(TreeTops(ticket->TreeView1).contains("CFD"));
    EXPECT_TRUE(TreeTops(editor->TreeView1).contains("CMP"));
    for (const QTreeWidget* tree : {ticket->TreeView1, editor->TreeView1}) {
        EXPECT_TRUE(TreeSymbols(tree, "FX").contains("USDJPY"));
        EXPECT_FALSE(TreeSymbols(tree, "FX").contains("AUDUSD"));
        EXPECT_EQ(TreeChoice(tree), QStringLiteral("EURUSD"));
    }
    EXPECT_EQ(ticket->SymbShow->text(), QStringLiteral("EURUSD"));
    EXPECT_EQ(ticket->CBSymb->currentText(), QStringLiteral("EURUSD"));
    EXPECT_EQ(editor->CBSymb->text(), QStringLiteral("EURUSD"));

    // New tables in the session (message 18): the new symbol is offered, the choice stays.
    QList<TBrokerSymbol> tables;
    for (const TBrokerSymbol& s : AllBrokerSymbols())
        if (s.Market == 1)
            tables.append(s);
    TBrokerSymbol nzd = tables.first();
    nzd.Name = "NZDUSD";
    nzd.FileName = "NZDUSD";
    nzd.Id = 10;
    tables.append(nzd);
    Broker->Send(SymbolTablesMessage(tables));
    ASSERT_TRUE(WaitFor([&] { return TreeSymbols(ticket->TreeView1, "FX").contains("NZDUSD"); }, WaitMs));
    EXPECT_TRUE(TreeSymbols(editor->TreeView1, "FX").contains("NZDUSD"));
    EXPECT_EQ(TreeChoice(ticket->TreeView1), QStringLiteral("EURUSD"));
    EXPECT_EQ(ticket->SymbShow->text(), QStringLiteral("EURUSD"));
    EXPECT_EQ(editor->CBSymb->text(), QStringLiteral("EURUSD"));
    editor->hide();
}

// The dialogs that offer symbols to choose, open while the server sends new tables (message 18): the
// watch-list editor, the history subscriber, the chart's symbol choice and the docked symbol tree offer the
// new symbols, and what the user chose so far stays where the new tables still have it.
TEST_F(NewSessionLoopback, OpenSymbolChoicesOfferTheServersNewTables)
{
    Station->ShowDialogHook = [](QDialog* dialog) { dialog->show(); };
    TQuoteForm* quotes = OpenQuoteTable("USDJPY");
    ASSERT_TRUE(quotes);
    Station->EditQuoteTable(quotes->Tag);
    auto* watchList = Station->findChild<TSymbTableEditForm*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(watchList && watchList->isVisible());
    SelectIn(watchList->MarketList(1), "EURUSD");
    watchList->AddSymbols();
    ASSERT_EQ(ListTexts(watchList->LBSymb), QStringList({"FX_USDJPY", "FX_EURUSD"}));

    Station->Command("HistoryManager1")->trigger();
    ASSERT_TRUE(HistorySubscriberForm);
    HistorySubscriberForm->show();
    HistorySubscriberForm->PageControl3->setCurrentIndex(1);
    for (const char* symbol : {"USDJPY", "EURUSD"}) {
        SelectIn(HistorySubscriberForm->MarketList(1), symbol);
        HistorySubscriberForm->BtnAddSymb->click();
    }
    ASSERT_TRUE(ListTexts(HistorySubscriberForm->LBSymb).contains("FX_USDJPY"));

    TGraphSymbolAdderForm* adder = Station->Charts().ChartDialogs()->SymbolAdder;
    // Prepared as a chart window prepares it.
    adder->QuoteManager = QuoteManager;
    adder->Mode = TGraphSymbolAdderForm::mdAdd;
    adder->open();
    adder->CBQuoteType->setCurrentIndex(adder->CBQuoteType->findText("FX"));
    adder->CBSymb->setCurrentIndex(adder->CBSymb->findText("EURUSD"));
    ASSERT_EQ(adder->CBSymb->currentText(), QStringLiteral("EURUSD"));

    Station->Command("TBItem1")->trigger();
    auto* tree = Station->findChild<TSymbolTreeForm*>();
    ASSERT_TRUE(tree && tree->isVisible());
    ASSERT_TRUE(TopChildren(tree->TreeView1, "FX").contains("USDJPY"));

    // The new FX table: USDJPY goes, NZDUSD comes.
    QList<TBrokerSymbol> tables;
    for (const TBrokerSymbol& s : AllBrokerSymbols())
        if (s.Market == 1 && s.Name != "USDJPY")
            tables.append(s);
    TBrokerSymbol nzd = tables.first();
    nzd.Name = "NZDUSD";
    nzd.FileName = "NZDUSD";
    nzd.Id = 10;
    tables.append(nzd);
    Broker->Send(SymbolTablesMessage(tables));
    ASSERT_TRUE(WaitFor([&] { return ListTexts(watchList->MarketList(1)).contains("NZDUSD"); }, WaitMs));

    EXPECT_EQ(ListTexts(watchList->LBSymb), QStringList {"FX_EURUSD"});
    EXPECT_FALSE(ListTexts(watchList->MarketList(1)).contains("EURUSD")) << "chosen, so not offered twice";
    EXPECT_TRUE(ListTexts(HistorySubscriberForm->LBSymb).contains("FX_EURUSD"));
    EXPECT_FALSE(ListTexts(HistorySubscriberForm->LBSymb).contains("FX_USDJPY"));
    EXPECT_TRUE(ListTexts(HistorySubscriberForm->MarketList(1)).contains("NZDUSD"));
    EXPECT_FALSE(ListTexts(HistorySubscriberForm->MarketList(1)).contains("USDJPY"));
    QStringList offered;
    for (int i = 0; i < adder->CBSymb->count(); ++i)
        offered << adder->CBSymb->itemText(i);
    EXPECT_TRUE(offered.contains("NZDUSD"));
    EXPECT_FALSE(offered.contains("USDJPY"));
    EXPECT_EQ(adder->CBSymb->currentText(), QStringLiteral("EURUSD"));
    EXPECT_TRUE(TopChildren(tree->TreeView1, "FX").contains("NZDUSD"));
    EXPECT_FALSE(TopChildren(tree->TreeView1, "FX").contains("USDJPY"));
    adder->hide();
    HistorySubscriberForm->hide();
    watchList->hide();
}

// The same terminal in English and in Russian, with the ways to a new session at hand.
class NewSessionInLanguage : public NewSessionLoopback, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        Language = GetParam();
        NewSessionLoopback::SetUp();
    }
    bool Ru() const { return GetParam() == 1; }
    bool Reconnect()
    {
        Broker->DropLink();
        if (!WaitFor([this] { return Station->Session().ReconnectTimer.Enabled(); }, WaitMs))
            return false;
        Station->Session().ReconnectTimerTimer();
        return WaitOnline();
    }
    bool Relogin(const QString& login, const QString& password)
    {
        Station->Command("Disconnect")->trigger();
        return WaitOffline() && LogInAs(login, password);
    }
};

INSTANTIATE_TEST_SUITE_P(Languages, NewSessionInLanguage, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 1 ? "Russian" : "English"; });

// The option windows at a new session. A table the last session filled, or cut short inside its last row,
// shows the new session's table: asked for again, it is whole, with the new table's time. A session that
// serves no options of the underlying (another account) answers with no rows: the window shows none of the
// last session's rows and does not say it loads, and the quote table goes on taking quotes. The window of
// every option lists the options of the session.
TEST_P(NewSessionInLanguage, OptionTablesShowTheNewSessionsTables)
{
    const QString title = Ru() ? QStringLiteral("Таблица опционов ES") : QStringLiteral("Option table ES");
    const QString loading = Ru() ? QStringLiteral("Загрузка") : QStringLiteral("Loading");
    const QString all = Ru() ? QStringLiteral("Активная таблица опционов") : QStringLiteral("Active option table");
    // A third account served as the demo one is; the other one without the future that has options.
    BrokerLogin(*Broker).Accounts.append({"third", "third123", TBrokerLogin::DemoAccount().Services});
    QList<TBrokerSymbol> noOptions;
    for (const TBrokerSymbol& s : AllBrokerSymbols())
        if (s.Market != 5 && !s.HasOptions)
            noOptions.append(s);
    BrokerLogin(*Broker).AccountSymbols.insert("other", noOptions);
    TBrokerOptions& options = BrokerOptions(*Broker);
    const int chain = BrokerOptionChain("ES", EncodeDateTime(2026, 12, 9, 0, 0, 0)).size();
    ASSERT_GT(chain, 3);

    TQuoteForm* quotes = OpenQuoteTable("USDJPY");
    ASSERT_TRUE(quotes);
    Station->Data().OpenOptionTable("ES0305", false);
    auto* table = dynamic_cast<TOptionForm*>(Station->Forms().FirstForm(wkOptionTable));
    ASSERT_TRUE(table);
    ASSERT_TRUE(WaitFor([&] { return table->Table()->LastIndex == chain - 1; }, WaitMs));
    // A table the server sent unasked, of an underlying no account is served: every new session answers it
    // with no rows, at the same time as the table asked for.
    const TDateTime pushed = EncodeDateTime(2026, 12, 9, 11, 0, 0);
    const QList<TBrokerOptionRow> pushedRows = BrokerOptionChain("ES", pushed);
    ASSERT_FALSE(pushedRows.isEmpty());
    Broker->Send(OptionTableMessage("OQA", pushed, "OQA", pushedRows));
    TOptionForm* unasked = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (TChildForm* form : Station->Forms().Forms(wkOptionTable))
            if (auto* option = dynamic_cast<TOptionForm*>(form); option && option->UnderlyingName() == "OQA")
                unasked = option;
        return unasked && unasked->Table()->LastIndex == pushedRows.size() - 1;
    }, WaitMs));
    Station->Forms().OpenForm(wkActiveOptionTable, true);
    auto* every = dynamic_cast<TOptionForm*>(Station->Forms().FirstForm(wkActiveOptionTable));
    ASSERT_TRUE(every);
    ASSERT_EQ(every->windowTitle(), all + QStringLiteral(" (3)"));

    struct TRow
    {
        const char* Name;
        bool Cut; // the last session's table was cut short
        std::function<bool()> NewSession;
        bool Served; // the new session serves the options
    };
    const TRow rows[] = {
        {"automatic reconnection", true, [this] { return Reconnect(); }, true},
        {"Disconnect and Connect", true, [this] { return Relogin("demo", "demo123"); }, true},
        {"another account", true, [this] { return Relogin("third", "third123"); }, true},
        {"another account without the options", true, [this] { return Relogin("other", "other123"); }, false},
        {"back from the account without the options", false, [this] { return Relogin("demo", "demo123"); }, true},
    };
    int day = 10;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        if (row.Cut) {
            options.CutBytes = 10;
            table->Refresh1Click();
            ASSERT_TRUE(WaitFor([&] { return table->Table()->LastIndex == chain - 2; }, WaitMs));
            ASSERT_TRUE(table->windowTitle().startsWith(title + QStringLiteral(" (%1),   ").arg(chain - 1)))
                << table->windowTitle().toStdString();
            options.CutBytes = 0;
        }
        const int asked = options.Requests.size();
        const TDateTime tableTime = EncodeDateTime(2026, 12, day++, 11, 30, 0);
        options.TableTime = tableTime;

        ASSERT_TRUE(row.NewSession());

        if (row.Served) {
            ASSERT_TRUE(WaitFor([&] { return table->Table()->LastIndex == chain - 1 && table->Table()->TableTime == tableTime; },
                                WaitMs))
                << table->windowTitle().toStdString();
            EXPECT_TRUE(table->windowTitle().startsWith(title + QStringLiteral(" (%1),   ").arg(chain)))
                << table->windowTitle().toStdString();
            EXPECT_EQ(table->Grid()->Cell(0, chain), AnsiToQt(BrokerOptionChain("ES", tableTime).last().Symbol));
        } else {
            // Asked, and answered with no rows.
            ASSERT_TRUE(WaitFor([&] { return options.Requests.size() > asked && table->Table()->TableTime == tableTime; }, WaitMs))
                << table->windowTitle().toStdString();
            EXPECT_EQ(table->Table()->LastIndex, -1);
            EXPECT_EQ(table->Grid()->Cell(0, 1), QString());
            EXPECT_TRUE(table->windowTitle().startsWith(title + QStringLiteral(" (0),   "))) << table->windowTitle().toStdString();
            EXPECT_FALSE(table->windowTitle().contains(loading)) << table->windowTitle().toStdString();
        }
        EXPECT_TRUE(WaitFor([&] { return unasked->Table()->TableTime == tableTime; }, WaitMs)) << unasked->windowTitle().toStdString();
        EXPECT_EQ(unasked->Table()->LastIndex, -1);
        EXPECT_EQ(unasked->Grid()->Cell(0, 1), QString());
        EXPECT_EQ(options.Requests.size(), asked + 2) << "each table is asked for once";
        EXPECT_EQ(Station->Forms().Forms(wkOptionTable).size(), 2u);
        EXPECT_EQ(every->windowTitle(), all + (row.Served ? QStringLiteral(" (3)") : QStringLiteral(" (0)")));
        EXPECT_EQ(every->Grid()->Cell(0, 1), row.Served ? QStringLiteral("@ES0305C6000") : QString());
        // The quote table takes the new session's quotes.
        const QString before = BidCell(quotes);
        Feed->Step(TradingDay + day / 86400.0);
        EXPECT_TRUE(WaitFor([&] { return BidCell(quotes) != before; }, WaitMs)) << before.toStdString();
    }
}

// The chat windows at a new session. The traders' chat drops the last session's list of traders at once and
// lists the new session's after the join: the new account's own nick and never the last one's, the count
// with them; the room page shows each line once, the private page the lines of the account logged in only;
// the caption stays, and the line being typed stays, with the input free. The desk's window keeps its
// conversation and the line typed for the same account; another account's window starts empty.
TEST_P(NewSessionInLanguage, ChatWindowsShowTheNewSessionsListsAndKeepTheLineTyped)
{
    const QString caption = Ru() ? QStringLiteral("KLV Чат-комната") : QStringLiteral("KLV Chat-Room");
    TBrokerChat& chat = BrokerChat(*Broker);
    chat.Say("Anna", "demo", true, "Navy", "", "a word for demo alone");
    TSession& session = Station->Session();
    auto join = [&](const AnsiString& nick) {
        session.LoadingTimer.Tag = 6; // the loader's step that joins the traders' chat
        session.LoadingTimerTimer();
        return WaitFor([&] { return TraderChatManager->Nick == nick && TraderChatManager->HistoryLoaded && TraderChatManager->LoginLast >= 0; },
                       WaitMs);
    };
    ASSERT_TRUE(join("demo"));
    Station->ChatMode = 0;
    Station->Command("ChatItem")->trigger();
    TTraderChatForm* window = Station->TraderChat().Window();
    ASSERT_TRUE(window);
    ASSERT_EQ(window->windowTitle(), caption);
    auto listed = [&] {
        QStringList nicks;
        for (int i = 0; i < window->LoginList()->count(); ++i)
            nicks << window->LoginList()->item(i)->text();
        return nicks;
    };
    ASSERT_EQ(listed(), QStringList({"Anna", "boris", "demo"}));
    const QString roomLine = QStringLiteral("Good morning, everybody");
    const QString privateLine = QStringLiteral("a word for demo alone");

    struct TRow
    {
        const char* Name;
        std::function<bool()> NewSession;
        const char* Nick; // of the account logged in then
        bool OtherAccount;
    };
    const TRow rows[] = {
        {"automatic reconnection", [this] { return Reconnect(); }, "demo", false},
        {"Disconnect and Connect", [this] { return Relogin("demo", "demo123"); }, "demo", false},
        {"another account", [this] { return Relogin("other", "other123"); }, "other", true},
        {"back to the first account", [this] { return Relogin("demo", "demo123"); }, "demo", true},
    };
    AnsiString last = "demo";
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString desk = QStringLiteral("The desk to %1").arg(QString::fromLatin1(last));
        Broker->Send(DeskLine(MsgAdminChat, QtToAnsi(desk)));
        ASSERT_TRUE(WaitFor([&] { return CurrentChatForm && CurrentChatForm->DialogWin()->toPlainText().contains(desk); }, WaitMs));
        CurrentChatForm->EditWin()->clear();
        QTest::keyClicks(CurrentChatForm->EditWin(), QStringLiteral("a question for the desk"));
        window->Memo()->clear();
        QTest::keyClicks(window->Memo(), QStringLiteral("hello traders"));
        ASSERT_TRUE(WaitFor([&] { return window->RoomView()->toPlainText().contains(roomLine); }, WaitMs));

        ASSERT_TRUE(row.NewSession());
        // Until the join, no trader of the last session is listed.
        EXPECT_EQ(listed(), QStringList());
        EXPECT_EQ(window->CountLabel()->text(), QStringLiteral("0"));
        ASSERT_TRUE(join(row.Nick));
        QApplication::processEvents();

        const QStringList expected = {"Anna", "boris", QString::fromLatin1(row.Nick)};
        EXPECT_TRUE(WaitFor([&] { return listed() == expected; }, WaitMs)) << listed().join(' ').toStdString();
        EXPECT_EQ(window->CountLabel()->text(), QStringLiteral("3"));
        EXPECT_TRUE(WaitFor([&] { return window->RoomView()->toPlainText().count(roomLine) == 1; }, WaitMs))
            << window->RoomView()->toPlainText().toStdString();
        const int privateLines = QString::fromLatin1(row.Nick) == QStringLiteral("demo") ? 1 : 0;
        EXPECT_TRUE(WaitFor([&] { return window->PrivateView()->toPlainText().count(privateLine) == privateLines; }, WaitMs))
            << window->PrivateView()->toPlainText().toStdString();
        EXPECT_EQ(window->windowTitle(), caption);
        EXPECT_EQ(window->Memo()->toPlainText(), QStringLiteral("hello traders"));
        EXPECT_FALSE(window->Locked());
        EXPECT_TRUE(window->SendButton()->isEnabled());
        // The desk's window.
        EXPECT_EQ(CurrentChatForm->DialogWin()->toPlainText().contains(desk), !row.OtherAccount);
        EXPECT_EQ(CurrentChatForm->EditWin()->toPlainText(), row.OtherAccount ? QString() : QStringLiteral("a question for the desk"));
        last = row.Nick;
    }
}

// The trading lists at a new session, with a book of each account's own at the broker. The same account's
// resting order (once Active Orders is refreshed) and position are listed again, each once; another account lists its own and none of the
// last account's, with its own balance, settled trades and account operations; back on the first account,
// its own come back and the other's go.
TEST_P(NewSessionInLanguage, TradingListsShowTheAccountsOwnOrdersAndPositions)
{
    const QString balanceText = Ru() ? QStringLiteral("Баланс : ") : QStringLiteral("Balance : ");
    TBrokerTrading* trading = TBrokerTrading::Of(*Broker);
    trading->BooksPerAccount = true;
    auto* orders = Open<TActiveOrdForm>(wkActiveOrders);
    auto* positions = Open<TOpenPosForm>(wkOpenPositions);
    auto* trades = Open<TListGridForm>(wkTrades);
    auto* operations = Open<TListGridForm>(wkAccountOps);
    ASSERT_TRUE(orders && positions && trades && operations);
    // The account's own: an order filled into a position, and a resting order.
    struct TOwn
    {
        int Filled = 0;
        int Order = 0;
        int Position = 0;
        Currency Balance = 0;
    };
    QMap<QString, TOwn> own;
    auto placeOwn = [&](const QString& account) {
        TOwn mine;
        mine.Filled = PlaceRestingLimit();
        ASSERT_NE(mine.Filled, 0);
        ASSERT_TRUE(trading->FillOrder(mine.Filled));
        ASSERT_TRUE(WaitFor([] { return PosManager->LastIndex == 0; }, WaitMs));
        mine.Position = PosManager->Items[0].Id;
        mine.Order = PlaceRestingLimit();
        ASSERT_NE(mine.Order, 0);
        mine.Balance = trading->Balance;
        own.insert(account, mine);
    };
    auto listedOrders = [&] {
        QStringList ids;
        for (int r = 1; r < orders->SGActiveOrd()->RowCount(); ++r)
            ids << orders->SGActiveOrd()->Cell(0, r);
        return ids;
    };
    auto listedPositions = [&] {
        QStringList ids;
        for (int r = 1; r < positions->Grid()->RowCount(); ++r)
            ids << positions->Grid()->Cell(11, r).section(QLatin1Char('-'), 0, 0);
        return ids;
    };
    // The account's resting order is listed once, and no order of another account.
    auto listsOwnOrders = [&](const QString& account) {
        const QStringList listed = listedOrders();
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            if (it.key() != account && (listed.contains(QString::number(it->Order)) || listed.contains(QString::number(it->Filled))))
                return false;
        return listed.count(QString::number(own[account].Order)) == 1;
    };
    ASSERT_NO_FATAL_FAILURE(placeOwn(QStringLiteral("demo")));
    ASSERT_TRUE(WaitFor([&] { return listsOwnOrders(QStringLiteral("demo")); }, WaitMs)) << listedOrders().join(' ').toStdString();

    struct TRow
    {
        const char* Name;
        std::function<bool()> NewSession;
        const char* Account;
    };
    const TRow rows[] = {
        {"automatic reconnection", [this] { return Reconnect(); }, "demo"},
        {"Disconnect and Connect", [this] { return Relogin("demo", "demo123"); }, "demo"},
        {"another account", [this] { return Relogin("other", "other123"); }, "other"},
        {"back to the first account", [this] { return Relogin("demo", "demo123"); }, "demo"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString account = QString::fromLatin1(row.Account);
        ASSERT_TRUE(row.NewSession());
        RunLoader();
        // The server lists the account's resting orders when asked (the loader does not ask).
        orders->TBItem2->trigger();
        const bool first = !own.contains(account);
        if (first) {
            // A new book: the account's own lists come empty; then it trades.
            ASSERT_NO_FATAL_FAILURE(placeOwn(account));
        }
        const TOwn& mine = own[account];
        EXPECT_TRUE(WaitFor([&] { return listsOwnOrders(account); }, WaitMs)) << listedOrders().join(' ').toStdString();
        EXPECT_TRUE(WaitFor([&] { return listedPositions() == QStringList {QString::number(mine.Position)}; }, WaitMs))
            << listedPositions().join(' ').toStdString();
        EXPECT_EQ(positions->StatusText(0), balanceText + AnsiToQt(CurrToGrouped(mine.Balance, 2)));
        // The scripted history is the first account's alone.
        const bool history = account == QStringLiteral("demo");
        EXPECT_TRUE(WaitFor([&] { return trades->Grid()->Cell(0, 1).isEmpty() != history; }, WaitMs));
        EXPECT_EQ(operations->Grid()->Cell(0, 1).isEmpty(), !history);
    }
}

// The traders' chat window open across a login with an account that is not granted the traders' room, and
// back: it takes the mode the session's services give, with its caption, its areas and its switch, and
// keeps the line being typed.
TEST_P(NewSessionInLanguage, TheTradersChatTakesTheModeOfTheNewSessionsServices)
{
    const QString room = Ru() ? QStringLiteral("KLV Чат-комната") : QStringLiteral("KLV Chat-Room");
    const QString support = Ru() ? QStringLiteral("Окно чата") : QStringLiteral("Chat Win");
    AnsiString services = TBrokerLogin::DemoAccount().Services;
    services.replace("TraderChat;", "");
    BrokerLogin(*Broker).Accounts.append({"plain", "plain123", services});
    Station->ChatMode = 0;
    Station->Command("ChatItem")->trigger();
    TTraderChatForm* window = Station->TraderChat().Window();
    ASSERT_TRUE(window);
    window->show();
    ASSERT_EQ(window->windowTitle(), room);
    auto* roomArea = window->findChild<QWidget*>(QStringLiteral("Panel5"));
    auto* supportArea = window->findChild<QWidget*>(QStringLiteral("Panel10"));
    auto* switchCaption = window->findChild<QWidget*>(QStringLiteral("Label8"));
    ASSERT_TRUE(roomArea && supportArea && switchCaption);
    QTest::keyClicks(window->Memo(), QStringLiteral("hello traders"));

    struct TRow
    {
        const char* Login;
        const char* Password;
        bool Room;
    };
    for (const TRow& row : {TRow {"plain", "plain123", false}, TRow {"demo", "demo123", true}}) {
        SCOPED_TRACE(row.Login);
        ASSERT_TRUE(Relogin(row.Login, row.Password));
        EXPECT_EQ(window->Mode, row.Room ? 0 : 1);
        EXPECT_EQ(window->windowTitle(), row.Room ? room : support);
        EXPECT_EQ(!roomArea->isHidden(), row.Room);
        EXPECT_EQ(!supportArea->isHidden(), !row.Room);
        EXPECT_EQ(window->SendButton()->isHidden(), row.Room);
        EXPECT_EQ(window->AllButton()->isHidden(), !row.Room);
        EXPECT_TRUE(switchCaption->isHidden()) << "a switch to a room the session does not grant, or shown in the room";
        EXPECT_EQ(window->Memo()->toPlainText(), QStringLiteral("hello traders"));
    }
}

} // namespace
