// The chart commands of the main window, one row each: the items of the chart popup and of the series,
// object and volume menus, and the chart menu items and toolbar buttons. Every one acts on the active
// chart window; the menus are laid out from a table of their own.
#include "charts/ChartControl.h"
#include "charts/GraphForm.h"
#include "mainwindow/StationChartHost.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace {

using H = TStationChartHost;
using G = TGraphForm;

// Where a command's item is: a main-window command (menu item or toolbar button, caption from the
// main window's tables) or an item of one of the chart's popup menus (caption from its slot).
enum TWhere
{
    // Bound to a station command by InstallChartCommands; its handler receives the tag that the
    // station passes in.
    wMain,
    // Built into a QMenu by BuildPopups; when triggered, the row's own Tag is passed.
    wPopup,
};

// One row serves both wiring paths: InstallChartCommands reads the wMain rows, BuildPopups reads
// the wPopup rows named in PopupLayout, and PopupMenuChartPopup reads the rows again to set checks
// and enabled states.
struct TChartCommand
{
    const char* Name;
    TWhere Where;
    int Slot;  // the popup item's caption; -1 a fixed name ("BMP", "HTML")
    int Tag;   // the popup item's tag (main-window items have their own)
    // A plain function pointer, so captureless lambdas convert to it, and PopupMenuChartPopup can
    // spot period and style rows by comparing it with Period and Style.
    void (*Run)(H& host, G& chart, int tag);
    bool Checkable = false;
    // Rows marked Drawing do nothing when IndicatorsGranted is false, and their popup items are
    // disabled while the menu is refreshed.
    bool Drawing = false; // needs the Indicators service
};

// The tag is cast straight to the period type; the popup rows carry 0 to 8, Minute1 through
// month1.
void Period(H&, G& c, int tag) { c.SetPeriod(static_cast<TIntervType>(tag)); }
void Style(H&, G& c, int tag) { c.SetPriceStyle(static_cast<unsigned char>(tag)); }
void Study(H&, G& c, int tag) { c.AddLineStudy(tag); }
// Popup symbol items pass their row Tag unchanged to AddSymbolObjectCommand.
void Symbol(H&, G& c, int tag) { c.AddSymbolObjectCommand(tag); }
// Expects tags offset by 100: a tag of 101 adds symbol object 1.
void SymbolOfMenu(H&, G& c, int tag) { c.AddSymbolObject(tag - 100); }
void HorLine(H&, G& c, int) { c.BeginAddHorLine(); }
void PlaceText(H&, G& c, int) { c.AddTextObject(); }
void Volume(H&, G& c, int) { c.ToggleVolume(); }
void Cross(H&, G& c, int) { c.ToggleCrossHair(); }
void Settings(H&, G& c, int) { c.ShowSettings(); }
// Checks the grant itself, because its rows are not marked Drawing and so the callers' grant check
// does not cover them.
void Indicators(H& h, G& c, int)
{
    if (h.IndicatorsGranted())
        c.ShowIndicators();
}
// The template commands go through the host, not the chart; Saver passes an empty second argument.
void Manager(H& h, G& c, int) { h.ShowTemplateManager(c); }
void Saver(H& h, G& c, int) { h.ShowTemplateSaver(c, {}); }
void EraseAll(H& h, G& c, int) { h.AskDeleteAllLineObjects(c); }

// BuildPopups needs a row here for every item name in PopupLayout that is not a separator or a
// submenu. FindCommand returns the first row that has a given name.
const TChartCommand Commands[] = {
    // The chart popup
    {"Minute1", wPopup, 529, 0, Period, true}, {"N5Minutes1", wPopup, 530, 1, Period, true},
    {"N15minute1", wPopup, 531, 2, Period, true}, {"N30minute1", wPopup, 532, 3, Period, true},
    {"Hour1", wPopup, 533, 4, Period, true}, {"N4hour1", wPopup, 534, 5, Period, true},
    {"day1", wPopup, 535, 6, Period, true}, {"week1", wPopup, 536, 7, Period, true},
    {"month1", wPopup, 537, 8, Period, true},
    {"Reload1", wPopup, 249, 0, [](H&, G& c, int) { c.Reload(); }},
    {"AddChart1", wPopup, 260, 0, [](H&, G& c, int) { c.AddChart(); }},
    {"ChangeSymbol1", wPopup, 261, 0, [](H&, G& c, int) { c.ChangeSymbol(); }},
    {"CopyChart1", wPopup, 262, 0, [](H&, G& c, int) { c.CopyChart(); }},
    {"Bar1", wPopup, 222, psBar, Style, true}, {"Candle1", wPopup, 223, psCandle, Style, true},
    {"Line1", wPopup, 224, psLine, Style, true}, {"PointandFigure1", wPopup, 225, psPointFigure, Style, true},
    {"Renko1", wPopup, 226, psRenko, Style, true}, {"Kagi1", wPopup, 227, psKagi, Style, true},
    {"ThreeLineBreak1", wPopup, 228, psThreeLineBreak, Style, true},
    {"EquiVolume1", wPopup, 230, psEquiVolume, Style, true},
    {"EquiVolumeShadow1", wPopup, 231, psEquiVolumeShadow, Style, true},
    {"CandleVolume1", wPopup, 233, psCandleVolume, Style, true},
    {"DarvasBoxes1", wPopup, 264, 0, [](H&, G& c, int) { c.ToggleDarvasBoxes(); }, true},
    {"ShowVolume1", wPopup, 265, 0, Volume, true},
    {"CrossHair1", wPopup, 259, 0, Cross, true},
    {"Indicators1", wPopup, 250, 0, Indicators},
    {"TrendLine2", wPopup, 276, 2, Study, false, true},
    {"HorizontallinesManager1", wPopup, 410, 0, [](H&, G& c, int) { c.ShowHorLineManager(); }, false, true},
    {"AddHorizontalLine1", wPopup, 267, 0, HorLine, false, true},
    {"Ellipse2", wPopup, 279, 0, Study, false, true}, {"Rectangle2", wPopup, 280, 1, Study, false, true},
    {"SpeedLines2", wPopup, 281, 3, Study, false, true}, {"GannFan2", wPopup, 282, 4, Study, false, true},
    {"FibonacciArcs2", wPopup, 283, 5, Study, false, true}, {"FibonacciFan2", wPopup, 284, 6, Study, false, true},
    {"FibonacciRetracements2", wPopup, 285, 7, Study, false, true},
    {"FibonacciTimeZone2", wPopup, 286, 8, Study, false, true},
    {"TironeLevels2", wPopup, 287, 9, Study, false, true}, {"QuadrantLines2", wPopup, 288, 10, Study, false, true},
    {"RaffRegression2", wPopup, 289, 11, Study, false, true},
    {"ErrorChannel2", wPopup, 290, 12, Study, false, true},
    {"BuySymbol1", wPopup, 292, 1, Symbol, false, true}, {"SellSymbol1", wPopup, 293, 2, Symbol, false, true},
    {"ExitSymbol1", wPopup, 294, 3, Symbol, false, true}, {"ExitLongSymbol1", wPopup, 295, 5, Symbol, false, true},
    {"ExitShortSymbol1", wPopup, 296, 6, Symbol, false, true},
    {"SignalSymbol1", wPopup, 297, 7, Symbol, false, true},
    {"AddTextObject2", wPopup, 268, 0, PlaceText, false, true},
    {"ExportBMP1", wPopup, -1, 0, [](H& h, G& c, int) { h.ExportBitmap(c); }},
    {"ExportHTML1", wPopup, -1, 0, [](H&, G& c, int) { c.ExportHtml(); }},
    {"Print1", wPopup, 270, 0, [](H& h, G& c, int) { h.PrintChart(c); }},
    {"TemplateManager2", wPopup, 272, 0, Manager},
    {"SaveTemplate2", wPopup, 273, 0, Saver},
    {"SettingsofDarvas1", wPopup, 619, 0, [](H&, G& c, int) { c.ShowStyleSettings(true); }},
    {"SettingsofStyle1", wPopup, 620, 0, [](H&, G& c, int) { c.ShowStyleSettings(false); }},
    {"Settings3", wPopup, 12, 0, Settings},
    // The series, object and volume menus
    {"Properties4", wPopup, 12, 0, [](H&, G& c, int) { c.ShowIndicatorProperties(); }},
    {"DeleteSeries1", wPopup, 563, 0, [](H&, G& c, int) { c.DeleteSelectedSeries(); }},
    {"Properties5", wPopup, 12, 0, [](H&, G& c, int) { c.ShowHorLineProperties(); }},
    {"Copy1", wPopup, 93, 0, [](H&, G& c, int) { c.CopyObject(); }},
    {"Paste1", wPopup, 94, 0, [](H&, G& c, int) { c.PasteObject(); }},
    {"DeleteObject2", wPopup, 564, 0, [](H&, G& c, int) { c.DeleteObject(); }},
    {"HideVolume1", wPopup, 565, 0, Volume},
    // The "Drawing" menu and the studies toolbar (the tag is the item's)
    {"TrendLine1", wMain, -1, 0, Study, false, true}, {"Elipse1", wMain, -1, 0, Study, false, true},
    {"Rectangle1", wMain, -1, 0, Study, false, true}, {"SpeedLines1", wMain, -1, 0, Study, false, true},
    {"GannFan1", wMain, -1, 0, Study, false, true}, {"FibonacciArcs1", wMain, -1, 0, Study, false, true},
    {"FibonacciFan1", wMain, -1, 0, Study, false, true}, {"FibonacciRetracements1", wMain, -1, 0, Study, false, true},
    {"FibonacciTimeZone1", wMain, -1, 0, Study, false, true}, {"TironeLevels1", wMain, -1, 0, Study, false, true},
    {"QuadrantLines1", wMain, -1, 0, Study, false, true}, {"RaffRegression1", wMain, -1, 0, Study, false, true},
    {"ErrorChannel1", wMain, -1, 0, Study, false, true},
    {"ToolButton17", wMain, -1, 0, Study, false, true}, {"ToolButton21", wMain, -1, 0, Study, false, true},
    {"ToolButton23", wMain, -1, 0, Study, false, true}, {"ToolButton24", wMain, -1, 0, Study, false, true},
    {"ToolButton25", wMain, -1, 0, Study, false, true}, {"ToolButton26", wMain, -1, 0, Study, false, true},
    {"ToolButton27", wMain, -1, 0, Study, false, true}, {"ToolButton7", wMain, -1, 0, Study, false, true},
    {"ToolButton18", wMain, -1, 0, Study, false, true}, {"ToolButton29", wMain, -1, 0, Study, false, true},
    {"ToolButton30", wMain, -1, 0, Study, false, true}, {"ToolButton31", wMain, -1, 0, Study, false, true},
    {"ToolButton32", wMain, -1, 0, Study, false, true},
    {"HorizontalLine1", wMain, -1, 0, HorLine, false, true}, {"ToolButton19", wMain, -1, 0, HorLine, false, true},
    {"Buy1", wMain, -1, 0, SymbolOfMenu, false, true}, {"Sell1", wMain, -1, 0, SymbolOfMenu, false, true},
    {"Exit2", wMain, -1, 0, SymbolOfMenu, false, true}, {"ExitLong1", wMain, -1, 0, SymbolOfMenu, false, true},
    {"ExitShort1", wMain, -1, 0, SymbolOfMenu, false, true}, {"Signal1", wMain, -1, 0, SymbolOfMenu, false, true},
    {"ToolButton33", wMain, -1, 0, SymbolOfMenu, false, true}, {"ToolButton34", wMain, -1, 0, SymbolOfMenu, false, true},
    {"AddTextObject1", wMain, -1, 0, PlaceText, false, true}, {"ToolButton20", wMain, -1, 0, PlaceText, false, true},
    {"Deletealllineobjects1", wMain, -1, 0, EraseAll}, {"ToolButton39", wMain, -1, 0, EraseAll},
    // The chart toolbar and the template menu
    {"ToolButton54", wMain, -1, 0, Period},
    {"ToolButton56", wMain, -1, 0, Style}, {"ToolButton57", wMain, -1, 0, Style}, {"ToolButton58", wMain, -1, 0, Style},
    {"ToolButton36", wMain, -1, 0, Cross},
    {"ToolButton35", wMain, -1, 0, [](H& h, G& c, int) { h.ArmZoom(c); }},
    {"ToolButton41", wMain, -1, 0, [](H&, G& c, int) { c.RestoreView(); }},
    {"ToolButton64", wMain, -1, 0, Indicators},
    {"ToolButton5", wMain, -1, 0, Settings},
    {"ToolButton40", wMain, -1, 0, Manager},
    {"TemplateManager3", wMain, -1, 0, Manager},
    {"SaveTemplate3", wMain, -1, 0, Saver},
    {"ActFreez", wMain, -1, 0, [](H& h, G& c, int) { h.ToggleFreeze(c); }},
};

// The popup menus: (menu, item) in order; "-" a separator, "@name:slot" a submenu.
const std::pair<const char*, const char*> PopupLayout[] = {
    {"PopupMenuChart", "@Period1:248"},
    {"Period1", "Minute1"}, {"Period1", "N5Minutes1"}, {"Period1", "N15minute1"}, {"Period1", "N30minute1"},
    {"Period1", "Hour1"}, {"Period1", "N4hour1"}, {"Period1", "day1"}, {"Period1", "week1"}, {"Period1", "month1"},
    {"PopupMenuChart", "Reload1"}, {"PopupMenuChart", "AddChart1"}, {"PopupMenuChart", "ChangeSymbol1"},
    {"PopupMenuChart", "CopyChart1"}, {"PopupMenuChart", "-"},
    {"PopupMenuChart", "@PriceStyle1:263"},
    {"PriceStyle1", "Bar1"}, {"PriceStyle1", "Candle1"}, {"PriceStyle1", "Line1"}, {"PriceStyle1", "PointandFigure1"},
    {"PriceStyle1", "Renko1"}, {"PriceStyle1", "Kagi1"}, {"PriceStyle1", "ThreeLineBreak1"},
    {"PriceStyle1", "EquiVolume1"}, {"PriceStyle1", "EquiVolumeShadow1"}, {"PriceStyle1", "CandleVolume1"},
    {"PopupMenuChart", "DarvasBoxes1"}, {"PopupMenuChart", "ShowVolume1"}, {"PopupMenuChart", "CrossHair1"},
    {"PopupMenuChart", "-"}, {"PopupMenuChart", "Indicators1"}, {"PopupMenuChart", "-"},
    {"PopupMenuChart", "TrendLine2"},
    {"PopupMenuChart", "@Horlines1:266"},
    {"Horlines1", "HorizontallinesManager1"}, {"Horlines1", "AddHorizontalLine1"},
    {"PopupMenuChart", "@Insert1:278"},
    {"Insert1", "Ellipse2"}, {"Insert1", "Rectangle2"}, {"Insert1", "SpeedLines2"}, {"Insert1", "GannFan2"},
    {"Insert1", "FibonacciArcs2"}, {"Insert1", "FibonacciFan2"}, {"Insert1", "FibonacciRetracements2"},
    {"Insert1", "FibonacciTimeZone2"}, {"Insert1", "TironeLevels2"}, {"Insert1", "QuadrantLines2"},
    {"Insert1", "RaffRegression2"}, {"Insert1", "ErrorChannel2"},
    {"PopupMenuChart", "@AddSymbolObject1:291"},
    {"AddSymbolObject1", "BuySymbol1"}, {"AddSymbolObject1", "SellSymbol1"}, {"AddSymbolObject1", "ExitSymbol1"},
    {"AddSymbolObject1", "ExitLongSymbol1"}, {"AddSymbolObject1", "ExitShortSymbol1"},
    {"AddSymbolObject1", "SignalSymbol1"},
    {"PopupMenuChart", "AddTextObject2"}, {"PopupMenuChart", "-"},
    {"PopupMenuChart", "@Export1:269"},
    {"Export1", "ExportBMP1"}, {"Export1", "ExportHTML1"},
    {"PopupMenuChart", "Print1"}, {"PopupMenuChart", "-"},
    {"PopupMenuChart", "@Templates1:271"},
    {"Templates1", "TemplateManager2"}, {"Templates1", "SaveTemplate2"}, {"Templates1", "-"},
    {"PopupMenuChart", "SettingsofDarvas1"}, {"PopupMenuChart", "SettingsofStyle1"}, {"PopupMenuChart", "Settings3"},
    {"mnuPopupSer", "Properties4"}, {"mnuPopupSer", "-"}, {"mnuPopupSer", "DeleteSeries1"},
    {"mnuPopupObj", "Properties5"}, {"mnuPopupObj", "-"}, {"mnuPopupObj", "Copy1"}, {"mnuPopupObj", "Paste1"},
    {"mnuPopupObj", "-"}, {"mnuPopupObj", "DeleteObject2"},
    {"mnuPopupVol", "HideVolume1"},
};

// A linear search by exact name over the whole table.
const TChartCommand* FindCommand(const QString& name)
{
    for (const TChartCommand& row : Commands)
        if (name == QLatin1String(row.Name))
            return &row;
    // No row has that name.
    return nullptr;
}

} // namespace

// With popup true it answers the popup rows' names, otherwise the main-window rows' names, in
// table order.
QStringList ChartCommandNames(bool popup)
{
    QStringList names;
    for (const TChartCommand& row : Commands)
        if ((row.Where == wPopup) == popup)
            names << QString::fromLatin1(row.Name);
    return names;
}

// Adds one station command handler for each wMain row. The handler uses the tag the station fires
// with, not the row's Tag, and it does nothing when there is no active chart or, for a Drawing
// row, when the Indicators grant is missing.
void TStationChartHost::InstallChartCommands()
{
    for (const TChartCommand& row : Commands) {
        if (row.Where != wMain)
            continue;
        // A pointer into the static table is captured, and that table lives for the whole run, so
        // the handler can outlive this loop.
        const TChartCommand* command = &row;
        FStation->SetCommandHandler(row.Name, [this, command](int tag) {
            if (ActiveGraphForm && (!command->Drawing || IndicatorsGranted()))
                command->Run(*this, *ActiveGraphForm, tag);
        });
    }
}

// Creates the four top menus first and then walks PopupLayout in order. Each submenu is entered
// into menus when its "@" line is reached, so its own items, which come later, can find it;
// menus.at throws std::out_of_range for a parent that is not yet known.
void TStationChartHost::BuildPopups()
{
    std::map<QString, QMenu*> menus;
    auto top = [this, &menus](const char* name) {
        // Parented to the station window, so Qt deletes these menus together with it.
        auto* menu = new QMenu(FStation);
        menu->setObjectName(QString::fromLatin1(name));
        menus[menu->objectName()] = menu;
        return menu;
    };
    FPopup = top("PopupMenuChart");
    FSeriesPopup = top("mnuPopupSer");
    FObjectPopup = top("mnuPopupObj");
    FVolumePopup = top("mnuPopupVol");
    for (const auto& [parent, item] : PopupLayout) {
        QMenu* menu = menus.at(QString::fromLatin1(parent));
        const QString entry = QString::fromLatin1(item);
        if (entry == QLatin1String("-")) {
            menu->addSeparator();
        } else if (entry.startsWith(QLatin1Char('@'))) {
            // For "@Period1:248", parts become "Period1" and "248": the submenu's object name and
            // the text slot of its caption.
            const QStringList parts = entry.mid(1).split(QLatin1Char(':'));
            QMenu* sub = menu->addMenu(Text(parts[1].toInt()));
            sub->setObjectName(parts[0]);
            // The submenu's action gets the name plus "Item", for example "Period1Item", so it is
            // never mistaken for the submenu itself in a findChild by name.
            sub->menuAction()->setObjectName(parts[0] + QStringLiteral("Item"));
            menus[parts[0]] = sub;
        } else {
            const TChartCommand* row = FindCommand(entry);
            // Only the two export rows reach this point with Slot -1; any -1 row other than
            // ExportBMP1 is captioned HTML.
            const QString caption = row->Slot >= 0 ? Text(row->Slot)
                                    : entry == QLatin1String("ExportBMP1") ? QStringLiteral("BMP")
                                                                           : QStringLiteral("HTML");
            QAction* a = menu->addAction(caption);
            // The object name is the row name, which PopupMenuChartPopup and ShowObjectPopup later
            // use to find the action.
            a->setObjectName(entry);
            a->setCheckable(row->Checkable);
            // Popup items always run with the row's Tag. They use the same active-chart and grant
            // checks as the main-window handlers, and they act on whichever chart is active at
            // trigger time.
            connect(a, &QAction::triggered, this, [this, row] {
                if (ActiveGraphForm && (!row->Drawing || IndicatorsGranted()))
                    row->Run(*this, *ActiveGraphForm, row->Tag);
            });
        }
    }
    // Set after the loop, because the actions exist only once the whole layout has been walked.
    FObjectPopup->findChild<QAction*>(QStringLiteral("Copy1"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    FObjectPopup->findChild<QAction*>(QStringLiteral("Paste1"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    // The keys belong to the chart control; the menu only shows them.
    for (const char* name : {"Copy1", "Paste1"})
        FObjectPopup->findChild<QAction*>(QString::fromLatin1(name))->setShortcutContext(Qt::WidgetShortcut);
}

// All four menus are built together on first use, so a non-null FPopup means the series, object
// and volume menus exist too.
QMenu* TStationChartHost::PopupMenuChart()
{
    if (!FPopup)
        BuildPopups();
    return FPopup;
}

// Calls PopupMenuChart only for its build on first use; the series menu is made in the same pass.
QMenu* TStationChartHost::PopupMenuSeries()
{
    PopupMenuChart();
    return FSeriesPopup;
}

QMenu* TStationChartHost::PopupMenuObject()
{
    PopupMenuChart();
    return FObjectPopup;
}

QMenu* TStationChartHost::PopupMenuVolume()
{
    PopupMenuChart();
    return FVolumePopup;
}

// Brings the chart popup's checks and enabled states in line with the active chart. The menus are
// built even with no active chart, and in that case they are left as they were.
void TStationChartHost::PopupMenuChartPopup()
{
    TGraphForm* chart = ActiveGraphForm;
    QMenu* menu = PopupMenuChart();
    if (!chart)
        return;
    auto find = [menu](const char* name) { return menu->findChild<QAction*>(QString::fromLatin1(name)); };
    for (const TChartCommand& row : Commands) {
        if (row.Where != wPopup)
            continue;
        // findChild searches recursively, so items inside submenus such as Period1 are found. Rows
        // that belong to the series, object and volume menus are not under this menu, come back
        // null and are skipped.
        QAction* a = find(row.Name);
        if (!a)
            continue;
        // The item is checked when its tag equals the chart's current value; with Period 4, only
        // Hour1 ends up checked.
        if (row.Run == Period)
            a->setChecked(row.Tag == chart->Period);
        if (row.Run == Style)
            a->setChecked(row.Tag == chart->PriceStyle);
        if (row.Drawing)
            a->setEnabled(IndicatorsGranted());
    }
    // Reload needs a live connection; the three toggles that follow mirror the chart's flags.
    find("Reload1")->setEnabled(Online());
    find("ShowVolume1")->setChecked(chart->ShowVolume);
    find("DarvasBoxes1")->setChecked(chart->ShowDarvas);
    find("CrossHair1")->setChecked(chart->CrossHair);
    find("Indicators1")->setEnabled(IndicatorsGranted());
    find("AddChart1")->setEnabled(chart->CanAddChart());
    const bool adder = chart->CanUseSymbolAdder();
    // Changing the symbol needs the symbol adder and exactly one symbol on the chart; copying
    // needs only the adder.
    find("ChangeSymbol1")->setEnabled(adder && chart->ChartData.GetSymbolCount() == 1);
    find("CopyChart1")->setEnabled(adder);
    // A template can be saved only from a chart that shows at most one symbol, so a chart with
    // none is allowed too.
    find("SaveTemplate2")->setEnabled(chart->ChartData.GetSymbolCount() <= 1);
    find("SettingsofDarvas1")->setVisible(chart->ShowDarvas);
    // The Darvas settings item appears only while boxes are shown, and the style settings item
    // only for a brick style of the chart control.
    find("SettingsofStyle1")->setVisible(IsBrickStyle(chart->Chart().PriceStyle));
    for (const char* name : {"SettingsofDarvas1", "SettingsofStyle1"})
        find(name)->setEnabled(chart->CanShowStyleSettings());
    find("Settings3")->setEnabled(chart->CanShowSettings());
    UpdateTemplateMenu(chart);
}

// Refreshes the menu against the active chart, not the chart passed in; the argument serves only
// as a null guard.
void TStationChartHost::ShowChartPopup(TGraphForm* chart, const QPoint& at)
{
    if (!chart)
        return;
    PopupMenuChartPopup();
    PopupMenuChart()->popup(at);
}

// The series and volume menus hold no state that needs refreshing, so they pop up as they were
// built.
void TStationChartHost::ShowSeriesPopup(TGraphForm* chart, const QPoint& at)
{
    if (chart)
        PopupMenuSeries()->popup(at);
}

void TStationChartHost::ShowVolumePopup(TGraphForm* chart, const QPoint& at)
{
    if (chart)
        PopupMenuVolume()->popup(at);
}

// copyPaste decides whether Copy1 and Paste1 are shown at all; the properties and delete items are
// always shown.
void TStationChartHost::ShowObjectPopup(TGraphForm* chart, const QPoint& at, bool copyPaste)
{
    if (!chart)
        return;
    QMenu* menu = PopupMenuObject();
    auto* copy = menu->findChild<QAction*>(QStringLiteral("Copy1"));
    auto* paste = menu->findChild<QAction*>(QStringLiteral("Paste1"));
    copy->setVisible(copyPaste);
    paste->setVisible(copyPaste);
    // Paste runs once a line was copied whose symbol the chart still shows.
    const AnsiString copied = chart->StudyDB->Captured.Series;
    // A negative panel index means this chart has no panel for the copied series.
    paste->setEnabled(!copied.isEmpty() && chart->Chart().GetPanelBySeriesName(copied) >= 0);
    menu->popup(at);
}

// With MessageBoxHook set, the question is asked through the hook and answered at once. Otherwise
// a message box is opened without blocking, and the deletion runs from its finished signal. In
// both cases a QPointer holds the chart, so a chart closed in the meantime is never touched.
void TStationChartHost::AskDeleteAllLineObjects(TGraphForm& chart)
{
    QPointer<TGraphForm> target = &chart;
    if (FStation->MessageBoxHook) {
        // The hook takes the text first and the title second, the reverse of the QMessageBox
        // constructor below.
        if (FStation->MessageBoxHook(Text(138), Text(84), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) ==
                QMessageBox::Yes &&
            target)
            target->DeleteAllLineObjects();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, Text(84), Text(138), QMessageBox::Yes | QMessageBox::No, FStation);
    box->setObjectName(QStringLiteral("DeleteAllLinesQuestion"));
    // open() does not block and nothing else keeps the box, so Qt deletes it once it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [target](int answer) {
        if (target && answer == QMessageBox::Yes)
            target->DeleteAllLineObjects();
    });
    box->open();
}

// Follows the same pattern: SaveFileNameHook returns the name directly, while otherwise a save
// dialog starting in the home path delivers it through fileSelected. An empty name saves nothing,
// and the chosen name passes through BitmapFileName before the chart writes the file.
void TStationChartHost::ExportBitmap(TGraphForm& chart)
{
    QPointer<TGraphForm> target = &chart;
    const auto save = [target](const QString& chosen) {
        if (target && !chosen.isEmpty())
            target->ExportBitmap(TGraphForm::BitmapFileName(chosen));
    };
    const QString filter = QStringLiteral("Bitmaps(*.bmp)");
    if (SaveFileNameHook) {
        save(SaveFileNameHook(filter));
        return;
    }
    auto* dialog = new QFileDialog(FStation, QString(), FStation->HomePath(), filter);
    dialog->setObjectName(QStringLiteral("SaveDialog1"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, save);
    dialog->open();
}

void TStationChartHost::PrintChart(TGraphForm& chart)
{
    QPointer<TGraphForm> target = &chart;
    // Shared so the printer outlives this call: the accepted handler keeps a copy of the pointer
    // for the dialog that does not block.
    auto printer = std::make_shared<QPrinter>();
    // The hook fills in the printer and answers whether to print; the chart prints only on true
    // and only if it still exists.
    if (PrintDialogHook) {
        if (PrintDialogHook(*printer) && target)
            target->PrintChart(*printer);
        return;
    }
    auto* dialog = new QPrintDialog(printer.get(), FStation);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, qOverload<>(&QDialog::accepted), this, [printer, target] {
        if (target)
            target->PrintChart(*printer);
    });
    dialog->open();
}

// Switches the chart control to user-defined zoom, marks the form as armed and saves its view,
// then announces the chart again as active with its current period and style.
void TStationChartHost::ArmZoom(TGraphForm& chart)
{
    chart.Chart().ZoomUserDefined();
    chart.ZoomArmed = true;
    chart.SaveView();
    SetActiveChart(&chart, chart.Period, chart.PriceStyle);
}

void TStationChartHost::ToggleFreeze(TGraphForm& chart)
{
    // Flips Freeze and then reports the chart to SetActiveChart with its own period and style, the
    // same way ArmZoom does.
    chart.Freeze = !chart.Freeze;
    SetActiveChart(&chart, chart.Period, chart.PriceStyle);
}
