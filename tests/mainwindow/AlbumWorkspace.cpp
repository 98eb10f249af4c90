// The album's rows of the layouts the terminal makes itself: the demo's default workspace as it opens and
// tiled, the Window menu's arrangement, windows opened one after another, a maximized chart saved and
// opened again offline, and the main window at 800 pixels with its menus.
#include "mainwindow/Album.h"

#include "charts/ChartControl.h"
#include "charts/GraphForm.h"
#include "connection/ConnectionState.h"
#include "connection/Session.h"
#include "forms/ChildForm.h"
#include "forms/GridForm.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/BrokerLoginSupport.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "market/OptionForm.h"
#include "market/OptionManager.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "support/TestEnv.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// The demo's default workspace as scripts/start.sh has democonfig write it; written once for both languages.
QString DemoWorkspace()
{
    // The folder and the path are function statics, so every row that calls this shares one file,
    // and once the tool has succeeded it is never run again in this process; the file lasts until
    // the program exits.
    static QTemporaryDir folder;
    static QString file;
    // Returns early in two cases: a path is already cached, or the temporary folder could not be
    // made, and then the empty path tells callers to give up; after a failed run the path stays
    // empty and the next call tries the tool again.
    if (!file.isEmpty() || !folder.isValid())
        return file;
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool is a Qt program; the offscreen platform lets it run where no display is present.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    const QString out = folder.filePath(QStringLiteral("DefDesktop.bv"));
    // TL_DEMOCONFIG_BIN is a build-time macro holding the tool's path; the tool is asked to write
    // the workspace to `out`.
    tool.start(QString::fromUtf8(TL_DEMOCONFIG_BIN), {QStringLiteral("--out"), out});
    // All three must hold for the path to be kept: the tool ends within 60 seconds, exits with
    // code zero and leaves the file behind; otherwise `file` stays empty and every caller returns
    // nullptr.
    if (tool.waitForFinished(60000) && tool.exitCode() == 0 && QFileInfo::exists(out))
        file = out;
    return file;
}

// The close step shared by most rows; the unnamed widget parameter only matches the registration's
// signature. Closing every window and then resetting the desktop gives the next row an empty
// workspace, and processEvents lets the closes finish before that row opens its own windows.
void CloseEveryWindow(TAlbumContext& c, QWidget*)
{
    c.Station->CloseAllWindows();
    c.Station->ResetDesktop();
    QApplication::processEvents();
}

// For the rows that try a smaller main window: the album's size comes back with the empty desktop.
void CloseEveryWindowAtAlbumSize(TAlbumContext& c, QWidget* window)
{
    // The windows are closed first so that the resize back to 1024 x 700 acts on an empty desktop
    // and moves no window of this row.
    CloseEveryWindow(c, window);
    c.Station->resize(1024, 700);
    QApplication::processEvents();
}

// The lists of the workspace's windows that hide some of their rows.
void EveryRowShown(TAlbumContext& c, QStringList& faults)
{
    // Every item view of every open form is checked; a shown view whose vertical scroll bar has a
    // maximum above zero cannot show all its rows at once, while hidden views are skipped.
    for (TChildForm* form : c.Station->Forms().Forms())
        for (QAbstractItemView* view : form->findChildren<QAbstractItemView*>())
            if (view->isVisible() && view->verticalScrollBar()->maximum() > 0)
                faults << QStringLiteral("%1 hides rows of %2").arg(AlbumWidgetName(view), AlbumWidgetName(form));
}

// The question to save at the exit, asked of what is open now: a fault when it would come.
void NoSaveQuestion(TAlbumContext& c, QStringList& faults)
{
    // The current hook is kept so it can be put back afterwards and the cancelling hook does not
    // outlive this check.
    auto hook = c.Station->MessageBoxHook;
    // Any message box raised while the question is asked is answered Cancel, so nothing is saved
    // and no real dialog blocks the run.
    c.Station->MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Cancel); };
    // With Cancel as the answer, a false result is read as the save question having been put; a
    // workspace opened and left untouched must return true.
    if (!c.Station->AskSaveConfig())
        faults << QStringLiteral("closing the untouched workspace asks to save it");
    c.Station->MessageBoxHook = hook;
}

// Upper bound in milliseconds for each wait in these rows: chart history, the disconnect and the
// login that follows it.
constexpr int ChartWaitMs = 10000;

// Returns nullptr both when no chart window is open and when the first chart form is not a
// TGraphForm.
TGraphForm* FirstChart(TAlbumContext& c)
{
    TChildForm* form = c.Station->Forms().FirstForm(wkChart);
    return form ? dynamic_cast<TGraphForm*>(form) : nullptr;
}

// The demo's default workspace, opened as at the first login, with its chart's history in.
QWidget* OpenDefaultWorkspace(TAlbumContext& c)
{
    // A missing demo workspace or a failed load returns nullptr, so the row opens no window.
    const QString file = DemoWorkspace();
    // QtToAnsi turns the Qt path into the string type LoadConfig takes.
    if (file.isEmpty() || !c.Station->LoadConfig(QtToAnsi(file)))
        return nullptr;
    // FirstChart is looked up again on each poll, since the chart window may only appear while
    // loading goes on; the wait ends when its history is complete or after ChartWaitMs.
    if (!WaitFor([&c] { return FirstChart(c) && FirstChart(c)->ChartData.IsComplete(); }, ChartWaitMs))
        return nullptr;
    QApplication::processEvents();
    return c.Station;
}

// Checks shared by the default-workspace rows: cover and outside faults from the album helpers,
// views that hide rows, a count of at least two windows and a chart with bars.
void WorkspaceFaults(TAlbumContext& c, QStringList& faults)
{
    faults << AlbumCoverFaults(c.Station->MdiArea(), true);
    faults << AlbumOutsideFaults(c.Station->MdiArea());
    EveryRowShown(c, faults);
    // Two windows is the least the default workspace must open; one or none is a fault.
    if (c.Station->Forms().Forms().size() < 2)
        faults << QStringLiteral("the default workspace opened fewer than its two windows");
    // A missing chart and a chart with no records both give the same fault.
    TGraphForm* chart = FirstChart(c);
    if (!chart || chart->Chart().RecordCount() == 0)
        faults << QStringLiteral("the default workspace's chart holds no bars");
}

// A registration takes the row's name, its open step, its close step and its check; this check
// runs the workspace checks and then the save question on the same desktop.
TAlbumRegistration DefaultRow({"Workspace1Default", OpenDefaultWorkspace, CloseEveryWindow,
                               [](TAlbumContext& c, QWidget*, QStringList& faults) {
                                   WorkspaceFaults(c, faults);
                                   NoSaveQuestion(c, faults);
                               }});

// The chart's visible bars per pixel before the workspace was tiled.
double DefaultChartDensity = 0;

// Window > Tile vertically on the default workspace: the chart's bars keep the width they opened with.
TAlbumRegistration DefaultTiledRow({"Workspace1DefaultTiled",
                                    [](TAlbumContext& c) -> QWidget* {
                                        // The whole default workspace opens first, with its
                                        // history complete, so the density below is measured on
                                        // loaded bars.
                                        if (!OpenDefaultWorkspace(c))
                                            return nullptr;
                                        TGraphForm* chart = FirstChart(c);
                                        // Bars per pixel before tiling: the data count over the
                                        // scroll bar's width, so 120 bars over a 600-pixel scroll
                                        // bar give 0.2.
                                        DefaultChartDensity =
                                            double(chart->ChartData.GetCount()) / chart->ScrollBar1->width();
                                        // The command is triggered through its action, as a user's
                                        // menu choice would be; processEvents then applies the new
                                        // geometry before the row returns.
                                        c.Station->Command("Thevertically1")->trigger();
                                        QApplication::processEvents();
                                        return c.Station;
                                    },
                                    CloseEveryWindow,
                                    [](TAlbumContext& c, QWidget*, QStringList& faults) {
                                        WorkspaceFaults(c, faults);
                                        TGraphForm* chart = FirstChart(c);
                                        if (!chart)
                                            return;
                                        // The count the tiled chart should show is the old density
                                        // times its new width: 0.2 bars per pixel over 400 pixels
                                        // gives 80.
                                        const double expected = DefaultChartDensity * chart->ScrollBar1->width();
                                        const int count = chart->ChartData.GetCount();
                                        // The tolerance is 5% plus two bars: for 80 expected bars,
                                        // 6 either way, so counts from 74 to 86 pass.
                                        if (std::abs(count - expected) > expected * 0.05 + 2)
                                            faults << QStringLiteral("the tiled chart shows %1 bars where its width holds %2")
                                                          .arg(count)
                                                          .arg(qRound(expected));
                                    },
                                    true});

// Window > The vertically with the windows a trader keeps open, the traders' chat among them.
TAlbumRegistration TiledRow({"Workspace2Tiled",
                             [](TAlbumContext& c) -> QWidget* {
                                 // The four windows open in this order, and the first that fails
                                 // to open ends the row with nullptr; the int casts give the
                                 // initializer list one element type.
                                 for (int kind : {int(wkSysLog), int(wkOpenPositions), int(wkAlarms), int(wkTraderChat)})
                                     if (!AlbumOpenForm(c, kind))
                                         return nullptr;
                                 // processEvents after the arrangement lets the new geometry reach
                                 // the windows before the check reads their frames.
                                 c.Station->ArrangeWindows(0);
                                 QApplication::processEvents();
                                 return c.Station;
                             },
                             CloseEveryWindow,
                             [](TAlbumContext& c, QWidget*, QStringList& faults) {
                                 faults << AlbumCoverFaults(c.Station->MdiArea(), true);
                                 faults << AlbumOutsideFaults(c.Station->MdiArea());
                                 // Only windows with a skin are checked; each frame must be at
                                 // least as wide and as high as its skin's constraints allow.
                                 for (TChildForm* form : c.Station->Forms().Forms()) {
                                     const TSlimForm* skin = TSlimForm::Of(form);
                                     if (skin && (form->Frame()->width() < skin->Constraints().MinWidth ||
                                                  form->Frame()->height() < skin->Constraints().MinHeight))
                                         faults << QStringLiteral("%1 is smaller than its skin allows").arg(AlbumWidgetName(form));
                                 }
                             },
                             true});

// Open Positions, then Active Orders: the second opens on a cascade step, not on top of the first.
TAlbumRegistration NewWindowsRow({"Workspace3NewWindows",
                                  [](TAlbumContext& c) -> QWidget* {
                                      // Opened one after the other, so the placement of the second
                                      // is judged against the first.
                                      for (int kind : {int(wkOpenPositions), int(wkActiveOrders)})
                                          if (!AlbumOpenForm(c, kind))
                                              return nullptr;
                                      QApplication::processEvents();
                                      return c.Station;
                                  },
                                  CloseEveryWindow,
                                  [](TAlbumContext& c, QWidget*, QStringList& faults) {
                                      // Only the cover check runs here, with false as its second
                                      // argument where the tiled rows pass true.
                                      faults << AlbumCoverFaults(c.Station->MdiArea(), false);
                                  }});

// The default workspace, then Trading > Set Order: the ticket in front of the chart, its buttons in sight.
TAlbumRegistration TicketOverChartRow({"Workspace4TicketOverChart",
                                       [](TAlbumContext& c) -> QWidget* {
                                           // Unlike OpenDefaultWorkspace, this row does not wait
                                           // for the chart's history before the order command.
                                           const QString file = DemoWorkspace();
                                           if (file.isEmpty() || !c.Station->LoadConfig(QtToAnsi(file)))
                                               return nullptr;
                                           QApplication::processEvents();
                                           // A missing or disabled Set Order command ends the row,
                                           // as does a command that opens no order window.
                                           QAction* item = c.Station->Command("SetOrder");
                                           if (!item || !item->isEnabled())
                                               return nullptr;
                                           item->trigger();
                                           QApplication::processEvents();
                                           return c.Station->Forms().HasFormOfKind(wkSetOrder) ? c.Station : nullptr;
                                       },
                                       CloseEveryWindow,
                                       [](TAlbumContext& c, QWidget*, QStringList& faults) {
                                           // StackingOrder lists the sub-windows from back to
                                           // front, so the last one is the top-most.
                                           const QList<QMdiSubWindow*> order =
                                               c.Station->MdiArea()->subWindowList(QMdiArea::StackingOrder);
                                           TChildForm* ticket = c.Station->Forms().FirstForm(wkSetOrder);
                                           // An empty list, a missing ticket or any other window
                                           // on top all give the same fault.
                                           if (order.isEmpty() || !ticket || order.last() != ticket->SubWindow())
                                               faults << QStringLiteral("the order ticket is not the top-most window");
                                       }});

// A maximised chart, then Trading > Open Positions: the new window maximised with the system caption.
TAlbumRegistration MaximisedRow({"Workspace5OpenedOverMaximised",
                                 [](TAlbumContext& c) -> QWidget* {
                                     const QString file = DemoWorkspace();
                                     if (file.isEmpty() || !c.Station->LoadConfig(QtToAnsi(file)))
                                         return nullptr;
                                     QApplication::processEvents();
                                     // The chart is maximized through its skin's maximize handler;
                                     // a desktop with no chart, or a chart with no skin, ends the
                                     // row.
                                     TChildForm* chart = c.Station->Forms().FirstForm(wkChart);
                                     TSlimForm* skin = chart ? TSlimForm::Of(chart) : nullptr;
                                     if (!skin)
                                         return nullptr;
                                     skin->BtnMaximizeClick();
                                     QApplication::processEvents();
                                     // Open Positions is opened only after the maximize has been
                                     // processed, so it opens over a maximized window.
                                     QAction* item = c.Station->Command("OpenPos");
                                     if (!item || !item->isEnabled())
                                         return nullptr;
                                     item->trigger();
                                     // Three rounds of event processing give the newly opened
                                     // window's queued work time to settle before the check reads
                                     // its frame.
                                     for (int i = 0; i < 3; ++i)
                                         QApplication::processEvents();
                                     return c.Station;
                                 },
                                 CloseEveryWindow,
                                 [](TAlbumContext& c, QWidget*, QStringList& faults) {
                                     TChildForm* positions = c.Station->Forms().FirstForm(wkOpenPositions);
                                     // The window must be maximized and its frame must match the
                                     // MDI area's viewport exactly.
                                     if (!positions || !positions->Frame()->isMaximized() ||
                                         positions->Frame()->geometry() != c.Station->MdiArea()->viewport()->rect())
                                         faults << QStringLiteral("Open Positions does not fill the desktop maximised");
                                     // A top-right corner widget on the menu bar is taken as the
                                     // maximized window's buttons having moved there.
                                     if (!c.Station->menuBar()->cornerWidget(Qt::TopRightCorner))
                                         faults << QStringLiteral("the maximised window's buttons are not on the menu bar");
                                 }});

// A maximized chart saved in a configuration, opened again offline from its candle file: it comes back
// maximized with the bars it was saved with. Closing logs in again.
int SavedMaximizedCount = 0;
// Both values are written by the open step and read by the check, so the check depends on the open
// step having run first.
QString SavedMaximizedFile;

TAlbumRegistration ReopenedRow({"Workspace6MaximizedChartReopened",
                                [](TAlbumContext& c) -> QWidget* {
                                    // The chart must have its complete history before its bar
                                    // count is recorded.
                                    TGraphForm* chart = c.Station->Charts().OpenChart(1, "EURUSD", itM5);
                                    if (!chart || !WaitFor([chart] { return chart->ChartData.IsComplete(); }, ChartWaitMs))
                                        return nullptr;
                                    chart->ApplyWindowCommand(1);
                                    QApplication::processEvents();
                                    // This count, taken before saving, is what the reopened chart
                                    // must show.
                                    SavedMaximizedCount = chart->ChartData.GetCount();
                                    // Static, so the folder and the saved file outlive the lambda;
                                    // the check reads the file again.
                                    static QTemporaryDir folder;
                                    SavedMaximizedFile = folder.filePath(QStringLiteral("maximized.bv"));
                                    if (!c.Station->SaveConfig(QtToAnsi(SavedMaximizedFile)))
                                        return nullptr;
                                    // Only once the session reports offline is the saved
                                    // configuration loaded, so its chart opens without the
                                    // connection.
                                    c.Station->Command("Disconnect")->trigger();
                                    if (!WaitFor([&c] { return c.Station->Session().ConnectionState == csOffline; }, ChartWaitMs) ||
                                        !c.Station->LoadConfig(QtToAnsi(SavedMaximizedFile)))
                                        return nullptr;
                                    // The chart is looked up afresh on each poll, because loading
                                    // the configuration replaces the windows.
                                    if (!WaitFor([&c] { return FirstChart(c) && FirstChart(c)->ChartData.IsComplete(); },
                                                 ChartWaitMs))
                                        return nullptr;
                                    QApplication::processEvents();
                                    return c.Station;
                                },
                                [](TAlbumContext& c, QWidget* window) {
                                    // Besides closing, this row's close logs in again so the rows
                                    // after it run online; a failed login is recorded as a test
                                    // failure, not as a fault of the row.
                                    CloseEveryWindow(c, window);
                                    if (!LogInAsUser(*c.Station, ChartWaitMs))
                                        ADD_FAILURE() << "no login after the offline configuration";
                                },
                                [](TAlbumContext& c, QWidget*, QStringList& faults) {
                                    TGraphForm* chart = FirstChart(c);
                                    // The bar counts are compared only when a maximized chart came
                                    // back.
                                    if (!chart || !chart->Frame()->isMaximized())
                                        faults << QStringLiteral("the chart did not come back maximized");
                                    else if (chart->ChartData.GetCount() != SavedMaximizedCount)
                                        faults << QStringLiteral("the chart shows %1 bars, saved with %2")
                                                      .arg(chart->ChartData.GetCount())
                                                      .arg(SavedMaximizedCount);
                                    // The configuration built now must equal the saved file's
                                    // bytes exactly; a file that cannot be read counts as the same
                                    // fault.
                                    QByteArray saved;
                                    if (!ReadFileWhole(SavedMaximizedFile, saved) || c.Station->BuildConfig().Body() != saved)
                                        faults << QStringLiteral("the configuration, unchanged, no longer saves as it was read");
                                }});

// The default workspace with the order ticket and the system log, tiled in an 800 x 600 main window (past
// the desktop's bottom edge, where it scrolls), saved and read back: every window stands where it was saved.
std::map<int, QRect> SavedTilePlaces;

// Maps each window's Tag to its normal rectangle; emplace keeps the first entry, so two windows
// with one Tag count as one.
std::map<int, QRect> WindowPlaces(TAlbumContext& c)
{
    std::map<int, QRect> places;
    for (TChildForm* form : c.Station->Forms().Forms())
        places.emplace(form->Tag, form->NormalRect());
    return places;
}

TAlbumRegistration ReopenedTileRow({"Workspace7TiledLayoutReopened800",
                                    [](TAlbumContext& c) -> QWidget* {
                                        // The main window is made small before anything opens, so
                                        // the workspace loads and tiles inside the 800 x 600
                                        // desktop.
                                        c.Station->resize(800, 600);
                                        QApplication::processEvents();
                                        if (!OpenDefaultWorkspace(c))
                                            return nullptr;
                                        // The ticket runs past the bottom edge; the system log keeps its place
                                        // without a layout record of its own.
                                        for (int kind : {int(wkSetOrder), int(wkSysLog)})
                                            if (!AlbumOpenForm(c, kind))
                                                return nullptr;
                                        // Tiling runs after the two extra windows are open, so all
                                        // of them take part.
                                        c.Station->Command("Thevertically1")->trigger();
                                        QApplication::processEvents();
                                        // The places are taken after tiling and before saving; the
                                        // check compares the reloaded windows against them.
                                        SavedTilePlaces = WindowPlaces(c);
                                        // Static, so the saved file outlives the lambda.
                                        static QTemporaryDir folder;
                                        const QString file = folder.filePath(QStringLiteral("tiled.bv"));
                                        // The same file is saved and read straight back; either
                                        // failing ends the row.
                                        if (!c.Station->SaveConfig(QtToAnsi(file)) || !c.Station->LoadConfig(QtToAnsi(file)))
                                            return nullptr;
                                        if (!WaitFor([&c] { return FirstChart(c) && FirstChart(c)->ChartData.IsComplete(); },
                                                     ChartWaitMs))
                                            return nullptr;
                                        QApplication::processEvents();
                                        return c.Station;
                                    },
                                    CloseEveryWindowAtAlbumSize,
                                    [](TAlbumContext& c, QWidget*, QStringList& faults) {
                                        // After the reload the places are read the same way, keyed
                                        // by Tag.
                                        const std::map<int, QRect> places = WindowPlaces(c);
                                        // The counts are compared on their own, because the loop
                                        // below only looks at Tags found in both maps.
                                        if (places.size() != SavedTilePlaces.size())
                                            faults << QStringLiteral("%1 windows came back of the %2 saved")
                                                          .arg(places.size())
                                                          .arg(SavedTilePlaces.size());
                                        // A saved Tag missing after the reload is only reported by
                                        // the count fault above.
                                        for (const auto& [kind, saved] : SavedTilePlaces) {
                                            const auto found = places.find(kind);
                                            if (found != places.end() && found->second != saved)
                                                faults << QStringLiteral("window kind %1 came back at %2,%3 %4x%5, saved at %6,%7 %8x%9")
                                                              .arg(kind)
                                                              .arg(found->second.x())
                                                              .arg(found->second.y())
                                                              .arg(found->second.width())
                                                              .arg(found->second.height())
                                                              .arg(saved.x())
                                                              .arg(saved.y())
                                                              .arg(saved.width())
                                                              .arg(saved.height());
                                        }
                                        // The cover check runs on the reloaded, tiled desktop.
                                        faults << AlbumCoverFaults(c.Station->MdiArea(), true);
                                    }});

// On a 1,024 x 768 screen, the default workspace, then Trading > Open Positions and Options > List > ES:
// each opens wholly inside the desktop with its rows in sight, the option table grown to its chain, Open
// Positions with its panels' labels whole.
TAlbumRegistration NewWindows1024Row({"Workspace8NewWindows1024",
                                      [](TAlbumContext& c) -> QWidget* {
                                          // The 1,024 x 768 size is set before the workspace
                                          // opens, so every window opens into that desktop.
                                          c.Station->resize(1024, 768);
                                          QApplication::processEvents();
                                          if (!OpenDefaultWorkspace(c))
                                              return nullptr;
                                          QAction* positions = c.Station->Command("OpenPos");
                                          if (!positions || !positions->isEnabled())
                                              return nullptr;
                                          positions->trigger();
                                          QApplication::processEvents();
                                          // The futures submenu is found by object name and the ES
                                          // item by its caption, so this step depends on the
                                          // English interface text.
                                          QMenu* futures = c.Station->findChild<QMenu*>(QStringLiteral("Byfuture1"));
                                          QAction* es = nullptr;
                                          // A missing submenu gives an empty list, so `es` stays
                                          // null and the row ends.
                                          for (QAction* item : futures ? futures->actions() : QList<QAction*>())
                                              if (item->text() == QStringLiteral("ES"))
                                                  es = item;
                                          if (!es)
                                              return nullptr;
                                          es->trigger();
                                          // dynamic_cast leaves `table` null both when no option
                                          // table opened and when the form is of another type.
                                          auto* table = dynamic_cast<TOptionForm*>(c.Station->Forms().FirstForm(wkOptionTable));
                                          // A LastIndex of zero or more is taken as the table
                                          // having rows; the wait ends there or after ChartWaitMs.
                                          if (!table || !WaitFor([table] { return table->Table()->LastIndex >= 0; }, ChartWaitMs))
                                              return nullptr;
                                          // Three rounds of event processing let the table's
                                          // growth to its chain and the window placement settle.
                                          for (int i = 0; i < 3; ++i)
                                              QApplication::processEvents();
                                          return c.Station;
                                      },
                                      CloseEveryWindowAtAlbumSize,
                                      [](TAlbumContext& c, QWidget*, QStringList& faults) {
                                          // Windows must lie wholly inside the desktop.
                                          faults << AlbumOutsideFaults(c.Station->MdiArea());
                                          // Both windows must have opened; each missing one is
                                          // reported by its kind number.
                                          for (int kind : {int(wkOpenPositions), int(wkOptionTable)})
                                              if (!c.Station->Forms().FirstForm(kind))
                                                  faults << QStringLiteral("window kind %1 did not open").arg(kind);
                                          // The desktop is wide enough for Open Positions' labels: it shows them.
                                          if (auto* positions = dynamic_cast<TGridForm*>(c.Station->Forms().FirstForm(wkOpenPositions)))
                                              for (int panel = 0; panel < 5; ++panel)
                                                  if (positions->StatusTextCut(panel))
                                                      faults << QStringLiteral("Open Positions cuts its panel \"%1\"")
                                                                    .arg(positions->StatusText(panel));
                                      }});

// The smallest main window the terminal is tried at: every menu title on the menu bar.
TAlbumRegistration NarrowRow({"MainWindow800",
                              [](TAlbumContext& c) -> QWidget* {
                                  // Nothing is opened: only the empty main window at 800 x 600 is
                                  // checked.
                                  c.Station->resize(800, 600);
                                  QApplication::processEvents();
                                  return c.Station;
                              },
                              [](TAlbumContext& c, QWidget*) {
                                  // Puts back the 1,024 x 700 size the other rows expect.
                                  c.Station->resize(1024, 700);
                                  QApplication::processEvents();
                              },
                              [](TAlbumContext& c, QWidget*, QStringList& faults) {
                                  // The album helper reports faults of the menu bar at this width.
                                  faults << AlbumMenuBarFaults(c.Station->menuBar());
                              }});

} // namespace
