// The demo set-up: the default configuration that scripts/start.sh has democonfig write into a new home
// folder opens its FX quote table and EURUSD chart at the first login, laid out for the main window it
// opens in, the chart's bars keeping their width as it is resized; closing asks to save a changed
// configuration into that file, and the next login brings the user's windows back. The settings
// democonfig writes at every start point at the broker's port of the day and keep what the user set.

#include "charts/GraphForm.h"
#include "connection/ConnectionState.h"
#include "connection/Session.h"
#include "forms/ChildForm.h"
#include "forms/GridForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/Album.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/OptionForm.h"
#include "market/OptionManager.h"
#include "market/SymbTable.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/StationChartHost.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "support/TempHome.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int WaitMs = 20000;

std::string Place(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// democonfig with its arguments; its exit code, or -1 when it did not finish.
int RunDemoConfig(const QStringList& arguments, QString* errors = nullptr)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(QString::fromUtf8(TL_DEMOCONFIG_BIN), arguments);
    if (!tool.waitForFinished(60000))
        return -1;
    if (errors)
        *errors = QString::fromLocal8Bit(tool.readAllStandardError());
    return tool.exitCode();
}

class DemoConfig : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ResetWindowProps();
    }
    void TearDown() override
    {
        Station.reset();
        ResetWindowProps();
        // A load leaves its scale behind for the next rectangles read; the tests after this one read theirs 1:1.
        LayoutScale = TLayoutScale {};
        TBrokerStationTest::TearDown();
    }
    // The settings start.sh writes: the broker, and the default configuration loaded at the login.
    void StartAndLogIn(QSize screen = QSize(1024, 700), int language = 0)
    {
        // A restart: the window properties come from the configuration again.
        ResetWindowProps();
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), BrokerSettings(Broker->Port(), false, language) +
                                                                  "LoadDefDesktop=1\r\nDefDesktop=DefDesktop.bv\r\n"));
        OpenStation([this](const QString& text, const QString&, int, int) {
            Asked.append(text);
            return int(QMessageBox::Yes);
        });
        // Not maximised: the main window of a home's first start takes the whole screen.
        Station->showNormal();
        Station->move(0, 0);
        Station->resize(screen);
        QApplication::processEvents();
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        ASSERT_TRUE(WaitFor([this] { return !Station->Forms().Forms(wkChart).empty(); }, WaitMs))
            << "no chart came with the default configuration";
        QApplication::processEvents();
    }
    // Closes the terminal as File > Exit does; true when it asked to save the configuration.
    bool CloseAsksToSave()
    {
        Asked.clear();
        Station->close();
        Station.reset();
        return Asked.contains(QStringLiteral("Save desktop configuration?"));
    }

    QStringList Asked;
};

TEST_F(DemoConfig, TheFirstLoginShowsQuotesAndAChartAndClosingKeepsTheUsersWindows)
{
    QString errors;
    ASSERT_EQ(RunDemoConfig({QStringLiteral("--out"), Home.File("DefDesktop.bv")}, &errors), 0) << errors.toStdString();

    StartAndLogIn();
    ASSERT_TRUE(Station->SymbTables);
    ASSERT_EQ(Station->SymbTables->LastIndex(), 0);
    const TSymbTable* table = Station->SymbTables->Table(0);
    ASSERT_TRUE(table);
    EXPECT_GE(table->LastRow, 2) << "the FX symbols";
    EXPECT_EQ(Station->Forms().Forms(wkQuoteTable).size(), 1u);
    ASSERT_TRUE(Chart());
    EXPECT_EQ(Chart()->ChartData.GetSymbolCount(), 1);

    // The user adds a window; closing asks to save the changed configuration, and the answer Yes keeps it.
    ASSERT_TRUE(Station->Forms().OpenForm(wkSysLog, true));
    Station->close();
    ASSERT_TRUE(Asked.contains(QStringLiteral("Save desktop configuration?"))) << Asked.join(" | ").toStdString();
    Station.reset();

    StartAndLogIn();
    EXPECT_EQ(Station->Forms().Forms(wkSysLog).size(), 1u) << "the user's window came back";
    EXPECT_EQ(Station->Forms().Forms(wkChart).size(), 1u);
}

// The demo home's default desktop made by an old version (its first field 800): the login refused it, then
// read the same file again as the fallback "<home>/DefDesktop.bv" and showed the box a second time.
TEST_F(DemoConfig, AnOldDefaultDesktopIsRefusedWithOneBoxAtTheLogin)
{
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language ? "Russian" : "English");
        QString errors;
        ASSERT_EQ(RunDemoConfig({QStringLiteral("--out"), Home.File("DefDesktop.bv")}, &errors), 0) << errors.toStdString();
        QByteArray bytes;
        ASSERT_TRUE(ReadFileWhole(Home.File("DefDesktop.bv"), bytes));
        TIPString file(bytes);
        file.ReadInt();
        ASSERT_FALSE(file.ReadFailed());
        TIPString old;
        old.AddInt(800);
        ASSERT_TRUE(WriteFileWhole(Home.File("DefDesktop.bv"), old.Body() + file.AsString()));
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), BrokerSettings(Broker->Port(), false, language) +
                                                                  "LoadDefDesktop=1\r\nDefDesktop=DefDesktop.bv\r\n"));
        OpenStation([this](const QString& text, const QString&, int, int) {
            Asked.append(text);
            return int(QMessageBox::Ok);
        });
        Asked.clear();
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        // Both readings ran in one call: once the first box is there, a second would be too.
        ASSERT_TRUE(WaitFor([this] { return !Asked.isEmpty(); }, WaitMs)) << "the old desktop was not refused";
        QApplication::processEvents();
        EXPECT_EQ(Asked, QStringList {Station->Text(123, "This desktop is not provided by current version of Brinvaldex")});
        EXPECT_TRUE(Asked[0].startsWith(language ? QStringLiteral("Этот рабочий стол") : QStringLiteral("This desktop")));
        EXPECT_TRUE(Station->Forms().Forms().empty());
        Station.reset();
    }
}

// Reading a configuration scales it to the screen; that alone changes nothing the user would save: an
// untouched workspace closes without the question, at the first login and after a restore, while a window
// the user opened is asked about.
TEST_F(DemoConfig, ClosingAnUntouchedWorkspaceDoesNotAskToSaveIt)
{
    for (const QSize screen : {QSize(800, 600), QSize(1920, 1080)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height()).toStdString());
        QString errors;
        ASSERT_EQ(RunDemoConfig({QStringLiteral("--out"), Home.File("DefDesktop.bv")}, &errors), 0) << errors.toStdString();
        StartAndLogIn(screen);
        EXPECT_FALSE(CloseAsksToSave()) << "a fresh home";

        StartAndLogIn(screen);
        ASSERT_TRUE(Station->Forms().OpenForm(wkSysLog, true));
        EXPECT_TRUE(CloseAsksToSave()) << "a window was opened";

        StartAndLogIn(screen);
        EXPECT_EQ(Station->Forms().Forms(wkSysLog).size(), 1u);
        EXPECT_FALSE(CloseAsksToSave()) << "restored";
    }
}

// The main window of a first start fills the screen it meets; the default workspace, laid out once by
// democonfig, is scaled to it: the quote table shows all its rows and neither window covers the other.
TEST_F(DemoConfig, TheDefaultWorkspaceFitsTheMainWindowAtEveryScreenSize)
{
    QString errors;
    ASSERT_EQ(RunDemoConfig({QStringLiteral("--out"), Home.File("DefDesktop.bv")}, &errors), 0) << errors.toStdString();
    for (const QSize screen : {QSize(800, 600), QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height()).toStdString());
        ResetWindowProps();
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                                   BrokerSettings(Broker->Port()) + "LoadDefDesktop=1\r\nDefDesktop=DefDesktop.bv\r\n"));
        OpenStation(AnswerWith(QMessageBox::No));
        Station->showNormal();
        Station->move(0, 0);
        Station->resize(screen);
        QApplication::processEvents();
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        ASSERT_TRUE(WaitFor([this] { return Chart() && !Station->Forms().Forms(wkQuoteTable).empty(); }, WaitMs));
        QApplication::processEvents();

        QMdiArea* area = Station->MdiArea();
        const QStringList covers = AlbumCoverFaults(area, true);
        EXPECT_TRUE(covers.isEmpty()) << covers.join(QStringLiteral("\n")).toStdString();
        for (TChildForm* form : Station->Forms().Forms()) {
            const QRect frame = form->Frame()->geometry();
            EXPECT_TRUE(area->viewport()->rect().contains(frame))
                << AlbumWidgetName(form).toStdString() << " at " << frame.x() << "," << frame.y() << " " << frame.width()
                << "x" << frame.height();
        }
        TChildForm* table = Station->Forms().FirstForm(wkQuoteTable);
        ASSERT_TRUE(table);
        auto* view = table->findChild<QAbstractItemView*>();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->verticalScrollBar()->maximum(), 0) << "the quote table hides some of its rows";
        const int rows = view->model()->rowCount();
        ASSERT_GT(rows, 2);
        EXPECT_LE(view->visualRect(view->model()->index(rows - 1, 0)).bottom(), view->viewport()->height())
            << "the last symbol's row is cut";
        Station.reset();
    }
}

// In Russian at 1,024 x 768 the FX table of the default workspace kept the width its file gives the English
// titles and put its last title, "Время", behind a scroll bar. The tables of the workspace show every title
// and column whole in either language, at every screen size.
TEST_F(DemoConfig, TheWorkspacesTableShowsItsTitlesWholeInEitherLanguage)
{
    QString errors;
    ASSERT_EQ(RunDemoConfig({QStringLiteral("--out"), Home.File("DefDesktop.bv")}, &errors), 0) << errors.toStdString();
    for (const int language : {0, 1})
        for (const QSize screen : {QSize(800, 600), QSize(1024, 768), QSize(1280, 800)}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 x %3")
                             .arg(language ? QStringLiteral("Russian") : QStringLiteral("English"))
                             .arg(screen.width())
                             .arg(screen.height())
                             .toStdString());
            ASSERT_NO_FATAL_FAILURE(StartAndLogIn(screen, language));
            TChildForm* table = Station->Forms().FirstForm(wkQuoteTable);
            ASSERT_TRUE(table);
            auto* view = table->findChild<QAbstractItemView*>();
            ASSERT_TRUE(view);
            EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "columns behind a scroll bar";
            const QStringList cut = AlbumTextFaults(view);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
            Station.reset();
        }
}

// In the default workspace the first chart a newcomer opens came up in the strip right of the FX table,
// 562 x 172, its price scale without a price; a one-row quote table 413 x 53, its row cut in half; an
// option table narrower than its columns. A new window goes into free room only where the room holds it
// with everything it shows readable; otherwise it opens at its designed size in front.
TEST_F(DemoConfig, ANewWindowGoesIntoFreeRoomOnlyWhereItReads)
{
    QString errors;
    ASSERT_EQ(RunDemoConfig({QStringLiteral("--out"), Home.File("DefDesktop.bv")}, &errors), 0) << errors.toStdString();
    for (const QSize screen : {QSize(1280, 800), QSize(1024, 768)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height()).toStdString());
        ASSERT_NO_FATAL_FAILURE(StartAndLogIn(screen));
        ASSERT_TRUE(WaitFor([this] { return Chart() && Chart()->ChartData.IsComplete(); }, WaitMs));
        TFormRegistry& forms = Station->Forms();
        const std::vector<TChildForm*> workspace = forms.Forms();
        ASSERT_EQ(workspace.size(), 2u);
        // A watch list of one symbol, the kind a user makes first.
        TSymbTable* oneRow = Station->SymbTables->Add();
        ASSERT_TRUE(oneRow);
        {
            TIPString rows, fields, settings;
            rows.AddInt(0);
            rows.AddByte(1);
            rows.AddString("EURUSD");
            fields.AddInt(3);
            for (const char* column : {"Symbol", "Bid", "Ask", "Time"})
                fields.AddString(column);
            settings.AddString("One");
            settings.AddByte(0);
            settings.AddCurr(0);
            settings.AddByte(0);
            oneRow->Apply(rows, fields, settings);
        }
        const int oneRowKind = wkQuoteTable + Station->SymbTables->LastIndex();
        const auto open = [&](int kind) -> TChildForm* {
            if (kind == wkChart) {
                const auto before = forms.Forms(wkChart).size();
                TGraphForm* chart = Station->Charts().OpenChart(1, "EURUSD", itM1);
                if (!chart || forms.Forms(wkChart).size() == before ||
                    !WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs))
                    return nullptr;
                QApplication::processEvents();
                chart->Redraw(true);
                return chart;
            }
            if (kind == wkOptionTable) {
                Station->Data().OpenOptionTable("ES", false);
                auto* options = dynamic_cast<TOptionForm*>(forms.FirstForm(wkOptionTable));
                if (!options || !WaitFor([options] { return options->Table()->LastIndex >= 0; }, WaitMs))
                    return nullptr;
            } else if (!forms.OpenForm(kind, true)) {
                return nullptr;
            }
            QApplication::processEvents();
            return forms.FirstForm(kind);
        };
        const auto forget = [&](int kind, TChildForm* form) {
            forms.CloseChildForm(form);
            QApplication::processEvents();
            WindowProps()[kind].Width = 0;
            WindowProps()[kind].Height = 0;
            if (kind == oneRowKind) {
                Station->SymbTables->Props(Station->SymbTables->LastIndex()).ClientWidth = 0;
                Station->SymbTables->Props(Station->SymbTables->LastIndex()).ClientHeight = 0;
            }
        };
        // Its columns behind a scroll bar, rows it showed on an empty desktop out of sight, a chart panel
        // without a figure on its scale; a desktop narrower than its columns scrolls them at any place.
        const auto unread = [](TChildForm* form, int hiddenRows, bool scrolled) {
            QStringList faults = AlbumChartFaults(form->Frame());
            for (const QAbstractItemView* view : form->findChildren<QAbstractItemView*>()) {
                if (!view->isVisible())
                    continue;
                if (view->horizontalScrollBar()->maximum() > 0 && !scrolled)
                    faults << AlbumWidgetName(view) + QStringLiteral(": columns behind a scroll bar");
                if (view->verticalScrollBar()->maximum() > hiddenRows)
                    faults << AlbumWidgetName(view) + QStringLiteral(": rows out of sight");
            }
            return faults;
        };
        const auto hiddenRows = [](TChildForm* form) {
            int most = 0;
            for (const QAbstractItemView* view : form->findChildren<QAbstractItemView*>())
                if (view->isVisible())
                    most = std::max(most, view->verticalScrollBar()->maximum());
            return most;
        };
        const auto scrolls = [](TChildForm* form) {
            const QList<QAbstractItemView*> views = form->findChildren<QAbstractItemView*>();
            return std::any_of(views.begin(), views.end(), [](const QAbstractItemView* view) {
                return view->isVisible() && view->horizontalScrollBar()->maximum() > 0;
            });
        };
        int opened = 0;
        for (int kind : {int(wkChart), oneRowKind, int(wkOptionTable), int(wkActiveOrders), int(wkOpenPositions),
                         int(wkTrades), int(wkOrderStats), int(wkAccountOps), int(wkAlarms), int(wkSysLog),
                         int(wkNewsManager)}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind);
            // Its designed size: the one it opens at on an empty desktop.
            for (TChildForm* form : workspace)
                form->Frame()->hide();
            TChildForm* form = open(kind);
            for (TChildForm* other : workspace)
                other->Frame()->show();
            if (!form)
                continue;
            ++opened;
            const QSize designed = form->Frame()->size();
            const int hidden = hiddenRows(form);
            const bool scrolled = scrolls(form);
            forget(kind, form);

            form = open(kind);
            ASSERT_TRUE(form);
            const QRect place = form->Frame()->geometry();
            const bool covers = std::any_of(workspace.begin(), workspace.end(), [&](TChildForm* other) {
                return other->Frame()->geometry().intersects(place);
            });
            if (covers) {
                EXPECT_EQ(place.size(), designed) << Place(place);
            }
            const QStringList faults = unread(form, hidden, scrolled && place.size() == designed);
            EXPECT_TRUE(faults.isEmpty()) << Place(place) << ": " << faults.join(QStringLiteral("; ")).toStdString();
            forget(kind, form);
        }
        EXPECT_GE(opened, 10);
        Station.reset();
    }
}

// The default workspace is scaled to the main window while its chart still waits for its history. The bars
// keep the width they came at through the chart's first resizes, a tile or a drag of its bottom edge
// alone: the visible range once scaled from the width of the workspace's own layout, and a tile that
// hardly changed the chart's width showed two and a half times the bars.
TEST_F(DemoConfig, TheWorkspacesChartKeepsItsBarsWidthThroughItsFirstResize)
{
    QString errors;
    ASSERT_EQ(RunDemoConfig({QStringLiteral("--out"), Home.File("DefDesktop.bv")}, &errors), 0) << errors.toStdString();
    BrokerHistory(*Broker)->Bars = 3000;
    for (const bool tile : {true, false}) {
        SCOPED_TRACE(tile ? "Window > Tile vertically" : "the bottom edge dragged");
        ResetWindowProps();
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                                   BrokerSettings(Broker->Port()) + "LoadDefDesktop=1\r\nDefDesktop=DefDesktop.bv\r\n"));
        OpenStation(AnswerWith(QMessageBox::No));
        Station->showNormal();
        Station->move(0, 0);
        Station->resize(1280, 800);
        QApplication::processEvents();
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        ASSERT_TRUE(WaitFor([this] { return Chart() && Chart()->ChartData.IsComplete(); }, WaitMs));
        QApplication::processEvents();
        TGraphForm* chart = Chart();
        // The scroll bar spans the chart: the count follows its width.
        const int count = chart->ChartData.GetCount();
        const int width = chart->ScrollBar1->width();
        ASSERT_GE(count, 20);
        if (tile) {
            Station->Command("Thevertically1")->trigger();
        } else {
            const QRect r = chart->NormalRect();
            chart->SetNormalRect(QRect(r.topLeft(), QSize(r.width(), r.height() + 40)));
        }
        QApplication::processEvents();
        if (tile) {
            const double expected = double(count) * chart->ScrollBar1->width() / width;
            EXPECT_NEAR(chart->ChartData.GetCount(), expected, expected * 0.05 + 2);
        } else {
            ASSERT_EQ(chart->ScrollBar1->width(), width);
            EXPECT_EQ(chart->ChartData.GetCount(), count);
        }
        Station.reset();
    }
}

// The default workspace saved, then opened offline after a restart and saved again, over and over: each
// file is the one read, byte for byte. With its chart maximized in a maximized main window, the quote
// table once came back with its columns a pixel apart at every open (it was laid out maximized beside the
// chart, then restored). With the main window in its normal state, every open scaled the windows to the
// maximized area a start opens in before the file restored the normal one: they grew at every open.
TEST_F(DemoConfig, AWorkspaceSavesAsItWasReadAtEveryOpen)
{
    QString errors;
    ASSERT_EQ(RunDemoConfig({QStringLiteral("--out"), Home.File("DefDesktop.bv")}, &errors), 0) << errors.toStdString();
    for (const bool maximized : {true, false}) {
        SCOPED_TRACE(maximized ? "main window maximized" : "main window normal");
        const QString name = maximized ? QStringLiteral("max%1.bv") : QStringLiteral("normal%1.bv");
        // Every start alike: the main window where a start puts it, the default workspace loaded at the login.
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                                   BrokerSettings(Broker->Port()) + "LoadDefDesktop=1\r\nDefDesktop=DefDesktop.bv\r\n"));
        OpenStation(AnswerWith(QMessageBox::Yes));
        QApplication::processEvents();
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        ASSERT_TRUE(WaitFor([this] { return Chart() && Chart()->ChartData.IsComplete(); }, WaitMs));
        ASSERT_EQ(Station->Forms().Forms(wkQuoteTable).size(), 1u);
        // The workspace left the terminal in its normal state; the user maximizes it and the chart again,
        // or gives it a part of the screen.
        if (maximized) {
            Station->showMaximized();
        } else {
            Station->showNormal();
            Station->resize(900, 640);
        }
        QApplication::processEvents();
        if (maximized)
            Chart()->ApplyWindowCommand(1);
        QApplication::processEvents();
        ASSERT_EQ(Chart()->Frame()->isMaximized(), maximized);
        QString file = Home.File(name.arg(0));
        Station->FileDialogHook = [&file](bool) { return file; };
        Station->Command("SaveAs1")->trigger();
        // The session's services are kept for the offline start.
        Station->Command("Disconnect")->trigger();
        ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOffline; }, WaitMs));
        Station.reset();

        // The first start placed the main window apart from the later ones (the workspace restored it, the
        // user maximized it again): the file of the first reopening is the one the others must keep.
        QByteArray first;
        for (int open = 1; open <= 4; ++open) {
            SCOPED_TRACE(open);
            ResetWindowProps();
            OpenStation(AnswerWith(QMessageBox::No));
            Station->FileDialogHook = [&file](bool) { return file; };
            QApplication::processEvents();
            Station->Command("Open1")->trigger();
            ASSERT_TRUE(WaitFor([this] { return Chart() && Chart()->ChartData.IsComplete(); }, WaitMs));
            QApplication::processEvents();
            ASSERT_EQ(Chart()->Frame()->isMaximized(), maximized);
            file = Home.File(name.arg(open));
            Station->Command("SaveAs1")->trigger();
            Station.reset();
            QByteArray again;
            ASSERT_TRUE(ReadFileWhole(file, again));
            if (open == 1) {
                first = again;
                continue;
            }
            const auto differs = std::mismatch(first.begin(), first.end(), again.begin(), again.end());
            ASSERT_TRUE(first == again) << "the files part at byte " << (differs.first - first.begin()) << " of "
                                        << first.size();
        }
        ResetWindowProps();
    }
}

// The places of a workspace's windows by window: the first window of each kind (one chart, one table).
std::map<int, QRect> Places(TQuoteStation& station)
{
    std::map<int, QRect> places;
    for (TChildForm* form : station.Forms().Forms())
        places.emplace(form->Tag, form->NormalRect());
    return places;
}

std::string Described(const std::map<int, QRect>& places)
{
    std::string out;
    for (const auto& [kind, r] : places)
        out += QStringLiteral("\n  kind %1: %2,%3 %4x%5").arg(kind).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    return out;
}

// The windows whose lists show no whole row below their headers.
std::string RowlessLists(TQuoteStation& station)
{
    std::string out;
    for (TChildForm* form : station.Forms().Forms())
        for (const TStringGrid* grid : form->findChildren<TStringGrid*>())
            if (grid->isVisible() && grid->viewport()->height() < grid->DefaultRowHeight())
                out += "\n  " + form->windowTitle().toStdString() + ": " + std::to_string(grid->viewport()->height()) + " px";
    return out;
}

// The windows a trader keeps open, tiled from the Window menu, saved with File > Save and read back at the
// next login: every window stands where it was saved, at 800 x 600 where the tile runs past the desktop's
// right and bottom edges (and one window the user made larger than its slot covers its neighbours), and at
// 1,920 x 1,080 with the trade report, which keeps no layout record of its own, in the top right slot.
TEST_F(DemoConfig, ATiledLayoutSavedWithFileSaveComesBackAsSavedAtTheNextLogin)
{
    struct TCase
    {
        QSize Screen;
        std::vector<const char*> Commands;
    };
    const std::vector<TCase> cases {
        {QSize(800, 600),
         {"SetOrder", "ActiveOrd", "OpenPos", "OrdStat", "TradesStat", "BalanceStat", "ChatItem", "ChatLogItem",
          "ViewAlarms", "NewsItem"}},
        {QSize(1920, 1080), {"ActiveOrd", "OpenPos", "OrdStat", "ViewAlarms", "NewsItem", "ChatLogItem", "TradeReport"}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(test.Screen.width()).arg(test.Screen.height()).toStdString());
        QString errors;
        ASSERT_EQ(RunDemoConfig({QStringLiteral("--out"), Home.File("DefDesktop.bv")}, &errors), 0) << errors.toStdString();
        StartAndLogIn(test.Screen);
        for (const char* command : test.Commands) {
            QAction* item = Station->Command(command);
            ASSERT_TRUE(item && item->isEnabled()) << command;
            item->trigger();
            QApplication::processEvents();
        }
        ASSERT_EQ(Station->Forms().Forms().size(), test.Commands.size() + 2);
        Station->Command("Thevertically1")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(RowlessLists(*Station), "") << "the tile squeezed a list below its first row";
        QMdiArea* area = Station->MdiArea();
        if (test.Screen.width() == 800) {
            ASSERT_TRUE(area->horizontalScrollBar()->isVisible() && area->verticalScrollBar()->isVisible())
                << "the tile fits the desktop: nothing lies past its edges" << Described(Places(*Station)) << " in "
                << area->viewport()->width() << "x" << area->viewport()->height();
            TChildForm* orders = Station->Forms().FirstForm(wkActiveOrders);
            const QRect slot = orders->NormalRect();
            orders->SetNormalRect(slot.adjusted(0, 0, 120, 90));
        } else {
            const QRect report = Station->Forms().FirstForm(wkTradeReport)->NormalRect();
            ASSERT_EQ(report.top(), 0);
            ASSERT_GT(report.left(), test.Screen.width() / 2) << "the trade report in the top right slot";
        }
        QApplication::processEvents();
        const std::map<int, QRect> saved = Places(*Station);
        Station->Command("Save1")->trigger();
        EXPECT_FALSE(CloseAsksToSave()) << "saved";

        StartAndLogIn(test.Screen);
        ASSERT_TRUE(WaitFor([this, &saved] { return Station->Forms().Forms().size() == saved.size(); }, WaitMs));
        QApplication::processEvents();
        EXPECT_EQ(Described(Places(*Station)), Described(saved));
        Station.reset();
    }
}

// A workspace saved on a large screen and opened on smaller ones: the layout is scaled to the desktop, no
// list shrinks below its first row, and a window grown for it stays inside the desktop.
TEST_F(DemoConfig, AWorkspaceFromALargerScreenOpensWhollyInsideTheDesktop)
{
    QString errors;
    ASSERT_EQ(RunDemoConfig({QStringLiteral("--out"), Home.File("DefDesktop.bv")}, &errors), 0) << errors.toStdString();
    StartAndLogIn(QSize(1920, 1080));
    for (const char* command : {"ActiveOrd", "OpenPos"}) {
        Station->Command(command)->trigger();
        QApplication::processEvents();
    }
    const QRect desktop = Station->MdiArea()->viewport()->rect();
    // Both along the right edge at the width they opened with.
    for (int kind : {wkActiveOrders, wkOpenPositions}) {
        TChildForm* form = Station->Forms().FirstForm(kind);
        const QRect opened = form->NormalRect();
        const int top = kind == wkActiveOrders ? 0 : desktop.height() - opened.height();
        form->SetNormalRect(QRect(QPoint(desktop.right() + 1 - opened.width(), top), opened.size()));
    }
    QApplication::processEvents();
    Station->Command("Save1")->trigger();
    EXPECT_FALSE(CloseAsksToSave()) << "saved";

    for (QSize screen : {QSize(1024, 768), QSize(800, 600)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height()).toStdString());
        StartAndLogIn(screen);
        ASSERT_TRUE(WaitFor([this] { return Station->Forms().Forms().size() == 4; }, WaitMs));
        QApplication::processEvents();
        const QRect area = Station->MdiArea()->viewport()->rect();
        for (TChildForm* form : Station->Forms().Forms())
            EXPECT_TRUE(area.contains(form->Frame()->geometry()))
                << form->windowTitle().toStdString() << " lies at " << Described(Places(*Station)) << " in "
                << area.width() << "x" << area.height();
        EXPECT_EQ(RowlessLists(*Station), "");
        Station.reset();
    }
}

// A fresh home's main window takes the screen's free area and starts maximised; the default workspace, saved
// in the normal state, sets it normal at the login. With a frame around the window (a window manager's title
// bar) the normal rectangle of the free area's size put the status bar below the screen's edge: the window
// stays whole in the free area and its workspace inside its desktop.
TEST_F(DemoConfig, AtTheLoginTheMainWindowStaysWholeOnTheScreen)
{
    QString errors;
    ASSERT_EQ(RunDemoConfig({QStringLiteral("--out"), Home.File("DefDesktop.bv")}, &errors), 0) << errors.toStdString();
    ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                               BrokerSettings(Broker->Port()) + "LoadDefDesktop=1\r\nDefDesktop=DefDesktop.bv\r\n"));
    OpenStation(AnswerWith(QMessageBox::No));
    QApplication::processEvents();
    const QRect screen = Station->screen()->availableGeometry();
    ASSERT_TRUE(Station->isMaximized());
    ASSERT_NE(Station->frameGeometry(), Station->geometry()) << "the platform draws no frame";
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    ASSERT_TRUE(WaitFor([this] { return Chart() && Chart()->ChartData.IsComplete(); }, WaitMs));
    QApplication::processEvents();

    EXPECT_FALSE(Station->isMaximized()) << "the workspace was saved in the normal state";
    const QRect frame = Station->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height() << " on " << screen.width() << "x" << screen.height();
    QWidget* bar = Station->statusBar();
    EXPECT_TRUE(screen.contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()))) << "the status bar is cut";
    const QRect desktop = Station->MdiArea()->viewport()->rect();
    for (TChildForm* form : Station->Forms().Forms())
        EXPECT_TRUE(desktop.contains(form->Frame()->geometry()))
            << form->windowTitle().toStdString() << " lies at " << Described(Places(*Station)) << " in "
            << desktop.width() << "x" << desktop.height();

    // The next start opens at the rectangle the window was left with, whole on the screen as well.
    const QSize margins = frame.size() - Station->size();
    Station->close();
    Station.reset();
    TIniFile ini(Home.File("KL_setup.ini"));
    EXPECT_LE(ini.ReadInteger("Desktop", "Height", 0) + margins.height(), screen.height());
    EXPECT_LE(ini.ReadInteger("Desktop", "Width", 0) + margins.width(), screen.width());
}

// A window manager frames a normal window more thickly than a maximised one, and says so only once the window
// has left maximised, after the workspace was read for the room the maximised frame promised (openbox: 1,280 x
// 781 promised, 1,278 x 775 given). Here a maximum size set after the read gives the window less room in the
// same way: the workspace follows the room the window really gets, and exiting it untouched asks nothing.
TEST_F(DemoConfig, TheWorkspaceFollowsTheRoomTheNormalWindowGetsAfterTheLogin)
{
    QString errors;
    ASSERT_EQ(RunDemoConfig({QStringLiteral("--out"), Home.File("DefDesktop.bv")}, &errors), 0) << errors.toStdString();
    OpenStation([this](const QString& text, const QString&, int, int) {
        Asked.append(text);
        return int(QMessageBox::No);
    });
    QApplication::processEvents();
    ASSERT_TRUE(Station->isMaximized());
    const QSize room = Station->size() - QSize(3, 7);
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(Home.File("DefDesktop.bv"))));
    // The window manager's answer comes after the workspace was read.
    Station->setMaximumSize(room);
    QApplication::processEvents();
    QApplication::processEvents();

    ASSERT_FALSE(Station->isMaximized());
    ASSERT_LE(Station->height(), room.height());
    const QRect desktop = Station->MdiArea()->viewport()->rect();
    ASSERT_EQ(Station->Forms().Forms().size(), 2u);
    int bottom = 0;
    for (TChildForm* form : Station->Forms().Forms()) {
        EXPECT_TRUE(desktop.contains(form->Frame()->geometry()))
            << form->windowTitle().toStdString() << " lies at " << Described(Places(*Station)) << " in "
            << desktop.width() << "x" << desktop.height();
        bottom = std::max(bottom, form->Frame()->geometry().bottom());
    }
    EXPECT_GE(bottom, desktop.bottom() - 8) << "the workspace still fills its desktop";
    EXPECT_FALSE(Station->MdiArea()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(CloseAsksToSave());
}

// start.sh runs democonfig --settings at every start: the servers follow BROKER_PORT, the user's own
// settings stay; a new file gets the demo's first settings, with a lot kind for the first order.
TEST(DemoSettings, EveryStartPointsAtTheBrokersPortAndKeepsTheUsersSettings)
{
    TTempHome home;
    const QString file = home.File("KL_setup.ini");
    ASSERT_EQ(RunDemoConfig({QStringLiteral("--settings"), file, QStringLiteral("--port"), QStringLiteral("18080")}), 0);
    {
        const TIniFile ini(file);
        EXPECT_EQ(ini.ReadString("User", "LastConnectDemo", ""), "127.0.0.1:18080");
        EXPECT_EQ(ini.ReadString("User", "Port1", ""), ":18080");
        EXPECT_EQ(ini.ReadString("User", "Address1", ""), "127.0.0.1");
        EXPECT_EQ(ini.ReadString("User", "Login", ""), "demo");
        EXPECT_EQ(ini.ReadInteger("Translator", "InterfaceLanguage", -1), 0);
        EXPECT_TRUE(ini.ReadBool("Settings", "LoadDefDesktop", false));
        EXPECT_EQ(ini.ReadInteger("Settings", "DefOrdType", 2), 0) << "a lot kind is preset for the first order";
    }
    {
        // The user switches to Russian, picks Mini lots and an hour offset.
        TIniFile ini(file);
        ini.WriteInteger("Translator", "InterfaceLanguage", 1);
        ini.WriteInteger("Settings", "DefOrdType", 1);
        ini.WriteInteger("Settings", "HourOffset", 3);
    }
    ASSERT_EQ(RunDemoConfig({QStringLiteral("--settings"), file, QStringLiteral("--port"), QStringLiteral("18090")}), 0);
    const TIniFile ini(file);
    for (const char* key : {"LastConnectDemo", "LastConnect"})
        EXPECT_EQ(ini.ReadString("User", key, ""), "127.0.0.1:18090") << key;
    for (const char* key : {"Port1", "Port2", "Port3"})
        EXPECT_EQ(ini.ReadString("User", key, ""), ":18090") << key;
    EXPECT_EQ(ini.ReadInteger("Translator", "InterfaceLanguage", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Settings", "DefOrdType", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Settings", "HourOffset", 0), 3);

    EXPECT_NE(RunDemoConfig({QStringLiteral("--settings"), file, QStringLiteral("--port"), QStringLiteral("x")}), 0)
        << "a port that is no number";
}

} // namespace
