/*
 * Drives the alarm dialog the way a user does, against a recording host double and a real alarm
 * store in a temporary home. Each test fills in a symbol, a condition, a price and a kind, clicks
 * OK, and then checks the dialog's message, what the host sent, and what the store holds. E-mail
 * alarms go to the server, and an 8-second timer watches until the store's sync lists them. Voice
 * alarms are stored locally and nothing is sent. The fixture turns off the session timer's
 * real-time mode, so the tests step the timer by calling Timer1Timer themselves.
 */
#include "TradingHostDouble.h"
#include "TradingTestEnv.h"

#include "connection/ServiceFlags.h"
#include "connection/SessionTimer.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "texts/LanManager.h"
#include "trading/AlarmManager.h"
#include "trading/SetAlarmForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <gtest/gtest.h>

#include <memory>

namespace {

class SetAlarmFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The flag is static, so TearDown must set it back or later tests would run with stepped
        // timers.
        TSessionTimer::RealTime = false;
        // The language manager reads this file, so it must exist before Lang is built on the next
        // line.
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), "[Translator]\r\nInterfaceLanguage=0\r\n"));
        Lang = std::make_unique<TLanManager>(Home.Path());
        Env.Home = Home.Path();
        Env.Login = "joe";
        Store.SetEnv(&Env);
        Host.Settings = Home.File("KL_setup.ini");
        // Only the e-mail service is granted, which is why an SMS alarm is refused in the second
        // test.
        Host.Grant({sfAlarmEmail});
        // The form keeps pointers to Host, Store and Lang, so they are set up first. TearDown
        // resets it before anything else.
        Form = std::make_unique<TSetAlarmForm>(&Host, &Store, nullptr, Lang.get());
        Form->Setup(0, 0);
    }
    void TearDown() override
    {
        Form.reset();
        TSessionTimer::RealTime = true;
    }
    // The kind indexes the three radios: 0 is voice, 1 is e-mail and 2 is SMS. A cond of -1 leaves
    // no condition selected.
    void Fill(const char* symbol, int cond, const char* price, int kind = 0)
    {
        Form->CBSymb->setText(QString::fromLatin1(symbol));
        Form->CBCond->setCurrentIndex(cond);
        Form->Price->setText(QString::fromLatin1(price));
        QRadioButton* radios[3] = {Form->RBVoice, Form->RBEmail, Form->RBSms};
        radios[kind]->click();
    }
    QString Shown() const { return Form->Message->text(); }

    TTempHome Home;
    std::unique_ptr<TLanManager> Lang;
    TTradingTestEnv Env;
    TAlarmManager Store;
    TTradingHostDouble Host;
    std::unique_ptr<TSetAlarmForm> Form;
};

TEST_F(SetAlarmFormTest, AnEmailAlarmIsSentAndWatchedEightSecondsForTheAnswer)
{
    // Condition index 2 goes out as acGreaterEqual, and "1.25" goes out as the currency value
    // 12500.
    Fill("EURUSD", 2, "1.25", akEmail);
    EXPECT_EQ(Form->Label2->text(), "joe@example.com");
    Form->CBSymb1->setCurrentIndex(1); // Ask
    // Typing stops at 60 characters, and a longer paste is cut.
    Form->AccompMessage->setText(QString(70, QLatin1Char('m')));
    Form->OKClick();
    ASSERT_EQ(Host.Sent.size(), 1u);
    // For a new alarm, message 88 carries the login, then id 0, then the fields, then the text cut
    // to 60 characters.
    TIPString expected;
    expected.AddByte(88);
    expected.AddString("joe");
    expected.AddInt(0);
    expected.AddByte(akEmail);
    expected.AddByte(1);
    expected.AddString("EURUSD");
    expected.AddByte(acGreaterEqual);
    expected.AddCurr(12500);
    expected.AddByte(0);
    expected.AddString(AnsiString(60, 'm'));
    EXPECT_EQ(Host.Sent[0].Body(), expected.Body());
    EXPECT_EQ(Shown(), "Sending alarm...");
    EXPECT_EQ(Store.LastIndex, -1) << "a server alarm is listed only by the server";

    // No answer: every 8 s the dialog says so, and keeps watching.
    ASSERT_TRUE(Form->Timer1.Enabled());
    EXPECT_EQ(Form->Timer1.Interval(), 8000);
    // Two ticks show that the failure notice does not end the watch.
    for (int tick = 0; tick < 2; ++tick) {
        Form->Timer1Timer();
        EXPECT_EQ(Shown(), "Can't send alarm to server");
        EXPECT_TRUE(Form->Timer1.Enabled());
    }
    // The server's message 88 lists it: the watch ends with the success text.
    TIPString list;
    // 301 is the server's id for the alarm, and the edit below must send it back.
    list.AddInt(301);
    list.AddByte(akEmail);
    list.AddByte(1);
    list.AddString("EURUSD");
    list.AddByte(acGreaterEqual);
    list.AddCurr(12500);
    list.AddByte(0);
    Store.SyncAlarms(list);
    EXPECT_EQ(Shown(), "Alarm succesfully added");
    EXPECT_FALSE(Form->Timer1.Enabled());

    // Editing it sends its id; the kind cannot change.
    Form->Setup(1, 0);
    EXPECT_FALSE(Form->RBAlarmType->isEnabled());
    EXPECT_EQ(Form->CBSymb1->currentText(), "Ask");
    EXPECT_EQ(Form->Price->text(), "1.25");
    Form->OKClick();
    ASSERT_EQ(Host.Sent.size(), 2u);
    // The code byte and the login are skipped to reach the id.
    TIPString change = Host.Sent[1];
    change.ReadByte();
    change.ReadString();
    EXPECT_EQ(change.ReadInt(), 301);
    Store.SyncAlarms(list);
    EXPECT_EQ(Shown(), "Alarm succesfully modified");
    // Once closed, a late answer only rebuilds the store.
    Form->show();
    Form->hide();
    EXPECT_FALSE(Store.OnChange);
}

TEST_F(SetAlarmFormTest, WhatIsRefusedIsSaidAndNothingIsStoredOrSent)
{
    struct TCase
    {
        const char* Name;
        const char* Symbol;
        int Cond;
        const char* Price;
        int Kind;
        bool Full;
        const char* Shown;
    } cases[] = {
        {"missing price", "EURUSD", 0, "", akVoice, false, "All fields must be filled!"},
        {"no condition", "EURUSD", -1, "1.2", akVoice, false, "All fields must be filled!"},
        {"two separators", "EURUSD", 0, "1.2.3", akVoice, false, "The price is not a number"},
        {"not a number for the server", "EURUSD", 0, "1,2x", akEmail, false, "The price is not a number"},
        {"SMS without the service", "EURUSD", 0, "1.2", akSms, false, "You have no such service!"},
        {"the 101st alarm", "EURUSD", 0, "1.2", akVoice, true, "Alarm refused: the list already holds 100 alarms"},
        {"the 101st by e-mail", "EURUSD", 0, "1.2", akEmail, true, "Alarm refused: the list already holds 100 alarms"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from an empty list, so the refusals do not pile up across cases.
        Store.LastIndex = -1;
        // Only the "Full" cases fill the store to Capacity, so their OK asks for the 101st alarm.
        for (int i = 0; c.Full && i < TAlarmManager::Capacity; ++i)
            ASSERT_TRUE(Store.AddAlarm(1, "S", ">", 10000, true));
        // If the index is unchanged after OK, nothing was stored.
        const int before = Store.LastIndex;
        Host.Sent.clear();
        // A fresh set-up clears the previous case's fields and message.
        Form->Setup(0, 0);
        Fill(c.Symbol, c.Cond, c.Price, c.Kind);
        Form->OKClick();
        EXPECT_EQ(Shown(), c.Shown);
        EXPECT_EQ(Store.LastIndex, before);
        EXPECT_TRUE(Host.Sent.empty());
        EXPECT_FALSE(Form->Timer1.Enabled());
    }
}

TEST_F(SetAlarmFormTest, TheTabAndTheSymbolDecideTheMarketOfAVoiceAlarm)
{
    struct TCase
    {
        int OpenedFor;
        const char* Symbol;
        unsigned char Market;
    } cases[] = {{1, "EURCMP", 0}, {1, "EURUSD", 1}, {3, "ESZ6", 3}, {2, "MSFT", 2}, {4, "SPX", 4}, {5, "ES4000C", 5}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Symbol);
        Form->Setup(0, 0);
        Form->SelectSymbol(static_cast<unsigned char>(c.OpenedFor), AnsiString());
        Fill(c.Symbol, 0, "1.5");
        Form->OKClick();
        EXPECT_EQ(Shown(), "Alarm succesfully added");
        EXPECT_EQ(Store.Items[Store.LastIndex].Market, c.Market);
        EXPECT_EQ(Store.Items[Store.LastIndex].Symbol, AnsiString(c.Symbol));
    }
    // Each of the six stored voice alarms causes one repaint.
    EXPECT_EQ(Host.AlarmRepaints, 6);
    EXPECT_TRUE(Host.Sent.empty());
    // Editing a voice alarm keeps its side, condition and level and untriggers it.
    Store.Items[1].Triggered = true;
    // Item 1 is the EURUSD case. Its price "1.5" was stored as 15000 and its condition index 0 as
    // acGreater, and both are kept on save.
    Form->Setup(1, 1);
    Form->OKClick();
    EXPECT_EQ(Shown(), "Alarm succesfully modified");
    EXPECT_FALSE(Store.Items[1].Triggered);
    EXPECT_EQ(Store.Items[1].Level, 15000);
    EXPECT_EQ(Store.Items[1].Cond, acGreater);
    EXPECT_TRUE(Store.Items[1].UseBid);
}

} // namespace
