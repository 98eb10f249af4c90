// The main window's commands and menu bar: the tables, the menus built from them, the rebuilt lists
// (chart submenus, "By Future", quote tables), the alternative market captions and the availability of
// commands whose window is not built.
#include "mainwindow/MainMenus.h"

#include "forms/WindowKind.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "platform/FontConfiguration.h"
#include "connection/Session.h"
#include "mainwindow/UserDesktop.h"
#include "market/QuoteManager.h"
#include "platform/CandleTime.h"
#include "platform/Codepage.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

namespace {

using Q = TQuoteStation;

} // namespace

// Each row holds the object name, the English caption, the caption slot, the hint slot, the
// shortcut, the window kind (-1 none), the tag handed to a registered handler, the member to run
// and the flags. The vector is a function-level static that is never changed, so the lambdas made
// in CreateMenus can keep pointers to its rows for the whole run; RunCommand tries a registered
// handler first, then the kind, then the member.
const std::vector<TCommandRow>& MainCommandRows()
{
    // Handlers of other parts are registered by name; a row without one (Run null, Kind -1) stays
    // disabled until then.
    static const std::vector<TCommandRow> rows = {
        // File
        {"Open1", "Open", 5, -1, "Ctrl+O", -1, 0, nullptr, cfNone},
        {"Close1", "Close", 102, -1, "", -1, 0, nullptr, cfNone},
        {"Save1", "Save", 6, -1, "Ctrl+S", -1, 0, nullptr, cfNone},
        {"SaveAs1", "Save As...", 7, -1, "", -1, 0, nullptr, cfNone},
        {"New1", "New", 14, -1, "", -1, 0, nullptr, cfNone},
        {"Connect", "Connect", 8, 9, "Ctrl+L", -1, 0, &Q::ConnectExecute, cfNone},
        {"FastConnect1", "Fast connect", -1, -1, "Ins", -1, 0, &Q::FastConnect1Click, cfHidden},
        {"ShowSysLog1", "System log", -1, -1, "Ctrl+Alt+L", wkSysLog, 0, nullptr, cfHidden},
        {"AutoLogin1", "Auto login", -1, -1, "", -1, 0, &Q::AutoLogin1Click, cfHidden},
        {"Disconnect", "Disconnect", 10, 11, "Ctrl+D", -1, 0, &Q::DisconnectExecute, cfDisabled},
        {"Settings1", "Settings", 12, -1, "", -1, 0, &Q::Settings1Click, cfNone},
        {"Exit1", "Exit", 13, -1, "", -1, 0, &Q::Exit1Click, cfNone},
        // Quotes and markets
        {"Quotes", "Quotes", 18, 19, "", -1, 0, &Q::CreateCloserSymbTable, cfNone},
        {"TableManagerOpen", "Table Manager", 428, 428, "", -1, 0, nullptr, cfNone},
        {"SetOrdFX", "Set Order", 30, 31, "", -1, 1, nullptr, cfDisabled},
        {"SetOrdCFD", "Set Order", 30, 32, "", -1, 2, nullptr, cfDisabled},
        {"SetOrdFUT", "Set Order", 30, 33, "", -1, 3, nullptr, cfDisabled},
        {"SetOrdOPT", "Set Order", -1, -1, "", -1, 5, nullptr, cfDisabled},
        {"SetAlarmCMP", "Set Alarm", 29, 29, "", -1, 0, nullptr, cfDisabled},
        {"SetAlarmFX", "Set Alarm", 29, 29, "", -1, 1, nullptr, cfDisabled},
        {"SetAlarmCFD", "Set Alarm", 29, 29, "", -1, 2, nullptr, cfDisabled},
        {"SetAlarmFUT", "Set Alarm", 29, 29, "", -1, 3, nullptr, cfDisabled},
        {"SetAlarmINF", "Set Alarm", 29, 29, "", -1, 4, nullptr, cfDisabled},
        {"Bysymbol1", "By Symbol", 26, -1, "", -1, 0, nullptr, cfNone},
        {"OptionTable1", "Option Table", 27, -1, "", wkActiveOptionTable, 0, nullptr, cfNone},
        // Trading
        {"SetOrder", "Set Order", 30, -1, "", -1, 0, nullptr, cfDisabled},
        {"ActiveOrd", "Active Orders", 34, 35, "", wkActiveOrders, 0, nullptr, cfDisabled},
        {"OpenPos", "Open Positions", 36, 37, "", wkOpenPositions, 0, nullptr, cfDisabled},
        {"OrdStat", "Orders' Statistics", 38, 39, "", wkOrderStats, 0, nullptr, cfDisabled},
        {"TradesStat", "Trades' Statistic", 40, 41, "", wkTrades, 0, nullptr, cfDisabled},
        {"BalanceStat", "Balance's Statistics", 42, 43, "", wkAccountOps, 0, nullptr, cfDisabled},
        {"TradeReport", "Trade Report", 497, 497, "", wkTradeReport, 0, nullptr, cfNone},
        // Drawing (the chart commands act on the active chart)
        {"TrendLine1", "Trend Line", 276, -1, "", -1, 2, nullptr, cfNone},
        {"HorizontalLine1", "Horizontal Line", 277, -1, "", -1, 200, nullptr, cfNone},
        {"Deletealllineobjects1", "Delete all line objects", 252, -1, "", -1, 0, nullptr, cfNone},
        {"Elipse1", "Ellipse", 279, -1, "", -1, 0, nullptr, cfNone},
        {"Rectangle1", "Rectangle", 280, -1, "", -1, 1, nullptr, cfNone},
        {"SpeedLines1", "Speed Lines", 281, -1, "", -1, 3, nullptr, cfNone},
        {"GannFan1", "Gann Fan", 282, -1, "", -1, 4, nullptr, cfNone},
        {"FibonacciArcs1", "Fibonacci Arcs", 283, -1, "", -1, 5, nullptr, cfNone},
        {"FibonacciFan1", "Fibonacci Fan", 284, -1, "", -1, 6, nullptr, cfNone},
        {"FibonacciRetracements1", "Fibonacci Retracements", 285, -1, "", -1, 7, nullptr, cfNone},
        {"FibonacciTimeZone1", "Fibonacci Time Zone", 286, -1, "", -1, 8, nullptr, cfNone},
        {"TironeLevels1", "Tirone Levels", 287, -1, "", -1, 9, nullptr, cfNone},
        {"QuadrantLines1", "Quadrant Lines", 288, -1, "", -1, 10, nullptr, cfNone},
        {"RaffRegression1", "Raff Regression", 289, -1, "", -1, 11, nullptr, cfNone},
        {"ErrorChannel1", "Error Channel", 290, -1, "", -1, 12, nullptr, cfNone},
        {"Buy1", "Buy", 292, -1, "", -1, 101, nullptr, cfNone},
        {"Sell1", "Sell", 293, -1, "", -1, 102, nullptr, cfNone},
        {"Exit2", "Exit", 294, -1, "", -1, 103, nullptr, cfNone},
        {"ExitLong1", "Exit Long", 295, -1, "", -1, 105, nullptr, cfNone},
        {"ExitShort1", "Exit Short", 296, -1, "", -1, 106, nullptr, cfNone},
        {"Signal1", "Signal", 297, -1, "", -1, 107, nullptr, cfNone},
        {"AddTextObject1", "Add Text Object", 298, -1, "", -1, 201, nullptr, cfNone},
        // Services
        // Ctrl+T is the chart's Template Manager binding and Ctrl+L belongs to Connect: one key runs one
        // command.
        {"ChatItem", "Chat", 51, 52, "", wkTraderChat, 0, nullptr, cfNone},
        {"ChatLogItem", "ChatLog", 53, 54, "", wkChatLog, 0, nullptr, cfNone},
        {"HotKeys1", "Hot Keys", 664, -1, "", -1, 0, nullptr, cfNone},
        {"ViewAlarms", "View Alarms", 55, 55, "", wkAlarms, 0, nullptr, cfNone},
        {"Alarm2", "View Alarms", 55, 55, "", wkAlarms, 0, nullptr, cfDisabled},
        {"Holydays1", "Holydays", 487, 487, "", -1, 0, nullptr, cfNone},
        {"NewsItem", "News Manager", 47, 47, "", wkNewsManager, 0, nullptr, cfNone},
        {"SlimBrowser", "Slim Browser", 48, 48, "Ctrl+B", wkBrowser, 0, nullptr, cfNone},
        {"DBCLog1", "DBC Log", 49, -1, "", wkDBCLog, 0, nullptr, cfNone},
        {"HistoryManager1", "History Manager", 642, -1, "", -1, 0, nullptr, cfNone},
        {"TBItem1", "Symbol tree", 775, -1, "", -1, 0, nullptr, cfNone},
        // Window
        {"Thevertically1", "The vertically", 57, -1, "", -1, 0, &Q::Thevertically1Click, cfNone},
        {"Thehorizontally1", "The horizontally", 58, -1, "", -1, 0, &Q::Thehorizontally1Click, cfNone},
        // Help
        {"Contents1", "Online Help", 60, -1, "", -1, 0, &Q::Contents1Click, cfNone},
        {"Contents2", "Help", 61, -1, "", -1, 0, &Q::Contents2Click, cfNone},
        {"ReloadHelp", "Reload Help", 62, -1, "", -1, 0, &Q::ReloadHelpClick, cfNone},
        {"Proposals1", "Proposals", 63, -1, "", -1, 0, &Q::Proposals1Click, cfNone},
        {"DemoReg", "Demo account registration", 65, -1, "", -1, 0, &Q::DemoRegClick, cfNone},
        {"About", "About", 64, -1, "", -1, 0, &Q::AboutExecute, cfNone},
        // Toolbar buttons of their own
        {"TBAlarm", "Alarms", 55, 55, "", wkAlarms, 0, nullptr, cfDisabled},
        {"TBItem3", "SymbolTree", -1, 775, "", -1, 0, nullptr, cfNone},
        {"ToolButton54", "Period", -1, 248, "", -1, 0, nullptr, cfToolOnly},
        {"ToolButton56", "Bar", -1, 222, "", -1, 100, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton57", "Candle", -1, 223, "", -1, 101, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton58", "Line", -1, 224, "", -1, 102, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton36", "Cross", -1, 259, "", -1, 0, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton35", "Zoom", -1, 257, "", -1, 0, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton41", "Unzoom", -1, 258, "", -1, 0, nullptr, cfToolOnly},
        {"ToolButton4", "+", -1, 395, "", -1, 2, nullptr, cfToolOnly},
        {"ToolButton60", "-", -1, 394, "", -1, 3, nullptr, cfToolOnly},
        {"ToolButton64", "Indicators", -1, 250, "", -1, 0, nullptr, cfToolOnly},
        {"ToolButton5", "Settings", -1, 256, "", -1, 0, nullptr, cfToolOnly},
        {"ToolButton40", "Templates", -1, 271, "", -1, 0, nullptr, cfToolOnly},
        {"TemplateManager3", "Template Manager", 272, -1, "", -1, 0, nullptr, cfNone},
        {"SaveTemplate3", "Save Template", 273, -1, "", -1, 0, nullptr, cfNone},
        {"ToolButton17", "Trend", -1, 251, "", -1, 2, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton39", "Erase", -1, 252, "", -1, 0, nullptr, cfToolOnly},
        {"ToolButton19", "HLine", -1, 404, "", -1, 200, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton21", "Ellipse", -1, 279, "", -1, 0, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton23", "Rectangle", -1, 280, "", -1, 1, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton24", "Speed", -1, 281, "", -1, 3, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton25", "Gann", -1, 282, "", -1, 4, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton26", "Fib Arcs", -1, 283, "", -1, 5, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton27", "Fib Fan", -1, 284, "", -1, 6, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton7", "Fib Retr", -1, 285, "", -1, 7, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton18", "Fib Time", -1, 286, "", -1, 8, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton29", "Tirone", -1, 287, "", -1, 9, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton30", "Quadrant", -1, 288, "", -1, 10, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton31", "Raff", -1, 289, "", -1, 11, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton32", "Channel", -1, 290, "", -1, 12, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton33", "Buy", -1, 292, "", -1, 101, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton34", "Sell", -1, 293, "", -1, 102, nullptr, cfToolOnly | cfCheckable},
        {"ToolButton20", "Text", -1, 298, "", -1, 201, nullptr, cfToolOnly | cfCheckable},
        {"ActFreez", "Freez", 274, 274, "", -1, 0, nullptr, cfCheckable},
    };
    // The table is built on the first call; every caller gets the same vector.
    return rows;
}

// Rows are name, English caption, caption slot, parent and hidden. The parent is only tested for
// null, to put the menu on the menu bar; where a child menu actually sits is set by an "@" entry
// in MainMenuEntryRows.
const std::vector<TSubmenuRow>& MainSubmenuRows()
{
    static const std::vector<TSubmenuRow> rows = {
        {"File1", "File", 4, nullptr, false},
        {"Quotes1", "Quotes", 18, nullptr, false},
        {"FX1", "FOREX", 20, nullptr, false},
        {"GraphicFX1", "Graphic", 16, "FX1", false},
        {"GraphicCMP1", "Graphic", 15, "FX1", false},
        {"FUT1", "FUTURES", 21, nullptr, false},
        {"GraphicFUT1", "Graphic", 17, "FUT1", false},
        {"CFD1", "CFD", 22, nullptr, false},
        {"GraphicCFD1", "Graphic", 17, "CFD1", false},
        {"OPT1", "OPTIONS", 24, nullptr, false},
        {"Byfuture1", "By Future", 25, "OPT1", false},
        {"INF1", "INF", 23, nullptr, true},
        {"GraphicINF1", "Graphic", 17, "INF1", false},
        {"Trading1", "Trading", 28, nullptr, false},
        {"Drawing1", "Drawing", 44, nullptr, false},
        {"Symbols1", "Symbols", 291, "Drawing1", false},
        {"Services2", "Services", 46, nullptr, false},
        {"TBSubmenuItem1", "Toolbars", 45, "Services2", false},
        {"Window1", "Window", 56, nullptr, false},
        {"Help1", "Help", 59, nullptr, false},
    };
    return rows;
}

// Each entry is a menu name and what goes into it, in order: "@Name" nests the submenu of that
// name, "-" adds a plain separator, "-Name:N" adds a separator with that object name and data N,
// and anything else is a command row name. Every menu named here must be a submenu row, since
// CreateMenus uses the found menu without checking it.
const std::vector<TMenuEntryRow>& MainMenuEntryRows()
{
    static const std::vector<TMenuEntryRow> rows = {
        {"File1", "Open1"}, {"File1", "Close1"}, {"File1", "Save1"}, {"File1", "SaveAs1"}, {"File1", "New1"},
        {"File1", "-"}, {"File1", "Connect"}, {"File1", "Disconnect"}, {"File1", "-"}, {"File1", "Settings1"},
        {"File1", "-"}, {"File1", "Exit1"}, {"File1", "-N1:1"},
        // Quotes1 is filled by RebuildTableMenus.
        {"FX1", "@GraphicFX1"}, {"FX1", "@GraphicCMP1"}, {"FX1", "-"}, {"FX1", "SetOrdFX"}, {"FX1", "SetAlarmFX"},
        {"FX1", "-N13:111"},
        {"FUT1", "@GraphicFUT1"}, {"FUT1", "-"}, {"FUT1", "SetOrdFUT"}, {"FUT1", "SetAlarmFUT"}, {"FUT1", "-N14:111"},
        {"CFD1", "@GraphicCFD1"}, {"CFD1", "-"}, {"CFD1", "SetOrdCFD"}, {"CFD1", "SetAlarmCFD"}, {"CFD1", "-N15:111"},
        {"OPT1", "@Byfuture1"}, {"OPT1", "Bysymbol1"}, {"OPT1", "-"}, {"OPT1", "OptionTable1"},
        {"INF1", "@GraphicINF1"}, {"INF1", "-"}, {"INF1", "SetAlarmINF"}, {"INF1", "-N18:111"},
        {"Trading1", "SetOrder"}, {"Trading1", "-"}, {"Trading1", "ActiveOrd"}, {"Trading1", "OpenPos"},
        {"Trading1", "-"}, {"Trading1", "OrdStat"}, {"Trading1", "TradesStat"}, {"Trading1", "BalanceStat"},
        {"Trading1", "-"}, {"Trading1", "TradeReport"},
        {"Drawing1", "TrendLine1"}, {"Drawing1", "HorizontalLine1"}, {"Drawing1", "-"},
        {"Drawing1", "Deletealllineobjects1"}, {"Drawing1", "-"}, {"Drawing1", "Elipse1"}, {"Drawing1", "Rectangle1"},
        {"Drawing1", "SpeedLines1"}, {"Drawing1", "GannFan1"}, {"Drawing1", "FibonacciArcs1"},
        {"Drawing1", "FibonacciFan1"}, {"Drawing1", "FibonacciRetracements1"}, {"Drawing1", "FibonacciTimeZone1"},
        {"Drawing1", "TironeLevels1"}, {"Drawing1", "QuadrantLines1"}, {"Drawing1", "RaffRegression1"},
        {"Drawing1", "ErrorChannel1"}, {"Drawing1", "@Symbols1"}, {"Drawing1", "-"}, {"Drawing1", "AddTextObject1"},
        {"Symbols1", "Buy1"}, {"Symbols1", "Sell1"}, {"Symbols1", "Exit2"}, {"Symbols1", "ExitLong1"},
        {"Symbols1", "ExitShort1"}, {"Symbols1", "Signal1"},
        {"Services2", "@TBSubmenuItem1"}, {"Services2", "-"}, {"Services2", "ChatItem"}, {"Services2", "ChatLogItem"},
        {"Services2", "-"}, {"Services2", "HotKeys1"}, {"Services2", "-"}, {"Services2", "Alarm2"}, {"Services2", "-"},
        {"Services2", "Holydays1"}, {"Services2", "NewsItem"}, {"Services2", "SlimBrowser"}, {"Services2", "-"},
        {"Services2", "DBCLog1"}, {"Services2", "HistoryManager1"}, {"Services2", "-"}, {"Services2", "TBItem1"},
        {"Window1", "Thevertically1"}, {"Window1", "Thehorizontally1"}, {"Window1", "-N16:777"},
        {"Help1", "Contents1"}, {"Help1", "Contents2"}, {"Help1", "ReloadHelp"}, {"Help1", "-"}, {"Help1", "Proposals1"},
        {"Help1", "DemoReg"}, {"Help1", "-"}, {"Help1", "About"},
    };
    return rows;
}

// Linear search by exact name; the first matching row is returned, null when none matches.
const TCommandRow* FindCommandRow(const char* name)
{
    for (const TCommandRow& row : MainCommandRows())
        if (qstrcmp(row.Name, name) == 0)
            return &row;
    return nullptr;
}

// ==================================================================================================
// Building
// ==================================================================================================

QAction* TQuoteStation::Command(const char* name) const
{
    // Asked for hundreds of times at every change of state: found once by name, then kept.
    const QByteArray key(name);
    // An entry whose action has since been destroyed reads as null and falls through to a new
    // search.
    if (const auto it = FCommands.constFind(key); it != FCommands.constEnd() && !it.value().isNull())
        return it.value();
    // Only actions whose parent is the window itself are searched. A name that is not found is not
    // cached, so each call for it searches again.
    QAction* action = findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    if (action)
        FCommands.insert(key, action);
    return action;
}

QMenu* TQuoteStation::Submenu(const char* name) const
{
    const QByteArray key(name);
    if (const auto it = FSubmenus.constFind(key); it != FSubmenus.constEnd() && !it.value().isNull())
        return it.value();
    // Unlike Command, this search covers every descendant, not only direct children.
    QMenu* menu = findChild<QMenu*>(QString::fromLatin1(name));
    if (menu)
        FSubmenus.insert(key, menu);
    return menu;
}

void TQuoteStation::CreateMenus()
{
    // Exit1 is made only by this method, so finding it means the menus exist and a second call
    // does nothing.
    if (Command("Exit1"))
        return;
    // The session may have made the connection actions already; they are taken over. One walk finds them,
    // instead of one per command.
    for (QAction* made : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (!made->objectName().isEmpty())
            FCommands.insert(made->objectName().toLatin1(), made);
    for (const TCommandRow& row : MainCommandRows()) {
        // An action taken over from the session keeps its own connections: RunCommand is connected
        // only to actions made here.
        QAction* action = FCommands.value(QByteArray(row.Name));
        if (!action) {
            action = new QAction(QString::fromUtf8(row.Caption), this);
            action->setObjectName(QString::fromLatin1(row.Name));
            // The pointer into the static table stays valid for the whole run.
            const TCommandRow* r = &row;
            connect(action, &QAction::triggered, this, [this, r] { RunCommand(*r); });
            FCommands.insert(QByteArray(row.Name), action);
        }
        // The tooltip starts as the English caption; ApplyInterfaceTexts later sets it from the
        // hint slot.
        if (row.HintSlot >= 0)
            action->setToolTip(QString::fromUtf8(row.Caption));
        // An empty shortcut string sets no shortcut.
        if (*row.Shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(row.Shortcut)));
        // Checkability is set on taken-over actions as well, so a row without cfCheckable makes
        // such an action uncheckable.
        action->setCheckable(row.Flags & cfCheckable);
        // This only disables; a taken-over action that is already disabled stays so even when its
        // row has no cfDisabled.
        if (row.Flags & cfDisabled)
            action->setEnabled(false);
        // Hidden rows are put in no menu; adding them to the window keeps their shortcuts working,
        // as Qt only fires shortcuts of actions added to a shown widget.
        if (row.Flags & cfHidden)
            addAction(action);
    }

    // The window may be made as narrow as the status bar's stages allow: its bars never hold it wide.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    QMenuBar* bar = menuBar();
    // The name TBToolbar1 ties the menu bar to the fixed text binding with slot 768, which sets
    // its window title.
    bar->setObjectName(QStringLiteral("TBToolbar1"));
    bar->setWindowTitle(QStringLiteral("Menu bar"));
    bar->clear();
    for (const TSubmenuRow& row : MainSubmenuRows()) {
        auto* menu = new QMenu(QString::fromUtf8(row.Caption), this);
        menu->setObjectName(QString::fromLatin1(row.Name));
        FSubmenus.insert(QByteArray(row.Name), menu);
        // The menu action gets the name plus "Item", so row.Name belongs to the QMenu alone in
        // lookups by name.
        menu->menuAction()->setObjectName(QString::fromLatin1(row.Name) + QStringLiteral("Item"));
        if (!row.Parent)
            bar->addMenu(menu);
        // A hidden row (INF1) keeps its menu and entries; only its action is made invisible.
        menu->menuAction()->setVisible(!row.Hidden);
    }
    for (const TMenuEntryRow& row : MainMenuEntryRows()) {
        QMenu* menu = Submenu(row.Menu);
        const QByteArray entry(row.Entry);
        // All submenus exist by now, as the submenu rows are made before any entry is read.
        if (entry.startsWith('@')) {
            menu->addMenu(Submenu(entry.constData() + 1));
        } else if (entry.startsWith('-')) {
            QAction* separator = menu->addSeparator();
            // "-N13:111" gives a separator named N13 with data 111. A plain "-" leaves an empty
            // string, which splits into one part, so its separator stays unnamed and without data.
            const QList<QByteArray> marker = entry.mid(1).split(':');
            if (marker.size() == 2) {
                separator->setObjectName(QString::fromLatin1(marker[0]));
                separator->setData(marker[1].toInt());
            }
        } else {
            menu->addAction(Command(row.Entry));
        }
    }
    Window1 = Submenu("Window1");
    // Every fixed item of the Window menu is marked with 777, the same value as its N16 separator.
    for (QAction* fixed : Window1->actions())
        fixed->setData(777);

    // The toolbars' controls measure the first texts: the font configuration read since the program's start
    // is whole by then, so that the class library does not read it a second time beside it.
    WaitForFontConfiguration();
    // The toolbars are made only after the font configuration is whole, and before the table
    // lists, which need the TableManagerOpen action made above.
    CreateToolbars();
    RebuildTableMenus();
    // Run last, so commands with no way to run end up disabled whatever the steps before set.
    ApplyCommandAvailability();
}

void TQuoteStation::RunCommand(const TCommandRow& row)
{
    // A registered handler speaks for the part that owns the command, before the defaults.
    auto found = FCommandHandlers.find(QString::fromLatin1(row.Name));
    // Example: Connect has a member to run, but a handler registered under "Connect" takes its
    // place. Only the handler gets the row's tag; a row with a kind opens that window; otherwise
    // the member runs, and a row with none of the three does nothing.
    if (found != FCommandHandlers.end())
        found->second(row.Tag);
    else if (row.Kind >= 0)
        OpenForm(row.Kind, true);
    else if (row.Run)
        (this->*row.Run)();
}

// The same order as RunCommand: a handler makes a command available, then the kind's creatability
// decides, then the presence of a member to run.
bool TQuoteStation::CommandAvailable(const TCommandRow& row)
{
    if (FCommandHandlers.count(QString::fromLatin1(row.Name)))
        return true;
    if (row.Kind >= 0)
        return Forms().CanCreate(row.Kind);
    return row.Run != nullptr;
}

bool TQuoteStation::CommandRuns(const QString& name)
{
    const TCommandRow* row = FindCommandRow(name.toLatin1().constData());
    // A name that is in no row counts as runnable.
    return !row || CommandAvailable(*row);
}

void TQuoteStation::SetCommandHandler(const char* name, std::function<void(int tag)> handler)
{
    // A second handler for the same name replaces the first.
    FCommandHandlers[QString::fromLatin1(name)] = std::move(handler);
    const TCommandRow* row = FindCommandRow(name);
    QAction* action = Command(name);
    if (!row || !action)
        return;
    // The session rules decide again where they set the enabled state; elsewhere it is enabled now.
    int enabled = (row->Flags & cfDisabled) ? -1 : 1;
    // Example: Disconnect is cfDisabled, so it starts at -1 and keeps its state unless a session
    // rule for it gives 0 or 1. A row without cfDisabled starts at 1 and is enabled unless a rule
    // says 0. Rules with Enabled below zero are skipped and the last matching rule wins.
    for (const TControlState& rule : SessionControlStates(Session().Services, Session().IsOnline()))
        if (qstrcmp(rule.Name, name) == 0 && rule.Enabled >= 0)
            enabled = rule.Enabled;
    // At -1 the action's current state is left as it is.
    if (enabled >= 0)
        action->setEnabled(enabled);
}

void TQuoteStation::ApplyCommandAvailability()
{
    // This only disables; commands that can run keep whatever state they already have.
    for (const TCommandRow& row : MainCommandRows())
        if (QAction* action = Command(row.Name); action && !CommandAvailable(row))
            action->setEnabled(false);
    // Only the period items, the third level, follow the chart factory; each symbol item keeps the
    // enabled state it was built with.
    const bool charts = bool(CreateChart);
    for (const char* name : {"GraphicCMP1", "GraphicFX1", "GraphicCFD1", "GraphicFUT1", "GraphicINF1"})
        if (QMenu* menu = Submenu(name))
            for (QAction* symbol : menu->actions())
                if (symbol->menu())
                    for (QAction* period : symbol->menu()->actions())
                        period->setEnabled(charts);
}

// ==================================================================================================
// Chart submenus and "By Future"
// ==================================================================================================

namespace {

// Items made by a rebuild carry this flag; a rebuild removes exactly them (a Tag can be any number).
const char* const RebuiltFlag = "rebuilt";

// Every item made here carries the rebuilt flag, so that ClearDynamicItems removes it and nothing
// else.
QAction* RebuiltItem(QMenu* menu, const QString& caption, int tag)
{
    QAction* item = menu->addAction(caption);
    item->setData(tag);
    item->setProperty(RebuiltFlag, true);
    return item;
}

} // namespace

void TQuoteStation::ClearDynamicItems(QMenu* menu)
{
    // Fixed items, such as the nested graphic menus in a market menu, carry no flag and stay.
    for (QAction* item : menu->actions()) {
        if (!item->property(RebuiltFlag).toBool())
            continue;
        menu->removeAction(item);
        if (QMenu* sub = item->menu()) {
            // A flagged submenu is emptied first, then it and its item are deleted by the event
            // loop rather than at once.
            ClearDynamicItems(sub);
            sub->deleteLater();
        }
        item->deleteLater();
    }
}

void TQuoteStation::BuildGraphicMenus()
{
    // Nothing is built until CreateMenus has made the submenus.
    if (!Submenu("GraphicCMP1"))
        return;
    // Market numbers 0 to 4 go with the CMP, FX, CFD, FUT and INF menus; GraphRequestClick reads
    // the market back from the tag.
    BuildGraphicSubmenu(0, Submenu("GraphicCMP1"));
    BuildGraphicSubmenu(1, Submenu("GraphicFX1"));
    BuildGraphicSubmenu(2, Submenu("GraphicCFD1"));
    BuildGraphicSubmenu(3, Submenu("GraphicFUT1"));
    BuildGraphicSubmenu(4, Submenu("GraphicINF1"));
    BuildByFutureMenu();
}

void TQuoteStation::BuildGraphicSubmenu(unsigned char market, QMenu* submenu)
{
    if (!submenu)
        return;
    // The old symbols are removed even when no quote manager is there to give new ones.
    ClearDynamicItems(submenu);
    if (!QuoteManager)
        return;
    TIPString list = QuoteManager->GetSymbolList(market);
    // The list starts with the index of the last symbol, so a value of 2 means three records and
    // -1 means none. Each record is a name, an enabled byte and an id byte; reading also stops at
    // 256 records or when the message runs out.
    const int last = list.ReadInt();
    const bool charts = bool(CreateChart);
    // A market's table holds at most 256 symbols; every one is listed.
    for (int i = 0; i <= last && i < 256 && !list.IsEmpty(); ++i) {
        const AnsiString name = list.ReadString();
        const bool enabled = list.ReadByte() != 0;
        const int id = list.ReadByte();
        // Example: market 3, id 12 gives tag 30124 for its first period item, and period p adds p,
        // up to +8. The id byte is at most 255, so id * 10 stays below 10000 and the three parts
        // never overlap.
        const int tag = id * 10 + market * 10000;
        auto* symbolMenu = new QMenu(AnsiToQt(name), submenu);
        QAction* symbolItem = submenu->addMenu(symbolMenu);
        symbolItem->setData(tag);
        symbolItem->setProperty(RebuiltFlag, true);
        symbolItem->setEnabled(enabled);
        for (int p = 0; p < 9; ++p) {
            QAction* item = RebuiltItem(symbolMenu, AnsiToQt(PeriodCode(p)), tag + p);
            item->setEnabled(charts);
            // The lambda reads the item's data when it is clicked, not when it is made.
            connect(item, &QAction::triggered, this, [this, item] { GraphRequestClick(item->data().toInt()); });
        }
    }
}

void TQuoteStation::GraphRequestClick(int tag)
{
    // Tags from 50000 up would mean a market above 4, and are ignored, as are negative ones.
    if (tag < 0 || tag >= 50000)
        return;
    const unsigned char market = tag / 10000;
    // Example: 30124 splits into market 3, then 124, then id 12 and period 4.
    const int t = tag % 10000;
    const unsigned char id = t / 10;
    const unsigned char period = t % 10;
    // Without a quote manager the chart is still asked for, with an empty symbol.
    const AnsiString symbol = QuoteManager ? QuoteManager->GetNameById(market, id) : AnsiString();
    OpenChart(market, symbol, period, TIPString());
}

void TQuoteStation::OpenChart(unsigned char market, const AnsiString& symbol, unsigned char period, const TIPString& tmpl)
{
    if (!CreateChart)
        return;
    // A null chart from the factory leaves the desktop, the Window menu and the subscriptions as
    // they were.
    TChildForm* chart = CreateChart(market, symbol, period, tmpl);
    if (!chart)
        return;
    Desktop().AddForm(wkChart, chart, 0);
    RebuildWindowMenu();
    Data().UpdateSubscriptions();
}

void TQuoteStation::BuildByFutureMenu()
{
    QMenu* menu = Submenu("Byfuture1");
    if (!menu)
        return;
    ClearDynamicItems(menu);
    if (!QuoteManager)
        return;
    TIPString list = QuoteManager->GetUnderlyings();
    // Each record is read in full to reach the next; only its second string (the caption) and its
    // final id byte are used. At most 256 items are made.
    for (int n = 0; n < 256 && !list.IsEmpty(); ++n) {
        list.ReadString();
        const AnsiString root = list.ReadString();
        list.ReadString();
        list.ReadInt();
        const int id = list.ReadByte();
        QAction* item = RebuiltItem(menu, AnsiToQt(root), id);
        connect(item, &QAction::triggered, this, [this, id] { ByFutureItemClick(id); });
    }
}

void TQuoteStation::ByFutureItemClick(int tag)
{
    // The id is looked up in market 3, the market of the FUT graphic menu.
    if (QuoteManager)
        Data().OpenOptionTable(QuoteManager->GetNameById(3, tag), false);
}

// ==================================================================================================
// Quote-table lists
// ==================================================================================================

void TQuoteStation::RebuildTableMenus()
{
    // The toolbar's quote button menu may not exist; then only the Quotes menu is filled.
    if (QMenu* button = Submenu("TBQuoteMenu"))
        FillTableMenu(button);
    if (QMenu* quotes = Submenu("Quotes1"))
        FillTableMenu(quotes);
    RebuildMarketTableMenus();
}

void TQuoteStation::FillTableMenu(QMenu* menu)
{
    // Clearing deletes the items this menu created itself and only detaches the shared
    // TableManagerOpen action, which is put back at the end.
    menu->clear();
    AddTableItems(menu, 0);
    menu->addSeparator();
    menu->addAction(Command("TableManagerOpen"));
}

void TQuoteStation::AddTableItems(QMenu* menu, unsigned markets)
{
    const std::vector<TTableMenuEntry> tables = QuoteTableList ? QuoteTableList() : std::vector<TTableMenuEntry>();
    for (int i = 0; i < int(tables.size()); ++i) {
        // A mask of 0 lists every table; otherwise a table is listed when any of its market bits
        // is in the mask.
        if (markets && !(tables[i].Markets & markets))
            continue;
        // The item's tag and window kind both come from the table's position in the list, so the
        // list order decides which window each item opens.
        QAction* item = RebuiltItem(menu, AnsiToQt(tables[i].Name), i);
        item->setEnabled(Forms().CanCreate(wkQuoteTable + i));
        connect(item, &QAction::triggered, this, [this, i] { OpenForm(wkQuoteTable + i, true); });
    }
}

// Everything after the first separator marked 111 is removed, flagged or not, while the marker
// itself stays. A menu without that marker loses nothing.
void TQuoteStation::ClearAfterMarker(QMenu* menu)
{
    bool after = false;
    for (QAction* item : menu->actions()) {
        if (after) {
            menu->removeAction(item);
            item->deleteLater();
        } else if (item->isSeparator() && item->data().toInt() == 111) {
            after = true;
        }
    }
}

void TQuoteStation::RebuildMarketTableMenus()
{
    struct TRow
    {
        const char* Menu;
        unsigned Markets;
    };
    // Example: a table with market bits 2 shows in FX1, whose mask is 1|2, and in no other market
    // menu. OPT1 has no 111 marker and gets no table items.
    for (const TRow& row : {TRow {"FX1", 1u | 2u}, TRow {"CFD1", 4u}, TRow {"FUT1", 8u}, TRow {"INF1", 16u}}) {
        if (QMenu* menu = Submenu(row.Menu)) {
            ClearAfterMarker(menu);
            AddTableItems(menu, row.Markets);
        }
    }
}

void TQuoteStation::CreateCloserSymbTable()
{
    const int count = QuoteTableList ? int(QuoteTableList().size()) : 0;
    // The first table whose window OpenForm opens ends the loop; the count is also kept within the
    // range of quote table kinds. An empty list opens nothing.
    for (int i = 0; i < count && i <= wkQuoteTableLast - wkQuoteTable; ++i)
        if (OpenForm(wkQuoteTable + i, true))
            break;
}

// ==================================================================================================
// Message 113 and small commands
// ==================================================================================================

void TQuoteStation::SetAltMarketCaptions(TIPString& message)
{
    // Message 113 starts with one byte: non-zero prefixes the three market titles with "CFD_",
    // zero gives the plain titles.
    AltMarketCaptions = message.ReadByte() != 0;
    const QString prefix = AltMarketCaptions ? QStringLiteral("CFD_") : QString();
    struct TRow
    {
        const char* Menu;
        int Slot;
        const char* English;
    };
    for (const TRow& row : {TRow {"FX1", 20, "OTC"}, TRow {"FUT1", 21, "Futures"}, TRow {"OPT1", 24, "Options"}})
        if (QMenu* menu = Submenu(row.Menu))
            menu->setTitle(prefix + Text(row.Slot, row.English));
}

void TQuoteStation::Thevertically1Click()
{
    ArrangeWindows(0);
}

void TQuoteStation::Thehorizontally1Click()
{
    ArrangeWindows(1);
}
