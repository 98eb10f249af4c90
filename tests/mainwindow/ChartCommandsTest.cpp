// Every chart command of the main window on the active chart of a logged-in terminal: each row of the
// table is run from its own menu item, popup item or toolbar button and its effect on the window checked;
// then every enabled item of the chart menus, popups and toolbars is walked and must change something.
#include "charts/ChartControl.h"
#include "charts/ChartControlWidget.h"
#include "charts/ChartDialogs.h"
#include "charts/ExtraParamForm.h"
#include "charts/GraphForm.h"
#include "charts/GraphSettingForm.h"
#include "charts/GraphSymbolAdderForm.h"
#include "charts/HorLineForms.h"
#include "charts/TemplateForms.h"
#include "charts/indicators/IndicatorForm.h"
#include "connection/Session.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "mainwindow/support/IndicatorBlocks.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QTest>
#include <QToolBar>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

// Upper bound in milliseconds for the login and for each history load.
constexpr int WaitMs = 15000;

// Fixture for a logged-in terminal with one hour chart of EURUSD and one indicator, with every
// dialog or file hook recorded instead of shown.
class ChartCommands : public TBrokerStationTest
{
protected:
    // The broker starts and is given history before the station opens, and the login comes before
    // the chart host's hooks and the chart itself.
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ServeHistory(80);
        // Every message box is recorded in Questions and answered Yes, so confirmations such as
        // deleting all studies go ahead.
        OpenStation([this](const QString& text, const QString&, int, int) {
            Questions << text;
            return int(QMessageBox::Yes);
        });
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        TStationChartHost& host = Station->Charts();
        // The save dialog records its filter and returns a fixed base name; the export row then
        // expects the picture at pictures/eurusd.bmp.
        host.SaveFileNameHook = [this](const QString& filter) {
            Filters << filter;
            return Home.File("pictures/eurusd");
        };
        // Printing goes to a PDF file in the home folder and is reported as accepted, so the print
        // row can check that file's size.
        host.PrintDialogHook = [this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(Home.File("printed.pdf"));
            return true;
        };
        // Documents are recorded, not opened.
        host.OpenDocumentHook = [this](const QString& file) { Documents << file; };
        // The folder is made beforehand so an export to the save hook's path has a place to land.
        QDir().mkpath(Home.File("pictures"));
        Chart = host.OpenChart(1, "EURUSD", itH1);
        ASSERT_NE(Chart, nullptr);
        ASSERT_TRUE(WaitComplete());
        // One indicator block; a Last of 0 is what the rows on series items rely on, as they use
        // Items[0].
        Chart->SetIndicatorBlock(VidyaBlock());
        ASSERT_EQ(Chart->IndicatorManager->Last, 0);
        // Indicator dialogs are not shown: only their object names are recorded in Ran.
        host.IndicatorDialogs()->Run = [this](QDialog& d) { Ran << d.objectName(); };
        // Making the chart the host's active chart is what lets the commands act on it.
        Activate();
    }
    // True once the history is complete; false after WaitMs.
    bool WaitComplete()
    {
        return WaitFor([this] { return Chart->ChartData.IsComplete(); }, WaitMs);
    }
    // The chart's own period and style are passed on, so activating it changes neither.
    void Activate() { Station->Charts().SetActiveChart(Chart, Chart->Period, Chart->PriceStyle); }
    TChartModel& C() { return Chart->Chart(); }
    TChartDialogs& Dialogs() { return *Station->Charts().ChartDialogs(); }

    // The item of a command: a popup's (brought in line with the chart first), a menu's or a button's.
    QAction* Item(const QString& name)
    {
        // The popup is first brought in line with the chart, so its items are enabled or disabled
        // for the current state.
        TStationChartHost& host = Station->Charts();
        host.PopupMenuChartPopup();
        // The four popups are searched before the main window, so a name present in both resolves
        // to the popup's item.
        for (QMenu* menu : {host.PopupMenuChart(), host.PopupMenuSeries(), host.PopupMenuObject(), host.PopupMenuVolume()})
            if (auto* a = menu->findChild<QAction*>(name))
                return a;
        return Station->findChild<QAction*>(name);
    }
    // Every shown top-level window but the main window.
    QList<QWidget*> Shown() const
    {
        // Menus are excluded because an open popup is itself a top-level widget.
        QList<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != Station.get() && !qobject_cast<QMenu*>(w))
                shown << w;
        return shown;
    }
    void CloseShown()
    {
        // Dialogs are rejected rather than hidden, so they end as a user's Cancel would.
        for (QWidget* w : Shown()) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->hide();
        }
        QApplication::processEvents();
    }
    // Back to a plain candle chart of one hour with no tool armed.
    void Reset()
    {
        // Windows close first, then any line study or placing in progress ends and the armed modes
        // are cleared, then the period and the style go back.
        CloseShown();
        C().EndLineStudy();
        C().EndPlacing();
        Chart->DrawingCode = -1;
        Chart->MouseMode = 1000;
        Chart->HorLineArmed = false;
        Chart->Busy = false;
        Chart->ZoomArmed = false;
        // The period is only set again when it differs, since each change reloads the history.
        if (Chart->Period != itH1) {
            Chart->SetPeriod(itH1);
            EXPECT_TRUE(WaitComplete());
        }
        if (Chart->PriceStyle != psCandle)
            Chart->SetPriceStyle(psCandle);
        // The wait also covers a reload started by a command in the previous row.
        EXPECT_TRUE(WaitComplete());
        Activate();
    }
    // What a command may change, written out to compare.
    QStringList Fingerprint()
    {
        // Everything is written as text, so two equal lists mean no observed change; the counts of
        // Questions, Documents and Ran, the printed file and the pictures folder also catch
        // commands whose effect is a dialog or a file.
        QStringList f;
        f << QString::number(Chart->Period) << QString::number(Chart->PriceStyle) << QString::number(Chart->ShowVolume)
          << QString::number(Chart->ShowDarvas) << QString::number(Chart->CrossHair) << QString::number(Chart->Freeze)
          << QString::number(Chart->ZoomArmed) << QString::number(Chart->DrawingCode) << QString::number(Chart->MouseMode)
          << QString::number(Chart->HorLineArmed) << QString::number(Chart->LoadState)
          << QString::number(C().DrawingStudyType()) << QString::number(C().PlacingType())
          << QString::number(Chart->StudyDB->Count()) << QString::number(C().Objects().size())
          << QString::number(C().FirstVisibleRecord()) << QString::number(C().LastVisibleRecord())
          << QString::number(Chart->IndicatorManager->Last) << QString::number(Chart->StudyDB->Captured.Key.size())
          << QString::number(Questions.size()) << QString::number(Documents.size()) << QString::number(Ran.size())
          << QString::number(QFileInfo::exists(Home.File("printed.pdf")))
          << QString::number(QDir(Home.File("pictures")).entryList(QDir::Files).size());
        // Each shown window adds its object name and class, so opening or closing a window changes
        // the list.
        for (QWidget* w : Shown())
            f << w->objectName() + QStringLiteral("|") + w->metaObject()->className();
        return f;
    }
    // A study, a horizontal line and a buy mark on the chart; the line's key.
    AnsiString Objects()
    {
        // The trend line runs from the low of the bar at 20 to the high of the bar at 60.
        TStockStudy* trend = Chart->StudyDB->AddStudy(stTrendLine, Chart->StudyDB->NewKey("Study ", 1000000), "EURUSD.close");
        trend->StartDate = C().GetJDate(20);
        trend->EndDate = C().GetJDate(60);
        trend->StartValue = C().Value("EURUSD.low", 20);
        trend->EndValue = C().Value("EURUSD.high", 60);
        trend->Draw();
        // The horizontal line is added after the trend line, so it is last among the studies.
        Chart->StudyDB->AddHorLine("EURUSD.close", 5, C().Value("EURUSD.close", 40))->Draw();
        // Callers select or click this key for Copy, Delete Object and the object menu.
        return trend->Key;
    }

    // Set in SetUp; every test and helper acts on this chart.
    TGraphForm* Chart = nullptr;
    // Filled by the hooks of SetUp and compared by size in Fingerprint and the checks.
    QStringList Questions, Documents, Filters, Ran;
};

} // namespace

// Runs each command named in the table from its item and checks the effect that command should
// have.
TEST_F(ChartCommands, EveryCommandRunsFromItsItemOnTheActiveChart)
{
    TGraphForm& c = *Chart;
    // The trend line and horizontal line exist before any row, so the object commands have
    // something to act on.
    const AnsiString line = Objects();
    const int lines = Chart->StudyDB->Count();
    TChartDialogs& d = Dialogs();
    TStationChartHost& host = Station->Charts();
    // Each helper below is a factory: called before the trigger, it may record the state before,
    // and it returns the check run after it.
    auto shown = [](QWidget* w) { return [w] { EXPECT_TRUE(w && w->isVisible()); }; };
    // The member's value is captured when the factory runs, before the trigger, and the check
    // expects it to differ afterwards.
    auto flips = [&c](bool TGraphForm::*member) {
        const bool before = c.*member;
        return [&c, member, before] { EXPECT_NE(c.*member, before); };
    };
    // The period is checked, then the chart goes back to the hour and reloads when the history is
    // not complete.
    auto period = [&c, this](int p) {
        return [&c, this, p] {
            EXPECT_EQ(c.Period, p);
            // The broker's history of some periods is too short to be shown: back to the hour afresh.
            c.SetPeriod(itH1);
            if (!c.ChartData.IsComplete())
                c.Reload();
            EXPECT_TRUE(WaitComplete());
        };
    };
    auto style = [&c](int s) { return [&c, s] { EXPECT_EQ(c.PriceStyle, s); }; };
    auto study = [&c](int t) {
        return [&c, t] {
            EXPECT_EQ(c.Chart().DrawingStudyType(), t);
            EXPECT_EQ(c.DrawingCode, t);
        };
    };
    auto symbol = [&c](int t) {
        return [&c, t] {
            EXPECT_EQ(c.Chart().PlacingType(), otSymbolObject);
            EXPECT_EQ(c.MouseMode, 100 + t);
        };
    };
    auto text = [&c] { return [&c] { EXPECT_EQ(c.Chart().PlacingType(), otTextObject); }; };
    auto horLine = [&c] { return [&c] { EXPECT_TRUE(c.HorLineArmed); }; };
    // The symbol adder must be shown in the given mode.
    auto adder = [&d](unsigned char mode) {
        return [&d, mode] {
            EXPECT_TRUE(d.SymbolAdder->isVisible());
            EXPECT_EQ(d.SymbolAdder->Mode, mode);
        };
    };
    // Exactly one more dialog must have run, and it must be the named one.
    auto ran = [this](const char* dialog) {
        const int before = static_cast<int>(Ran.size());
        return [this, before, dialog] {
            ASSERT_EQ(static_cast<int>(Ran.size()), before + 1);
            EXPECT_EQ(Ran.back(), QString::fromLatin1(dialog));
        };
    };
    // All studies must be gone, and the last question must be the delete-all confirmation, which
    // the hook answered Yes.
    auto eraseAll = [this] {
        return [this] {
            EXPECT_EQ(Chart->StudyDB->Count(), 0);
            ASSERT_FALSE(Questions.isEmpty());
            EXPECT_EQ(Questions.back(), "Are you sure you want to delete all chart studies?");
        };
    };

    // Each row pairs an item's object name with its factory; the menu, popup and toolbar items of
    // one command share a check.
    const std::vector<std::pair<const char*, std::function<std::function<void()>()>>> rows = {
        {"Minute1", [&] { return period(0); }}, {"N5Minutes1", [&] { return period(1); }},
        {"N15minute1", [&] { return period(2); }}, {"N30minute1", [&] { return period(3); }},
        {"Hour1", [&] { return period(4); }}, {"N4hour1", [&] { return period(5); }},
        {"day1", [&] { return period(6); }}, {"week1", [&] { return period(7); }},
        {"month1", [&] { return period(8); }},
        {"N5Minutes2", [&] { return period(1); }}, {"N1Day2", [&] { return period(6); }},
        {"Reload1", [&] { return [&c, this] { EXPECT_EQ(c.LoadState, 1); EXPECT_TRUE(WaitComplete()); }; }},
        {"AddChart1", [&] { return adder(TGraphSymbolAdderForm::mdAdd); }},
        {"ChangeSymbol1", [&] { return adder(TGraphSymbolAdderForm::mdReplace); }},
        {"CopyChart1", [&] { return adder(TGraphSymbolAdderForm::mdCopy); }},
        {"Bar1", [&] { return style(psBar); }}, {"Candle1", [&] { c.SetPriceStyle(psLine); return style(psCandle); }},
        {"Line1", [&] { return style(psLine); }}, {"PointandFigure1", [&] { return style(psPointFigure); }},
        {"Renko1", [&] { return style(psRenko); }}, {"Kagi1", [&] { return style(psKagi); }},
        {"ThreeLineBreak1", [&] { return style(psThreeLineBreak); }}, {"EquiVolume1", [&] { return style(psEquiVolume); }},
        {"EquiVolumeShadow1", [&] { return style(psEquiVolumeShadow); }},
        {"CandleVolume1", [&] { return style(psCandleVolume); }},
        {"ToolButton56", [&] { return style(psBar); }}, {"ToolButton58", [&] { return style(psLine); }},
        {"ToolButton57", [&] { c.SetPriceStyle(psBar); return style(psCandle); }},
        {"DarvasBoxes1", [&] { return flips(&TGraphForm::ShowDarvas); }},
        {"ShowVolume1", [&] { return flips(&TGraphForm::ShowVolume); }},
        {"HideVolume1", [&] { return flips(&TGraphForm::ShowVolume); }},
        {"CrossHair1", [&] { return flips(&TGraphForm::CrossHair); }},
        {"ToolButton36", [&] { return flips(&TGraphForm::CrossHair); }},
        {"ActFreez", [&] { return flips(&TGraphForm::Freeze); }},
        {"Indicators1", [&] { return ran("IndicatorForm"); }}, {"ToolButton64", [&] { return ran("IndicatorForm"); }},
        {"Properties4", [&] {
             // Properties on a series needs a clicked indicator key, so the first indicator's key
             // is set before the trigger.
             c.ClickedKey = c.IndicatorManager->Items[0].Key;
             return ran("EditIndicatorForm");
         }},
        {"DeleteSeries1", [&] {
             c.ClickedKey = c.IndicatorManager->Items[0].Key;
             c.ClickedType = okIndicatorSeries;
             return [&c] { EXPECT_EQ(c.IndicatorManager->Last, -1); };
         }},
        {"TrendLine2", [&] { return study(stTrendLine); }}, {"TrendLine1", [&] { return study(stTrendLine); }},
        {"ToolButton17", [&] { return study(stTrendLine); }},
        {"Ellipse2", [&] { return study(0); }}, {"Elipse1", [&] { return study(0); }}, {"ToolButton21", [&] { return study(0); }},
        {"Rectangle2", [&] { return study(1); }}, {"Rectangle1", [&] { return study(1); }}, {"ToolButton23", [&] { return study(1); }},
        {"SpeedLines2", [&] { return study(3); }}, {"SpeedLines1", [&] { return study(3); }}, {"ToolButton24", [&] { return study(3); }},
        {"GannFan2", [&] { return study(4); }}, {"GannFan1", [&] { return study(4); }}, {"ToolButton25", [&] { return study(4); }},
        {"FibonacciArcs2", [&] { return study(5); }}, {"FibonacciArcs1", [&] { return study(5); }},
        {"ToolButton26", [&] { return study(5); }},
        {"FibonacciFan2", [&] { return study(6); }}, {"FibonacciFan1", [&] { return study(6); }},
        {"ToolButton27", [&] { return study(6); }},
        {"FibonacciRetracements2", [&] { return study(7); }}, {"FibonacciRetracements1", [&] { return study(7); }},
        {"ToolButton7", [&] { return study(7); }},
        {"FibonacciTimeZone2", [&] { return study(8); }}, {"FibonacciTimeZone1", [&] { return study(8); }},
        {"ToolButton18", [&] { return study(8); }},
        {"TironeLevels2", [&] { return study(9); }}, {"TironeLevels1", [&] { return study(9); }},
        {"ToolButton29", [&] { return study(9); }},
        {"QuadrantLines2", [&] { return study(10); }}, {"QuadrantLines1", [&] { return study(10); }},
        {"ToolButton30", [&] { return study(10); }},
        {"RaffRegression2", [&] { return study(11); }}, {"RaffRegression1", [&] { return study(11); }},
        {"ToolButton31", [&] { return study(11); }},
        {"ErrorChannel2", [&] { return study(12); }}, {"ErrorChannel1", [&] { return study(12); }},
        {"ToolButton32", [&] { return study(12); }},
        {"HorizontallinesManager1", [&] { return [&c] { EXPECT_TRUE(c.HorLineManager()->isVisible()); }; }},
        {"AddHorizontalLine1", horLine}, {"HorizontalLine1", horLine}, {"ToolButton19", horLine},
        {"BuySymbol1", [&] { return symbol(1); }}, {"Buy1", [&] { return symbol(1); }}, {"ToolButton33", [&] { return symbol(1); }},
        {"SellSymbol1", [&] { return symbol(2); }}, {"Sell1", [&] { return symbol(2); }}, {"ToolButton34", [&] { return symbol(2); }},
        {"ExitSymbol1", [&] { return symbol(3); }}, {"Exit2", [&] { return symbol(3); }},
        {"ExitLongSymbol1", [&] { return symbol(5); }}, {"ExitLong1", [&] { return symbol(5); }},
        {"ExitShortSymbol1", [&] { return symbol(6); }}, {"ExitShort1", [&] { return symbol(6); }},
        {"SignalSymbol1", [&] { return symbol(7); }}, {"Signal1", [&] { return symbol(7); }},
        {"AddTextObject2", text}, {"AddTextObject1", text}, {"ToolButton20", text},
        {"ExportBMP1", [&] {
             return [this] {
                 ASSERT_FALSE(Filters.isEmpty());
                 EXPECT_EQ(Filters.back(), "Bitmaps(*.bmp)");
                 const QImage picture(Home.File("pictures/eurusd.bmp"));
                 EXPECT_FALSE(picture.isNull());
                 EXPECT_EQ(picture.size(), Chart->ChartWidget()->size());
             };
         }},
        {"ExportHTML1", [&] {
             return [this] {
                 ASSERT_FALSE(Documents.isEmpty());
                 EXPECT_EQ(Documents.back(), Home.File("ChartData.html"));
                 EXPECT_TRUE(QFileInfo(Home.File("ChartData.html")).size() > 0);
             };
         }},
        {"Print1", [&] { return [this] { EXPECT_GT(QFileInfo(Home.File("printed.pdf")).size(), 1000); }; }},
        {"TemplateManager2", [&] { return shown(host.TemplateManager()); }},
        {"TemplateManager3", [&] { return shown(host.TemplateManager()); }},
        {"ToolButton40", [&] { return shown(host.TemplateManager()); }},
        {"SaveTemplate2", [&] { return shown(host.TemplateSaver()); }},
        {"SaveTemplate3", [&] { return shown(host.TemplateSaver()); }},
        {"SettingsofDarvas1", [&] {
             // Shown while the boxes are.
             if (!c.ShowDarvas)
                 c.ToggleDarvasBoxes();
             return [&d] { EXPECT_TRUE(d.ExtraParam->isVisible()); };
         }},
        {"SettingsofStyle1", [&] {
             // Reset leaves candles, so the row switches to Renko before its style settings are
             // opened.
             c.SetPriceStyle(psRenko);
             return [&d] { EXPECT_TRUE(d.ExtraParam->isVisible()); };
         }},
        {"Settings3", [&] { return shown(d.Settings); }}, {"ToolButton5", [&] { return shown(d.Settings); }},
        {"Properties5", [&] {
             // The last study is the horizontal line added by Objects, so its properties open the
             // horizontal line dialog.
             c.ClickedKey = Chart->StudyDB->Items().back()->Key;
             c.ClickedType = otLineStudy;
             return [&c] { EXPECT_TRUE(c.HorLineDialog()->isVisible()); };
         }},
        {"Copy1", [&] {
             // Selects the trend line; Paste1 runs next and pastes this copy, so these two rows
             // must stay in this order.
             C().SelectedKey = line;
             C().SelectedType = otLineStudy;
             return [this, line] { EXPECT_EQ(Chart->StudyDB->Captured.Key, line); };
         }},
        {"Paste1", [&] {
             const int before = Chart->StudyDB->Count();
             return [this, before] { EXPECT_EQ(Chart->StudyDB->Count(), before + 1); };
         }},
        {"DeleteObject2", [&] {
             // After deletion the trend line must be gone from both the study list and the chart's
             // objects.
             c.ClickedKey = line;
             c.ClickedType = otLineStudy;
             return [this, line] {
                 EXPECT_EQ(Chart->StudyDB->Find(line), nullptr);
                 EXPECT_EQ(C().FindObject(otLineStudy, line), nullptr);
             };
         }},
        {"Deletealllineobjects1", [&] { Objects(); return eraseAll(); }},
        {"ToolButton39", [&] { Objects(); return eraseAll(); }},
        {"ToolButton35", [&] { return [&c] { EXPECT_TRUE(c.ZoomArmed); EXPECT_TRUE(c.Chart().ZoomArmed()); }; }},
        {"ToolButton41", [&] {
             // The view is saved, then narrowed by ten records; the button must bring back the
             // saved first visible record.
             c.SaveView();
             const int first = C().FirstVisibleRecord();
             c.SetVisibleCount(C().LastVisibleRecord() - first - 10);
             return [this, first] { EXPECT_EQ(C().FirstVisibleRecord(), first); };
         }},
        {"ToolButton4", [&] {
             // The visible span before the trigger; this button must widen it.
             const int count = C().LastVisibleRecord() - C().FirstVisibleRecord();
             return [this, count] { EXPECT_GT(C().LastVisibleRecord() - C().FirstVisibleRecord(), count); };
         }},
        {"ToolButton60", [&] {
             // The same span; this button must narrow it.
             const int count = C().LastVisibleRecord() - C().FirstVisibleRecord();
             return [this, count] { EXPECT_LT(C().LastVisibleRecord() - C().FirstVisibleRecord(), count); };
         }},
    };
    (void)lines;
    // Names run by the table, checked against the full list of chart commands at the end.
    std::set<QString> covered;
    for (const auto& [name, expect] : rows) {
        SCOPED_TRACE(name);
        covered.insert(QString::fromLatin1(name));
        // Every row starts from a plain hour candle chart with no tool armed and no window shown.
        Reset();
        // The factory runs before the trigger, so values it records are the state before the
        // command.
        const auto check = expect();
        QAction* item = Item(QString::fromLatin1(name));
        // A missing or disabled item stops the test at this row.
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QApplication::processEvents();
        check();
    }
    // Every command of the table has its row here (the period button through its drop-down's items).
    covered.insert(QStringLiteral("ToolButton54"));
    // Every chart command name must appear in the table, so a command added without a row fails
    // here.
    for (const QString& name : ChartCommandNames(true) + ChartCommandNames(false))
        EXPECT_TRUE(covered.count(name)) << name.toStdString();
}

TEST_F(ChartCommands, EveryEnabledChartItemChangesSomething)
{
    // Not const: the objects are remade whenever a command has removed them.
    AnsiString line = Objects();
    TStationChartHost& host = Station->Charts();
    // The items of the chart menus, popups and toolbars, submenus included.
    QList<QAction*> items;
    // Submenus are walked before their own action is added; ToolButton40Menu is not entered
    // through its parent but collected by name below.
    std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->menu() && a->menu()->objectName() != QLatin1String("ToolButton40Menu"))
                collect(a->menu()->actions());
            items << a;
        }
    };
    // The popup is brought in line with the chart before its items are collected.
    host.PopupMenuChartPopup();
    for (QMenu* menu : {host.PopupMenuChart(), host.PopupMenuSeries(), host.PopupMenuObject(), host.PopupMenuVolume()})
        collect(menu->actions());
    for (const char* name : {"Drawing1", "ToolButton54Menu", "ToolButton40Menu"})
        if (auto* menu = Station->findChild<QMenu*>(QString::fromLatin1(name)))
            collect(menu->actions());
    // The hidden drawing and analysis toolbars get their buttons at their first show.
    for (const char* toggle : {"TBVisibilityToggleItem4", "TBVisibilityToggleItem5"})
        Station->Command(toggle)->trigger();
    // Toolbars that do not exist are skipped.
    for (const char* name : {"TBToolbar4", "TBToolbar5", "TBToolbar6"})
        if (auto* bar = Station->findChild<QToolBar*>(QString::fromLatin1(name)))
            collect(bar->actions());
    // Choosing the period or style the chart already has changes nothing, by design.
    const QStringList current = {"Hour1", "N1Hour2", "Candle1", "ToolButton57"};
    // Each object name is tried once, however many menus or toolbars hold it.
    std::set<QString> walked;
    int tried = 0;
    for (QAction* a : items) {
        const QString name = a->objectName();
        // Separators, submenu holders, unnamed items, widget actions, the current period and
        // style, and names already walked are skipped; thanks to short-circuiting, only names that
        // reach the last test are marked as walked.
        if (a->isSeparator() || a->menu() || name.isEmpty() || qobject_cast<QWidgetAction*>(a) ||
            current.contains(name) || !walked.insert(name).second)
            continue;
        // Every item starts from the plain chart, whatever the previous item changed.
        Reset();
        // The indicator is restored when an earlier item deleted it.
        if (Chart->IndicatorManager->Last < 0) {
            Chart->SetIndicatorBlock(VidyaBlock());
            ASSERT_EQ(Chart->IndicatorManager->Last, 0);
        }
        // The studies are cleared and made again when the trend line is gone or fewer than two
        // studies remain.
        if (!Chart->StudyDB->Find(line) || Chart->StudyDB->Count() < 2) {
            Chart->StudyDB->Clear();
            line = Objects();
        }
        // What the item acts on: the series menu an indicator, the object menu the horizontal line (Copy
        // the selected trend line, Paste the one copied), the zoom reset a view that changed since.
        C().SelectedKey = line;
        C().SelectedType = otLineStudy;
        // The captured study is emptied, so only Paste1 has a copied line to paste.
        Chart->StudyDB->Captured = TStockStudy(&C());
        if (name == QLatin1String("Paste1"))
            Chart->StudyDB->Capture(line);
        const bool series = name == QLatin1String("Properties4") || name == QLatin1String("DeleteSeries1");
        // Series items act on the first indicator; all others on the last study, the horizontal
        // line.
        Chart->ClickedKey = series ? Chart->IndicatorManager->Items[0].Key : Chart->StudyDB->Items().back()->Key;
        Chart->ClickedType = series ? okIndicatorSeries : otLineStudy;
        // The zoom reset gets a view that changed since it was saved, or it would change nothing.
        if (name == QLatin1String("ToolButton41")) {
            Chart->SaveView();
            Chart->SetVisibleCount(C().LastVisibleRecord() - C().FirstVisibleRecord() - 10);
        }
        // The popup is brought in line with the prepared state before the item is checked for
        // being enabled and visible.
        host.PopupMenuChartPopup();
        if (!a->isEnabled() || !a->isVisible())
            continue;
        SCOPED_TRACE(name.toStdString());
        // The item counts only when the fingerprint after its trigger differs from the one before.
        const QStringList before = Fingerprint();
        a->trigger();
        QApplication::processEvents();
        EXPECT_NE(Fingerprint(), before);
        ++tried;
    }
    // More than 100 items must have been tried, so a wholesale disabling of items fails.
    EXPECT_GT(tried, 100);
}

// The popup captions of a run, by item.
std::map<QString, QString> PopupCaptions(TStationChartHost& host)
{
    // Maps the object name of every action and submenu under the four popups to its caption; a
    // later entry with the same name overwrites an earlier one.
    host.PopupMenuChartPopup();
    std::map<QString, QString> captions;
    for (QMenu* menu : {host.PopupMenuChart(), host.PopupMenuSeries(), host.PopupMenuObject(), host.PopupMenuVolume()}) {
        for (QAction* a : menu->findChildren<QAction*>())
            captions[a->objectName()] = a->text();
        for (QMenu* m : menu->findChildren<QMenu*>())
            captions[m->objectName()] = m->title();
    }
    return captions;
}

class ChartCommandsRussian : public ChartCommands
{
protected:
    // Set in the constructor, so the language is in place before SetUp opens the station.
    ChartCommandsRussian() { Language = 1; }
};

TEST_F(ChartCommandsRussian, PopupCaptionsComeFromTheTextTable)
{
    // The captions are read in the language set for this fixture.
    auto captions = PopupCaptions(Station->Charts());
    const std::pair<const char*, const char*> russian[] = {
        {"Reload1", "Перезагрузить"}, {"PriceStyle1", "Стиль цены"}, {"DarvasBoxes1", "Ящики Дарваса"},
        {"ShowVolume1", "Показать объем"}, {"Export1", "Экспорт"}, {"Print1", "Печать"}, {"Period1", "Период"},
        {"month1", "Месяц"}, {"AddSymbolObject1", "Символьные объекты"}, {"HideVolume1", "Скрыть объем"},
        {"DeleteObject2", "Удалить объект"}, {"DeleteSeries1", "Удалить серию"}, {"Copy1", "Копировать"},
        {"Paste1", "Вставить"},
    };
    // operator[] yields an empty caption for a name not found, so a missing item fails the
    // comparison.
    for (const auto& [name, text] : russian)
        EXPECT_EQ(captions[QString::fromLatin1(name)], QString::fromUtf8(text)) << name;
    // Nothing of the menus is left without a caption.
    for (const auto& [name, text] : captions) {
        // Entries with no object name are not checked.
        if (!name.isEmpty()) {
            EXPECT_FALSE(text.isEmpty()) << name.toStdString();
        }
    }
}

TEST_F(ChartCommands, PopupCaptionsComeFromTheTextTable)
{
    TStationChartHost& host = Station->Charts();
    host.PopupMenuChartPopup();
    QMenu* popup = host.PopupMenuChart();
    // Looks for an action first, then a submenu, in each popup in turn; the empty string stands
    // for a name not found.
    auto caption = [&](const char* name) {
        for (QMenu* menu : {popup, host.PopupMenuSeries(), host.PopupMenuObject(), host.PopupMenuVolume()}) {
            if (auto* a = menu->findChild<QAction*>(QString::fromLatin1(name)))
                return a->text();
            if (auto* m = menu->findChild<QMenu*>(QString::fromLatin1(name)))
                return m->title();
        }
        return QString();
    };
    const std::pair<const char*, const char*> english[] = {
        {"Reload1", "Reload"}, {"PriceStyle1", "Price Style"}, {"DarvasBoxes1", "Darvas Boxes"},
        {"ShowVolume1", "Show Volume"}, {"Export1", "Export"}, {"Print1", "Print"}, {"Period1", "Period"},
        {"Minute1", "Minute"}, {"month1", "Month"}, {"AddSymbolObject1", "Symbol Objects"}, {"HideVolume1", "Hide Volume"},
        {"DeleteObject2", "Delete Object"}, {"DeleteSeries1", "Delete Series"}, {"Copy1", "Copy"}, {"Paste1", "Paste"},
    };
    // Each English caption must match the text of its item or the title of its submenu.
    for (const auto& [name, text] : english)
        EXPECT_EQ(caption(name), QString::fromUtf8(text)) << name;
}
