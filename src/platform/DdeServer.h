#pragma once
// The DDE layer: the conversation "Quote" and its items, one per symbol and price, each holding its
// current text in memory. There is no DDE here: the items exist so that the quote export runs and can be
// checked, but DDE clients are not served.
#include "platform/Types.h"

#include <vector>

class TDdeServerConv;

class TDdeServerItem
{
public:
    // Attaches itself to the conversation (which may be null: a detached item).
    TDdeServerItem(TDdeServerConv* conv, const AnsiString& name);
    ~TDdeServerItem();
    TDdeServerItem(const TDdeServerItem&) = delete;
    TDdeServerItem& operator=(const TDdeServerItem&) = delete;

    const AnsiString& Name() const { return FName; }
    const AnsiString& Text() const { return FText; }
    void SetText(const AnsiString& text) { FText = text; }
    TDdeServerConv* Conversation() const { return FConv; }

private:
    friend class TDdeServerConv;
    TDdeServerConv* FConv;
    AnsiString FName;
    AnsiString FText;
};

class TDdeServerConv
{
public:
    explicit TDdeServerConv(const AnsiString& topic = "Quote");
    // Destroys the items still attached; whoever keeps pointers to them must have let them go first.
    ~TDdeServerConv();
    TDdeServerConv(const TDdeServerConv&) = delete;
    TDdeServerConv& operator=(const TDdeServerConv&) = delete;

    const AnsiString& Topic() const { return FTopic; }
    int ItemCount() const { return static_cast<int>(FItems.size()); }
    // The first attached item of that name, or null.
    TDdeServerItem* FindItem(const AnsiString& name) const;
    // What a request for the item would answer: its text, the empty text for an unknown item.
    AnsiString ItemText(const AnsiString& name) const;

private:
    friend class TDdeServerItem;
    void Attach(TDdeServerItem* item);
    void Detach(TDdeServerItem* item);

    AnsiString FTopic;
    std::vector<TDdeServerItem*> FItems;
};

// One slot of a market's DDE table, indexed by symbol id: the bid item and the ask item (markets with
// one price use the first).
struct TDdeItemPair
{
    TDdeServerItem* Bid = nullptr;
    TDdeServerItem* Ask = nullptr;
};
constexpr int DdeSlotCount = 256;

// The main window's tables: six markets in market order, 256 slots each, all empty at start.
struct TDdeItemTables
{
    TDdeItemPair Slots[6][DdeSlotCount];
};
