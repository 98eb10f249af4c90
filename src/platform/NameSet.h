#pragma once
// TNameSet: the names of the symbols one quote batch updated, in batch order, for the windows that look up
// each of their rows in it. The names are held by pointer: the set lives no longer than the batch that
// filled it. Filling and looking up cost no allocation once the set has grown to the batch's size.
#include "platform/Types.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

class TNameSet
{
public:
    void Clear()
    {
        FCount = 0;
        FOrder.clear();
        std::fill(FSlots.begin(), FSlots.end(), TSlot());
    }
    bool IsEmpty() const { return FCount == 0; }

    // Every name added, a name added twice twice.
    const std::vector<const AnsiString*>& Names() const { return FOrder; }

    // Adds a name that must outlive the set's use.
    void Add(const AnsiString& name)
    {
        FOrder.push_back(&name);
        if ((FCount + 1) * 2 > static_cast<int>(FSlots.size()))
            Grow();
        Insert(name, Hash(name));
    }

    bool Contains(const AnsiString& name) const { return Contains(name, Hash(name)); }
    // With the name's Hash worked out before. The names are compared only where the whole hash agrees.
    bool Contains(const AnsiString& name, size_t hash) const
    {
        if (FCount == 0)
            return false;
        const size_t mask = FSlots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const TSlot& slot = FSlots[i];
            if (!slot.Name)
                return false;
            if (slot.Hash == hash && Same(*slot.Name, name))
                return true;
        }
    }

    // Symbol names are short: their first and last eight bytes and their length make the key.
    static size_t Hash(const AnsiString& name)
    {
        const char* p = name.constData();
        const size_t n = static_cast<size_t>(name.size());
        std::uint64_t head = 0, tail = 0;
        std::memcpy(&head, p, n < 8 ? n : 8);
        if (n > 8)
            std::memcpy(&tail, p + n - 8, 8);
        // Every byte reaches the low bits the table is indexed by.
        std::uint64_t key = (head ^ (tail * 0x9E3779B97F4A7C15ull)) + n;
        key ^= key >> 33;
        key *= 0xFF51AFD7ED558CCDull;
        key ^= key >> 33;
        key *= 0xC4CEB9FE1A85EC53ull;
        key ^= key >> 33;
        return static_cast<size_t>(key);
    }

private:
    struct TSlot
    {
        const AnsiString* Name = nullptr;
        size_t Hash = 0;
    };

    static bool Same(const AnsiString& a, const AnsiString& b)
    {
        return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
    }

    void Insert(const AnsiString& name, size_t hash)
    {
        const size_t mask = FSlots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            TSlot& slot = FSlots[i];
            if (!slot.Name) {
                slot = {&name, hash};
                ++FCount;
                return;
            }
            if (slot.Hash == hash && Same(*slot.Name, name))
                return;
        }
    }

    void Grow()
    {
        std::vector<TSlot> old;
        old.swap(FSlots);
        FSlots.assign(old.empty() ? 64 : old.size() * 2, TSlot());
        FCount = 0;
        for (const TSlot& slot : old)
            if (slot.Name)
                Insert(*slot.Name, slot.Hash);
    }

    std::vector<const AnsiString*> FOrder;
    std::vector<TSlot> FSlots;
    int FCount = 0;
};
