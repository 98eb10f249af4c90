// The six command toolbars on the four docks, their visibility keys and "toolbar.dat".
#include "mainwindow/MainMenus.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"

#include "forms/StationIcons.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <map>

namespace {

// One toolbar's fixed description. Its position in ToolbarRows also fixes the order of the
// toolbar's record in toolbar.dat.
struct TToolbarRow
{
    // The toolbar's identity, stored in its "Tag" property and in VisibleToolbars.
    unsigned char Tag;
    // The object name by which findChild finds the toolbar.
    const char* Name;
    const char* Caption;
    short Slot;
    // The key under "Settings" that holds the toolbar's visibility as "1" or "0".
    const char* Key;
    // The visibility used when the key is absent.
    bool Default;
    // The x order on the top dock's row 1 in the design layout.
    int DesignPos;
    // Object names of the toolbar's two checkable toggles: the dock popup's and the Services
    // submenu's.
    const char* PopupToggle;
    const char* SubmenuToggle;
    // "Command" or "Command=ButtonName"; "|Menu" gives the button a drop-down of that menu.
    std::vector<const char*> Items;
};

// Built once. GetToolbars follows this order, and so do the records that SaveToolbarPositions
// writes and LoadToolbarPositions reads, so reordering rows misreads existing files.
const std::vector<TToolbarRow>& ToolbarRows()
{
    static const std::vector<TToolbarRow> rows = {
        {0, "TBToolbar2", "Standard", 769, "ToolBarStandard", true, 64, "TBVisibilityToggleItem3", "TBVisibilityToggleItem13",
         {"TBAlarm", "Quotes=TBQuote|TBQuoteMenu", "ChatItem=TBChat", "ChatLogItem=TBChatLog", "NewsItem=ToolButton14", "TBItem3"}},
        {1, "TBToolbar3", "Trading", 770, "ToolBarTrading", true, 240, "TBVisibilityToggleItem2", "TBVisibilityToggleItem12",
         {"SetOrdFX=TBOCO", "ActiveOrd=ToolButton6", "OrdStat=ToolButton8", "OpenPos=ToolButton9", "TradesStat=ToolButton10",
          "BalanceStat=ToolButton3"}},
        {2, "TBToolbar4", "Chart", 771, "ToolBarChart", true, 334, "TBVisibilityToggleItem1", "TBVisibilityToggleItem11",
         {"ToolButton54|ToolButton54Menu", "ToolButton56", "ToolButton57", "ToolButton58", "ToolButton36", "ToolButton35",
          "ToolButton41", "ToolButton4", "ToolButton60", "ToolButton64", "ToolButton5", "ToolButton40|ToolButton40Menu"}},
        {3, "TBToolbar5", "Chart's Studies", 772, "ToolBarChartStudy", false, 653, "TBVisibilityToggleItem4",
         "TBVisibilityToggleItem10",
         {"ToolButton17", "ToolButton39", "ToolButton19", "ToolButton21", "ToolButton23", "ToolButton24", "ToolButton25",
          "ToolButton26", "ToolButton27", "ToolButton7", "ToolButton18", "ToolButton29", "ToolButton30", "ToolButton31",
          "ToolButton32", "ToolButton33", "ToolButton34", "ToolButton20"}},
        {4, "TBToolbar6", "Chart Analyse", 773, "ToolBarChartAnalyse", false, 852, "TBVisibilityToggleItem5",
         "TBVisibilityToggleItem9", {"ActFreez=TBItem2"}},
        {5, "TBToolbar7", "Connect", 774, "ToolBarConnect", true, 0, "TBVisibilityToggleItem6", "TBVisibilityToggleItem8",
         {"Connect=TBConnect", "Disconnect=TBDisconnect"}},
    };
    return rows;
}

// The picture of each toolbar command (resources/icons); the command's text is its hint.
const std::map<QByteArray, const char*>& CommandIcons()
{
    // Keyed by the command name before any '=' or '|'; ChatItem and NewsItem are absent because
    // CreateToolbars takes their pictures from MainImage.
    static const std::map<QByteArray, const char*> icons = {
        {"TBAlarm", "alarm"}, {"Quotes", "quotes"}, {"ChatLogItem", "chatlog"},
        {"TBItem3", "symboltree"}, {"SetOrdFX", "setorder"}, {"ActiveOrd", "activeorders"}, {"OrdStat", "orderstats"},
        {"OpenPos", "openpositions"}, {"TradesStat", "trades"}, {"BalanceStat", "balance"}, {"ToolButton54", "period"},
        {"ToolButton56", "bars"}, {"ToolButton57", "candles"}, {"ToolButton58", "line"}, {"ToolButton36", "cross"},
        {"ToolButton35", "zoom"}, {"ToolButton41", "unzoom"}, {"ToolButton4", "scale-up"}, {"ToolButton60", "scale-down"},
        {"ToolButton64", "indicators"}, {"ToolButton5", "settings"}, {"ToolButton40", "templates"},
        {"ToolButton17", "trend"}, {"ToolButton39", "erase"}, {"ToolButton19", "hline"}, {"ToolButton21", "ellipse"},
        {"ToolButton23", "rectangle"}, {"ToolButton24", "speed"}, {"ToolButton25", "gann"}, {"ToolButton26", "fib-arcs"},
        {"ToolButton27", "fib-fan"}, {"ToolButton7", "fib-retr"}, {"ToolButton18", "fib-time"}, {"ToolButton29", "tirone"},
        {"ToolButton30", "quadrant"}, {"ToolButton31", "raff"}, {"ToolButton32", "channel"}, {"ToolButton33", "buy"},
        {"ToolButton34", "sell"}, {"ToolButton20", "text"}, {"ActFreez", "freeze"}, {"Connect", "connect"},
        {"Disconnect", "disconnect"},
    };
    return icons;
}

// The items of the period drop-down: its name, English caption and slot; the Tag is the period.
struct TPeriodItem
{
    const char* Name;
    const char* Caption;
    short Slot;
};
// The array index is the period: it is stored as the action's data and passed to the ToolButton54
// handler.
const TPeriodItem PeriodItems[9] = {{"N1Minute2", "1 Minute", 520}, {"N5Minutes2", "5 Minutes", 521},
                                    {"N15Minutes2", "15 Minutes", 522}, {"N30Minutes2", "30 Minutes", 523},
                                    {"N1Hour2", "1 Hour", 524}, {"N4Hours2", "4 Hours", 525},
                                    {"N1Day2", "1 Day", 526}, {"N1Week1", "1 Week", 527},
                                    {"N1Week4", "1 Month", 528}};

Qt::ToolBarArea AreaOfDock(unsigned char dock)
{
    // Dock numbers 0 to 3 mean top, left, right and bottom; any other number gives NoToolBarArea.
    static const Qt::ToolBarArea areas[4] = {Qt::TopToolBarArea, Qt::LeftToolBarArea, Qt::RightToolBarArea,
                                             Qt::BottomToolBarArea};
    return dock < 4 ? areas[dock] : Qt::NoToolBarArea;
}

unsigned char DockOfArea(Qt::ToolBarArea area)
{
    // The inverse of AreaOfDock, except that the top area and every other area, NoToolBarArea
    // included, give dock 0.
    switch (area) {
    case Qt::LeftToolBarArea: return 1;
    case Qt::RightToolBarArea: return 2;
    case Qt::BottomToolBarArea: return 3;
    default: return 0;
    }
}

// Place of a toolbar on its dock as the file keeps it. The top dock's row 0 is the menu bar's.
struct TToolbarPlace
{
    // These defaults (top dock, row 1, position 0) stand for a toolbar with no stored place.
    unsigned char Dock = 0;
    int Row = 1;
    int Pos = 0;
};

// Holds the place as a list of three ints: dock, row, position.
const char* const PlaceProperty = "toolbarPlace";
// False on a toolbar whose controls are not made yet.
const char* const FilledProperty = "toolbarFilled";

TToolbarPlace StoredPlace(const QToolBar* toolbar)
{
    const QList<QVariant> v = toolbar->property(PlaceProperty).toList();
    // A missing or malformed property yields the default place.
    if (v.size() != 3)
        return {};
    return {static_cast<unsigned char>(v[0].toInt()), v[1].toInt(), v[2].toInt()};
}

void StorePlace(QToolBar* toolbar, const TToolbarPlace& place)
{
    toolbar->setProperty(PlaceProperty, QList<QVariant> {place.Dock, place.Row, place.Pos});
}

} // namespace

// Makes a toolbar's controls at its first show, whichever way it is shown.
class TToolbarFiller : public QObject
{
public:
    explicit TToolbarFiller(TQuoteStation* station) : QObject(station), FStation(station) {}

protected:
    // Returns false, so the show goes ahead with the controls already made. FillToolbar removes
    // this filter after filling, so later shows skip it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A watched object that is not a toolbar casts to null, which FillToolbar ignores.
        if (event->type() == QEvent::Show)
            FStation->FillToolbar(qobject_cast<QToolBar*>(watched));
        return false;
    }

private:
    TQuoteStation* FStation;
};

void TQuoteStation::CreateToolbars()
{
    // The period and template drop-downs of the chart toolbar.
    auto* periods = new QMenu(this);
    periods->setObjectName(QStringLiteral("ToolButton54Menu"));
    // Nine checkable period items whose data is their index.
    for (int p = 0; p < 9; ++p) {
        QAction* item = periods->addAction(QString::fromLatin1(PeriodItems[p].Caption));
        item->setObjectName(QString::fromLatin1(PeriodItems[p].Name));
        item->setData(p);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, p] {
            // The handler is looked up at trigger time, so one registered after this still runs;
            // with none, the item does nothing.
            auto found = FCommandHandlers.find(QStringLiteral("ToolButton54"));
            if (found != FCommandHandlers.end())
                found->second(p);
        });
    }
    auto* templates = new QMenu(this);
    templates->setObjectName(QStringLiteral("ToolButton40Menu"));
    templates->addAction(Command("TemplateManager3"));
    templates->addAction(Command("SaveTemplate3"));
    templates->addSeparator();
    auto* quotes = new QMenu(this);
    quotes->setObjectName(QStringLiteral("TBQuoteMenu"));

    // May be null, in which case the submenu toggles are made but added nowhere.
    QMenu* toggles = Submenu("TBSubmenuItem1");
    auto* filler = new TToolbarFiller(this);
    // Kept so that FillToolbar can remove the filter once the toolbar is filled.
    FToolbarFiller = filler;
    for (const TToolbarRow& row : ToolbarRows()) {
        auto* toolbar = new QToolBar(QString::fromLatin1(row.Caption), this);
        toolbar->setObjectName(QString::fromLatin1(row.Name));
        toolbar->setProperty("Tag", int(row.Tag));
        toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        toolbar->setIconSize(QSize(16, 16));
        // The commands' pictures are theirs from the start, wherever else they show.
        for (const char* item : row.Items) {
            // Example: "Quotes=TBQuote|TBQuoteMenu" gives "Quotes": the part before '|', then the
            // part before '='.
            const QByteArray name = QByteArray(item).split('|').front().split('=').front();
            QAction* action = Command(name.constData());
            // A command not found gets no picture here and no button in FillToolbar.
            if (!action)
                continue;
            if (name == "ChatItem")
                action->setIcon(MainImage(miChat));
            else if (name == "NewsItem")
                action->setIcon(MainImage(NewsImage()));
            else if (auto icon = CommandIcons().find(name); icon != CommandIcons().end())
                action->setIcon(StationIcon(QString::fromLatin1(icon->second)));
        }
        // The controls come with the toolbar's first show: a hidden toolbar costs no buttons at start.
        toolbar->setProperty(FilledProperty, false);
        // Shows before filling are caught by this filter; LoadToolbarSettings and the toggles fill
        // directly instead.
        toolbar->installEventFilter(filler);
        addToolBar(Qt::TopToolBarArea, toolbar);

        // Two toggles per toolbar: the Services submenu's and the dock popup's.
        for (const char* name : {row.SubmenuToggle, row.PopupToggle}) {
            // Both toggles start checked; LoadToolbarSettings sets them to the stored visibility.
            auto* toggle = new QAction(QString::fromLatin1(row.Caption), this);
            toggle->setObjectName(QString::fromLatin1(name));
            toggle->setCheckable(true);
            toggle->setChecked(true);
            // The toolbar is the connection's context, so the connection goes with it. Filling
            // before showing means the buttons exist at the first show.
            connect(toggle, &QAction::triggered, toolbar, [this, toolbar](bool on) {
                if (on)
                    FillToolbar(toolbar);
                toolbar->setVisible(on);
            });
            // Whatever hides or shows the toolbar, both toggles follow its isHidden state.
            connect(toolbar, &QToolBar::visibilityChanged, toggle, [toggle, toolbar] { toggle->setChecked(!toolbar->isHidden()); });
            // Only the submenu toggle is placed here; createPopupMenu looks the popup one up by
            // its name.
            if (name == row.SubmenuToggle && toggles)
                toggles->addAction(toggle);
        }
        // Keeps VisibleToolbars and the settings file in step with every visibility change.
        connect(toolbar, &QToolBar::visibilityChanged, this, [this, toolbar] { ToolbarVisibleChanged(toolbar, !toolbar->isHidden()); });
        // Floating or docking a toolbar changes the space around the MDI area.
        connect(toolbar, &QToolBar::topLevelChanged, this, [this] { UpdateShifts(); });
    }
    // The design layout: row 1 of the top dock in the order of the design positions.
    std::vector<const TToolbarRow*> byPos;
    for (const TToolbarRow& row : ToolbarRows())
        byPos.push_back(&row);
    // Gives the order Connect 0, Standard 64, Trading 240, Chart 334, Chart's Studies 653, Chart
    // Analyse 852.
    std::stable_sort(byPos.begin(), byPos.end(), [](auto* a, auto* b) { return a->DesignPos < b->DesignPos; });
    for (const TToolbarRow* row : byPos) {
        auto* toolbar = findChild<QToolBar*>(QString::fromLatin1(row->Name));
        // Adding a toolbar again moves it to the end of the top area, so after the loop the
        // toolbars stand in design order.
        addToolBar(Qt::TopToolBarArea, toolbar);
        StorePlace(toolbar, {0, 1, row->DesignPos});
    }
    // All six count as visible until LoadToolbarSettings reads the stored keys.
    VisibleToolbars = {0, 1, 2, 3, 4, 5};
}

void TQuoteStation::FillToolbar(QToolBar* toolbar)
{
    // Filling happens once per toolbar; a null toolbar is ignored.
    if (!toolbar || toolbar->property(FilledProperty).toBool())
        return;
    const int tag = toolbar->property("Tag").toInt();
    const auto& rows = ToolbarRows();
    const auto found = std::find_if(rows.begin(), rows.end(), [tag](const TToolbarRow& r) { return r.Tag == tag; });
    if (found == rows.end())
        return;
    const TToolbarRow& row = *found;
    // Marked filled before the buttons are added, and the show filter removed, so a show during
    // filling does not fill again.
    toolbar->setProperty(FilledProperty, true);
    if (FToolbarFiller)
        toolbar->removeEventFilter(FToolbarFiller);
    for (const char* item : row.Items) {
        QByteArray spec(item), menuName;
        // Example: "ToolButton54|ToolButton54Menu" leaves spec "ToolButton54" and menuName
        // "ToolButton54Menu".
        if (const int bar = spec.indexOf('|'); bar >= 0) {
            menuName = spec.mid(bar + 1);
            spec.truncate(bar);
        }
        const QList<QByteArray> parts = spec.split('=');
        // split always yields at least one part, so parts[0] exists even without '='.
        QAction* action = Command(parts[0].constData());
        if (!action)
            continue;
        toolbar->addAction(action);
        QWidget* button = toolbar->widgetForAction(action);
        // Example: "SetOrdFX=TBOCO" names the button "TBOCO", and plain "TBAlarm" names it
        // "TBAlarmButton".
        if (parts.size() == 2)
            button->setObjectName(QString::fromLatin1(parts[1]));
        else
            button->setObjectName(QString::fromLatin1(parts[0]) + QStringLiteral("Button"));
        if (!menuName.isEmpty())
            if (auto* tool = qobject_cast<QToolButton*>(button)) {
                tool->setMenu(Submenu(menuName.constData()));
                // Standard's buttons become split buttons that run the command and open the menu
                // from their arrow; elsewhere the whole button opens the menu.
                tool->setPopupMode(row.Tag == 0 ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
            }
    }
    // Tag 4, Chart Analyse, also gets the margin label and edit box after its buttons; both start
    // disabled.
    if (row.Tag == 4) {
        auto* label = new QLabel(MarginLabelText(), toolbar);
        label->setObjectName(QStringLiteral("Label1"));
        toolbar->addWidget(label);
        auto* edit = new QLineEdit(toolbar);
        edit->setObjectName(QStringLiteral("TBEditItem1"));
        edit->setMaximumWidth(48);
        edit->setEnabled(false);
        label->setEnabled(false);
        toolbar->addWidget(edit);
        // MarginBox and MarginLabel return null until this toolbar has been filled.
        FMarginLabel = label;
        FMarginBox = edit;
        // The chart host shows the active chart's margin in it and takes what is typed.
        if (FChartHost)
            FChartHost->WireMarginBox();
    }
}

QLineEdit* TQuoteStation::MarginBox() const
{
    return FMarginBox;
}

QLabel* TQuoteStation::MarginLabel() const
{
    return FMarginLabel;
}

QString TQuoteStation::MarginLabelText() const
{
    // Interface text 275 followed by " %:".
    return Text(275, "Right space") + QStringLiteral(" %:");
}

QMenu* TQuoteStation::createPopupMenu()
{
    // The dock popup TBPopupMenu1: Connect, Standard, Trading, Chart, Chart's Studies, Chart Analyse.
    auto* popup = new QMenu(this);
    // A fresh menu is made at each call, with the Connect toggle first and the rest in design
    // order.
    popup->setObjectName(QStringLiteral("TBPopupMenu1"));
    for (const char* name : {"TBVisibilityToggleItem6", "TBVisibilityToggleItem3", "TBVisibilityToggleItem2",
                             "TBVisibilityToggleItem1", "TBVisibilityToggleItem4", "TBVisibilityToggleItem5"})
        if (QAction* toggle = Command(name))
            popup->addAction(toggle);
    return popup;
}

std::vector<QToolBar*> TQuoteStation::GetToolbars() const
{
    // Follows the ToolbarRows order; a toolbar not found is left out.
    std::vector<QToolBar*> toolbars;
    for (const TToolbarRow& row : ToolbarRows())
        if (auto* toolbar = findChild<QToolBar*>(QString::fromLatin1(row.Name)))
            toolbars.push_back(toolbar);
    return toolbars;
}

void TQuoteStation::LoadToolbarSettings()
{
    const TIniFile ini = Settings();
    std::vector<unsigned char> visible;
    for (const TToolbarRow& row : ToolbarRows())
        if (ini.ReadBool("Settings", row.Key, row.Default))
            visible.push_back(row.Tag);
    VisibleToolbars = visible;
    for (QToolBar* toolbar : GetToolbars()) {
        const unsigned char tag = static_cast<unsigned char>(toolbar->property("Tag").toInt());
        const bool shown = std::find(visible.begin(), visible.end(), tag) != visible.end();
        // Filled directly, so the buttons exist before the show.
        if (shown)
            FillToolbar(toolbar);
        if (!shown)
            toolbar->hide();
        else if (toolbar->isHidden())
            toolbar->show();
    }
    // Before the first show a hide sends no signal: the toggles are set here.
    for (const TToolbarRow& row : ToolbarRows()) {
        const bool shown = std::find(visible.begin(), visible.end(), row.Tag) != visible.end();
        for (const char* name : {row.SubmenuToggle, row.PopupToggle})
            if (QAction* toggle = Command(name))
                toggle->setChecked(shown);
    }
    // Writes the keys back, so every key is in the file after the first start.
    SaveToolbarSettings();
}

void TQuoteStation::SaveToolbarSettings()
{
    // One rewrite of the file for all of them: a fresh home folder gets every key at its first start.
    QList<std::pair<AnsiString, AnsiString>> values;
    for (const TToolbarRow& row : ToolbarRows()) {
        const bool shown = std::find(VisibleToolbars.begin(), VisibleToolbars.end(), row.Tag) != VisibleToolbars.end();
        // Every row gets a value, so the file always holds all six keys.
        values.append(std::pair<AnsiString, AnsiString>(row.Key, shown ? "1" : "0"));
    }
    Settings().WriteStrings("Settings", values);
}

void TQuoteStation::ToolbarVisibleChanged(QToolBar* toolbar, bool visible)
{
    const unsigned char tag = static_cast<unsigned char>(toolbar->property("Tag").toInt());
    auto found = std::find(VisibleToolbars.begin(), VisibleToolbars.end(), tag);
    const bool was = found != VisibleToolbars.end();
    // A change that leaves the membership as it was is ignored, with no rewrite of the file.
    if (was == visible)
        return;
    if (visible) {
        VisibleToolbars.push_back(tag);
        // The list is kept sorted by tag.
        std::sort(VisibleToolbars.begin(), VisibleToolbars.end());
    } else {
        VisibleToolbars.erase(found);
    }
    SaveToolbarSettings();
    UpdateShifts();
}

void TQuoteStation::UpdateShifts()
{
    // The shifts stay as they were until the MDI area exists.
    if (!MdiArea())
        return;
    // Everything around the MDI area: docks, menu bar, page tabs and status bar.
    HorizontalShift = width() - MdiArea()->width();
    // These shifts are the space the main window spends around the MDI area.
    VerticalShift = height() - MdiArea()->height();
}

void TQuoteStation::SaveToolbarPositions()
{
    // Row of each docked toolbar: the rank of its line among the lines of its dock.
    std::vector<QToolBar*> toolbars = GetToolbars();
    // On the side docks a line is a column, so its coordinate is x and the position along it is y;
    // on the top and bottom docks it is the other way round.
    auto lineOf = [this](QToolBar* t) {
        const Qt::ToolBarArea area = toolBarArea(t);
        return area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea ? t->x() : t->y();
    };
    auto posOf = [this](QToolBar* t) {
        const Qt::ToolBarArea area = toolBarArea(t);
        return area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea ? t->y() : t->x();
    };
    TIPString message;
    for (QToolBar* toolbar : toolbars) {
        TToolbarPlace place = StoredPlace(toolbar);
        // A floating or hidden toolbar keeps the place it last had on a dock.
        if (!toolbar->isFloating() && !toolbar->isHidden() && toolBarArea(toolbar) != Qt::NoToolBarArea) {
            const Qt::ToolBarArea area = toolBarArea(toolbar);
            std::vector<int> lines;
            for (QToolBar* other : toolbars)
                if (!other->isFloating() && !other->isHidden() && toolBarArea(other) == area)
                    lines.push_back(lineOf(other));
            std::sort(lines.begin(), lines.end());
            lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
            const int line = int(std::find(lines.begin(), lines.end(), lineOf(toolbar)) - lines.begin());
            place.Dock = DockOfArea(area);
            place.Row = line + (place.Dock == 0 ? 1 : 0);
            place.Pos = posOf(toolbar);
            StorePlace(toolbar, place);
        }
        // One record per toolbar: a dock byte, then two ints for row and position.
        message.AddByte(place.Dock);
        message.AddInt(place.Row);
        message.AddInt(place.Pos);
    }
    // The file is rewritten whole at each save.
    message.SaveToFile(HomeFile(QStringLiteral("/toolbar.dat")));
}

void TQuoteStation::LoadToolbarPositions()
{
    const QString path = HomeFile(QStringLiteral("/toolbar.dat"));
    QByteArray bytes;
    ReadFileWhole(path, bytes);
    // A zero byte ends the body; no writer makes one.
    const bool zero = bytes.contains('\0');
    TIPString message(bytes);
    // An empty body changes no place; a zero byte in it is reported with 0 records read.
    if (message.IsEmpty()) {
        if (zero)
            ReportDamagedFile(path, 0);
        return;
    }
    struct TEntry
    {
        QToolBar* Toolbar;
        TToolbarPlace Place;
    };
    std::vector<TEntry> entries;
    bool whole = true;
    int kept = 0;
    // Read in the same toolbar order that SaveToolbarPositions wrote.
    for (QToolBar* toolbar : GetToolbars()) {
        TToolbarPlace place = StoredPlace(toolbar);
        if (whole) {
            // A dock byte past the end reads 255: the toolbar keeps its dock.
            const unsigned char dock = message.ReadByte();
            // A dock number of 4 or more leaves the stored dock in place.
            if (dock < 4)
                place.Dock = dock;
            const qint64 row = message.ReadInt();
            const qint64 pos = message.ReadInt();
            // A record cut short or damaged: its toolbar goes to the first row of its dock, and the ones
            // after it keep the places they have.
            whole = !message.ReadFailed();
            // Clamped: a row of 500 becomes 100, and a negative position becomes 0.
            place.Row = whole ? int(qBound(qint64(0), row, qint64(100))) : 0;
            place.Pos = whole ? int(qBound(qint64(0), pos, qint64(100000))) : 0;
            StorePlace(toolbar, place);
            // kept counts the whole records. At the first failure the damage is reported with that
            // count, and whole stays false, so no later record is read.
            if (whole)
                ++kept;
            else
                ReportDamagedFile(path, kept);
        }
        entries.push_back({toolbar, place});
    }
    // A body read whole that still holds a zero byte is reported too.
    if (whole && zero)
        ReportDamagedFile(path, kept);
    // A stable sort by dock, then row, then position, so equal places keep their file order.
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        if (a.Place.Dock != b.Place.Dock)
            return a.Place.Dock < b.Place.Dock;
        if (a.Place.Row != b.Place.Row)
            return a.Place.Row < b.Place.Row;
        return a.Place.Pos < b.Place.Pos;
    });
    // All toolbars are taken off and put back in sorted order, so the dock layout follows it.
    for (const TEntry& e : entries)
        removeToolBar(e.Toolbar);
    for (size_t i = 0; i < entries.size(); ++i) {
        const TEntry& e = entries[i];
        // A break starts a new line when the row changes within one dock; rows matter only by
        // order, so rows 1 and 5 become adjacent lines.
        if (i > 0 && entries[i - 1].Place.Dock == e.Place.Dock && entries[i - 1].Place.Row != e.Place.Row)
            addToolBarBreak(AreaOfDock(e.Place.Dock));
        addToolBar(AreaOfDock(e.Place.Dock), e.Toolbar);
        e.Toolbar->setVisible(true);
    }
}
