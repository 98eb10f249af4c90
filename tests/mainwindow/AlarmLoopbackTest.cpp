// Alarms over loopback: the terminal logs in to the local test broker; a voice alarm set in the editor
// from the FX menu fires on the quote that meets it (the sound is played, the alarm list opens and marks
// the row); an e-mail alarm goes out as message 88 and is confirmed by the broker's message 88, or
// reported unsent after 8 seconds without one; a server alarm's delete sends message 89 and its row stays
// until the broker's next message 88.
#include "connection/Session.h"
#include "connection/SessionTimer.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationAlarms.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/Sound.h"
#include "support/TempHome.h"
#include "testbroker/BrokerAlarms.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/TestBroker.h"
#include "trading/AlarmManager.h"
#include "trading/SetAlarmForm.h"
#include "trading/SetOrdForm.h"
#include "trading/ViewAlarmForm.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int WaitMs = 15000;

class AlarmLoopback : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        const QByteArray port = QByteArray::number(Broker->Port());
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                                   "[Translator]\r\nInterfaceLanguage=0\r\n[User]\r\nLogin=demo\r\nLastConnectDemo=127.0.0.1:" +
                                       port + "\r\n[Settings]\r\nDemoAccount=1\r\nAutoReconnect=0\r\nProxyType=0\r\n"));
        OpenStation(AnswerWith(QMessageBox::Yes));
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        ASSERT_TRUE(WaitFor([this] { return !Station->Session().AlarmEmail.isEmpty(); }, WaitMs));
    }
    // A quote of EURUSD with the bid given.
    void SendEurUsd(Currency bid)
    {
        for (const TBrokerSymbol& s : BrokerSymbols())
            if (s.Market == 1 && s.Name == "EURUSD") {
                TBrokerQuote q = ScriptedQuote(s, 0);
                q.Bid = bid;
                q.TickHigh = bid + 5;
                q.TickLow = bid - 5;
                Broker->Send(QuoteBatchMessage(BrokerTimeNow(), {q}));
            }
    }
    bool WaitForCode(unsigned char code, int count)
    {
        return WaitFor([&] { return Broker->ReceivedWithCode(code).size() >= count; }, WaitMs);
    }
    TViewAlarmForm* AlarmList() const
    {
        return qobject_cast<TViewAlarmForm*>(Station->Forms().FirstForm(wkAlarms));
    }
    // The editor set up for a new alarm on EURUSD, "Bid > 1.09".
    TSetAlarmForm* NewAlarm(QRadioButton* TSetAlarmForm::*kind)
    {
        TSetAlarmForm* editor = AlarmEditor(*Station);
        editor->Setup(0, 0);
        editor->SelectSymbol(1, AnsiString());
        editor->show();
        QTest::keyClicks(editor->CBSymb, QStringLiteral("EURUSD"));
        editor->CBCond->setCurrentIndex(0);
        QTest::keyClicks(editor->Price, QStringLiteral("1.09"));
        (editor->*kind)->click();
        return editor;
    }

};

TEST_F(AlarmLoopback, VoiceAlarmFromTheMenuFiresOnTheQuoteThatMeetsIt)
{
    auto* setAlarm = Station->findChild<QAction*>(QStringLiteral("SetAlarmFX"));
    ASSERT_TRUE(setAlarm);
    ASSERT_TRUE(setAlarm->isEnabled());
    bool filled = false;
    // The editor is modal: it is filled in and closed from inside its own event loop.
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<TSetAlarmForm*>(QApplication::activeModalWidget());
        if (!editor)
            return;
        QTest::keyClicks(editor->CBSymb, QStringLiteral("EURUSD"));
        editor->CBCond->setCurrentIndex(0);
        QTest::keyClicks(editor->Price, QStringLiteral("1.09"));
        QTest::mouseClick(editor->BtnOK, Qt::LeftButton);
        filled = editor->Message->text() == QLatin1String("Alarm succesfully added");
        QTest::mouseClick(editor->BtnExit, Qt::LeftButton);
    });
    setAlarm->trigger();
    ASSERT_TRUE(filled);
    ASSERT_EQ(AlarmManager->LastIndex, 0);
    EXPECT_EQ(AlarmManager->Items[0].Market, 1);
    EXPECT_TRUE(QFile::exists(Home.File("alarm_demo.dat")));
    EXPECT_TRUE(QFile::exists(Home.File("Alarm.wav"))) << "the shipped sound is in the home folder";

    ResetSoundRequests();
    auto bidIs = [](Currency bid) { return WaitFor([bid] { return QuoteManager->GetBid(1, "EURUSD") == bid; }, WaitMs); };
    SendEurUsd(10900); // at the level: "Bid > 1.09" holds not yet
    ASSERT_TRUE(bidIs(10900));
    SendEurUsd(10852);
    ASSERT_TRUE(bidIs(10852));
    EXPECT_EQ(SoundRequestCount(), 0);
    EXPECT_FALSE(AlarmList());

    SendEurUsd(10901);
    ASSERT_TRUE(WaitFor([] { return SoundRequestCount() > 0; }, WaitMs));
    EXPECT_EQ(LastSoundRequest(), Home.File("Alarm.wav"));
    TViewAlarmForm* list = AlarmList();
    ASSERT_TRUE(list) << "the alarm list opens";
    EXPECT_TRUE(AlarmManager->Items[0].Triggered);
    EXPECT_EQ(list->Grid()->Cell(0, 1), "Voice");
    EXPECT_EQ(list->Grid()->Cell(2, 1), "Bid > 1.09");
    EXPECT_FALSE(list->Grid()->Cell(3, 1).isEmpty()) << "the time it fired";
    ASSERT_TRUE(list->Grid()->CellColors);
    EXPECT_EQ(list->Grid()->CellColors(1, 1).Font, ColorToQt(list->ActivationColor));
    EXPECT_NE(list->ActivationColor, list->WaitColor);
}

// A voice alarm whose condition keeps holding fires at every quote, with the sound and the list each time,
// while the order ticket the user types a price into keeps the keyboard and stays in front.
TEST_F(AlarmLoopback, AnAlarmFiringOverAndOverLeavesTheKeyboardWhereTheUserTypes)
{
    ASSERT_TRUE(ShowActive());
    AlarmManager->AddAlarm(1, "EURUSD", ">", 10900, true);
    Station->Forms().OpenForm(wkSetOrder, true);
    auto* ticket = qobject_cast<TSetOrdForm*>(Station->Forms().FirstForm(wkSetOrder));
    ASSERT_TRUE(ticket);
    ticket->Price->clear();
    ticket->Price->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), ticket->Price);
    QMdiArea* area = Station->Forms().Area();
    const QString digits = QStringLiteral("1.1234");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ResetSoundRequests();
        SendEurUsd(10901 + round);
        ASSERT_TRUE(WaitFor([] { return SoundRequestCount() > 0; }, WaitMs));
        TViewAlarmForm* list = AlarmList();
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), ticket->Price);
        EXPECT_EQ(area->activeSubWindow(), ticket->SubWindow());
        // The list is in front of every window but the ticket.
        const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
        ASSERT_GE(stack.size(), 2);
        EXPECT_EQ(stack.last(), ticket->SubWindow());
        EXPECT_EQ(stack.at(stack.size() - 2), list->SubWindow());
        QTest::keyClicks(QApplication::focusWidget(), digits.mid(round * 2, 2));
    }
    EXPECT_EQ(ticket->Price->text(), digits);
    EXPECT_TRUE(AlarmManager->Items[0].Triggered);
    // A ticket the user maximised stays over its page: the list, which keeps firing, stays behind it.
    ticket->SubWindow()->showMaximized();
    ticket->Price->setFocus();
    for (int round = 0; round < 2; ++round) {
        ResetSoundRequests();
        SendEurUsd(10950 + round);
        ASSERT_TRUE(WaitFor([] { return SoundRequestCount() > 0; }, WaitMs));
        EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), ticket->SubWindow());
        EXPECT_TRUE(ticket->SubWindow()->isMaximized());
        EXPECT_EQ(area->activeSubWindow(), ticket->SubWindow());
        EXPECT_EQ(QApplication::focusWidget(), ticket->Price);
    }
}

// Two pages: the alarm list on the first, the user on the second. An alarm the list already shows firing
// fires again at every quote of the stream, with the sound and its row marked each time, yet the user stays
// on the page they chose, an empty one or one with a maximised window, which stays maximised and active.
TEST_F(AlarmLoopback, AnAlarmFiringAgainLeavesTheUserOnTheirPage)
{
    ASSERT_TRUE(ShowActive());
    ASSERT_TRUE(AlarmManager->AddAlarm(1, "EURUSD", ">", 10900, true));
    ResetSoundRequests();
    SendEurUsd(10901);
    ASSERT_TRUE(WaitFor([] { return SoundRequestCount() > 0; }, WaitMs));
    TViewAlarmForm* list = AlarmList();
    ASSERT_TRUE(list) << "the first hit opens the list";
    TUserDesktop& desktop = Station->Desktop();
    const int listPage = desktop.GetCurrent();
    ASSERT_EQ(desktop.FindPageOfKind(wkAlarms), listPage);

    // Edit Desktop > New "Trading", and its tab clicked.
    desktop.AddPage("Trading");
    Station->Forms().RebuildPageTabs();
    QTabBar* tabs = Station->Forms().PageTabs();
    ASSERT_TRUE(tabs);
    const int trading = tabs->count() - 1;
    Station->Forms().SelectPage(trading);
    ASSERT_EQ(desktop.GetCurrent(), trading);
    ASSERT_TRUE(list->SubWindow()->isHidden());

    QMdiSubWindow* maximised = nullptr;
    int quote = 0;
    for (const bool withWindow : {false, true}) {
        SCOPED_TRACE(withWindow ? "a maximised window on the page" : "an empty page");
        if (withWindow) {
            Station->Forms().OpenForm(wkOpenPositions, true);
            TChildForm* positions = Station->Forms().FirstForm(wkOpenPositions);
            ASSERT_TRUE(positions);
            maximised = positions->SubWindow();
            maximised->showMaximized();
            ASSERT_EQ(Station->Forms().Area()->activeSubWindow(), maximised);
        }
        for (int round = 0; round < 4; ++round, ++quote) {
            SCOPED_TRACE(round);
            ResetSoundRequests();
            AlarmManager->Items[0].Unseen = false;
            SendEurUsd(10902 + quote);
            ASSERT_TRUE(WaitFor([] { return SoundRequestCount() > 0; }, WaitMs)) << "the sound at every hit";
            // Whatever the hit left queued (a page switch, an activation) has run before the page is looked at.
            bool settled = false;
            QMetaObject::invokeMethod(
                qApp, [&settled] { QMetaObject::invokeMethod(qApp, [&settled] { settled = true; }, Qt::QueuedConnection); },
                Qt::QueuedConnection);
            ASSERT_TRUE(WaitFor([&settled] { return settled; }, WaitMs));
            EXPECT_EQ(desktop.GetCurrent(), trading);
            EXPECT_EQ(tabs->currentIndex(), trading);
            EXPECT_TRUE(list->SubWindow()->isHidden()) << "the list stays on its page";
            EXPECT_TRUE(AlarmManager->Items[0].Triggered);
            EXPECT_FALSE(AlarmManager->Items[0].Unseen) << "the list's row was made again for the hit";
            if (maximised) {
                EXPECT_TRUE(maximised->isMaximized());
                EXPECT_TRUE(maximised->isVisible());
                EXPECT_EQ(Station->Forms().Area()->activeSubWindow(), maximised);
            }
        }
    }
    // The user goes back to the list: its row shows the alarm firing.
    Station->Forms().SelectPage(listPage);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->Grid()->CellColors(1, 1).Font, ColorToQt(list->ActivationColor));
    EXPECT_EQ(list->Grid()->Cell(3, 1), AnsiToQt(AlarmManager->Items[0].FiredAt));
}

// A first hit brings the list forward in the state the user gave it: a maximised list dropped back to its normal
// size at the first quote after an edit untriggered its alarm, and a minimised one opened again.
TEST_F(AlarmLoopback, AFirstHitLeavesTheListInTheStateTheUserGaveIt)
{
    ASSERT_TRUE(ShowActive());
    ASSERT_TRUE(AlarmManager->AddAlarm(1, "EURUSD", ">", 10900, true));
    ResetSoundRequests();
    SendEurUsd(10901);
    ASSERT_TRUE(WaitFor([] { return SoundRequestCount() > 0; }, WaitMs));
    TViewAlarmForm* list = AlarmList();
    ASSERT_TRUE(list) << "the first hit opens the list";
    QMdiSubWindow* sub = list->SubWindow();
    ASSERT_TRUE(sub);
    struct TState
    {
        const char* Name;
        Qt::WindowState State;
        bool OtherWindowWorkedIn;
    };
    const TState states[] = {
        {"maximised and worked in", Qt::WindowMaximized, false},
        {"minimised", Qt::WindowMinimized, false},
        {"minimised, another window worked in", Qt::WindowMinimized, true},
    };
    int quote = 0;
    for (const TState& state : states) {
        SCOPED_TRACE(state.Name);
        sub->showNormal();
        if (state.State == Qt::WindowMaximized)
            sub->showMaximized();
        else
            sub->showMinimized();
        if (state.OtherWindowWorkedIn) {
            Station->Forms().OpenForm(wkOpenPositions, true);
            ASSERT_NE(Station->Forms().Area()->activeSubWindow(), sub);
        } else {
            Station->Forms().Area()->setActiveSubWindow(sub);
        }
        QApplication::processEvents();
        // An edit stores the alarm anew: its next hit is a first one again.
        AlarmManager->Items[0].Triggered = false;
        ResetSoundRequests();
        SendEurUsd(10902 + quote++);
        ASSERT_TRUE(WaitFor([] { return SoundRequestCount() > 0; }, WaitMs));
        ASSERT_TRUE(AlarmManager->FiredAnew());
        // Whatever the hit left queued has run before the list is looked at.
        bool settled = false;
        QMetaObject::invokeMethod(
            qApp, [&settled] { QMetaObject::invokeMethod(qApp, [&settled] { settled = true; }, Qt::QueuedConnection); },
            Qt::QueuedConnection);
        ASSERT_TRUE(WaitFor([&settled] { return settled; }, WaitMs));
        EXPECT_EQ(sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), state.State);
        EXPECT_TRUE(sub->isVisible());
    }
}

TEST_F(AlarmLoopback, EmailAlarmIsConfirmedByTheServerOrReportedUnsent)
{
    TSetAlarmForm* editor = NewAlarm(&TSetAlarmForm::RBEmail);
    EXPECT_EQ(editor->Label2->text(), "demo@broker.example.com");
    QTest::mouseClick(editor->BtnOK, Qt::LeftButton);
    ASSERT_TRUE(WaitForCode(88, 1));
    ASSERT_TRUE(WaitFor([&] { return editor->Message->text() == "Alarm succesfully added"; }, WaitMs));
    EXPECT_FALSE(editor->Timer1.Enabled());
    ASSERT_EQ(AlarmManager->LastIndex, 0);
    EXPECT_EQ(AlarmManager->Items[0].Id, 301);
    EXPECT_EQ(AlarmManager->Items[0].AlertKind, akEmail);
    EXPECT_EQ(TBrokerAlarms::Of(*Broker)->Alarms.value(0).Symbol, "EURUSD");

    // A server that does not answer: "Can't send" after the 8-second watch, again at every tick.
    TBrokerAlarms::Of(*Broker)->Answer = false;
    editor = NewAlarm(&TSetAlarmForm::RBSms);
    QTest::mouseClick(editor->BtnOK, Qt::LeftButton);
    ASSERT_TRUE(WaitForCode(88, 2));
    EXPECT_EQ(editor->Message->text(), "Sending alarm...");
    ASSERT_TRUE(editor->Timer1.Enabled());
    EXPECT_EQ(editor->Timer1.Interval(), 8000);
    editor->Timer1Timer();
    EXPECT_EQ(editor->Message->text(), "Can't send alarm to server");
    editor->close();
}

// The editor closed while the server's answer is held: the late answer only fills the store and the list,
// and the editor opened again for the next alarm does not take it as its own.
TEST_F(AlarmLoopback, AnAnswerForAClosedEditorIsNotTheNextAlarmsAnswer)
{
    TBrokerAlarms& alarms = *TBrokerAlarms::Of(*Broker);
    alarms.Answer = false;
    TSetAlarmForm* editor = NewAlarm(&TSetAlarmForm::RBEmail);
    QTest::mouseClick(editor->BtnOK, Qt::LeftButton);
    ASSERT_TRUE(WaitForCode(88, 1));
    EXPECT_EQ(editor->Message->text(), "Sending alarm...");
    editor->BtnExit->click();
    ASSERT_FALSE(editor->isVisible());
    EXPECT_FALSE(editor->Timer1.Enabled());

    editor = NewAlarm(&TSetAlarmForm::RBSms);
    const QString prepared = editor->Message->text();
    Broker->Send(alarms.ListMessage());
    ASSERT_TRUE(WaitFor([] { return AlarmManager->LastIndex == 0; }, WaitMs));
    QTest::qWait(50);
    EXPECT_EQ(AlarmManager->Items[0].Id, 301);
    EXPECT_EQ(editor->Message->text(), prepared);
    EXPECT_FALSE(editor->Timer1.Enabled());
    editor->close();
}

TEST_F(AlarmLoopback, DeletedServerAlarmStaysUntilTheServerListsItNoMore)
{
    TSetAlarmForm* editor = NewAlarm(&TSetAlarmForm::RBEmail);
    QTest::mouseClick(editor->BtnOK, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return AlarmManager->LastIndex == 0; }, WaitMs));
    editor->close();
    Station->Forms().OpenForm(wkAlarms, true);
    TViewAlarmForm* list = AlarmList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Grid()->Cell(0, 1), "E-mail");
    list->Grid()->SetRow(1);
    TBrokerAlarms::Of(*Broker)->Answer = false;
    list->Delete1Click();
    ASSERT_TRUE(WaitForCode(89, 1));
    TIPString sent = Broker->ReceivedWithCode(89).first().Body;
    EXPECT_EQ(sent.ReadString(), "demo");
    EXPECT_EQ(sent.ReadInt(), 301);
    QTest::qWait(50);
    EXPECT_EQ(list->Grid()->Cell(1, 1), "EURUSD") << "the row stays until message 88";
    // The server's next message 88 no longer lists it.
    Broker->Send(TBrokerAlarms::Of(*Broker)->ListMessage());
    ASSERT_TRUE(WaitFor([] { return AlarmManager->LastIndex == -1; }, WaitMs));
    EXPECT_EQ(list->Grid()->Cell(1, 1), "");
}

// The server's list may come while a local alarm is being changed, after a server alarm was asked off: the
// local alarms move up, and the change goes to the alarm the editor showed, not the one now at its index.
TEST_F(AlarmLoopback, ChangedLocalAlarmIsTheOneEditedWhenTheServerListMovesIt)
{
    TBrokerAlarms* server = TBrokerAlarms::Of(*Broker);
    server->Alarms.append({301, akEmail, 1, "USDJPY", 0, 1500000, true, "m"});
    Broker->Send(server->ListMessage());
    ASSERT_TRUE(WaitFor([] { return AlarmManager->LastIndex == 0; }, WaitMs));
    for (const char* symbol : {"EURUSD", "GBPUSD", "USDCHF"})
        ASSERT_TRUE(AlarmManager->AddAlarm(1, symbol, ">", 10000, true));
    Station->Forms().OpenForm(wkAlarms, true);
    TViewAlarmForm* list = AlarmList();
    ASSERT_TRUE(list);
    list->FillGrid(0);
    ASSERT_EQ(list->Grid()->Cell(1, 3), "GBPUSD");

    // The server alarm is asked off; its answer is late.
    server->Answer = false;
    list->Grid()->SetRow(1);
    list->Delete1Click();
    ASSERT_TRUE(WaitForCode(89, 1));
    list->Grid()->SetRow(3);
    bool edited = false;
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<TSetAlarmForm*>(QApplication::activeModalWidget());
        if (!editor)
            return;
        EXPECT_EQ(editor->CBSymb->text(), "GBPUSD");
        // The server's list comes without the alarm asked off.
        Broker->Send(server->ListMessage());
        if (!WaitFor([] { return AlarmManager->LastIndex == 2; }, WaitMs)) {
            editor->close();
            return;
        }
        editor->Price->setText(QStringLiteral("1.25"));
        QTest::mouseClick(editor->BtnOK, Qt::LeftButton);
        edited = true;
        QTest::mouseClick(editor->BtnExit, Qt::LeftButton);
    });
    list->Edit1Click();
    ASSERT_TRUE(edited);
    ASSERT_EQ(AlarmManager->LastIndex, 2);
    const std::vector<std::pair<AnsiString, Currency>> expected = {{"EURUSD", 10000}, {"GBPUSD", 12500}, {"USDCHF", 10000}};
    for (int i = 0; i <= AlarmManager->LastIndex; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(AlarmManager->Items[i].Symbol, expected[i].first);
        EXPECT_EQ(AlarmManager->Items[i].Level, expected[i].second);
    }
    // The file holds the change too.
    AlarmManager->LoadLoginAlarms();
    ASSERT_EQ(AlarmManager->LastIndex, 2);
    EXPECT_EQ(AlarmManager->Items[1].Level, 12500);
    EXPECT_EQ(AlarmManager->Items[2].Level, 10000);
}

} // namespace
