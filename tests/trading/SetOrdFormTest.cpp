// The order ticket driven like a user: set-ups, clicks on Send, the store's reports of the order sent, the
// send time-out on a stepped timer, and the service gates; the active orders and open positions windows
// beside it. The main window is a recording double; the stores and the market data are the real ones.
#include "OrderWire.h"
#include "TradingHostDouble.h"
#include "TradingTestEnv.h"

#include "connection/MsgCodes.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"
#include "texts/LanManager.h"
#include "trading/ActiveOrdForm.h"
#include "trading/OpenPosForm.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"
#include "trading/SetOrdForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A radio button takes a click on its indicator, not anywhere in its (stretched) width.
void ClickRadio(QRadioButton* radio)
{
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

class SetOrdFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSetOrdForm::RealTimeTimer = false;
        Lang.SetLanguage(TLanManager::English);
        TIPString login = LoginAcceptedMessage("FX;", EncodeDateTime(2026, 12, 12, 10, 0, 0));
        login.ReadByte();
        login.ReadString();
        login.ReadDateTime();
        Quotes.ReadSymbols(login);
        Orders.SetEnv(&Env);
        Positions.SetEnv(&Env);
        Host.Settings = Home.File("KL_setup.ini");
        Host.DefOrd = 0; // Standard lots, so a ticket needs no size-class click
        Host.Grant({sfFXTrading, sfCFDTrading, sfTrailingStop});
        Ticket = std::make_unique<TSetOrdForm>(&Host, &Lang, &Quotes, &Positions, &Orders, 24);
        Host.Ticket = Ticket.get();
    }
    void TearDown() override { TSetOrdForm::RealTimeTimer = true; }

    // A limit sell of EURUSD as the user completes it after a quote table's bid cell.
    void LimitTicket()
    {
        Ticket->SetupOrder(2, 1, "EURUSD", 1, 1, true, 0, 0);
        ClickRadio(Ticket->RBLimit);
        Ticket->Price->setText(QStringLiteral("1.0900"));
    }
    void Send() { QTest::mouseClick(Ticket->BtnSend, Qt::LeftButton); }
    void Report(std::initializer_list<TOrder> orders) { Orders.SyncOrders(OrderMessage(orders)); }

    TTempHome Home;
    TLanManager Lang {Home.Path()};
    TQuoteManager Quotes {nullptr, Home.Path()};
    TTradingTestEnv Env;
    TOrdManager Orders {&Quotes, &Lang};
    TPosManager Positions {&Quotes};
    TTradingHostDouble Host;
    std::unique_ptr<TSetOrdForm> Ticket;
};

TEST_F(SetOrdFormTest, BidCellPreparesAMarketSellAtTheBid)
{
    Ticket->SetupOrder(2, 1, "EURUSD", 1, 1, true, 0, 0);
    EXPECT_TRUE(Ticket->RBMarket->isChecked());
    EXPECT_TRUE(Ticket->RBSell->isChecked());
    EXPECT_EQ(Ticket->Price->text(), QStringLiteral("1.0852"));
    EXPECT_EQ(Ticket->Lots->text(), QStringLiteral("1"));
    EXPECT_EQ(Ticket->SymbShow->text(), QStringLiteral("EURUSD"));
    // A market order has no parent order.
    EXPECT_EQ(Ticket->CBOrdID->currentText(), QStringLiteral("-"));
    EXPECT_FALSE(Ticket->CBOrdID->isEnabled());
    Send();
    ASSERT_EQ(Host.Sent.size(), 1u);
    TTicketFields f;
    f.Symbol = "EURUSD";
    f.SizeClass = 1;
    f.Side = 1;
    f.Type = 0;
    TIPString body;
    ASSERT_EQ(BuildOrderBody(f, "joe", body), TTicketError::None);
    EXPECT_EQ(Host.Sent[0].Body(), NewOrderMessage(body).Body());
}

TEST_F(SetOrdFormTest, MissingFieldsSendNothing)
{
    Ticket->SetupOrder(0, 1, "EURUSD", 0, 1, true, 0, 0); // a blank ticket
    Send();
    EXPECT_TRUE(Host.Sent.empty());
    EXPECT_EQ(Ticket->Message->text(), QStringLiteral("All fields must be filled!"));
    EXPECT_FALSE(Ticket->SendTimerEnabled());
}

// The message alone leaves the user to guess: the empty field gets the focus and a red ground, which goes as
// soon as it is filled; then the next empty one is shown.
TEST_F(SetOrdFormTest, SendMarksTheFieldThatIsMissing)
{
    Host.DefOrd = 2; // "No default": the lot kind is the user's to choose
    Ticket = std::make_unique<TSetOrdForm>(&Host, &Lang, &Quotes, &Positions, &Orders, 24);
    Host.Ticket = Ticket.get();
    Ticket->show();
    QApplication::setActiveWindow(Ticket.get());
    Ticket->SetupOrder(0, 1, "EURUSD", 0, 1, true, 0, 0);
    ClickRadio(Ticket->RBMarket);
    ClickRadio(Ticket->RBBuy);
    ASSERT_FALSE(Ticket->RBStandard->isChecked());
    ASSERT_FALSE(Ticket->RBMini->isChecked());
    Send();
    EXPECT_TRUE(Host.Sent.empty());
    EXPECT_EQ(Ticket->Message->text(), QStringLiteral("All fields must be filled!"));
    EXPECT_TRUE(Ticket->IsMarked(Ticket->RBStandard));
    EXPECT_TRUE(Ticket->IsMarked(Ticket->RBMini));
    EXPECT_FALSE(Ticket->IsMarked(Ticket->RBBuy));
    EXPECT_TRUE(Ticket->RBStandard->hasFocus());
    EXPECT_TRUE(Ticket->RBStandard->autoFillBackground());
    EXPECT_NE(Ticket->RBStandard->palette().color(QPalette::Window), Ticket->RBBuy->palette().color(QPalette::Window));

    ClickRadio(Ticket->RBStandard);
    EXPECT_FALSE(Ticket->IsMarked(Ticket->RBStandard));
    EXPECT_FALSE(Ticket->RBStandard->autoFillBackground());
    Send();
    EXPECT_EQ(Host.Sent.size(), 1u);

    // A limit order without its price: the price field is the one marked.
    Host.Sent.clear();
    Ticket = std::make_unique<TSetOrdForm>(&Host, &Lang, &Quotes, &Positions, &Orders, 24);
    Host.Ticket = Ticket.get();
    Ticket->show();
    QApplication::setActiveWindow(Ticket.get());
    LimitTicket();
    ClickRadio(Ticket->RBStandard);
    Ticket->Price->clear();
    Send();
    EXPECT_TRUE(Host.Sent.empty());
    EXPECT_TRUE(Ticket->IsMarked(Ticket->Price));
    EXPECT_TRUE(Ticket->Price->hasFocus());
}

TEST_F(SetOrdFormTest, UnreadablePriceIsRefusedBeforeAnythingGoesOut)
{
    LimitTicket();
    Ticket->Price->setText(QStringLiteral("1.09.1"));
    Send();
    EXPECT_TRUE(Host.Sent.empty());
    EXPECT_FALSE(Ticket->SendTimerEnabled()) << "no time-out for an order never sent";
    EXPECT_TRUE(Ticket->BtnSend->isEnabled());
    for (int tick = 0; tick < 20; ++tick)
        Ticket->SendTimerTimer();
    EXPECT_EQ(Host.Closes, 0);
}

// The second leg's lots box takes typed keys: a count beyond its up-down's range is refused with the
// ticket's own question, as an unreadable one is, before anything goes out (the wire's Int would wrap it);
// the lots a set-up brings (a position's 50) are sent as they are.
TEST_F(SetOrdFormTest, SecondLegLotsAreHeldToTheirBox)
{
    const struct
    {
        const char* Typed;
        bool Sent;
    } rows[] = {{"99999999999", false}, {"21", false}, {"0", false}, {"20", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Typed);
        Host.Sent.clear();
        LimitTicket();
        QTest::mouseClick(Ticket->ChBOCO, Qt::LeftButton, {}, QPoint(6, Ticket->ChBOCO->height() / 2));
        ASSERT_TRUE(Ticket->DLots->isEnabled());
        ClickRadio(Ticket->RBDStop);
        ClickRadio(Ticket->RBDSell);
        Ticket->DPrice->setText(QStringLiteral("1.0700"));
        Ticket->DLots->clear();
        QTest::keyClicks(Ticket->DLots, QLatin1String(row.Typed));
        ASSERT_EQ(Ticket->DLots->text(), QLatin1String(row.Typed));
        Send();
        EXPECT_EQ(Host.Sent.size(), row.Sent ? 1u : 0u);
        EXPECT_EQ(Ticket->SendTimerEnabled(), row.Sent);
        if (!row.Sent) {
            EXPECT_EQ(Ticket->Message->text(), QStringLiteral("Lots: \"%1\"?").arg(QLatin1String(row.Typed)));
            EXPECT_EQ(Ticket->Message->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        }
        Ticket->OnOrderReply(osDeleted, "x", 0);
    }

    TWirePosition big;
    big.Lots = 50;
    Positions.SyncPositions(PositionMessage(C(100000), 1000, {big}));
    Host.Sent.clear();
    Ticket->SetupOcoForPosition(3, 1, "EURUSD", 1, 50, true, 1, 0);
    EXPECT_EQ(Ticket->DLots->text(), QStringLiteral("50"));
    Send();
    ASSERT_EQ(Host.Sent.size(), 1u);
    TIPString m = Host.Sent[0];
    m.ReadByte();
    m.ReadString();
    m.ReadInt();
    m.ReadByte();
    EXPECT_EQ(m.ReadInt(), 1); // the position
    m.ReadByte();
    m.ReadString();
    m.ReadByte();
    EXPECT_EQ(m.ReadInt(), 50);
    m.ReadByte();
    ASSERT_EQ(m.ReadByte(), 3);
    m.ReadCurr();
    m.ReadByte();
    EXPECT_EQ(m.ReadInt(), 50) << "the second leg";
    // The next ticket's box is back to its own range.
    Ticket->OnOrderReply(osDeleted, "x", 0);
    Ticket->SetupOrder(2, 1, "EURUSD", 1, 1, true, 0, 0);
    EXPECT_EQ(Ticket->UpDown2->maximum(), 20);
}

TEST_F(SetOrdFormTest, NoAnswerRequestsTheListsAtSixAndElevenSecondsAndGivesUpAtSixteen)
{
    LimitTicket();
    Send();
    ASSERT_EQ(Host.Sent.size(), 1u);
    EXPECT_FALSE(Ticket->BtnSend->isEnabled());
    EXPECT_FALSE(Ticket->Panel1->isEnabled());
    std::vector<int> requestsAt;
    int closedAt = 0;
    for (int second = 1; second <= 16; ++second) {
        const size_t before = Host.Queued.size();
        Ticket->SendTimerTimer();
        if (Host.Queued.size() > before)
            requestsAt.push_back(second);
        if (Host.Closes && !closedAt)
            closedAt = second;
    }
    EXPECT_EQ(requestsAt, (std::vector<int> {6, 11}));
    EXPECT_EQ(closedAt, 16);
    EXPECT_EQ(Host.Queued[0].Body(), ActiveOrdersRequest("joe").Body());
    EXPECT_EQ(Ticket->Message->text(), QStringLiteral("Error! Use hot telephone."));
    EXPECT_TRUE(Ticket->BtnSend->isEnabled());
    EXPECT_FALSE(Ticket->SendTimerEnabled());

    // The next send gets its full 16 seconds again.
    LimitTicket();
    Send();
    for (int second = 1; second <= 15; ++second)
        Ticket->SendTimerTimer();
    EXPECT_EQ(Host.Closes, 1);
    Ticket->SendTimerTimer();
    EXPECT_EQ(Host.Closes, 2);
}

TEST_F(SetOrdFormTest, RepliesByStatus)
{
    struct
    {
        const char* Name;
        unsigned char Status;
        const char* Text;
        bool Final;
        QColor Color;
    } rows[] = {
        {"Processing", osProcess, "Processing...", false, QColor(0, 0, 128)},
        {"Activated", osActive, "Activated. ", true, QColor(0, 0, 255)},
        {"IfDoneWaitingIsFinal", osWaiting, "Activated like If-done order. ", true, QColor(0, 0, 255)},
        {"Executed", osExecuted, "Executed by price 1.09", true, QColor(0, 0, 255)},
        {"Refused", osRefused, "Refused. no money", true, QColor(255, 0, 0)},
        {"Splitted", osSplitted, "Splitted. part", true, QColor(255, 0, 0)},
    };
    int id = 500;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        LimitTicket();
        Send();
        TOrder o = MakeOrder(++id, otLimit, row.Status, 10900);
        o.Side = 1;
        o.ExecPrice = 10900;
        o.Comment = row.Status == osRefused ? "no money" : "part";
        Report({o});
        EXPECT_EQ(Ticket->Message->text(), QString::fromLatin1(row.Text));
        EXPECT_EQ(Ticket->Message->palette().color(QPalette::WindowText), row.Color);
        EXPECT_EQ(Ticket->BtnSend->isEnabled(), row.Final);
        EXPECT_EQ(Ticket->SendTimerEnabled(), !row.Final);
        EXPECT_TRUE(Ticket->windowTitle().endsWith(QStringLiteral(". ID# ") + QString::number(id)));
        if (!row.Final) {
            o.Status = osActive;
            Report({o}); // the same order, now active: the send ends
            EXPECT_TRUE(Ticket->BtnSend->isEnabled());
        }
    }
}

TEST_F(SetOrdFormTest, ReportsOfOtherOrdersLeaveTheTicketWaiting)
{
    LimitTicket();
    Send();
    // Another window's order is listed first: it is not the one this ticket sent.
    TOrder foreign = MakeOrder(12, otMarket, osExecuted, 0);
    foreign.Symbol = "USDJPY";
    foreign.Market = 1;
    Report({foreign});
    EXPECT_FALSE(Ticket->BtnSend->isEnabled());
    EXPECT_EQ(Ticket->FollowedId(), 0);
    TOrder mine = MakeOrder(123, otLimit, osProcess, 10900);
    mine.Side = 1;
    Report({mine});
    EXPECT_EQ(Ticket->FollowedId(), 123);
    // Order 12's id is a part of 123's: its later reports still do not count.
    foreign.Status = osDeleted;
    foreign.Comment = "x";
    Report({foreign});
    EXPECT_FALSE(Ticket->BtnSend->isEnabled());
    EXPECT_TRUE(Ticket->windowTitle().endsWith(QStringLiteral("ID# 123")));
    mine.Status = osActive;
    Report({mine});
    EXPECT_TRUE(Ticket->BtnSend->isEnabled());
    EXPECT_EQ(Ticket->Message->text(), QStringLiteral("Activated. "));
}

TEST_F(SetOrdFormTest, ParentListAndPositionListExcludeEachOther)
{
    TOrder left = MakeOrder(1234, otOCO, osActive, 10800);
    TOrder right = MakeOrder(1234, otOCO, osActive, 10950, true);
    Report({left, right});
    LimitTicket();
    ASSERT_TRUE(Ticket->CBOrdID->isEnabled());
    const int at = Ticket->CBOrdID->findText(QStringLiteral("1234 (Right)"));
    ASSERT_GE(at, 0);
    Ticket->CBOrdID->setCurrentIndex(at);
    Ticket->CBOrdIDChange(Ticket->CBOrdID);
    EXPECT_FALSE(Ticket->CBOpenPosID->isEnabled());
    // The selection survives a refill while the entry is listed.
    Ticket->FillOrderIdCombo();
    EXPECT_EQ(Ticket->CBOrdID->currentText(), QStringLiteral("1234 (Right)"));
    Send();
    ASSERT_EQ(Host.Sent.size(), 1u);
    TIPString m = Host.Sent[0];
    m.ReadByte();
    m.ReadString();
    EXPECT_EQ(m.ReadInt(), 1234);
    EXPECT_EQ(m.ReadByte(), 1);
    // Choosing Market takes the parent away again.
    LimitTicket();
    ClickRadio(Ticket->RBMarket);
    EXPECT_EQ(Ticket->CBOrdID->currentText(), QStringLiteral("-"));
    EXPECT_FALSE(Ticket->CBOrdID->isEnabled());
    EXPECT_TRUE(Ticket->CBOpenPosID->isEnabled());
}

// A ticket left open on a position or a parent order lends neither to the next one: every set-up starts
// with no position and no parent unless it passes one, an if-done order hangs on its parent and not on the
// parent's position, and what goes out carries what the ticket shows.
TEST_F(SetOrdFormTest, ASetUpTakesNoPositionOrParentFromTheTicketBefore)
{
    TWirePosition yen;
    yen.Id = 12;
    yen.Symbol = "USDJPY";
    yen.Digits = 2;
    yen.Lots = 2;
    Positions.SyncPositions(PositionMessage(C(100000), 1000, {yen}));
    Report({MakeOrder(1234, otLimit, osActive, 10800), MakeOrder(1240, otLimit, osActive, 10700)});
    TListedOrder listed;
    listed.Id = 1234;
    listed.Symbol = "EURUSD";
    listed.Standard = true;
    listed.Leg1 = {otLimit, 0, 1, 10800};
    TListedOrder closing = listed; // an order that closes the position
    closing.Id = 1240;
    closing.PositionId = 12;
    closing.Leg1.Price = 10700;

    struct Before
    {
        const char* Name;
        std::function<void()> Run;
    };
    const Before befores[] = {
        {"offset order", [&] { Ticket->SetupOrder(3, 1, "USDJPY", 1, 2, true, 12, 0); }},
        {"offset OCO", [&] { Ticket->SetupOcoForPosition(3, 1, "USDJPY", 1, 2, true, 12, 0); }},
        {"if-done", [&] { Ticket->SetupFromOrder(1, listed); }},
        {"replacing an order that closes the position", [&] { Ticket->SetupFromOrder(0, closing); }},
    };
    struct Next
    {
        const char* Name;
        std::function<void()> Run;
        const char* Parent;
        const char* Position;
    };
    const Next nexts[] = {
        {"ask cell", [&] { Ticket->SetupOrder(2, 1, "EURUSD", 0, 1, true, 0, 0); }, "-", "-"},
        {"last cell", [&] { Ticket->SetupOrder(1, 1, "EURUSD", 0, 1, true, 0, 0); }, "-", "-"},
        {"menu", [&] { Ticket->SetupOrder(0, 1, "", 0, 1, true, 0, 0); }, "-", "-"},
        {"if-done OCO", [&] { Ticket->SetupIfDoneOco(1, listed); }, "1234", "-"},
        {"if-done OCO on an order that closes a position", [&] { Ticket->SetupIfDoneOco(1, closing); }, "1240", "-"},
        {"if-done on an order that closes a position", [&] { Ticket->SetupFromOrder(1, closing); }, "1240", "-"},
        {"replacing an order that closes a position", [&] { Ticket->SetupFromOrder(0, closing); }, "-", "12"},
    };
    for (const Before& before : befores)
        for (const Next& next : nexts) {
            SCOPED_TRACE(std::string(before.Name) + ", then " + next.Name);
            before.Run();
            ASSERT_TRUE(Ticket->CBOpenPosID->currentText() == QLatin1String("12")
                        || Ticket->CBOrdID->currentText() == QLatin1String("1234"));
            next.Run();
            EXPECT_EQ(Ticket->CBOrdID->currentText(), QLatin1String(next.Parent));
            EXPECT_EQ(Ticket->CBOpenPosID->currentText(), QLatin1String(next.Position));
            if (!Ticket->Validate())
                continue; // the menu's blank ticket
            Host.Sent.clear();
            Send();
            ASSERT_EQ(Host.Sent.size(), 1u);
            TIPString m = Host.Sent[0];
            if (m.ReadByte() == MsgModifyOrder) {
                m.ReadString();
                m.ReadInt();
            }
            m.ReadString();
            EXPECT_EQ(m.ReadInt(), QByteArray(next.Parent).toInt());
            m.ReadByte();
            EXPECT_EQ(m.ReadInt(), QByteArray(next.Position).toInt());
            Ticket->OnOrderReply(osDeleted, "x", 0); // the wait ends
        }
}

TEST_F(SetOrdFormTest, OcoForALongPositionAndIfDoneOcoPrices)
{
    Positions.SyncPositions(PositionMessage(C(100000), 1000, {TWirePosition {}}));
    Ticket->SetupOcoForPosition(3, 1, "EURUSD", 1, 2, true, 1, 0);
    EXPECT_TRUE(Ticket->ChBOCO->isChecked());
    EXPECT_TRUE(Ticket->RBLimit->isChecked());
    EXPECT_TRUE(Ticket->RBDStop->isChecked());
    EXPECT_TRUE(Ticket->RBSell->isChecked());
    EXPECT_TRUE(Ticket->RBDSell->isChecked());
    EXPECT_EQ(Ticket->Price->text(), QStringLiteral("1.1069")); // bid 1.0852 + 2 %
    EXPECT_EQ(Ticket->DPrice->text(), QStringLiteral("1.0634"));
    EXPECT_EQ(Ticket->CBOpenPosID->currentText(), QStringLiteral("1"));
    EXPECT_EQ(Ticket->Lots->text(), QStringLiteral("2"));

    TListedOrder buy;
    buy.Id = 77;
    buy.Symbol = "USDJPY";
    buy.Digits = 2;
    buy.Leg1 = {otLimit, 0, 3, 1000000};
    Ticket->SetupIfDoneOco(1, buy);
    EXPECT_EQ(Ticket->Price->text(), QStringLiteral("102.00"));
    EXPECT_EQ(Ticket->DPrice->text(), QStringLiteral("98.00"));
    EXPECT_TRUE(Ticket->RBSell->isChecked());
    EXPECT_TRUE(Ticket->RBDSell->isChecked());
    EXPECT_EQ(Ticket->DLots->text(), QStringLiteral("3"));
}

TEST_F(SetOrdFormTest, ServicesGateSendAndTrailingStop)
{
    Host.Services = {};
    Ticket->SetupOrder(2, 1, "EURUSD", 0, 1, true, 0, 0);
    EXPECT_FALSE(Ticket->BtnSend->isEnabled());
    EXPECT_FALSE(Ticket->RBTrailingStop->isEnabled());
    Host.Grant({sfFXTrading, sfTrailingStop});
    Ticket->SetupOrder(2, 1, "EURUSD", 0, 1, true, 0, 0);
    EXPECT_TRUE(Ticket->BtnSend->isEnabled());
    EXPECT_TRUE(Ticket->RBTrailingStop->isEnabled());
    // CFD is not granted now.
    Ticket->SetupOrder(2, 2, "IBM", 0, 1, true, 0, 0);
    EXPECT_FALSE(Ticket->BtnSend->isEnabled());
}

// The active orders window hands both legs of an OCO pair to the ticket, the left one as leg 1, and a
// replacement goes out as message 47 with both legs.
TEST_F(SetOrdFormTest, ReplacingAnOcoFromItsRightLegSendsBothLegs)
{
    TOrder left = MakeOrder(1003, otOCO, osActive, 11000);
    left.Side = 1;
    left.Lots = 2;
    TOrder right = MakeOrder(1003, otOCO, osActive, 10700, true);
    right.Side = 1;
    right.Lots = 2;
    right.Type = otOCO;
    Report({left, right});
    TActiveOrdForm orders(2, &Orders, &Lang, &Host);
    // The store keeps its own types per leg: limit on the left, stop on the right.
    Orders.ActiveOrders[0].Type = Orders.ActiveOrders[0].RightLeg ? otStop : otLimit;
    Orders.ActiveOrders[1].Type = Orders.ActiveOrders[1].RightLeg ? otStop : otLimit;
    const int rightRow = Orders.ActiveOrders[0].RightLeg ? 1 : 2;
    orders.SGActiveOrd()->SetRow(rightRow);
    orders.OpenOrderWindow(0);
    EXPECT_TRUE(Ticket->windowTitle().startsWith(QStringLiteral("Replacing of order ID#1003")));
    EXPECT_EQ(Ticket->Price->text(), QStringLiteral("1.1000"));
    EXPECT_EQ(Ticket->DPrice->text(), QStringLiteral("1.0700"));
    Send();
    ASSERT_EQ(Host.Sent.size(), 1u);
    TTicketFields f;
    f.Symbol = "EURUSD";
    f.SizeClass = 1;
    f.LotsText = "2";
    f.Side = 1;
    f.Type = 1;
    f.PriceText = "1.1000";
    f.Oco = true;
    f.DLotsText = "2";
    f.DSide = 1;
    f.DType = 2;
    f.DPriceText = "1.0700";
    TIPString body;
    ASSERT_EQ(BuildOrderBody(f, "joe", body), TTicketError::None);
    EXPECT_EQ(Host.Sent[0].Body().toHex().toStdString(), ModifyOrderMessage("joe", 1003, body).Body().toHex().toStdString());
}

TEST_F(SetOrdFormTest, GroupingButtonsSpeakTheInterfaceLanguage)
{
    for (unsigned char language : {TLanManager::English, TLanManager::Russian}) {
        SCOPED_TRACE(int(language));
        Lang.SetLanguage(language);
        TSetOrdForm ticket(&Host, &Lang, &Quotes, &Positions, &Orders, 24);
        const QToolButton* buttons[3] = {ticket.ToolButton1, ticket.ToolButton2, ticket.ToolButton3};
        for (int i = 0; i < 3; ++i) {
            const QString expected = AnsiToQt(Lang.Text(776 + i));
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(buttons[i]->text(), expected);
            EXPECT_EQ(buttons[i]->toolTip(), expected);
        }
        if (language == TLanManager::Russian)
            EXPECT_EQ(ticket.ToolButton3->text(), QStringLiteral("По категории"));
        else
            EXPECT_EQ(ticket.ToolButton2->text(), QStringLiteral("By Exchange"));
    }
}

// Reads the market and the symbol of message 40 or 47 as the ticket sent it.
std::pair<int, AnsiString> SentMarketAndSymbol(TIPString m)
{
    const unsigned char code = m.ReadByte();
    if (code == MsgModifyOrder) {
        m.ReadString();
        m.ReadInt();
    }
    m.ReadString(); // login
    m.ReadInt();    // parent
    m.ReadByte();
    m.ReadInt();    // position
    const int market = m.ReadByte();
    return {market, m.ReadString()};
}

TEST_F(SetOrdFormTest, OptionOrdersAreReplacedAndAttachedToAsMarketFive)
{
    // Only the options service: the FX service must not decide over an option order.
    Host.Services = {};
    Host.Grant({sfOPTTrading});
    TListedOrder option;
    option.Id = 880;
    option.Market = 5;
    option.Symbol = "@ES0305C6000";
    option.Digits = 2;
    option.Leg1 = {otLimit, 0, 1, 125 * CurrencyScale};
    Ticket->SetupFromOrder(0, option);
    EXPECT_EQ(Ticket->TabMarket(), 5);
    ASSERT_TRUE(Ticket->BtnSend->isEnabled());
    Send();
    ASSERT_EQ(Host.Sent.size(), 1u);
    EXPECT_EQ(TIPString(Host.Sent[0]).ReadByte(), MsgModifyOrder);
    EXPECT_EQ(SentMarketAndSymbol(Host.Sent[0]), std::make_pair(5, AnsiString("@ES0305C6000")));
    Report({[] {
        TOrder o = MakeOrder(880, otLimit, osActive, 125 * CurrencyScale);
        o.Market = 5;
        o.Symbol = "@ES0305C6000";
        return o;
    }()});

    // A new if-done order for it.
    Ticket->SetupFromOrder(1, option);
    EXPECT_EQ(Ticket->TabMarket(), 5);
    ClickRadio(Ticket->RBSell);
    ClickRadio(Ticket->RBLimit);
    Ticket->Price->setText(QStringLiteral("130"));
    ASSERT_TRUE(Ticket->BtnSend->isEnabled());
    Send();
    ASSERT_EQ(Host.Sent.size(), 2u);
    EXPECT_EQ(TIPString(Host.Sent[1]).ReadByte(), MsgNewOrder);
    EXPECT_EQ(SentMarketAndSymbol(Host.Sent[1]), std::make_pair(5, AnsiString("@ES0305C6000")));

    // The next listed order of another market loses the options tab again.
    TListedOrder fx;
    fx.Id = 881;
    fx.Symbol = "EURUSD";
    fx.Leg1 = {otLimit, 0, 1, 10900};
    Ticket->SetupFromOrder(0, fx);
    EXPECT_EQ(Ticket->TabControl1->count(), 3);
    EXPECT_EQ(Ticket->TabMarket(), 1);
}

TEST_F(SetOrdFormTest, ReplaceFollowsTheEditedOrderOrTheRecordThatReplacesIt)
{
    struct
    {
        const char* Name;
        int ListedId;     // the id the server lists the changed order under
        bool DeletesOld;  // the old id is reported deleted first
    } rows[] = {
        {"SameId", 1003, false},
        {"NewId", 2001, false},
        {"OldIdDeletedThenNewId", 2002, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TOrder old = MakeOrder(1003, otLimit, osActive, 10900);
        old.Side = 1;
        Orders.OnActiveOrders(OrderMessage({old}));
        TListedOrder listed;
        listed.Id = 1003;
        listed.Symbol = "EURUSD";
        listed.Standard = true;
        listed.Leg1 = {otLimit, 1, 1, 10900};
        Ticket->SetupFromOrder(0, listed);
        Ticket->Price->setText(QStringLiteral("1.0950"));
        Send();
        ASSERT_FALSE(Ticket->BtnSend->isEnabled());
        // Another window's new order does not take the watch.
        TOrder foreign = MakeOrder(1999, otLimit, osActive, 10800);
        foreign.Symbol = "USDJPY";
        Report({foreign});
        EXPECT_FALSE(Ticket->BtnSend->isEnabled());
        if (row.DeletesOld) {
            old.Status = osDeleted;
            Report({old});
            EXPECT_FALSE(Ticket->BtnSend->isEnabled()) << "the deletion of the old id is not the answer";
        }
        TOrder changed = MakeOrder(row.ListedId, otLimit, osActive, 10950);
        changed.Side = 1;
        Report({changed});
        EXPECT_TRUE(Ticket->BtnSend->isEnabled());
        EXPECT_FALSE(Ticket->SendTimerEnabled());
        EXPECT_EQ(Ticket->FollowedId(), row.ListedId);
        EXPECT_EQ(Ticket->Message->text(), QStringLiteral("Activated. "));
    }
}

TEST_F(SetOrdFormTest, CancelAsksSendsAndMarksBothLegsDeleting)
{
    TOrder left = MakeOrder(1003, otOCO, osActive, 11000);
    TOrder right = MakeOrder(1003, otOCO, osActive, 10700, true);
    TOrder waiting = MakeOrder(1004, otLimit, osWaiting, 10500);
    waiting.IfDone = true;
    waiting.ParentId = 1003;
    Report({left, right, waiting});
    TActiveOrdForm orders(2, &Orders, &Lang, &Host);
    ASSERT_EQ(orders.SGIfDoneOrd->Cell(9, 1), QStringLiteral("1004"));

    // Without the trading service neither grid cancels.
    Host.Services = {};
    orders.SGIfDoneOrd->SetRow(1);
    orders.CancelOrder1Click(1);
    orders.SGActiveOrd()->SetRow(1);
    orders.CancelOrder1Click(0);
    EXPECT_TRUE(Host.Sent.empty());
    EXPECT_TRUE(Host.Boxes.empty());

    Host.Grant({sfFXTrading});
    Host.BoxAnswer = QMessageBox::No;
    orders.CancelOrder1Click(0);
    EXPECT_TRUE(Host.Sent.empty());
    Host.BoxAnswer = QMessageBox::Yes;
    orders.CancelOrder1Click(0);
    ASSERT_EQ(Host.Sent.size(), 1u);
    EXPECT_EQ(Host.Sent[0].Body(), CancelOrderMessage("joe", 1003).Body());
    EXPECT_EQ(Host.Boxes.back(), QStringLiteral("Are you shure you want to cancel order #1003?"));
    EXPECT_EQ(orders.SGActiveOrd()->Cell(7, 1), QStringLiteral("Deleting"));
    EXPECT_EQ(orders.SGActiveOrd()->Cell(7, 2), QStringLiteral("Deleting"));

    // The if-done grid's cancel now passes the same gate; its row keeps its status until the answer.
    orders.CancelOrder1Click(1);
    ASSERT_EQ(Host.Sent.size(), 2u);
    EXPECT_EQ(Host.Sent[1].Body(), CancelOrderMessage("joe", 1004).Body());
    EXPECT_EQ(orders.SGIfDoneOrd->Cell(7, 1), QStringLiteral("Waiting"));

    orders.Refresh1Click();
    ASSERT_EQ(Host.Queued.size(), 1u);
    EXPECT_EQ(Host.Queued[0].Body(), ActiveOrdersRequest("joe").Body());
}

// The list windows beside the ticket: their Properties items, their skin's caption colour, and the
// actions that act on the record under the mouse.
using TradingWindowsTest = SetOrdFormTest;

QPoint RowCenter(const TStringGrid* grid, int index)
{
    return grid->visualItemRect(grid->item(index, 0)).center();
}

void ClickToolButton(QWidget* form, QAction* action)
{
    for (auto* bar : form->findChildren<QToolBar*>())
        if (QWidget* button = bar->widgetForAction(action)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no tool button for " << action->text().toStdString();
}

QAction* ItemNamed(const QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

TEST_F(TradingWindowsTest, PropertiesItemsApplyTheKindsColoursAtOnce)
{
    Report({MakeOrder(1003, otLimit, osActive, 10800)});
    TActiveOrdForm orders(wkActiveOrders, &Orders, &Lang, &Host);
    TOpenPosForm positions(wkOpenPositions, &Positions, &Lang, &Host);
    struct
    {
        const char* Name;
        QMenu* Menu;
        TStringGrid* Grid;
        int Kind;
    } rows[] = {
        {"active grid's menu", orders.PopupMenu1, orders.SGActiveOrd(), wkActiveOrders},
        {"if-done grid's menu", orders.PopupMenu2, orders.SGActiveOrd(), wkActiveOrders},
        {"positions menu", positions.PopupMenu1, positions.Grid(), wkOpenPositions},
    };
    const TColor chosen = 0x00336699;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ResetWindowProps();
        Host.Properties.clear();
        // The dialog changes the background; the window follows before the dialog closes.
        Host.OnProperties = [&](int kind) { WindowProps()[kind].Colors[0] = chosen; };
        QAction* item = ItemNamed(row.Menu, QStringLiteral("Properties"));
        ASSERT_TRUE(item);
        item->trigger();
        EXPECT_EQ(Host.Properties, (std::vector<int> {row.Kind}));
        EXPECT_EQ(row.Grid->CellColors(1, 1).Brush, ColorToQt(chosen));
    }
    ResetWindowProps();
}

TEST_F(TradingWindowsTest, SkinCaptionIsNavyWhileTheWindowIsActive)
{
    TActiveOrdForm orders(wkActiveOrders, &Orders, &Lang, &Host);
    TOpenPosForm positions(wkOpenPositions, &Positions, &Lang, &Host);
    for (QWidget* form : {static_cast<QWidget*>(Ticket.get()), static_cast<QWidget*>(&orders),
                          static_cast<QWidget*>(&positions)}) {
        SCOPED_TRACE(form->objectName().toStdString());
        auto* skin = form->findChild<TSlimForm*>();
        ASSERT_TRUE(skin);
        EXPECT_EQ(skin->Caption(), form->windowTitle());
        form->show();
        QEvent off(QEvent::WindowDeactivate);
        QApplication::sendEvent(form, &off);
        EXPECT_EQ(skin->CaptionColor(), TColor(clBackground));
        QEvent on(QEvent::WindowActivate);
        QApplication::sendEvent(form, &on);
        EXPECT_EQ(skin->CaptionColor(), TColor(clNavy));
    }
    EXPECT_EQ(Ticket->findChild<TSlimForm*>()->Caption(), QStringLiteral("Order's ticket"));
}

// Open Graphic charts the selected order of the grid last pressed: a press in the if-done grid does not
// chart the active order that happens to sit at the same index, and a selection moved by the keys is
// the one charted.
TEST_F(TradingWindowsTest, OpenGraphicChartsTheSelectedOrder)
{
    TOrder option = MakeOrder(1007, otLimit, osActive, 18500);
    option.Market = 5;
    option.Symbol = "@ES0305C6000";
    TOrder yen = MakeOrder(1005, otLimit, osActive, 1500000);
    yen.Symbol = "USDJPY";
    TOrder euro = MakeOrder(1003, otLimit, osActive, 10800);
    TOrder gold = MakeOrder(1006, otLimit, osWaiting, 20000000);
    gold.Symbol = "GDUSD";
    gold.IfDone = true;
    gold.ParentId = 1003;
    Report({euro, yen, option, gold});
    TActiveOrdForm orders(wkActiveOrders, &Orders, &Lang, &Host);
    orders.show();
    ASSERT_EQ(orders.SGActiveOrd()->Cell(0, 1), QStringLiteral("1007")); // newest first

    QTest::mouseClick(orders.SGActiveOrd()->viewport(), Qt::RightButton, {}, RowCenter(orders.SGActiveOrd(), 1));
    orders.OpenGraphic1->trigger();
    orders.PopupMenu1->close();
    QTest::mouseClick(orders.SGIfDoneOrd->viewport(), Qt::LeftButton, {}, RowCenter(orders.SGIfDoneOrd, 0));
    ClickToolButton(&orders, orders.TBItem8);
    QTest::mouseClick(orders.SGActiveOrd()->viewport(), Qt::RightButton, {}, RowCenter(orders.SGActiveOrd(), 0));
    orders.OpenGraphic1->trigger(); // an option order has no chart
    orders.PopupMenu1->close();
    ASSERT_EQ(Host.Charts.size(), 2u);
    EXPECT_EQ(Host.Charts[0], (std::pair<int, AnsiString> {1, "USDJPY"}));
    EXPECT_EQ(Host.Charts[1], (std::pair<int, AnsiString> {1, "GDUSD"}));
    orders.SGActiveOrd()->setFocus();
    QTest::keyClick(orders.SGActiveOrd(), Qt::Key_Down);
    ASSERT_EQ(orders.SGActiveOrd()->Row(), 2);
    ClickToolButton(&orders, orders.TBItem8);
    ASSERT_EQ(Host.Charts.size(), 3u);
    EXPECT_EQ(Host.Charts[2], (std::pair<int, AnsiString> {1, "USDJPY"}));
}

// Message 48 re-sorts the positions (newest first): the selection stays with the position pressed, wherever
// its row went, and the offset order, the offset OCO pair and the chart act on the marked position; moved
// by the keys, on the position the mark moved to.
TEST_F(TradingWindowsTest, PositionActionsFollowTheSelectedPositionThroughAResort)
{
    auto position = [](int id, const char* symbol, unsigned char side, int digits, TDateTime opened) {
        TWirePosition p;
        p.Id = id;
        p.Symbol = symbol;
        p.Side = side;
        p.Digits = digits;
        p.Lots = 2;
        p.OpenPrice = 10850;
        p.OpenTime = opened;
        return p;
    };
    const TWirePosition euro = position(11, "EURUSD", 0, 4, 46000.1);
    const TWirePosition yen = position(12, "USDJPY", 1, 2, 46000.2);
    const TWirePosition gold = position(13, "GDUSD", 0, 2, 46000.3);
    Positions.SyncPositions(PositionMessage(C(100000), 2000, {euro, yen}));
    TOpenPosForm form(wkOpenPositions, &Positions, &Lang, &Host);
    form.show();
    ASSERT_EQ(form.Grid()->Cell(0, 2), QStringLiteral("EURUSD"));
    QTest::mouseClick(form.Grid()->viewport(), Qt::LeftButton, {}, RowCenter(form.Grid(), 1));

    Positions.SyncPositions(PositionMessage(C(100000), 3000, {euro, yen, gold}));
    form.FillGrid(0);
    ASSERT_EQ(form.Grid()->Cell(0, 3), QStringLiteral("EURUSD")) << "the pressed position moved down a row";
    EXPECT_EQ(form.Grid()->Row(), 3) << "the mark went with it";
    EXPECT_EQ(form.Grid()->CellColors(0, 3).Brush, ColorToQt(clNavy));
    ClickToolButton(&form, form.TBItem1);
    EXPECT_EQ(Ticket->SymbShow->text(), QStringLiteral("EURUSD"));
    EXPECT_EQ(Ticket->CBOpenPosID->currentText(), QStringLiteral("11"));
    EXPECT_TRUE(Ticket->RBSell->isChecked());
    EXPECT_EQ(Ticket->Lots->text(), QStringLiteral("2"));
    ClickToolButton(&form, form.TBItem2);
    EXPECT_TRUE(Ticket->ChBOCO->isChecked());
    EXPECT_EQ(Ticket->CBOpenPosID->currentText(), QStringLiteral("11"));
    ClickToolButton(&form, form.TBItem3);
    EXPECT_EQ(Host.Charts, (std::vector<std::pair<int, AnsiString>> {{1, "EURUSD"}}));
    EXPECT_EQ(Host.TicketsOpened, 2);

    // The keys move the mark up a row: the chart is the marked position's.
    form.Grid()->setFocus();
    QTest::keyClick(form.Grid(), Qt::Key_Up);
    ASSERT_EQ(form.Grid()->Row(), 2);
    ClickToolButton(&form, form.TBItem3);
    EXPECT_EQ(Host.Charts.back(), (std::pair<int, AnsiString> {1, form.Grid()->Cell(0, 2).toLatin1()}));
    EXPECT_NE(form.Grid()->Cell(0, 2), QStringLiteral("EURUSD"));
    EXPECT_EQ(Host.Charts.size(), 2u);

    // With no position left, the commands are off until one comes.
    for (const bool any : {false, true}) {
        Positions.SyncPositions(any ? PositionMessage(C(100000), 2000, {euro}) : PositionMessage(C(100000), 0, {}));
        form.FillGrid(1);
        for (QAction* command : {form.TBItem1, form.TBItem2, form.TBItem3})
            EXPECT_EQ(command->isEnabled(), any) << command->text().toStdString();
    }
}

// Message 48 takes positions away and re-sorts the rest (newest first). The mark stays with the position
// the user selected; once the server has closed that one, no row is marked, wherever the closed position
// stood, and Set Offset Order, Set Offset OCO Order and Open Graphic act on nothing until the user chooses
// a row again.
TEST_F(TradingWindowsTest, PositionActionsActOnNothingOnceTheSelectedPositionIsClosed)
{
    auto position = [](int id, const char* symbol, TDateTime opened) {
        TWirePosition p;
        p.Id = id;
        p.Symbol = symbol;
        p.Lots = 2;
        p.OpenPrice = 10850;
        p.OpenTime = opened;
        return p;
    };
    // Listed as GDUSD, USDJPY, EURUSD.
    const TWirePosition euro = position(11, "EURUSD", 46000.1);
    const TWirePosition yen = position(12, "USDJPY", 46000.2);
    const TWirePosition gold = position(13, "GDUSD", 46000.3);
    const TWirePosition silver = position(14, "SLUSD", 46000.4);
    const struct
    {
        const char* Name;
        int Pressed; // row pressed before the message; 0 for none
        std::vector<TWirePosition> After;
        int Marked;
        const char* ActedOn; // null: nothing
    } rows[] = {
        {"a newer position moves the selected one down", 2, {euro, yen, gold, silver}, 3, "USDJPY"},
        {"the selected middle one closed", 2, {euro, gold}, 0, nullptr},
        {"the selected last one closed", 3, {yen, gold}, 0, nullptr},
        {"the first one closed in a window never pressed", 0, {euro, yen}, 0, nullptr},
        {"every position closed", 2, {}, 0, nullptr},
    };
    auto message = [](const std::vector<TWirePosition>& list) {
        TIPString m;
        m.AddCurr(C(100000));
        m.AddInt(2000);
        for (const TWirePosition& p : list)
            AddPositionRecord(m, p);
        return m;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Positions.SyncPositions(message({euro, yen, gold}));
        TOpenPosForm form(wkOpenPositions, &Positions, &Lang, &Host);
        form.show();
        ASSERT_EQ(form.Grid()->Cell(0, 2), QStringLiteral("USDJPY"));
        if (row.Pressed)
            QTest::mouseClick(form.Grid()->viewport(), Qt::LeftButton, {}, RowCenter(form.Grid(), row.Pressed - 1));
        Positions.SyncPositions(message(row.After));
        form.FillGrid(0);
        EXPECT_EQ(form.Grid()->Row(), row.Marked);
        for (int r = 1; r <= static_cast<int>(row.After.size()); ++r)
            EXPECT_EQ(form.Grid()->CellColors(0, r).Brush == ColorToQt(clNavy), r == row.Marked) << "row " << r;
        const int tickets = Host.TicketsOpened;
        const size_t charts = Host.Charts.size();
        Ticket->SetupOrder(0, 1, "", 0, 1, true, 0, 0);
        for (QAction* command : {form.TBItem1, form.TBItem2, form.TBItem3})
            command->trigger();
        if (!row.ActedOn) {
            EXPECT_EQ(Host.TicketsOpened, tickets);
            EXPECT_EQ(Host.Charts.size(), charts);
            EXPECT_EQ(Ticket->CBOpenPosID->currentText(), QStringLiteral("-"));
            EXPECT_EQ(form.SelectedPositionId(), -1);
        } else {
            EXPECT_EQ(Host.TicketsOpened, tickets + 2);
            ASSERT_EQ(Host.Charts.size(), charts + 1);
            EXPECT_EQ(Host.Charts.back().second, AnsiString(row.ActedOn));
        }
        if (row.After.empty())
            continue;
        // The user chooses again: the commands act on the row chosen.
        QTest::mouseClick(form.Grid()->viewport(), Qt::LeftButton, {}, RowCenter(form.Grid(), 0));
        form.TBItem3->trigger();
        ASSERT_FALSE(Host.Charts.empty());
        EXPECT_EQ(AnsiToQt(Host.Charts.back().second), form.Grid()->Cell(0, 1));
    }
}

// New orders come in at the top of Active Orders and filled or cancelled ones leave: the mark stays with
// the order the user selected, and once the server has taken that one away no row is marked and the
// commands that act on the selected order are off and do nothing.
TEST_F(TradingWindowsTest, ActiveOrdersCommandsActOnNothingOnceTheSelectedOrderLeaves)
{
    TOrder older = MakeOrder(1003, otLimit, osActive, 10800);
    TOrder yen = MakeOrder(1005, otLimit, osActive, 1500000);
    yen.Symbol = "USDJPY";
    Orders.OnActiveOrders(OrderMessage({older, yen}));
    TActiveOrdForm orders(wkActiveOrders, &Orders, &Lang, &Host);
    orders.show();
    ASSERT_EQ(orders.SGActiveOrd()->Cell(0, 2), QStringLiteral("1003"));
    QTest::mouseClick(orders.SGActiveOrd()->viewport(), Qt::LeftButton, {}, RowCenter(orders.SGActiveOrd(), 1));

    // A newer order is listed above it.
    Report({MakeOrder(1009, otLimit, osActive, 10700)});
    orders.FillGrid(1);
    EXPECT_EQ(orders.SGActiveOrd()->Row(), 3);
    orders.CancelOrder1Click(0);
    ASSERT_EQ(Host.Sent.size(), 1u);
    EXPECT_EQ(Host.Sent[0].Body(), CancelOrderMessage("joe", 1003).Body());

    // The server's full list no longer holds it.
    Host.Sent.clear();
    Orders.OnActiveOrders(OrderMessage({MakeOrder(1009, otLimit, osActive, 10700), yen}));
    orders.FillGrid(1);
    EXPECT_EQ(orders.SGActiveOrd()->Row(), 0);
    for (QAction* command : {orders.CancelOrder1, orders.ReplaceOrder1, orders.Setifdone1, orders.SetIfdoneOCO1,
                             orders.OpenGraphic1})
        EXPECT_FALSE(command->isEnabled()) << command->text().toStdString();
    orders.CancelOrder1Click(0);
    orders.OpenOrderWindow(0);
    orders.OpenGraphic1Click();
    EXPECT_TRUE(Host.Sent.empty());
    EXPECT_EQ(Host.TicketsOpened, 0);
    EXPECT_TRUE(Host.Charts.empty());
    EXPECT_EQ(orders.StatusText(0), QString());

    // Chosen again by the user.
    QTest::mouseClick(orders.SGActiveOrd()->viewport(), Qt::LeftButton, {}, RowCenter(orders.SGActiveOrd(), 1));
    orders.CancelOrder1Click(0);
    ASSERT_EQ(Host.Sent.size(), 1u);
    EXPECT_EQ(Host.Sent[0].Body(), CancelOrderMessage("joe", 1005).Body());
}

// The balance line of Open Positions shortens the labels of its panels only where a panel is too narrow
// for its whole text, never its figures, and fits its texts again at every size: the whole text in every
// panel that has room for it, else a shortened caption with the whole figure and the full text as its tip.
TEST_F(TradingWindowsTest, TheBalanceLineShortensItsLabelsOnlyWhereAPanelIsTooNarrow)
{
    Positions.SyncPositions(PositionMessage(C(100000), 3000, {TWirePosition {}}));
    for (unsigned char language : {TLanManager::English, TLanManager::Russian}) {
        Lang.SetLanguage(language);
        TOpenPosForm form(wkOpenPositions, &Positions, &Lang, &Host);
        form.show();
        form.FillGrid(0);
        // Wide, narrow (a tiled window), and wide again.
        for (const int width : {1024, 480, 1024}) {
            SCOPED_TRACE(QString("language %1 width %2").arg(language).arg(width).toStdString());
            form.resize(width, 200);
            QApplication::processEvents();
            int shortened = 0;
            for (int panel = 0; panel < 5; ++panel) {
                auto* label = form.findChild<QLabel*>(QStringLiteral("Panel%1").arg(panel));
                ASSERT_TRUE(label);
                const QString full = form.StatusText(panel);
                const QString figure = full.mid(full.lastIndexOf(QLatin1Char(':')) + 1).trimmed();
                ASSERT_FALSE(figure.isEmpty());
                EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
                EXPECT_TRUE(label->text().endsWith(figure)) << label->text().toStdString() << " shows " << figure.toStdString();
                // What the whole text needs in a label like this one.
                QLabel whole(full);
                whole.setFont(label->font());
                whole.setContentsMargins(label->contentsMargins());
                if (whole.sizeHint().width() <= label->width()) {
                    EXPECT_EQ(label->text(), full) << "a panel of " << label->width() << " pixels";
                }
                if (label->text() != full) {
                    EXPECT_EQ(label->toolTip(), full);
                    ++shortened;
                }
            }
            if (width == 480) {
                EXPECT_GT(shortened, 0) << "a narrow window has panels too narrow for their texts";
            }
        }
    }
    Lang.SetLanguage(TLanManager::English);
}

// Every refill lays the columns out again; with more orders than the grid shows, the room for the scroll
// bar must not eat into the same columns again and again.
TEST_F(TradingWindowsTest, RefillsKeepTheActiveOrdersColumnsAsTheyAre)
{
    TIPString many;
    for (int id = 2000; id < 2030; ++id)
        AddOrderRecord(many, MakeOrder(id, otLimit, osActive, 10800));
    Orders.SyncOrders(many);
    TActiveOrdForm orders(wkActiveOrders, &Orders, &Lang, &Host);
    orders.resize(700, 200);
    orders.show();
    orders.FillGrid(0);
    std::vector<int> first;
    for (int c = 0; c <= orders.LastCol; ++c)
        first.push_back(orders.SGActiveOrd()->ColWidth(c));
    for (int refill = 0; refill < 30; ++refill)
        orders.FillGrid(0);
    std::vector<int> later;
    for (int c = 0; c <= orders.LastCol; ++c)
        later.push_back(orders.SGActiveOrd()->ColWidth(c));
    EXPECT_EQ(later, first);
    ResetWindowProps();
}

// A window narrower than its texts (a tile) keeps every column as wide as its header and figures need and
// scrolls sideways to them, in both panes: a price cut to "1.08" would be misread.
TEST_F(TradingWindowsTest, ANarrowActiveOrdersWindowScrollsRatherThanCutAPrice)
{
    TOrder waiting = MakeOrder(1004, otLimit, osWaiting, 10500);
    waiting.IfDone = true;
    waiting.ParentId = 1003;
    Report({MakeOrder(1003, otLimit, osActive, 10800), waiting});
    TActiveOrdForm orders(wkActiveOrders, &Orders, &Lang, &Host);
    orders.show();
    orders.resize(700, 400);
    orders.FillGrid(0);
    for (int width : {700, 420, 260}) {
        SCOPED_TRACE(width);
        orders.resize(width, 400);
        QApplication::processEvents();
        for (TStringGrid* grid : {orders.SGActiveOrd(), orders.SGIfDoneOrd}) {
            ASSERT_TRUE(grid->isVisible());
            int total = 0;
            for (int c = 0; c <= orders.LastCol; ++c) {
                total += grid->ColWidth(c);
                const QString header = grid->model()->headerData(c, Qt::Horizontal).toString();
                const QString cell = grid->model()->index(0, c).data().toString();
                for (const QString& text : {header, cell})
                    EXPECT_GE(grid->ColWidth(c), grid->fontMetrics().horizontalAdvance(text) + 2) << text.toStdString();
            }
            if (total > grid->viewport()->width()) {
                EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0) << "the columns past the edge are in reach";
            }
        }
    }
    ResetWindowProps();
}

// The if-done pane comes with the first if-done order at the stored share; the splitter keeps both panes
// at 30 pixels at least and what the user leaves is the share the next window opens with.
TEST_F(TradingWindowsTest, IfDonePaneAppearsAtItsShareAndTheSplitterKeepsBothPanes)
{
    Report({MakeOrder(1003, otLimit, osActive, 10800)});
    TActiveOrdForm orders(wkActiveOrders, &Orders, &Lang, &Host);
    // Tall enough that the pane's share is more than its header, a whole row and its tool bar.
    orders.show();
    orders.resize(700, 600);
    EXPECT_FALSE(orders.Panel2->isVisible()) << "no if-done order: only the status bar under the grid";
    TOrder waiting = MakeOrder(1004, otLimit, osWaiting, 10500);
    waiting.IfDone = true;
    waiting.ParentId = 1003;
    Report({waiting});
    orders.FillGrid(0);
    ASSERT_TRUE(orders.Panel2->isVisible());
    const QList<int> sizes = orders.Splitter1->sizes();
    EXPECT_NEAR(sizes[1] * 100.0 / (sizes[0] + sizes[1]), 30, 2);

    // The user drags the splitter to the top, then to the bottom.
    QSplitterHandle* handle = orders.Splitter1->handle(1);
    for (int dy : {-1000, 2000}) {
        const QPoint from = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from + QPoint(0, dy));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(0, dy));
        const QList<int> dragged = orders.Splitter1->sizes();
        EXPECT_GE(dragged[0], 30) << dy;
        EXPECT_GE(dragged[1], 30) << dy;
    }
    const QList<int> last = orders.Splitter1->sizes();
    EXPECT_NEAR(Host.PaneShare, last[1] * 100 / (last[0] + last[1]), 2) << "the share follows the drag";
    EXPECT_LT(Host.PaneShare, 30) << "dragged to the bottom, the if-done pane takes less";
    // Dragged to the bottom, the pane still shows its header and a whole row.
    EXPECT_GE(orders.SGIfDoneOrd->viewport()->height(), orders.SGIfDoneOrd->rowHeight(0));
    ResetWindowProps();
}

} // namespace

namespace {

// Tiled narrow, the windows hid "Open Graphic" ("Открыть график") behind the tool bar's overflow arrow: in
// either language a window is never narrower than its tool bars, and every button stays in sight.
TEST_F(TradingWindowsTest, TheListWindowsKeepEveryToolButtonInSight)
{
    for (const unsigned char language : {TLanManager::English, TLanManager::Russian}) {
        Lang.SetLanguage(language);
        TActiveOrdForm orders(wkActiveOrders, &Orders, &Lang, &Host);
        TOpenPosForm positions(wkOpenPositions, &Positions, &Lang, &Host);
        for (QWidget* form : std::initializer_list<QWidget*>{&orders, &positions}) {
            SCOPED_TRACE(QString("%1 language %2").arg(form->objectName()).arg(language).toStdString());
            form->show();
            form->resize(240, form->height());
            QApplication::processEvents();
            int buttons = 0;
            for (QToolBar* bar : form->findChildren<QToolBar*>()) {
                if (!bar->isVisibleTo(form))
                    continue; // the if-done pane's, while there is no if-done order
                const QRect inForm(bar->mapTo(form, QPoint(0, 0)), bar->size());
                for (QAction* action : bar->actions()) {
                    SCOPED_TRACE(action->text().toStdString());
                    QWidget* button = bar->widgetForAction(action);
                    ASSERT_TRUE(button);
                    EXPECT_TRUE(button->isVisible());
                    EXPECT_TRUE(form->rect().contains(QRect(button->mapTo(form, QPoint(0, 0)), button->size())));
                    ++buttons;
                }
                if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
                    EXPECT_FALSE(more->isVisible());
                }
                EXPECT_TRUE(form->rect().contains(inForm));
            }
            EXPECT_GE(buttons, 3);
            form->hide();
        }
    }
}

// The account figures of a narrow open positions window: below about 700 pixels the balance and the equity
// lost their whole labels ("…: 100 000.00") while the margin's panel had room to spare.
TEST_F(TradingWindowsTest, OpenPositionsStatusBarKeepsItsLabelsAsItNarrows)
{
    Positions.SyncPositions(PositionMessage(C(100000), 3000, {}));
    const struct
    {
        unsigned char Language;
        int Width;
        bool Whole; // every text whole; else every figure whole with the first letters of its label
    } cases[] = {{TLanManager::English, 1000, true}, {TLanManager::English, 700, true}, {TLanManager::English, 520, false},
                 {TLanManager::Russian, 1000, true}, {TLanManager::Russian, 780, true}, {TLanManager::Russian, 560, false}};
    for (const auto& c : cases) {
        Lang.SetLanguage(c.Language);
        TOpenPosForm form(wkOpenPositions, &Positions, &Lang, &Host);
        form.show();
        {
            SCOPED_TRACE(QString("language %1 width %2").arg(c.Language).arg(c.Width).toStdString());
            form.resize(c.Width, form.height());
            QApplication::processEvents();
            ASSERT_EQ(form.width(), c.Width);
            for (int panel = 0; panel < 5; ++panel) {
                const QString full = form.StatusText(panel);
                const auto* label = form.findChild<QLabel*>(QStringLiteral("Panel%1").arg(panel));
                ASSERT_TRUE(label);
                SCOPED_TRACE(full.toStdString());
                ASSERT_TRUE(full.contains(QLatin1Char(':')));
                if (c.Whole) {
                    EXPECT_EQ(label->text(), full);
                } else {
                    EXPECT_TRUE(label->text().startsWith(full.left(2))) << label->text().toStdString();
                    EXPECT_TRUE(label->text().endsWith(full.mid(full.lastIndexOf(QLatin1Char(':'))))) << label->text().toStdString();
                }
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
            }
        }
    }
}

} // namespace
