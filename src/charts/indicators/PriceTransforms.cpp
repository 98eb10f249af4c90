// One bar's prices combined: ranges, typical prices, performance and Wilder's swing index.
#include "charts/indicators/IndicatorMath.h"

#include <algorithm>

namespace {

template <class F>
void PerBar(TCalc& c, F f)
{
    const V &open = c.Bar(1, "open"), &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &close = c.Bar(1, "close");
    V& out = c.Line(0);
    for (int i = c.From(); i < c.Count(); ++i)
        At(out, i) = f(i, open, high, low, close);
}

// The high and low stretched to the close before; the bar's own range at the first bar.
void TrueRange(TCalc& c)
{
    PerBar(c, [](int i, const V&, const V& h, const V& l, const V& cl) {
        const double prev = i > 0 && HasValue(At(cl, i - 1)) ? At(cl, i - 1) : NoValue;
        if (!HasValue(prev))
            return At(h, i) - At(l, i);
        return std::max(At(h, i), prev) - std::min(At(l, i), prev);
    });
}

void WeightedClose(TCalc& c)
{
    PerBar(c, [](int i, const V&, const V& h, const V& l, const V& cl) {
        return (At(h, i) + At(l, i) + 2 * At(cl, i)) / 4;
    });
}

void TypicalPrice(TCalc& c)
{
    PerBar(c, [](int i, const V&, const V& h, const V& l, const V& cl) {
        return (At(h, i) + At(l, i) + At(cl, i)) / 3;
    });
}

void MedianPrice(TCalc& c)
{
    PerBar(c, [](int i, const V&, const V& h, const V& l, const V&) { return (At(h, i) + At(l, i)) / 2; });
}

void HighMinusLow(TCalc& c)
{
    PerBar(c, [](int i, const V&, const V& h, const V& l, const V&) { return At(h, i) - At(l, i); });
}

// The percent change of the source since its first value.
void PerformanceIndex(TCalc& c)
{
    const V& src = c.Series(1);
    double first = NoValue;
    for (int i = 0; i < c.Count() && !HasValue(first); ++i)
        first = At(src, i);
    V& out = c.Line(0);
    for (int i = c.From(); i < c.Count(); ++i)
        At(out, i) = HasValue(first) && first != 0 ? 100 * (At(src, i) - first) / first : NoValue;
}

// Wilder's swing index of bar i against bar i - 1 with the limit move t; none at the first bar, for a
// zero limit or a bar without range.
// Without a branch on the prices: each case is computed and the right one chosen.
double Swing(int i, const V& o, const V& h, const V& l, const V& cl, double t)
{
    if (i < 1 || t == 0)
        return NoValue;
    const double c = At(cl, i), cp = At(cl, i - 1), op = At(o, i - 1);
    const double hc = std::fabs(At(h, i) - cp), lc = std::fabs(At(l, i) - cp), hl = At(h, i) - At(l, i);
    const double co = std::fabs(cp - op);
    const bool highFar = (hc >= lc) & (hc >= hl), lowFar = (lc >= hc) & (lc >= hl);
    const double r = Pick(highFar, hc - 0.5 * lc + 0.25 * co, Pick(lowFar, lc - 0.5 * hc + 0.25 * co, hl + 0.25 * co));
    const double k = std::max(hc, lc);
    const double s = 50 * (c - cp + 0.5 * (c - At(o, i)) + 0.25 * (cp - op)) * k / (r * t); // one division
    return Pick(r == 0, NoValue, s); // a range without value gives none by itself
}

void SwingIndex(TCalc& c)
{
    const double t = c.Dbl(2);
    PerBar(c, [t](int i, const V& o, const V& h, const V& l, const V& cl) { return Swing(i, o, h, l, cl, t); });
}

// The swing index totalled from 0 at the first bar; a bar without a swing adds nothing.
void AccumulativeSwingIndex(TCalc& c)
{
    const double t = c.Dbl(2);
    const V &open = c.Bar(1, "open"), &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &close = c.Bar(1, "close");
    V& out = c.Line(0);
    for (int i = c.From(); i < c.Count(); ++i) {
        const double prev = i > 0 ? At(out, i - 1) : NoValue;
        if (!HasValue(At(close, i))) {
            At(out, i) = prev;
            continue;
        }
        const double s = Swing(i, open, high, low, close, t);
        At(out, i) = (HasValue(prev) ? prev : 0) + (HasValue(s) ? s : 0);
    }
}

const TIndicatorCalcRow Rows[] = {
    {13, TrueRange},   {32, PerformanceIndex}, {35, WeightedClose},       {37, TypicalPrice},
    {40, MedianPrice}, {41, HighMinusLow},     {46, SwingIndex},          {47, AccumulativeSwingIndex},
};

} // namespace

std::span<const TIndicatorCalcRow> PriceCalcs()
{
    return Rows;
}
