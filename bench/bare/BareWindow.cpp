// The reference of the start-up ratios: a program of its own that links only Qt Widgets and shows an empty
// maximised QMainWindow, up to the end of its first paint, or that many milliseconds past it when an
// argument gives them.
#include "../FirstPaint.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    bench::TFirstPaint watch(&window, argc > 1 ? std::atoi(argv[1]) : 0);
    app.installEventFilter(&watch);
    window.showMaximized();
    return QApplication::exec();
}
