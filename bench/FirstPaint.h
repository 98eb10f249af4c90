// The end of a start-up, for the start-up benchmark's child programs: at the first paint of a widget of the
// watched window, once that paint is done, prints "painted" and leaves at once, so that the peak memory and
// processor time are those of the start-up, not of the tear-down; or, given a stay, runs on that long
// before it leaves (what follows the first paint, such as the copy of the shipped files, then counts too).
// Qt only: both children include it.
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
    explicit TFirstPaint(QWidget* window, int stayMs = 0) : FWindow(window), FStayMs(stayMs) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !FSeen && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == FWindow) {
            FSeen = true;
            const int stay = FStayMs;
            QTimer::singleShot(0, [stay] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                if (stay <= 0)
                    std::_Exit(0);
                QTimer::singleShot(stay, [] { std::_Exit(0); });
            });
        }
        return false;
    }

private:
    QWidget* FWindow;
    int FStayMs;
    bool FSeen = false;
};

} // namespace bench
