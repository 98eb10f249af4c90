// Bands around the prices, the standard deviation, and the fractal indicators.
#include "charts/indicators/IndicatorMath.h"

#include <algorithm>

namespace {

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
    for (int first = from; first < c.Count(); first += step) {
        const int to = std::min(c.Count(), first + step);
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
    for (int first = from; first < c.Count(); first += step) {
        const int to = std::min(c.Count(), first + step);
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
// For each bar: +1 when it makes a high fractal known, -1 a low one, 0 for none or both.
[[gnu::target_clones("avx2", "default")]] void FindFractals(TCalc& c, V& found, int from, int to)
{
    const int w = std::max(1, c.Int(2) / 2);
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low");
    V &hh = c.Work(0), &ll = c.Work(1);
    RollingHighLow(high, low, hh, ll, w, std::max(0, from - w - 1), to);
    int i = from;
    for (; i < to && i < 2 * w; ++i)
        At(found, i) = 0;
    // Plain choices over raw records, so that the loop runs on whole vectors.
    const double *H = high.data(), *L = low.data(), *HH = hh.data(), *LL = ll.data();
    double* f = found.data();
    for (; i < to; ++i) {
        const int j = i - w;
        // Above both neighbouring stretches: above the higher of their highs (none when either has none:
        // adding 0 times their sum keeps a "no value" from either and changes nothing else).
        const double higher = std::max(HH[j - 1], HH[i]) + 0 * (HH[j - 1] + HH[i]);
        const double lower = std::min(LL[j - 1], LL[i]) + 0 * (LL[j - 1] + LL[i]);
        const double up = H[j] > higher ? 1.0 : 0.0, down = L[j] < lower ? 1.0 : 0.0;
        f[i] = up - down;
    }
}

// The high of the latest known high fractal (" High") and the low of the latest low fractal (main line).
void FractalChaosBands(TCalc& c)
{
    V &found = c.Work(2), &low = c.Line(0), &high = c.Line(1);
    const int w = std::max(1, c.Int(2) / 2);
    const V &barHigh = c.Bar(1, "high"), &barLow = c.Bar(1, "low");
    double up = c.From() > 0 ? At(high, c.From() - 1) : NoValue, down = c.From() > 0 ? At(low, c.From() - 1) : NoValue;
    // Stretch by stretch, so that each stage reads what the one before has just written from the cache.
    for (int first = c.From(); first < c.Count(); first += StageStretch) {
        const int to = std::min(c.Count(), first + StageStretch);
        FindFractals(c, found, first, to);
        for (int i = first; i < to; ++i) {
            const double f = At(found, i);
            // The bar w back is read only where a fractal was found there, which is never before bar w.
            const int back = std::max(0, i - w);
            At(high, i) = up = PickAbove(f, 0, At(barHigh, back), up);
            At(low, i) = down = PickAbove(0, f, At(barLow, back), down);
        }
    }
}

// +1 from a high fractal until the next low one, -1 from a low fractal until the next high one; 0 before
// the first.
void FractalChaosOscillator(TCalc& c)
{
    V &found = c.Work(2), &out = c.Line(0);
    double last = c.From() > 0 ? At(out, c.From() - 1) : 0;
    // Stretch by stretch, so that each stage reads what the one before has just written from the cache.
    for (int first = c.From(); first < c.Count(); first += StageStretch) {
        const int to = std::min(c.Count(), first + StageStretch);
        FindFractals(c, found, first, to);
        for (int i = first; i < to; ++i)
            At(out, i) = last = PickDiffers(At(found, i), 0, At(found, i), last);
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
