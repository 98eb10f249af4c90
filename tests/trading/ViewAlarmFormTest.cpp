#include "TradingHostDouble.h"
#include "TradingTestEnv.h"

#include "support/TempHome.h"
#include "trading/AlarmManager.h"
#include "trading/ViewAlarmForm.h"

#include <QLabel>
#include <QStatusBar>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ViewAlarmForm, RowsFollowTheStoreAndFiredAlarmsTakeTheActivationColour)
{
    TTempHome home;
    TTradingTestEnv env;
    env.Home = home.Path();
    TAlarmManager store;
    store.SetEnv(&env);
    TTradingHostDouble host;
    TViewAlarmForm form(0, &store, nullptr, &host);
    int edits = 0;
    form.OpenEditor = [&edits](unsigned char, int) { ++edits; };

    // Empty: the header and one empty row; Edit and Delete do nothing.
    EXPECT_EQ(form.Grid()->RowCount(), 2);
    EXPECT_EQ(form.Grid()->Cell(0, 1), "");
    form.Grid()->SetRow(1);
    form.Edit1Click();
    form.Delete1Click();
    EXPECT_EQ(edits, 0);

    ASSERT_TRUE(store.AddAlarm(1, "EURUSD", ">", 12000, true));
    ASSERT_TRUE(store.AddAlarm(1, "GBPUSD", "<", 15000, false));
    TQuote q;
    q.Market = 1;
    q.Symbol = "EURUSD";
    q.Bid = q.Ask = q.Last = 12001;
    ASSERT_TRUE(store.CheckQuote(q));
    form.RefreshContents();
    ASSERT_EQ(form.Grid()->RowCount(), 3);
    EXPECT_EQ(form.Grid()->Cell(1, 2), "GBPUSD");
    EXPECT_EQ(form.Grid()->Cell(2, 2), "Ask < 1.5");
    const QColor fired = ColorToQt(form.ActivationColor), waiting = ColorToQt(form.WaitColor);
    ASSERT_NE(fired, waiting);
    for (int col = 0; col < 4; ++col) {
        EXPECT_EQ(form.Grid()->CellColors(col, 1).Font, fired);
        EXPECT_EQ(form.Grid()->CellColors(col, 2).Font, waiting);
    }
    // Editing untriggers it; Delete takes the selected row's alarm.
    store.EditAlarm(0, 1, "EURUSD", ">", 13000, true, "");
    form.RefreshContents();
    EXPECT_EQ(form.Grid()->CellColors(0, 1).Font, waiting);
    EXPECT_EQ(form.Grid()->Cell(3, 1), "");
    form.Grid()->SetRow(2);
    form.Edit1Click();
    EXPECT_EQ(edits, 1);
    form.Delete1Click();
    EXPECT_EQ(store.LastIndex, 0);
    EXPECT_EQ(form.Grid()->RowCount(), 2);
    EXPECT_EQ(form.Grid()->Cell(1, 1), "EURUSD");
}

// Message 88 lists the server's alarms anew, with the local ones below them: the mark stays with the alarm
// the user selected, and once the server has dropped that one no row is marked and Edit and Delete act on
// nothing until the user chooses again.
TEST(ViewAlarmForm, TheMarkFollowsItsAlarmAndGoesWithIt)
{
    TTempHome home;
    TTradingTestEnv env;
    env.Home = home.Path();
    TAlarmManager store;
    store.SetEnv(&env);
    TTradingHostDouble host;
    TViewAlarmForm form(0, &store, nullptr, &host);
    std::vector<int> edited;
    form.OpenEditor = [&edited](unsigned char, int index) { edited.push_back(index); };
    auto serverAlarms = [](std::initializer_list<int> ids) {
        TIPString m;
        for (const int id : ids) {
            m.AddInt(id);
            m.AddByte(akEmail);
            m.AddByte(1);
            m.AddString("GBPUSD");
            m.AddByte(acLess);
            m.AddCurr(15000 + id);
            m.AddByte(0);
        }
        return m;
    };
    ASSERT_TRUE(store.AddAlarm(1, "EURUSD", ">", 12000, true)); // local
    store.SyncAlarms(serverAlarms({501, 502}));
    form.FillGrid(0);
    ASSERT_EQ(form.Grid()->RowCount(), 4);
    ASSERT_EQ(form.Grid()->Cell(1, 3), "EURUSD");

    // The local alarm selected; the server drops 501: the local alarm moves up a row with its mark.
    form.Grid()->SetRow(3);
    store.SyncAlarms(serverAlarms({502}));
    form.FillGrid(0);
    EXPECT_EQ(form.Grid()->Row(), 2);
    form.Edit1Click();
    EXPECT_EQ(edited, (std::vector<int> {1}));

    // Server alarm 502 selected, then dropped: nothing is marked, and nothing is edited or deleted.
    form.Grid()->SetRow(1);
    store.SyncAlarms(serverAlarms({}));
    form.FillGrid(0);
    EXPECT_EQ(form.Grid()->Row(), 0);
    form.Edit1Click();
    form.Delete1Click();
    EXPECT_EQ(edited.size(), 1u);
    EXPECT_EQ(store.LastIndex, 0) << "the local alarm that moved into the row is kept";
    EXPECT_TRUE(env.Sent.empty());
}

// Local alarms of the file that the list cannot hold beside the server's are not watched: the window says
// so on a line of its own while they are left out, and the line goes once they fit again.
TEST(ViewAlarmForm, ALineTellsOfLocalAlarmsTheListDoesNotWatch)
{
    TTempHome home;
    TTradingTestEnv env;
    env.Home = home.Path();
    TAlarmManager store;
    store.SetEnv(&env);
    for (int i = 0; i < TAlarmManager::Capacity; ++i)
        ASSERT_TRUE(store.AddAlarm(1, "USDJPY", "<", 1010000 + i * 10000, true));
    TTradingHostDouble host;
    TViewAlarmForm form(0, &store, nullptr, &host);
    EXPECT_TRUE(form.StatusBar()->isHidden());
    auto serverAlarms = [](int count) {
        TIPString m;
        for (int id = 1; id <= count; ++id) {
            m.AddInt(id);
            m.AddByte(akSms);
            m.AddByte(1);
            m.AddString("EURUSD");
            m.AddByte(acLess);
            m.AddCurr(11000);
            m.AddByte(1);
        }
        return m;
    };
    store.SyncAlarms(serverAlarms(3));
    form.RefreshContents();
    EXPECT_FALSE(form.StatusBar()->isHidden());
    EXPECT_TRUE(form.Unwatched->isVisibleTo(&form));
    EXPECT_EQ(form.Unwatched->text(), "Local alarms not watched: 3 (the list is full)");
    store.SyncAlarms(serverAlarms(1));
    form.RefreshContents();
    EXPECT_EQ(form.Unwatched->text(), "Local alarms not watched: 1 (the list is full)");
    store.SyncAlarms(serverAlarms(0));
    form.RefreshContents();
    EXPECT_TRUE(form.StatusBar()->isHidden());
    EXPECT_EQ(form.Grid()->RowCount(), 101);
}


// A file longer than the reader keeps in memory at once (150 alarms, 2,250 bytes) beside one server alarm:
// deleting a watched alarm in the list lets the next of the file take its row, and the line counts one less.
TEST(ViewAlarmForm, ADeleteGivesTheFreedRowToTheNextAlarmOfALongFile)
{
    TTempHome home;
    TTradingTestEnv env;
    env.Home = home.Path();
    TIPString file;
    for (int i = 0; i < 150; ++i) {
        file.AddByte(0);
        file.AddByte(1);
        file.AddString("USDJPY");
        file.AddByte(acLess);
        file.AddByte(1);
        file.AddCurr((101 + i) * 10000LL);
    }
    ASSERT_EQ(file.Body().size(), 2250);
    ASSERT_TRUE(file.SaveToFile(home.File("alarm_demo.dat")));
    TAlarmManager store;
    store.SetEnv(&env);
    store.LoadLoginAlarms();
    TIPString server;
    server.AddInt(1);
    server.AddByte(akEmail);
    server.AddByte(1);
    server.AddString("EURUSD");
    server.AddByte(acGreater);
    server.AddCurr(11000);
    server.AddByte(1);
    store.SyncAlarms(server);
    TTradingHostDouble host;
    TViewAlarmForm form(0, &store, nullptr, &host);
    ASSERT_EQ(form.Grid()->RowCount(), 101);
    EXPECT_EQ(form.Unwatched->text(), "Local alarms not watched: 51 (the list is full)");
    ASSERT_EQ(form.Grid()->Cell(2, 5), "Bid < 104");
    form.Grid()->SetRow(5);
    form.Delete1Click();
    EXPECT_EQ(form.Grid()->Cell(2, 5), "Bid < 105");
    ASSERT_EQ(form.Grid()->RowCount(), 101);
    EXPECT_EQ(form.Grid()->Cell(2, 100), "Bid < 200");
    EXPECT_EQ(form.Unwatched->text(), "Local alarms not watched: 50 (the list is full)");
    TAlarmManager next;
    next.SetEnv(&env);
    next.LoadFromFile();
    EXPECT_EQ(next.LastIndex + 1 + next.UnlistedCount, 149);
    EXPECT_EQ(next.Items[98].Level, 2000000);
}

} // namespace
