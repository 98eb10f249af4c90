#pragma once
// The symbol trees of the order ticket and the alarm editor: a node per market with its sorted names, and
// the futures as one list or grouped by exchange or category.
#include "platform/Types.h"

#include <QString>

#include <initializer_list>
#include <utility>

class QTreeWidget;
class TQuoteManager;

// `futuresMode`: -1 no futures node, 0 by name, 1 by exchange, 2 by category.
void FillSymbolTree(QTreeWidget* tree, TQuoteManager* quotes,
                    std::initializer_list<std::pair<unsigned char, const char*>> markets, int futuresMode);

// The tree's current symbol node, as the caption of its top node and its name; empty when the current node
// is no symbol.
std::pair<QString, QString> CurrentTreeSymbol(const QTreeWidget* tree);
// Makes the symbol's node below the top node of that caption the tree's current node, without telling the
// tree's handlers; none when the tree lists no such symbol there.
void SelectTreeSymbol(QTreeWidget* tree, const std::pair<QString, QString>& symbol);
