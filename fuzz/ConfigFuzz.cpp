// Fuzz target over the files a user's home folder holds, each read by a whole main window as it reads them
// at start, login or File > Open. The input's first byte chooses the file:
//   0: a configuration (".bv"), opened as File > Open does;
//   1: a desktop page (".bvp"), loaded as the desktop manager's Load does;
//   2: "toolbar.dat";
//   3: the login's alarm file;
//   4: "Quotes.ini" (the option list);
//   5: "hotkey.dat";
//   6: the news store ("News/data01.hdl" and "News/rdsec.dat").
// Started with --write-seeds=DIR it writes the files a fresh terminal saves, one per choice, and ends: the
// seed corpus in fuzz/corpus/ConfigFuzz comes from there.
#include "mainwindow/DesktopManager.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/UserDesktop.h"
#include "market/OPTManager.h"
#include "market/QuoteManager.h"
#include "newschat/NewsManager.h"
#include "forms/WindowKind.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "texts/HotKeyInfer.h"
#include "trading/AlarmManager.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int Choices = 7;

struct TTerminal
{
    TTerminal()
    {
        Home.setAutoRemove(true);
        Path = Home.path();
        WriteFileWhole(Path + "/KL_setup.ini", "[Translator]\r\nInterfaceLanguage=0\r\n[User]\r\nLogin=fuzz\r\n");
        Station = std::make_unique<TQuoteStation>(Path);
        // Every question is answered No and no file dialog opens.
        Station->MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::No); };
        Station->FileDialogHook = [](bool) { return QString(); };
        Station->FormShow();
    }

    QString File(const char* name) const { return Path + '/' + QLatin1String(name); }

    QTemporaryDir Home;
    QString Path;
    std::unique_ptr<TQuoteStation> Station;
};

QApplication& App()
{
    static int argc = 1;
    static char name[] = "ConfigFuzz";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

TTerminal& Terminal()
{
    App();
    static TTerminal terminal;
    return terminal;
}

void Write(const QString& path, const uint8_t* data, size_t size)
{
    WriteFileWhole(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)));
}

// The file of each choice, as the terminal itself writes it.
QByteArray SavedFile(TTerminal& t, int choice)
{
    TQuoteStation& station = *t.Station;
    QString path;
    switch (choice) {
    case 0:
        station.OpenForm(wkSysLog, true);
        path = t.File("seed.bv");
        station.SaveConfig(QtToAnsi(path));
        break;
    case 1: {
        path = t.File("seed.bvp");
        TDesktopManager manager(&station);
        manager.AskFile = [&path](bool, const QString&) { return path; };
        manager.List()->setCurrentRow(0);
        manager.BtnSaveClick();
        break;
    }
    case 2:
        station.SaveToolbarPositions();
        path = t.File("toolbar.dat");
        break;
    case 3:
        AlarmManager->SaveToFile();
        path = AlarmManager->FileName();
        break;
    case 4:
        QuoteManager->OPTManager->SaveToFile();
        path = t.File("Quotes.ini");
        break;
    case 5:
        HotKeyInfer->Save();
        path = HotKeyInfer->FilePath();
        break;
    case 6:
        NewsManager->SaveToFile();
        path = t.File("News/data01.hdl");
        break;
    }
    QByteArray bytes;
    ReadFileWhole(path, bytes);
    return bytes;
}

int WriteSeeds(const char* folder)
{
    TTerminal& t = Terminal();
    QDir().mkpath(QString::fromLocal8Bit(folder));
    for (int choice = 0; choice < Choices; ++choice) {
        QByteArray seed(1, char(choice));
        seed += SavedFile(t, choice);
        const QString name = QString::fromLocal8Bit(folder) + QStringLiteral("/seed-%1").arg(choice);
        if (!WriteFileWhole(name, seed)) {
            std::fprintf(stderr, "ConfigFuzz: cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "--write-seeds=", 14) == 0)
            std::exit(WriteSeeds((*argv)[i] + 14));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    TTerminal& t = Terminal();
    TQuoteStation& station = *t.Station;
    const int choice = data[0] % Choices;
    ++data;
    --size;
    switch (choice) {
    case 0: {
        const QString path = t.File("input.bv");
        Write(path, data, size);
        station.LoadConfig(QtToAnsi(path));
        break;
    }
    case 1: {
        const QString path = t.File("input.bvp");
        Write(path, data, size);
        TDesktopManager manager(&station);
        manager.AskFile = [&path](bool, const QString&) { return path; };
        manager.Ask = [](const QString&, int) { return int(QMessageBox::No); };
        manager.BtnLoadClick();
        // The pages loaded go again with their windows, as the manager's Delete takes them, so that a long
        // run does not pile them up.
        manager.Ask = [](const QString&, int) { return int(QMessageBox::Yes); };
        while (station.Desktop().PageCount() > 1) {
            const int before = station.Desktop().PageCount();
            manager.List()->setCurrentRow(before - 1);
            manager.BtnDelClick();
            if (station.Desktop().PageCount() == before)
                break;
        }
        break;
    }
    case 2:
        Write(t.File("toolbar.dat"), data, size);
        station.LoadToolbarPositions();
        break;
    case 3:
        Write(AlarmManager->FileName(), data, size);
        AlarmManager->LastIndex = -1;
        AlarmManager->LoadFromFile();
        break;
    case 4:
        Write(t.File("Quotes.ini"), data, size);
        QuoteManager->OPTManager->LoadFromFile();
        break;
    case 5:
        Write(HotKeyInfer->FilePath(), data, size);
        HotKeyInfer->HotKeys.clear();
        HotKeyInfer->Load();
        break;
    case 6:
        QDir().mkpath(t.File("News"));
        Write(t.File("News/data01.hdl"), data, size);
        Write(t.File("News/rdsec.dat"), data, size);
        NewsManager->LoadFromFile();
        break;
    }
    // Windows closed by a load go now, not at the end of the run.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
