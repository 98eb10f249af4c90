#pragma once
// The computations of the indicators: each takes its parameters and named input series and writes its
// lines. A computation may resume: given From, the records before From are already computed from inputs
// that have not changed, and only From onward is written. A live tick thus costs the indicator's window,
// not the whole series.
#include "platform/Types.h"

#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <span>
#include <vector>

// One value per record; a NaN is "no value" (not drawn).
using TSeriesValues = std::vector<double>;

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();
inline bool HasValue(double v)
{
    return !std::isnan(v);
}

// The control's indicator properties of one key; property i (1-based) is the catalogue's parameter i - 1.
struct TIndicatorParams
{
    static constexpr int Count = 21;
    std::array<AnsiString, Count> Str;
    std::array<double, Count> Dbl{};
    std::array<short, Count> Int{};
};

// The series an indicator can read: a symbol's S.open, S.high, S.low, S.close and S.volume, and the lines
// of other indicators.
class TIndicatorInput
{
public:
    virtual ~TIndicatorInput() = default;
    // None when no series has that name.
    virtual const TSeriesValues* Series(const AnsiString& name) const = 0;
};

// Lines in the order of the indicator's line suffixes; work series keep intermediate stages between
// calls, so that a resumed computation finds them. Deques, so that a line stays put while the next grows.
struct TIndicatorOutput
{
    std::deque<TSeriesValues> Lines;
    std::deque<TSeriesValues> Work;
};

class TCalc;
using TIndicatorFn = void (*)(TCalc&);

// One row of a family's table.
struct TIndicatorCalcRow
{
    int Id;
    TIndicatorFn Fn;
};

// Everything a computation reads and writes, with the readers of its parameters.
class TCalc
{
public:
    TCalc(const TIndicatorParams& params, const TIndicatorInput& input, TIndicatorOutput& out, int count, int from);

    int Count() const { return FCount; }
    int From() const { return FFrom; }

    // Property i (1-based). Counts below the minimum are raised to it.
    int Int(int i, int min = 1) const;
    double Dbl(int i) const { return P.Dbl[static_cast<std::size_t>(i)]; }
    const AnsiString& Str(int i) const { return P.Str[static_cast<std::size_t>(i)]; }

    // The series named by text property i; all "no value" when there is none.
    const TSeriesValues& Series(int i) const;
    // A field of the symbol named by text property i: "open", "high", "low", "close" or "volume".
    const TSeriesValues& Bar(int i, const char* field) const;

    // Line k and work series k, sized to Count.
    TSeriesValues& Line(int k);
    TSeriesValues& Work(int k);

private:
    const TSeriesValues& Resolve(const AnsiString& name) const;

    const TIndicatorParams& P;
    const TIndicatorInput& In;
    TIndicatorOutput& Out;
    int FCount;
    int FFrom;
    mutable TSeriesValues Missing; // the one "no value" series handed out for every missing input
    // Inputs longer than the records asked for, cut to them: the computations run to their inputs' end.
    mutable std::deque<std::pair<AnsiString, TSeriesValues>> Cut;
};

// The computation of an indicator; none for an id without one.
TIndicatorFn FindIndicatorFn(int id);
// Every id with a computation.
std::vector<int> ComputedIndicatorIds();

// Families: each file lists its own rows.
std::span<const TIndicatorCalcRow> MovingAverageCalcs();
std::span<const TIndicatorCalcRow> OscillatorCalcs();
std::span<const TIndicatorCalcRow> TrendCalcs();
std::span<const TIndicatorCalcRow> RegressionCalcs();
std::span<const TIndicatorCalcRow> VolumeCalcs();
std::span<const TIndicatorCalcRow> BandCalcs();
std::span<const TIndicatorCalcRow> PriceCalcs();
std::span<const TIndicatorCalcRow> PrimeCalcs();
