/*
 * Binds a computation to its parameters, inputs and outputs and resolves the named series it
 * reads. An input comes back as it is when its length equals the record count, as a cut copy when
 * it is longer, and as one shared all "no value" series otherwise. Output lines and work series
 * grow on demand and are sized to the count. A table built once, on first use, maps each indicator
 * id to its computation from the family tables, and FindIndicatorFn and ComputedIndicatorIds read
 * it.
 */
#include "charts/indicators/IndicatorCalc.h"

#include <algorithm>

// A negative count becomes 0, and From is clamped into 0..Count: a count of 10 with from 15 gives
// From 10, so there is nothing to write.
TCalc::TCalc(const TIndicatorParams& params, const TIndicatorInput& input, TIndicatorOutput& out, int count,
             int from)
    : P(params), In(input), Out(out), FCount(std::max(0, count)), FFrom(std::clamp(from, 0, FCount))
{
}

// The short property is widened and raised to min, so with min 1 a period of 0 or -3 reads as 1.
int TCalc::Int(int i, int min) const
{
    return std::max<int>(min, P.Int[static_cast<std::size_t>(i)]);
}

const TSeriesValues& TCalc::Resolve(const AnsiString& name) const
{
    const TSeriesValues* s = name.isEmpty() ? nullptr : In.Series(name);
    if (s && static_cast<int>(s->size()) == FCount)
        return *s;
    if (s && static_cast<int>(s->size()) > FCount) {
        // A name cut before returns the same copy, so repeated reads share one vector; the deque
        // keeps earlier copies in place while new ones are added.
        for (const auto& [cutName, values] : Cut)
            if (cutName == name)
                return values;
        // An input of 12 values for a count of 10 yields a copy of its first 10.
        return Cut.emplace_back(name, TSeriesValues(s->begin(), s->begin() + FCount)).second;
    }
    // Empty names, absent series and inputs shorter than Count all get Missing, refilled only when
    // its size differs from Count.
    if (static_cast<int>(Missing.size()) != FCount)
        Missing.assign(static_cast<std::size_t>(FCount), NoValue);
    return Missing;
}

const TSeriesValues& TCalc::Series(int i) const
{
    return Resolve(Str(i));
}

const TSeriesValues& TCalc::Bar(int i, const char* field) const
{
    return Resolve(Str(i) + "." + field);
}

TSeriesValues& TCalc::Line(int k)
{
    if (static_cast<int>(Out.Lines.size()) <= k)
        Out.Lines.resize(static_cast<std::size_t>(k) + 1);
    TSeriesValues& v = Out.Lines[static_cast<std::size_t>(k)];
    v.resize(static_cast<std::size_t>(FCount), NoValue);
    return v;
}

// The same as Line, over the work series that persist between calls.
TSeriesValues& TCalc::Work(int k)
{
    if (static_cast<int>(Out.Work.size()) <= k)
        Out.Work.resize(static_cast<std::size_t>(k) + 1);
    TSeriesValues& v = Out.Work[static_cast<std::size_t>(k)];
    v.resize(static_cast<std::size_t>(FCount), NoValue);
    return v;
}

namespace {

struct TCalcTable
{
    std::vector<TIndicatorFn> ById;

    // Ids that no family lists stay null, and a later row with an id already seen replaces the
    // earlier one.
    TCalcTable()
    {
        for (auto family : {MovingAverageCalcs, OscillatorCalcs, TrendCalcs, RegressionCalcs, VolumeCalcs,
                            BandCalcs, PriceCalcs, PrimeCalcs}) {
            for (const TIndicatorCalcRow& row : family()) {
                if (row.Id >= static_cast<int>(ById.size()))
                    ById.resize(static_cast<std::size_t>(row.Id) + 1, nullptr);
                ById[static_cast<std::size_t>(row.Id)] = row.Fn;
            }
        }
    }
};

const TCalcTable& Table()
{
    // Built on the first call; initialization of a function-local static runs once, even across
    // threads.
    static const TCalcTable table;
    return table;
}

} // namespace

TIndicatorFn FindIndicatorFn(int id)
{
    const auto& byId = Table().ById;
    // A negative or out-of-range id gives null, as does an id that no row filled.
    return id >= 0 && id < static_cast<int>(byId.size()) ? byId[static_cast<std::size_t>(id)] : nullptr;
}

std::vector<int> ComputedIndicatorIds()
{
    std::vector<int> ids;
    const auto& byId = Table().ById;
    // Ids come out in ascending order.
    for (std::size_t i = 0; i < byId.size(); ++i)
        if (byId[i])
            ids.push_back(static_cast<int>(i));
    return ids;
}
