// democonfig --out FILE: writes the demo's default configuration, a quote table of the FX symbols above an
// EURUSD chart, with the terminal's own writer. It logs in to a test broker of its own from a temporary
// home folder, opens the two windows as a user would and saves them; scripts/start.sh runs it once for a
// new home folder, so that a new user sees quotes and a chart at the first login.
// democonfig --settings FILE --port N: points the settings file's servers at the demo broker on that port,
// keeping every other setting; a new file also gets the demo's first settings.
#include "connection/ConnectionState.h"
#include "connection/Session.h"
#include "forms/ChildForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "charts/GraphForm.h"
#include "market/QuoteForm.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "texts/LanManager.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/TestBroker.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <functional>
#include <memory>

namespace {

// Runs the events until `done` holds or `ms` have passed.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The servers of the login settings, all on the broker that start.sh starts; written at every start, so
// that a broker moved to another port is still the one the terminal calls.
bool WriteDemoSettings(const QString& file, int port)
{
    TIniFile ini(file);
    const bool fresh = !QFileInfo::exists(file);
    const AnsiString host = "127.0.0.1";
    const AnsiString address = host + ':' + AnsiString::number(port);
    const AnsiString portText = ':' + AnsiString::number(port);
    if (fresh) {
        // A lot kind is preset, so that the first market order needs nothing but a symbol, a side and a type.
        if (!ini.WriteStrings("Translator", {{"InterfaceLanguage", "0"}}) ||
            !ini.WriteStrings("Settings", {{"DemoAccount", "1"},
                                           {"ProxyType", "0"},
                                           {"ProxyHost", ""},
                                           {"LoadDefDesktop", "1"},
                                           {"DefDesktop", "DefDesktop.bv"},
                                           {"DefOrdType", "0"}}) ||
            !ini.WriteStrings("User", {{"Login", "demo"}}))
            return false;
    }
    return ini.WriteStrings("User", {{"LastConnectDemo", address},
                                     {"LastConnect", address},
                                     {"Address1", host},
                                     {"Address2", host},
                                     {"Address3", host},
                                     {"Port1", portText},
                                     {"Port2", portText},
                                     {"Port3", portText}});
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Writes the demo's default configuration: an FX quote table and an EURUSD chart.");
    parser.addHelpOption();
    QCommandLineOption outOption("out", "The configuration file to write.", "FILE");
    QCommandLineOption settingsOption("settings", "The settings file to point at the demo broker.", "FILE");
    QCommandLineOption portOption("port", "The demo broker's port, for --settings.", "N");
    parser.addOption(outOption);
    parser.addOption(settingsOption);
    parser.addOption(portOption);
    parser.process(app);
    QTextStream err(stderr);
    const QString out = parser.value(outOption);
    const QString settingsFile = parser.value(settingsOption);
    if (out.isEmpty() && settingsFile.isEmpty()) {
        err << "democonfig: --out FILE or --settings FILE --port N is wanted\n";
        return 2;
    }
    if (!settingsFile.isEmpty()) {
        bool ok = false;
        const int brokerPort = parser.value(portOption).toInt(&ok);
        if (!ok || brokerPort <= 0 || brokerPort > 65535) {
            err << "democonfig: --port wants the broker's port, 1 to 65535\n";
            return 2;
        }
        if (!WriteDemoSettings(settingsFile, brokerPort)) {
            err << "democonfig: cannot write " << settingsFile << "\n";
            return 1;
        }
        if (out.isEmpty())
            return 0;
    }

    QTemporaryDir home;
    TTestBroker broker;
    BrokerLogin(broker).Accounts.append(TBrokerLogin::DemoAccount());
    if (!home.isValid() || !broker.Listen(0)) {
        err << "democonfig: no temporary home folder or no loopback port\n";
        return 1;
    }
    const QByteArray port = QByteArray::number(broker.Port());
    if (!WriteFileWhole(home.filePath(QStringLiteral("KL_setup.ini")),
                        "[Translator]\r\nInterfaceLanguage=0\r\n[User]\r\nLogin=demo\r\nLastConnectDemo=127.0.0.1:" + port +
                            "\r\n[Settings]\r\nDemoAccount=1\r\nAutoReconnect=0\r\nProxyType=0\r\n")) {
        err << "democonfig: cannot write the temporary settings file\n";
        return 1;
    }

    auto station = std::make_unique<TQuoteStation>(home.path());
    station->MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::No); };
    station->FormShow();
    station->showNormal();
    // Laid out for the smallest main window the terminal is tried at, on an 800 x 600 screen: a load scales
    // the windows to the main window it meets, so on any larger one the quote table still shows every row
    // and neither window covers the other.
    station->move(0, 0);
    station->resize(800, 600);
    QApplication::processEvents();

    // Connect, the demo password, ok.
    if (auto* connect = station->findChild<QAction*>(QStringLiteral("Connect")))
        connect->trigger();
    QApplication::processEvents();
    if (!PasswordDlg) {
        err << "democonfig: the login dialog did not open\n";
        return 1;
    }
    PasswordDlg->Passw->setText(QStringLiteral("demo123"));
    PasswordDlg->BtnOK->click();
    TQuoteStation* s = station.get();
    if (!WaitFor([s] { return s->Session().ConnectionState == csOnline && QuoteManager; }, 20000)) {
        err << "democonfig: the login to the test broker did not complete\n";
        return 1;
    }

    // The FX symbols in a table of their own.
    std::vector<AnsiString> names;
    QuoteManager->GetNames(1, names);
    TSymbTable* table = s->SymbTables ? s->SymbTables->Add() : nullptr;
    if (!table || names.empty()) {
        err << "democonfig: the broker named no FX symbols\n";
        return 1;
    }
    TIPString rows, fields, settings;
    rows.AddInt(static_cast<int>(names.size()) - 1);
    for (const AnsiString& symbol : names) {
        rows.AddByte(1);
        rows.AddString(symbol);
    }
    const char* const columns[] = {"Symbol", "Bid", "Ask", "High", "Low", "Change", "Time"};
    fields.AddInt(static_cast<int>(std::size(columns)) - 1);
    for (const char* title : columns)
        fields.AddString(title);
    settings.AddString("FX");
    settings.AddByte(1);
    settings.AddCurr(0);
    settings.AddByte(0);
    table->Apply(rows, fields, settings);
    const int tableKind = wkQuoteTable + s->SymbTables->LastIndex();
    if (!s->Forms().OpenForm(tableKind, true) || !s->Forms().FirstForm(tableKind)) {
        err << "democonfig: the quote table did not open\n";
        return 1;
    }
    QWidget* tableFrame = s->Forms().FirstForm(tableKind)->Frame();
    // The file serves either language: the table is as wide as its Russian titles need too, which are longer.
    if (auto* quotes = qobject_cast<TQuoteForm*>(s->Forms().FirstForm(tableKind)); quotes && LanManager) {
        const auto columnsWidth = [quotes] {
            int sum = 0;
            for (int c = 0; c < quotes->Grid()->model()->columnCount(); ++c)
                sum += quotes->Grid()->columnWidth(c);
            return sum;
        };
        const int english = columnsWidth();
        LanManager->SetLanguage(TLanManager::Russian);
        quotes->RefreshContents();
        const int russian = columnsWidth();
        LanManager->SetLanguage(TLanManager::English);
        quotes->RefreshContents();
        if (russian > english)
            tableFrame->resize(tableFrame->width() + russian - english, tableFrame->height());
        QApplication::processEvents();
    }

    // An hourly EURUSD chart beside it.
    TGraphForm* chart = s->Charts().OpenChart(1, "EURUSD", itH1);
    if (!chart || !WaitFor([chart] { return chart->ChartData.IsComplete(); }, 20000)) {
        err << "democonfig: the EURUSD chart did not load\n";
        return 1;
    }
    // The table at the size it opened with, which shows every symbol's row; the chart below it takes the rest,
    // a few pixels apart, so that rounding at a load never lays one over the other.
    const int width = s->ClientAreaWidth(), height = s->ClientAreaHeight();
    const QSize tableSize = tableFrame->size().expandedTo(tableFrame->minimumSizeHint());
    tableFrame->setGeometry(0, 0, std::min(tableSize.width(), width), tableSize.height());
    const int chartTop = tableSize.height() + 8;
    chart->Frame()->setGeometry(0, chartTop, width, std::max(0, height - chartTop));
    QApplication::processEvents();

    const QString target = QFileInfo(out).absoluteFilePath();
    if (!s->SaveConfig(QtToAnsi(target)) || !QFileInfo::exists(target)) {
        err << "democonfig: cannot write " << target << "\n";
        return 1;
    }
    station.reset();
    return 0;
}
