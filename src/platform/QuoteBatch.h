#pragma once
// TQuoteBatch: the quotes one batch of message 16 updated, in batch order, as the quote store hands them to
// the alarms, charts, positions and quote tables. An entry is its symbol record's own snapshot; when the
// symbol comes again later in the batch, the earlier entry becomes a copy of the snapshot as its own item
// left it, so every entry shows the figures of its item. Filling it costs no allocation per quote once it
// has grown to the batch's size; the entries stay valid until it is cleared or the tables are read again.
#include "platform/Quote.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <deque>
#include <iterator>
#include <vector>

class TQuoteBatch
{
public:
    class TIterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TQuote;
        using difference_type = std::ptrdiff_t;
        using pointer = const TQuote*;
        using reference = const TQuote&;

        TIterator() = default;
        explicit TIterator(const TQuote* const* at) : FAt(at) {}
        const TQuote& operator*() const { return **FAt; }
        const TQuote* operator->() const { return *FAt; }
        TIterator& operator++()
        {
            ++FAt;
            return *this;
        }
        TIterator operator++(int)
        {
            TIterator was = *this;
            ++FAt;
            return was;
        }
        bool operator==(const TIterator&) const = default;

    private:
        const TQuote* const* FAt = nullptr;
    };

    // A record's key: its market and its id in the market's table, as long as the tables are not read again.
    static int RecordKey(unsigned char market, unsigned char id)
    {
        return market < MarketCount ? market * 256 + id : -1;
    }

    void Clear()
    {
        FQuotes.clear();
        FKeys.clear();
        FCopies.clear();
        FSeen.reset();
    }
    bool IsEmpty() const { return FQuotes.empty(); }
    std::size_t Count() const { return FQuotes.size(); }
    const TQuote& operator[](std::size_t i) const { return *FQuotes[i]; }
    // Iteration with range-for.
    TIterator begin() const { return TIterator(FQuotes.data()); }
    TIterator end() const { return TIterator(FQuotes.data() + FQuotes.size()); }
    // The entries as pointers, for readers that take an array of quotes.
    const std::vector<const TQuote*>& Quotes() const { return FQuotes; }
    // The record key of entry i.
    int KeyAt(std::size_t i) const { return FKeys[i]; }
    // Whether the batch quoted the record of that key; false for -1.
    bool HasKey(int key) const { return key >= 0 && key < MarketCount * 256 && FSeen[static_cast<std::size_t>(key)]; }

    // For the store, before it applies an item of (market, id): an earlier entry of the same record keeps
    // what it shows now. The same id of a market is the same record for the whole batch.
    void BeforeItem(unsigned char market, unsigned char id)
    {
        const std::size_t key = Key(market, id);
        if (!FSeen[key])
            return;
        FCopies.push_back(*FQuotes[FWhere[key]]);
        FQuotes[FWhere[key]] = &FCopies.back();
    }
    // After it: the record's snapshot the item updated.
    void Add(unsigned char market, unsigned char id, const TQuote* snapshot)
    {
        const std::size_t key = Key(market, id);
        FSeen.set(key);
        FWhere[key] = static_cast<int>(FQuotes.size());
        FQuotes.push_back(snapshot);
        FKeys.push_back(static_cast<int>(key));
    }

private:
    static std::size_t Key(unsigned char market, unsigned char id)
    {
        return static_cast<std::size_t>(market % MarketCount) * 256 + id;
    }

    std::vector<const TQuote*> FQuotes;
    std::vector<int> FKeys;
    // Copies of the snapshots of symbols that came again; a deque, so that an entry never moves.
    std::deque<TQuote> FCopies;
    std::bitset<MarketCount * 256> FSeen;
    std::array<int, MarketCount * 256> FWhere {};
};
