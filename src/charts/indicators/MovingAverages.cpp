// Moving averages of one source series: property 1 the source, 2 the periods.
#include "charts/indicators/IndicatorMath.h"

namespace {

void SimpleMa(TCalc& c)
{
    Sma(c.Series(1), c.Line(0), c.Int(2), c.From());
}

void ExponentialMa(TCalc& c)
{
    Ema(c.Series(1), c.Line(0), c.Int(2), c.From());
}

void TimeSeriesMovingAverage(TCalc& c)
{
    TimeSeriesMa(c.Series(1), c.Line(0), c.Int(2), c.From());
}

void TriangularMa(TCalc& c)
{
    // This average also uses work series 0.
    Tma(c.Series(1), c.Line(0), c.Int(2), c.From(), c.Work(0));
}

void VariableMa(TCalc& c)
{
    Vma(c.Series(1), c.Line(0), c.Int(2), c.From());
}

void VidyaMa(TCalc& c)
{
    // This one also reads a fractional factor from property 3.
    Vidya(c.Series(1), c.Line(0), c.Int(2), c.Dbl(3), c.From());
}

void WilderSmoothing(TCalc& c)
{
    Wilder(c.Series(1), c.Line(0), c.Int(2), c.From());
}

void WeightedMa(TCalc& c)
{
    Wma(c.Series(1), c.Line(0), c.Int(2), c.From());
}

// Pairs catalogue ids with their functions; MovingAverageCalcs returns this static table as a
// span.
const TIndicatorCalcRow Rows[] = {
    {0, SimpleMa},    {1, ExponentialMa}, {2, TimeSeriesMovingAverage}, {3, TriangularMa},
    {4, VariableMa},  {5, VidyaMa},       {6, WilderSmoothing},         {7, WeightedMa},
};

} // namespace

std::span<const TIndicatorCalcRow> MovingAverageCalcs()
{
    return Rows;
}
