// The main window's commands, menus and toolbars: the text binding in every language, the rebuilt chart
// submenus, the alternative market captions, command availability, the Window menu over two pages and
// "toolbar.dat".
#include "market/QuoteManager.h"
#include "connection/Session.h"
#include "forms/ChildForm.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/MainMenus.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/UserDesktop.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"
#include "texts/HotKeyInfer.h"
#include "texts/KeyNames.h"
#include "texts/LanManager.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

class MainMenusTest : public ::testing::Test
{
protected:
    std::unique_ptr<TQuoteStation> Start(int language = 0, const QByteArray& settings = QByteArray())
    {
        EXPECT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                                   "[Translator]\r\nInterfaceLanguage=" + QByteArray::number(language) + "\r\n" + settings));
        auto w = std::make_unique<TQuoteStation>(Home.Path());
        w->MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Ok); };
        w->FormShow();
        return w;
    }
    TTempHome Home;
};

// The caption or hint an object shows, whatever kind of object it is.
QString CaptionOf(QObject* object)
{
    if (auto* action = qobject_cast<QAction*>(object))
        return action->text();
    if (auto* menu = qobject_cast<QMenu*>(object))
        return menu->title();
    if (auto* widget = qobject_cast<QWidget*>(object))
        return widget->windowTitle();
    return {};
}

// The main window's texts as the interface-text table gives them: name, caption slot, hint slot (-1:
// none). Written out here, so that a binding lost or moved in the program's own table shows.
struct TExpectedText
{
    const char* Name;
    short Caption;
    short Hint;
};

const TExpectedText ExpectedTexts[] = {
    // Menu bar.
    {"File1", 4, -1}, {"New1", 14, -1}, {"Open1", 5, -1}, {"Close1", 102, -1}, {"Save1", 6, -1},
    {"SaveAs1", 7, -1}, {"Settings1", 12, -1}, {"Exit1", 13, -1},
    {"Quotes1", 18, -1}, {"FX1", 20, -1}, {"FUT1", 21, -1}, {"CFD1", 22, -1}, {"INF1", 23, -1}, {"OPT1", 24, -1},
    {"GraphicCMP1", 15, -1}, {"GraphicFX1", 16, -1}, {"GraphicCFD1", 17, -1}, {"GraphicFUT1", 17, -1},
    {"GraphicINF1", 17, -1}, {"Byfuture1", 25, -1}, {"Bysymbol1", 26, -1}, {"OptionTable1", 27, -1},
    {"Trading1", 28, -1}, {"SetOrder", 30, -1},
    {"Drawing1", 44, -1}, {"TrendLine1", 276, -1}, {"HorizontalLine1", 277, -1}, {"Deletealllineobjects1", 252, -1},
    {"Elipse1", 279, -1}, {"Rectangle1", 280, -1}, {"SpeedLines1", 281, -1}, {"GannFan1", 282, -1},
    {"FibonacciArcs1", 283, -1}, {"FibonacciFan1", 284, -1}, {"FibonacciRetracements1", 285, -1},
    {"FibonacciTimeZone1", 286, -1}, {"TironeLevels1", 287, -1}, {"QuadrantLines1", 288, -1},
    {"RaffRegression1", 289, -1}, {"ErrorChannel1", 290, -1}, {"AddTextObject1", 298, -1}, {"Symbols1", 291, -1},
    {"Buy1", 292, -1}, {"Sell1", 293, -1}, {"Exit2", 294, -1}, {"ExitLong1", 295, -1}, {"ExitShort1", 296, -1},
    {"Signal1", 297, -1},
    {"Services2", 46, -1}, {"TBSubmenuItem1", 45, -1}, {"DBCLog1", 49, -1}, {"Holydays1", 487, 487},
    {"HistoryManager1", 642, -1}, {"HotKeys1", 664, -1}, {"TBItem1", 775, -1},
    {"Window1", 56, -1}, {"Thevertically1", 57, -1}, {"Thehorizontally1", 58, -1},
    {"Help1", 59, -1}, {"Contents1", 60, -1}, {"Contents2", 61, -1}, {"ReloadHelp", 62, -1}, {"Proposals1", 63, -1},
    {"About", 64, -1}, {"DemoReg", 65, -1},
    // Actions.
    {"Connect", 8, 9}, {"Disconnect", 10, 11}, {"Quotes", 18, 19}, {"SetOrdFX", 30, 31}, {"SetOrdCFD", 30, 32},
    {"SetOrdFUT", 30, 33}, {"SetAlarmCMP", 29, 29}, {"SetAlarmFX", 29, 29}, {"SetAlarmCFD", 29, 29},
    {"SetAlarmFUT", 29, 29}, {"SetAlarmINF", 29, 29}, {"TableManagerOpen", 428, 428}, {"ActiveOrd", 34, 35},
    {"OpenPos", 36, 37}, {"OrdStat", 38, 39}, {"TradesStat", 40, 41}, {"BalanceStat", 42, 43},
    {"TradeReport", 497, 497}, {"ChatItem", 51, 52}, {"ChatLogItem", 53, 54}, {"ViewAlarms", 55, 55},
    {"NewsItem", 47, 47}, {"SlimBrowser", 48, 48},
    // The chart toolbar: buttons without a picture show their hint as their caption.
    {"ToolButton54", 248, 248}, {"N1Minute2", 520, -1}, {"N5Minutes2", 521, -1}, {"N15Minutes2", 522, -1},
    {"N30Minutes2", 523, -1}, {"N1Hour2", 524, -1}, {"N4Hours2", 525, -1}, {"N1Day2", 526, -1},
    {"N1Week1", 527, -1}, {"N1Week4", 528, -1}, {"ToolButton56", 222, 222}, {"ToolButton57", 223, 223},
    {"ToolButton58", 224, 224}, {"ToolButton60", 394, 394}, {"ToolButton4", 395, 395}, {"ToolButton64", 250, 250},
    {"ToolButton5", 256, 256}, {"ToolButton36", 259, 259}, {"ToolButton35", 257, 257}, {"ToolButton41", 258, 258},
    {"ToolButton40", 271, 271}, {"TemplateManager3", 272, -1}, {"SaveTemplate3", 273, -1},
    // The drawing toolbar.
    {"ToolButton17", 251, 251}, {"ToolButton39", 252, 252}, {"ToolButton19", 404, 404}, {"ToolButton21", 279, 279},
    {"ToolButton23", 280, 280}, {"ToolButton24", 281, 281}, {"ToolButton25", 282, 282}, {"ToolButton26", 283, 283},
    {"ToolButton27", 284, 284}, {"ToolButton7", 285, 285}, {"ToolButton18", 286, 286}, {"ToolButton29", 287, 287},
    {"ToolButton30", 288, 288}, {"ToolButton31", 289, 289}, {"ToolButton32", 290, 290}, {"ToolButton33", 292, 292},
    {"ToolButton34", 293, 293}, {"ToolButton20", 298, 298},
    // The chart-analysis toolbar: its button TBItem2 is the command ActFreez.
    {"ActFreez", 274, 274},
    // Toolbars and both of their visibility toggles.
    {"TBToolbar1", 768, -1}, {"TBToolbar2", 769, -1}, {"TBVisibilityToggleItem3", 769, -1},
    {"TBVisibilityToggleItem13", 769, -1}, {"TBToolbar3", 770, -1}, {"TBVisibilityToggleItem2", 770, -1},
    {"TBVisibilityToggleItem12", 770, -1}, {"TBToolbar4", 771, -1}, {"TBVisibilityToggleItem1", 771, -1},
    {"TBVisibilityToggleItem11", 771, -1}, {"TBToolbar5", 772, -1}, {"TBVisibilityToggleItem4", 772, -1},
    {"TBVisibilityToggleItem10", 772, -1}, {"TBToolbar6", 773, -1}, {"TBVisibilityToggleItem5", 773, -1},
    {"TBVisibilityToggleItem9", 773, -1}, {"TBToolbar7", 774, -1}, {"TBVisibilityToggleItem6", 774, -1},
    {"TBVisibilityToggleItem8", 774, -1},
};

TEST_F(MainMenusTest, EveryNamedObjectTakesItsSlotTextInEveryLanguage)
{
    for (int language : {0, 1, 3}) {
        SCOPED_TRACE(language);
        auto w = Start(language);
        for (const TExpectedText& row : ExpectedTexts) {
            SCOPED_TRACE(row.Name);
            const QList<QObject*> objects = w->findChildren<QObject*>(QString::fromLatin1(row.Name));
            ASSERT_FALSE(objects.isEmpty()) << "nothing carries the name";
            const QString caption = AnsiToQt(LanManager->Text(row.Caption));
            const QString hint = AnsiToQt(LanManager->Text(row.Hint));
            for (QObject* object : objects) {
                if (row.Caption >= 0) {
                    EXPECT_EQ(CaptionOf(object), caption);
                }
                // An empty tooltip reads back as the caption in Qt, so only a text is compared.
                if (auto* action = qobject_cast<QAction*>(object); action && row.Hint >= 0 && !hint.isEmpty()) {
                    EXPECT_EQ(action->toolTip(), hint);
                }
            }
            // Languages 2 to 6 have no texts: every bound caption is empty.
            if (language == 3 && row.Caption >= 0) {
                EXPECT_TRUE(caption.isEmpty());
            }
        }
        // The analysis toolbar's label is made at the toolbar's first show, in the language of then.
        w->Command("TBVisibilityToggleItem5")->trigger();
        const QLabel* space = w->findChild<QToolBar*>("TBToolbar6")->findChild<QLabel*>("Label1");
        ASSERT_TRUE(space);
        EXPECT_EQ(space->text(), AnsiToQt(LanManager->Text(275)) + " %:");
        if (language == 1) {
            EXPECT_EQ(w->Submenu("File1")->title(), QStringLiteral("Файл"));
        }
        if (language == 0) {
            EXPECT_EQ(w->Submenu("File1")->title(), "File");
            EXPECT_EQ(w->findChild<QToolBar*>("TBToolbar7")->windowTitle(), "Connect");
        }
        // Unbound items keep their design captions.
        EXPECT_EQ(w->Command("ShowSysLog1")->text(), "System log");
    }
}

TEST_F(MainMenusTest, MenuBarHoldsTheMenusInOrderWithTheirShortcuts)
{
    auto w = Start();
    QStringList titles;
    for (QAction* a : w->menuBar()->actions())
        if (a->isVisible())
            titles << a->text();
    // Without services the market and trading menus are hidden; INF is hidden at design.
    EXPECT_EQ(titles, QStringList({"File", "Quotes", "Drawing", "Services", "Window", "Help"}));
    w->Session().ParseServices("Trading;FX;CFD;FUT;OPT;");
    w->UpdateControls();
    titles.clear();
    for (QAction* a : w->menuBar()->actions())
        if (a->isVisible())
            titles << a->text();
    EXPECT_EQ(titles, QStringList({"File", "Quotes", "OTC", "Futures", "CFD_Stock", "Options", "Trading", "Drawing",
                                   "Services", "Window", "Help"}));
    const struct
    {
        const char* Name;
        const char* Keys;
    } shortcuts[] = {{"Connect", "Ctrl+L"}, {"Disconnect", "Ctrl+D"}, {"SlimBrowser", "Ctrl+B"},
                     {"Open1", "Ctrl+O"},   {"Save1", "Ctrl+S"},      {"ShowSysLog1", "Ctrl+Alt+L"}, {"FastConnect1", "Ins"}};
    for (const auto& s : shortcuts) {
        SCOPED_TRACE(s.Name);
        EXPECT_EQ(w->Command(s.Name)->shortcut(), QKeySequence(QString::fromLatin1(s.Keys)));
    }
    // The hidden view commands are actions of the main window, so their keys work without a menu item.
    EXPECT_TRUE(w->actions().contains(w->Command("ShowSysLog1")));
    w->Command("ShowSysLog1")->trigger();
    EXPECT_TRUE(w->Forms().HasFormOfKind(wkSysLog));
}

TEST_F(MainMenusTest, NoMenuKeyIsTheKeyOfAChartOrWindowBinding)
{
    // With a chart active Ctrl+T once opened the chat and the chart's Template Manager. The bindings of
    // the actions that the dispatcher runs itself (all but Open, Save, Connect, Disconnect, which run
    // through their menu items) keep their keys; a menu command on one of them would run beside it.
    auto w = Start();
    THotKeyInfer defaults(nullptr, Home.Path());
    ASSERT_EQ(defaults.Count(), 40);
    QList<QAction*> commands = w->findChildren<QAction*>();
    for (QAction* command : std::as_const(commands)) {
        for (const QKeySequence& keys : command->shortcuts()) {
            const QKeyCombination combination = keys[0];
            const int key = KeyEventToHotKey(combination.key(), combination.keyboardModifiers());
            for (int i = 0; i < defaults.Count(); ++i) {
                const TAppHotKey binding = defaults.HotKeys[i];
                if (binding.Action >= 17 && binding.Action <= 20)
                    continue;
                EXPECT_NE(binding.Key, key) << command->objectName().toStdString() << " carries "
                                            << keys.toString().toStdString() << ", the key of binding "
                                            << int(binding.Action);
            }
        }
    }
}

TEST_F(MainMenusTest, CommandWithoutItsWindowStaysDisabledUntilItsPartRegistersIt)
{
    auto w = Start();
    // The order list stands for a window whose part is not built: its creator is taken away.
    w->Forms().SetCreator(wkActiveOrders, nullptr);
    w->Session().ParseServices("Trading;FX;CMP;");
    w->Session().ConnectionState = csOnline;
    w->UpdateControls();
    // The rules enable the order list; its window is not built, so it stays disabled, never hidden.
    QAction* active = w->Command("ActiveOrd");
    EXPECT_TRUE(active->isVisible());
    EXPECT_FALSE(active->isEnabled());
    int ran = -1;
    w->SetCommandHandler("ActiveOrd", [&ran](int tag) { ran = tag; });
    EXPECT_TRUE(active->isEnabled());
    active->trigger();
    EXPECT_EQ(ran, 0);
    // A rule that disables wins over a registered handler: SetOrdFUT needs FUTExt.
    w->SetCommandHandler("SetOrdFUT", [](int) {});
    EXPECT_FALSE(w->Command("SetOrdFUT")->isEnabled());
    w->SetCommandHandler("SetOrdFX", [&ran](int tag) { ran = tag; });
    EXPECT_TRUE(w->Command("SetOrdFX")->isEnabled());
    w->Command("SetOrdFX")->trigger();
    EXPECT_EQ(ran, 1);
    // Disconnecting: the rules run again and the availability with them.
    w->Session().ConnectionState = csOffline;
    w->UpdateControls();
    EXPECT_FALSE(w->Command("SetOrdFX")->isEnabled());
    EXPECT_TRUE(active->isEnabled());
}

// The chart submenu of CMP symbol 7 and FX symbol 77 built twice: one item each, not two.
TEST_F(MainMenusTest, RebuildingTheChartMenusNeverDuplicatesAnItem)
{
    auto w = Start();
    QList<TBrokerSymbol> symbols;
    TBrokerSymbol cmp;
    cmp.Market = 0;
    cmp.Name = "IDX7";
    cmp.Id = 7;
    cmp.Digits = 2;
    cmp.Bid = cmp.Ask = 100 * 10000;
    symbols << cmp;
    TBrokerSymbol fx = cmp;
    fx.Market = 1;
    fx.Name = "EUR77";
    fx.Id = 77;
    fx.HasChart = false;
    symbols << fx;
    TIPString tables = SymbolTablesMessage(symbols);
    tables.ReadByte();
    QuoteManager->ReadSymbols(tables);
    TChildForm* opened = nullptr;
    int openedMarket = -1, openedPeriod = -1;
    AnsiString openedSymbol;
    w->CreateChart = [&](unsigned char market, const AnsiString& symbol, unsigned char period, const TIPString&) {
        openedMarket = market;
        openedSymbol = symbol;
        openedPeriod = period;
        opened = new TChildForm(wkChart);
        return opened;
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        w->BuildGraphicMenus();
        QApplication::processEvents(); // the removed items go
        const QList<QAction*> cmpItems = w->Submenu("GraphicCMP1")->actions();
        ASSERT_EQ(cmpItems.size(), 1);
        EXPECT_EQ(cmpItems[0]->text(), "IDX7");
        EXPECT_EQ(cmpItems[0]->data().toInt(), 70);
        ASSERT_EQ(cmpItems[0]->menu()->actions().size(), 9);
        EXPECT_EQ(cmpItems[0]->menu()->actions()[4]->text(), "H1");
        EXPECT_EQ(cmpItems[0]->menu()->actions()[4]->data().toInt(), 74);
        const QList<QAction*> fxItems = w->Submenu("GraphicFX1")->actions();
        ASSERT_EQ(fxItems.size(), 1);
        EXPECT_EQ(fxItems[0]->data().toInt(), 10770);
        // Without a chart flag the symbol is listed disabled, with its periods under it.
        EXPECT_FALSE(fxItems[0]->isEnabled());
        EXPECT_EQ(fxItems[0]->menu()->actions().size(), 9);
    }
    // The H1 item opens an H1 chart of the symbol with id 7.
    w->Submenu("GraphicCMP1")->actions()[0]->menu()->actions()[4]->trigger();
    EXPECT_EQ(openedMarket, 0);
    EXPECT_EQ(openedSymbol, "IDX7");
    EXPECT_EQ(openedPeriod, 4);
    ASSERT_TRUE(opened);
    EXPECT_EQ(w->Forms().WindowList().back(), opened);
    w->Desktop().RemoveForm(opened);
    delete opened;
}

TEST_F(MainMenusTest, ChartItemsAreDisabledUntilChartsCanBeMade)
{
    auto w = Start();
    TIPString tables = SymbolTablesMessage();
    tables.ReadByte();
    QuoteManager->ReadSymbols(tables);
    // Without the chart part's factory no period item can be clicked; with it, every one can.
    auto chartFactory = w->CreateChart;
    for (bool charts : {false, true}) {
        SCOPED_TRACE(charts);
        w->CreateChart = charts ? chartFactory : nullptr;
        if (charts && !w->CreateChart)
            w->CreateChart = [](unsigned char, const AnsiString&, unsigned char, const TIPString&) -> TChildForm* { return nullptr; };
        w->BuildGraphicMenus();
        QApplication::processEvents();
        QAction* symbol = w->Submenu("GraphicFX1")->actions().value(0);
        ASSERT_TRUE(symbol && symbol->menu());
        for (QAction* period : symbol->menu()->actions())
            EXPECT_EQ(period->isEnabled(), charts);
    }
}

TEST_F(MainMenusTest, MessageHundredThirteenSwitchesTheMarketCaptions)
{
    auto w = Start();
    TIPString on;
    on.AddByte(1);
    w->SetAltMarketCaptions(on);
    EXPECT_TRUE(w->AltMarketCaptions);
    EXPECT_EQ(w->Submenu("FX1")->title(), "CFD_OTC");
    EXPECT_EQ(w->Submenu("FUT1")->title(), "CFD_Futures");
    EXPECT_EQ(w->Submenu("OPT1")->title(), "CFD_Options");
    TIPString off;
    off.AddByte(0);
    w->SetAltMarketCaptions(off);
    EXPECT_EQ(w->Submenu("FX1")->title(), "OTC");
    EXPECT_EQ(w->Submenu("FUT1")->title(), "Futures");
    EXPECT_EQ(w->Submenu("OPT1")->title(), "Options");
}

TEST_F(MainMenusTest, QuoteTablesAreListedInTheirMarketMenus)
{
    auto w = Start();
    // Table 0 holds a CMP and a CFD row, table 1 only OPT rows.
    w->QuoteTableList = [] {
        return std::vector<TQuoteStation::TTableMenuEntry> {{"Mixed", 1u | 4u}, {"Options", 32u}};
    };
    w->RebuildTableMenus();
    QApplication::processEvents();
    auto tablesAfterMarker = [&w](const char* menu) {
        QStringList names;
        bool after = false;
        for (QAction* a : w->Submenu(menu)->actions()) {
            if (after)
                names << a->text();
            if (a->isSeparator() && a->data().toInt() == 111)
                after = true;
        }
        return names;
    };
    EXPECT_EQ(tablesAfterMarker("FX1"), QStringList {"Mixed"});
    EXPECT_EQ(tablesAfterMarker("CFD1"), QStringList {"Mixed"});
    EXPECT_TRUE(tablesAfterMarker("FUT1").isEmpty());
    QStringList quotes;
    for (QAction* a : w->Submenu("Quotes1")->actions())
        quotes << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(quotes, QStringList({"Mixed", "Options", "-", "Table Manager"}));
    // A second rebuild replaces the lists instead of adding to them.
    w->RebuildTableMenus();
    QApplication::processEvents();
    EXPECT_EQ(tablesAfterMarker("FX1"), QStringList {"Mixed"});
}

// A plain window of a kind, with a title, for the Window menu.
TChildForm* TitledForm(int kind, const char* title)
{
    auto* form = new TChildForm(static_cast<unsigned char>(kind));
    form->setWindowTitle(QString::fromLatin1(title));
    form->resize(200, 120);
    return form;
}

TEST_F(MainMenusTest, WindowMenuListsTheCurrentPagesWindows)
{
    auto w = Start();
    w->Forms().SetCreator(wkBrowser, [](int kind) { return TitledForm(kind, "Browser"); });
    w->Forms().SetCreator(wkNewsManager, [](int kind) { return TitledForm(kind, "News & Views"); });
    w->Desktop().AddPage("Second");
    w->Forms().RebuildPageTabs();
    w->Forms().SelectPage(0);
    ASSERT_TRUE(w->OpenForm(wkSysLog));
    ASSERT_TRUE(w->OpenForm(wkNewsManager));
    w->Forms().SelectPage(1);
    ASSERT_TRUE(w->OpenForm(wkBrowser));
    auto items = [&w] {
        QStringList list;
        for (QAction* a : w->Window1->actions())
            if (a->data().toInt() != 777)
                list << a->text();
        return list;
    };
    EXPECT_EQ(items(), QStringList {"Browser"});
    w->Forms().SelectPage(0);
    QApplication::processEvents();
    const QStringList page0 = items();
    ASSERT_EQ(page0.size(), 2);
    EXPECT_TRUE(page0.contains("News && Views")); // "&" shown as itself
    // The fixed items come first; a click brings the window forward and it becomes the page's last.
    EXPECT_EQ(w->Window1->actions()[0]->objectName(), "Thevertically1");
    EXPECT_EQ(w->Window1->actions()[1]->objectName(), "Thehorizontally1");
    EXPECT_TRUE(w->Window1->actions()[2]->isSeparator());
    QAction* news = nullptr;
    for (QAction* a : w->Window1->actions())
        if (a->text() == "News && Views")
            news = a;
    ASSERT_TRUE(news);
    news->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w->Forms().WindowList().back()->windowTitle(), "News & Views");
}

// The records of "toolbar.dat": dock byte, row and position per toolbar, in the fixed order.
struct TRecord
{
    int Dock, Row, Pos;
};
std::vector<TRecord> ReadToolbarFile(const QString& path)
{
    TIPString file;
    std::vector<TRecord> records;
    if (!file.LoadFromFile(path))
        return records;
    while (!file.IsEmpty()) {
        TRecord r;
        r.Dock = file.ReadByte();
        r.Row = int(file.ReadInt());
        r.Pos = int(file.ReadInt());
        records.push_back(r);
    }
    return records;
}

TEST_F(MainMenusTest, FirstStartShowsFourToolbarsAndWritesSixRecordsOnTheTopDock)
{
    auto w = Start();
    w->show();
    QApplication::processEvents();
    QStringList visible;
    for (QToolBar* t : w->GetToolbars())
        if (!t->isHidden())
            visible << t->objectName();
    EXPECT_EQ(visible, QStringList({"TBToolbar2", "TBToolbar3", "TBToolbar4", "TBToolbar7"}));
    // Row 1 of the top dock, in the order Connect, Standard, Trading, Chart.
    auto x = [&w](const char* name) { return w->findChild<QToolBar*>(name)->x(); };
    EXPECT_LT(x("TBToolbar7"), x("TBToolbar2"));
    EXPECT_LT(x("TBToolbar2"), x("TBToolbar3"));
    EXPECT_LT(x("TBToolbar3"), x("TBToolbar4"));
    QByteArray ini;
    ReadFileWhole(Home.File("KL_setup.ini"), ini);
    EXPECT_TRUE(ini.contains("ToolBarChartStudy=0"));
    EXPECT_TRUE(ini.contains("ToolBarConnect=1"));

    w->SaveToolbarPositions();
    const std::vector<TRecord> records = ReadToolbarFile(Home.File("toolbar.dat"));
    ASSERT_EQ(records.size(), 6u);
    for (const TRecord& r : records) {
        EXPECT_EQ(r.Dock, 0);
        EXPECT_EQ(r.Row, 1);
    }
    // Byte-exact: the first record is Standard's, a dock byte 0 and two Ints.
    TIPString expected;
    expected.AddByte(0);
    expected.AddInt(1);
    expected.AddInt(records[0].Pos);
    QByteArray bytes;
    ReadFileWhole(Home.File("toolbar.dat"), bytes);
    EXPECT_TRUE(bytes.startsWith(expected.Body()));
}

TEST_F(MainMenusTest, ToolbarPlacesSurviveARestartAndAFloatingToolbarKeepsItsRecord)
{
    {
        auto w = Start();
        w->show();
        w->removeToolBar(w->findChild<QToolBar*>("TBToolbar4"));
        w->addToolBar(Qt::LeftToolBarArea, w->findChild<QToolBar*>("TBToolbar4"));
        w->findChild<QToolBar*>("TBToolbar4")->show();
        QApplication::processEvents();
        // Trading floats: it was last on the top dock.
        QToolBar* trading = w->findChild<QToolBar*>("TBToolbar3");
        trading->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        trading->show();
        QApplication::processEvents();
        ASSERT_TRUE(trading->isFloating());
        w->SaveToolbarPositions();
        const std::vector<TRecord> records = ReadToolbarFile(Home.File("toolbar.dat"));
        ASSERT_EQ(records.size(), 6u);
        EXPECT_EQ(records[1].Dock, 0); // the floating Trading, where it was docked
        EXPECT_EQ(records[1].Row, 1);
        EXPECT_EQ(records[2].Dock, 1); // Chart on the left dock
        EXPECT_EQ(records[5].Dock, 0); // Connect: read unshifted after the floating one
        w->FormClose();
    }
    auto w = Start();
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->toolBarArea(w->findChild<QToolBar*>("TBToolbar4")), Qt::LeftToolBarArea);
    EXPECT_EQ(w->toolBarArea(w->findChild<QToolBar*>("TBToolbar3")), Qt::TopToolBarArea);
    EXPECT_EQ(w->toolBarArea(w->findChild<QToolBar*>("TBToolbar7")), Qt::TopToolBarArea);
}

TEST_F(MainMenusTest, HidingAToolbarWritesItsKeyAtOnceAndItsTogglesFollow)
{
    auto w = Start();
    w->show();
    QApplication::processEvents();
    QAction* toggle = w->Command("TBVisibilityToggleItem12"); // Trading, in the Services submenu
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isChecked());
    toggle->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(w->findChild<QToolBar*>("TBToolbar3")->isHidden());
    EXPECT_FALSE(w->Command("TBVisibilityToggleItem2")->isChecked()); // its dock popup twin
    QByteArray ini;
    ReadFileWhole(Home.File("KL_setup.ini"), ini);
    EXPECT_TRUE(ini.contains("ToolBarTrading=0"));
    EXPECT_TRUE(ini.contains("ToolBarStandard=1"));
    // The dock popup lists the six toggles, Connect first.
    std::unique_ptr<QMenu> popup(w->createPopupMenu());
    ASSERT_EQ(popup->actions().size(), 6);
    EXPECT_EQ(popup->actions()[0]->objectName(), "TBVisibilityToggleItem6");
}

TEST_F(MainMenusTest, ShortOrDamagedToolbarFileKeepsTheDesignDocks)
{
    TIPString file;
    file.AddByte(9); // no dock: stays where it is
    file.AddInt(1);
    file.AddInt(10);
    file.AddByte(2); // Trading to the right dock; the rest of the records are missing
    ASSERT_TRUE(file.SaveToFile(Home.File("toolbar.dat")));
    auto w = Start();
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->toolBarArea(w->findChild<QToolBar*>("TBToolbar2")), Qt::TopToolBarArea);
    EXPECT_EQ(w->toolBarArea(w->findChild<QToolBar*>("TBToolbar3")), Qt::RightToolBarArea);
    EXPECT_EQ(w->toolBarArea(w->findChild<QToolBar*>("TBToolbar7")), Qt::TopToolBarArea);
}

} // namespace

TEST_F(MainMenusTest, AHiddenToolbarGetsItsButtonsAtItsFirstShowWhicheverWayItIsShown)
{
    auto w = Start(1);
    w->show();
    QApplication::processEvents();
    auto* studies = w->findChild<QToolBar*>("TBToolbar5");
    auto* analyse = w->findChild<QToolBar*>("TBToolbar6");
    ASSERT_TRUE(studies && analyse);
    ASSERT_TRUE(studies->isHidden() && analyse->isHidden());
    // Nothing is made for a toolbar nobody has shown; its commands have their pictures all the same.
    EXPECT_TRUE(studies->actions().isEmpty());
    EXPECT_EQ(w->MarginBox(), nullptr);
    EXPECT_FALSE(w->Command("ToolButton17")->icon().isNull());

    // By the dock popup's toggle.
    QAction* toggle = w->Command("TBVisibilityToggleItem4");
    toggle->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(studies->isHidden());
    ASSERT_EQ(studies->actions().size(), 18);
    for (QAction* action : studies->actions()) {
        SCOPED_TRACE(action->objectName().toStdString());
        QWidget* button = studies->widgetForAction(action);
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(studies->rect().contains(button->geometry()));
    }
    EXPECT_EQ(studies->widgetForAction(w->Command("ToolButton17"))->objectName(), "ToolButton17Button");
    // Hidden and shown again: the same buttons, not a second set.
    toggle->trigger();
    toggle->trigger();
    QApplication::processEvents();
    EXPECT_EQ(studies->actions().size(), 18);
    int buttons = 0;
    for (const QToolButton* button : studies->findChildren<QToolButton*>())
        buttons += button->defaultAction() != nullptr;
    EXPECT_EQ(buttons, 18);

    // Shown without a toggle: the analysis toolbar gets its button, its label in the window's language and
    // its right-margin box, empty and disabled without an active chart.
    analyse->show();
    QApplication::processEvents();
    ASSERT_TRUE(w->MarginBox());
    EXPECT_EQ(w->findChild<QLineEdit*>("TBEditItem1"), w->MarginBox());
    EXPECT_TRUE(analyse->findChild<QWidget*>("TBItem2"));
    EXPECT_EQ(w->MarginLabel()->text(), AnsiToQt(LanManager->Text(275)) + " %:");
    EXPECT_FALSE(w->MarginBox()->isEnabled());
    EXPECT_TRUE(w->MarginBox()->text().isEmpty());
    // A language chosen later reaches the label too.
    LanManager->SetLanguage(0);
    w->ApplyInterfaceTexts();
    EXPECT_EQ(w->MarginLabel()->text(), AnsiToQt(LanManager->Text(275)) + " %:");
    EXPECT_EQ(w->MarginLabel()->text(), "Right space %:");
}
