// A window of one desktop page is never shown over another: the user's command that asks for a window of
// another page brings it forward there, its page current and its tab selected; a second window of a kind on
// another page stays there. Logged in to the test broker, with a page "P2" beside "Standard".
#include "connection/MsgReceiver.h"
#include "forms/WindowKind.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/QuoteManager.h"
#include "newschat/NewsManager.h"
#include "newschat/NewsManagerForm.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int WaitMs = 10000;

class WindowPages : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker(true));
        OpenStation();
        Station->resize(1280, 800);
        Station->show();
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        ASSERT_TRUE(WaitFor([] { return NewsManager && NewsManager->LastHeadline[0] >= 0; }, WaitMs));
        ASSERT_TRUE(WaitFor([] { return QuoteManager->HasOptions("ES0305"); }, WaitMs));
        Tabs = Station->Forms().PageTabs();
        ASSERT_TRUE(Tabs);
        // Edit Desktop > New "P2", as the desktop manager leaves it: the current page's tab selected.
        Station->Desktop().AddPage("P2");
        Station->Forms().RebuildPageTabs();
        const QSignalBlocker block(Tabs);
        Tabs->setCurrentIndex(Station->Desktop().GetCurrent());
    }

    // The user clicks the page's tab.
    void ClickTab(int page)
    {
        Tabs->setCurrentIndex(page);
        ASSERT_EQ(Station->Desktop().GetCurrent(), page);
    }

    // Every window shown, and the active one, is on the current page (or on none), and that page's tab is the
    // selected one.
    bool NoneOverAnotherPage() const
    {
        TUserDesktop& desktop = Station->Desktop();
        if (Tabs->currentIndex() != desktop.GetCurrent())
            return false;
        if (QMdiSubWindow* active = Station->MdiArea()->activeSubWindow())
            if (auto* form = qobject_cast<TChildForm*>(active->widget()))
                if (const int page = desktop.FindPageOfForm(form); page != -1 && page != desktop.GetCurrent())
                    return false;
        for (TChildForm* form : Station->Forms().Forms()) {
            const int page = desktop.FindPageOfForm(form);
            if (form->IsShown() && page != -1 && page != desktop.GetCurrent())
                return false;
        }
        return true;
    }

    // The News Manager on the current page, a headline double-clicked in it (the body window's mode).
    void ReadHeadline()
    {
        Station->NewsBodyType = 1;
        Station->Command("NewsItem")->trigger();
        auto* news = qobject_cast<TNewsManagerForm*>(Station->Forms().FirstForm(wkNewsManager));
        ASSERT_TRUE(news);
        ASSERT_EQ(Station->Desktop().FindPageOfForm(news), Station->Desktop().GetCurrent());
        const int row = NewsManager->FindHeadline(0, 101);
        ASSERT_GE(row, 0);
        news->Tabs()->setCurrentIndex(0);
        news->Grid()->setCurrentCell(row, 1);
        news->SGHeadlinesDblClick(row);
    }

    // Options > By future, its first underlying.
    void ByFuture()
    {
        QMenu* byFuture = Station->findChild<QMenu*>("Byfuture1");
        ASSERT_TRUE(byFuture);
        Station->BuildGraphicMenus();
        ASSERT_FALSE(byFuture->actions().isEmpty());
        byFuture->actions().first()->trigger();
    }

    QTabBar* Tabs = nullptr;
};

TEST_F(WindowPages, AWindowOfAnotherPageNeverComesOverTheCurrentPage)
{
    TFormRegistry& forms = Station->Forms();
    const struct
    {
        const char* Name;
        // Opens the window on "P2" and answers it.
        std::function<TChildForm*()> OpenOnP2;
        // The user's command on "Standard".
        std::function<void()> Ask;
        // The window is asked for (its page comes forward with it); else it stays hidden on its page.
        bool Asked;
    } cases[] = {
        {"the news body window, from the News Manager",
         [&] {
             ReadHeadline();
             TChildForm* body = forms.FirstForm(wkNewsBody);
             // Its News Manager goes; the body window stays on P2.
             if (TChildForm* news = forms.FirstForm(wkNewsManager))
                 forms.CloseChildForm(news);
             QApplication::processEvents();
             return body;
         },
         [&] { ReadHeadline(); }, true},
        {"the option table, from Options > By future",
         [&] {
             ByFuture();
             return forms.FirstForm(wkOptionTable);
         },
         [&] { ByFuture(); }, true},
        {"a second alarm list, minimised on its page; View Alarms with one on this page",
         [&] {
             TChildForm* second = forms.CreateChildForm(wkAlarms, true);
             Station->Desktop().AddForm(wkAlarms, second, 0);
             second->Frame()->showMinimized();
             return second;
         },
         [&] {
             // The first list is on Standard, so the command stays there.
             Station->Command("ViewAlarms")->trigger();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(ClickTab(0));
        if (!c.Asked) {
            // The kind's first window, on Standard.
            Station->Command("ViewAlarms")->trigger();
            ASSERT_EQ(Station->Desktop().FindPageOfKind(wkAlarms), 0);
        }
        ASSERT_NO_FATAL_FAILURE(ClickTab(1));
        TChildForm* form = c.OpenOnP2();
        ASSERT_TRUE(form);
        ASSERT_EQ(Station->Desktop().FindPageOfForm(form), 1);
        ASSERT_NO_FATAL_FAILURE(ClickTab(0));
        ASSERT_FALSE(form->IsShown());

        QList<bool> seen;
        const QMetaObject::Connection watch = QObject::connect(Station->MdiArea(), &QMdiArea::subWindowActivated,
                                                               [&](QMdiSubWindow*) { seen << NoneOverAnotherPage(); });
        ASSERT_NO_FATAL_FAILURE(c.Ask());
        QApplication::processEvents();
        QObject::disconnect(watch);
        EXPECT_TRUE(NoneOverAnotherPage()) << "shown over the page " << Tabs->tabText(Tabs->currentIndex()).toStdString();
        EXPECT_FALSE(seen.contains(false)) << "shown over another page on the way";
        if (c.Asked) {
            EXPECT_EQ(Station->Desktop().GetCurrent(), 1);
            EXPECT_EQ(Tabs->currentIndex(), 1);
            EXPECT_TRUE(form->IsShown());
            EXPECT_EQ(Station->MdiArea()->activeSubWindow(), form->SubWindow()) << "not in front";
        } else {
            EXPECT_EQ(Station->Desktop().GetCurrent(), 0);
            EXPECT_FALSE(form->IsShown());
            ASSERT_NO_FATAL_FAILURE(ClickTab(1));
            EXPECT_TRUE(form->IsShown()) << "not there on its own page";
        }
        forms.CloseAllForms();
        QApplication::processEvents();
    }
}

} // namespace
