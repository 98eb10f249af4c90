// Trend and volatility: Parabolic SAR, the directional movement system, Aroon, the vertical horizontal
// filter, Chaikin's volatility and the mass index.
#include "charts/indicators/IndicatorMath.h"

#include <algorithm>

namespace {

inline bool AllHave(double a, double b)
{
    return HasValue(a) && HasValue(b);
}

// Wilder's. The first stop stands at bar 1: long (stop at bar 0's low) unless bar 1's fall below bar 0's
// low exceeds its rise above bar 0's high. A gap without prices starts it again.
void ParabolicSar(TCalc& c)
{
    const double step = c.Dbl(2), maxAf = c.Dbl(3);
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low");
    V &trend = c.Work(0), &ep = c.Work(1), &af = c.Work(2), &out = c.Line(0);
    for (int i = c.From(); i < c.Count(); ++i) {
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
void DirectionalMovement(TCalc& c)
{
    const int n = c.Int(2), from = c.From();
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low"), &close = c.Bar(1, "close");
    V &plusDm = c.Work(0), &minusDm = c.Work(1), &tr = c.Work(2);
    for (int i = from; i < c.Count(); ++i) {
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
    V &sPlus = c.Work(3), &sMinus = c.Work(4), &sTr = c.Work(5), &dx = c.Work(6);
    Wilder(plusDm, sPlus, n, from);
    Wilder(minusDm, sMinus, n, from);
    Wilder(tr, sTr, n, from);
    V &adx = c.Line(0), &diPlus = c.Line(1), &diMinus = c.Line(2);
    for (int i = from; i < c.Count(); ++i) {
        const double t = At(sTr, i);
        const bool ok = HasValue(t) && !NearZero(t, At(close, i));
        At(diPlus, i) = ok ? 100 * At(sPlus, i) / t : NoValue;
        At(diMinus, i) = ok ? 100 * At(sMinus, i) / t : NoValue;
        const double sum = At(diPlus, i) + At(diMinus, i);
        At(dx, i) = HasValue(sum) && sum != 0 ? 100 * std::fabs(At(diPlus, i) - At(diMinus, i)) / sum : NoValue;
    }
    Wilder(dx, adx, n, from);
}

// Bars since the highest high and the lowest low of the last n + 1 bars (the latest on ties), as
// 100 * (n - bars) / n.
void AroonLines(TCalc& c, V& up, V& down)
{
    const int n = c.Int(2), from = c.From();
    V &sinceHigh = c.Work(0), &sinceLow = c.Work(1);
    BarsSinceMax(c.Bar(1, "high"), sinceHigh, n, from);
    BarsSinceMin(c.Bar(1, "low"), sinceLow, n, from);
    for (int i = from; i < c.Count(); ++i) {
        At(up, i) = 100.0 * (n - At(sinceHigh, i)) / n;
        At(down, i) = 100.0 * (n - At(sinceLow, i)) / n;
    }
}

void Aroon(TCalc& c)
{
    AroonLines(c, c.Line(0), c.Line(1));
}

void AroonOscillator(TCalc& c)
{
    V &up = c.Work(2), &down = c.Work(3), &out = c.Line(0);
    AroonLines(c, up, down);
    for (int i = c.From(); i < c.Count(); ++i)
        At(out, i) = At(up, i) - At(down, i);
}

// The range of the closes of n bars over the sum of their n absolute changes.
void VerticalHorizontalFilter(TCalc& c)
{
    const int n = c.Int(2), from = c.From();
    const V& src = c.Series(1);
    V &moves = c.Work(0), &path = c.Work(1), &hh = c.Work(2), &ll = c.Work(3), &out = c.Line(0);
    for (int i = from; i < c.Count(); ++i)
        At(moves, i) = i > 0 ? std::fabs(At(src, i) - At(src, i - 1)) : NoValue;
    RollingSum(moves, path, n, from);
    RollingHighLow(src, src, hh, ll, n, from);
    for (int i = from; i < c.Count(); ++i) {
        const double p = At(path, i);
        At(out, i) = HasValue(p) && !NearZero(p, At(src, i)) ? (At(hh, i) - At(ll, i)) / p : NoValue;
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
    const int from = c.From();
    const V &high = c.Bar(1, "high"), &low = c.Bar(1, "low");
    V &range = c.Work(0), &e1 = c.Work(1), &e2 = c.Work(2), &ratio = c.Work(3);
    for (int i = from; i < c.Count(); ++i)
        At(range, i) = At(high, i) - At(low, i);
    Ema(range, e1, 9, from);
    Ema(e1, e2, 9, from);
    for (int i = from; i < c.Count(); ++i)
        At(ratio, i) = HasValue(At(e2, i)) && !NearZero(At(e2, i), At(high, i)) ? At(e1, i) / At(e2, i) : NoValue;
    RollingSum(ratio, c.Line(0), c.Int(2), from);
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
