// The album's rows of the main window: its menus, its dialogs and its log windows.
#include "mainwindow/Album.h"

#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "forms/WebView.h"
#include "mainwindow/ConnectInfoForm.h"
#include "mainwindow/HelpWindows.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/SettingsDlg.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "support/TestEnv.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>

#include <functional>

namespace {

// The station itself, with no Close: the album closes every window but the station, so the main
// window stays up for the rows after it.
TAlbumRegistration MainWindowRow({"MainWindow", [](TAlbumContext& c) -> QWidget* { return c.Station; }});

// The log windows are opened by kind. With no Close of their own, the album closes the frames
// returned.
TAlbumRegistration SysLogRow({"SysLog", [](TAlbumContext& c) { return AlbumOpenForm(c, wkSysLog); }});

TAlbumRegistration DBCLogRow({"DBCLog", [](TAlbumContext& c) { return AlbumOpenForm(c, wkDBCLog); }});

QWidget* Shown(QWidget* window)
{
    // A null window passes through as nullptr, which the album counts as a window that could not
    // be opened.
    if (window)
        window->show();
    return window;
}

TAlbumRegistration PasswordRow({"PasswordDlg", [](TAlbumContext&) -> QWidget* { return Shown(PasswordDlg); }});
TAlbumRegistration ReconnectRow({"ConnectInfoForm", [](TAlbumContext&) -> QWidget* { return Shown(ConnectInfoForm); }});
TAlbumRegistration AboutRow({"AboutBox", [](TAlbumContext& c) -> QWidget* {
                                 // Called before AboutBox is read, as in every help row below.
                                 c.Station->CreateHelpDialogs();
                                 return Shown(AboutBox);
                             }});
TAlbumRegistration DownloadRow({"DownloadHelp", [](TAlbumContext& c) -> QWidget* {
                                    c.Station->CreateHelpDialogs();
                                    return Shown(DownloadHelp);
                                }});
// Help > Contents with a help file that cannot be downloaded (a port nobody listens on): the box that says
// so, as the terminal shows it.
TAlbumRegistration DownloadFailedRow({"DownloadHelpFailed",
                                      [](TAlbumContext& c) -> QWidget* {
                                          QTcpServer gone;
                                          if (!gone.listen(QHostAddress::LocalHost))
                                              return nullptr;
                                          const AnsiString saved = c.Station->HelpFileURL;
                                          c.Station->HelpFileURL = QtToAnsi(QStringLiteral("http://127.0.0.1:%1/BVHelp.pdf").arg(gone.serverPort()));
                                          gone.close();
                                          QMessageBox* box = nullptr;
                                          const auto hook = c.Station->MessageBoxHook;
                                          // The hook makes a non-modal box, owned by the station
                                          // and deleted when closed, and answers Ok at once, so
                                          // the command carries on. It captures `box` by reference
                                          // and is replaced before the lambda returns, so it never
                                          // outlives the locals.
                                          c.Station->MessageBoxHook = [&](const QString& text, const QString& caption, int icon, int buttons) {
                                              box = new QMessageBox(static_cast<QMessageBox::Icon>(icon), caption, text,
                                                                    static_cast<QMessageBox::StandardButtons>(buttons), c.Station);
                                              box->setAttribute(Qt::WA_DeleteOnClose);
                                              box->show();
                                              return int(QMessageBox::Ok);
                                          };
                                          // Help > Contents. Where the download dialog shows, its
                                          // first button is clicked to start the download, which
                                          // then fails.
                                          c.Station->Command("Contents2")->trigger();
                                          if (DownloadHelp && DownloadHelp->isVisible())
                                              DownloadHelp->Button1->click();
                                          // Up to 10 s for the failure to reach the hook. Without
                                          // it the row returns nullptr.
                                          const bool told = WaitFor([&box] { return box != nullptr; }, 10000);
                                          c.Station->MessageBoxHook = hook;
                                          c.Station->HelpFileURL = saved;
                                          return told ? box : nullptr;
                                      },
                                      [](TAlbumContext&, QWidget* box) { box->close(); }});

// The box `name` that `open` brings where no program takes an address, as the terminal shows it.
QWidget* BoxWithoutPrograms(TAlbumContext& c, const std::function<void()>& open, const char* name)
{
    const auto hook = c.Station->MessageBoxHook;
    const auto external = c.Station->OpenExternal;
    // The hook is cleared and every external open fails, only while `open` runs, and both are
    // restored afterwards.
    c.Station->MessageBoxHook = nullptr;
    c.Station->OpenExternal = [](const QUrl&) { return false; };
    open();
    c.Station->MessageBoxHook = hook;
    c.Station->OpenExternal = external;
    // The box is found among the station's children by object name. Where none has that name,
    // nullptr is returned.
    return c.Station->findChild<QMessageBox*>(QLatin1String(name));
}

// Help > Online Help where no browser takes the address: the box that gives it.
TAlbumRegistration NoBrowserRow({"NoBrowserBox",
                                 [](TAlbumContext& c) {
                                     // Help > Online Help.
                                     return BoxWithoutPrograms(c, [&c] { c.Station->Command("Contents1")->trigger(); },
                                                               "NoBrowserBox");
                                 },
                                 [](TAlbumContext&, QWidget* box) { box->close(); }});

// A report page no program could open: the box that says where it is.
TAlbumRegistration NoProgramRow({"NoProgramBox",
                                 [](TAlbumContext& c) {
                                     return BoxWithoutPrograms(c, [&c] {
                                         // A page in the terminal's home folder, opened as a local
                                         // file.
                                         c.Station->OpenLocalFile(c.Station->HomeFile(QStringLiteral("/AccountOp.html")));
                                     }, "NoProgramBox");
                                 },
                                 [](TAlbumContext&, QWidget* box) { box->close(); }});

// As the order ticket shows it: its caption and one line.
TAlbumRegistration HelpBoxRow({"HelpBoxForm",
                               [](TAlbumContext& c) -> QWidget* {
                                   c.Station->CreateHelpDialogs();
                                   if (!HelpBoxForm)
                                       return nullptr;
                                   // The caption is text 182 of the language, with the English as
                                   // its fallback, and the help box gets one line.
                                   HelpBoxForm->SetLines(c.Station->Text(182, "All fields must be filled!"),
                                                         {QStringLiteral("Stop price must be above the market price.")});
                                   return Shown(HelpBoxForm);
                               },
                               {},
                               [](TAlbumContext&, QWidget*, QStringList& faults) {
                                   if (HelpBoxForm->SlimForm->Caption().isEmpty())
                                       faults << QStringLiteral("the help box has no caption");
                                   // No more than a line's worth of empty field below the text.
                                   QTextEdit* text = HelpBoxForm->HelpText;
                                   // The height the text takes in its document. For example, with
                                   // a 15-pixel font line and 40 pixels used, a viewport taller
                                   // than 70 pixels is reported.
                                   const int used = int(text->document()->size().height());
                                   if (text->viewport()->height() - used > 2 * text->fontMetrics().height())
                                       faults << QStringLiteral("the help box is %1 pixels tall for %2 pixels of text")
                                                     .arg(text->viewport()->height())
                                                     .arg(used);
                               }});
TAlbumRegistration DemoRegRow({"DemoRegForm", [](TAlbumContext& c) -> QWidget* {
                                   c.Station->CreateHelpDialogs();
                                   if (!DemoRegForm)
                                       return nullptr;
                                   // A page of our own: the real one is on the broker's web site.
                                   const QString page = c.Station->HomeFile(QStringLiteral("/demo_form.html"));
                                   // The page is written before ShowPage loads it. It is shown at
                                   // 400 by 400 with the caption in text 65.
                                   WriteFileWhole(page, "<html><body><h3>Demo Account Registration</h3><p>Name: ____</p>"
                                                        "<p>E-mail: ____</p></body></html>");
                                   DemoRegForm->ShowPage(page, 400, 400, c.Station->Text(65, "Demo Account Registration"));
                                   return DemoRegForm;
                               }});

// The settings dialog on each of its pages.
QWidget* SettingsPage(TAlbumContext& c, int page)
{
    // The dialogs are made first, and a missing settings dialog ends the row.
    c.Station->CreateHelpDialogs();
    if (!SettingsForm)
        return nullptr;
    SettingsForm->show();
    // The page is chosen by selecting the tree's top-level item at `page`. Each row's default
    // close shuts the dialog, and the next row shows it again.
    SettingsForm->TreeView1->setCurrentItem(SettingsForm->TreeView1->topLevelItem(page));
    return SettingsForm;
}
// Seven rows for the pages at indices 0 to 6. The album sorts its rows by name, so the numbers in
// the names keep them in page order.
TAlbumRegistration SettingsRows[] = {
    TAlbumRegistration({"Settings1Language", [](TAlbumContext& c) { return SettingsPage(c, 0); }}),
    TAlbumRegistration({"Settings2Desktop", [](TAlbumContext& c) { return SettingsPage(c, 1); }}),
    TAlbumRegistration({"Settings3Trade", [](TAlbumContext& c) { return SettingsPage(c, 2); }}),
    TAlbumRegistration({"Settings4Common", [](TAlbumContext& c) { return SettingsPage(c, 3); }}),
    TAlbumRegistration({"Settings5Proxy", [](TAlbumContext& c) { return SettingsPage(c, 4); }}),
    TAlbumRegistration({"Settings6Signal", [](TAlbumContext& c) { return SettingsPage(c, 5); }}),
    TAlbumRegistration({"Settings7Server", [](TAlbumContext& c) { return SettingsPage(c, 6); }}),
};

// A menu of the menu bar, dropped down.
TAlbumRow MenuRow(const char* picture, const char* menu)
{
    return {picture,
            [menu](TAlbumContext& c) -> QWidget* {
                // The menu is looked up by its object name on the station. An unknown name gives
                // nullptr, and the row reports it as not opened.
                QMenu* m = c.Station->Submenu(menu);
                if (!m)
                    return nullptr;
                // Dropped down near the top-left of the station, below its menu bar.
                m->popup(c.Station->mapToGlobal(QPoint(10, 20)));
                return m;
            },
            [](TAlbumContext&, QWidget* m) { m->hide(); }};
}
// Numbered Menu01 to Menu13, these sort in bar order, before the popup menus' Menu15 to Menu17.
TAlbumRegistration MenuRows[] = {
    TAlbumRegistration(MenuRow("Menu01File", "File1")),          TAlbumRegistration(MenuRow("Menu02Quotes", "Quotes1")),
    TAlbumRegistration(MenuRow("Menu03Forex", "FX1")),           TAlbumRegistration(MenuRow("Menu04ForexGraphic", "GraphicFX1")),
    TAlbumRegistration(MenuRow("Menu05Futures", "FUT1")),        TAlbumRegistration(MenuRow("Menu06CFD", "CFD1")),
    TAlbumRegistration(MenuRow("Menu07Options", "OPT1")),        TAlbumRegistration(MenuRow("Menu08Trading", "Trading1")),
    TAlbumRegistration(MenuRow("Menu09Drawing", "Drawing1")),    TAlbumRegistration(MenuRow("Menu10Services", "Services2")),
    TAlbumRegistration(MenuRow("Menu11Toolbars", "TBSubmenuItem1")), TAlbumRegistration(MenuRow("Menu12Window", "Window1")),
    TAlbumRegistration(MenuRow("Menu13Help", "Help1")),
};

} // namespace
