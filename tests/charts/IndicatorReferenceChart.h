#pragma once
// The reference bars of EURUSD on a chart model built as the chart window builds it, and the check of an
// indicator's lines on a chart against the reference values.
#include "IndicatorReference.h"
#include "charts/ChartControl.h"
#include "charts/ChartIndicators.h"
#include "charts/indicators/IndicatorInf.h"
#include "charts/indicators/IndicatorManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace indref {

// Candles, a line over the closes and volume in a panel of its own, filled with the 30 reference bars; the
// indicator manager on it.
struct TReferenceChart
{
    TChartModel Model;
    TChartIndicators Control{Model};
    std::vector<TChartInf> Symbols{TChartInf(1, "EURUSD", "EURUSD", 1, 4)};
    TIndicatorManager Manager{&Control, &Symbols};

    TReferenceChart()
    {
        Model.Symbol = "EURUSD";
        const int panel = Model.AddChartPanel();
        for (const char* f : {".open", ".high", ".low", ".close"})
            Model.AddSeries(AnsiString("EURUSD") + f, stCandle, panel);
        Model.AddIndicatorSeries(0, "EURUSD.line", panel, 0);
        Model.SetIndPropStr("EURUSD.line", 1, "EURUSD.close");
        Model.SetIndPropInt("EURUSD.line", 2, 1);
        Model.AddSeries("EURUSD.volume", stVolume, Model.AddChartPanel());
        std::vector<double> values;
        for (int i = 0; i < 30; ++i) {
            const TCandleRow& r = Bars[i];
            for (double v : {2460000.0 + i, r.Open / 1e4, r.High / 1e4, r.Low / 1e4, r.Close / 1e4, double(r.Volume)})
                values.push_back(v);
        }
        Model.FillChart("EURUSD", values, 1);
    }
};

// The lines of the indicator `key` on the chart hold the reference values of the rows with these
// properties, and there is at least one such row.
inline void ExpectReferenceLines(const TChartModel& chart, int id, const char* props, const AnsiString& key)
{
    int checked = 0;
    for (const TRefRow& row : Refs) {
        if (row.Id != id || std::strcmp(row.Props, props) != 0)
            continue;
        const AnsiString line = key + FindIndicatorInfo(id)->LineSuffixes()[static_cast<std::size_t>(row.Line)];
        SCOPED_TRACE(line.constData());
        EXPECT_NEAR(chart.Value(line, row.First), row.Values[0], 1e-9);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(chart.Value(line, Checked[k]), row.Values[k + 1], 1e-9);
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

} // namespace indref
