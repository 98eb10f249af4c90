/*
 * Keeps one entry per unique key, in the order added, and finds entries by scanning them linearly.
 * Add fills an entry's numeric defaults from the indicator catalogue and names its lines. The
 * property setters only mark the entry dirty. Update later grows or trims every line and runs the
 * indicator's function from the first record that needs it. TStoreInput lets one indicator read
 * another's lines. Entries are updated in the order they were added, so a line read this way is
 * current in the same call only if its indicator was added earlier.
 */
#include "charts/indicators/IndicatorStore.h"

#include "charts/indicators/IndicatorInf.h"

#include <algorithm>

namespace {

bool ValidIndex(int index)
{
    // Slot 0 is never reached through the property calls, so property 1 is slot 1; Count bounds
    // every parameter array.
    return index >= 1 && index < TIndicatorParams::Count;
}

// The chart's series first, then the lines of the indicators.
class TStoreInput : public TIndicatorInput
{
public:
    TStoreInput(const TIndicatorInput& bars, const TIndicatorStore& store) : Bars(bars), Store(store) {}
    const TSeriesValues* Series(const AnsiString& name) const override
    {
        // A bar series shadows an indicator line of the same name.
        if (const TSeriesValues* s = Bars.Series(name))
            return s;
        return Store.Line(name);
    }

private:
    const TIndicatorInput& Bars;
    const TIndicatorStore& Store;
};

} // namespace

bool TIndicatorStore::Add(int id, const AnsiString& key)
{
    // Keys stay unique, which lets Find and Remove stop at the first match.
    if (key.isEmpty() || Find(key))
        return false;
    auto e = std::make_unique<TIndicatorEntry>();
    e->Id = id;
    e->Key = key;
    if (const TIndicatorInfo* info = FindIndicatorInfo(id)) {
        // Catalogue parameter i goes to slot i + 1. Defaults are held scaled by CurrencyScale: a
        // default of 14 * CurrencyScale gives 14 in an integer edit slot. Other kinds keep the
        // TIndicatorParams default.
        for (int i = 0; i <= info->LastParam; ++i) {
            const TParam& p = info->Params[static_cast<std::size_t>(i)];
            const auto slot = static_cast<std::size_t>(i + 1);
            if (p.ValueKind == pvFraction)
                e->Params.Dbl[slot] = static_cast<double>(p.Default) / CurrencyScale;
            else if (p.ValueKind == pvInteger && p.ControlKind == pcEdit)
                e->Params.Int[slot] = static_cast<short>(p.Default / CurrencyScale);
        }
        for (const AnsiString& suffix : info->LineSuffixes())
            e->LineNames.push_back(key + suffix);
    } else {
        e->LineNames.push_back(key);
    }
    Entries.push_back(std::move(e));
    return true;
}

bool TIndicatorStore::Remove(const AnsiString& key)
{
    auto it = std::find_if(Entries.begin(), Entries.end(), [&](const auto& e) { return e->Key == key; });
    if (it == Entries.end())
        return false;
    Entries.erase(it);
    return true;
}

void TIndicatorStore::Clear()
{
    Entries.clear();
}

const TIndicatorEntry* TIndicatorStore::Find(const AnsiString& key) const
{
    for (const auto& e : Entries)
        if (e->Key == key)
            return e.get();
    return nullptr;
}

TIndicatorEntry* TIndicatorStore::FindEntry(const AnsiString& key)
{
    // The entries are owned non-const by the store, so casting the const away is sound.
    return const_cast<TIndicatorEntry*>(Find(key));
}

int TIndicatorStore::CountOfKind(int id) const
{
    return static_cast<int>(std::count_if(Entries.begin(), Entries.end(), [id](const auto& e) { return e->Id == id; }));
}

AnsiString TIndicatorStore::PropStr(const AnsiString& key, int index) const
{
    const TIndicatorEntry* e = Find(key);
    return e && ValidIndex(index) ? e->Params.Str[static_cast<std::size_t>(index)] : AnsiString();
}

double TIndicatorStore::PropDbl(const AnsiString& key, int index) const
{
    const TIndicatorEntry* e = Find(key);
    return e && ValidIndex(index) ? e->Params.Dbl[static_cast<std::size_t>(index)] : 0.0;
}

short TIndicatorStore::PropInt(const AnsiString& key, int index) const
{
    const TIndicatorEntry* e = Find(key);
    return e && ValidIndex(index) ? e->Params.Int[static_cast<std::size_t>(index)] : short(0);
}

template <class Set>
void TIndicatorStore::SetProp(const AnsiString& key, int index, Set set)
{
    TIndicatorEntry* e = FindEntry(key);
    if (!e || !ValidIndex(index))
        return;
    set(e->Params, static_cast<std::size_t>(index));
    // The next Update then recomputes this entry from record 0, and Stale reports true. Rejected
    // keys or indexes leave Dirty untouched.
    e->Dirty = true;
}

void TIndicatorStore::SetPropStr(const AnsiString& key, int index, const AnsiString& value)
{
    SetProp(key, index, [&](TIndicatorParams& p, std::size_t i) { p.Str[i] = value; });
}

void TIndicatorStore::SetPropDbl(const AnsiString& key, int index, double value)
{
    SetProp(key, index, [&](TIndicatorParams& p, std::size_t i) { p.Dbl[i] = value; });
}

void TIndicatorStore::SetPropInt(const AnsiString& key, int index, int value)
{
    // Clamping before the cast keeps 40000 at 32767 instead of wrapping it.
    SetProp(key, index, [&](TIndicatorParams& p, std::size_t i) { p.Int[i] = static_cast<short>(std::clamp(value, -32768, 32767)); });
}

std::vector<AnsiString> TIndicatorStore::LineNames(const AnsiString& key) const
{
    const TIndicatorEntry* e = Find(key);
    return e ? e->LineNames : std::vector<AnsiString>();
}

const TSeriesValues* TIndicatorStore::Line(const AnsiString& name) const
{
    for (const auto& e : Entries)
        for (std::size_t k = 0; k < e->LineNames.size(); ++k)
            if (e->LineNames[k] == name)
                return k < e->Out.Lines.size() ? &e->Out.Lines[k] : nullptr;
    return nullptr;
}

bool TIndicatorStore::Stale(int count) const
{
    return std::any_of(Entries.begin(), Entries.end(), [count](const auto& e) { return e->Dirty || e->Computed != count; });
}

void TIndicatorStore::Update(const TIndicatorInput& input, int count, int changedFrom)
{
    const TStoreInput in(input, *this);
    // A negative count is taken as 0, so every line is emptied.
    count = std::max(0, count);
    int earliest = count; // the first record recomputed of any indicator so far
    for (const auto& e : Entries) {
        // With Computed 100, count 105 and changedFrom 104, from is 100, so records 100..104 are
        // computed. If count falls to 90, from is 90 and the lines are trimmed.
        int from = e->Dirty ? 0 : std::min({changedFrom, e->Computed, count});
        from = std::max(0, from);
        for (const AnsiString& s : e->Params.Str) {
            // A string property naming an indicator line rather than a bar series pulls from back
            // to the earliest record that any earlier entry recomputed in this call.
            if (!s.isEmpty() && !input.Series(s) && Line(s)) {
                from = std::min(from, earliest);
                break;
            }
        }
        // Lines keep one value per record, "no value" until computed.
        for (std::size_t k = 0; k < e->LineNames.size(); ++k) {
            if (e->Out.Lines.size() <= k)
                e->Out.Lines.emplace_back();
            // Keeps the values already held; only new records start as NoValue.
            e->Out.Lines[k].resize(static_cast<std::size_t>(count), NoValue);
        }
        if (TIndicatorFn fn = FindIndicatorFn(e->Id)) {
            TCalc calc(e->Params, in, e->Out, count, from);
            fn(calc);
        }
        e->Computed = count;
        e->Dirty = false;
        earliest = std::min(earliest, from);
    }
}
