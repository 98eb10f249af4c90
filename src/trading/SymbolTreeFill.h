#pragma once
// The symbol trees of the order ticket and the alarm editor: a node per market with its sorted names, and
// the futures as one list or grouped by exchange or category.
#include "platform/Types.h"

#include <initializer_list>
#include <utility>

class QTreeWidget;
class TQuoteManager;

// `futuresMode`: -1 no futures node, 0 by name, 1 by exchange, 2 by category.
void FillSymbolTree(QTreeWidget* tree, TQuoteManager* quotes,
                    std::initializer_list<std::pair<unsigned char, const char*>> markets, int futuresMode);
