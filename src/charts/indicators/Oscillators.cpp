// Oscillators: momentum, relative strength, stochastics and the differences of moving averages.
#include "charts/indicators/IndicatorMath.h"

#include <algorithm>

namespace {

// Change of the series from the bar before; none at the first bar.
inline double Change(const V& s, int i)
{
    return i > 0 ? At(s, i) - At(s, i - 1) : NoValue;
}

// 100 * (x - low) / (high - low): where x stands in the range; none for an empty range.
inline double PercentOfRange(double x, double high, double low)
{
    const double range = high - low;
    return NearZero(range, high) || !HasValue(range) ? NoValue : 100 * (x - low) / range;
}

// Williams' original form, 0 at the top of the range and 100 at its bottom, so that the levels 20 and 80
// mark overbought and oversold.
void WilliamsR(TCalc& c)
{
    const int n = c.Int(2), from = c.From();
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &close = c.Bar(1, "close");
    V &hh = c.Work(0), &ll = c.Work(1), &out = c.Line(0);
    RollingHighLow(high, low, hh, ll, n, from);
    for (int i = from; i < c.Count(); ++i) {
        const double p = PercentOfRange(At(close, i), At(hh, i), At(ll, i));
        At(out, i) = HasValue(p) ? 100 - p : NoValue;
    }
}

void UltimateOscillator(TCalc& c)
{
    const int from = c.From();
    const int cycles[3] = {c.Int(2), c.Int(3), c.Int(4)};
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &close = c.Bar(1, "close");
    V &bp = c.Work(0), &tr = c.Work(1), &out = c.Line(0);
    for (int i = from; i < c.Count(); ++i) {
        const double prev = i > 0 ? At(close, i - 1) : NoValue;
        const double trueLow = std::min(At(low, i), prev), trueHigh = std::max(At(high, i), prev);
        const bool ok = HasValue(prev) && HasValue(At(low, i)) && HasValue(At(high, i)) && HasValue(At(close, i));
        At(bp, i) = ok ? At(close, i) - trueLow : NoValue;
        At(tr, i) = ok ? trueHigh - trueLow : NoValue;
    }
    const V* sums[6];
    for (int k = 0; k < 3; ++k) {
        RollingSum(bp, c.Work(2 + 2 * k), cycles[k], from);
        RollingSum(tr, c.Work(3 + 2 * k), cycles[k], from);
        sums[2 * k] = &c.Work(2 + 2 * k);
        sums[2 * k + 1] = &c.Work(3 + 2 * k);
    }
    for (int i = from; i < c.Count(); ++i) {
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
void Trix(TCalc& c)
{
    const int n = c.Int(2), from = c.From();
    V &e1 = c.Work(0), &e2 = c.Work(1), &e3 = c.Work(2), &out = c.Line(0);
    Ema(c.Series(1), e1, n, from);
    Ema(e1, e2, n, from);
    Ema(e2, e3, n, from);
    for (int i = from; i < c.Count(); ++i) {
        const double prev = i > 0 ? At(e3, i - 1) : NoValue;
        At(out, i) = HasValue(prev) && prev != 0 ? 100 * (At(e3, i) - prev) / prev : NoValue;
    }
}

// Widner's rainbow: Levels recursive two-bar averages of the chosen type; the oscillator is how far the
// source stands from their mean, in percent of the source's range over the last Levels bars.
void RainbowOscillator(TCalc& c)
{
    const int levels = std::clamp(c.Int(2), 1, 50), type = c.Int(3, 0), from = c.From();
    const V& src = c.Series(1);
    std::vector<const V*> mas;
    for (int k = 0; k < levels; ++k) {
        MovingAverage(type, k == 0 ? src : c.Work(k - 1), c.Work(k), 2, from, c.Work(levels + 2 + k));
        mas.push_back(&c.Work(k));
    }
    V &hh = c.Work(levels), &ll = c.Work(levels + 1), &out = c.Line(0);
    RollingHighLow(src, src, hh, ll, levels, from);
    V& sum = c.Work(2 * levels + 2);
    for (int i = from; i < c.Count(); ++i)
        At(sum, i) = 0;
    for (const V* ma : mas)
        for (int i = from; i < c.Count(); ++i)
            At(sum, i) += At(*ma, i);
    for (int i = from; i < c.Count(); ++i) {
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
    const int from = c.From();
    const V& close = c.Bar(1, "close");
    V &longEma = c.Work(0), &shortEma = c.Work(1), &macd = c.Line(0), &signal = c.Line(1);
    Ema(close, longEma, c.Int(2), from);
    Ema(close, shortEma, c.Int(3), from);
    for (int i = from; i < c.Count(); ++i)
        At(macd, i) = At(shortEma, i) - At(longEma, i);
    Ema(macd, signal, c.Int(4), from);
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
        At(up, i) = HasValue(d) ? std::max(d, 0.0) : NoValue;
        At(down, i) = HasValue(d) ? std::max(-d, 0.0) : NoValue;
    }
    RollingSum(up, c.Work(upWork), n, from);
    RollingSum(down, c.Work(downWork), n, from);
}

void ChandeMomentum(TCalc& c)
{
    const V& src = c.Series(1);
    RisesAndFalls(c, src, c.Int(2), 2, 3, 0);
    V &up = c.Work(2), &down = c.Work(3), &out = c.Line(0);
    for (int i = c.From(); i < c.Count(); ++i) {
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
    const int n = c.Int(2), from = c.From();
    const V& src = c.Series(1);
    V &up = c.Work(0), &down = c.Work(1), &avgUp = c.Work(2), &avgDown = c.Work(3), &out = c.Line(0);
    for (int i = from; i < c.Count(); ++i) {
        const double d = Change(src, i);
        At(up, i) = HasValue(d) ? std::max(d, 0.0) : NoValue;
        At(down, i) = HasValue(d) ? std::max(-d, 0.0) : NoValue;
    }
    Wilder(up, avgUp, n, from);
    Wilder(down, avgDown, n, from);
    for (int i = from; i < c.Count(); ++i) {
        const double u = At(avgUp, i), d = At(avgDown, i);
        if (!HasValue(u) || !HasValue(d) || (u == 0 && d == 0))
            At(out, i) = NoValue;
        else
            At(out, i) = 100 * u / (u + d);
    }
}

// %K is the close's place in the range of %K Periods bars, smoothed over %K Smooth; %D (the main line)
// averages %K over %D Periods; both averages of the chosen type.
void Stochastic(TCalc& c)
{
    const int from = c.From(), type = MaTypeFromText(c.Str(5));
    V &hh = c.Work(0), &ll = c.Work(1), &raw = c.Work(2), &d = c.Line(0), &k = c.Line(1);
    RollingHighLow(c.Bar(1, "high"), c.Bar(1, "low"), hh, ll, c.Int(2), from);
    const V& close = c.Bar(1, "close");
    for (int i = from; i < c.Count(); ++i)
        At(raw, i) = PercentOfRange(At(close, i), At(hh, i), At(ll, i));
    MovingAverage(type, raw, k, c.Int(3), from, c.Work(3));
    MovingAverage(type, k, d, c.Int(4), from, c.Work(4));
}

// Blau's: the close's distance from the middle of the %K Periods range, averaged twice (%K Smooth, then
// %K Dbl Smooth, of the MA Type), over half the range averaged the same way, in percent: the " %K" line.
// The main line averages it over %D Periods with the %D MA Type.
void StochasticMomentum(TCalc& c)
{
    const int from = c.From(), q = c.Int(2), r = c.Int(3), s = c.Int(4);
    const int type = MaTypeFromText(c.Str(6)), dType = MaTypeFromText(c.Str(7));
    V &hh = c.Work(0), &ll = c.Work(1), &dist = c.Work(2), &range = c.Work(3);
    RollingHighLow(c.Bar(1, "high"), c.Bar(1, "low"), hh, ll, q, from);
    const V& close = c.Bar(1, "close");
    for (int i = from; i < c.Count(); ++i) {
        At(dist, i) = At(close, i) - (At(hh, i) + At(ll, i)) / 2;
        At(range, i) = At(hh, i) - At(ll, i);
    }
    V &dist1 = c.Work(4), &dist2 = c.Work(5), &range1 = c.Work(6), &range2 = c.Work(7);
    MovingAverage(type, dist, dist1, r, from, c.Work(8));
    MovingAverage(type, dist1, dist2, s, from, c.Work(9));
    MovingAverage(type, range, range1, r, from, c.Work(10));
    MovingAverage(type, range1, range2, s, from, c.Work(11));
    V &smi = c.Line(1), &signal = c.Line(0);
    for (int i = from; i < c.Count(); ++i) {
        const double half = At(range2, i) / 2;
        At(smi, i) = HasValue(half) && !NearZero(half, At(hh, i)) ? 100 * At(dist2, i) / half : NoValue;
    }
    MovingAverage(dType, smi, signal, c.Int(5), from, c.Work(12));
}

// Lambert's: the typical price's distance from its average over 0.015 times their mean deviation.
// The mean deviation is summed over the window at each bar: O(n) a bar for a window of n.
void CommodityChannelIndex(TCalc& c)
{
    const int n = c.Int(2), from = c.From();
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &close = c.Bar(1, "close");
    V &tp = c.Work(0), &ma = c.Work(1), &out = c.Line(0);
    for (int i = from; i < c.Count(); ++i)
        At(tp, i) = (At(high, i) + At(low, i) + At(close, i)) / 3;
    Sma(tp, ma, n, from);
    for (int i = from; i < c.Count(); ++i) {
        const double m = At(ma, i);
        if (!HasValue(m)) {
            At(out, i) = NoValue;
            continue;
        }
        double dev = 0;
        for (int j = i - n + 1; j <= i; ++j)
            dev += std::fabs(At(tp, j) - m);
        dev /= n;
        At(out, i) = NearZero(dev, m) ? NoValue : (At(tp, i) - m) / (0.015 * dev);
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
