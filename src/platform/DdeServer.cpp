/*
 * Keeps a conversation's item list in step with item lifetimes. Each item registers itself with
 * its conversation when it is built and removes itself when it is destroyed. The conversation
 * deletes whatever is still registered when it goes.
 */
#include "platform/DdeServer.h"

#include <algorithm>

TDdeServerItem::TDdeServerItem(TDdeServerConv* conv, const AnsiString& name) : FConv(conv), FName(name)
{
    if (FConv)
        FConv->Attach(this);
}

TDdeServerItem::~TDdeServerItem()
{
    if (FConv)
        FConv->Detach(this);
}

TDdeServerConv::TDdeServerConv(const AnsiString& topic) : FTopic(topic) {}

TDdeServerConv::~TDdeServerConv()
{
    // Items detach themselves in their destructor; take the list first so that does not disturb the loop.
    std::vector<TDdeServerItem*> items;
    items.swap(FItems);
    for (auto* item : items) {
        // Cleared so that the item's destructor does not call Detach on the conversation being
        // destroyed.
        item->FConv = nullptr;
        delete item;
    }
}

TDdeServerItem* TDdeServerConv::FindItem(const AnsiString& name) const
{
    // This is a linear scan, so among items with the same name the first attached one wins.
    for (auto* item : FItems)
        if (item->Name() == name)
            return item;
    return nullptr;
}

AnsiString TDdeServerConv::ItemText(const AnsiString& name) const
{
    const auto* item = FindItem(name);
    return item ? item->Text() : AnsiString();
}

void TDdeServerConv::Attach(TDdeServerItem* item)
{
    FItems.push_back(item);
}

void TDdeServerConv::Detach(TDdeServerItem* item)
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it != FItems.end())
        FItems.erase(it);
}
