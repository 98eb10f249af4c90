// The least-squares line of the last n bars of a source (property 1 the source, 2 the periods), x = 0 at
// the window's first bar.
#include "charts/indicators/IndicatorMath.h"

namespace {

[[gnu::target_clones("avx2", "default")]] void RSquared(TCalc& c)
{
    V& out = c.Line(0);
    ForEachRegression(c.Series(1), c.Int(2), c.From(), [&](int i, double, double, double r2) { At(out, i) = r2; });
}

// The line's value at the window's last bar.
[[gnu::target_clones("avx2", "default")]] void Forecast(TCalc& c)
{
    V& out = c.Line(0);
    const int n = c.Int(2);
    ForEachRegression(c.Series(1), n, c.From(),
                      [&](int i, double a, double b, double) { At(out, i) = a + b * (n - 1); });
}

[[gnu::target_clones("avx2", "default")]] void Slope(TCalc& c)
{
    V& out = c.Line(0);
    ForEachRegression(c.Series(1), c.Int(2), c.From(), [&](int i, double, double b, double) { At(out, i) = b; });
}

// The line's value at the window's first bar.
[[gnu::target_clones("avx2", "default")]] void Intercept(TCalc& c)
{
    V& out = c.Line(0);
    ForEachRegression(c.Series(1), c.Int(2), c.From(), [&](int i, double a, double, double) { At(out, i) = a; });
}

const TIndicatorCalcRow Rows[] = {{27, RSquared}, {28, Forecast}, {29, Slope}, {30, Intercept}};

} // namespace

std::span<const TIndicatorCalcRow> RegressionCalcs()
{
    return Rows;
}
