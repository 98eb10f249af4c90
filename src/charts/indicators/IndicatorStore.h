#pragma once
// What the chart control keeps for each indicator key: its kind, its properties and its computed lines.
// The control adds and removes keys, passes the property calls through and draws the lines; Update keeps
// the lines current, recomputing only from the first record that changed.
#include "charts/indicators/IndicatorCalc.h"

#include <memory>
#include <vector>

struct TIndicatorEntry
{
    int Id = -1;
    AnsiString Key;
    TIndicatorParams Params;
    TIndicatorOutput Out;
    std::vector<AnsiString> LineNames; // key + suffix, in the order of Out.Lines
    int Computed = 0;                  // records whose values are current
    bool Dirty = true;                 // a property changed: everything is computed again
};

class TIndicatorStore
{
public:
    // Adds an indicator with the catalogue's defaults for its numbers; false for an empty key or one in use.
    bool Add(int id, const AnsiString& key);
    bool Remove(const AnsiString& key);
    void Clear();

    const TIndicatorEntry* Find(const AnsiString& key) const;
    int Count() const { return static_cast<int>(Entries.size()); }
    // Indicators of that kind.
    int CountOfKind(int id) const;

    // Properties numbered from 1; unknown keys and numbers read as empty or 0 and are not written.
    AnsiString PropStr(const AnsiString& key, int index) const;
    double PropDbl(const AnsiString& key, int index) const;
    short PropInt(const AnsiString& key, int index) const;
    void SetPropStr(const AnsiString& key, int index, const AnsiString& value);
    void SetPropDbl(const AnsiString& key, int index, double value);
    // Held in 16 bits: values beyond are held at the nearest end.
    void SetPropInt(const AnsiString& key, int index, int value);

    // The names of the key's lines; empty for an unknown key.
    std::vector<AnsiString> LineNames(const AnsiString& key) const;
    // The values of a line by its name; none when no indicator draws it.
    const TSeriesValues* Line(const AnsiString& name) const;

    // Brings every line to `count` records of the input, where the records from changedFrom on may differ
    // from the last call. An indicator placed on another indicator's line follows it.
    void Update(const TIndicatorInput& input, int count, int changedFrom);
    // True when a property changed or an indicator is not at `count` records: Update has work to do
    // even though no bar changed.
    bool Stale(int count) const;

private:
    TIndicatorEntry* FindEntry(const AnsiString& key);
    template <class Set>
    void SetProp(const AnsiString& key, int index, Set set);

    std::vector<std::unique_ptr<TIndicatorEntry>> Entries;
};
