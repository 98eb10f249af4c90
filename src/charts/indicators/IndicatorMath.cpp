#include "charts/indicators/IndicatorMath.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <type_traits>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

const TMaTypeRow MaTypes[] = {
    {"Simple", maSimple},     {"Exponential", maExponential}, {"Time Series", maTimeSeries},
    {"Triangular", maTriangular}, {"Variable", maVariable},   {"VIDYA", maVidya},
    {"Weighted", maWeighted},
};

// The default scale of VIDYA when it serves as another indicator's moving average.
constexpr double DefaultR2Scale = 0.65;

// Highest (or lowest) of a sliding window by a queue of candidate indices, the latest first on ties.
class TExtremeQueue
{
public:
    TExtremeQueue(const V& src, bool highest, std::size_t capacity) : Src(src), Highest(highest)
    {
        Idx.reserve(capacity);
    }
    void Push(int i)
    {
        const double x = At(Src, i);
        if (!HasValue(x)) {
            ++Missing;
            return;
        }
        while (Head < Idx.size() && Beaten(At(Src, Idx.back()), x))
            Idx.pop_back();
        Idx.push_back(i);
    }
    void Pop(int i)
    {
        if (!HasValue(At(Src, i))) {
            --Missing;
            return;
        }
        if (Head < Idx.size() && Idx[Head] == i)
            ++Head;
    }
    bool Ready() const { return Missing == 0 && Head < Idx.size(); }
    int Best() const { return Idx[Head]; }

private:
    bool Beaten(double old, double x) const { return Highest ? old <= x : old >= x; }
    const V& Src;
    bool Highest;
    std::vector<int> Idx;
    std::size_t Head = 0;
    int Missing = 0;
};

} // namespace

// True when no record of [start, count) is "no value": the plain loops below then need no checks.
// Built a second time for processors with four-wide vectors, chosen when the program loads.
[[gnu::target_clones("avx2", "default")]] bool NoGaps(const V& src, int start, int count)
{
    // On the bits, so that the loop runs on whole vectors: a NaN's exponent is all ones and its
    // mantissa not zero, so adding the largest mantissa carries into the sign bit for a NaN only.
    std::uint64_t carry = 0;
    const double* x = src.data();
    for (int i = start; i < count; ++i)
        carry |= (std::bit_cast<std::uint64_t>(x[i]) & 0x7fffffffffffffffULL) + 0x000fffffffffffffULL;
    return (carry >> 63) == 0;
}

// The first record of [start, count) with a value when every record after it has one too (count when
// none has); -1 when a "no value" follows a value. Lines built on other lines start with "no value", so
// the plain loops serve them from their first value on.
int ValuedTail(const V& src, int start, int count)
{
    int lead = start;
    while (lead < count && !HasValue(At(src, lead)))
        ++lead;
    return NoGaps(src, lead, count) ? lead : -1;
}


namespace {

// The first record of [start, count) with a value (count when none has).
int FirstValued(const V& src, int start, int count)
{
    while (start < count && !HasValue(At(src, start)))
        ++start;
    return start;
}

// Sliding sums drift from the window's values over a long series: every this many records they start
// again from the window itself.
constexpr int Reanchor = 1024;

// The extreme of the window of n bars ending at each i >= from by the queue, which counts "no value".
void QueueExtreme(const V& src, V& dst, int n, int from, bool highest)
{
    const int count = static_cast<int>(src.size());
    const int start = WindowStart(n, from);
    TExtremeQueue q(src, highest, static_cast<std::size_t>(std::max(0, count - start)));
    for (int i = start; i < count; ++i) {
        if (i - n >= start)
            q.Pop(i - n);
        q.Push(i);
        if (i >= from)
            At(dst, i) = i >= n - 1 && q.Ready() ? At(src, q.Best()) : NoValue;
    }
}

// Index of the extreme of the window of n bars ending at each i >= from, or -1; the latest on ties.
// Without "no value" in reach: the blocks of n bars with their running extremes from the left and from
// the right (van Herk, Gil and Werman); a window is one block's right part and the next block's left
// part. Branch-free, so that a random walk costs no mispredicted branches. With "no value" in reach:
// the queue, which counts them.
template <class Report>
void ForEachExtreme(const V& src, int n, int from, bool highest, Report report)
{
    const int count = static_cast<int>(src.size());
    const int start = WindowStart(n, from);
    if (from >= count)
        return;
    bool gaps = false;
    for (int i = start; i < count && !gaps; ++i)
        gaps = !HasValue(At(src, i));
    if (gaps) {
        TExtremeQueue q(src, highest, static_cast<std::size_t>(count - start));
        for (int i = start; i < count; ++i) {
            if (i - n >= start)
                q.Pop(i - n);
            q.Push(i);
            if (i >= from)
                report(i, i >= n - 1 && q.Ready() ? q.Best() : -1);
        }
        return;
    }
    const int base = start / n * n;
    static thread_local std::vector<int> left, right;
    left.resize(static_cast<std::size_t>(count - base));
    right.resize(static_cast<std::size_t>(count - base));
    const double sign = highest ? 1 : -1;
    auto key = [&](int i) { return sign * src[static_cast<std::size_t>(i)]; };
    for (int b = base; b < count; b += n) {
        const int end = std::min(b + n, count);
        int best = b;
        for (int i = b; i < end; ++i) {
            best = key(i) >= key(best) ? i : best;
            left[static_cast<std::size_t>(i - base)] = best;
        }
        best = end - 1;
        for (int i = end - 1; i >= b; --i) {
            best = key(i) > key(best) ? i : best;
            right[static_cast<std::size_t>(i - base)] = best;
        }
    }
    for (int i = from; i < count; ++i) {
        if (i < n - 1) {
            report(i, -1);
            continue;
        }
        const int a = right[static_cast<std::size_t>(i - n + 1 - base)], b = left[static_cast<std::size_t>(i - base)];
        report(i, key(a) > key(b) ? a : b);
    }
}

} // namespace

std::span<const TMaTypeRow> MaTypeRows()
{
    return MaTypes;
}

int MaTypeFromText(const AnsiString& text)
{
    for (const TMaTypeRow& row : MaTypes)
        if (text == row.Text)
            return row.Value;
    return maSimple;
}

void TWindowSums::Add(double x)
{
    if (!HasValue(x)) {
        ++Missing;
        return;
    }
    if (!HasValue(Shift))
        Shift = x;
    x -= Shift;
    S += x;
    S2 += x * x;
}

void TWindowSums::Remove(double x)
{
    if (!HasValue(x)) {
        --Missing;
        return;
    }
    x -= Shift;
    S -= x;
    S2 -= x * x;
}

double TWindowSums::SquaresAbout(double m, int n) const
{
    const double d = m - Shift;
    const double q = S2 - 2 * d * S + n * d * d;
    return q <= 0 || NearZero(q, S2 + n * d * d) ? 0 : q;
}

namespace {

// Writes "no value" to dst over [from, end) and returns where the values start.
int NoValuesUntil(V& dst, int from, int end, int count)
{
    end = std::min(end, count);
    for (int i = from; i < end; ++i)
        At(dst, i) = NoValue;
    return std::max(from, end);
}

// Sums of each full window from its first record on, shifted by the first value of the window they
// start from so that flat prices give exact zeros: put(i, shift, sum).
// False when a "no value" came into a window: the sums carry it to the end of their stretch, so one look
// at each stretch's end tells, and the caller starts again the general way.
template <class Put>
bool SlidingSums(const V& src, int n, int i0, int count, Put put)
{
    const double* x = src.data();
    for (int chunk = i0; chunk < count; chunk += Reanchor) {
        const int end = std::min(chunk + Reanchor, count);
        const double c = x[chunk - n + 1];
        double sum = 0;
        for (int j = chunk - n + 1; j <= chunk; ++j)
            sum += x[j] - c;
        put(chunk, c, sum);
        // Two records a step: the running sum, the one chain of dependent additions, moves once per two.
        int i = chunk + 1;
        for (; i + 1 < end; i += 2) {
            const double d0 = x[i] - x[i - n], d1 = x[i + 1] - x[i + 1 - n];
            put(i, c, sum + d0);
            sum += d0 + d1;
            put(i + 1, c, sum);
        }
        if (i < end)
            put(i, c, sum + (x[i] - x[i - n]));
        if (!HasValue(sum + (i < end ? x[i] - x[i - n] : 0)))
            return false;
    }
    return true;
}

} // namespace

namespace {

// One series of WindowMeans from `chunk` to `end`: sums about the first value of the chunk's first window.
// Four records a step on one vector: the four changes of the sum, their running totals by two shifts, and
// the sum so far added to all four; the one chain from step to step is the addition of the last change.
[[gnu::always_inline]] inline void WindowMeansRun(const double* x, double* out, int n, int chunk, int end)
{
    using TFour = double __attribute__((vector_size(32)));
    using TMask = long long __attribute__((vector_size(32)));
    const double inv = 1.0 / n, c = x[chunk];
    double sum = 0;
    for (int j = chunk; j < chunk + n; ++j)
        sum += x[j] - c;
    out[chunk] = c + sum * inv;
    int k = chunk + 1;
    const TFour cs = {c, c, c, c}, invs = {inv, inv, inv, inv};
    const TMask from1 = {0, -1, -1, -1}, from2 = {0, 0, -1, -1};
    TFour total = {sum, sum, sum, sum};
    for (; k + 3 < end; k += 4) {
        TFour in, old;
        std::memcpy(&in, x + k + n - 1, sizeof in);
        std::memcpy(&old, x + k - 1, sizeof old);
        TFour d = in - old;
        // Each shift one permutation and a mask: the unit for permutations is the one the loop waits on.
        d += (TFour)((TMask)__builtin_shufflevector(d, d, 0, 0, 1, 2) & from1);
        d += (TFour)((TMask)__builtin_shufflevector(d, d, 0, 0, 0, 1) & from2);
        const TFour v = cs + (total + d) * invs;
        std::memcpy(out + k, &v, sizeof v);
        total += __builtin_shufflevector(d, d, 3, 3, 3, 3); // the same sum, waiting on no shuffle
    }
    sum = total[0];
    for (; k < end; ++k) {
        sum += x[k + n - 1] - x[k - 1];
        out[k] = c + sum * inv;
    }
}

} // namespace

[[gnu::target_clones("avx2", "default")]] void WindowMeans(const double* x, double* out, const double* x2, double* out2,
                                                         int n, int len)
{
    // Stretch by stretch, starting again every Reanchor records so that the sums keep their digits; the
    // second series' stretch right after the first's, so that their chains of additions run side by side.
    if (n <= 4) { // a short window costs less summed whole than slid: a pass on whole vectors a place
        const double inv = 1.0 / n;
        for (auto [in, o] : {std::pair(x, out), std::pair<const double*, double*>(x2, out2)}) {
            if (!in)
                continue;
            std::copy(in, in + len, o);
            for (int j = 1; j < n; ++j)
                for (int k = 0; k < len; ++k)
                    o[k] += in[k + j];
            for (int k = 0; k < len; ++k)
                o[k] *= inv;
        }
        return;
    }
    for (int chunk = 0; chunk < len; chunk += Reanchor) {
        const int end = std::min(chunk + Reanchor, len);
        WindowMeansRun(x, out, n, chunk, end);
        if (x2)
            WindowMeansRun(x2, out2, n, chunk, end);
    }
}

namespace {

// The mean (Averaged) or the sum of each window of n records, at its last record from `from` to `to`: by the
// sliding sums, or window by window where a "no value" comes in.
template <bool Averaged>
void WindowValues(const V& src, V& dst, int n, int from, int to)
{
    const int count = Until(src, to);
    const int start = WindowStart(n, from);
    const int lead = FirstValued(src, start, count);
    {
        const int i0 = NoValuesUntil(dst, from, lead + n - 1, count);
        [[maybe_unused]] const double inv = 1.0 / n;
        double* out = dst.data();
        if (SlidingSums(src, n, i0, count, [&](int i, double c, double sum) {
                if constexpr (Averaged)
                    out[i] = c + sum * inv;
                else
                    out[i] = c * n + sum;
            }))
            return;
    }
    TWindowSums w;
    for (int i = start; i < count; ++i) {
        if (i - n >= start)
            w.Remove(At(src, i - n));
        w.Add(At(src, i));
        if (i >= from)
            At(dst, i) = w.Complete(n, i - start + 1) && i >= n - 1 ? (Averaged ? w.Mean(n) : w.Sum(n)) : NoValue;
    }
}

} // namespace

void Sma(const V& src, V& dst, int n, int from, int to)
{
    WindowValues<true>(src, dst, n, from, to);
}

namespace {

// dst[i] = dst[i-1] + alpha * (src[i] - dst[i-1]) from i on, src without "no value". Two records a step
// (y2 = b^2 y0 + a b x1 + a x2), so that the chain of dependent operations is half as long; about the
// last value before i, so that flat prices stay exact.
// False when a "no value" came in: it stays in the chain to the end.
bool SmoothRun(const V& src, V& dst, double alpha, int i, int count)
{
    const double c = At(dst, i - 1), a = alpha, b = 1 - alpha, bb = b * b, ab = a * b;
    const double* x = src.data();
    double* y = dst.data();
    double z = 0;
    for (; i + 1 < count; i += 2) {
        const double u0 = x[i] - c, u1 = x[i + 1] - c;
        y[i] = c + (b * z + a * u0);
        z = bb * z + (ab * u0 + a * u1);
        y[i + 1] = c + z;
    }
    if (i < count)
        y[i] = z = c + (b * z + a * (x[i] - c));
    return HasValue(z);
}

} // namespace

void Smooth(const V& src, V& dst, int n, double alpha, int from, int to)
{
    const int count = Until(src, to);
    const int start = WindowStart(n, from);
    const int lead = FirstValued(src, start, count);
    {
        int i = NoValuesUntil(dst, from, lead, count);
        // Until seeded: "no value" before the first full window, then its simple average.
        for (; i < count && !(i > 0 && HasValue(At(dst, i - 1))); ++i) {
            if (i < lead + n - 1) {
                At(dst, i) = NoValue;
                continue;
            }
            const double c = At(src, i - n + 1);
            double sum = 0;
            for (int j = i - n + 1; j <= i; ++j)
                sum += At(src, j) - c;
            At(dst, i) = c + sum / n;
        }
        if (i >= count || SmoothRun(src, dst, alpha, i, count))
            return;
    }
    TWindowSums w;
    for (int i = start; i < count; ++i) {
        if (i - n >= start)
            w.Remove(At(src, i - n));
        const double x = At(src, i);
        w.Add(x);
        if (i < from)
            continue;
        const double prev = i > 0 ? At(dst, i - 1) : NoValue;
        if (!HasValue(x))
            At(dst, i) = NoValue;
        else if (HasValue(prev))
            At(dst, i) = prev + alpha * (x - prev);
        else
            At(dst, i) = w.Complete(n, i - start + 1) && i >= n - 1 ? w.Mean(n) : NoValue;
    }
}

void Wma(const V& src, V& dst, int n, int from)
{
    // Weights 1..n, the newest heaviest: the weighted sum loses the plain sum when the window slides.
    const int count = static_cast<int>(src.size());
    const int start = WindowStart(n, from);
    const double weights = n * (n + 1) / 2.0;
    double shift = NoValue, s = 0, ws = 0;
    int missing = 0;
    for (int i = start; i < count; ++i) {
        const int filled = i - start;
        if (filled >= n) {
            const double old = At(src, i - n);
            ws -= s; // every weight drops by one; the oldest drops to zero
            if (HasValue(old))
                s -= old - shift;
            else
                --missing;
        }
        const double x = At(src, i);
        if (HasValue(x)) {
            if (!HasValue(shift))
                shift = x;
            s += x - shift;
            ws += (filled >= n ? n : filled + 1) * (x - shift);
        } else {
            ++missing;
        }
        if (i >= from)
            At(dst, i) = filled + 1 >= n && missing == 0 ? shift + ws / weights : NoValue;
    }
}

void Tma(const V& src, V& dst, int n, int from, V& work)
{
    // The common split: odd n averages (n+1)/2 twice, even n averages n/2 and then n/2 + 1.
    const int first = n % 2 ? (n + 1) / 2 : n / 2;
    const int second = n % 2 ? (n + 1) / 2 : n / 2 + 1;
    Sma(src, work, first, from);
    Sma(work, dst, second, from);
}

// y[i] = (1 - f[i - from]) y[i - 1] + f[i - from] x[i] for i in [from, to), from prev = y[from - 1]; every
// factor and source value present. Four bars a step, each written straight from the step's first value
// (y4 = (1 - k4)(1 - k3)(1 - k2)(1 - k1) y0 + ...), so that one product and one sum stand between one
// step and the next. Returns the last value.
[[gnu::always_inline]] inline double FollowFour(const double* k, const double* x, double* y, int i, double prev)
{
    const double a1 = 1 - k[0], a2 = 1 - k[1], a3 = 1 - k[2], a4 = 1 - k[3];
    const double b1 = k[0] * x[i], b2 = k[1] * x[i + 1], b3 = k[2] * x[i + 2], b4 = k[3] * x[i + 3];
    const double q2 = a2 * b1 + b2, q3 = a3 * q2 + b3, q4 = a4 * q3 + b4;
    const double p2 = a2 * a1, p3 = a3 * p2, p4 = a4 * p3;
    y[i] = a1 * prev + b1;
    y[i + 1] = p2 * prev + q2;
    y[i + 2] = p3 * prev + q3;
    return y[i + 3] = p4 * prev + q4;
}

[[gnu::always_inline]] inline double FollowByFactors(const double* f, const double* x, double* y, int from, int to,
                                                     double prev)
{
    int i = from;
    for (; i + 4 <= to; i += 4)
        prev = FollowFour(f + (i - from), x, y, i, prev);
    for (; i < to; ++i)
        y[i] = prev = (1 - f[i - from]) * prev + f[i - from] * x[i];
    return prev;
}

[[gnu::target_clones("avx2", "default")]] void Vma(const V& src, V& dst, int n, int from)
{
    // Chande's variable moving average: an exponential average of n bars whose factor is scaled by the
    // absolute Chande momentum of the same n bars, so that it follows trends and rests in ranges.
    // Seeded with the source at the first bar whose momentum has a value.
    const int count = static_cast<int>(src.size());
    const int start = std::max(0, from - n);
    const double alpha = 2.0 / (n + 1);
    if (start < count && NoGaps(src, start, count)) {
        // Every change has a value: the sums of rises and falls slide with one addition each and
        // without a branch on the prices.
        const double* x = src.data();
        double* y = dst.data();
        int i = from;
        for (; i < count && i < n; ++i)
            y[i] = NoValue;
        if (i >= count)
            return;
        double up = 0, down = 0;
        for (int j = i - n + 1; j <= i; ++j) {
            const double d = x[j] - x[j - 1];
            up += 0.5 * (d + std::fabs(d));
            down += 0.5 * (std::fabs(d) - d);
        }
        double prev = i > 0 ? y[i - 1] : NoValue;
        // Stretch by stretch: the factors first, then the average from them. The average of a stretch
        // follows its factors in the loop of the next stretch's sums: two chains of additions side by side.
        static thread_local V factors(3 * StageStretch);
        double *f = factors.data(), *g = f + StageStretch, *held = g + StageStretch;
        int heldFirst = -1, heldTo = -1; // the stretch whose factors wait in held
        // The rises and falls of the changes a stretch reaches, on whole vectors; a step of the sums then
        // only adds the newest and takes off the oldest.
        static thread_local V moves;
        for (int first = i; first < count; first += StageStretch) {
            const int to = std::min(count, first + StageStretch);
            const int lead = first + 1 - n, last = std::min(to, count - 1), span = last - lead + 1;
            if (moves.size() < 2 * static_cast<std::size_t>(span))
                moves.resize(2 * static_cast<std::size_t>(span));
            double *rise = moves.data(), *fall = rise + span; // from the change at lead on
            for (int k = 0; k < span; ++k) {
                const double d = x[lead + k] - x[lead + k - 1];
                rise[k] = 0.5 * (d + std::fabs(d));
                fall[k] = 0.5 * (std::fabs(d) - d);
            }
            // Two bars of the sums, so that each chain of additions moves once per two.
            auto pair = [&](int j) __attribute__((always_inline)) {
                const double du0 = rise[j + 1 - lead] - rise[j + 1 - n - lead];
                const double dd0 = fall[j + 1 - lead] - fall[j + 1 - n - lead];
                const double du1 = rise[j + 2 - lead] - rise[j + 2 - n - lead];
                const double dd1 = fall[j + 2 - lead] - fall[j + 2 - n - lead];
                f[j - first] = up;
                g[j - first] = down;
                f[j + 1 - first] = up + du0;
                g[j + 1 - first] = down + dd0;
                up += du0 + du1;
                down += dd0 + dd1;
            };
            int j = first;
            if (heldFirst >= 0) {
                int k = heldFirst;
                if (!HasValue(prev))
                    y[k++] = prev = x[heldFirst];
                for (; j + 4 <= to && j + 4 < count && k + 4 <= heldTo; j += 4, k += 4) {
                    pair(j);
                    pair(j + 2);
                    prev = FollowFour(held + (k - heldFirst), x, y, k, prev);
                }
                prev = FollowByFactors(held + (k - heldFirst), x, y, k, heldTo, prev);
            }
            for (; j + 2 <= to && j + 2 < count; j += 2)
                pair(j);
            for (; j < to; ++j) {
                f[j - first] = up;
                g[j - first] = down;
                if (j + 1 < count) {
                    up += rise[j + 1 - lead] - rise[j + 1 - n - lead];
                    down += fall[j + 1 - lead] - fall[j + 1 - n - lead];
                }
            }
            // The factors from the sums on whole vectors.
            for (int k = 0; k < to - first; ++k) {
                const double total = f[k] + g[k];
                held[k] = NearZero(total, std::fabs(x[first + k])) ? 0 : alpha * std::fabs(f[k] - g[k]) / total;
            }
            heldFirst = first;
            heldTo = to;
        }
        int k = heldFirst;
        if (!HasValue(prev))
            y[k++] = prev = x[heldFirst];
        FollowByFactors(held + (k - heldFirst), x, y, k, heldTo, prev);
        return;
    }
    double up = 0, down = 0;
    int missing = 0;
    auto change = [&](int i) { return i > 0 ? At(src, i) - At(src, i - 1) : NoValue; };
    for (int i = start; i < count; ++i) {
        const double c = change(i);
        if (HasValue(c)) {
            (c > 0 ? up : down) += std::fabs(c);
        } else {
            ++missing;
        }
        if (i - n >= start) {
            const double o = change(i - n);
            if (HasValue(o))
                (o > 0 ? up : down) -= std::fabs(o);
            else
                --missing;
        }
        if (i < from)
            continue;
        const bool full = i >= n && i - start + 1 >= n && missing == 0;
        const double x = At(src, i);
        const double prev = i > 0 ? At(dst, i - 1) : NoValue;
        if (!full || !HasValue(x)) {
            At(dst, i) = NoValue;
            continue;
        }
        const double total = up + down;
        const double vi = NearZero(total, std::fabs(x)) ? 0 : std::fabs(up - down) / total;
        At(dst, i) = HasValue(prev) ? prev + alpha * vi * (x - prev) : x;
    }
}

namespace {

// VIDYA's factors f[i - first] for i in [first, to), where first >= n - 1 and n >= 2: the steps of
// ForEachRegression to the last bit, less the intercept and the slope, which the factor does not need.
// False, with nothing promised, unless every bar the fits read is finite and short of squaring to
// infinity: the general steps then take over. Bounded so, every intercept is finite, and what it adds to
// a factor there is 0.0 for prices above zero.
[[gnu::always_inline]] inline bool VidyaFactors(const double* x, double* f, int n, double r2Scale, int first, int to)
{
    const double sx = n * (n - 1) / 2.0;
    const double sxx = (n - 1.0) * n * (2.0 * n - 1) / 6.0;
    const double dx = n * sxx - sx * sx;
    const int base = first - n, len = to - base;
    static thread_local std::vector<double> totals;
    totals.resize(3 * static_cast<std::size_t>(len));
    double *p1 = totals.data(), *p2 = p1 + len, *pt = p2 + len;
    const double shift = x[first - n + 1];
    RegressionTotals(x, base, len, shift, p1, p2, pt);
    if (!std::isfinite(p1[len - 1] + p2[len - 1] + pt[len - 1]))
        return false;
    for (int i = first; i < to; ++i) {
        const int e = i - base;
        const double s1 = p1[e] - p1[e - n], s2 = p2[e] - p2[e - n];
        const double sxy = (pt[e] - pt[e - n]) - (e - n + 1) * s1;
        const double num = n * sxy - sx * s1;
        const double dy = n * s2 - s1 * s1;
        const double q = num * num / (dx * dy);
        // A flat window counts as no trend; the choices as the maximum and minimum instructions.
        const double k = r2Scale * ((NearZero(dy, n * s2) | (q != q)) ? 0 : q);
        const double low = k < 0 ? 0 : k;
        f[i - first] = (1 < low ? 1 : low) + 0.0;
    }
    return true;
}

} // namespace

[[gnu::target_clones("avx512f", "avx2", "default")]] void Vidya(const V& src, V& dst, int n, double r2Scale, int from)
{
    // VIDYA on the trend's strength: the factor is the scale times the R-squared of the least-squares
    // line of the last n bars (a flat window counts as no trend). Seeded with the source at the first
    // full window. Stretch by stretch: the factors first, then the average over each run of them, while
    // the factors are still in the cache. Built for eight-wide vectors too, where the fits take half the
    // steps.
    const int count = static_cast<int>(src.size());
    constexpr int Stretch = 1024; // the factors of a stretch stay in the first-level cache beside the bars
    static thread_local V factors(Stretch);
    double* f = factors.data();
    const double* x = src.data();
    double* y = dst.data();
    double prev = from > 0 ? y[from - 1] : NoValue;
    for (int first = from; first < count; first += Stretch) {
        const int to = std::min(count, first + Stretch);
        // A source without gaps leaves a factor without value only before the first full window.
        const bool whole = (n >= 2 && first >= n - 1 && VidyaFactors(x, f, n, r2Scale, first, to)) ||
                           ForEachRegression(
                               src, n, first,
                               [&](int i, double a, double, double r2) {
                                   // Plain choices, so that the loop runs on whole vectors; an intercept or
                                   // a source without value leaves none by itself.
                                   const double k = r2Scale * (r2 == r2 ? r2 : 0);
                                   f[i - first] = (k < 0 ? 0 : k > 1 ? 1 : k) + 0 * (a + x[i]);
                               },
                               to);
        int i = first;
        while (i < to) {
            const double k = f[i - first];
            if (!HasValue(k)) {
                y[i] = prev = NoValue;
                ++i;
                continue;
            }
            if (!HasValue(prev)) {
                y[i] = prev = x[i];
                ++i;
                continue;
            }
            if (whole) {
                prev = FollowByFactors(f + (i - first), x, y, i, to, prev);
                break;
            }
            y[i] = prev = (1 - k) * prev + k * x[i];
            ++i;
        }
    }
}

[[gnu::target_clones("avx2", "default")]] void TimeSeriesMa(const V& src, V& dst, int n, int from)
{
    // The time series forecast: the least-squares line of the last n bars carried one bar ahead.
    ForEachRegression(src, n, from, [&](int i, double a, double b, double) {
        At(dst, i) = HasValue(b) ? a + b * n : (n == 1 ? At(src, i) : NoValue);
    });
}

void MovingAverage(int type, const V& src, V& dst, int n, int from, V& work)
{
    switch (type) {
    case maExponential: Ema(src, dst, n, from); break;
    case maTimeSeries: TimeSeriesMa(src, dst, n, from); break;
    case maTriangular: Tma(src, dst, n, from, work); break;
    case maVariable: Vma(src, dst, n, from); break;
    case maVidya: Vidya(src, dst, n, DefaultR2Scale, from); break;
    case maWilder: Wilder(src, dst, n, from); break;
    case maWeighted: Wma(src, dst, n, from); break;
    default: Sma(src, dst, n, from); break;
    }
}

void RollingSum(const V& src, V& dst, int n, int from, int to)
{
    WindowValues<false>(src, dst, n, from, to);
}

namespace {

// The highest of H and the lowest of L over the window of n records ending at each record of
// [max(first, n - 1), count), written at that record less `shift` in HH and LL; records are counted from H
// and L. Blocks of n records (van Herk, Gil and Werman): a window is the right part of one block, kept
// from the scan of that block backwards, and the left part of the next, the running extreme of the scan
// forwards. Four running extremes at once and no branch on the prices. The comparisons pass a "no value"
// over; a sum of every record read does not: false when one was read.
[[gnu::always_inline]] inline bool BlockHighLow(const double* H, const double* L, double* HH, double* LL, int n,
                                                int first, int count, int shift)
{
    auto hi = [](double a, double b) { return a < b ? b : a; };
    auto lo = [](double a, double b) { return b < a ? b : a; };
    const int from = std::max(first, n - 1);
    if (from >= count)
        return true;
    constexpr double Inf = std::numeric_limits<double>::infinity();
    static thread_local std::vector<double> buffer;
    buffer.resize(4 * static_cast<std::size_t>(n + 1));
    double *rh = buffer.data(), *rl = rh + n + 1, *nh = rl + n + 1, *nl = nh + n + 1;
    rh[n] = nh[n] = -Inf; // the window that is one whole block takes nothing from the block before
    rl[n] = nl[n] = Inf;
    const int base = (from - n + 1) / n * n; // the block of the first window's first record; it is whole
    double probe = 0;
    double e = -Inf, f = Inf;
    for (int j = n - 1; j >= 0; --j) {
        rh[j] = e = hi(e, H[base + j]);
        rl[j] = f = lo(f, L[base + j]);
        probe += H[base + j] - L[base + j];
    }
    if (base + n - 1 >= from) {
        HH[base + n - 1 - shift] = rh[0];
        LL[base + n - 1 - shift] = rl[0];
    }
    // A whole block; only the first may start before `from`, the rest write each of their records.
    auto block = [&](int b, auto checked) __attribute__((always_inline)) {
        const double *h = H + b, *l = L + b;
        double *oh = HH + b - shift, *ol = LL + b - shift;
        double a = -Inf, c = Inf;
        e = -Inf;
        f = Inf;
#pragma GCC unroll 4
        for (int k = 0, j = n - 1; k < n; ++k, --j) {
            a = hi(a, h[k]);
            c = lo(c, l[k]);
            probe += h[k] - l[k];
            nh[j] = e = hi(e, h[j]);
            nl[j] = f = lo(f, l[j]);
            if (!decltype(checked)::value || b + k >= from) {
                oh[k] = hi(rh[k + 1], a);
                ol[k] = lo(rl[k + 1], c);
            }
        }
        std::swap(rh, nh);
        std::swap(rl, nl);
    };
    for (int b = base + n; b < count; b += n) {
        if (b + n <= count) {
            if (b < from)
                block(b, std::true_type());
            else
                block(b, std::false_type());
        } else {
            const double *h = H + b, *l = L + b;
            double a = -Inf, c = Inf;
            for (int k = 0; k < count - b; ++k) {
                a = hi(a, h[k]);
                c = lo(c, l[k]);
                probe += h[k] - l[k];
                if (b + k >= from) {
                    HH[b + k - shift] = hi(rh[k + 1], a);
                    LL[b + k - shift] = lo(rl[k + 1], c);
                }
            }
        }
    }
    return HasValue(probe);
}

// out[k] = pick(x[k .. k + n - 1]) for k < len: the picks of pairs, then of pairs of pairs, up to the
// largest power of two p <= n, and each window is the pick of two of those that cover it. Every step is
// one pass on whole vectors with no chain from one record to the next, which beats the blocks' chains
// for short windows.
template <class Pick>
[[gnu::always_inline]] inline void DoublingPick(const double* x, double* out, int len, int n, double* a, double* b,
                                                Pick pick)
{
    const double* src = x;
    int span = 1;
    for (; 2 * span <= n; span *= 2) {
        const int size = len + n - 2 * span; // records of the next level
        for (int j = 0; j < size; ++j)
            a[j] = pick(src[j], src[j + span]);
        src = a;
        std::swap(a, b);
    }
    for (int k = 0; k < len; ++k)
        out[k] = pick(src[k], src[k + n - span]);
}

// Windows up to this long take the doubling.
constexpr int DoublingWindow = 10;

} // namespace

[[gnu::target_clones("avx2", "default")]] bool RollingHighLow(const double* high, const double* low, double* hh,
                                                            double* ll, int n, int len)
{
    if (n > DoublingWindow)
        return BlockHighLow(high, low, hh, ll, n, n - 1, len + n - 1, n - 1);
    // The picks pass a "no value" over: the bits tell one (see NoGaps).
    std::uint64_t carry = 0;
    for (int k = 0; k < len + n - 1; ++k)
        carry |= ((std::bit_cast<std::uint64_t>(high[k]) & 0x7fffffffffffffffULL) + 0x000fffffffffffffULL) |
                 ((std::bit_cast<std::uint64_t>(low[k]) & 0x7fffffffffffffffULL) + 0x000fffffffffffffULL);
    if (carry >> 63)
        return false;
    auto hi = [](double a, double b) { return a < b ? b : a; };
    auto lo = [](double a, double b) { return b < a ? b : a; };
    constexpr int Stretch = 256;
    double a[Stretch + DoublingWindow], b[Stretch + DoublingWindow];
    for (int k = 0; k < len; k += Stretch) {
        const int part = std::min(Stretch, len - k);
        DoublingPick(high + k, hh + k, part, n, a, b, hi);
        DoublingPick(low + k, ll + k, part, n, a, b, lo);
    }
    return true;
}

void RollingHighLow(const V& high, const V& low, V& hh, V& ll, int n, int from, int to)
{
    const int count = Until(high, to);
    if (from >= count)
        return;
    int i = from;
    for (; i < count && i < n - 1; ++i)
        At(hh, i) = At(ll, i) = NoValue;
    if (i < count && !BlockHighLow(high.data(), low.data(), hh.data(), ll.data(), n, i, count, 0)) {
        // The queues count the records without value.
        QueueExtreme(high, hh, n, from, true);
        QueueExtreme(low, ll, n, from, false);
    }
}

// The high and the negated low side by side in one register: one comparison and one choice serve both,
// and a record number is held as a double (exact far beyond any series) so that it is chosen the same way.
using TPair = double __attribute__((vector_size(16)));

// The higher of each side: one instruction where the processor has one, so that the running extreme
// waits on nothing else.
inline TPair Higher(TPair a, TPair b)
{
#if defined(__SSE2__)
    return _mm_max_pd(a, b);
#else
    return a < b ? b : a;
#endif
}

namespace {

// With `difference`, sinceLow receives sinceHigh less sinceLow and sinceHigh is only room for the steps
// with "no value": the Aroon oscillator then passes over the bars once.
template <bool Difference>
[[gnu::always_inline]] inline void BarsSinceHighLowOf(const V& high, const V& low, V& sinceHigh, V& sinceLow, int n, int from, double top,
                        double scale)
{
    const int count = static_cast<int>(high.size()), w = n + 1;
    if (from >= count)
        return;
    int i = from;
    for (; i < count && i < w - 1; ++i)
        At(sinceHigh, i) = At(sinceLow, i) = NoValue;
    if (i >= count)
        return;
    // The blocks of RollingHighLow with the record of each extreme: the latest on ties, so a later
    // record takes over an equal value going forwards and an earlier one only a better value going
    // backwards.
    constexpr double Inf = std::numeric_limits<double>::infinity();
    static thread_local std::vector<TPair> buffer;
    buffer.resize(4 * static_cast<std::size_t>(w + 1));
    TPair *rv = buffer.data(), *ri = rv + w + 1, *nv = ri + w + 1, *ni = nv + w + 1;
    rv[w] = nv[w] = TPair{-Inf, -Inf};
    ri[w] = ni[w] = TPair{0, 0};
    const double *H = high.data(), *L = low.data();
    double *SH = sinceHigh.data(), *SL = sinceLow.data();
    auto pair = [&](int k) { return TPair{H[k], -L[k]}; };
    // The comparisons pass a "no value" over; a sum of every record read does not, so the single-extreme
    // steps take over when it has none.
    TPair probe = {0, 0};
    auto backwards = [&](int b, TPair* value, TPair* record) {
        TPair e = {-Inf, -Inf}, ei = {0, 0};
        for (int j = w - 1; j >= 0; --j) {
            const TPair x = pair(b + j), at = {double(b + j), double(b + j)};
            probe += x;
            ei = x > e ? at : ei;
            e = Higher(e, x);
            value[j] = e;
            record[j] = ei;
        }
    };
    const int base = (i - w + 1) / w * w;
    backwards(base, rv, ri);
    auto write = [&](int k, double r, TPair best) {
        const TPair v = top - scale * (TPair{r, r} - best);
        const double up = v[0], down = v[1];
        if constexpr (Difference) {
            SL[k] = up - down;
        } else {
            SH[k] = up;
            SL[k] = down;
        }
    };
    if (base + w - 1 >= from)
        write(base + w - 1, base + w - 1, ri[0]);
    for (int b = base + w; b < count; b += w) {
        TPair a = {-Inf, -Inf}, ai = {0, 0};
        auto forwards = [&](int k) {
            const double r = b + k;
            const TPair x = pair(b + k), at = {r, r};
            probe += x;
            ai = x >= a ? at : ai;
            a = Higher(a, x);
            // The window: the block before from k + 1 on, unless this block's part is as good.
            const TPair best = a >= rv[k + 1] ? ai : ri[k + 1];
            if (b + k >= from)
                write(b + k, r, best);
        };
        if (b + w <= count) {
            // The scan forwards and the next block's scan backwards in one loop: two independent chains
            // of comparisons that the processor runs side by side.
            TPair e = {-Inf, -Inf}, ei = {0, 0};
            for (int k = 0, j = w - 1; k < w; ++k, --j) {
                forwards(k);
                const TPair y = pair(b + j), at = {double(b + j), double(b + j)};
                ei = y > e ? at : ei;
                e = Higher(e, y);
                nv[j] = e;
                ni[j] = ei;
            }
        } else {
            for (int k = 0; k < count - b; ++k)
                forwards(k);
        }
        std::swap(rv, nv);
        std::swap(ri, ni);
    }
    if (!HasValue(probe[0] + probe[1])) {
        BarsSinceMax(high, sinceHigh, n, from);
        BarsSinceMin(low, sinceLow, n, from);
        for (int k = from; k < count; ++k) {
            SH[k] = top - scale * SH[k];
            SL[k] = top - scale * SL[k];
            if constexpr (Difference)
                SL[k] = SH[k] - SL[k];
        }
    }
}

} // namespace

[[gnu::target_clones("avx2", "default")]] void BarsSinceHighLow(const V& high, const V& low, V& sinceHigh,
                                                              V& sinceLow, int n, int from, double top, double scale)
{
    BarsSinceHighLowOf<false>(high, low, sinceHigh, sinceLow, n, from, top, scale);
}

[[gnu::target_clones("avx2", "default")]] void BarsSinceHighLowDifference(const V& high, const V& low, V& room,
                                                                        V& dst, int n, int from, double top,
                                                                        double scale)
{
    BarsSinceHighLowOf<true>(high, low, room, dst, n, from, top, scale);
}

void BarsSinceMax(const V& src, V& dst, int n, int from)
{
    ForEachExtreme(src, n + 1, from, true, [&](int i, int best) { At(dst, i) = best < 0 ? NoValue : i - best; });
}

void BarsSinceMin(const V& src, V& dst, int n, int from)
{
    ForEachExtreme(src, n + 1, from, false, [&](int i, int best) { At(dst, i) = best < 0 ? NoValue : i - best; });
}

[[gnu::target_clones("avx2", "default")]] void Deviation(const V& src, const V& mean, V& dst, int n, int from, int to)
{
    const int count = Until(src, to);
    const int start = WindowStart(n, from);
    const int lead = FirstValued(src, start, count);
    bool plain = true;
    {
        // Running totals of the values and of their squares over stretches of 1024 records, about the first
        // value of the stretch's first window so that they keep their digits: a window's sums are the
        // differences of two totals, and every record is then computed on its own, on whole vectors.
        const int i0 = NoValuesUntil(dst, from, lead + n - 1, count);
        const double *x = src.data(), *mv = mean.data();
        double* out = dst.data();
        static thread_local std::vector<double> totals;
        for (int chunk = i0; chunk < count; chunk += Reanchor) {
            const int end = std::min(chunk + Reanchor, count), base = chunk - n;
            totals.resize(2 * static_cast<std::size_t>(end - base));
            double *p = totals.data(), *p2 = p + (end - base);
            const double c = x[chunk - n + 1];
            // In registers, two records a step: the chain of dependent additions moves once per two.
            double s = 0, s2 = 0;
            p[0] = p2[0] = 0;
            int j = base + 1;
            for (; j + 1 < end; j += 2) {
                const double y = x[j] - c, y1 = x[j + 1] - c;
                p[j - base] = s + y;
                p2[j - base] = s2 + y * y;
                p[j + 1 - base] = s += y + y1;
                p2[j + 1 - base] = s2 += y * y + y1 * y1;
            }
            if (j < end) {
                const double y = x[j] - c;
                p[j - base] = s += y;
                p2[j - base] = s2 += y * y;
            }
            for (int i = chunk; i < end; ++i) {
                const int e = i - base;
                const double sum = p[e] - p[e - n], squares = p2[e] - p2[e - n];
                const double m = mv[i], d = m - c;
                const double q = squares - 2 * d * sum + n * d * d;
                const bool none = (q <= 0) | (std::fabs(q) <= 1e-12 * std::fabs(squares + n * d * d));
                out[i] = none ? 0 : std::sqrt(q / n); // a mean without value gives none by itself
            }
            if (!HasValue(s)) { // a "no value" came in: the totals carry it to the stretch's end
                plain = false;
                break;
            }
        }
    }
    if (plain)
        return;
    TWindowSums w;
    for (int i = start; i < count; ++i) {
        if (i - n >= start)
            w.Remove(At(src, i - n));
        w.Add(At(src, i));
        if (i < from)
            continue;
        const double m = At(mean, i);
        At(dst, i) = w.Complete(n, i - start + 1) && i >= n - 1 && HasValue(m) ? std::sqrt(w.SquaresAbout(m, n) / n)
                                                                             : NoValue;
    }
}

void RateOfChange(const V& src, V& dst, int n, int from)
{
    const int count = static_cast<int>(src.size());
    for (int i = from; i < count; ++i) {
        const double old = i >= n ? At(src, i - n) : NoValue;
        const double x = At(src, i);
        At(dst, i) = HasValue(old) && HasValue(x) && old != 0 ? 100 * (x - old) / old : NoValue;
    }
}
