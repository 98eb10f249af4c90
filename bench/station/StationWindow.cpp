// The measured side of the start-up ratios: the terminal as its main() starts it, on the home folder given
// as the first argument, up to the end of its main window's first paint, or that many milliseconds past it
// when a second argument gives them. A program of its own that links what
// the terminal links and nothing of the benchmark library, as the bare program beside it.
#include "../FirstPaint.h"

#include "mainwindow/QuoteStation.h"
#include "platform/FileUtil.h"
#include "platform/FontConfiguration.h"
#include "platform/HomeFolder.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    StartReadingFontConfiguration();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quotestation"));
    SetHomeFolder(QString::fromLocal8Bit(argv[1]));
    // The terminal's own first steps: its home folder, and the lock that keeps a second terminal away.
    TSingleInstance instance(HomeFolder());
    if (!EnsureFolder(HomeFolder()) || !instance.TryAcquire())
        return 1;
    auto window = std::make_unique<TQuoteStation>(HomeFolder());
    window->MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Ok); };
    bench::TFirstPaint watch(window.get(), argc > 2 ? std::atoi(argv[2]) : 0);
    app.installEventFilter(&watch);
    window->FormShow();
    return QApplication::exec();
}
