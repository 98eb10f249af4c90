// Volume indicators and the running totals built on price changes.
#include "charts/indicators/IndicatorMath.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// True when none of the series has a "no value" over [start, count).
bool Plain(std::initializer_list<const V*> series, int start, int count)
{
    for (const V* s : series)
        if (!NoGaps(*s, start, count))
            return false;
    return true;
}

// The sums of a and of b over the window of n records ending at each record of [from, to) (from >= n),
// to put(i, sumA, sumB): running totals over stretches of 1024 records, two records a step, and a window's
// sums as the differences of two totals, every record on its own on whole vectors. False, with nothing
// promised, when a record in reach has no value.
template <class Put>
[[gnu::always_inline]] inline bool PairedWindowSums(const double* a, const double* b, int n, int from, int to, Put put)
{
    static thread_local std::vector<double> totals;
    // Two stretches side by side: each starts its totals from zero, so their chains of additions are
    // independent and the processor runs both at once.
    for (int chunk = from; chunk < to; chunk += 2048) {
        const int end = std::min(chunk + 1024, to), base = chunk - n, len = end - base;
        const int chunk2 = end, end2 = std::min(chunk2 + 1024, to), base2 = chunk2 - n;
        const int len2 = chunk2 < to ? end2 - base2 : 0;
        totals.resize(4 * static_cast<std::size_t>(len));
        double *pa = totals.data(), *pb = pa + len, *qa = pb + len, *qb = qa + len;
        double sa = 0, sb = 0, ta = 0, tb = 0;
        pa[0] = pb[0] = qa[0] = qb[0] = 0;
        auto step = [](const double* x, double* p, double& s, int j) __attribute__((always_inline)) {
            p[j] = s + x[j];
            p[j + 1] = s += x[j] + x[j + 1];
        };
        int j = 1;
        for (; j + 1 < len2; j += 2) {
            step(a + base, pa, sa, j);
            step(b + base, pb, sb, j);
            step(a + base2, qa, ta, j);
            step(b + base2, qb, tb, j);
        }
        if (len2 > 0 && j < len2) {
            qa[j] = ta += a[base2 + j];
            qb[j] = tb += b[base2 + j];
        }
        for (; j + 1 < len; j += 2) {
            step(a + base, pa, sa, j);
            step(b + base, pb, sb, j);
        }
        if (j < len) {
            pa[j] = sa += a[base + j];
            pb[j] = sb += b[base + j];
        }
        if (!HasValue(sa + sb + ta + tb))
            return false;
        for (int i = chunk; i < end; ++i)
            put(i, pa[i - base] - pa[i - base - n], pb[i - base] - pb[i - base - n]);
        for (int i = chunk2; i < end2; ++i)
            put(i, qa[i - base2] - qa[i - base2 - n], qb[i - base2] - qb[i - base2 - n]);
    }
    return true;
}

// A running total: base at the first bar whose inputs have values, then each bar adds its term; a bar
// whose term has no value (a zero divisor) adds nothing. `plain`: no input has a "no value" from the
// record before From on, so every bar is valid and the loop has no branch on the prices.
template <class Valid, class Term>
void Accumulate(TCalc& c, V& out, double base, bool plain, Valid valid, Term term)
{
    if (plain) {
        int i = c.From();
        double total = i > 0 ? At(out, i - 1) : NoValue;
        if (i < c.Count() && !HasValue(total))
            At(out, i++) = total = base;
        double* o = out.data();
        for (; i < c.Count(); ++i) {
            const double t = term(i);
            o[i] = total += OrZero(t);
        }
        return;
    }
    for (int i = c.From(); i < c.Count(); ++i) {
        const double prev = i > 0 ? At(out, i - 1) : NoValue;
        if (!valid(i))
            At(out, i) = prev;
        else if (!HasValue(prev))
            At(out, i) = base;
        else {
            const double t = term(i);
            At(out, i) = prev + (HasValue(t) ? t : 0);
        }
    }
}

inline bool Have(const V& a, int i)
{
    return HasValue(At(a, i));
}

// Williams' accumulation/distribution: a rise adds the close less the true low, a fall the close less
// the true high.
void WilliamsAd(TCalc& c)
{
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &close = c.Bar(1, "close");
    const bool plain = Plain({&high, &low, &close}, std::max(0, c.From() - 1), c.Count());
    Accumulate(
        c, c.Line(0), 0, plain, [&](int i) { return Have(high, i) && Have(low, i) && Have(close, i); },
        [&](int i) {
            const double prev = At(close, i - 1), x = At(close, i);
            const double rise = x - Min(At(low, i), prev), fall = x - Max(At(high, i), prev);
            return PickAbove(x, prev, rise, PickAbove(prev, x, fall, 0.0));
        });
}

// The short average of the volume less the long one: in points when the mode is 1, else in percent of
// the long one.
void VolumeOscillator(TCalc& c)
{
    const int from = c.From();
    const bool points = c.Int(4, 0) == 1;
    const V& vol = c.Series(1);
    V &shortMa = c.Work(0), &longMa = c.Work(1), &out = c.Line(0);
    Sma(vol, shortMa, c.Int(2), from);
    Sma(vol, longMa, c.Int(3), from);
    for (int i = from; i < c.Count(); ++i) {
        const double d = At(shortMa, i) - At(longMa, i);
        if (points)
            At(out, i) = d;
        else
            At(out, i) = At(longMa, i) != 0 ? 100 * d / At(longMa, i) : NoValue;
    }
}

// Arms' ease of movement: the move of the bar's midpoint times its range over its volume in 10,000s,
// averaged over Periods bars.
void EaseOfMovement(TCalc& c)
{
    const int from = c.From();
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &vol = c.Series(2);
    V &raw = c.Work(0);
    for (int i = from; i < c.Count(); ++i) {
        const double v = At(vol, i);
        if (i < 1 || !HasValue(v) || v == 0) {
            At(raw, i) = NoValue;
            continue;
        }
        const double move = (At(high, i) + At(low, i)) / 2 - (At(high, i - 1) + At(low, i - 1)) / 2;
        At(raw, i) = move * (At(high, i) - At(low, i)) * 10000 / v;
    }
    MovingAverage(c.Int(4, 0), raw, c.Line(0), c.Int(3), from, c.Work(1));
}

// The volume times the percent change of the source, totalled.
void PriceVolumeTrend(TCalc& c)
{
    const V &src = c.Series(1), &vol = c.Series(2);
    const bool plain = Plain({&src, &vol}, std::max(0, c.From() - 1), c.Count());
    Accumulate(
        c, c.Line(0), 0, plain, [&](int i) { return Have(src, i) && Have(vol, i); },
        [&](int i) {
            const double prev = At(src, i - 1);
            return prev != 0 ? At(vol, i) * (At(src, i) - prev) / prev : NoValue;
        });
}

// The money flow volume (where the source closes within the symbol's high-low range, times the
// symbol's volume) over the volume, both summed over Periods bars. A bar without a range adds no flow.
[[gnu::target_clones("avx2", "default")]] void ChaikinMoneyFlow(TCalc& c)
{
    const int n = c.Int(3), from = c.From();
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &vol = c.Bar(1, "volume"), &close = c.Series(2);
    V &flow = c.Work(0), &flowSum = c.Work(1), &volSum = c.Work(2), &out = c.Line(0);
    // Stretch by stretch, so that each stage reads what the one before has just written from the cache.
    for (int first = from; first < c.Count(); first += StageStretch) {
        const int to = std::min(c.Count(), first + StageStretch);
        for (int i = first; i < to; ++i) {
            const double range = At(high, i) - At(low, i);
            At(flow, i) = NearZero(range, At(high, i))
                              ? (HasValue(At(vol, i)) ? 0 : NoValue)
                              : At(vol, i) * ((At(close, i) - At(low, i)) - (At(high, i) - At(close, i))) / range;
        }
        // Both sums at once; the two sliding sums for the first windows and where a value is missing.
        double* o = out.data();
        if (first >= n && PairedWindowSums(flow.data(), vol.data(), n, first, to, [&](int i, double f, double v) {
                o[i] = v != 0 ? f / v : NoValue;
            }))
            continue;
        RollingSum(flow, flowSum, n, first, to);
        RollingSum(vol, volSum, n, first, to);
        for (int i = first; i < to; ++i) // a sum without value gives none by itself
            At(out, i) = At(volSum, i) != 0 ? At(flowSum, i) / At(volSum, i) : NoValue;
    }
}

void VolumeRoc(TCalc& c)
{
    RateOfChange(c.Series(1), c.Line(0), c.Int(2), c.From());
}

// The money flow index of the windows ending in [from, end) (from >= n) into out, two blocks of 1024 bars
// at a time, with the typical prices and flows of the blocks and their windows' reach in buffers that stay
// in the cache. False, with nothing promised, when a bar in reach has no value.
[[gnu::target_clones("avx2", "default")]] bool MoneyFlowStretch(const double* high, const double* low,
                                                               const double* close, const double* vol, int n,
                                                               int from, int end, double* out)
{
    static thread_local std::vector<double> buffer;
    for (int first = from; first < end; first += 2048) {
        const int to = std::min(end, first + 2048), base = first - n, len = to - base;
        buffer.resize(3 * static_cast<std::size_t>(len));
        double *t = buffer.data(), *p = t + len, *m = p + len;
        // The flows in the pass that divides, the typical price before moved in from the vector before:
        // the divider, the slowest part, then has the rest of the work beside it.
        auto flows = [&](int k) {
            const double prev = t[k - 1], tv = t[k], f = tv * vol[base + k];
            const bool ok = HasValue(prev + f);
            p[k] = ok ? (tv > prev ? f : 0) : NoValue;
            m[k] = ok ? (tv < prev ? f : 0) : NoValue;
        };
        using TFour = double __attribute__((vector_size(32)));
        const TFour zero = {}, none = zero + NoValue;
        t[0] = (high[base] + low[base] + close[base]) / 3;
        p[0] = m[0] = 0; // never read
        TFour before = zero + t[0];
        int k = 1;
        for (; k + 4 <= len; k += 4) {
            TFour h, l, c, v;
            std::memcpy(&h, high + base + k, sizeof h);
            std::memcpy(&l, low + base + k, sizeof l);
            std::memcpy(&c, close + base + k, sizeof c);
            std::memcpy(&v, vol + base + k, sizeof v);
            const TFour tv = (h + l + c) / 3, prev = __builtin_shufflevector(before, tv, 3, 4, 5, 6), f = tv * v;
            const TFour sum = prev + f;
            const auto ok = sum == sum;
            const TFour pv = ok ? (tv > prev ? f : zero) : none, mv = ok ? (tv < prev ? f : zero) : none;
            std::memcpy(t + k, &tv, sizeof tv);
            std::memcpy(p + k, &pv, sizeof pv);
            std::memcpy(m + k, &mv, sizeof mv);
            before = tv;
        }
        for (; k < len; ++k) {
            t[k] = (high[base + k] + low[base + k] + close[base + k]) / 3;
            flows(k);
        }
        // Sliding sums keep a trace of the flows that have left the window: a window without flow (flat
        // prices) is told by a total far below the flow this bar would carry, and has no value.
        double* o = out + base;
        const double* v = vol + base;
        if (!PairedWindowSums(p, m, n, n, len, [&](int k, double ps, double ms) {
                const double total = ps + ms;
                o[k] = total > 1e-9 * t[k] * v[k] ? 100 * ps / total : NoValue;
            }))
            return false;
    }
    return true;
}

// The typical price times the volume, counted as positive flow on a rising typical price and negative on
// a falling one; 100 * positive / (positive + negative) over Periods bars.
[[gnu::target_clones("avx2", "default")]] void MoneyFlowIndex(TCalc& c)
{
    const int n = c.Int(3), from = c.From(), count = c.Count();
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &close = c.Bar(1, "close"), &vol = c.Series(2);
    V &tp = c.Work(0), &pos = c.Work(1), &neg = c.Work(2), &posSum = c.Work(3), &negSum = c.Work(4);
    V& out = c.Line(0);
    double* o = out.data();
    const double* v = vol.data();
    for (int first = from; first < count; first += StageStretch) {
        const int to = std::min(count, first + StageStretch), reach = std::max(0, first - n);
        if (first >= n && MoneyFlowStretch(high.data(), low.data(), close.data(), v, n, first, to, o))
            continue;
        // The flows in the window's reach are worked out again from the bars: the stretches above keep
        // theirs in buffers.
        for (int i = std::max(0, reach - 1); i < to; ++i)
            At(tp, i) = (At(high, i) + At(low, i) + At(close, i)) / 3;
        for (int i = reach; i < to; ++i) {
            const double prev = i > 0 ? At(tp, i - 1) : NoValue, t = At(tp, i), f = t * At(vol, i);
            const bool ok = HasValue(prev + f); // plain choices: the loop runs on whole vectors
            At(pos, i) = ok ? (t > prev ? f : 0) : NoValue;
            At(neg, i) = ok ? (t < prev ? f : 0) : NoValue;
        }
        const double* t = tp.data();
        if (first >= n && PairedWindowSums(pos.data(), neg.data(), n, first, to, [&](int i, double p, double m) {
                const double total = p + m;
                o[i] = total > 1e-9 * t[i] * v[i] ? 100 * p / total : NoValue;
            }))
            continue;
        RollingSum(pos, posSum, n, first, to);
        RollingSum(neg, negSum, n, first, to);
        for (int i = first; i < to; ++i) { // a sum without value gives none by itself
            const double total = At(posSum, i) + At(negSum, i);
            At(out, i) = total > 1e-9 * t[i] * v[i] ? 100 * At(posSum, i) / total : NoValue;
        }
    }
}

// Fosback's volume indices from 1000: the percent change of the source is taken on bars whose volume
// falls (negative index) or rises (positive index) against the bar before.
void VolumeIndex(TCalc& c, bool onFall)
{
    const V &src = c.Series(1), &vol = c.Series(2);
    V& out = c.Line(0);
    int from = c.From();
    if (from < c.Count() && Plain({&src, &vol}, std::max(0, from - 1), c.Count())) {
        // Every bar valid: the index only moves by a factor, 1 where the bar is not taken.
        double index = from > 0 ? At(out, from - 1) : NoValue;
        if (!HasValue(index))
            At(out, from++) = index = 1000;
        const double *x = src.data(), *v = vol.data();
        double* o = out.data();
        for (int i = from; i < c.Count(); ++i) {
            const double factor = PickDiffers(x[i - 1], 0, x[i] / x[i - 1], 1.0);
            o[i] = index *= onFall ? PickAbove(v[i - 1], v[i], factor, 1.0) : PickAbove(v[i], v[i - 1], factor, 1.0);
        }
        return;
    }
    for (int i = from; i < c.Count(); ++i) {
        const double prev = i > 0 ? At(out, i - 1) : NoValue;
        if (!Have(src, i) || !Have(vol, i)) {
            At(out, i) = prev;
        } else if (!HasValue(prev)) {
            At(out, i) = 1000;
        } else {
            const double v = At(vol, i), pv = At(vol, i - 1), p = At(src, i - 1);
            const bool taken = onFall ? v < pv : v > pv;
            At(out, i) = taken && p != 0 ? prev * At(src, i) / p : prev;
        }
    }
}

void NegativeVolumeIndex(TCalc& c)
{
    VolumeIndex(c, true);
}

void PositiveVolumeIndex(TCalc& c)
{
    VolumeIndex(c, false);
}

void OnBalanceVolume(TCalc& c)
{
    const V &src = c.Series(1), &vol = c.Series(2);
    const bool plain = Plain({&src, &vol}, std::max(0, c.From() - 1), c.Count());
    Accumulate(
        c, c.Line(0), 0, plain, [&](int i) { return Have(src, i) && Have(vol, i); },
        [&](int i) {
            const double d = At(src, i) - At(src, i - 1), v = At(vol, i);
            return PickAbove(d, 0, v, PickAbove(0, d, -v, 0.0));
        });
}

// The volume added while the source last moved up by more than the minimum tick, taken away while it
// last moved down by more; the direction holds through smaller moves and is none before the first.
void TradeVolumeIndex(TCalc& c)
{
    const double tick = c.Dbl(3);
    const V &src = c.Series(1), &vol = c.Series(2);
    V &dir = c.Work(0), &out = c.Line(0);
    double last = c.From() > 0 && HasValue(At(dir, c.From() - 1)) ? At(dir, c.From() - 1) : 0.0;
    for (int i = c.From(); i < c.Count(); ++i) {
        const double d = i > 0 ? At(src, i) - At(src, i - 1) : NoValue;
        At(dir, i) = last = PickAbove(d, tick, 1.0, PickAbove(-tick, d, -1.0, last)); // no value compares false
    }
    const bool plain = Plain({&src, &vol}, std::max(0, c.From() - 1), c.Count());
    Accumulate(
        c, out, 0, plain, [&](int i) { return Have(src, i) && Have(vol, i); },
        [&](int i) { return At(dir, i) * At(vol, i); });
}

const TIndicatorCalcRow Rows[] = {
    {9, WilliamsAd},          {10, VolumeOscillator},    {20, EaseOfMovement},    {31, PriceVolumeTrend},
    {34, ChaikinMoneyFlow},   {36, VolumeRoc},           {50, MoneyFlowIndex},    {51, NegativeVolumeIndex},
    {52, OnBalanceVolume},    {53, PositiveVolumeIndex}, {55, TradeVolumeIndex},
};

} // namespace

std::span<const TIndicatorCalcRow> VolumeCalcs()
{
    return Rows;
}
