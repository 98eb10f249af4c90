// Trend and volatility: Parabolic SAR, the directional movement system, Aroon, the vertical horizontal
// filter, Chaikin's volatility and the mass index.
#include "charts/indicators/IndicatorMath.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace {

inline bool AllHave(double a, double b)
{
    return HasValue(a) && HasValue(b);
}

// 1 where x makes a new extreme beyond e and the factor has room to grow, else 0: arithmetic, not a jump,
// since on a random walk a jump here is mispredicted every few bars.
inline int Beyond(double x, double e, int j, int top)
{
    return static_cast<int>(x > e) & static_cast<int>(j < top);
}

// The smaller and the larger of two prices: plain choices that become one instruction each, without the
// moves the register forms of Min and Max bring into a chain.
inline double Lower(double a, double b)
{
    return b < a ? b : a;
}
inline double Higher(double a, double b)
{
    return a < b ? b : a;
}

// Wilder's. The first stop stands at bar 1: long (stop at bar 0's low) unless bar 1's fall below bar 0's
// low exceeds its rise above bar 0's high. A gap without prices starts it again.
[[gnu::target_clones("avx2", "default")]] void ParabolicSar(TCalc& c)
{
    const double step = c.Dbl(2), maxAf = c.Dbl(3);
    const int count = c.Count();
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low");
    V &trend = c.Work(0), &ep = c.Work(1), &af = c.Work(2), &out = c.Line(0);
    // The one loop keeps the trend, the extreme and the factor in the work series only at checkpoints, so
    // that it writes one line and not four; a resumed computation starts again at the last checkpoint at or
    // before From. From a checkpoint it does the same arithmetic as the pass that wrote it, so the records
    // it writes again before From come out as they were. Checkpoints far apart, since each writes into
    // three cache lines the pass reads nothing else from; a tick redoes at most that many bars.
    constexpr int Checkpoint = 512;
    const int from = c.From() / Checkpoint * Checkpoint;
    // The factors of a trend by the new extremes it has made: the same sums as one at a time, so that the
    // loop counts extremes in an integer instead of a chain of additions.
    static thread_local std::vector<double> factors;
    factors.assign(1, step);
    while (factors.size() < 4096 && Lower(factors.back() + step, maxAf) != factors.back())
        factors.push_back(Lower(factors.back() + step, maxAf));
    const bool saturated = Lower(factors.back() + step, maxAf) == factors.back();
    if (saturated) {
        const double *H = high.data(), *L = low.data(), *F = factors.data();
        double *T = trend.data(), *E = ep.data(), *Af = af.data(), *S = out.data();
        const int top = static_cast<int>(factors.size()) - 1;
        // The state of a run: the stop and extreme times the trend t (+1 or -1), so that a falling trend is
        // a rising one of the negated prices; Hi and Lo are the highs and lows of a rising trend and swap
        // on a reversal. One set of steps serves both directions without a jump on the direction.
        struct TRun
        {
            double t = 1, sar = 0, e = 0, probe = 0;
            const double *Hi = nullptr, *Lo = nullptr;
            int j = 0;
        };
        auto keep = [&](const TRun& r, int k) {
            T[k] = r.t;
            E[k] = r.t * r.e;
            Af[k] = F[r.j];
        };
        // The stop of a reversal is the old extreme, the new extreme this bar's low; both in the new signs.
        auto reverse = [&](TRun& r, double xh, double xl) __attribute__((always_inline)) {
            const double stop = Higher(r.e, xh);
            r.t = -r.t;
            std::swap(r.Hi, r.Lo);
            r.sar = -stop;
            r.e = -xl;
            r.j = 0;
        };
        // The first stop at bar k: long (at bar k - 1's low) unless bar k falls further than it rises.
        auto begin = [&](TRun& r, int k) {
            r.probe += H[k] - L[k];
            const double h = H[k], l = L[k];
            const bool up = !(L[k - 1] - l > h - H[k - 1] && L[k - 1] - l > 0);
            r.t = up ? 1 : -1;
            r.Hi = up ? H : L;
            r.Lo = up ? L : H;
            r.sar = r.t * r.Lo[k - 1];
            r.e = r.t * r.Hi[k];
            r.j = 0;
            S[k] = r.t * r.sar;
        };
        auto single = [&](TRun& r, int k) {
            r.probe += H[k] - L[k];
            const double t = r.t, xh = t * r.Hi[k], xl = t * r.Lo[k], prevLow = t * r.Lo[k - 1];
            const double floor = k >= 2 ? Lower(prevLow, t * r.Lo[k - 2]) : prevLow;
            const double a = F[r.j], s = Lower(r.sar * (1 - a) + a * r.e, floor);
            if (xl < s) {
                reverse(r, xh, xl);
            } else {
                r.sar = s;
                r.j += Beyond(xh, r.e, r.j, top);
                r.e = Higher(r.e, xh);
            }
            S[k] = r.t * r.sar;
        };
        // Two bars a step: the second bar's stop straight from the state before the first,
        // min((1 - a0)(1 - a1) sar + (1 - a1) a0 e0 + a1 e1, (1 - a1) f0 + a1 e1, f1), so that only a product,
        // a sum and a minimum stand between one step's stop and the next. The pairs start on even records
        // in every pass, so that a resumed pass does the arithmetic of the whole one.
        auto pair = [&](TRun& r, int k) __attribute__((always_inline)) {
            const double t = r.t, sar = r.sar, e = r.e, *hi = r.Hi, *lo = r.Lo;
            const double xh0 = t * hi[k], xl0 = t * lo[k], xh1 = t * hi[k + 1], xl1 = t * lo[k + 1];
            const double prevLow = t * lo[k - 1];
            const double f0 = Lower(prevLow, t * lo[k - 2]), f1 = Lower(xl0, prevLow);
            const double a0 = F[r.j], s0 = Lower(sar * (1 - a0) + a0 * e, f0);
            const int j1 = r.j + Beyond(xh0, e, r.j, top);
            const double e1 = Higher(e, xh0), a1 = F[j1], b1 = 1 - a1, lift = a1 * e1;
            const double s1 = Lower(sar * ((1 - a0) * b1) + (a0 * e * b1 + lift), Lower(f0 * b1 + lift, f1));
            // A price without value is passed over by the comparisons; a sum of every price read is not, so
            // the general steps redo the stretch when it has none.
            r.probe += (xh0 - xl0) + (xh1 - xl1);
            if ((xl0 < s0) | (xl1 < s1)) {
                if (xl0 < s0) {
                    reverse(r, xh0, xl0);
                    S[k] = r.t * r.sar;
                    single(r, k + 1);
                } else {
                    S[k] = t * s0;
                    r.e = e1;
                    reverse(r, xh1, xl1);
                    S[k + 1] = r.t * r.sar;
                }
                return;
            }
            r.j = j1 + Beyond(xh1, e1, j1, top);
            r.e = Higher(e1, xh1);
            r.sar = s1;
            S[k] = t * s0;
            S[k + 1] = t * s1;
        };
        // The pairs of a run up to the next checkpoint or `end`; true where it stops past a checkpoint.
        auto block = [&](TRun& r, int& i, int end) __attribute__((always_inline)) {
            const int last = std::min(end - 1, (i / Checkpoint + 1) * Checkpoint - 1);
            for (; i < last; i += 2)
                pair(r, i);
            return i % Checkpoint == 0;
        };
        int i = from;
        if (i == 0 && count > 0) {
            S[0] = T[0] = E[0] = Af[0] = NoValue;
            i = 1;
        }
        if (i >= count)
            return;
        // From the records before i, or afresh at i where they have no value.
        TRun one, two;
        const int first = i;
        if (HasValue(S[i - 1])) {
            one.t = T[i - 1];
            one.sar = one.t * S[i - 1];
            one.e = one.t * E[i - 1];
            one.j = static_cast<int>(std::find(factors.begin(), factors.end(), Af[i - 1]) - factors.begin());
            one.Hi = one.t > 0 ? H : L;
            one.Lo = one.t > 0 ? L : H;
            one.probe = one.j > top ? NoValue : 0;
        } else {
            begin(one, i++);
        }
        for (int k = std::max(0, first - 2); k < first; ++k)
            one.probe += H[k] - L[k];
        if (i < count && i % 2 != 0)
            single(one, i++);
        // A long stretch goes as two runs side by side, the second started afresh on a checkpoint at its
        // middle: a run's stop waits on its last, so two independent ones keep the processor twice as busy.
        // Runs from different starts that come to one state on a bar go on alike from there, so the first
        // runs on past the middle until its state on a checkpoint is the second's; what the second wrote
        // from there on stands.
        if (count - i >= 4 * Checkpoint) {
            const int mid = (i + count) / 2 / Checkpoint * Checkpoint;
            int k = mid;
            for (int b = mid - 2; b < mid; ++b)
                two.probe += H[b] - L[b];
            begin(two, k++);
            single(two, k++);
            // Both on the same place between checkpoints, so that they reach them together.
            for (; i % Checkpoint != k % Checkpoint; i += 2)
                pair(one, i);
            for (int pairs = std::min(mid - i, count - k) / 2; pairs > 0;) {
                const int m = std::min(pairs, ((i / Checkpoint + 1) * Checkpoint - i) / 2);
                for (int p = 0; p < m; ++p, i += 2, k += 2) {
                    pair(one, i);
                    pair(two, k);
                }
                pairs -= m;
                if (i % Checkpoint == 0) {
                    keep(one, i - 1);
                    keep(two, k - 1);
                }
            }
            while (k + 1 < count)
                if (block(two, k, count))
                    keep(two, k - 1);
            if (k < count)
                single(two, k);
            bool met = false;
            while (!met && i + 1 < count) {
                const int next = (i / Checkpoint + 1) * Checkpoint - 1;
                const double theirs = next < count ? S[next] : NoValue;
                if (!block(one, i, count))
                    break;
                met = i - 1 >= mid && T[i - 1] == one.t && theirs == one.t * one.sar && E[i - 1] == one.t * one.e &&
                      Af[i - 1] == F[one.j];
                keep(one, i - 1);
            }
            if (met)
                i = count;
        }
        while (i + 1 < count)
            if (block(one, i, count))
                keep(one, i - 1);
        if (i < count)
            single(one, i);
        if (HasValue(one.probe + two.probe))
            return;
    }
    // The general steps: one bar at a time, every state in the work series.
    for (int i = from; i < count; ++i) {
        At(out, i) = At(trend, i) = At(ep, i) = At(af, i) = NoValue;
        if (i < 1 || !AllHave(At(high, i), At(low, i)) || !AllHave(At(high, i - 1), At(low, i - 1)))
            continue;
        const double h = At(high, i), l = At(low, i);
        if (!HasValue(At(out, i - 1))) {
            const bool up = !(At(low, i - 1) - l > h - At(high, i - 1) && At(low, i - 1) - l > 0);
            At(trend, i) = up ? 1 : -1;
            At(out, i) = up ? At(low, i - 1) : At(high, i - 1);
            At(ep, i) = up ? h : l;
            At(af, i) = step;
            continue;
        }
        const double prevSar = At(out, i - 1), prevEp = At(ep, i - 1), prevAf = At(af, i - 1);
        double sar = prevSar + prevAf * (prevEp - prevSar);
        const bool twoBack = i >= 2 && AllHave(At(high, i - 2), At(low, i - 2));
        if (At(trend, i - 1) > 0) {
            sar = std::min(sar, At(low, i - 1));
            if (twoBack)
                sar = std::min(sar, At(low, i - 2));
            if (l < sar) {
                At(trend, i) = -1;
                At(out, i) = std::max(prevEp, h);
                At(ep, i) = l;
                At(af, i) = step;
            } else {
                At(trend, i) = 1;
                At(out, i) = sar;
                At(ep, i) = std::max(prevEp, h);
                At(af, i) = h > prevEp ? std::min(prevAf + step, maxAf) : prevAf;
            }
        } else {
            sar = std::max(sar, At(high, i - 1));
            if (twoBack)
                sar = std::max(sar, At(high, i - 2));
            if (h > sar) {
                At(trend, i) = 1;
                At(out, i) = std::min(prevEp, l);
                At(ep, i) = h;
                At(af, i) = step;
            } else {
                At(trend, i) = -1;
                At(out, i) = sar;
                At(ep, i) = std::min(prevEp, l);
                At(af, i) = l < prevEp ? std::min(prevAf + step, maxAf) : prevAf;
            }
        }
    }
}

// Wilder's ADX (main line), DI+ and DI-: movements and true range smoothed by 1/n, ADX the same
// smoothing of DX.
[[gnu::target_clones("avx2", "default")]] void DirectionalMovement(TCalc& c)
{
    const int n = c.Int(2), from = c.From(), count = c.Count();
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &close = c.Bar(1, "close");
    V &plusDm = c.Work(0), &minusDm = c.Work(1), &tr = c.Work(2);
    V &sPlus = c.Work(3), &sMinus = c.Work(4), &sTr = c.Work(5), &dx = c.Work(6);
    V &adx = c.Line(0), &diPlus = c.Line(1), &diMinus = c.Line(2);
    auto general = [&](int first, int to) {
        const int end = Until(close, to);
        // The movements and DX of the window before `first` again: the one loop below keeps only the
        // smoothed lines, and a new start after a gap reads a window of these.
        for (int i = std::max(0, first - n); i < end; ++i) {
            if (i < 1) {
                At(plusDm, i) = At(minusDm, i) = At(tr, i) = NoValue;
                continue;
            }
            const double up = At(high, i) - At(high, i - 1), down = At(low, i - 1) - At(low, i);
            At(plusDm, i) = HasValue(up) && HasValue(down) ? (up > down && up > 0 ? up : 0) : NoValue;
            At(minusDm, i) = HasValue(up) && HasValue(down) ? (down > up && down > 0 ? down : 0) : NoValue;
            const double prev = At(close, i - 1);
            At(tr, i) = std::max(At(high, i), prev) - std::min(At(low, i), prev);
            if (!HasValue(prev) || !AllHave(At(high, i), At(low, i)))
                At(tr, i) = NoValue;
        }
        Wilder(plusDm, sPlus, n, first, to);
        Wilder(minusDm, sMinus, n, first, to);
        Wilder(tr, sTr, n, first, to);
        for (int i = std::max(0, first - n); i < end; ++i) {
            const double t = At(sTr, i);
            const bool ok = HasValue(t) && !NearZero(t, At(close, i));
            const double dp = ok ? 100 * At(sPlus, i) / t : NoValue, dm = ok ? 100 * At(sMinus, i) / t : NoValue;
            if (i >= first) {
                At(diPlus, i) = dp;
                At(diMinus, i) = dm;
            }
            const double sum = dp + dm;
            At(dx, i) = HasValue(sum) && sum != 0 ? 100 * std::fabs(dp - dm) / sum : NoValue;
        }
        Wilder(dx, adx, n, first, to);
    };
    // A resumed computation starts again at the last checkpoint at or before `from`: the one loop below
    // keeps the three smoothings in the work series only there, so that it writes three lines and not six.
    // From a checkpoint it does the same arithmetic as the pass that wrote it, so the records it writes
    // again before `from` come out as they were.
    constexpr int Checkpoint = 64;
    const int start = from / Checkpoint * Checkpoint;
    // Until the four smoothings have values: the general steps; then one loop for all of them, which
    // hands back to the general steps where a value is missing (flat prices).
    const int warm = Ready({&sPlus, &sMinus, &sTr, &adx}, start) ? start : std::min(count, start + 2 * n + 1);
    general(start, warm);
    if (!(warm < count && Ready({&sPlus, &sMinus, &sTr, &adx}, warm))) {
        general(warm, -1);
        return;
    }
    const double a = 1.0 / n, b = 1 - a;
    double sp = At(sPlus, warm - 1), sm = At(sMinus, warm - 1), st = At(sTr, warm - 1), g = At(adx, warm - 1);
    const double *H = high.data(), *L = low.data(), *C = close.data();
    double *SP = sPlus.data(), *SM = sMinus.data(), *ST = sTr.data(), *DP = diPlus.data(), *DM = diMinus.data(),
           *G = adx.data();
    // Hands over to the general steps at record i, which read the smoothings at i - 1.
    auto handOver = [&](int i) {
        SP[i - 1] = sp;
        SM[i - 1] = sm;
        ST[i - 1] = st;
        general(i, -1);
    };
    int i = warm;
    // One record a step up to the first record of a group of four, so that the groups fall on the same
    // records in every pass.
    auto single = [&](int k) {
        const double up = H[k] - H[k - 1], down = L[k - 1] - L[k];
        // A movement counts where it is positive and beats the other one.
        const double pdm = PickAbove(up, Max(down, 0.0), up, 0.0);
        const double mdm = PickAbove(down, Max(up, 0.0), down, 0.0);
        const double t = Max(H[k], C[k - 1]) - Min(L[k], C[k - 1]);
        const double nsp = b * sp + a * pdm, nsm = b * sm + a * mdm, nst = b * st + a * t;
        // DI+ = 100 sp / st, DI- = 100 sm / st and DX = 100 |sp - sm| / (sp + sm), all from one division.
        const double both = nsp + nsm, r = 100 / (nst * both);
        if (NearZero(nst, C[k]) || both == 0)
            return false;
        sp = nsp;
        sm = nsm;
        st = nst;
        SP[k] = sp;
        SM[k] = sm;
        ST[k] = st;
        DP[k] = sp * both * r;
        DM[k] = sm * both * r;
        G[k] = g = b * g + a * (std::fabs(sp - sm) * st * r);
        return true;
    };
    for (; i < count && i % 4 != 0; ++i)
        if (!single(i)) {
            handOver(i);
            return;
        }
    // Four records a step on whole vectors. Each smoothing y[k] = b y[k - 1] + a u[k] takes its four new
    // values from the last one before them: y = (b, b^2, b^3, b^4) y0 + w, where w are the running sums
    // of a u weighted by powers of b, by two shifts; only a product, a sum and the spreading of the last
    // value stand in the chain from one step to the next, and the four smoothings run side by side.
    using TFour = double __attribute__((vector_size(32)));
    using TMask = long long __attribute__((vector_size(32)));
    const TFour zero = {}, av = {a, a, a, a}, bv = {b, b, b, b}, bb = bv * bv, powers = {b, b * b, b * b * b, b * b * b * b};
    const TFour hundred = {100, 100, 100, 100};
    const TMask magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
    // Inlined, each into the build it serves; results through references, which keep to one calling
    // convention in every build.
    auto load = [](TFour& v, const double* p) __attribute__((always_inline)) { std::memcpy(&v, p, sizeof v); };
    auto abs = [&](TFour& v) __attribute__((always_inline)) { v = (TFour)((TMask)v & magnitude); };
    auto weighted = [&](TFour& w) __attribute__((always_inline)) {
        w *= av;
        w += bv * __builtin_shufflevector(w, zero, 4, 0, 1, 2);
        w += bb * __builtin_shufflevector(w, zero, 4, 5, 0, 1);
    };
    TFour spv = {sp, sp, sp, sp}, smv = {sm, sm, sm, sm}, stv = {st, st, st, st}, gv = {g, g, g, g};
    // Flat prices are looked for once a checkpoint: the steps since the last one are then taken again one
    // at a time, from the state kept there, up to the record the general steps take over at.
    int mark = i;
    double markSp = sp, markSm = sm, markSt = st, markG = g;
    TMask flat = {};
    for (; i + 4 <= count; i += 4) {
        TFour h, hp, l, lp, cp, cl;
        load(h, H + i);
        load(hp, H + i - 1);
        load(l, L + i);
        load(lp, L + i - 1);
        load(cp, C + i - 1);
        load(cl, C + i);
        const TFour up = h - hp, down = lp - l;
        const TFour upPos = up < zero ? zero : up, downPos = down < zero ? zero : down;
        TFour wp = up > downPos ? up : zero, wm = down > upPos ? down : zero; // the movements that count
        TFour wt = (h < cp ? cp : h) - (cp < l ? cp : l);                       // the true range
        weighted(wp);
        weighted(wm);
        weighted(wt);
        const TFour nsp = powers * spv + wp, nsm = powers * smv + wm, nst = powers * stv + wt;
        const TFour both = nsp + nsm, r = hundred / (nst * both);
        TFour size = nst;
        abs(size);
        abs(cl);
        flat |= (size <= 1e-12 * cl) | (both == zero);
        TFour wd = nsp - nsm;
        abs(wd);
        const TFour dp = nsp * both * r, dm = nsm * both * r;
        wd = wd * nst * r; // DX
        weighted(wd);
        const TFour ng = powers * gv + wd;
        std::memcpy(DP + i, &dp, sizeof dp);
        std::memcpy(DM + i, &dm, sizeof dm);
        std::memcpy(G + i, &ng, sizeof ng);
        spv = __builtin_shufflevector(nsp, nsp, 3, 3, 3, 3);
        smv = __builtin_shufflevector(nsm, nsm, 3, 3, 3, 3);
        stv = __builtin_shufflevector(nst, nst, 3, 3, 3, 3);
        gv = __builtin_shufflevector(ng, ng, 3, 3, 3, 3);
        if ((i + 4) % Checkpoint == 0) {
            if (flat[0] | flat[1] | flat[2] | flat[3])
                break;
            mark = i + 4;
            SP[i + 3] = markSp = spv[0];
            SM[i + 3] = markSm = smv[0];
            ST[i + 3] = markSt = stv[0];
            markG = gv[0];
        }
    }
    if (flat[0] | flat[1] | flat[2] | flat[3]) {
        sp = markSp;
        sm = markSm;
        st = markSt;
        g = markG;
        for (i = mark; i < count; ++i)
            if (!single(i)) {
                handOver(i);
                return;
            }
        if (!HasValue(sp + sm + g))
            general(warm, -1);
        return;
    }
    sp = spv[0];
    sm = smv[0];
    st = stv[0];
    g = gv[0];
    for (; i < count; ++i)
        if (!single(i)) {
            handOver(i);
            return;
        }
    // A price without value stays in the smoothings to the end: the general steps take over from the start.
    if (!HasValue(sp + sm + g))
        general(warm, -1);
}

// Bars since the highest high and the lowest low of the last n + 1 bars (the latest on ties), as
// 100 * (n - bars) / n.
void AroonLines(TCalc& c, V& up, V& down)
{
    const int n = c.Int(2);
    BarsSinceHighLow(c.Bar(1, "high"), c.Bar(1, "low"), up, down, n, c.From(), 100, 100.0 / n);
}

void Aroon(TCalc& c)
{
    AroonLines(c, c.Line(0), c.Line(1));
}

void AroonOscillator(TCalc& c)
{
    // Aroon Up less Aroon Down as the search for the extremes finds them.
    const int n = c.Int(2);
    BarsSinceHighLowDifference(c.Bar(1, "high"), c.Bar(1, "low"), c.Work(2), c.Line(0), n, c.From(), 100, 100.0 / n);
}

// The range of the closes of n bars over the sum of their n absolute changes.
[[gnu::target_clones("avx2", "default")]] void VerticalHorizontalFilter(TCalc& c)
{
    const int n = c.Int(2), from = c.From(), count = c.Count();
    const V& src = c.Series(1);
    V &moves = c.Work(0), &path = c.Work(1), &hh = c.Work(2), &ll = c.Work(3), &out = c.Line(0);
    if (from == 0 && count > 0)
        At(moves, 0) = NoValue;
    const double *P = path.data(), *H = hh.data(), *L = ll.data(), *x = src.data();
    double* o = out.data();
    for (int first = from; first < count; first += StageStretch) {
        const int to = std::min(count, first + StageStretch);
        for (int i = std::max(first, 1); i < to; ++i)
            At(moves, i) = std::fabs(x[i] - x[i - 1]);
        RollingSum(moves, path, n, first, to);
        RollingHighLow(src, src, hh, ll, n, first, to);
        for (int i = first; i < to; ++i)
            o[i] = NearZero(P[i], x[i]) ? NoValue : (H[i] - L[i]) / P[i];
    }
}

// The percent change over Rate of Change bars of the average high-low range.
void ChaikinVolatility(TCalc& c)
{
    const int from = c.From();
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low");
    V &range = c.Work(0), &avg = c.Work(1);
    for (int i = from; i < c.Count(); ++i)
        At(range, i) = At(high, i) - At(low, i);
    MovingAverage(c.Int(4, 0), range, avg, c.Int(2), from, c.Work(2));
    RateOfChange(avg, c.Line(0), c.Int(3), from);
}

// Dorsey's: the 9-bar exponential average of the high-low range over its own 9-bar exponential average,
// summed over Periods bars.
void MassIndex(TCalc& c)
{
    const int n = c.Int(2), from = c.From(), count = c.Count();
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low");
    V &range = c.Work(0), &e1 = c.Work(1), &e2 = c.Work(2), &ratio = c.Work(3), &out = c.Line(0);
    auto general = [&](int first, int to) {
        const int end = Until(high, to);
        for (int i = first; i < end; ++i)
            At(range, i) = At(high, i) - At(low, i);
        Ema(range, e1, 9, first, to);
        Ema(e1, e2, 9, first, to);
        for (int i = first; i < end; ++i)
            At(ratio, i) = HasValue(At(e2, i)) && !NearZero(At(e2, i), At(high, i)) ? At(e1, i) / At(e2, i) : NoValue;
        RollingSum(ratio, out, n, first, to);
    };
    // Until both averages and a window of ratios have values: the general steps; then one loop, which
    // hands back to the general steps where a ratio has no value (flat prices).
    auto ready = [&](int i) { return Ready({&e1, &e2, &out}, i) && i >= n && NoGaps(ratio, i - n, i); };
    const int warm = ready(from) ? from : std::min(count, from + 18 + n);
    general(from, warm);
    if (!(warm < count && ready(warm))) {
        general(warm, -1);
        return;
    }
    const double a = EmaFactor(9), b = 1 - a;
    double z1 = At(e1, warm - 1), z2 = At(e2, warm - 1);
    const double *H = high.data(), *L = low.data();
    double *R = range.data(), *y1 = e1.data(), *y2 = e2.data(), *q = ratio.data(), *o = out.data();
    double sum = 0;
    for (int i = warm; i < count; ++i) {
        if ((i - warm) % 1024 == 0) { // the window's sum again from its ratios, so that it keeps its digits
            sum = 0;
            for (int j = i - n; j < i; ++j)
                sum += q[j];
        }
        R[i] = H[i] - L[i];
        y1[i] = z1 = b * z1 + a * R[i];
        y2[i] = z2 = b * z2 + a * z1;
        if (NearZero(z2, H[i])) {
            general(i, -1);
            return;
        }
        q[i] = z1 / z2;
        sum += q[i] - q[i - n];
        o[i] = sum;
    }
    // A price without value stays in the averages to the end: the general steps take over from the start.
    if (!HasValue(z2))
        general(warm, -1);
}

const TIndicatorCalcRow Rows[] = {
    {11, VerticalHorizontalFilter},
    {17, ParabolicSar},
    {21, DirectionalMovement},
    {24, ChaikinVolatility},
    {25, Aroon},
    {26, AroonOscillator},
    {49, MassIndex},
};

} // namespace

std::span<const TIndicatorCalcRow> TrendCalcs()
{
    return Rows;
}
