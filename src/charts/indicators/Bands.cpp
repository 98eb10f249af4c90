// Bands around the prices, the standard deviation, and the fractal indicators.
#include "charts/indicators/IndicatorMath.h"

#include <algorithm>
#include <vector>

namespace {

// The simple average and the population deviation about it over the window of n records ending at each
// record of [from, to) (from >= n - 1), into mean and dev: running totals of the values and of
// their squares over stretches of 1024 records, about the first value of the stretch's first window, two
// records a step; a window's sums are differences of two totals, every record on its own on whole
// vectors. False, with nothing promised, when a record in reach has no value.
[[gnu::always_inline]] inline bool SimpleMeanAndDeviation(const double* x, int n, int from, int to,
                                                          double* __restrict mean, double* __restrict dev)
{
    static thread_local std::vector<double> totals;
    const double inv = 1.0 / n;
    for (int chunk = from; chunk < to; chunk += 1024) {
        const int end = std::min(chunk + 1024, to), base = chunk - n, len = end - base;
        totals.resize(2 * static_cast<std::size_t>(len));
        double *p = totals.data(), *p2 = p + len;
        const double c = x[chunk - n + 1];
        double s = 0, s2 = 0;
        p[0] = p2[0] = 0;
        int j = 1;
        for (; j + 1 < len; j += 2) {
            const double y = x[base + j] - c, y1 = x[base + j + 1] - c;
            p[j] = s + y;
            p2[j] = s2 + y * y;
            p[j + 1] = s += y + y1;
            p2[j + 1] = s2 += y * y + y1 * y1;
        }
        if (j < len) {
            const double y = x[base + j] - c;
            p[j] = s += y;
            p2[j] = s2 += y * y;
        }
        if (!HasValue(s + s2))
            return false;
        for (int i = chunk; i < end; ++i) {
            const int e = i - base;
            const double sum = p[e] - p[e - n], squares = p2[e] - p2[e - n];
            const double m = c + sum * inv, d = m - c;
            const double q = squares - 2 * d * sum + n * d * d;
            const bool none = (q <= 0) | (std::fabs(q) <= 1e-12 * std::fabs(squares + n * d * d));
            mean[i] = m;
            dev[i] = none ? 0 : std::sqrt(q / n);
        }
    }
    return true;
}

// The deviation of the source about its moving average of the chosen type, in multiples of Standard Dev.
[[gnu::target_clones("avx2", "default")]] void StandardDeviation(TCalc& c)
{
    const int n = c.Int(2), from = c.From();
    const double k = c.Int(3, 0);
    const V& src = c.Series(1);
    V &ma = c.Work(0), &out = c.Line(0);
    const int type = MaTypeFromText(c.Str(4));
    // A simple average only reaches back its window, so the stages can go stretch by stretch.
    const int step = type == maSimple ? StageStretch : std::max(1, c.Count() - from);
    double* o = out.data();
    for (int first = from; first < c.Count(); first += step) {
        const int to = std::min(c.Count(), first + step);
        // A simple average with its deviation in one pass; the stages where a value is missing in reach.
        if (type == maSimple && first >= n - 1 && SimpleMeanAndDeviation(src.data(), n, first, to, ma.data(), o)) {
            for (int i = first; i < to; ++i)
                o[i] *= k;
            continue;
        }
        if (type == maSimple)
            Sma(src, ma, n, first, to);
        else
            MovingAverage(type, src, ma, n, first, c.Work(1));
        Deviation(src, ma, out, n, first, to);
        for (int i = first; i < to; ++i)
            At(out, i) *= k;
    }
}

// The average of the chosen type, and Standard Dev population deviations about it above and below.
[[gnu::target_clones("avx2", "default")]] void BollingerBands(TCalc& c)
{
    const int n = c.Int(2), from = c.From();
    const double k = c.Int(3, 0);
    const V& src = c.Series(1);
    V &top = c.Line(0), &middle = c.Line(1), &bottom = c.Line(2), &dev = c.Work(0);
    const int type = c.Int(4, 0);
    // A simple average only reaches back its window, so the stages can go stretch by stretch.
    const int step = type == maSimple ? StageStretch : std::max(1, c.Count() - from);
    double *t = top.data(), *m = middle.data(), *b = bottom.data();
    for (int first = from; first < c.Count(); first += step) {
        const int to = std::min(c.Count(), first + step);
        // A simple average with its deviation in one pass; the stages where a value is missing in reach.
        if (type == maSimple && first >= n - 1 && SimpleMeanAndDeviation(src.data(), n, first, to, m, dev.data())) {
            const double* d = dev.data();
            for (int i = first; i < to; ++i) {
                t[i] = m[i] + k * d[i];
                b[i] = m[i] - k * d[i];
            }
            continue;
        }
        if (type == maSimple)
            Sma(src, middle, n, first, to);
        else
            MovingAverage(type, src, middle, n, first, c.Work(1));
        Deviation(src, middle, dev, n, first, to);
        for (int i = first; i < to; ++i) {
            At(top, i) = At(middle, i) + k * At(dev, i);
            At(bottom, i) = At(middle, i) - k * At(dev, i);
        }
    }
}

// Fractals of half-width w = Periods / 2 (at least 1): a bar whose high is above every high of the w bars
// before and the w bars after it (a low below every low likewise), known w bars after it.
// For each bar of [first, to): f[i - first] = +1 when it makes a high fractal known, -1 a low one, 0 for
// none or both.
[[gnu::target_clones("avx2", "default")]] void FindFractals(TCalc& c, double* f, int first, int to)
{
    const int w = std::max(1, c.Int(2) / 2);
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low");
    int i = first;
    for (; i < to && i < 2 * w; ++i)
        f[i - first] = 0;
    if (i >= to)
        return;
    // The highs and lows of the windows of w bars ending at i - w - 1 and on: in a buffer of the stretch
    // when no bar in reach lacks a price, else in work series, where the queues count the gaps.
    const int off = i - w - 1, len = to - off;
    const double *HH, *LL;
    static thread_local V buffer;
    buffer.resize(2 * static_cast<std::size_t>(len));
    if (RollingHighLow(high.data() + off - w + 1, low.data() + off - w + 1, buffer.data(), buffer.data() + len, w, len)) {
        HH = buffer.data();
        LL = buffer.data() + len;
    } else {
        V &hh = c.Work(0), &ll = c.Work(1);
        RollingHighLow(high, low, hh, ll, w, off, to);
        HH = hh.data() + off;
        LL = ll.data() + off;
    }
    // Plain choices over raw records, so that the loop runs on whole vectors.
    const double *H = high.data(), *L = low.data();
    for (; i < to; ++i) {
        const int j = i - w, e = i - off;
        // Above both neighbouring stretches: above the higher of their highs (none when either has none:
        // adding 0 times their sum keeps a "no value" from either and changes nothing else).
        const double higher = std::max(HH[e - w - 1], HH[e]) + 0 * (HH[e - w - 1] + HH[e]);
        const double lower = std::min(LL[e - w - 1], LL[e]) + 0 * (LL[e - w - 1] + LL[e]);
        const double up = H[j] > higher ? 1.0 : 0.0, down = L[j] < lower ? 1.0 : 0.0;
        f[i - first] = up - down;
    }
}

// The fractals of a stretch, in a buffer of their own.
double* FractalsBuffer()
{
    static thread_local V buffer(StageStretch);
    return buffer.data();
}

// The high of the latest known high fractal (" High") and the low of the latest low fractal (main line).
[[gnu::target_clones("avx2", "default")]] void FractalChaosBands(TCalc& c)
{
    V &low = c.Line(0), &high = c.Line(1);
    const int w = std::max(1, c.Int(2) / 2);
    const V &barHigh = c.Bar(1, "high"), &barLow = c.Bar(1, "low");
    double up = c.From() > 0 ? At(high, c.From() - 1) : NoValue, down = c.From() > 0 ? At(low, c.From() - 1) : NoValue;
    double* F = FractalsBuffer();
    // Stretch by stretch, so that each stage reads what the one before has just written from the cache.
    for (int first = c.From(); first < c.Count(); first += StageStretch) {
        const int to = std::min(c.Count(), first + StageStretch);
        FindFractals(c, F, first, to);
        // No fractal is known before bar w.
        int i = first;
        for (; i < to && i < w; ++i) {
            At(high, i) = up;
            At(low, i) = down;
        }
        const double *BH = barHigh.data(), *BL = barLow.data();
        double *HI = high.data(), *LO = low.data();
        // Both lines side by side in one register: one comparison and one choice a bar serve both.
        using TPair = double __attribute__((vector_size(16)));
        TPair last = {up, down};
        for (; i < to; ++i) {
            const double f = F[i - first];
            last = TPair{f, -f} > TPair{0, 0} ? TPair{BH[i - w], BL[i - w]} : last;
            HI[i] = last[0];
            LO[i] = last[1];
        }
        up = last[0];
        down = last[1];
    }
}

// +1 from a high fractal until the next low one, -1 from a low fractal until the next high one; 0 before
// the first.
void FractalChaosOscillator(TCalc& c)
{
    V& out = c.Line(0);
    double last = c.From() > 0 ? At(out, c.From() - 1) : 0;
    double* F = FractalsBuffer();
    // Stretch by stretch, so that each stage reads what the one before has just written from the cache.
    for (int first = c.From(); first < c.Count(); first += StageStretch) {
        const int to = std::min(c.Count(), first + StageStretch);
        FindFractals(c, F, first, to);
        for (int i = first; i < to; ++i)
            At(out, i) = last = PickDiffers(F[i - first], 0, F[i - first], last);
    }
}

// The highest high (" Top") and lowest low (" Bottom") of Periods bars, and their middle (the base line).
[[gnu::target_clones("avx2", "default")]] void HighLowBands(TCalc& c)
{
    const int n = c.Int(2), from = c.From();
    V &base = c.Line(0), &top = c.Line(1), &bottom = c.Line(2);
    RollingHighLow(c.Bar(1, "high"), c.Bar(1, "low"), top, bottom, n, from);
    for (int i = from; i < c.Count(); ++i)
        At(base, i) = (At(top, i) + At(bottom, i)) / 2;
}

// The average of the chosen type shifted up (" Top") and down (main line) by Shift percent of itself.
void MovingAverageEnvelope(TCalc& c)
{
    const int from = c.From();
    const double shift = c.Dbl(4) / 100;
    V &ma = c.Work(0), &top = c.Line(0), &bottom = c.Line(1);
    MovingAverage(MaTypeFromText(c.Str(3)), c.Series(1), ma, c.Int(2), from, c.Work(1));
    for (int i = from; i < c.Count(); ++i) {
        At(top, i) = At(ma, i) * (1 + shift);
        At(bottom, i) = At(ma, i) * (1 - shift);
    }
}

const TIndicatorCalcRow Rows[] = {
    {38, StandardDeviation}, {42, BollingerBands},   {43, FractalChaosBands},
    {44, HighLowBands},      {45, MovingAverageEnvelope}, {58, FractalChaosOscillator},
};

} // namespace

std::span<const TIndicatorCalcRow> BandCalcs()
{
    return Rows;
}
