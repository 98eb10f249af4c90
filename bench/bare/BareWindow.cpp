// The reference of the start-up ratios: a program of its own that links only Qt Widgets and shows an empty
// maximised QMainWindow. At the end of the window's first paint it prints "painted" and leaves at once, so
// that its peak memory and processor time are those of the start-up.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    TFirstPaint watch(&window);
    app.installEventFilter(&watch);
    window.showMaximized();
    return QApplication::exec();
}
