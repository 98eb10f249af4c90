// What the server sends never takes the keyboard or the front from the window the user types in: a room, a
// private and a desk line of the traders' chat, an administrator's line, an alarm hit, a fill, news and an
// option table, each arriving over loopback from the test broker while the user types into the order ticket's
// price, the traders' chat input, the alarm editor, a quote table's editor or a dialog, the user's window normal
// or maximised. A private or desk line raised the chat over the ticket and gave it the keyboard: the digits
// typed next went into the chat's input, and one Enter more sent them.
#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationAlarms.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "market/SymbTableEditForm.h"
#include "newschat/ChatDialogs.h"
#include "newschat/ChatForm.h"
#include "newschat/TraderChatForm.h"
#include "newschat/TraderChatManager.h"
#include "platform/PaintPacer.h"
#include "support/TestEnv.h"
#include "testbroker/BrokerFlood.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerTraderChat.h"
#include "testbroker/BrokerTrading.h"
#include "testbroker/TestBroker.h"
#include "texts/LanManager.h"
#include "trading/AlarmManager.h"
#include "trading/OrderTicket.h"
#include "trading/SetAlarmForm.h"
#include "trading/SetOrdForm.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QAbstractScrollArea>
#include <QTextEdit>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int WaitMs = 15000;

class EventKeyboard : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ResetWindowProps();
        ASSERT_TRUE(StartBroker());
        OpenStation(AnswerWith(QMessageBox::Ok));
        Station->resize(1200, 800);
        ASSERT_TRUE(ShowActive());
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        ASSERT_NO_FATAL_FAILURE(JoinTraderChat(WaitMs));
        // Private lines open the chat.
        Station->ChatMode = 0;
        Flood = std::make_unique<TBrokerFlood>(Broker.get(), TFloodPlan{});
        TBrokerTrading::Of(*Broker)->SetPrice(1, "EURUSD", 4, 10950, 10952);
        ASSERT_TRUE(AlarmManager->AddAlarm(1, "EURUSD", ">", 10900, true));
    }
    void TearDown() override
    {
        Flood.reset();
        TBrokerStationTest::TearDown();
        // The windows opened here leave their sizes to the kinds' next windows.
        ResetWindowProps();
    }

    int Received(unsigned char code) const { return static_cast<int>(Broker->ReceivedWithCode(code).size()); }

    TTraderChatForm* TraderChat() const
    {
        return qobject_cast<TTraderChatForm*>(Station->Forms().FirstForm(wkTraderChat));
    }

    // A limit order far from the market, resting on the broker's book, filled there: the order's answer, the
    // fill and the positions come as the market would send them.
    void Fill()
    {
        TBrokerTrading* trading = TBrokerTrading::Of(*Broker);
        const qsizetype resting = trading->Book.size();
        TTicketFields f;
        f.Symbol = "EURUSD";
        f.SizeClass = 1;
        f.Side = 0;
        f.Type = 1;
        f.PriceText = "1.0000";
        TIPString body;
        ASSERT_EQ(BuildOrderBody(f, Station->Session().UserName, body), TTicketError::None);
        Station->SendToServer(NewOrderMessage(body));
        ASSERT_TRUE(WaitFor([&] { return trading->Book.size() > resting; }, WaitMs)) << "the order did not rest";
        ASSERT_TRUE(trading->FillOrder(trading->Book.last().Id));
    }

    // A quote of EURUSD over the alarm's level: the alarm fires.
    void AlarmHit()
    {
        for (const TBrokerSymbol& s : BrokerSymbols())
            if (s.Market == 1 && s.Name == "EURUSD") {
                TBrokerQuote q = ScriptedQuote(s, 0);
                q.Bid = 10901 + ++FQuote % 90;
                q.TickHigh = q.Bid + 5;
                q.TickLow = q.Bid - 5;
                Broker->Send(QuoteBatchMessage(BrokerTimeNow(), {q}));
            }
    }

    // Everything the broker sent before is handled: a room line sent after it is acknowledged, and what the
    // handling left queued (a page to show, an activation) has run.
    void Settle(int acksBefore)
    {
        BrokerChat(*Broker).Say("boris", "", false, "Navy", "", "after");
        ASSERT_TRUE(WaitFor([&] { return Received(MsgTraderAck) > acksBefore; }, WaitMs)) << "the event was not read";
        if (TTraderChatForm* chat = TraderChat()) {
            ASSERT_TRUE(WaitFor([chat] { return !chat->RenderPacer()->Waiting(); }, WaitMs));
        }
        bool settled = false;
        QMetaObject::invokeMethod(
            qApp, [&settled] { QMetaObject::invokeMethod(qApp, [&settled] { settled = true; }, Qt::QueuedConnection); },
            Qt::QueuedConnection);
        ASSERT_TRUE(WaitFor([&settled] { return settled; }, WaitMs));
    }

    struct TEvent
    {
        const char* Name;
        std::function<void()> Send;
        // Chat lines the terminal acknowledges with message 109.
        int Lines = 0;
    };
    std::vector<TEvent> Events()
    {
        TBrokerChat& chat = BrokerChat(*Broker);
        return {
            {"a room line", [&chat] { chat.Say("Anna", "", false, "Navy", "", "room line"); }, 1},
            {"a private line", [&chat] { chat.Say("Anna", "demo", true, "Navy", "", "private line"); }, 1},
            {"the desk's line", [&chat] { chat.DeskSays("demo", "desk line"); }, 1},
            {"an administrator's line",
             [this] { Broker->Send(DeskLine(MsgAdminChat, "Admin line " + AnsiString::number(++FAdminLines))); }},
            {"an alarm hit", [this] { AlarmHit(); }},
            {"a fill", [this] { ASSERT_NO_FATAL_FAILURE(Fill()); }},
            {"news", [this] { Flood->SendNews(); }},
            {"an option table", [this] { Flood->SendOptionTable(); }},
        };
    }

    // The windows events bring forward, closed, but the user's own.
    void CloseEventWindows(const TChildForm* keep)
    {
        for (int kind : {int(wkTraderChat), int(wkChat), int(wkAlarms), int(wkOptionTable)})
            for (TChildForm* form : Station->Forms().Forms(kind))
                if (form != keep)
                    Station->Forms().CloseChildForm(form);
        QApplication::processEvents();
    }

    std::unique_ptr<TBrokerFlood> Flood;
    int FQuote = 0;
    int FAdminLines = 0;
};

// Where the user types: the control, and the MDI window the user works in (the one a dialog is opened over).
struct TTyping
{
    QPointer<QWidget> Control;
    QPointer<QWidget> Dialog;
    QPointer<TChildForm> Window;
};

QString TextOf(const QWidget* control)
{
    if (auto* line = qobject_cast<const QLineEdit*>(control))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(control))
        return rich->toPlainText();
    return QString();
}

std::string Describe(const QWidget* w)
{
    if (!w)
        return "nothing";
    return std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() + " in " +
           (w->window() ? w->window()->metaObject()->className() : "");
}

TEST_F(EventKeyboard, EveryEventLeavesTheKeysWhereTheUserTypes)
{
    TFormRegistry& forms = Station->Forms();
    QMdiArea* area = forms.Area();
    // A dialog opens over the ticket, as a menu command opens one over the active window.
    // The state the user gives the window before a dialog opens over it.
    bool maximised = false;
    const auto ticket = [&] {
        forms.OpenForm(wkSetOrder, true);
        auto* form = qobject_cast<TSetOrdForm*>(forms.FirstForm(wkSetOrder));
        if (form && maximised)
            form->SubWindow()->showMaximized();
        return form;
    };
    const auto overTicket = [&](QDialog* dialog, QWidget* control) {
        TTyping t{control, dialog, ticket()};
        // Modal as the menus show it.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), dialog) << Describe(QApplication::activeWindow());
        return t;
    };
    std::unique_ptr<TTraderChatAddLinkForm> link;
    const struct
    {
        const char* Name;
        std::function<TTyping()> Open;
        bool Dialog = false;
    } windows[] = {
        {"the order ticket's price", [&] {
             TSetOrdForm* form = ticket();
             return TTyping{form ? form->Price : nullptr, nullptr, form};
         }},
        {"the traders' chat input", [&] {
             Station->Command("ChatItem")->trigger();
             TTraderChatForm* chat = TraderChat();
             return TTyping{chat ? chat->Memo() : nullptr, nullptr, chat};
         }},
        {"the alarm editor", [&] {
             TSetAlarmForm* editor = AlarmEditor(*Station);
             editor->Setup(0, 0);
             editor->SelectSymbol(1, AnsiString());
             TTyping t = overTicket(editor, editor->Price);
             QTest::keyClicks(editor->CBSymb, QStringLiteral("EURUSD"));
             return t;
         }, true},
        {"the quote table's editor", [&] {
             TSymbTableEditForm* editor = nullptr;
             Station->ShowDialogHook = [&editor](QDialog* d) { editor = qobject_cast<TSymbTableEditForm*>(d); };
             Station->EditQuoteTable(wkQuoteTable);
             Station->ShowDialogHook = nullptr;
             return editor ? overTicket(editor, editor->SymbTableCaption) : TTyping{};
         }, true},
        {"a dialog", [&] {
             link = std::make_unique<TTraderChatAddLinkForm>(LanManager, Station.get());
             return overTicket(link.get(), link->Link());
         }, true},
    };
    for (const auto& w : windows) {
        for (const bool state : {false, true}) {
            // A dialog is looked at over a window in its normal state only: on the offscreen platform a window
            // shown beside a maximised one hands the main window the activation the platform gives it.
            if (state && w.Dialog)
                continue;
            maximised = state;
            SCOPED_TRACE(testing::Message() << w.Name << (maximised ? ", maximised" : ", normal"));
            TTyping user = w.Open();
            ASSERT_TRUE(user.Control && user.Window);
            QMdiSubWindow* sub = user.Window->SubWindow();
            ASSERT_TRUE(sub);
            if (maximised && !user.Dialog)
                sub->showMaximized();
            // The user clicks into the field.
            if (!user.Dialog) {
                auto* scrolled = qobject_cast<QAbstractScrollArea*>(user.Control.data());
                QTest::mouseClick(scrolled ? scrolled->viewport() : user.Control.data(), Qt::LeftButton);
            }
            user.Control->setFocus(Qt::MouseFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), user.Control) << Describe(QApplication::focusWidget());
            CloseEventWindows(user.Window);
            const QString before = TextOf(user.Control);
            QString typed;
            // Each event twice: the first opens the window it brings forward, the second finds it open.
            for (int round = 0; round < 2; ++round) {
                for (const TEvent& e : Events()) {
                    SCOPED_TRACE(testing::Message() << e.Name << ", round " << round);
                    const int acks = Received(MsgTraderAck) + e.Lines;
                    ASSERT_NO_FATAL_FAILURE(e.Send());
                    ASSERT_NO_FATAL_FAILURE(Settle(acks));
                    EXPECT_EQ(QApplication::focusWidget(), user.Control)
                        << "the keyboard went to " << Describe(QApplication::focusWidget());
                    if (user.Dialog)
                        EXPECT_EQ(QApplication::activeWindow(), user.Dialog);
                    else
                        EXPECT_EQ(area->activeSubWindow(), sub);
                    EXPECT_EQ(area->currentSubWindow(), sub) << "the user's window is no longer the current one";
                    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), sub) << "covered";
                    EXPECT_EQ(sub->isMaximized(), maximised);
                    // The key the user types next.
                    const QString digit = QString::number((round * 8 + typed.size()) % 10);
                    QWidget* target = QApplication::focusWidget();
                    ASSERT_TRUE(target) << "the keys go nowhere";
                    QTest::keyClicks(target, digit);
                    typed += digit;
                    EXPECT_EQ(TextOf(user.Control), before + typed);
                }
            }
            if (user.Dialog)
                static_cast<QDialog*>(user.Dialog.data())->reject();
            if (maximised)
                sub->showNormal();
            CloseEventWindows(nullptr);
            forms.CloseChildForm(user.Window);
            QApplication::processEvents();
        }
    }
}

// A window an administrator's or the desk's line brings forward with its page keeps the state the user gave it:
// a chat maximised on another page comes back maximised there. The chat does not take the keys the user goes on
// typing: they reach no input of it.
TEST_F(EventKeyboard, ALineForAMaximisedChatOnAnotherPageBringsItBackMaximised)
{
    TFormRegistry& forms = Station->Forms();
    QTabBar* tabs = forms.PageTabs();
    ASSERT_TRUE(tabs);
    Station->Desktop().AddPage("P2");
    forms.RebuildPageTabs();
    {
        const QSignalBlocker block(tabs);
        tabs->setCurrentIndex(Station->Desktop().GetCurrent());
    }
    const struct
    {
        const char* Name;
        int Kind;
        std::function<void()> Open;
        std::function<void()> Line;
        std::function<QWidget*()> Input;
    } cases[] = {
        {"the desk's line in the traders' chat", wkTraderChat, [this] { Station->Command("ChatItem")->trigger(); },
         [this] { BrokerChat(*Broker).DeskSays("demo", "desk line"); }, [this]() -> QWidget* { return TraderChat()->Memo(); }},
        {"an administrator's line in its chat", wkChat,
         [this] { Broker->Send(DeskLine(MsgAdminChat, "Admin line " + AnsiString::number(++FAdminLines))); },
         [this] { Broker->Send(DeskLine(MsgAdminChat, "Admin line " + AnsiString::number(++FAdminLines))); },
         []() -> QWidget* { return CurrentChatForm->EditWin(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The chat opened on P2 and maximised there, then the user on Standard in the ticket's price.
        tabs->setCurrentIndex(1);
        ASSERT_EQ(Station->Desktop().GetCurrent(), 1);
        const int opened = Received(MsgTraderAck);
        c.Open();
        ASSERT_NO_FATAL_FAILURE(Settle(opened));
        TChildForm* chat = forms.FirstForm(c.Kind);
        ASSERT_TRUE(chat);
        ASSERT_EQ(Station->Desktop().FindPageOfForm(chat), 1);
        chat->SubWindow()->showMaximized();
        tabs->setCurrentIndex(0);
        forms.OpenForm(wkSetOrder, true);
        auto* ticket = qobject_cast<TSetOrdForm*>(forms.FirstForm(wkSetOrder));
        ASSERT_TRUE(ticket);
        QTest::mouseClick(ticket->Price, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), ticket->Price);
        QWidget* input = c.Input();
        const QString inputBefore = TextOf(input);

        const int acks = Received(MsgTraderAck) + (c.Kind == wkTraderChat ? 1 : 0);
        c.Line();
        ASSERT_NO_FATAL_FAILURE(Settle(acks));
        EXPECT_EQ(Station->Desktop().GetCurrent(), 1) << "its page did not come";
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_TRUE(chat->IsShown());
        EXPECT_TRUE(chat->SubWindow()->isMaximized()) << "brought back at its normal size";
        if (QWidget* focus = QApplication::focusWidget())
            QTest::keyClicks(focus, QStringLiteral("123"));
        EXPECT_EQ(TextOf(input), inputBefore) << "the keys went into the chat's input";

        tabs->setCurrentIndex(0);
        forms.CloseChildForm(ticket);
        tabs->setCurrentIndex(1);
        chat->SubWindow()->showNormal();
        forms.CloseChildForm(chat);
        QApplication::processEvents();
    }
}

} // namespace
