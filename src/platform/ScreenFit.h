#pragma once
// Where a saved window rectangle goes when the screen it was saved on is gone.
#include <QList>
#include <QRect>

// The rectangle itself while a piece of its top edge, where its title bar is, lies on one of the screens
// (their available areas); otherwise moved onto the nearest screen, made smaller where it does not fit.
// Without screens the rectangle is returned as it is.
QRect FitOnScreens(const QRect& rect, const QList<QRect>& screens);

// The rectangle whole on one screen: first brought onto a screen as FitOnScreens does, then made no larger
// than the screen that holds most of it and moved inside it. The main window opens so, with its page tabs
// and status bar on the screen.
QRect FitWholeOnScreens(const QRect& rect, const QList<QRect>& screens);
