/*
 * Lists the chart model's series names in the model's own order.
 */
#include "charts/ChartIndicators.h"

std::vector<AnsiString> TChartIndicators::EnumSeries()
{
    std::vector<AnsiString> names;
    for (const TChartSeries& s : Chart.Series())
        names.push_back(s.Name);
    return names;
}
