// The prime number indicators. Prices are taken in the terminal's own unit, ten-thousandths, where every
// price is a whole number: the primes bracket the price at the finest step a quote can make.
#include "charts/indicators/IndicatorMath.h"

#include <algorithm>
#include <cstdint>

namespace {

using u64 = std::uint64_t;

// Beyond this the price is no sensible whole number of ten-thousandths (a price of 100,000,000).
constexpr double MaxUnits = 1e12;

// Primality by a sieved segment around the numbers asked: prices move little from bar to bar, so most
// questions fall into the segment already sieved.
class TPrimeSieve
{
public:
    bool IsPrime(u64 n)
    {
        if (Composite.empty() || n < Base || n >= Base + Span)
            Sieve(n >= Span / 2 ? n - Span / 2 : 0);
        return !Composite[static_cast<std::size_t>(n - Base)];
    }

private:
    static constexpr u64 Span = 8192;

    void Sieve(u64 base)
    {
        Base = base;
        const u64 top = base + Span;
        u64 root = static_cast<u64>(std::sqrt(static_cast<double>(top))) + 1;
        GrowSmall(root);
        Composite.assign(Span, 0);
        for (u64 n = base; n < 2 && n < top; ++n)
            Composite[static_cast<std::size_t>(n - base)] = 1;
        for (std::uint32_t p : Small) {
            const u64 q = p;
            if (q * q >= top)
                break;
            u64 first = std::max(q * q, (base + q - 1) / q * q);
            for (u64 m = first; m < top; m += q)
                Composite[static_cast<std::size_t>(m - base)] = 1;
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

    u64 Base = 0;
    std::vector<char> Composite; // empty until the first segment is sieved
    std::vector<std::uint32_t> Small;
    u64 SmallLimit = 0;
};

// The primes around the last price asked, so that a price within the same gap needs no search.
class TPrimeGap
{
public:
    // Largest prime <= v (0 when none) and smallest prime >= v.
    void Bracket(u64 v, u64& below, u64& above)
    {
        if (!(Lo < Hi && Lo <= v && v <= Hi)) {
            Lo = v;
            while (Lo >= 2 && !Sieve.IsPrime(Lo))
                --Lo;
            if (Lo < 2)
                Lo = 0;
            Hi = v < 2 ? 2 : v;
            while (!Sieve.IsPrime(Hi))
                ++Hi;
            if (Lo == Hi) { // v is prime: no gap to keep
                below = above = v;
                Lo = Hi = 0;
                return;
            }
        }
        below = v == Hi ? Hi : Lo;
        above = v == Lo ? Lo : Hi;
    }

private:
    TPrimeSieve Sieve;
    u64 Lo = 0;
    u64 Hi = 0;
};

bool ToUnits(double price, u64& units)
{
    if (!HasValue(price) || price <= 0 || price * CurrencyScale > MaxUnits)
        return false;
    units = static_cast<u64>(std::llround(price * CurrencyScale));
    return true;
}

// The nearest prime to the price less the price, in price units; ties go to the prime above.
void PrimeNumberOscillator(TCalc& c)
{
    const V& src = c.Series(1);
    V& out = c.Line(0);
    TPrimeGap gap;
    for (int i = c.From(); i < c.Count(); ++i) {
        u64 v;
        if (!ToUnits(At(src, i), v)) {
            At(out, i) = NoValue;
            continue;
        }
        u64 below, above;
        gap.Bracket(v, below, above);
        const u64 nearest = below == 0 || above - v <= v - below ? above : below;
        At(out, i) = (static_cast<double>(nearest) - static_cast<double>(v)) / CurrencyScale;
    }
}

// The smallest prime at or above the high (main line) and the largest at or below the low (" Bottom").
void PrimeNumberBands(TCalc& c)
{
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low");
    V &top = c.Line(0), &bottom = c.Line(1);
    TPrimeGap highGap, lowGap;
    for (int i = c.From(); i < c.Count(); ++i) {
        u64 h, l, below, above;
        At(top, i) = At(bottom, i) = NoValue;
        if (ToUnits(At(high, i), h)) {
            highGap.Bracket(h, below, above);
            At(top, i) = static_cast<double>(above) / CurrencyScale;
        }
        if (ToUnits(At(low, i), l)) {
            lowGap.Bracket(l, below, above);
            At(bottom, i) = below ? static_cast<double>(below) / CurrencyScale : NoValue;
        }
    }
}

const TIndicatorCalcRow Rows[] = {{59, PrimeNumberOscillator}, {60, PrimeNumberBands}};

} // namespace

std::span<const TIndicatorCalcRow> PrimeCalcs()
{
    return Rows;
}
