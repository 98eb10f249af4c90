// News over loopback: after a login the broker's sections, headlines and link tree arrive; the news window
// asks for a body (request 65) and for its section (66) through the queue, exactly as the broker expects.
#include "connection/MsgCodes.h"
#include "connection/MsgReceiver.h"
#include "forms/StationIcons.h"
#include "forms/WebView.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/support/BrokerStation.h"
#include "newschat/NewsManager.h"
#include "newschat/NewsManagerForm.h"
#include "newschat/SlimBrowserForm.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <memory>

namespace {

constexpr int WaitMs = 10000;

class NewsLoopback : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker(true));
        OpenStation();
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        ASSERT_TRUE(WaitFor([] { return NewsManager && NewsManager->LastHeadline[1] >= 0; }, WaitMs));
    }

    // The inner messages of the terminal's requests with this inner code, after the request id and part.
    std::vector<TIPString> Requests(unsigned char inner) const
    {
        std::vector<TIPString> found;
        for (const TBrokerMessage& m : Broker->ReceivedWithCode(MsgRequest)) {
            TIPString body = m.Body;
            body.ReadInt();
            if (body.ReadInt() != 0) // a later part's acknowledgement
                continue;
            if (body.ReadByte() == inner)
                found.push_back(body);
        }
        return found;
    }

};

TEST_F(NewsLoopback, BodiesAndSectionsAreAskedForThroughTheQueue)
{
    ASSERT_TRUE(Station->Forms().OpenForm(wkNewsManager, true));
    auto* form = qobject_cast<TNewsManagerForm*>(Station->Forms().FirstForm(wkNewsManager));
    ASSERT_TRUE(form);
    ASSERT_EQ(NewsManager->LastSection, 1);
    ASSERT_EQ(form->Grid()->rowCount(), 3);
    // The rows read in time order, by their clock times too: an older day's headline is not later in the day.
    QStringList clock;
    for (int r = 0; r < 3; ++r)
        clock << form->Grid()->item(r, 0)->text().right(5);
    EXPECT_TRUE(std::is_sorted(clock.begin(), clock.end())) << clock.join(' ').toStdString();

    // A double click on a plain headline without a body asks for it; the reply fills the pane.
    const int row = NewsManager->FindHeadline(0, 101);
    ASSERT_GE(row, 0);
    form->Grid()->setCurrentCell(row, 1);
    form->SGHeadlinesDblClick(row);
    ASSERT_TRUE(WaitFor([&] { return NewsManager->Headline(0, row).BodyLoaded; }, WaitMs));
    std::vector<TIPString> bodies = Requests(MsgNewsBody);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].ReadString(), AnsiString("demo"));
    EXPECT_EQ(bodies[0].ReadByte(), 0);
    EXPECT_EQ(bodies[0].ReadInt(), 101);
    EXPECT_TRUE(bodies[0].IsEmpty());
    EXPECT_TRUE(form->BodyWin()->toPlainText().contains("key rate unchanged"));
    EXPECT_EQ(form->StatusText(), "Downloaded 100%");

    // A loaded body is shown from the store: no second request.
    form->SGHeadlinesDblClick(row);
    QTest::qWait(20);
    EXPECT_EQ(Requests(MsgNewsBody).size(), 1u);

    // Refresh asks for the selected section.
    form->Tabs()->setCurrentIndex(1);
    form->Refresh1Click();
    ASSERT_TRUE(WaitFor([&] { return Requests(MsgNewsSections).size() == 1; }, WaitMs));
    TIPString refresh = Requests(MsgNewsSections)[0];
    EXPECT_EQ(refresh.ReadString(), AnsiString("demo"));
    EXPECT_EQ(refresh.ReadByte(), 1);
    EXPECT_TRUE(refresh.IsEmpty());

    // The link tree of message 70 is in the browser window.
    ASSERT_TRUE(Station->Forms().OpenForm(wkBrowser, true));
    auto* browser = qobject_cast<TSlimBrowserForm*>(Station->Forms().FirstForm(wkBrowser));
    ASSERT_TRUE(browser);
    EXPECT_EQ(Station->Links.BrowserLinkLast, 5);
    ASSERT_EQ(browser->Tree()->topLevelItemCount(), 3);
    EXPECT_EQ(browser->Tree()->topLevelItem(1)->childCount(), 2);
}

// News and body windows closed while their requests' answers come in parts: the store takes the answers,
// no window comes back by itself and nothing reaches the closed ones (the sanitizer build sees a use of
// one); a news window opened again shows no progress of the old request as its own.
TEST_F(NewsLoopback, WindowsClosedWhileTheirAnswersArePendingAreLeftAlone)
{
    Broker->ReplyParts = 3;
    for (const int bodyType : {0, 1}) {
        SCOPED_TRACE(bodyType);
        Station->NewsBodyType = static_cast<unsigned char>(bodyType);
        ASSERT_TRUE(Station->Forms().OpenForm(wkNewsManager, true));
        QPointer<TNewsManagerForm> form = qobject_cast<TNewsManagerForm*>(Station->Forms().FirstForm(wkNewsManager));
        ASSERT_TRUE(form);
        const int id = bodyType == 0 ? 101 : 102;
        const int row = NewsManager->FindHeadline(0, id);
        ASSERT_GE(row, 0);
        ASSERT_FALSE(NewsManager->Headline(0, row).BodyLoaded);
        form->Tabs()->setCurrentIndex(0);
        form->Grid()->setCurrentCell(row, 1);
        form->SGHeadlinesDblClick(row);
        form->Refresh1Click();
        EXPECT_EQ(Station->Forms().HasFormOfKind(wkNewsBody), bodyType == 1);
        for (int kind : {int(wkNewsBody), int(wkNewsManager)})
            if (TChildForm* open = Station->Forms().FirstForm(kind))
                open->SubWindow()->close();
        ASSERT_TRUE(WaitFor([&] { return !form; }, WaitMs));
        ASSERT_TRUE(WaitFor([&] { return NewsManager->Headline(0, row).BodyLoaded; }, WaitMs));
        ASSERT_TRUE(WaitFor([&] { return MsgReceiver->QueueLastIndex() < 0; }, WaitMs));
        QTest::qWait(50);
        EXPECT_FALSE(Station->Forms().HasFormOfKind(wkNewsManager));
        EXPECT_FALSE(Station->Forms().HasFormOfKind(wkNewsBody));

        // Opened again while a refresh is under way: the old one's progress is not shown as its own.
        ASSERT_TRUE(Station->Forms().OpenForm(wkNewsManager, true));
        auto* again = qobject_cast<TNewsManagerForm*>(Station->Forms().FirstForm(wkNewsManager));
        ASSERT_TRUE(again);
        again->Refresh1Click();
        again->SubWindow()->close();
        ASSERT_TRUE(Station->Forms().OpenForm(wkNewsManager, true));
        auto* third = qobject_cast<TNewsManagerForm*>(Station->Forms().FirstForm(wkNewsManager));
        ASSERT_TRUE(third);
        ASSERT_TRUE(WaitFor([&] { return MsgReceiver->QueueLastIndex() < 0; }, WaitMs));
        QTest::qWait(50);
        EXPECT_EQ(third->StatusText(), QString());
        third->SubWindow()->close();
        ASSERT_TRUE(WaitFor([&] { return !Station->Forms().HasFormOfKind(wkNewsManager); }, WaitMs));
    }
}

// The link tree takes the focus when its window opens, and Qt then makes its first item current: the
// broker's first entry is a link, which must not open until the user chooses it.
TEST_F(NewsLoopback, TheBrowserOpensALinkOnlyWhenTheUserChoosesIt)
{
    Station->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Station.get()));
    ASSERT_TRUE(Station->Forms().OpenForm(wkBrowser, true));
    auto* browser = qobject_cast<TSlimBrowserForm*>(Station->Forms().FirstForm(wkBrowser));
    ASSERT_TRUE(browser);
    QTreeWidget* tree = browser->Tree();
    ASSERT_TRUE(WaitFor([tree] { return tree->hasFocus(); }, WaitMs));
    QTest::qWait(50);
    ASSERT_EQ(tree->topLevelItem(0)->text(0), "Broker home");
    EXPECT_EQ(browser->CurrentLink(), AnsiString());
    EXPECT_TRUE(browser->WebView()->Address().isEmpty());

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    EXPECT_EQ(browser->CurrentLink(), AnsiString("Broker home"));
    EXPECT_EQ(browser->WebView()->Address().toString(), "https://broker.example.com/");
}

// A user who first selects a headline with one click and then double-clicks it: the body is asked for at
// once, as without the first click.
TEST_F(NewsLoopback, ADoubleClickAfterASingleClickAsksForTheBodyAtOnce)
{
    ASSERT_TRUE(Station->Forms().OpenForm(wkNewsManager, true));
    auto* form = qobject_cast<TNewsManagerForm*>(Station->Forms().FirstForm(wkNewsManager));
    ASSERT_TRUE(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Grid()));
    const int row = NewsManager->FindHeadline(0, 101);
    ASSERT_GE(row, 0);
    ASSERT_FALSE(NewsManager->Headline(0, row).BodyLoaded);
    QWidget* cells = form->Grid()->viewport();
    const QPoint at = form->Grid()->visualRect(form->Grid()->model()->index(row, 1)).center();
    QTest::mouseClick(cells, Qt::LeftButton, {}, at);
    QTest::qWait(QApplication::doubleClickInterval() + 50); // a separate click, not half of the double one
    QTest::mouseDClick(cells, Qt::LeftButton, {}, at);
    // Far from the queue's time-out of about 16 seconds.
    ASSERT_TRUE(WaitFor([&] { return Requests(MsgNewsBody).size() == 1; }, 5000));
    ASSERT_TRUE(WaitFor([&] { return NewsManager->Headline(0, row).BodyLoaded; }, WaitMs));
}

// The same logged-in terminal serves the Set Order items: each opens the ticket for its market.
TEST_F(NewsLoopback, SetOrderItemsOpenTheTicket)
{
    QAction* item = Station->findChild<QAction*>(QStringLiteral("SetOrdFX"));
    ASSERT_TRUE(item);
    ASSERT_TRUE(WaitFor([item] { return item->isEnabled(); }, WaitMs));
    EXPECT_FALSE(Station->Forms().HasFormOfKind(wkSetOrder));
    item->trigger();
    EXPECT_TRUE(Station->Forms().HasFormOfKind(wkSetOrder));
}

// The News command shows the arrived-news picture while news came with the news window closed, and its
// own picture again once that window is activated with nothing left unread.
TEST_F(NewsLoopback, TheNewsButtonShowsThatNewsArrivedUntilTheNewsWindowIsActivated)
{
    QAction* news = Station->Command("NewsItem");
    ASSERT_TRUE(news);
    auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    const QImage normal = picture(MainImage(miNews)), arrived = picture(MainImage(miNewsArrived));
    ASSERT_FALSE(arrived.isNull());
    ASSERT_NE(normal, arrived);
    // The login brought headlines while no news window was open.
    EXPECT_EQ(picture(news->icon()), arrived);
    int buttons = 0;
    for (QToolButton* button : Station->findChildren<QToolButton*>())
        if (button->defaultAction() == news) {
            ++buttons;
            EXPECT_EQ(picture(button->icon()), arrived);
        }
    EXPECT_EQ(buttons, 1) << "the Standard toolbar's news button";

    for (int s = 0; s <= NewsManager->LastSection; ++s)
        NewsManager->SectionRead[s] = 1;
    ASSERT_TRUE(Station->Forms().OpenForm(wkNewsManager, true));
    ASSERT_TRUE(WaitFor([&] { return picture(news->icon()) == normal; }, WaitMs));

    // Closed again, a new headline marks it once more.
    Station->Forms().CloseChildForm(Station->Forms().FirstForm(wkNewsManager));
    ASSERT_FALSE(Station->Forms().HasFormOfKind(wkNewsManager));
    TIPString headline;
    headline.AddByte(MsgNewsHeadlines);
    headline.AddByte(0);
    headline.AddInt(150);
    headline.AddString("Rates on hold");
    headline.AddDateTime(NewsManager->Headline(0, 0).Time);
    Broker->Send(headline);
    ASSERT_TRUE(WaitFor([&] { return NewsManager->FindHeadline(0, 150) >= 0; }, WaitMs));
    EXPECT_EQ(picture(news->icon()), arrived);
}

// Every activation of the news window shows the News command's own picture again once nothing is unread,
// whichever way the window comes to the front: the picture once stayed until the window was closed.
TEST_F(NewsLoopback, ActivatingTheNewsWindowAfterReadingEverySectionRestoresTheNewsPicture)
{
    QAction* news = Station->Command("NewsItem");
    ASSERT_TRUE(news);
    auto picture = [news] { return news->icon().pixmap(16, 16).toImage(); };
    const QImage normal = MainImage(miNews).pixmap(16, 16).toImage();
    const QImage arrived = MainImage(miNewsArrived).pixmap(16, 16).toImage();
    const struct
    {
        const char* Name;
        std::function<void(TNewsManagerForm*)> Activate;
    } routes[] = {
        {"TheNewsCommand", [news](TNewsManagerForm*) { news->trigger(); }},
        {"ItsItemInTheWindowMenu",
         [this](TNewsManagerForm* form) {
             QMenu* menu = Station->Submenu("Window1");
             ASSERT_TRUE(menu);
             QAction* item = nullptr;
             for (QAction* action : menu->actions())
                 if (action->text() == form->windowTitle())
                     item = action;
             ASSERT_TRUE(item) << "no Window menu item for " << form->windowTitle().toStdString();
             item->trigger();
         }},
    };
    int id = 900; // past the broker's own headlines
    for (const auto& route : routes) {
        SCOPED_TRACE(route.Name);
        // A headline of the second section while no news window is open.
        TIPString headline;
        headline.AddByte(MsgNewsHeadlines);
        headline.AddByte(1);
        headline.AddInt(++id);
        ASSERT_EQ(NewsManager->FindHeadline(1, id), -1);
        headline.AddString("Oil inventories fall");
        headline.AddDateTime(NewsManager->Headline(1, 0).Time);
        Broker->Send(headline);
        ASSERT_TRUE(WaitFor([&] { return NewsManager->FindHeadline(1, id) >= 0; }, WaitMs));
        ASSERT_EQ(picture(), arrived);

        // Opened on the first section, the second still unread; then the second is read too.
        ASSERT_TRUE(Station->Forms().OpenForm(wkNewsManager, true));
        auto* form = qobject_cast<TNewsManagerForm*>(Station->Forms().FirstForm(wkNewsManager));
        ASSERT_TRUE(form);
        QApplication::processEvents();
        EXPECT_EQ(picture(), arrived) << "the second section is unread";
        form->Tabs()->setCurrentIndex(1);
        ASSERT_EQ(NewsManager->SectionRead[1], 1);

        // Another window in front, then the news window again.
        ASSERT_TRUE(Station->Forms().OpenForm(wkSysLog, true));
        QApplication::processEvents();
        ASSERT_NE(Station->MdiArea()->activeSubWindow(), form->SubWindow());
        route.Activate(form);
        QApplication::processEvents();
        ASSERT_EQ(Station->MdiArea()->activeSubWindow(), form->SubWindow());
        EXPECT_EQ(picture(), normal);

        Station->Forms().CloseChildForm(form);
        Station->Forms().CloseChildForm(Station->Forms().FirstForm(wkSysLog));
        QApplication::processEvents();
        ASSERT_FALSE(Station->Forms().HasFormOfKind(wkNewsManager));
    }
}

// A browser window on the desktop before the login: the link tree of message 70 comes after it was built,
// and shows when the user turns to the window, which inside the MDI area is activated through the area.
class BrowserLoopback : public TBrokerStationTest
{
};

TEST_F(BrowserLoopback, ABrowserOpenBeforeTheLoginShowsTheLinkTreeWhenActivated)
{
    ASSERT_TRUE(StartBroker(true));
    OpenStation();
    ASSERT_TRUE(Station->Forms().OpenForm(wkBrowser, true));
    auto* browser = qobject_cast<TSlimBrowserForm*>(Station->Forms().FirstForm(wkBrowser));
    ASSERT_TRUE(browser && browser->SubWindow());
    ASSERT_TRUE(Station->Forms().OpenForm(wkSysLog, true));
    QMdiArea* area = Station->MdiArea();
    area->setActiveSubWindow(Station->Forms().FirstForm(wkSysLog)->SubWindow());
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    ASSERT_TRUE(WaitFor([this] { return Station->Links.BrowserLinkLast == 5; }, WaitMs));
    ASSERT_NE(area->activeSubWindow(), browser->SubWindow());
    EXPECT_EQ(browser->Tree()->topLevelItemCount(), 0) << "built before the links came";
    // The user turns to the window: the area activates it.
    area->setActiveSubWindow(browser->SubWindow());
    ASSERT_EQ(area->activeSubWindow(), browser->SubWindow());
    ASSERT_EQ(browser->Tree()->topLevelItemCount(), 3);
    EXPECT_EQ(browser->Tree()->topLevelItem(1)->childCount(), 2);
}

} // namespace
