// The reference of the start-up ratios: a program of its own that links only Qt Widgets and shows an empty
// maximised QMainWindow, up to the end of its first paint.
#include "../FirstPaint.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    bench::TFirstPaint watch(&window);
    app.installEventFilter(&watch);
    window.showMaximized();
    return QApplication::exec();
}
