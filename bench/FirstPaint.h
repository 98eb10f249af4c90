// The end of a start-up, for the start-up benchmark's child programs: at the first paint of a widget of the
// watched window, once that paint is done, prints "painted" and leaves at once, so that the peak memory and
// processor time are those of the start-up, not of the tear-down. Qt only: both children include it.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace bench {

class TFirstPaint : public QObject
{
public:
    explicit TFirstPaint(QWidget* window) : FWindow(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !FSeen && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == FWindow) {
            FSeen = true;
            QTimer::singleShot(0, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    QWidget* FWindow;
    bool FSeen = false;
};

} // namespace bench
