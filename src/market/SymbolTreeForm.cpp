/*
 * Builds a tree of market symbols from the quote manager's sorted names and futures groups, on the
 * first show and again only after Built is cleared by Invalidate or by a new grouping. Each symbol
 * node gets a placeholder child so that it shows an expander. Expanding the node swaps the
 * placeholder for the nine period codes. Double-clicking a period leaf hands the top node's
 * market, the symbol and the period index to OpenChart. Option symbols are plain leaves under
 * "OPT", and a double-click on one opens the host's option table.
 */
#include "market/SymbolTreeForm.h"

#include "forms/StationIcons.h"

#include "connection/ServiceFlags.h"
#include "market/QuoteManager.h"
#include "market/QuoteTableHost.h"
#include "platform/Codepage.h"
#include "platform/Helpers.h"
#include "platform/IniFile.h"

#include <QButtonGroup>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The index in this array is the period handed to OpenChart: "M1" is 0 and "W4" is 8.
const char* const PeriodCodes[9] = {"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "W4"};
const char* const Placeholder = "<...>";

} // namespace

// The pictures of the three grouping buttons: alphabetically, by exchange, by category.
const char* const TSymbolTreeForm::GroupingIcons[3] = {"group-alpha", "group-exchange", "group-category"};

TSymbolTreeForm::TSymbolTreeForm(TQuoteManager* manager, TQuoteTableHost* host, const QString& settingsFile,
                                 QWidget* parent)
    : QWidget(parent), FManager(manager), FHost(host), FSettingsFile(settingsFile)
{
    setObjectName("SymbolTreeForm");
    setWindowTitle("Symbol Tree");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    auto* group = new QButtonGroup(this);
    const char* captions[3] = {"A-Z", "Exch", "Cat"};
    // Text slots of the tooltips; with no host the English text below is used as it stands.
    const int hints[3] = {776, 777, 778};
    const char* english[3] = {"By alphabet", "By Exchange", "By Category"};
    for (int tag = 0; tag < 3; ++tag) {
        ToolButtons[tag] = new QToolButton(bar);
        ToolButtons[tag]->setText(captions[tag]);
        ToolButtons[tag]->setIcon(StationIcon(QString::fromLatin1(GroupingIcons[tag])));
        ToolButtons[tag]->setToolTip(host ? host->Text(hints[tag], english[tag]) : QString(english[tag]));
        ToolButtons[tag]->setCheckable(true);
        // The button id equals the tag, which is also the SortMode value that the button selects.
        group->addButton(ToolButtons[tag], tag);
        bar->addWidget(ToolButtons[tag]);
        connect(ToolButtons[tag], &QToolButton::clicked, this, [this, tag] { ToolButtonClick(tag); });
    }
    layout->addWidget(bar);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setHeaderHidden(true);
    layout->addWidget(TreeView1);
    connect(TreeView1, &QTreeWidget::itemExpanded, this, &TSymbolTreeForm::TreeView1Expanded);
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { TreeView1DblClick(item); });

    // A missing key gives 1, which lists futures by exchange.
    const int mode = TIniFile(FSettingsFile).ReadInteger("settings", "SymbolTreeSort", 1);
    SortMode = static_cast<unsigned char>(mode);
    // A setting outside 0..2 presses no button and lists no futures until a button is clicked.
    group->setExclusive(false);
    if (mode >= 0 && mode <= 2)
        ToolButtons[mode]->setChecked(true);
    group->setExclusive(true);
    resize(180, 300);
}

void TSymbolTreeForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs on every show, but Build returns at once while the tree is still marked built.
    Build();
}

void TSymbolTreeForm::Build()
{
    if (Built)
        return;
    // Set before filling, so only a cleared flag lets a later show or click rebuild.
    Built = true;
    // Painting is held off while the tree is cleared and refilled, so it is drawn once at the end.
    TreeView1->setUpdatesEnabled(false);
    TreeView1->clear();
    AddMarket(0, "CMP");
    AddMarket(1, "FX");
    AddMarket(2, "CFD");
    // Futures appear only with the futures service; without it no "FUT" node is made, whatever the
    // grouping.
    if (FHost && FHost->HasService(sfFUTExt)) {
        if (SortMode == 0)
            AddMarket(3, "FUT");
        else if (SortMode == 1)
            AddGroups(scExchange);
        else if (SortMode == 2)
            AddGroups(scCategory);
    }
    if (FHost && FHost->HasService(sfOPTExt))
        AddMarket(5, "OPT");
    TreeView1->setUpdatesEnabled(true);
}

void TSymbolTreeForm::AddSymbolNode(QTreeWidgetItem* parent, const QByteArray& name)
{
    auto* node = new QTreeWidgetItem(parent, {AnsiToQt(name)});
    // The placeholder makes the node expandable before its periods exist.
    new QTreeWidgetItem(node, {Placeholder});
}

void TSymbolTreeForm::AddMarket(unsigned char market, const char* title)
{
    std::vector<AnsiString> names;
    if (FManager)
        FManager->GetSortedNames(market, names);
    // A market with no names gets no top node at all.
    if (names.empty())
        return;
    auto* top = new QTreeWidgetItem(TreeView1, {title});
    for (const AnsiString& name : names) {
        // Option underlyings have no placeholder, so they stay leaves and a double-click opens
        // their table instead of a chart.
        if (market == 5)
            new QTreeWidgetItem(top, {AnsiToQt(name)});
        else
            AddSymbolNode(top, name);
    }
}

void TSymbolTreeForm::AddGroups(unsigned char key)
{
    // A std::map, so the groups appear in key order under "FUT".
    std::map<AnsiString, std::vector<AnsiString>> groups;
    if (FManager)
        FManager->GetFuturesGroups(key, groups);
    if (groups.empty())
        return;
    auto* top = new QTreeWidgetItem(TreeView1, {"FUT"});
    for (const auto& [group, contracts] : groups) {
        auto* node = new QTreeWidgetItem(top, {AnsiToQt(group)});
        for (const AnsiString& name : contracts)
            AddSymbolNode(node, name);
    }
}

void TSymbolTreeForm::TreeView1Expanded(QTreeWidgetItem* node)
{
    // Acts only while the placeholder is the sole child, so a second expansion, or a group node
    // with one real symbol, is left alone.
    if (!node || node->childCount() != 1 || node->child(0)->text(0).trimmed() != Placeholder)
        return;
    delete node->takeChild(0);
    for (const char* code : PeriodCodes)
        new QTreeWidgetItem(node, {code});
}

void TSymbolTreeForm::TreeView1DblClick(QTreeWidgetItem* node)
{
    // Only leaves that have a parent count: top nodes, group nodes and symbol nodes with children
    // are ignored.
    if (!node || node->childCount() > 0 || !node->parent())
        return;
    QTreeWidgetItem* parent = node->parent();
    // A leaf with a grandparent is a period under a symbol; a leaf directly under a top node is an
    // option underlying.
    if (parent->parent()) {
        unsigned char period = 0;
        // A text that matches no code leaves the period at 0 (M1).
        for (unsigned char p = 0; p < 9; ++p)
            if (node->text(0) == PeriodCodes[p])
                period = p;
        // The market comes from the top title; grouped futures put the symbol one level deeper
        // ("FUT", group, symbol, period), so the walk climbs to the root.
        QTreeWidgetItem* top = parent;
        while (top->parent())
            top = top->parent();
        if (OpenChart)
            OpenChart(static_cast<unsigned char>(MarketIndex(QtToAnsi(top->text(0)))), QtToAnsi(parent->text(0)),
                      period);
        return;
    }
    if (FHost)
        FHost->OpenOptionTable(QtToAnsi(node->text(0)));
}

void TSymbolTreeForm::ToolButtonClick(int tag)
{
    // Clicking the button already in use skips the rebuild.
    if (tag != SortMode) {
        SortMode = static_cast<unsigned char>(tag);
        Built = false;
        Build();
    }
    // The setting is written even when unchanged.
    TIniFile(FSettingsFile).WriteInteger("settings", "SymbolTreeSort", SortMode);
}
