/*
 * Keeps saved window rectangles reachable after the screen layout changes. FitOnScreens leaves a
 * rectangle alone while a grip-sized piece of its top strip lies on some screen. Otherwise it
 * moves the rectangle onto the screen nearest its centre and shrinks it to fit. FitWholeOnScreens
 * runs that first, then confines the result to the screen that covers most of it.
 */
#include "platform/ScreenFit.h"

#include <algorithm>
#include <limits>

namespace {

// Enough of the title bar to take hold of the window with the mouse.
constexpr int GripWidth = 50;
constexpr int GripHeight = 20;

long long DistanceSquared(const QPoint& p, const QRect& r)
{
    // The distance is zero when the point is inside the rectangle; squares are compared without a
    // square root, so a point 3 left of and 4 above a screen gives 25.
    const long long dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const long long dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return dx * dx + dy * dy;
}

} // namespace

QRect FitOnScreens(const QRect& rect, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return rect;
    // The width is at least 1, so a zero-width rectangle still has a strip to test.
    const QRect titleBar(rect.left(), rect.top(), std::max(rect.width(), 1), GripHeight);
    for (const QRect& screen : screens) {
        const QRect grip = titleBar & screen;
        // The grip must be 50 wide, or the whole strip if the strip is narrower, and the full 20
        // high.
        if (grip.width() >= std::min(GripWidth, titleBar.width()) && grip.height() >= GripHeight)
            return rect;
    }
    const QRect* nearest = &screens.front();
    long long best = std::numeric_limits<long long>::max();
    for (const QRect& screen : screens) {
        const long long d = DistanceSquared(rect.center(), screen);
        // The strict comparison keeps the first of two equally near screens.
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    QRect placed(rect.topLeft(), rect.size().boundedTo(nearest->size()));
    // std::clamp needs its low bound no greater than its high bound, which boundedTo ensures by
    // making placed no larger than the screen.
    placed.moveLeft(std::clamp(placed.left(), nearest->left(), nearest->right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), nearest->top(), nearest->bottom() - placed.height() + 1));
    return placed;
}

QRect FitWholeOnScreens(const QRect& rect, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return rect;
    QRect placed = FitOnScreens(rect, screens);
    const QRect* home = &screens.front();
    // Starting at -1 makes even a rectangle that touches no screen pick the first one.
    long long most = -1;
    for (const QRect& screen : screens) {
        const QRect common = placed & screen;
        const long long area = common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
        if (area > most) {
            most = area;
            home = &screen;
        }
    }
    placed.setSize(placed.size().boundedTo(home->size()));
    placed.moveLeft(std::clamp(placed.left(), home->left(), home->right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), home->top(), home->bottom() - placed.height() + 1));
    return placed;
}
