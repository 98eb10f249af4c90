// Oscillators: momentum, relative strength, stochastics and the differences of moving averages.
#include "charts/indicators/IndicatorMath.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

// The rise and the fall of a change, without a branch: (d + |d|) / 2 is exact. A change without value
// gives none.
inline double Rise(double d)
{
    return 0.5 * (d + std::fabs(d));
}
inline double Fall(double d)
{
    return 0.5 * (std::fabs(d) - d);
}

// Change of the series from the bar before; none at the first bar.
inline double Change(const V& s, int i)
{
    return i > 0 ? At(s, i) - At(s, i - 1) : NoValue;
}

// 100 * (x - low) / (high - low): where x stands in the range; none for an empty range (a range without
// value gives none by itself).
inline double PercentOfRange(double x, double high, double low)
{
    const double range = high - low;
    return NearZero(range, high) ? NoValue : 100 * (x - low) / range;
}

// Williams' original form, 0 at the top of the range and 100 at its bottom, so that the levels 20 and 80
// mark overbought and oversold.
[[gnu::target_clones("avx2", "default")]] void WilliamsR(TCalc& c)
{
    const int n = c.Int(2), from = c.From();
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &close = c.Bar(1, "close");
    V &hh = c.Work(0), &ll = c.Work(1), &out = c.Line(0);
    for (int first = from; first < c.Count(); first += StageStretch) {
        const int to = std::min(c.Count(), first + StageStretch);
        RollingHighLow(high, low, hh, ll, n, first, to);
        for (int i = first; i < to; ++i)
            At(out, i) = 100 - PercentOfRange(At(close, i), At(hh, i), At(ll, i));
    }
}

// The buying pressure and the true range of a bar: its close above the lower of its low and the close
// before, and its range stretched to that close; none unless all four prices have a value.
inline void Pressure(const double* high, const double* low, const double* close, int i, double& bp, double& tr)
{
    const double prev = close[i - 1], l = low[i], h = high[i], x = close[i];
    const bool ok = HasValue(prev + l + h + x);
    const double trueLow = std::min(l, prev);
    bp = ok ? x - trueLow : NoValue;
    tr = ok ? std::max(h, prev) - trueLow : NoValue;
}

[[gnu::target_clones("avx2", "default")]] void UltimateOscillator(TCalc& c)
{
    const int from = c.From(), count = c.Count();
    const int cycles[3] = {c.Int(2), c.Int(3), c.Int(4)};
    const int longest = std::max({cycles[0], cycles[1], cycles[2]});
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &close = c.Bar(1, "close");
    const double *H = high.data(), *L = low.data(), *C = close.data();
    V& out = c.Line(0);
    // A value missing in reach makes the totals after it have none too: the general steps then take over.
    bool plain = true;
    {
        // Running totals over stretches of 1024 records (so that they keep their digits): a window's sum
        // is the difference of two totals, and every record is then computed on its own. The three
        // ratios over one division: 4 b1/t1 + 2 b2/t2 + b3/t3 = (4 b1 t2 t3 + 2 b2 t1 t3 + b3 t1 t2) / t1 t2 t3.
        // The pressures and ranges of a stretch go to a buffer beside the totals, not to series of their
        // own: a pass that writes and reads two more series over the whole chart costs more than it saves.
        int i = from;
        for (; i < count && i < longest; ++i)
            At(out, i) = NoValue;
        double* o = out.data();
        const int n0 = cycles[0], n1 = cycles[1], n2 = cycles[2];
        static thread_local std::vector<double> totals;
        for (int chunk = i; chunk < count; chunk += 1024) {
            const int end = std::min(chunk + 1024, count), base = chunk - longest, len = end - base;
            totals.resize(4 * static_cast<std::size_t>(len));
            double *pb = totals.data(), *pt = pb + len, *B = pt + len, *T = B + len;
            for (int e = 1; e < len; ++e)
                Pressure(H + base, L + base, C + base, e, B[e], T[e]);
            // In registers, two records a step: the chain of dependent additions moves once per two.
            double sb = 0, st = 0;
            pb[0] = pt[0] = 0;
            int e = 1;
            for (; e + 1 < len; e += 2) {
                pb[e] = sb + B[e];
                pt[e] = st + T[e];
                pb[e + 1] = sb += B[e] + B[e + 1];
                pt[e + 1] = st += T[e] + T[e + 1];
            }
            if (e < len) {
                pb[e] = sb += B[e];
                pt[e] = st += T[e];
            }
            if (!HasValue(sb + st)) {
                plain = false;
                break;
            }
            for (int k = chunk; k < end; ++k) {
                const int e = k - base;
                const double b0 = pb[e] - pb[e - n0], b1 = pb[e] - pb[e - n1], b2 = pb[e] - pb[e - n2];
                const double t0 = pt[e] - pt[e - n0], t1 = pt[e] - pt[e - n1], t2 = pt[e] - pt[e - n2];
                const double least = 1e-12 * std::fabs(C[k]);
                const bool ok = (std::fabs(t0) > least) & (std::fabs(t1) > least) & (std::fabs(t2) > least);
                const double v = 100 * (4 * b0 * t1 * t2 + 2 * b1 * t0 * t2 + b2 * t0 * t1) / (7 * (t0 * t1 * t2));
                o[k] = ok ? v : NoValue;
            }
        }
    }
    if (plain)
        return;
    // The general steps read the pressures and ranges back over the longest window.
    V &bp = c.Work(0), &tr = c.Work(1);
    const int first = std::max(0, from - longest);
    for (int i = std::max(first, 1); i < count; ++i)
        Pressure(H, L, C, i, At(bp, i), At(tr, i));
    if (first == 0 && count > 0)
        At(bp, 0) = At(tr, 0) = NoValue;
    const V* sums[6];
    for (int k = 0; k < 3; ++k) {
        RollingSum(bp, c.Work(2 + 2 * k), cycles[k], from);
        RollingSum(tr, c.Work(3 + 2 * k), cycles[k], from);
        sums[2 * k] = &c.Work(2 + 2 * k);
        sums[2 * k + 1] = &c.Work(3 + 2 * k);
    }
    for (int i = from; i < count; ++i) {
        double avg[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            const double b = At(*sums[2 * k], i), t = At(*sums[2 * k + 1], i);
            ok = ok && HasValue(b) && HasValue(t) && !NearZero(t, At(close, i));
            avg[k] = ok ? b / t : 0;
        }
        At(out, i) = ok ? 100 * (4 * avg[0] + 2 * avg[1] + avg[2]) / 7 : NoValue;
    }
}

// The one-bar percent change of a triple exponential average.
[[gnu::target_clones("avx2", "default")]] void Trix(TCalc& c)
{
    const int n = c.Int(2), from = c.From(), count = c.Count();
    const V& src = c.Series(1);
    V &e1 = c.Work(0), &e2 = c.Work(1), &e3 = c.Work(2), &out = c.Line(0);
    double* o = out.data();
    auto change = [](double now, double prev) { return prev != 0 ? 100 * (now - prev) / prev : NoValue; };
    // Until the three averages have values: the general steps; then one loop for all three and the change.
    const int warm = Ready({&e1, &e2, &e3}, from) ? from : std::min(count, from + 3 * n);
    Ema(src, e1, n, from, warm);
    Ema(e1, e2, n, from, warm);
    Ema(e2, e3, n, from, warm);
    int end = count; // the change from here on is written
    if (warm < count && Ready({&e1, &e2, &e3}, warm)) {
        // About the last value, so that flat prices stay exact; y = b y + a x keeps each chain short. The
        // change rides along: the loop waits on the chains, not on its arithmetic.
        const double a = EmaFactor(n), b = 1 - a, base = At(e3, warm - 1);
        double z1 = At(e1, warm - 1) - base, z2 = At(e2, warm - 1) - base, z3 = 0, prev = base;
        const double* x = src.data();
        double *y1 = e1.data(), *y2 = e2.data(), *y3 = e3.data();
        for (int i = warm; i < count; ++i) {
            z1 = b * z1 + a * (x[i] - base);
            z2 = b * z2 + a * z1;
            z3 = b * z3 + a * z2;
            y1[i] = base + z1;
            y2[i] = base + z2;
            const double now = base + z3;
            y3[i] = now;
            o[i] = change(now, prev);
            prev = now;
        }
        end = warm;
        // A source without value stays in the averages to the end: the general steps take over from the start.
        if (!HasValue(At(e3, count - 1))) {
            Ema(src, e1, n, warm);
            Ema(e1, e2, n, warm);
            Ema(e2, e3, n, warm);
            end = count;
        }
    } else if (warm < count) {
        Ema(src, e1, n, warm);
        Ema(e1, e2, n, warm);
        Ema(e2, e3, n, warm);
    }
    const double* y3 = e3.data();
    for (int i = std::max(from, 1); i < end; ++i)
        o[i] = change(y3[i], y3[i - 1]);
    if (from == 0 && count > 0)
        o[0] = NoValue;
}

// acc[k] = the sum of w[j] x[k - j] for j = 0 .. last, added in that order from zero.
[[gnu::always_inline]] inline void WeightedSums(const double* x, const double* w, int last, double* acc, int len)
{
    // Eight records at a time kept in registers through all the weights: one load and no store a weight.
    using TEight = double __attribute__((vector_size(64)));
    int k = 0;
    for (; k + 8 <= len; k += 8) {
        TEight s = {};
        for (int j = 0; j <= last; ++j) {
            TEight xj;
            std::memcpy(&xj, x + k - j, sizeof xj);
            s += w[j] * xj;
        }
        std::memcpy(acc + k, &s, sizeof s);
    }
    for (; k < len; ++k) {
        double s = 0;
        for (int j = 0; j <= last; ++j)
            s += w[j] * x[k - j];
        acc[k] = s;
    }
}

// Windows up to this long take the highs and lows by doubling.
constexpr int RainbowDoubling = 10;

// Widner's rainbow: Levels recursive two-bar averages of the chosen type; the oscillator is how far the
// source stands from their mean, in percent of the source's range over the last Levels bars.
[[gnu::target_clones("avx512f", "avx2", "default")]] void RainbowOscillator(TCalc& c)
{
    const int levels = std::clamp(c.Int(2), 1, 50), type = c.Int(3, 0), from = c.From(), count = c.Count();
    const V& src = c.Series(1);
    V &hh = c.Work(levels), &ll = c.Work(levels + 1), &out = c.Line(0);
    if (type == maSimple) {
        // Two-bar simple averages nest into fixed weights: level k is 2^-k times the binomial row k over
        // the last k + 1 bars, so the levels' sum is one weighted sum of the last Levels + 1 bars,
        // w[j] = sum over k of C(k, j) 2^-k. The weights span exactly the bars the levels reach, so a bar
        // without value leaves none wherever it would have left none through the levels.
        double w[51] = {};
        double row[52] = {1}; // C(k, j) 2^-k, level by level
        for (int k = 1; k <= levels; ++k) {
            for (int j = k; j >= 1; --j)
                row[j] = (row[j] + row[j - 1]) / 2;
            row[0] /= 2;
            for (int j = 0; j <= k; ++j)
                w[j] += row[j];
        }
        // The mean of the levels straight from the weights: no division a bar for it.
        for (int j = 0; j <= levels; ++j)
            w[j] /= levels;
        const double* x = src.data();
        double* o = out.data();
        int i = from;
        for (; i < count && i < levels; ++i)
            o[i] = NoValue;
        // Stretches of 256 bars: the stretch's highs and lows into a buffer, for each weight one pass over
        // the stretch, then the oscillator. A source without value in reach takes the work series, where
        // the queues count the gaps, from there on.
        constexpr int Stretch = 256;
        double acc[Stretch], high[Stretch], low[Stretch];
        // The doubling's levels, highs and lows side by side: the source is read once for both.
        double ha[Stretch + RainbowDoubling], hb[Stretch + RainbowDoubling], la[Stretch + RainbowDoubling],
            lb[Stretch + RainbowDoubling];
        auto hi = [](double a, double b) { return a < b ? b : a; };
        auto lo = [](double a, double b) { return b < a ? b : a; };
        bool buffered = true, whole = false;
        for (int lo0 = i; lo0 < count; lo0 += Stretch) {
            const int len = std::min(Stretch, count - lo0);
            const double* xs = x + lo0 - levels + 1; // the stretch's first window
            if (buffered && levels <= RainbowDoubling) {
                // The picks pass a "no value" over: the bits tell one (see NoGaps).
                std::uint64_t carry = 0;
                for (int k = 0; k < len + levels - 1; ++k)
                    carry |= (std::bit_cast<std::uint64_t>(xs[k]) & 0x7fffffffffffffffULL) + 0x000fffffffffffffULL;
                buffered = !(carry >> 63);
                if (buffered) {
                    WeightedSums(x + lo0, w, levels, acc, len);
                    const double *sh = xs, *sl = xs;
                    double *ah = ha, *bh = hb, *al = la, *bl = lb;
                    int span = 1;
                    for (; 2 * span <= levels; span *= 2) {
                        const int size = len + levels - 2 * span;
                        for (int j = 0; j < size; ++j) {
                            ah[j] = hi(sh[j], sh[j + span]);
                            al[j] = lo(sl[j], sl[j + span]);
                        }
                        sh = ah;
                        sl = al;
                        std::swap(ah, bh);
                        std::swap(al, bl);
                    }
                    // The last doubling straight into the oscillator.
                    const int back = levels - span;
                    for (int k = 0; k < len; ++k) {
                        const double h = hi(sh[k], sh[k + back]), range = h - lo(sl[k], sl[k + back]);
                        const double v = 100 * (x[lo0 + k] - acc[k]) / range;
                        o[lo0 + k] = NearZero(range, h) ? NoValue : v;
                    }
                    continue;
                }
            }
            const double *H = high, *L = low;
            if (buffered)
                buffered = RollingHighLow(xs, xs, high, low, levels, len);
            if (!buffered) {
                if (!whole)
                    RollingHighLow(src, src, hh, ll, levels, lo0);
                whole = true;
                H = hh.data() + lo0;
                L = ll.data() + lo0;
            }
            WeightedSums(x + lo0, w, levels, acc, len);
            for (int k = 0; k < len; ++k) {
                const double range = H[k] - L[k];
                const double v = 100 * (x[lo0 + k] - acc[k]) / range;
                o[lo0 + k] = NearZero(range, H[k]) ? NoValue : v;
            }
        }
        return;
    }
    RollingHighLow(src, src, hh, ll, levels, from);
    std::vector<const V*> mas;
    for (int k = 0; k < levels; ++k) {
        MovingAverage(type, k == 0 ? src : c.Work(k - 1), c.Work(k), 2, from, c.Work(levels + 2 + k));
        mas.push_back(&c.Work(k));
    }
    V& sum = c.Work(2 * levels + 2);
    for (int i = from; i < count; ++i)
        At(sum, i) = 0;
    for (const V* ma : mas)
        for (int i = from; i < count; ++i)
            At(sum, i) += At(*ma, i);
    for (int i = from; i < count; ++i) {
        const double range = At(hh, i) - At(ll, i);
        At(out, i) = HasValue(At(sum, i)) && HasValue(range) && !NearZero(range, At(hh, i))
                         ? 100 * (At(src, i) - At(sum, i) / levels) / range
                         : NoValue;
    }
}

// In points: the short average less the long one.
void PriceOscillator(TCalc& c)
{
    const int from = c.From(), type = c.Int(4, 0);
    const V& src = c.Series(1);
    V &longMa = c.Work(0), &shortMa = c.Work(1), &out = c.Line(0);
    MovingAverage(type, src, longMa, c.Int(2), from, c.Work(2));
    MovingAverage(type, src, shortMa, c.Int(3), from, c.Work(3));
    for (int i = from; i < c.Count(); ++i)
        At(out, i) = At(shortMa, i) - At(longMa, i);
}

// In points: the source less the source n bars before.
void Momentum(TCalc& c)
{
    const int n = c.Int(2);
    const V& src = c.Series(1);
    V& out = c.Line(0);
    for (int i = c.From(); i < c.Count(); ++i)
        At(out, i) = i >= n ? At(src, i) - At(src, i - n) : NoValue;
}

void Macd(TCalc& c)
{
    const int from = c.From(), count = c.Count();
    const int nl = c.Int(2), ns = c.Int(3), ng = c.Int(4);
    const V& close = c.Bar(1, "close");
    V &longEma = c.Work(0), &shortEma = c.Work(1), &macd = c.Line(0), &signal = c.Line(1);
    // Until the three averages have values: the general steps; then one loop for all three.
    const int warm = Ready({&longEma, &shortEma, &signal}, from) ? from : std::min(count, from + std::max(nl, ns) + ng);
    auto general = [&](int first, int to) {
        Ema(close, longEma, nl, first, to);
        Ema(close, shortEma, ns, first, to);
        for (int i = first; i < Until(close, to); ++i)
            At(macd, i) = At(shortEma, i) - At(longEma, i);
        Ema(macd, signal, ng, first, to);
    };
    general(from, warm);
    if (warm < count && Ready({&longEma, &shortEma, &signal}, warm)) {
        const double al = EmaFactor(nl), as = EmaFactor(ns), ag = EmaFactor(ng);
        const double bl = 1 - al, bs = 1 - as, bg = 1 - ag, base = At(close, warm - 1);
        double zl = At(longEma, warm - 1) - base, zs = At(shortEma, warm - 1) - base, g = At(signal, warm - 1);
        const double* x = close.data();
        double *yl = longEma.data(), *ys = shortEma.data(), *m = macd.data(), *sg = signal.data();
        for (int i = warm; i < count; ++i) {
            const double u = x[i] - base;
            zl = bl * zl + al * u;
            zs = bs * zs + as * u;
            yl[i] = base + zl;
            ys[i] = base + zs;
            m[i] = ys[i] - yl[i];
            sg[i] = g = bg * g + ag * m[i];
        }
    }
    // A close without value stays in the averages to the end: the general steps take over from the start.
    if (warm < count && !(Ready({&longEma, &shortEma, &signal}, warm) && HasValue(At(signal, count - 1))))
        general(warm, -1);
}

// The source less its moving average of (n/2 + 1) bars before.
void DetrendedPriceOscillator(TCalc& c)
{
    const int n = c.Int(2), from = c.From(), back = n / 2 + 1;
    const V& src = c.Series(1);
    V &ma = c.Work(0), &out = c.Line(0);
    MovingAverage(c.Int(3, 0), src, ma, n, from, c.Work(1));
    for (int i = from; i < c.Count(); ++i)
        At(out, i) = i >= back ? At(src, i) - At(ma, i - back) : NoValue;
}

// Sums of the rises and of the falls over the last n changes, into two work series.
void RisesAndFalls(TCalc& c, const V& src, int n, int upWork, int downWork, int firstWork)
{
    const int from = c.From();
    V &up = c.Work(firstWork), &down = c.Work(firstWork + 1);
    for (int i = from; i < c.Count(); ++i) {
        const double d = Change(src, i);
        At(up, i) = Rise(d);
        At(down, i) = Fall(d);
    }
    RollingSum(up, c.Work(upWork), n, from);
    RollingSum(down, c.Work(downWork), n, from);
}

void ChandeMomentum(TCalc& c)
{
    const int n = c.Int(2), from = c.From(), count = c.Count();
    const V& src = c.Series(1);
    V& out = c.Line(0);
    // Both sums in one pass, the changes taken from the source again as they leave the window; a source
    // without value in reach stays in the sums to the end of their stretch, and the general steps take over.
    auto plain = [&] {
        const double* x = src.data();
        double* o = out.data();
        int i = from;
        for (; i < count && i < n; ++i)
            o[i] = NoValue;
        for (int chunk = i; chunk < count; chunk += 1024) {
            const int end = std::min(chunk + 1024, count);
            double up = 0, down = 0;
            for (int j = chunk - n + 1; j < chunk; ++j) {
                const double d = x[j] - x[j - 1];
                up += Rise(d);
                down += Fall(d);
            }
            if (!HasValue(up + down))
                return false;
            for (int k = chunk; k < end; ++k) {
                const double d = x[k] - x[k - 1];
                up += Rise(d);
                down += Fall(d);
                const double total = up + down;
                o[k] = NearZero(total, x[k]) ? NoValue : 100 * (up - down) / total;
                const double old = x[k - n + 1] - x[k - n];
                up -= Rise(old);
                down -= Fall(old);
            }
            if (!HasValue(up + down))
                return false;
        }
        return true;
    };
    if (plain())
        return;
    RisesAndFalls(c, src, n, 2, 3, 0);
    V &up = c.Work(2), &down = c.Work(3);
    for (int i = from; i < count; ++i) {
        const double total = At(up, i) + At(down, i);
        At(out, i) = HasValue(total) && !NearZero(total, At(src, i)) ? 100 * (At(up, i) - At(down, i)) / total
                                                                      : NoValue;
    }
}

// Percent change over n bars.
void PriceRoc(TCalc& c)
{
    RateOfChange(c.Series(1), c.Line(0), c.Int(2), c.From());
}

// Comparative relative strength: source 1 over source 2, so that a rising line means source 1 does
// better; none where source 2 is 0.
void ComparativeRsi(TCalc& c)
{
    const V &a = c.Series(1), &b = c.Series(2);
    V& out = c.Line(0);
    for (int i = c.From(); i < c.Count(); ++i)
        At(out, i) = At(b, i) != 0 ? At(a, i) / At(b, i) : NoValue;
}

// Wilder's: the averages of rises and falls smoothed by 1/n, seeded with their simple averages.
void Rsi(TCalc& c)
{
    const int n = c.Int(2), from = c.From(), count = c.Count();
    const V& src = c.Series(1);
    V &up = c.Work(0), &down = c.Work(1), &avgUp = c.Work(2), &avgDown = c.Work(3), &out = c.Line(0);
    auto general = [&](int first, int to) {
        const int end = Until(src, to);
        for (int i = first; i < end; ++i) {
            const double d = Change(src, i);
            At(up, i) = Rise(d);
            At(down, i) = Fall(d);
        }
        Wilder(up, avgUp, n, first, to);
        Wilder(down, avgDown, n, first, to);
        for (int i = first; i < end; ++i) {
            const double u = At(avgUp, i), d = At(avgDown, i);
            At(out, i) = u == 0 && d == 0 ? NoValue : 100 * u / (u + d);
        }
    };
    // Until both averages have values: the general steps; then one loop for both.
    const int warm = Ready({&avgUp, &avgDown}, from) ? from : std::min(count, from + n + 1);
    general(from, warm);
    if (!(warm < count && Ready({&avgUp, &avgDown}, warm))) {
        general(warm, -1);
        return;
    }
    const double a = 1.0 / n, b = 1 - a;
    double u = At(avgUp, warm - 1), d = At(avgDown, warm - 1);
    const double* x = src.data();
    double *pu = up.data(), *pd = down.data(), *au = avgUp.data(), *ad = avgDown.data(), *o = out.data();
    for (int i = warm; i < count; ++i) {
        const double ch = x[i] - x[i - 1];
        pu[i] = Rise(ch);
        pd[i] = Fall(ch);
        au[i] = u = b * u + a * pu[i];
        ad[i] = d = b * d + a * pd[i];
        o[i] = u == 0 && d == 0 ? NoValue : 100 * u / (u + d);
    }
    // A source without value stays in the averages to the end: the general steps take over from the start.
    if (!HasValue(u + d))
        general(warm, -1);
}

// Stages of simple averages in a buffer of each stretch. `stretch(a, b)` computes the lines over [a, b)
// from the bars and the lines' own values before a, writes no work series, and is false where a value is
// missing in reach. The general steps `general(start, end)` serve the first `lead` records, the bars the
// first value rests on, and take over from a stretch that fails: their stages read back `lead` records of
// their work series, which the stretches did not write, so they start that far back, and the lines there
// keep the values they had. Inlined, so that the build for wide vectors runs its stretches on them too.
template <class Stretch, class General>
[[gnu::always_inline]] inline void ByStretches(int from, int count, int lead, std::initializer_list<V*> lines,
                                               Stretch stretch, General general)
{
    int a = std::max(from, lead);
    general(from, std::min(a, count));
    constexpr int Length = 512; // a stretch's buffers then stay in the first-level cache
    for (; a < count; a += Length) {
        if (stretch(a, std::min(count, a + Length)))
            continue;
        const int start = std::max(0, a - lead);
        std::vector<std::vector<double>> keep;
        for (V* line : lines)
            keep.emplace_back(line->begin() + start, line->begin() + a);
        general(start, count);
        auto kept = keep.begin();
        for (V* line : lines) {
            std::copy(kept->begin(), kept->end(), line->begin() + start);
            ++kept;
        }
        return;
    }
}

// %K is the close's place in the range of %K Periods bars, smoothed over %K Smooth; %D (the main line)
// averages %K over %D Periods; both averages of the chosen type.
[[gnu::target_clones("avx2", "default")]] void Stochastic(TCalc& c)
{
    const int from = c.From(), count = c.Count(), type = MaTypeFromText(c.Str(5));
    const int q = c.Int(2), ks = c.Int(3), dp = c.Int(4);
    V &d = c.Line(0), &k = c.Line(1);
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &close = c.Bar(1, "close");
    // The general steps over [start, end), each stage into a work series of its own.
    auto general = [&](int start, int end) {
        V &hh = c.Work(0), &ll = c.Work(1), &raw = c.Work(2);
        // Simple averages only reach back their window, so the stages can go stretch by stretch.
        const int step = type == maSimple ? StageStretch : std::max(1, end - start);
        for (int first = start; first < end; first += step) {
            const int to = std::min(end, first + step);
            RollingHighLow(high, low, hh, ll, q, first, to);
            for (int i = first; i < to; ++i)
                At(raw, i) = PercentOfRange(At(close, i), At(hh, i), At(ll, i));
            if (type == maSimple) {
                Sma(raw, k, ks, first, to);
                Sma(k, d, dp, first, to);
            } else {
                MovingAverage(type, raw, k, ks, first, c.Work(3));
                MovingAverage(type, k, d, dp, first, c.Work(4));
            }
        }
    };
    if (type != maSimple) {
        general(from, count);
        return;
    }
    // Simple averages: %K of a stretch from the bars of its reach in a buffer, %D from %K's line.
    auto stretch = [&](int a, int b) __attribute__((always_inline)) { // in the build for wide vectors too
        const int start = a - (ks - 1) - (q - 1), m0 = b - start - q + 1;
        if (!NoGaps(k, a - dp + 1, a))
            return false;
        static thread_local V buffer;
        const int w = BufferStride(m0);
        buffer.resize(3 * static_cast<std::size_t>(w));
        double *hh = buffer.data(), *ll = hh + w, *raw = ll + w;
        if (!RollingHighLow(high.data() + start, low.data() + start, hh, ll, q, m0))
            return false;
        const double* C = close.data() + start + q - 1;
        for (int t = 0; t < m0; ++t)
            raw[t] = PercentOfRange(C[t], hh[t], ll[t]);
        if (!NoGaps(buffer, 2 * w, 2 * w + m0))
            return false;
        WindowMeans(raw, k.data() + a, nullptr, nullptr, ks, b - a);
        WindowMeans(k.data() + a - dp + 1, d.data() + a, nullptr, nullptr, dp, b - a);
        return true;
    };
    ByStretches(from, count, (q - 1) + (ks - 1) + (dp - 1), {&d, &k}, stretch, general);
}

// The highest high hh[t] of high[t .. t + q - 1], the close's distance from the middle of that range and
// the range itself, with the lowest low of the same bars, for t < len, where 5 <= q <= 16 and close[t]
// is the window's last close. The highest of fours in one pass on whole vectors, and a window the highest
// of the fours at 0, 4, 8 and q - 4 that cover it: no chain from one record to the next. False, with
// nothing promised, when one of the bars has no value: the choices pass it over, a comparison of every
// bar read does not.
[[gnu::always_inline]] inline bool RangeDistances(const double* high, const double* low, const double* close, int q,
                                                  int len, double* hh, double* dist, double* range)
{
    auto hi = [](double a, double b) { return a < b ? b : a; };
    auto lo = [](double a, double b) { return b < a ? b : a; };
    constexpr int Part = 128, Room = Part + 16;
    double h4[Room], l4[Room];
    int none = 0;
    const int last = q - 4, mid = q > 8 ? 4 : 0, far = q > 12 ? 8 : mid;
    for (int k = 0; k < len; k += Part) {
        const int m = std::min(Part, len - k), n4 = m + q - 4;
        const double *h = high + k, *l = low + k;
        for (int j = 0; j < n4; ++j) {
            none |= std::isunordered(h[j], l[j]);
            h4[j] = hi(hi(h[j], h[j + 1]), hi(h[j + 2], h[j + 3]));
            l4[j] = lo(lo(l[j], l[j + 1]), lo(l[j + 2], l[j + 3]));
        }
        for (int j = n4; j < n4 + 3; ++j)
            none |= std::isunordered(h[j], l[j]);
        for (int t = 0; t < m; ++t) {
            const double top = hi(hi(hi(h4[t], h4[t + mid]), h4[t + far]), h4[t + last]);
            const double bottom = lo(lo(lo(l4[t], l4[t + mid]), l4[t + far]), l4[t + last]);
            hh[k + t] = top;
            range[k + t] = top - bottom;
            dist[k + t] = close[k + t] - (top + bottom) / 2;
        }
    }
    return !none;
}

// Blau's: the close's distance from the middle of the %K Periods range, averaged twice (%K Smooth, then
// %K Dbl Smooth, of the MA Type), over half the range averaged the same way, in percent: the " %K" line.
// The main line averages it over %D Periods with the %D MA Type. Built for eight-wide vectors too, where
// the passes of RangeDistances take half the steps.
[[gnu::target_clones("avx512f", "avx2", "default")]] void StochasticMomentum(TCalc& c)
{
    const int from = c.From(), count = c.Count(), q = c.Int(2), r = c.Int(3), s = c.Int(4), dn = c.Int(5);
    const int type = MaTypeFromText(c.Str(6)), dType = MaTypeFromText(c.Str(7));
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &close = c.Bar(1, "close");
    V &smi = c.Line(1), &signal = c.Line(0);
    // Simple averages only reach back their window, so the stages can go stretch by stretch.
    const bool simple = type == maSimple && dType == maSimple;
    // The general steps over [start, end), each stage into a work series of its own.
    auto general = [&](int start, int end) {
        V &hh = c.Work(0), &ll = c.Work(1), &dist = c.Work(2), &range = c.Work(3);
        V &dist1 = c.Work(4), &dist2 = c.Work(5), &range1 = c.Work(6), &range2 = c.Work(7);
        const int step = simple ? StageStretch : std::max(1, end - start);
        auto average = [&](int kind, const V& src, V& dst, int n, int first, int to, int work) {
            if (simple)
                Sma(src, dst, n, first, to);
            else
                MovingAverage(kind, src, dst, n, first, c.Work(work));
        };
        for (int first = start; first < end; first += step) {
            const int to = std::min(end, first + step);
            RollingHighLow(high, low, hh, ll, q, first, to);
            for (int i = first; i < to; ++i) {
                At(dist, i) = At(close, i) - (At(hh, i) + At(ll, i)) / 2;
                At(range, i) = At(hh, i) - At(ll, i);
            }
            average(type, dist, dist1, r, first, to, 8);
            average(type, dist1, dist2, s, first, to, 9);
            average(type, range, range1, r, first, to, 10);
            average(type, range1, range2, s, first, to, 11);
            for (int i = first; i < to; ++i) {
                const double half = At(range2, i) / 2; // none gives none by itself
                At(smi, i) = NearZero(half, At(hh, i)) ? NoValue : 100 * At(dist2, i) / half;
            }
            average(dType, smi, signal, dn, first, to, 12);
        }
    };
    if (!simple) {
        general(from, count);
        return;
    }
    // Simple averages: every stage of a stretch from the bars of its reach in a buffer, the main line
    // from the " %K" line. A bar without a price or a flat range in reach hands over to the general steps.
    auto stretch = [&](int a, int b) __attribute__((always_inline)) { // in the build for wide vectors too
        const int start = a - (q - 1) - (r - 1) - (s - 1), m0 = b - start - q + 1, m1 = m0 - r + 1, m2 = m1 - s + 1;
        if (!NoGaps(smi, a - dn + 1, a))
            return false;
        static thread_local V buffer;
        const int w = BufferStride(m0);
        buffer.resize(5 * static_cast<std::size_t>(w));
        // The distances take the lows' place as they read them.
        double *hh = buffer.data(), *ll = hh + w, *dist = ll, *range = ll + w, *d1 = range + w, *r1 = d1 + w;
        const double* C = close.data() + start + q - 1;
        if (q >= 5 && q <= 16) {
            if (!RangeDistances(high.data() + start, low.data() + start, C, q, m0, hh, dist, range))
                return false;
        } else {
            if (!RollingHighLow(high.data() + start, low.data() + start, hh, ll, q, m0))
                return false;
            for (int t = 0; t < m0; ++t) {
                const double l = ll[t];
                range[t] = hh[t] - l;
                dist[t] = C[t] - (hh[t] + l) / 2;
            }
        }
        WindowMeans(dist, d1, range, r1, r, m1);
        // Plain choices, so that the loop runs on whole vectors; one look at the end for a value missing.
        const double* top = hh + (r - 1) + (s - 1);
        double* sm = smi.data() + a;
        long long none = 0; // a value missing, told in the same pass
        if (s == 2) { // the usual second average, taken in the same pass: 100 d2 / (r2 / 2) = 200 dd / rr
            for (int t = 0; t < m2; ++t) {
                const double dd = d1[t] + d1[t + 1], rr = r1[t] + r1[t + 1], v = 200 * dd / rr;
                const bool flat = NearZero(rr * 0.25, top[t]);
                none |= static_cast<long long>(flat | (v != v));
                sm[t] = flat ? NoValue : v;
            }
        } else {
            double *d2 = dist, *r2 = range; // the first stage is read no more
            WindowMeans(d1, d2, r1, r2, s, m2);
            for (int t = 0; t < m2; ++t) {
                const double half = r2[t] / 2, v = 100 * d2[t] / half;
                const bool flat = NearZero(half, top[t]);
                none |= static_cast<long long>(flat | (v != v));
                sm[t] = flat ? NoValue : v;
            }
        }
        if (none)
            return false;
        WindowMeans(smi.data() + a - dn + 1, signal.data() + a, nullptr, nullptr, dn, b - a);
        return true;
    };
    ByStretches(from, count, (q - 1) + (r - 1) + (s - 1) + (dn - 1), {&smi, &signal}, stretch, general);
}

// The commodity channel index of each record k of a stretch from the typical prices less `shift`, y, where
// record k's window is y[k .. k + n - 1]: the window's average m and the sum of max(y, m) over it give the
// mean deviation. Built a second time for processors with four-wide vectors, chosen when the program loads.
[[gnu::target_clones("avx2", "default")]] void ChannelIndexStretch(const double* y, double shift, double* out, int len,
                                                                 int n)
{
    // sum |y - m| = 2 sum max(y, m) - sum y - n m, and the window's sum is n m within rounding.
    const double inv = 1.0 / n, twoOverN = 2.0 / n;
    auto finish = [&](double x, double m, double maxima) {
        const double dev = (maxima - n * m) * twoOverN;
        const bool none = NearZero(dev, m + shift) | (dev <= 0);
        const double v = (x - m) / (0.015 * dev);
        return none ? NoValue : v;
    };
    // Eight records in registers through the whole window, twice: once for the sums, once for the
    // maxima. One load and one or two operations a place and four records; each register sums the even
    // and the odd places apart, so that four chains of additions run side by side.
    using TFour = double __attribute__((vector_size(32)));
    constexpr int Regs = 2, Step = 4 * Regs;
    const int pairs = n / 2 * 2;
    int k = 0;
    for (; k + Step <= len; k += Step) {
        TFour s[Regs] = {}, t[Regs] = {}, m[Regs], v, w;
        const double* yk = y + k;
        for (int j = 0; j < pairs; j += 2)
            for (int r = 0; r < Regs; ++r) {
                std::memcpy(&v, yk + j + 4 * r, sizeof v);
                std::memcpy(&w, yk + j + 1 + 4 * r, sizeof w);
                s[r] += v;
                t[r] += w;
            }
        if (pairs < n)
            for (int r = 0; r < Regs; ++r) {
                std::memcpy(&v, yk + n - 1 + 4 * r, sizeof v);
                s[r] += v;
            }
        for (int r = 0; r < Regs; ++r) {
            m[r] = (s[r] + t[r]) * inv;
            s[r] = t[r] = TFour{};
        }
        for (int j = 0; j < pairs; j += 2)
            for (int r = 0; r < Regs; ++r) {
                std::memcpy(&v, yk + j + 4 * r, sizeof v);
                std::memcpy(&w, yk + j + 1 + 4 * r, sizeof w);
                s[r] += v < m[r] ? m[r] : v; // std::max(v, m)
                t[r] += w < m[r] ? m[r] : w;
            }
        if (pairs < n)
            for (int r = 0; r < Regs; ++r) {
                std::memcpy(&v, yk + n - 1 + 4 * r, sizeof v);
                s[r] += v < m[r] ? m[r] : v;
            }
        // The index on whole vectors too, its choices by mask.
        using TMask = long long __attribute__((vector_size(32)));
        const TMask magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL,
                                 0x7fffffffffffffffLL};
        const TFour none = {NoValue, NoValue, NoValue, NoValue}, zero = {};
        for (int r = 0; r < Regs; ++r) {
            const TFour dev = (s[r] + t[r] - n * m[r]) * twoOverN, price = m[r] + shift;
            std::memcpy(&v, yk + n - 1 + 4 * r, sizeof v);
            const TFour value = (v - m[r]) / (0.015 * dev);
            const TMask flat = (TFour)((TMask)dev & magnitude) <= 1e-12 * (TFour)((TMask)price & magnitude);
            const TFour index = (flat | (dev <= zero)) ? none : value;
            std::memcpy(out + k + 4 * r, &index, sizeof index);
        }
    }
    for (; k < len; ++k) {
        double sum = 0;
        for (int j = 0; j < n; ++j)
            sum += y[k + j];
        const double m = sum * inv;
        double a = 0;
        for (int j = 0; j < n; ++j)
            a += std::max(y[k + j], m);
        out[k] = finish(y[k + n - 1], m, a);
    }
}

// Lambert's: the typical price's distance from its average over 0.015 times their mean deviation.
// The mean deviation is a sum over the window about that window's own mean, so each bar costs its
// window; about a value near the prices, so that the sums keep their digits.
[[gnu::target_clones("avx2", "default")]] void CommodityChannelIndex(TCalc& c)
{
    const int n = c.Int(2), from = c.From(), count = c.Count();
    const double *H = c.Bar(1, "high").data(), *L = c.Bar(1, "low").data(), *C = c.Bar(1, "close").data();
    double* o = c.Line(0).data();
    constexpr double Third = 1.0 / 3; // a product instead of a division a bar
    int i = from;
    for (; i < count && i < n - 1; ++i)
        o[i] = NoValue;
    // Stretches of 512 bars about the first typical price of the stretch: the typical prices less that
    // price straight from the bars, then the stretch's index on whole vectors. A window with a price
    // without value has an average without value, and so no value itself.
    constexpr int Stretch = 512;
    static thread_local std::vector<double> y;
    y.resize(Stretch + static_cast<std::size_t>(n));
    for (int lo = i; lo < count; lo += Stretch) {
        const int len = std::min(Stretch, count - lo), first = lo - n + 1;
        const double tp0 = (H[lo] + L[lo] + C[lo]) * Third, shift = HasValue(tp0) ? tp0 : 0;
        for (int k = 0; k < len + n - 1; ++k)
            y[static_cast<std::size_t>(k)] = (H[first + k] + L[first + k] + C[first + k]) * Third - shift;
        ChannelIndexStretch(y.data(), shift, o + lo, len, n);
    }
}

const TIndicatorCalcRow Rows[] = {
    {8, WilliamsR},
    {12, UltimateOscillator},
    {14, Trix},
    {15, RainbowOscillator},
    {16, PriceOscillator},
    {18, Momentum},
    {19, Macd},
    {22, DetrendedPriceOscillator},
    {23, ChandeMomentum},
    {33, CommodityChannelIndex},
    {39, PriceRoc},
    {48, ComparativeRsi},
    {54, Rsi},
    {56, Stochastic},
    {57, StochasticMomentum},
};

} // namespace

std::span<const TIndicatorCalcRow> OscillatorCalcs()
{
    return Rows;
}
