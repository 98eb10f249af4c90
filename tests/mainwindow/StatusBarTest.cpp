// The status bar: panel widths by the window's width, and how each panel is drawn.
#include "mainwindow/StatusBar.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusBar, PanelsNarrowInStagesAsTheWindowNarrows)
{
    const struct
    {
        int Width;
        std::array<int, 9> Want;
    } cases[] = {
        {1600, {100, 140, 140, 160, 140, 140, 500, 110, 110}},
        {1200, {100, 140, 140, 160, 140, 140, 160, 110, 110}},
        {1000, {100, 140, 140, 160, 140, 140, 0, 70, 110}},
        {920, {90, 140, 140, 160, 140, 140, 0, 0, 110}},
        {600, {0, 140, 140, 160, 50, 0, 0, 0, 110}},
        {200, {0, 90, 0, 0, 0, 0, 0, 0, 110}},
        // Narrower than the last panel: nothing goes negative.
        {80, {0, 0, 0, 0, 0, 0, 0, 0, 110}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width);
        EXPECT_EQ(StatusPanelWidths(c.Width), c.Want);
    }
}

TEST(StatusBar, PanelLooksFollowTextAndSessionState)
{
    const QColor red(Qt::red), sky(166, 202, 240), money(192, 220, 192), info(255, 255, 225);
    const struct
    {
        const char* Name;
        int Panel;
        const char* Text;
        bool ShowBalance, Unlocked, Online;
        bool Filled;
        QColor Fill;
        const char* Shown;
    } cases[] = {
        {"NoSignalIsRedEvenWhileOnline", 8, "No signal", true, true, true, true, red, "No signal"},
        {"OfflineIsRed", 8, "Offline", true, true, false, true, red, "Offline"},
        {"OnlineIsMoneyGreen", 8, "999ms, 1 Kb", true, true, true, true, money, "999ms, 1 Kb"},
        {"FastRoundTripIsMoneyGreen", 8, "350ms, 12 Kb", true, true, false, true, money, "350ms, 12 Kb"},
        {"SlowRoundTripIsInfoColour", 8, "400ms, 12 Kb", true, true, false, true, info, "400ms, 12 Kb"},
        {"ConnectingIsSkyBlue", 8, "Connecting", true, true, false, true, sky, "Connecting"},
        {"AuthorisingIsSkyBlue", 8, "Authorising", true, true, false, true, sky, "Authorising"},
        {"LockModeOnSkyBlue", 7, "", true, false, true, true, sky, "Lock mode"},
        {"UnlockedShowsNothing", 7, "", true, true, true, false, QColor(), ""},
        {"BalanceHiddenWhenSwitchedOff", 1, "Balance : 10", false, true, true, false, QColor(), ""},
        {"DownloadShownEvenWithoutBalance", 6, "loading  523Kb", false, true, true, false, QColor(), "loading  523Kb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStatusState state;
        state.Texts[c.Panel] = QString::fromLatin1(c.Text);
        state.ShowBalance = c.ShowBalance;
        state.Unlocked = c.Unlocked;
        state.StatusOnline = c.Online;
        const TStatusPanelLook look = StatusPanelLook(c.Panel, state);
        EXPECT_EQ(look.Filled, c.Filled);
        if (c.Filled) {
            EXPECT_EQ(look.Fill, c.Fill);
        }
        EXPECT_EQ(look.Text, QString::fromLatin1(c.Shown));
    }
    TStatusState state;
    state.Texts[0] = "        demo";
    EXPECT_EQ(StatusPanelLook(0, state).TextColor, QColor(0, 69, 0));
    EXPECT_TRUE(StatusPanelLook(7, TStatusState {{}, true, false, false}).Bold);
}

} // namespace
