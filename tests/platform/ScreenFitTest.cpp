/*
 * Places a saved window rectangle back on the screens present now. FitOnScreens moves a rectangle
 * that has left the screens, or whose top is above a screen, back onto the nearest one, and leaves
 * alone one that still reaches a screen from inside it. FitWholeOnScreens moves the rectangle, and
 * shrinks it if need be, until it lies wholly on the screen holding most of it; both return it
 * unchanged when no screens are given.
 */
#include "platform/ScreenFit.h"

#include <gtest/gtest.h>

TEST(ScreenFit, ARectangleFromAMissingScreenComesBackOntoTheNearestOne)
{
    // The right screen spans x 1920 to 3200, so the rectangle starting at x 3400 is pulled left
    // until its right edge meets 3200: 3200 - 800 = 2400, with y 200 kept because it already fits.
    const QRect left(0, 0, 1920, 1040);
    const QRect right(1920, 0, 1280, 984);
    const struct
    {
        const char* Name;
        QRect Saved;
        QList<QRect> Screens;
        QRect Want;
    } cases[] = {
        {"on a screen: left alone", {100, 100, 800, 600}, {left}, {100, 100, 800, 600}},
        {"larger than the screen but reachable: left alone", {304, 240, 2200, 1300}, {left}, {304, 240, 2200, 1300}},
        {"from a third monitor on the right", {3400, 200, 800, 600}, {left, right}, {2400, 200, 800, 600}},
        {"from a monitor above", {500, -900, 800, 600}, {left, right}, {500, 0, 800, 600}},
        {"title bar above the screen's top", {100, -300, 800, 600}, {left}, {100, 0, 800, 600}},
        {"a sliver of the left edge only", {-790, 100, 800, 600}, {left}, {0, 100, 800, 600}},
        {"too large for the screen it comes to", {5000, 5000, 3000, 2000}, {left}, {0, 0, 1920, 1040}},
        {"no screens known: unchanged", {5000, 5000, 800, 600}, {}, {5000, 5000, 800, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FitOnScreens(c.Saved, c.Screens), c.Want);
    }
}

TEST(ScreenFit, TheMainWindowLiesWholeOnTheScreenThatHoldsMostOfIt)
{
    // On 1280 x 800 the 618-high window from y 240 would end at 858, so it moves up to 800 - 618 =
    // 182; on 800 x 600 it moves to x = 800 - 722 = 78 and is cut to the 600 rows.
    const QRect small(0, 0, 800, 600);
    const QRect xvfb(0, 0, 1280, 800);
    // The rectangle from x 1000 to 1800 has 280 pixels on the first screen and 520 on this one, so
    // it goes here, to this screen's left edge at 1280.
    const QRect second(1280, 0, 1024, 768);
    const struct
    {
        const char* Name;
        QRect Saved;
        QList<QRect> Screens;
        QRect Want;
    } cases[] = {
        {"the design place on 1280 x 800: moved up", {304, 240, 722, 618}, {xvfb}, {304, 182, 722, 618}},
        {"the design place on 800 x 600: made smaller and moved", {304, 240, 722, 618}, {small}, {78, 0, 722, 600}},
        {"already whole: left alone", {10, 10, 700, 500}, {small}, {10, 10, 700, 500}},
        {"larger than the screen", {0, 0, 2200, 1300}, {xvfb}, {0, 0, 1280, 800}},
        {"over the edge of two screens: onto the one with more of it", {1000, 100, 800, 600}, {xvfb, second},
         {1280, 100, 800, 600}},
        {"from a missing monitor", {3400, 200, 800, 600}, {xvfb}, {480, 200, 800, 600}},
        {"no screens known: unchanged", {5000, 5000, 800, 600}, {}, {5000, 5000, 800, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FitWholeOnScreens(c.Saved, c.Screens), c.Want);
    }
}
