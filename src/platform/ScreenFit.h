#pragma once
// Where a saved window rectangle goes when the screen it was saved on is gone.
#include <QList>
#include <QRect>

// The rectangle itself while a piece of its top edge, where its title bar is, lies on one of the screens
// (their available areas); otherwise moved onto the nearest screen, made smaller where it does not fit.
// Without screens the rectangle is returned as it is.
QRect FitOnScreens(const QRect& rect, const QList<QRect>& screens);
