// The traders' chat over loopback: the terminal joins the broker's chat, sends to the room, to a trader and
// to the desk and gets each confirmed; the main window routes 108, 109 and 110 by chat mode, shows trader
// profiles in the browser window and blinks the chat button while messages are unread, also after a
// reconnection. A scripted second trader speaks through the broker, a hostile one too.
#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "forms/WebView.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationTraderChat.h"
#include "mainwindow/UserDesktop.h"
#include "mainwindow/support/BrokerStation.h"
#include "newschat/ChatDialogs.h"
#include "newschat/SlimBrowserForm.h"
#include "newschat/TraderChatForm.h"
#include "newschat/TraderChatManager.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/PaintPacer.h"
#include "support/PaceClock.h"
#include "support/TempHome.h"
#include "testbroker/BrokerTraderChat.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr int WaitMs = 10000;

class TraderChatLoopback : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker(true));
        OpenStation(AnswerWith(QMessageBox::Yes));
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        Join();
    }

    // The loader's sixth step asks to join the chat; the identity and both histories follow.
    void Join()
    {
        TSession& s = Station->Session();
        s.LoadingTimer.Tag = 6;
        s.LoadingTimerTimer();
        ASSERT_TRUE(WaitFor([] { return TraderChatManager && TraderChatManager->HistoryLoaded && TraderChatManager->Nick == "demo"; }, WaitMs));
    }
    TTraderChatForm* Window() const { return Station->TraderChat().Window(); }
    int Received(unsigned char code) const { return static_cast<int>(Broker->ReceivedWithCode(code).size()); }
    bool WaitUnlocked(TTraderChatForm* form) const
    {
        return WaitFor([form] { return !form->Locked(); }, WaitMs);
    }

};

TEST_F(TraderChatLoopback, RoomPrivateAndSupportMessagesGoOutAndAreConfirmed)
{
    ASSERT_EQ(TraderChatManager->LoginLast, 2);
    EXPECT_EQ(TraderChatManager->RoomLast, 2);
    QAction* chat = Station->Command("ChatItem");
    ASSERT_TRUE(chat && chat->isEnabled());
    chat->trigger();
    TTraderChatForm* form = Window();
    ASSERT_TRUE(form);
    EXPECT_TRUE(WaitFor([this] { return Received(MsgTraderChatState) == 1; }, WaitMs));
    EXPECT_EQ(form->LoginList()->count(), 3);
    EXPECT_TRUE(form->RoomView()->toPlainText().contains(QStringLiteral("Good morning")));

    // To the room.
    form->RecipientBox()->setCurrentIndex(0);
    form->Memo()->setPlainText(QStringLiteral("hello room"));
    form->BtnAllClick();
    ASSERT_TRUE(form->Locked());
    ASSERT_TRUE(WaitUnlocked(form));
    EXPECT_TRUE(form->Memo()->toPlainText().isEmpty()) << "confirmed, not timed out";
    // The page follows at the screen's pace.
    EXPECT_TRUE(WaitFor([form] { return form->RoomView()->toPlainText().contains(QStringLiteral("hello room")); }, WaitMs));

    // To a trader, chosen from the list.
    form->LBLoginsDblClick(0);
    ASSERT_EQ(form->RecipientBox()->currentText(), QStringLiteral("Anna"));
    form->Memo()->setPlainText(QStringLiteral("just for you"));
    form->BtnPrivateClick();
    ASSERT_TRUE(WaitUnlocked(form));
    EXPECT_TRUE(WaitFor([form] { return form->PrivateView()->toPlainText().contains(QStringLiteral("just for you")); }, WaitMs));
    ASSERT_FALSE(BrokerChat(*Broker).Private.isEmpty());
    EXPECT_EQ(BrokerChat(*Broker).Private.last().To, "Anna");

    // To the desk: confirmed with 109, answered with 110, both in the log file.
    form->SetRoomAdminMode();
    form->Memo()->setPlainText(QStringLiteral("help please"));
    form->BtnAllClick();
    ASSERT_TRUE(WaitFor([this] { return Received(MsgTraderSupport) == 1; }, WaitMs));
    ASSERT_TRUE(WaitUnlocked(form));
    ASSERT_TRUE(WaitFor([] { return TraderChatManager->PrivLast >= 2; }, WaitMs));
    const TTraderChatManager::TMsg& answer = TraderChatManager->Priv[static_cast<size_t>(TraderChatManager->PrivLast)];
    EXPECT_EQ(answer.Type, cmtFromAdmin);
    EXPECT_TRUE(WaitFor([form] { return form->PrivateView()->toPlainText().contains(QStringLiteral("help please")); }, WaitMs));
    TIPString log;
    ASSERT_TRUE(log.LoadFromFile(Home.File("ChatLog.dat")));
    EXPECT_EQ(log.ReadString(), "demo");

    // Every 108, 109 and 110 of the server was acknowledged.
    EXPECT_TRUE(WaitFor([this] { return Received(MsgTraderAck) == 4; }, WaitMs)) << Received(MsgTraderAck);

    // Closing says so and takes the pages away.
    form->Frame()->close();
    EXPECT_TRUE(WaitFor([this] { return Received(MsgTraderChatState) == 2; }, WaitMs));
    EXPECT_FALSE(QFile::exists(Home.File("comchat.html")));
}

// The server confirms the user's message and answers it at once: the desk's 110 after its 109, a trader's
// line after the 108 that carried the key. The confirmation counts when it arrives, whether the answer came
// in the same read or in one of its own, and however late the page is shown.
TEST_F(TraderChatLoopback, AConfirmationCountsWhateverArrivesAfterItBeforeThePageShows)
{
    enum TTo { ToRoom, ToTrader, ToDesk };
    struct TCase
    {
        const char* Name;
        TTo To;
        bool Apart;
    } cases[] = {
        {"room, answer in the same write", ToRoom, false},
        {"room, answer in a write of its own", ToRoom, true},
        {"private, answer in the same write", ToTrader, false},
        {"private, answer in a write of its own", ToTrader, true},
        {"support, answer in the same write", ToDesk, false},
        {"support, answer in a write of its own", ToDesk, true},
    };
    TBrokerChat& chat = BrokerChat(*Broker);
    Station->ChatMode = 0;
    Station->Command("ChatItem")->trigger();
    TTraderChatForm* form = Window();
    ASSERT_TRUE(form);
    // The pages come on the beats of a clock that only the test moves.
    TPaceClock time;
    time.Clock.NowValue = NowDateTime();
    TPaintPacer* pacer = form->RenderPacer();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const AnsiString answer = AnsiString("Answer to ") + c.Name;
        chat.TraderAnswer = answer;
        chat.DeskAnswer = answer;
        chat.AnswerApart = c.Apart;
        form->SetMode(c.To == ToDesk ? 1 : 0);
        if (c.To == ToTrader)
            form->LBLoginsDblClick(0);
        else if (c.To == ToRoom)
            form->RecipientBox()->setCurrentIndex(0);
        TWebView* page = c.To == ToDesk ? form->SupportView() : c.To == ToTrader ? form->PrivateView() : form->RoomView();
        // A page shown on this beat: the next one waits for the clock.
        time.Clock.AdvanceMs(TPaintPacer::PaceMs);
        form->RenderCommonChatLater();
        form->RenderPrivateChatLater();
        ASSERT_TRUE(WaitFor([pacer] { return !pacer->Waiting(); }, WaitMs));

        const int acks = Received(MsgTraderAck);
        form->Memo()->setPlainText(QStringLiteral("message, ") + QString::fromLatin1(c.Name));
        QPushButton* send = c.To == ToDesk ? form->SendButton() : c.To == ToTrader ? form->PrivateButton() : form->AllButton();
        ASSERT_TRUE(send->isVisible() && send->isEnabled());
        send->click();
        ASSERT_TRUE(form->Locked());
        // The confirmation and the answer were both taken (each is acknowledged once handled).
        ASSERT_TRUE(WaitFor([&] { return Received(MsgTraderAck) == acks + 2; }, WaitMs)) << Received(MsgTraderAck);
        EXPECT_TRUE(pacer->WaitingForBeat()) << "the page was shown in between";
        EXPECT_FALSE(form->Locked());
        EXPECT_TRUE(form->Memo()->toPlainText().isEmpty());
        EXPECT_EQ(form->StatusText(0), QStringLiteral("OK"));
        EXPECT_FALSE(form->SendTimer.Enabled());

        // The page then shows both, and the input stays free.
        time.Clock.AdvanceMs(TPaintPacer::PaceMs);
        ASSERT_TRUE(WaitFor([&] { return page->toPlainText().contains(QString::fromLatin1(answer)); }, WaitMs));
        EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("message, ") + QString::fromLatin1(c.Name)));
        EXPECT_FALSE(form->Locked());
        EXPECT_TRUE(form->Memo()->isEnabled());
        EXPECT_TRUE(form->Memo()->toPlainText().isEmpty());
        EXPECT_EQ(form->StatusText(0), QStringLiteral("OK"));
    }
}

TEST_F(TraderChatLoopback, MessagesOpenTheWindowOrMarkTheChatByMode)
{
    struct TCase
    {
        const char* Name;
        int ChatMode;
        bool Private;
        bool Desk;
        bool Opens;
    } cases[] = {
        {"room, room mode", 0, false, false, false},
        {"room, support mode", 1, false, false, false},
        {"private, room mode", 0, true, false, true},
        {"private, support mode", 1, true, false, false},
        {"desk, room mode", 0, false, true, true},
        {"desk, support mode", 1, false, true, true},
    };
    TBrokerChat& chat = BrokerChat(*Broker);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (TTraderChatForm* open = Window())
            Station->Forms().CloseChildForm(open);
        ASSERT_FALSE(Window());
        TraderChatManager->MissedMessages = false;
        Station->ChatMode = static_cast<unsigned char>(c.ChatMode);
        const int acks = Received(MsgTraderAck);
        if (c.Desk)
            chat.DeskSays("demo", "desk line");
        else
            chat.Say("Anna", c.Private ? "demo" : "", c.Private, "Navy", "", "line");
        ASSERT_TRUE(WaitFor([&] { return Received(MsgTraderAck) == acks + 1; }, WaitMs));
        EXPECT_EQ(Window() != nullptr, c.Opens);
        EXPECT_EQ(TraderChatManager->MissedMessages, !c.Opens);
        if (c.Desk && Window()) {
            EXPECT_EQ(Window()->RecipientBox()->currentText(), QStringLiteral("Admin"));
        }
    }
    // With the window on the current page, nothing is unread.
    Station->ChatMode = 1;
    Station->Command("ChatItem")->trigger();
    TraderChatManager->MissedMessages = true;
    const int acks = Received(MsgTraderAck);
    chat.Say("Anna", "", false, "Navy", "", "seen");
    ASSERT_TRUE(WaitFor([&] { return Received(MsgTraderAck) == acks + 1; }, WaitMs));
    EXPECT_FALSE(TraderChatManager->MissedMessages);
    // The page follows at the screen's pace.
    EXPECT_TRUE(WaitFor([this] { return Window()->RoomView()->toPlainText().contains(QStringLiteral("seen")); }, WaitMs));
}

TEST_F(TraderChatLoopback, TheWindowKeepsItsSizeAndPlaceForTheNextOne)
{
    ResetWindowProps();
    Station->Command("ChatItem")->trigger();
    ASSERT_TRUE(Window());
    QWidget* frame = Window()->Frame();
    frame->setGeometry(QRect(QPoint(37, 21), frame->size() + QSize(24, 16)));
    QApplication::processEvents();
    const QRect placed = frame->geometry();
    frame->close();
    ASSERT_TRUE(WaitFor([this] { return !Window(); }, WaitMs));
    const TWindowProps& props = WindowProps()[wkTraderChat];
    EXPECT_EQ(QPoint(props.Left, props.Top), placed.topLeft());
    // The client size: the window's own caption and borders come anew when it opens.
    EXPECT_LT(props.Width, placed.width());
    EXPECT_LT(props.Height, placed.height());

    Station->Command("ChatItem")->trigger();
    ASSERT_TRUE(Window());
    QApplication::processEvents();
    EXPECT_EQ(Window()->Frame()->geometry(), placed);
    ResetWindowProps();
}

bool ShowsOnlyText(const QTextDocument* document)
{
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat() && !f.toImageFormat().name().contains(QStringLiteral("smiley - ")))
                return false;
            if (f.isAnchor() && !f.anchorHref().startsWith(QStringLiteral("?privnick=")) &&
                !f.anchorHref().startsWith(QStringLiteral("https://broker.example.com/")))
                return false;
        }
    return true;
}

TEST_F(TraderChatLoopback, HostileTraderShowsAsTextEverywhere)
{
    TBrokerChat& chat = BrokerChat(*Broker);
    const AnsiString nick = "<img src=x onerror=alert(1)>";
    TBrokerTrader& hostile = chat.AddScriptedTrader(nick, 66, true);
    hostile.HasProfile = true;
    hostile.Profile.City = "<script>alert(1)</script>";
    hostile.Profile.Web = "javascript:alert(1)";
    hostile.Profile.About = "<a href=\"javascript:alert(2)\">x</a>";
    chat.AnnounceLogins();
    ASSERT_TRUE(WaitFor([] { return TraderChatManager->LoginLast == 3; }, WaitMs));
    Station->ChatMode = 0;
    Station->Command("ChatItem")->trigger();
    TTraderChatForm* form = Window();
    ASSERT_TRUE(form);
    const AnsiString text = "<img src=x onerror=alert(3)><a href=\"javascript:alert(4)\">j</a><span style=\"color:red\">s</span><b unterminated";
    const int acks = Received(MsgTraderAck);
    chat.Say(nick, "", false, "red\"><img src=x>", "x\" onmouseover=\"y", text);
    chat.Say(nick, "demo", true, "red\"><img src=x>", "x\" onmouseover=\"y", text);
    ASSERT_TRUE(WaitFor([&] { return Received(MsgTraderAck) == acks + 2; }, WaitMs));
    for (TWebView* view : {form->RoomView(), form->PrivateView()}) {
        // The link to another scheme leaves its text alone.
        EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("<img src=x onerror=alert(3)>j<span style=\"color:red\">s</span>")));
        EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("<a")));
        EXPECT_TRUE(view->toPlainText().contains(QString::fromLatin1(nick)));
        EXPECT_TRUE(ShowsOnlyText(view->document()));
    }
    // The profile page of that trader.
    form->LoginList()->setCurrentRow(0);
    int row = -1;
    for (int i = 0; i <= TraderChatManager->LoginLast; ++i)
        if (TraderChatManager->Logins[static_cast<size_t>(i)].Nick == nick)
            row = i;
    ASSERT_GE(row, 0);
    form->Userinfo1Click(row);
    ASSERT_TRUE(WaitFor([this] { return QFile::exists(Home.File("userinf.html")) && Station->Forms().FirstForm(wkBrowser); }, WaitMs));
    auto* browser = qobject_cast<TSlimBrowserForm*>(Station->Forms().FirstForm(wkBrowser));
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->WebView()->toPlainText().contains(QStringLiteral("<script>alert(1)</script>")));
    EXPECT_TRUE(browser->WebView()->toPlainText().contains(QStringLiteral("javascript:alert(1)")));
    EXPECT_TRUE(ShowsOnlyText(browser->WebView()->document()));
}

// The links of a page to http://example.com/: (text, address).
QList<QPair<QString, QString>> Links(const QTextDocument* document)
{
    QList<QPair<QString, QString>> links;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor() && it.fragment().charFormat().anchorHref().startsWith(QStringLiteral("http://example.com/")))
                links.append({it.fragment().text(), it.fragment().charFormat().anchorHref()});
    return links;
}

// A link whose address held a blank went out with the blank in its href, and every page that showed it, the
// sender's and each trader's, printed the link's markup as text. The link dialog writes the blank as a
// browser does, and a line that comes with the blank as typed shows a link all the same.
TEST_F(TraderChatLoopback, ALinkWithABlankInItsAddressShowsAsALinkOnEveryPage)
{
    Station->Command("ChatItem")->trigger();
    TTraderChatForm* form = Window();
    ASSERT_TRUE(form);
    form->RecipientBox()->setCurrentIndex(0);
    QTest::keyClicks(form->Memo(), QStringLiteral("smile"));
    form->Panel7Click();
    TTraderChatAddLinkForm* dialog = form->LinkDialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    QTest::keyClicks(dialog->Link(), QStringLiteral("site"));
    QTest::keyClicks(dialog->Url(), QStringLiteral("example.com/a b"));
    dialog->BtnOKClick();
    form->BtnAllClick();
    ASSERT_TRUE(WaitUnlocked(form));
    TBrokerChat& chat = BrokerChat(*Broker);
    ASSERT_FALSE(chat.Room.isEmpty());
    EXPECT_EQ(chat.Room.last().Text, "smile <a target=\"_blank\" href=\"http://example.com/a%20b\">site</a>");
    // A trader whose terminal sent the blank as typed.
    chat.Say("Anna", "", false, "black", "", "see <a target=\"_blank\" href=\"http://example.com/b c\">there</a>");
    const QList<QPair<QString, QString>> expected = {{QStringLiteral("site"), QStringLiteral("http://example.com/a%20b")},
                                                     {QStringLiteral("there"), QStringLiteral("http://example.com/b%20c")}};
    ASSERT_TRUE(WaitFor([&] { return Links(form->RoomView()->document()).size() == 2; }, WaitMs))
        << form->RoomView()->toPlainText().toStdString();
    QList<QPair<QString, QString>> links = Links(form->RoomView()->document());
    std::sort(links.begin(), links.end());
    QStringList shown;
    for (const auto& [text, address] : links)
        shown << text + QLatin1Char(' ') + address;
    EXPECT_EQ(links, expected) << shown.join(QStringLiteral(" | ")).toStdString() << "\n"
                               << form->RoomView()->toPlainText().toStdString();
    EXPECT_FALSE(form->RoomView()->toPlainText().contains(QStringLiteral("<a"))) << form->RoomView()->toPlainText().toStdString();
    EXPECT_FALSE(form->RoomView()->toPlainText().contains(QStringLiteral("href")));
}

TEST_F(TraderChatLoopback, ProfilesOfTradersWithAndWithoutOne)
{
    Station->Command("ChatItem")->trigger();
    TTraderChatForm* form = Window();
    ASSERT_TRUE(form);
    // Anna has a profile, boris none.
    form->Userinfo1Click(0);
    ASSERT_TRUE(WaitFor([this] { return Station->Forms().FirstForm(wkBrowser); }, WaitMs));
    auto* browser = qobject_cast<TSlimBrowserForm*>(Station->Forms().FirstForm(wkBrowser));
    ASSERT_TRUE(WaitFor([browser] { return browser->WebView()->toPlainText().contains(QStringLiteral("Riga")); }, WaitMs));
    EXPECT_TRUE(browser->WebView()->toPlainText().contains(QStringLiteral("03/05/1990")));
    form->Userinfo1Click(1);
    ASSERT_TRUE(WaitFor([browser] { return !browser->WebView()->toPlainText().contains(QStringLiteral("Riga")); }, WaitMs));
    EXPECT_FALSE(browser->WebView()->toPlainText().contains(QStringLiteral("Nick:")));
}

TEST_F(TraderChatLoopback, TheTradersMenuServesTheTraderPressedThoughTheListChangedMeanwhile)
{
    Station->ChatMode = 0;
    Station->Command("ChatItem")->trigger();
    TTraderChatForm* form = Window();
    ASSERT_TRUE(form);
    QListWidget* list = form->LoginList();
    ASSERT_EQ(list->item(1)->text(), "boris");
    const QPoint pressed = list->visualItemRect(list->item(1)).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, pressed);
    QContextMenuEvent context(QContextMenuEvent::Mouse, pressed, list->viewport()->mapToGlobal(pressed));
    QApplication::sendEvent(list->viewport(), &context);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, pressed);
    auto* menu = form->findChild<QMenu*>("PopupMenu1");
    ASSERT_TRUE(menu && menu->isVisible());
    // While the menu is open a trader logs in whose nick sorts before boris's.
    TBrokerChat& chat = BrokerChat(*Broker);
    chat.AddScriptedTrader("alex", 77, true);
    chat.AnnounceLogins();
    ASSERT_TRUE(WaitFor([list] { return list->count() == 4; }, WaitMs));
    ASSERT_EQ(list->item(1)->text(), "alex");
    EXPECT_EQ(list->currentItem()->text(), "boris") << "the pressed trader stays the one shown";
    const int asked = Received(MsgTraderProfile);
    menu->findChild<QAction*>("Userinfo1")->trigger();
    menu->close();
    ASSERT_TRUE(WaitFor([&] { return Received(MsgTraderProfile) == asked + 1; }, WaitMs));
    TIPString body = Broker->ReceivedWithCode(MsgTraderProfile).last().Body;
    EXPECT_EQ(body.ReadString(), "boris");
}

TEST_F(TraderChatLoopback, ChatButtonBlinksWhileUnreadAndAgainAfterReconnecting)
{
    TStationTraderChat& side = Station->TraderChat();
    ASSERT_TRUE(side.ChatIconTimer.Enabled());
    Station->RoomChatYell = true;
    TraderChatManager->MissedMessages = true;
    side.ChatIconTimerTimer();
    EXPECT_EQ(side.ChatButtonImage(), TStationTraderChat::ChatNewImage);
    side.ChatIconTimerTimer();
    EXPECT_EQ(side.ChatButtonImage(), TStationTraderChat::ChatImage);
    side.ChatIconTimerTimer();
    EXPECT_EQ(side.ChatButtonImage(), TStationTraderChat::ChatNewImage);
    // The chat action reads the messages.
    Station->Command("ChatItem")->trigger();
    side.ChatIconTimerTimer();
    EXPECT_EQ(side.ChatButtonImage(), TStationTraderChat::ChatImage);

    // The connection ends: the rings empty and the blinking stops; the next login starts it again.
    Station->DisconnectExecute();
    ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState != csOnline; }, WaitMs));
    EXPECT_FALSE(side.ChatIconTimer.Enabled());
    EXPECT_EQ(TraderChatManager->RoomLast, -1);
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    EXPECT_TRUE(side.ChatIconTimer.Enabled());
    Join();
    TraderChatManager->MissedMessages = true;
    side.ChatIconTimerTimer();
    EXPECT_EQ(side.ChatButtonImage(), TStationTraderChat::ChatNewImage);
}

// A private line for a chat on another page showed the chat over the current page, under the current page's
// tab and missing from its Window menu, gone at the next switch; the same at every login, when the history
// brought an old private line. The chat stays on its page, counted unread, or comes forward with its page.
TEST_F(TraderChatLoopback, ALineForAChatOnAnotherPageNeverShowsItOverTheCurrentPage)
{
    TBrokerChat& chat = BrokerChat(*Broker);
    QTabBar* tabs = Station->Forms().PageTabs();
    ASSERT_TRUE(tabs);
    // Edit Desktop > New "P2", its tab clicked, the chat opened there, then the "Standard" tab clicked.
    const auto chatOnP2 = [&] {
        if (Station->Desktop().PageCount() == 1) {
            Station->Desktop().AddPage("P2");
            // As the desktop manager leaves them: the current page's tab selected.
            Station->Forms().RebuildPageTabs();
            const QSignalBlocker block(tabs);
            tabs->setCurrentIndex(Station->Desktop().GetCurrent());
        }
        tabs->setCurrentIndex(1);
        ASSERT_EQ(Station->Desktop().GetCurrent(), 1);
        Station->Command("ChatItem")->trigger();
        ASSERT_TRUE(Window());
        ASSERT_EQ(Station->Desktop().FindPageOfForm(Window()), 1);
        tabs->setCurrentIndex(0);
        ASSERT_EQ(Station->Desktop().GetCurrent(), 0);
        ASSERT_FALSE(Window()->IsShown());
        TraderChatManager->MissedMessages = false;
    };
    // Shown only with its own page current and its tab selected.
    const auto neverOverAnotherPage = [&] {
        TTraderChatForm* form = Window();
        if (!form || !form->IsShown())
            return true;
        const int page = Station->Desktop().FindPageOfForm(form);
        return page == Station->Desktop().GetCurrent() && page == tabs->currentIndex();
    };
    const struct
    {
        const char* Name;
        int ChatMode;
        std::function<void()> Line;
        bool Unread; // else its page comes forward with it
        bool Login = false; // the line comes with the history of a new login, unacknowledged
    } cases[] = {
        {"a private line, room mode", 0, [&] { chat.Say("Anna", "demo", true, "Navy", "", "private line"); }, true},
        {"a private line, support mode", 1, [&] { chat.Say("Anna", "demo", true, "Navy", "", "private line"); }, true},
        {"a room line", 0, [&] { chat.Say("Anna", "", false, "Navy", "", "room line"); }, true},
        {"the desk's line", 0, [&] { chat.DeskSays("demo", "desk line"); }, false},
        {"an old private line in the history at the login", 0, [&] {
             Station->Command("Disconnect")->trigger();
             ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState != csOnline; }, WaitMs));
             ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
             Join();
         }, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(chatOnP2());
        Station->ChatMode = static_cast<unsigned char>(c.ChatMode);
        TTraderChatForm* form = Window();
        const int acks = Received(MsgTraderAck);
        QList<bool> seen;
        const QMetaObject::Connection watch = QObject::connect(Station->MdiArea(), &QMdiArea::subWindowActivated,
                                                               [&](QMdiSubWindow*) { seen << neverOverAnotherPage(); });
        ASSERT_NO_FATAL_FAILURE(c.Line());
        // The line is in (a live one acknowledged, the history read at the join), and its page was rendered.
        ASSERT_TRUE(WaitFor([&] { return c.Login || Received(MsgTraderAck) > acks; }, WaitMs));
        QApplication::processEvents();
        ASSERT_TRUE(WaitFor([&] { return !form->RenderPacer()->Waiting(); }, WaitMs));
        QApplication::processEvents();
        QObject::disconnect(watch);
        EXPECT_TRUE(neverOverAnotherPage()) << "shown over the page " << tabs->tabText(tabs->currentIndex()).toStdString();
        EXPECT_FALSE(seen.contains(false)) << "shown over another page on the way";
        if (c.Unread) {
            EXPECT_EQ(tabs->currentIndex(), 0);
            EXPECT_FALSE(form->IsShown());
            EXPECT_TRUE(TraderChatManager->MissedMessages) << "not counted unread";
        } else {
            EXPECT_EQ(tabs->currentIndex(), 1);
            EXPECT_TRUE(form->IsShown());
        }
        // Its page shown, it is there with its line.
        tabs->setCurrentIndex(1);
        EXPECT_TRUE(form->IsShown());
    }
}

// The kinds of the current page's windows, in its order (the last activated last).
std::vector<int> PageOrder(TQuoteStation& station)
{
    std::vector<int> kinds;
    for (const TUserForm& entry : station.Desktop().PageForms(station.Desktop().GetCurrent()))
        kinds.push_back(entry.Kind);
    return kinds;
}

// A workspace with the traders' chat, saved with another window active and opened at the next login. The
// chat's histories and a room line arriving then gave the chat the keyboard, which made it the active window
// and moved it to the end of its page's order: the untouched workspace asked to be saved at the exit.
TEST_F(TraderChatLoopback, ARestoredWorkspaceKeepsItsActiveWindowAndAsksNothingWhenUntouched)
{
    TBrokerChat& chat = BrokerChat(*Broker);
    chat.Say("Anna", "demo", true, "Navy", "", "private line"); // in the private history of the next join
    Station->ChatMode = 0;
    Station->Command("ChatItem")->trigger();
    ASSERT_TRUE(Window());
    ASSERT_TRUE(Station->Forms().OpenForm(wkSysLog, true));
    QMdiSubWindow* log = Station->Forms().FirstForm(wkSysLog)->SubWindow();
    ASSERT_TRUE(log);
    Station->MdiArea()->setActiveSubWindow(log);
    QApplication::processEvents();
    const std::vector<int> order = PageOrder(*Station);
    ASSERT_EQ(order.back(), int(wkSysLog));
    const QRect logPlace = Station->Forms().FirstForm(wkSysLog)->NormalRect();
    const QString file = Home.File("w.bv");
    Station->FileDialogHook = [file](bool) { return file; };
    Station->Command("SaveAs1")->trigger();
    Station->close();
    Station.reset();

    ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                               BrokerSettings(Broker->Port()) + "LoadDefDesktop=1\r\nDefDesktop=w.bv\r\nChatMode=0\r\n"));
    QStringList asked;
    OpenStation([&asked](const QString& text, const QString&, int, int) {
        asked << text;
        return int(QMessageBox::Yes);
    });
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    ASSERT_TRUE(Window());
    Join();
    ASSERT_TRUE(WaitFor([this] { return Window()->PrivateView()->toPlainText().contains(QStringLiteral("private line")); },
                        WaitMs));
    chat.Say("Anna", "", false, "Navy", "", "room line");
    ASSERT_TRUE(WaitFor([this] { return Window()->RoomView()->toPlainText().contains(QStringLiteral("room line")); },
                        WaitMs));
    QApplication::processEvents();
    QMdiSubWindow* active = Station->MdiArea()->activeSubWindow();
    EXPECT_TRUE(active && active == Station->Forms().FirstForm(wkSysLog)->SubWindow());
    EXPECT_EQ(PageOrder(*Station), order);
    // The log, opened and never moved, stands where it stood.
    EXPECT_EQ(Station->Forms().FirstForm(wkSysLog)->NormalRect(), logPlace);
    // Untouched: the exit asks nothing.
    EXPECT_TRUE(Station->AskSaveConfig());
    EXPECT_FALSE(asked.contains(QStringLiteral("Save desktop configuration?"))) << asked.join(" | ").toStdString();
    // Saved again, the workspace is the file it was read from.
    const QString again = Home.File("w2.bv");
    Station->FileDialogHook = [again](bool) { return again; };
    Station->Command("SaveAs1")->trigger();
    QByteArray a, b;
    ASSERT_TRUE(ReadFileWhole(file, a));
    ASSERT_TRUE(ReadFileWhole(again, b));
    const auto differs = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    EXPECT_TRUE(a == b) << "the files part at byte " << (differs.first - a.begin()) << " of " << a.size();
}

// A log whose last record was torn by a crash: the next support lines start after the last whole record,
// so that none is read as the torn record's rest, and the log is named once in the system log.
TEST_F(TraderChatLoopback, SupportLinesFollowTheLastWholeRecordOfATornLog)
{
    TIPString earlier;
    for (const char* text : {"first", "second", "torn"}) {
        earlier.AddString("demo");
        earlier.AddByte(cmtToAdmin);
        earlier.AddDateTime(EncodeDateTime(2026, 12, 14, 10, 0, 0));
        earlier.AddString("Navy");
        earlier.AddString(text);
    }
    const QString path = Home.File("ChatLog.dat");
    ASSERT_TRUE(WriteFileWhole(path, earlier.Body().chopped(3)));
    Station->Command("ChatItem")->trigger();
    TTraderChatForm* form = Window();
    ASSERT_TRUE(form);
    form->SetRoomAdminMode();
    form->Memo()->setPlainText(QStringLiteral("help please"));
    form->BtnAllClick();
    ASSERT_TRUE(WaitUnlocked(form));
    // The user's line and the desk's answer.
    std::vector<AnsiString> texts;
    ASSERT_TRUE(WaitFor([&] {
        texts.clear();
        QByteArray bytes;
        if (!ReadFileWhole(path, bytes))
            return false;
        const TChatLogScan scan =
            ScanChatLog(bytes, [&texts](const TChatLogEntry& entry) { texts.push_back(entry.Text); });
        return !scan.Damaged && texts.size() == 4;
    }, WaitMs)) << texts.size();
    EXPECT_EQ(texts[0], "first");
    EXPECT_EQ(texts[1], "second");
    EXPECT_EQ(texts[2], "help please");
    int named = 0;
    for (const AnsiString& line : Station->WinSysLog.Lines())
        if (line.contains("ChatLog.dat")) {
            ++named;
            EXPECT_TRUE(line.contains(": 2 whole records were kept.")) << line.toStdString();
        }
    EXPECT_EQ(named, 1);
    // The chat log window shows every line, none of zeros.
    ASSERT_TRUE(Station->Forms().OpenForm(wkChatLog, true));
    QByteArray page;
    ASSERT_TRUE(ReadFileWhole(Home.File("logchat.html"), page));
    EXPECT_TRUE(page.contains("help please"));
    EXPECT_FALSE(page.contains("30/12/99"));
}

// A private-view mark at the top of the number range, as a damaged settings file gives it: the support
// line and the desk's answer take the mark itself as their id instead of running past the range.
TEST_F(TraderChatLoopback, SupportLinesAtAMarkAtTheTopOfTheRange)
{
    Station.reset();
    TIniFile(Home.File("KL_setup.ini")).WriteInteger("TraderChat", "LastPrivID", 2147483647);
    OpenStation(AnswerWith(QMessageBox::Yes));
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    Join();
    ASSERT_EQ(TraderChatManager->LastPrivID, 2147483647);
    Station->Command("ChatItem")->trigger();
    TTraderChatForm* form = Window();
    ASSERT_TRUE(form);
    form->SetRoomAdminMode();
    const int before = TraderChatManager->PrivLast;
    form->Memo()->setPlainText(QStringLiteral("help please"));
    form->BtnAllClick();
    ASSERT_TRUE(WaitUnlocked(form));
    // The user's line, then the desk's answer.
    ASSERT_TRUE(WaitFor([before] { return TraderChatManager->PrivLast >= before + 2; }, WaitMs));
    for (int i = before + 1; i <= before + 2; ++i)
        EXPECT_EQ(TraderChatManager->Priv[static_cast<size_t>(i)].Id, 2147483647) << i;
    EXPECT_EQ(TraderChatManager->Priv[static_cast<size_t>(before + 1)].Text, "help please");
}

// With no page at all the window still shows every line as it comes; the chat then counts as unread.
TEST_F(TraderChatLoopback, LinesShowAsTheyComeWithoutAnyPage)
{
    Station->ChatMode = 0;
    Station->Command("ChatItem")->trigger();
    TTraderChatForm* form = Window();
    ASSERT_TRUE(form);
    Station->Desktop().Clear();
    ASSERT_FALSE(Station->Desktop().HasCurrentPage());
    TBrokerChat& chat = BrokerChat(*Broker);
    chat.Say("Anna", "", false, "Navy", "", "room line without a page");
    chat.Say("Anna", "demo", true, "Navy", "", "private line without a page");
    EXPECT_TRUE(WaitFor([form] { return form->RoomView()->toPlainText().contains(QStringLiteral("room line without a page")); }, WaitMs));
    EXPECT_TRUE(WaitFor([form] { return form->PrivateView()->toPlainText().contains(QStringLiteral("private line without a page")); },
                        WaitMs));
    // No window is on a current page that is none.
    chat.Say("Anna", "", false, "Navy", "", "unread");
    EXPECT_TRUE(WaitFor([] { return TraderChatManager->MissedMessages; }, WaitMs));
}

// A workspace refused at the login (written by an older version) left the terminal without a page tab, and
// the chat window then showed no line as it came: not the user's own, though confirmed, nor a trader's nor
// the desk's, in the window or in comchat.html, and a private line did not bring it forward. A refused
// workspace leaves the standard page as Close does; with any workspace, also one whose current page names
// none, every line shows as it comes, in this session and in the next one after Disconnect and Connect.
class RefusedWorkspaceChat : public TraderChatLoopback
{
protected:
    void SetUp() override { ASSERT_TRUE(StartBroker(true)); }

    // `text` on the view and in the page file of the program folder.
    bool Shows(TWebView* view, const char* file, const QString& text) const
    {
        return WaitFor([&] {
            QByteArray page;
            return view->toPlainText().contains(text) && ReadFileWhole(Home.File(QString::fromLatin1(file)), page) &&
                   page.contains(text.toLatin1());
        }, WaitMs);
    }

    // The user's room line, a trader's room and private lines and the desk's line, each shown as it comes
    // (`session` tells them from the histories, which hold the earlier ones).
    void ExpectLinesShowLive(const QString& session)
    {
        Join();
        Station->ChatMode = 0;
        Station->Command("ChatItem")->trigger();
        TTraderChatForm* form = Window();
        ASSERT_TRUE(form);
        const QString own = QStringLiteral("own line, ") + session;
        form->RecipientBox()->setCurrentIndex(0);
        form->Memo()->setPlainText(own);
        form->BtnAllClick();
        ASSERT_TRUE(WaitUnlocked(form));
        EXPECT_TRUE(form->Memo()->toPlainText().isEmpty());
        EXPECT_EQ(form->StatusText(0), QStringLiteral("OK"));
        EXPECT_TRUE(Shows(form->RoomView(), "comchat.html", own)) << form->RoomView()->toPlainText().toStdString();

        TBrokerChat& chat = BrokerChat(*Broker);
        const QString room = QStringLiteral("room line, ") + session;
        chat.Say("Anna", "", false, "Navy", "", QtToAnsi(room));
        EXPECT_TRUE(Shows(form->RoomView(), "comchat.html", room)) << form->RoomView()->toPlainText().toStdString();

        // Another window in front, the user's: a private line brings the chat forward right behind it, and the
        // user's window keeps the keyboard.
        Station->Forms().OpenForm(wkSysLog, true);
        QMdiSubWindow* log = Station->Forms().FirstForm(wkSysLog)->SubWindow();
        Station->MdiArea()->setActiveSubWindow(log);
        ASSERT_EQ(Station->MdiArea()->activeSubWindow(), log);
        QList<QMdiSubWindow*> activated;
        const QMetaObject::Connection watch = QObject::connect(Station->MdiArea(), &QMdiArea::subWindowActivated,
                                                               [&activated](QMdiSubWindow* sub) { activated << sub; });
        const QString priv = QStringLiteral("private line, ") + session;
        chat.Say("Anna", "demo", true, "Navy", "", QtToAnsi(priv));
        EXPECT_TRUE(Shows(form->PrivateView(), "privchat.html", priv)) << form->PrivateView()->toPlainText().toStdString();
        QObject::disconnect(watch);
        EXPECT_FALSE(activated.contains(form->SubWindow())) << "the private line took the user's window";
        const QList<QMdiSubWindow*> stack = Station->MdiArea()->subWindowList(QMdiArea::StackingOrder);
        ASSERT_GE(stack.size(), 2);
        EXPECT_EQ(stack.last(), log);
        EXPECT_EQ(stack.at(stack.size() - 2), form->SubWindow()) << "the private line left the chat behind";

        const QString desk = QStringLiteral("desk line, ") + session;
        chat.DeskSays("demo", QtToAnsi(desk));
        EXPECT_TRUE(Shows(form->PrivateView(), "privchat.html", desk)) << form->PrivateView()->toPlainText().toStdString();
    }
};

TEST_F(RefusedWorkspaceChat, EveryLineShowsAsItComesOnTheStandardPage)
{
    ASSERT_NO_FATAL_FAILURE(InstallDemoWorkspace());
    const QString file = Home.File("DefDesktop.bv");
    QByteArray demo;
    ASSERT_TRUE(ReadFileWhole(file, demo));
    TIPString zero;
    zero.AddByte(0);
    // The desktop: one page "Standard", the current one.
    const QByteArray pages = DemoPageList(0);
    ASSERT_EQ(demo.count(pages), 1);
    TIPString version(demo);
    version.ReadInt();
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        const char* Box; // the box at the login, if any
    } cases[] = {
        {"an older version", TIP::EncodeInt(800) + version.AsString(), "This desktop is not provided by current version"},
        {"cut short", demo.left(demo.size() / 2), "The file is damaged or cut short and was not opened:"},
        {"saved without pages", demo.left(demo.indexOf(pages)) + TIP::EncodeInt(4294967295LL) + zero.Body(), nullptr},
        {"current page naming none (the first page)", QByteArray(demo).replace(pages, DemoPageList(5)), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(WriteFileWhole(file, c.Bytes));
        QFile::remove(file + ".damaged");
        QStringList asked;
        OpenStation([&asked](const QString& text, const QString&, int, int) {
            asked << text;
            return int(QMessageBox::Ok);
        });
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        if (c.Box) {
            ASSERT_TRUE(WaitFor([&] { return !asked.isEmpty(); }, WaitMs)) << "the workspace was not refused";
            EXPECT_TRUE(asked[0].startsWith(QString::fromLatin1(c.Box))) << asked[0].toStdString();
        }
        QTabBar* tabs = Station->Forms().PageTabs();
        ASSERT_TRUE(tabs);
        ASSERT_TRUE(WaitFor([&] { return Station->Desktop().PageCount() == 1 && tabs->count() == 1; }, WaitMs))
            << Station->Desktop().PageCount() << " pages, " << tabs->count() << " tabs";
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("Standard"));
        EXPECT_EQ(Station->Desktop().PageName(0), "Standard");
        EXPECT_EQ(Station->Desktop().GetCurrent(), 0);
        ASSERT_NO_FATAL_FAILURE(ExpectLinesShowLive(QString::fromLatin1(c.Name) + QStringLiteral(", first session")));

        Station->Command("Disconnect")->trigger();
        ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState != csOnline; }, WaitMs));
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        ASSERT_NO_FATAL_FAILURE(ExpectLinesShowLive(QString::fromLatin1(c.Name) + QStringLiteral(", next session")));
        EXPECT_EQ(asked.size(), c.Box ? 1 : 0) << asked.join(" | ").toStdString();
        Station.reset();
    }
}

} // namespace
