#pragma once
// TPageTabBar: the desktop page tabs, each drawn in its page's colour with the caption in navy.
#include "platform/Color.h"

#include <QTabBar>
#include <functional>

class TPageTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit TPageTabBar(QWidget* parent = nullptr);
    // The colour of page i.
    std::function<TColor(int)> PageColor;

protected:
    void paintEvent(QPaintEvent* event) override;
};
