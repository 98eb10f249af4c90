#include "TradingHostDouble.h"
#include "TradingTestEnv.h"

#include "support/TempHome.h"
#include "trading/AlarmManager.h"
#include "trading/ViewAlarmForm.h"

#include <gtest/gtest.h>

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

} // namespace
