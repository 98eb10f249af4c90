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

// Wilder's swing index of bar i (i >= 1) against bar i - 1 with the limit move t (not 0); none for a bar
// without range. Plain choices and no early return, so that the loop over the bars runs on whole vectors.
inline double SwingAt(int i, const double* o, const double* h, const double* l, const double* cl, double t)
{
    const double c = cl[i], cp = cl[i - 1], op = o[i - 1];
    const double hc = std::fabs(h[i] - cp), lc = std::fabs(l[i] - cp), hl = h[i] - l[i];
    const double co = std::fabs(cp - op);
    // The largest of the three distances decides; a distance without value gives none by itself.
    const double r = hc >= std::max(lc, hl)   ? hc - 0.5 * lc + 0.25 * co
                     : lc >= std::max(hc, hl) ? lc - 0.5 * hc + 0.25 * co
                                              : hl + 0.25 * co;
    const double k = std::max(hc, lc);
    const double s = 50 * (c - cp + 0.5 * (c - o[i]) + 0.25 * (cp - op)) * k / (r * t); // one division
    return r != 0 ? s : NoValue;
}

// The swing index of every bar from `from` on into dst; none at the first bar and for a zero limit.
[[gnu::target_clones("avx2", "default")]] void Swings(TCalc& c, double t, V& dst)
{
    const V &open = c.Bar(1, "open"), &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &close = c.Bar(1, "close");
    int i = c.From();
    if (t == 0 || i == 0) {
        for (; i < (t == 0 ? c.Count() : std::min(1, c.Count())); ++i)
            At(dst, i) = NoValue;
    }
    const double *o = open.data(), *h = high.data(), *l = low.data(), *cl = close.data();
    double* y = dst.data();
    for (; i < c.Count(); ++i)
        y[i] = SwingAt(i, o, h, l, cl, t);
}

void SwingIndex(TCalc& c)
{
    Swings(c, c.Dbl(2), c.Line(0));
}

// The swing index totalled from 0 at the first bar; a bar without a swing adds nothing.
void AccumulativeSwingIndex(TCalc& c)
{
    const V& close = c.Bar(1, "close");
    V &swing = c.Work(0), &out = c.Line(0);
    Swings(c, c.Dbl(2), swing);
    // The total in a register from bar to bar, with nothing but the addition between one bar and the next.
    double total = c.From() > 0 ? At(out, c.From() - 1) : NoValue;
    bool started = HasValue(total);
    if (!started)
        total = 0;
    for (int i = c.From(); i < c.Count(); ++i) {
        if (!HasValue(At(close, i))) {
            At(out, i) = started ? total : NoValue;
            continue;
        }
        At(out, i) = total += OrZero(At(swing, i));
        started = true;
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
