// The administrator chat over loopback: the desk's notice opens the window; a line typed and sent goes out
// as message 33 and comes back as the echo, the desk's answer is acknowledged, each shows once, and the
// login's log grows and reads back in a terminal started anew.
#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "connection/SessionTimer.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/support/BrokerStation.h"
#include "newschat/ChatForm.h"
#include "platform/FileUtil.h"
#include "platform/Sound.h"
#include "support/TempHome.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Every wait in these tests gives up after 15 seconds.
constexpr int WaitMs = 15000;

// Each test gets a started broker, a station that answers Yes to message boxes, and a login as
// user.
class AdminChatLoopback : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        // Playback is turned off and the request count zeroed before the station starts, so
        // SoundRequestCount counts only this test's sounds.
        SetSoundPlayback(false);
        ResetSoundRequests();
        ASSERT_TRUE(StartBroker());
        Start();
    }
    void TearDown() override
    {
        // The station is destroyed before playback returns and the base class tears down the
        // broker and home.
        Station.reset();
        SetSoundPlayback(true);
        TBrokerStationTest::TearDown();
    }
    // Start is called again by LogReadsBackInTheNextRunAndGrows to start a terminal anew on the
    // same home.
    void Start()
    {
        OpenStation(AnswerWith(QMessageBox::Yes));
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    }
    bool WaitForText(const QString& text, int count)
    {
        // CurrentChatForm stays null until a notice or chat opens the window, and the count must
        // match exactly, so a line shown twice fails the wait.
        return WaitFor([&] { return CurrentChatForm && CurrentChatForm->DialogWin()->toPlainText().count(text) == count; }, WaitMs);
    }
    // The chat log is kept per login, here demo, under ChatStatistics in the home folder.
    QString LogPath() const { return Home.File(QStringLiteral("ChatStatistics/demo.rtf")); }

};

TEST_F(AdminChatLoopback, NoticeOpensTheWindowAndALineMakesTheRoundTrip)
{
    EXPECT_FALSE(Station->Forms().HasFormOfKind(wkChat));
    Broker->Send(DeskLine(MsgAdminNotice, "Markets close early on Friday"));
    ASSERT_TRUE(WaitForText(QStringLiteral("Admin["), 1));
    ASSERT_TRUE(Station->Forms().HasFormOfKind(wkChat));
    EXPECT_TRUE(CurrentChatForm->IsShown());
    // A notice is not acknowledged.
    EXPECT_TRUE(Broker->ReceivedWithCode(MsgChatAck).isEmpty());
    // The notice plays exactly one sound.
    EXPECT_EQ(SoundRequestCount(), 1);

    CurrentChatForm->EditWin()->setPlainText(QStringLiteral("Спасибо"));
    QTest::mouseClick(CurrentChatForm->BtnSend(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([this] { return Broker->ReceivedWithCode(MsgChatAck).size() == 1; }, WaitMs));
    const auto lines = Broker->ReceivedWithCode(MsgUserChat);
    ASSERT_EQ(lines.size(), 1);
    // The body reads as two strings: the login, then the line, whose first character is dropped
    // before comparing.
    TIPString body = lines[0].Body;
    EXPECT_EQ(body.ReadString(), "demo");
    EXPECT_EQ(body.ReadString().mid(1), "\xd1\xef\xe0\xf1\xe8\xe1\xee");
    ASSERT_TRUE(WaitForText(QStringLiteral("The desk has your message"), 1));
    EXPECT_EQ(CurrentChatForm->DialogWin()->toPlainText().count(QStringLiteral("]: Спасибо")), 1);

    // The desk says the same again: shown once, acknowledged twice.
    Broker->Send(DeskLine(MsgAdminChat, "The desk has your message: \xd1\xef\xe0\xf1\xe8\xe1\xee"));
    // A repeated desk line is still acknowledged, which makes two acknowledgements, but it is not
    // shown a second time.
    ASSERT_TRUE(WaitFor([this] { return Broker->ReceivedWithCode(MsgChatAck).size() == 2; }, WaitMs));
    EXPECT_EQ(CurrentChatForm->DialogWin()->toPlainText().count(QStringLiteral("The desk has your message")), 1);
    EXPECT_EQ(ReadChatLog(LogPath()).split(QLatin1Char('\n')).size(), 3);
}

TEST_F(AdminChatLoopback, LogReadsBackInTheNextRunAndGrows)
{
    Broker->Send(DeskLine(MsgAdminChat, "Your margin is low"));
    ASSERT_TRUE(WaitForText(QStringLiteral("Your margin is low"), 1));
    // Closing the station takes the chat window with it, which leaves CurrentChatForm null.
    Station.reset();
    EXPECT_FALSE(CurrentChatForm);
    const QString before = ReadChatLog(LogPath());
    EXPECT_TRUE(before.startsWith(QStringLiteral("Admin[")));
    EXPECT_TRUE(before.endsWith(QStringLiteral("]: Your margin is low")));

    Start();
    Broker->Send(DeskLine(MsgAdminChat, "Your margin is low"));
    ASSERT_TRUE(WaitForText(QStringLiteral("Your margin is low"), 1));
    // The new run shows the line once in a new window, and the log grows to two lines with the
    // first one unchanged.
    const QStringList lines = ReadChatLog(LogPath()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], before);
}

} // namespace
