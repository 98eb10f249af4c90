// The volume price styles in the chart window: each record's box as wide as its share of the volume, its
// volume bar under it, whatever volumes the server sends.
#include "ChartWindowFixture.h"
#include "charts/ChartControlWidget.h"
#include "platform/DateTime.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// History whose tenth bar carries a volume below zero, as a server may send it.
AnsiString BodyWithANegativeVolume()
{
    QList<TBrokerBar> bars;
    for (int i = 0; i < 40; ++i)
        bars.append(TBrokerHistory::ScriptedBar(10850, i, 1));
    bars[9].Volume = -200;
    return TBrokerHistory::PlainBody(EncodeDateTime(2026, 12, 10, 6, 0, 0), 5.0 / 1440, bars);
}

// The rightmost column between two rows where one of the colours stands three rows high (a box or a bar,
// not the dashed price line).
int RightmostOf(const QImage& picture, const QRect& plot, int top, int bottom, std::initializer_list<QRgb> colours)
{
    for (int x = plot.right(); x >= plot.left(); --x)
        for (QRgb c : colours) {
            int run = 0;
            for (int y = top; y <= bottom && run < 3; ++y)
                run = (picture.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF) ? run + 1 : 0;
            if (run >= 3)
                return x;
        }
    return -1;
}

// The lowest row of a colour between two rows.
int LowestOf(const QImage& picture, const QRect& plot, int top, int bottom, QRgb colour)
{
    for (int y = bottom; y >= top; --y)
        for (int x = plot.left(); x <= plot.right(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return y;
    return -1;
}

TEST(VolumeStyles, ANegativeVolumeLeavesTheBoxesOverTheirVolumeBars)
{
    TChartFixture fx;
    auto form = std::make_unique<TGraphForm>(&fx.Host, &fx.Quotes, nullptr, nullptr, fx.Env, &fx.Counter, 1,
                                             "EURUSD", itM5);
    form->resize(900, 560);
    form->show();
    form->Rebuild();
    TChartFixture::Answer(*form, fx.Host.Requests.back(), 40, BodyWithANegativeVolume());
    QApplication::processEvents();
    TStockChartX& chart = *form->ChartWidget();
    ASSERT_EQ(chart.RecordCount(), 40);
    ASSERT_EQ(chart.Value("EURUSD.volume", 9), -200);
    const int volumePanel = chart.GetPanelBySeriesName("EURUSD.volume");
    ASSERT_GT(volumePanel, 0);
    const TChartSeries* volume = chart.FindSeries("EURUSD.volume");
    const QRgb bar = ColorToQt(volume->Color == 0 ? 0x808080 : volume->Color).rgb();
    for (const unsigned char style : {psEquiVolume, psEquiVolumeShadow, psCandleVolume}) {
        SCOPED_TRACE(style);
        form->SetPriceStyle(style);
        form->Redraw(true);
        const QImage picture = chart.grab().toImage();
        const QRect plot = chart.CurrentLayout().Plot;
        const int boxes = RightmostOf(picture, plot, chart.PanelY1(0) + 1, chart.PanelY2(0) - 1,
                                      {ColorToQt(chart.UpColor).rgb(), ColorToQt(chart.DownColor).rgb()});
        const int bars = RightmostOf(picture, plot, chart.PanelY1(volumePanel) + 1, chart.PanelY2(volumePanel) - 1, {bar});
        ASSERT_GT(boxes, plot.left());
        EXPECT_NEAR(boxes, bars, 2) << "the last box ends over the last volume bar";
        // The volume not drawn is not on the scale either: the bars stand on the panel's floor.
        EXPECT_GE(LowestOf(picture, plot, chart.PanelY1(volumePanel) + 1, chart.PanelY2(volumePanel) - 1, bar),
                  chart.PanelY2(volumePanel) - 6);
    }
}

} // namespace
