#pragma once
// The building blocks of the indicator computations. Each writes dst[i] for i >= from only and reads
// dst[from - 1] and the inputs before from as they are; each costs O(records written + window).
// A window that holds a "no value" has no value.
#include "charts/indicators/IndicatorCalc.h"

#include <algorithm>
#include <initializer_list>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>

// A function built in several versions (one per processor family) names them on every declaration for
// clang, and on its definition only for GCC.
#if defined(__clang__)
#define TL_DECLARE_CLONES(...) [[gnu::target_clones(__VA_ARGS__)]]
#else
#define TL_DECLARE_CLONES(...)
#endif
#endif

using V = TSeriesValues;

inline double At(const V& v, int i)
{
    return v[static_cast<std::size_t>(i)];
}
inline double& At(V& v, int i)
{
    return v[static_cast<std::size_t>(i)];
}

// True when the state of a recursive computation at the record before i has values: the plain loop can
// go on from there.
inline bool Ready(std::initializer_list<const V*> state, int i)
{
    if (i < 1)
        return false;
    for (const V* v : state)
        if (!HasValue(At(*v, i - 1)))
            return false;
    return true;
}

// Moving-average types as stored in a number: the ids of the moving-average indicators.
enum TMaType : int {
    maSimple = 0,
    maExponential = 1,
    maTimeSeries = 2,
    maTriangular = 3,
    maVariable = 4,
    maVidya = 5,
    maWilder = 6,
    maWeighted = 7,
};

struct TMaTypeRow
{
    const char* Text;
    int Value;
};
// The types a user chooses from, in list order.
std::span<const TMaTypeRow> MaTypeRows();
// The value of a type's text; a text not in the list gives Simple.
int MaTypeFromText(const AnsiString& text);

// Sums of one sliding window, shifted by its first value so that flat prices give exact zeros.
class TWindowSums
{
public:
    void Add(double x);
    void Remove(double x);
    bool Complete(int n, int filled) const { return filled >= n && Missing == 0; }
    double Sum(int n) const { return Shift * n + S; }
    double Mean(int n) const { return Shift + S / n; }
    // Sum of (x - m)^2 over the window; 0 when only rounding is left of it.
    double SquaresAbout(double m, int n) const;

private:
    double Shift = NoValue;
    double S = 0;
    double S2 = 0;
    int Missing = 0;
};

// Choices between two values by a comparison's mask instead of a jump: on prices that go up and down at
// random a jump is mispredicted every other bar, which costs more than the whole bar's arithmetic.
#if defined(__SSE2__)
namespace pick {
inline double Blend(__m128d mask, double a, double b)
{
    return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(mask, _mm_set_sd(a)), _mm_andnot_pd(mask, _mm_set_sd(b))));
}
} // namespace pick
// a where x > y, else b.
inline double PickAbove(double x, double y, double a, double b)
{
    return pick::Blend(_mm_cmpgt_sd(_mm_set_sd(x), _mm_set_sd(y)), a, b);
}
// a where x >= y, else b.
inline double PickAtLeast(double x, double y, double a, double b)
{
    return pick::Blend(_mm_cmpge_sd(_mm_set_sd(x), _mm_set_sd(y)), a, b);
}
// a where x != y (or either has no value), else b.
inline double PickDiffers(double x, double y, double a, double b)
{
    return pick::Blend(_mm_cmpneq_sd(_mm_set_sd(x), _mm_set_sd(y)), a, b);
}
// a where x has a value, else b.
inline double PickValued(double x, double a, double b)
{
    return pick::Blend(_mm_cmpord_sd(_mm_set_sd(x), _mm_set_sd(x)), a, b);
}
#else
inline double PickAbove(double x, double y, double a, double b)
{
    return x > y ? a : b;
}
inline double PickAtLeast(double x, double y, double a, double b)
{
    return x >= y ? a : b;
}
inline double PickDiffers(double x, double y, double a, double b)
{
    return x != y ? a : b;
}
inline double PickValued(double x, double a, double b)
{
    return x == x ? a : b;
}
#endif
// The larger and the smaller of two values in one instruction: std::max may become a jump.
inline double Max(double a, double b)
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(a), _mm_set_sd(b)));
#else
    return a > b ? a : b;
#endif
}
inline double Min(double a, double b)
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(a), _mm_set_sd(b)));
#else
    return a < b ? a : b;
#endif
}

// The value, or 0 for none.
inline double OrZero(double x)
{
    return PickValued(x, x, 0.0);
}

// Values that tell zero from what rounding leaves behind.
inline bool NearZero(double v, double scale)
{
    return std::fabs(v) <= 1e-12 * std::fabs(scale);
}

// True when no record of [start, count) is "no value": the plain loops then need no checks.
TL_DECLARE_CLONES("avx2", "default") bool NoGaps(const V& src, int start, int count);
// The first record of [start, count) with a value when every record after it has one too (count when
// none has); -1 when a "no value" follows a value.
int ValuedTail(const V& src, int start, int count);

// The end of a computation asked to stop at `to` (the whole series when to < 0).
inline int Until(const V& src, int to)
{
    const int size = static_cast<int>(src.size());
    return to < 0 || to > size ? size : to;
}

// Those with `to` write [from, to) only, so that a computation can hand the rest to a loop of its own.
void Sma(const V& src, V& dst, int n, int from, int to = -1);
// out[k] = the average of x[k .. k + n - 1] for k < len, none of the len + n - 1 values "no value"; the
// same of x2 into out2 in the same pass unless x2 is null.
TL_DECLARE_CLONES("avx2", "default") void WindowMeans(const double* x, double* out, const double* x2, double* out2, int n, int len);
// Exponential smoothing with factor alpha, seeded with the simple average of the first full window
// (and again after a "no value").
void Smooth(const V& src, V& dst, int n, double alpha, int from, int to = -1);
inline double EmaFactor(int n)
{
    return 2.0 / (n + 1);
}
inline void Ema(const V& src, V& dst, int n, int from, int to = -1)
{
    Smooth(src, dst, n, EmaFactor(n), from, to);
}
inline void Wilder(const V& src, V& dst, int n, int from, int to = -1)
{
    Smooth(src, dst, n, 1.0 / n, from, to);
}
void Wma(const V& src, V& dst, int n, int from);
void Tma(const V& src, V& dst, int n, int from, V& work);
TL_DECLARE_CLONES("avx2", "default") void Vma(const V& src, V& dst, int n, int from);
TL_DECLARE_CLONES("avx512f", "avx2", "default") void Vidya(const V& src, V& dst, int n, double r2Scale, int from);
TL_DECLARE_CLONES("avx2", "default") void TimeSeriesMa(const V& src, V& dst, int n, int from);
// Stretches of this many records for computations of several stages: each stage runs over one stretch
// while the stage before it has just written it, so that it reads from the cache and not from memory.
constexpr int StageStretch = 4096;

// Records from one buffer to the next for buffers of len records side by side: whole 4 KiB pages less
// 128 bytes, so that a load just ahead in one buffer is never held up by a store into another, as it is
// where their addresses agree in the last twelve bits.
inline int BufferStride(int len)
{
    return (len + 16 + 511) / 512 * 512 - 16;
}

// Any of the types above by its value; unknown values are Simple. TMA needs one work series.
void MovingAverage(int type, const V& src, V& dst, int n, int from, V& work);

void RollingSum(const V& src, V& dst, int n, int from, int to = -1);
// The highest of `high` and the lowest of `low` (the same series or two) over the window of n bars.
void RollingHighLow(const V& high, const V& low, V& hh, V& ll, int n, int from, int to = -1);
// The same over buffers: hh[k] and ll[k] for k < len, the highest of high[k .. k + n - 1] and the lowest
// of low[k .. k + n - 1]. False, with nothing promised, when one of the len + n - 1 bars has no value.
TL_DECLARE_CLONES("avx2", "default") bool RollingHighLow(const double* high, const double* low, double* hh, double* ll, int n, int len);
// Bars since the highest (lowest) value of the last n + 1 bars, the latest one on ties.
void BarsSinceMax(const V& src, V& dst, int n, int from);
void BarsSinceMin(const V& src, V& dst, int n, int from);
// Both at once: bars since the highest of `high` and since the lowest of `low`, each written as
// top - scale * bars (the bars themselves by default).
TL_DECLARE_CLONES("avx2", "default") void BarsSinceHighLow(const V& high, const V& low, V& sinceHigh, V& sinceLow, int n, int from, double top = 0,
                      double scale = -1);
// sinceHigh less sinceLow of the above into dst in one pass; `room` holds the steps over "no value".
TL_DECLARE_CLONES("avx2", "default") void BarsSinceHighLowDifference(const V& high, const V& low, V& room, V& dst, int n, int from, double top,
                                double scale);
// The population standard deviation of the window about mean[i].
TL_DECLARE_CLONES("avx2", "default") void Deviation(const V& src, const V& mean, V& dst, int n, int from, int to = -1);
// 100 * (src - src n bars ago) / src n bars ago.
void RateOfChange(const V& src, V& dst, int n, int from);

// Least squares over the window of n bars ending at each i >= from, x = 0 at the window's first bar:
// report(i, intercept, slope, r2), each NaN when it has no value (r2 of a flat window, everything of a
// window that is not full). Sliding sums keep it O(1) a record. True when the source has no gap after its
// first value, so that every report from the first full window on has an intercept and a slope.
template <class Report>
bool ForEachRegression(const V& src, int n, int from, Report report, int to = -1);

// The first record a window of n bars ending at from reaches.
inline int WindowStart(int n, int from)
{
    return from - n + 1 > 0 ? from - n + 1 : 0;
}

// Running totals of y, y^2 and position times y, y = x[base + j] - shift, for j in [1, len); index 0 holds
// zeros. Two records a step: each chain of dependent additions moves once per two.
[[gnu::always_inline]] inline void RegressionTotals(const double* x, int base, int len, double shift, double* p1,
                                                    double* p2, double* pt)
{
    double a1 = 0, a2 = 0, at = 0;
    p1[0] = p2[0] = pt[0] = 0;
    int j = 1;
    for (double dj = 1; j + 1 < len; j += 2, dj += 2) {
        const double y = x[base + j] - shift, y1 = x[base + j + 1] - shift;
        p1[j] = a1 + y;
        p2[j] = a2 + y * y;
        pt[j] = at + dj * y;
        p1[j + 1] = a1 += y + y1;
        p2[j + 1] = a2 += y * y + y1 * y1;
        pt[j + 1] = at += dj * y + (dj + 1) * y1;
    }
    if (j < len) {
        const double y = x[base + j] - shift;
        p1[j] = a1 + y;
        p2[j] = a2 + y * y;
        pt[j] = at + j * y;
    }
}

// Inlined into its callers, so that each caller's build for four-wide vectors covers it.
template <class Report>
[[gnu::always_inline]] inline bool ForEachRegression(const V& src, int n, int from, Report report, int to)
{
    const int count = Until(src, to);
    if (const int lead = ValuedTail(src, WindowStart(n, from), count); lead >= 0 && n >= 2) {
        // Every value present from lead on: running totals of y, y^2 and position times y over stretches of
        // 1024 records, about the first value of the stretch's first window so that they keep their digits.
        // A window's sums are differences of two totals (its x-weighted sum less its start times its plain
        // sum), so every record is then computed on its own, on whole vectors.
        const int first = std::max(from, lead + n - 1);
        for (int i = from; i < first && i < count; ++i)
            report(i, NoValue, NoValue, NoValue);
        const double sx = n * (n - 1) / 2.0;
        const double sxx = (n - 1.0) * n * (2.0 * n - 1) / 6.0;
        const double dx = n * sxx - sx * sx, invDx = 1 / dx, invN = 1.0 / n;
        const double* x = src.data();
        static thread_local std::vector<double> totals;
        for (int chunk = first; chunk < count; chunk += 1024) {
            const int end = std::min(chunk + 1024, count), base = chunk - n, len = end - base;
            totals.resize(3 * static_cast<std::size_t>(len));
            double *p1 = totals.data(), *p2 = p1 + len, *pt = p2 + len;
            const double shift = x[chunk - n + 1];
            RegressionTotals(x, base, len, shift, p1, p2, pt);
            for (int i = chunk; i < end; ++i) {
                const int e = i - base;
                const double s1 = p1[e] - p1[e - n], s2 = p2[e] - p2[e - n];
                const double sxy = (pt[e] - pt[e - n]) - (e - n + 1) * s1; // positions from the window's start
                const double num = n * sxy - sx * s1;
                const double slope = num * invDx;
                const double intercept = (s1 - slope * sx) * invN + shift;
                const double dy = n * s2 - s1 * s1;
                const double r2 = NearZero(dy, n * s2) ? NoValue : num * num / (dx * dy);
                report(i, intercept, slope, r2);
            }
        }
        return true;
    }
    const int start = WindowStart(n, from);
    const double sx = n * (n - 1) / 2.0;
    const double sxx = (n - 1.0) * n * (2.0 * n - 1) / 6.0;
    const double dx = n * sxx - sx * sx;
    double shift = NoValue, s1 = 0, s2 = 0, sxy = 0;
    int missing = 0;
    for (int i = start; i < count; ++i) {
        const int filled = i - start; // values in the window before adding i
        if (filled >= n) {
            const double old = src[static_cast<std::size_t>(i - n)];
            if (HasValue(old)) {
                s1 -= old - shift;
                s2 -= (old - shift) * (old - shift);
            } else {
                --missing;
            }
            sxy -= s1; // every remaining x moves down by one
        }
        const double x = src[static_cast<std::size_t>(i)];
        const int pos = filled >= n ? n - 1 : filled;
        if (HasValue(x)) {
            if (!HasValue(shift))
                shift = x;
            const double y = x - shift;
            s1 += y;
            s2 += y * y;
            sxy += pos * y;
        } else {
            ++missing;
        }
        if (i < from)
            continue;
        if (i - start + 1 < n || missing > 0 || n < 2) {
            report(i, NoValue, NoValue, NoValue);
            continue;
        }
        const double num = n * sxy - sx * s1;
        const double slope = num / dx;
        const double intercept = (s1 - slope * sx) / n + shift;
        const double dy = n * s2 - s1 * s1;
        const double r2 = NearZero(dy, n * s2) ? NoValue : num * num / (dx * dy);
        report(i, intercept, slope, r2);
    }
    return false;
}
