// Entry of the terminal: one running terminal per home folder, then the main window and the loop.
#include "mainwindow/QuoteStation.h"
#include "platform/FileUtil.h"
#include "platform/FontConfiguration.h"
#include "platform/HomeFolder.h"
#include "platform/SingleInstance.h"
#include "texts/LanManager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// A failure before the window is up: a box where someone can see it, always a line on stderr.
void ReportStartError(const QString& text, bool headless)
{
    std::fprintf(stderr, "quotestation: %s\n", text.toLocal8Bit().constData());
    if (!headless)
        QMessageBox::critical(nullptr, QString::fromLatin1(ApplicationTitle), text);
}

} // namespace

int main(int argc, char* argv[])
{
    // Beside the loading of the platform and the building of the window, until their first text.
    StartReadingFontConfiguration();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quotestation"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(ApplicationTitle));
    parser.addHelpOption();
    const QCommandLineOption homeOption(QStringLiteral("home"), QStringLiteral("Home folder of the terminal."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption shotOption(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the main window after start-up and exit."),
                                        QStringLiteral("FILE"));
    parser.addOption(homeOption);
    parser.addOption(shotOption);
    parser.process(app);

    const QString shotFile = parser.value(shotOption);
    const bool headless = !shotFile.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen");
    const QString home = parser.isSet(homeOption) ? parser.value(homeOption) : DefaultHomeFolder();
    SetHomeFolder(home);
    if (!EnsureFolder(HomeFolder())) {
        ReportStartError(HomeSlotText(HomeFolder(), 975, "Cannot create %1").arg(HomeFolder()), headless);
        return 1;
    }

    // A second terminal on the same home folder leaves at once, saying why.
    TSingleInstance instance(HomeFolder());
    if (!instance.TryAcquire()) {
        ReportStartError(
            HomeSlotText(HomeFolder(), 974, "Another terminal is already running with the folder %1").arg(HomeFolder()),
            headless);
        return 2;
    }

    std::unique_ptr<TQuoteStation> window;
    try {
        window = std::make_unique<TQuoteStation>(HomeFolder());
    } catch (const EFolderError& e) {
        ReportStartError(HomeSlotText(HomeFolder(), 975, "Cannot create %1").arg(e.Path()), headless);
        return 1;
    }
    if (headless)
        window->MessageBoxHook = [](const QString& text, const QString&, int, int) {
            std::fprintf(stderr, "quotestation: %s\n", text.toLocal8Bit().constData());
            return int(QMessageBox::Ok);
        };
    window->FormShow();

    int result = 0;
    if (!shotFile.isEmpty()) {
        // Long enough for the window manager (if any) to map and lay out the maximised window.
        QTimer::singleShot(1500, window.get(), [&] {
            const QPixmap shot = window->grab();
            if (shot.isNull() || !shot.save(shotFile)) {
                std::fprintf(stderr, "quotestation: cannot save %s\n", shotFile.toLocal8Bit().constData());
                result = 1;
            }
            QApplication::exit(result);
        });
    }
    const int loop = QApplication::exec();
    window.reset();
    return result != 0 ? result : loop;
}
