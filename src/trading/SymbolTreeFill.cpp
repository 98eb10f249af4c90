/*
 * Builds and queries the symbol trees as QTreeWidget items. FillSymbolTree empties the tree and
 * adds one top node per market, holding the quote manager's sorted names, and then a FUT node that
 * lists the futures either flat or grouped. CurrentTreeSymbol and SelectTreeSymbol read and
 * restore a choice as a pair of the top node's caption and the leaf's name. A caller can therefore
 * save the choice, refill the tree and put the same symbol back.
 */
#include "trading/SymbolTreeFill.h"

#include "market/QuoteManager.h"
#include "market/SymbColumn.h"
#include "platform/Codepage.h"

#include <QSignalBlocker>
#include <QTreeWidget>

#include <map>
#include <vector>

namespace {

void AddMarketNode(QTreeWidget* tree, TQuoteManager* quotes, unsigned char market, const char* caption)
{
    std::vector<AnsiString> names;
    quotes->GetSortedNames(market, names);
    // A market with no names gets no node, so a top node made here always has children.
    if (names.empty())
        return;
    auto* node = new QTreeWidgetItem(tree, {QString::fromLatin1(caption)});
    for (const AnsiString& name : names)
        new QTreeWidgetItem(node, {AnsiToQt(name)});
}

void AddFuturesGroups(QTreeWidget* tree, TQuoteManager* quotes, unsigned char key)
{
    std::map<AnsiString, std::vector<AnsiString>> groups;
    // The std::map keeps the groups in the order of their names.
    quotes->GetFuturesGroups(key, groups);
    if (groups.empty())
        return;
    auto* node = new QTreeWidgetItem(tree, {QStringLiteral("FUT")});
    for (const auto& [group, contracts] : groups) {
        auto* groupNode = new QTreeWidgetItem(node, {AnsiToQt(group)});
        for (const AnsiString& name : contracts)
            new QTreeWidgetItem(groupNode, {AnsiToQt(name)});
    }
}

} // namespace

void FillSymbolTree(QTreeWidget* tree, TQuoteManager* quotes,
                    std::initializer_list<std::pair<unsigned char, const char*>> markets, int futuresMode)
{
    // Signals are blocked so that clearing and filling report no current-item change. Updates are
    // off until the end, so the tree repaints once, not once per item.
    const QSignalBlocker block(tree);
    tree->setUpdatesEnabled(false);
    tree->clear();
    // Without a quote manager the tree is left empty.
    if (quotes) {
        for (const auto& [market, caption] : markets)
            AddMarketNode(tree, quotes, market, caption);
        if (futuresMode == 0)
            AddMarketNode(tree, quotes, 3, "FUT");
        else if (futuresMode == 1)
            AddFuturesGroups(tree, quotes, scExchange);
        else if (futuresMode == 2)
            AddFuturesGroups(tree, quotes, scCategory);
    }
    tree->setUpdatesEnabled(true);
}

namespace {

QTreeWidgetItem* FindLeaf(QTreeWidgetItem* node, const QString& symbol)
{
    // The search is depth first: the first leaf whose text equals the symbol wins.
    if (node->childCount() == 0)
        return node->text(0) == symbol ? node : nullptr;
    for (int i = 0; i < node->childCount(); ++i)
        if (QTreeWidgetItem* found = FindLeaf(node->child(i), symbol))
            return found;
    return nullptr;
}

} // namespace

std::pair<QString, QString> CurrentTreeSymbol(const QTreeWidget* tree)
{
    QTreeWidgetItem* node = tree->currentItem();
    // No current node, or a group or market node, yields an empty pair.
    if (!node || node->childCount() > 0)
        return {};
    QTreeWidgetItem* top = node;
    while (top->parent())
        top = top->parent();
    // A top node without children is no symbol, since it has no market above it.
    return top == node ? std::pair<QString, QString>() : std::pair(top->text(0), node->text(0));
}

void SelectTreeSymbol(QTreeWidget* tree, const std::pair<QString, QString>& symbol)
{
    QTreeWidgetItem* found = nullptr;
    // An empty name skips the search, so the current node is cleared.
    for (int i = 0; !symbol.second.isEmpty() && !found && i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        // Only the first top node with that caption and with children is searched.
        if (top->text(0) == symbol.first && top->childCount() > 0)
            found = FindLeaf(top, symbol.second);
    }
    const QSignalBlocker block(tree);
    // A null item clears the current node, so no stale choice stays selected.
    tree->setCurrentItem(found);
    if (found)
        tree->scrollToItem(found);
}
