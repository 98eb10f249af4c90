// The prime number indicators. Prices are taken in the terminal's own unit, ten-thousandths, where every
// price is a whole number: the primes bracket the price at the finest step a quote can make.
#include "charts/indicators/IndicatorMath.h"

#include <algorithm>
#include <cstdint>

namespace {

using u64 = std::uint64_t;

// Beyond this the price is no sensible whole number of ten-thousandths (a price of 100,000,000).
constexpr double MaxUnits = 1e12;

// The primes around the numbers asked, from a sieved segment with, for every number of the segment, the
// nearest prime at or below it and at or above it: prices move little from bar to bar, so most bars
// read two entries of the segment already built. A segment is built centred on the number asked, and
// no gap between primes below the largest price comes near half its width.
class TPrimeTable
{
public:
    // Largest prime <= v (0 when none) and smallest prime >= v.
    void Bracket(u64 v, u64& below, u64& above)
    {
        if (v - SafeFrom >= SafeUntil - SafeFrom) [[unlikely]] // outside the part where both are known
            Build(v >= Span / 2 ? v - Span / 2 : 0);
        const auto k = static_cast<std::size_t>(v - Base);
        below = Below[k];
        above = Above[k];
    }
    // The same as prices: the prime at or below v (none for 0) and at or above it, each over CurrencyScale.
    void BracketPrices(u64 v, double& below, double& above)
    {
        if (v - SafeFrom >= SafeUntil - SafeFrom) [[unlikely]]
            Build(v >= Span / 2 ? v - Span / 2 : 0);
        const auto k = static_cast<std::size_t>(v - Base);
        below = BelowPrice[k];
        above = AbovePrice[k];
    }

private:
    static constexpr u64 Span = 8192;
    static constexpr u64 Unknown = ~u64(0);

    // Out of the bar loop: built once for many bars.
    [[gnu::noinline]] void Build(u64 base)
    {
        Base = base;
        const u64 top = base + Span;
        GrowSmall(static_cast<u64>(std::sqrt(static_cast<double>(top))) + 1);
        std::vector<char> composite(Span, 0);
        for (u64 n = base; n < 2 && n < top; ++n)
            composite[static_cast<std::size_t>(n - base)] = 1;
        for (std::uint32_t p : Small) {
            const u64 q = p;
            if (q * q >= top)
                break;
            for (u64 m = std::max(q * q, (base + q - 1) / q * q); m < top; m += q)
                composite[static_cast<std::size_t>(m - base)] = 1;
        }
        Below.assign(Span, Unknown);
        Above.assign(Span, Unknown);
        u64 last = base == 0 ? 0 : Unknown; // below 2 there is no prime: none, not unknown
        for (u64 k = 0; k < Span; ++k) {
            if (!composite[static_cast<std::size_t>(k)])
                last = base + k;
            Below[static_cast<std::size_t>(k)] = last;
        }
        u64 next = Unknown;
        for (u64 k = Span; k-- > 0;) {
            if (!composite[static_cast<std::size_t>(k)])
                next = base + k;
            Above[static_cast<std::size_t>(k)] = next;
        }
        // Divided once here instead of once a bar.
        BelowPrice.resize(Span);
        AbovePrice.resize(Span);
        for (std::size_t k = 0; k < Span; ++k) {
            BelowPrice[k] = Below[k] == 0 ? NoValue : static_cast<double>(Below[k]);
            AbovePrice[k] = static_cast<double>(Above[k]);
        }
        for (std::size_t k = 0; k < Span; ++k) {
            BelowPrice[k] /= CurrencyScale;
            AbovePrice[k] /= CurrencyScale;
        }
        // The numbers whose both neighbours lie in the segment.
        SafeFrom = base;
        while (SafeFrom < top && Below[static_cast<std::size_t>(SafeFrom - base)] == Unknown)
            ++SafeFrom;
        SafeUntil = top;
        while (SafeUntil > SafeFrom && Above[static_cast<std::size_t>(SafeUntil - 1 - base)] == Unknown)
            --SafeUntil;
    }

    // The primes up to limit, for sieving the segments.
    void GrowSmall(u64 limit)
    {
        if (limit <= SmallLimit)
            return;
        SmallLimit = std::max<u64>(limit, 2 * SmallLimit);
        std::vector<char> comp(static_cast<std::size_t>(SmallLimit) + 1, 0);
        Small.clear();
        for (u64 i = 2; i <= SmallLimit; ++i) {
            if (comp[static_cast<std::size_t>(i)])
                continue;
            Small.push_back(static_cast<std::uint32_t>(i));
            for (u64 m = i * i; m <= SmallLimit; m += i)
                comp[static_cast<std::size_t>(m)] = 1;
        }
    }

    u64 Base = 0;
    u64 SafeFrom = 0, SafeUntil = 0; // nothing known until the first segment
    std::vector<u64> Below;
    std::vector<u64> Above;
    std::vector<double> BelowPrice;
    std::vector<double> AbovePrice;
    std::vector<std::uint32_t> Small;
    u64 SmallLimit = 0;
};

// The price in whole units, rounded half away from zero as llround does: truncation is the floor of a
// positive number, and the fraction left is exact.
bool ToUnits(double price, u64& units)
{
    const double x = price * CurrencyScale;
    if (!(price > 0) || x > MaxUnits)
        return false;
    const auto whole = static_cast<std::int64_t>(x); // signed: the conversions need no fix-up for huge values
    units = static_cast<u64>(whole + (x - static_cast<double>(whole) >= 0.5 ? 1 : 0));
    return true;
}

// A count of units (below 2^53) as a double.
inline double Real(u64 units)
{
    return static_cast<double>(static_cast<std::int64_t>(units));
}

// The nearest prime to the price less the price, in price units; ties go to the prime above.
void PrimeNumberOscillator(TCalc& c)
{
    const V& src = c.Series(1);
    V& out = c.Line(0);
    TPrimeTable primes;
    for (int i = c.From(); i < c.Count(); ++i) {
        u64 v;
        if (!ToUnits(At(src, i), v)) {
            At(out, i) = NoValue;
            continue;
        }
        u64 below, above;
        primes.Bracket(v, below, above);
        const u64 nearest = below == 0 || above - v <= v - below ? above : below;
        At(out, i) = (Real(nearest) - Real(v)) / CurrencyScale;
    }
}

// The smallest prime at or above the high (main line) and the largest at or below the low (" Bottom").
[[gnu::target_clones("avx2", "default")]] void PrimeNumberBands(TCalc& c)
{
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low");
    V &top = c.Line(0), &bottom = c.Line(1);
    TPrimeTable primes; // one segment serves both: a bar's high and low lie close together
    const double *H = high.data(), *L = low.data();
    double *T = top.data(), *B = bottom.data();
    for (int i = c.From(); i < c.Count(); ++i) {
        u64 h, l;
        double t = NoValue, b = NoValue, unused;
        if (ToUnits(H[i], h))
            primes.BracketPrices(h, unused, t);
        if (ToUnits(L[i], l))
            primes.BracketPrices(l, b, unused);
        T[i] = t;
        B[i] = b;
    }
}

const TIndicatorCalcRow Rows[] = {{59, PrimeNumberOscillator}, {60, PrimeNumberBands}};

} // namespace

std::span<const TIndicatorCalcRow> PrimeCalcs()
{
    return Rows;
}
