// The prime number indicators. Prices are taken in the terminal's own unit, ten-thousandths, where every
// price is a whole number: the primes bracket the price at the finest step a quote can make.
#include "charts/indicators/IndicatorMath.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace {

using u64 = std::uint64_t;

// Beyond this the price is no sensible whole number of ten-thousandths (a price of 100,000,000).
constexpr double MaxUnits = 1e12;

// A count of units (below 2^53) as a double.
inline double Real(u64 units)
{
    return static_cast<double>(static_cast<std::int64_t>(units));
}

// The primes around whole numbers of units, by segments of Span numbers: for every number of a segment the
// nearest prime at or below it and at or above it as prices, and the nearest prime less the number as a
// price. The sieve reaches Margin beyond each end, more than any gap between primes below MaxUnits, so
// every number of a segment finds both. Prices move little from bar to bar, so almost every bar reads two
// entries of a segment already built; the last segments stay built for the next computation, so that a
// live tick does not sieve again.
class TPrimeSegments
{
public:
    static constexpr u64 Span = 8192;

    struct TSegment
    {
        u64 Base = ~u64(0);
        std::vector<double> Below;   // none below the first prime
        std::vector<double> Above;
        std::vector<double> Nearest; // ties go to the prime above
    };

    // The segment of v (v <= MaxUnits).
    const TSegment& Of(u64 v)
    {
        const u64 base = v / Span * Span;
        for (const TSegment& s : Segments)
            if (s.Base == base)
                return s;
        TSegment& s = Segments[Next];
        Next = (Next + 1) % Kept;
        Build(s, base);
        return s;
    }

private:
    static constexpr u64 Margin = 2048; // the largest gap between primes below 10^12 is 540
    static constexpr int Kept = 2;

    [[gnu::noinline]] void Build(TSegment& s, u64 base)
    {
        const u64 lo = base >= Margin ? base - Margin : 0, top = base + Span + Margin;
        GrowSmall(static_cast<u64>(std::sqrt(static_cast<double>(top))) + 1);
        std::vector<char> composite(static_cast<std::size_t>(top - lo), 0);
        for (u64 n = lo; n < 2; ++n)
            composite[static_cast<std::size_t>(n - lo)] = 1;
        for (std::uint32_t p : Small) {
            const u64 q = p;
            if (q * q >= top)
                break;
            for (u64 m = std::max(q * q, (lo + q - 1) / q * q); m < top; m += q)
                composite[static_cast<std::size_t>(m - lo)] = 1;
        }
        auto prime = [&](u64 n) { return !composite[static_cast<std::size_t>(n - lo)]; };
        s.Base = base;
        s.Below.resize(Span);
        s.Above.resize(Span);
        s.Nearest.resize(Span);
        u64 below = 0; // none: below 2 there is no prime, and above it the margin holds one
        for (u64 n = lo; n < base; ++n)
            if (prime(n))
                below = n;
        u64 above = top;
        for (u64 n = top; n-- > base + Span;)
            if (prime(n))
                above = n;
        // Backwards for the primes above, then forwards for those below and the nearest.
        for (u64 k = Span; k-- > 0;) {
            if (prime(base + k))
                above = base + k;
            s.Above[static_cast<std::size_t>(k)] = Real(above) / CurrencyScale;
            s.Nearest[static_cast<std::size_t>(k)] = Real(above); // the prime above until the one below is known
        }
        for (u64 k = 0; k < Span; ++k) {
            const u64 v = base + k;
            if (prime(v))
                below = v;
            const auto at = static_cast<std::size_t>(k);
            const u64 up = static_cast<u64>(s.Nearest[at]);
            const u64 nearest = below == 0 || up - v <= v - below ? up : below;
            s.Below[at] = below == 0 ? NoValue : Real(below) / CurrencyScale;
            s.Nearest[at] = (Real(nearest) - Real(v)) / CurrencyScale;
        }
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

    std::array<TSegment, Kept> Segments;
    int Next = 0;
    std::vector<std::uint32_t> Small;
    u64 SmallLimit = 0;
};

TPrimeSegments& Primes()
{
    static thread_local TPrimeSegments primes;
    return primes;
}

// Marks a price that is no whole number of units.
constexpr u64 NoUnits = ~u64(0);

// The prices in whole units, rounded half away from zero as llround does; NoUnits where a price has none
// (no value, not above 0, or beyond MaxUnits). Built a second time for processors with four-wide vectors,
// chosen when the program loads: the loop runs on whole vectors there.
[[gnu::target_clones("avx2", "default")]] void ToUnits(const double* price, u64* units, int len)
{
    constexpr double Exact = 0x1p52; // below it, adding it leaves a whole number in the low bits
    for (int k = 0; k < len; ++k) {
        const double p = price[k], x = p * CurrencyScale, whole = std::floor(x);
        const double u = whole + (x - whole >= 0.5 ? 1.0 : 0.0); // the fraction left is exact
        const bool ok = (p > 0) & (x <= MaxUnits);
        units[k] = ok ? std::bit_cast<u64>(u + Exact) - std::bit_cast<u64>(Exact) : NoUnits;
    }
}

// One table of the segments read for a series of prices, through the segment last used: another segment
// is looked up only when the price leaves that one.
class TPrimeReader
{
public:
    explicit TPrimeReader(std::vector<double> TPrimeSegments::TSegment::*table) : Table(table) {}
    // out[k] for price[k], k < count.
    void Read(const double* price, double* out, int count)
    {
        constexpr int Stretch = 512;
        u64 units[Stretch];
        for (int lo = 0; lo < count; lo += Stretch) {
            const int len = std::min(Stretch, count - lo);
            ToUnits(price + lo, units, len);
            for (int k = 0; k < len; ++k) {
                const u64 v = units[k];
                if (v - Base >= TPrimeSegments::Span) [[unlikely]] {
                    if (v == NoUnits) {
                        out[lo + k] = NoValue;
                        continue;
                    }
                    const TPrimeSegments::TSegment& s = Primes().Of(v);
                    Base = s.Base;
                    Values = (s.*Table).data();
                }
                out[lo + k] = Values[v - Base];
            }
        }
    }

private:
    std::vector<double> TPrimeSegments::TSegment::*Table;
    u64 Base = u64(1) << 63; // no segment yet: every number of units is outside
    const double* Values = nullptr;
};

// The nearest prime to the price less the price, in price units; ties go to the prime above.
void PrimeNumberOscillator(TCalc& c)
{
    const int from = c.From(), count = c.Count() - from;
    TPrimeReader nearest(&TPrimeSegments::TSegment::Nearest);
    nearest.Read(c.Series(1).data() + from, c.Line(0).data() + from, count);
}

// The smallest prime at or above the high (main line) and the largest at or below the low (" Bottom").
void PrimeNumberBands(TCalc& c)
{
    const int from = c.From(), count = c.Count() - from;
    TPrimeReader above(&TPrimeSegments::TSegment::Above), below(&TPrimeSegments::TSegment::Below);
    above.Read(c.Bar(1, "high").data() + from, c.Line(0).data() + from, count);
    below.Read(c.Bar(1, "low").data() + from, c.Line(1).data() + from, count);
}

const TIndicatorCalcRow Rows[] = {{59, PrimeNumberOscillator}, {60, PrimeNumberBands}};

} // namespace

std::span<const TIndicatorCalcRow> PrimeCalcs()
{
    return Rows;
}
