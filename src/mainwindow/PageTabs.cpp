/*
 * Paints each page tab itself instead of the stock style: a fill in the colour PageColor gives for
 * its index, or a fixed default when PageColor is unset, and a left-aligned caption in one fixed
 * pen colour.
 */
#include "mainwindow/PageTabs.h"

#include <QPainter>

TPageTabBar::TPageTabBar(QWidget* parent) : QTabBar(parent)
{
    setExpanding(false);
    setDrawBase(false);
}

void TPageTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int i = 0; i < count(); ++i) {
        const QRect tab = tabRect(i);
        // The selected tab stands out: its fill moves down by 2, the others' up by 3.
        const bool selected = i == currentIndex();
        // The caption's shift follows the fill: the selected tab's text sits 5 in and 2 lower,
        // every other tab's 3 in and 3 higher.
        const int dx = selected ? 5 : 3;
        const int dy = selected ? 2 : -3;
        const QRect fill = tab.adjusted(0, selected ? 2 : -3, 0, 0);
        painter.fillRect(fill, ColorToQt(PageColor ? PageColor(i) : TColor(0xC8D0D4)));
        painter.setPen(ColorToQt(0x800000));
        const QRect text = tab.translated(dx, dy);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, tabText(i));
    }
}
