// The price scale of the chart window as a person reads it: figures in every panel, none half hidden by a
// price marker.
#include "ChartWindowFixture.h"
#include "charts/ChartControlWidget.h"
#include "charts/StudyDB.h"
#include "charts/drawings/DrawingTools.h"
#include "support/ChartScaleRows.h"

#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

TChartScaleRows ScaleRows(TStockChartX& chart)
{
    return ChartScaleRows(chart.grab().toImage(), chart.CurrentLayout(), ColorToQt(chart.ChartBackColor).rgb());
}

TEST(ChartScale, EveryPanelShowsFiguresInsideItAtEverySize)
{
    TChartFixture fx;
    auto form = fx.OpenShown();
    TStockChartX& chart = *form->ChartWidget();
    for (const QSize size : {QSize(900, 560), QSize(660, 440), QSize(520, 330)}) {
        SCOPED_TRACE(size.width());
        form->resize(size);
        QApplication::processEvents();
        form->Redraw(true);
        const TChartScaleRows rows = ScaleRows(chart);
        int panels = 0;
        for (int panel = 0; panel < chart.PanelCount(); ++panel) {
            if (!chart.PanelShown(panel))
                continue;
            ++panels;
            EXPECT_FALSE(ChartScaleLabels(rows, chart.PanelY1(panel) + 1, chart.PanelY2(panel) - 1).empty()) << "panel " << panel;
        }
        EXPECT_EQ(panels, 2) << "prices and volume";
    }
}

// A volume panel of a tiled chart is about a line of text high: its grid lines stand closer than its labels,
// and the labels were drawn over each other ("40" on "20"). Each panel height shows at least one label and
// no two that touch.
TEST(ChartScale, ShortPanelsShowOneLabelOrMoreNeverOverEachOther)
{
    TChartFixture fx;
    auto form = fx.OpenShown();
    TStockChartX& chart = *form->ChartWidget();
    const int volume = chart.GetPanelBySeriesName("EURUSD.volume");
    ASSERT_EQ(volume, 1);
    const QFont font = TextAreaFont(chart, chart.font());
    for (const int height : {120, 60, 40, 32, 28, 25, 22, 20, 18}) {
        SCOPED_TRACE(height);
        chart.CorrectPanelHeight(volume, static_cast<double>(height) / chart.CurrentLayout().Plot.height());
        form->Redraw(true);
        const int top = chart.PanelY1(volume), bottom = chart.PanelY2(volume);
        ASSERT_NEAR(bottom - top, height, 1);
        const TChartScaleRows rows = ScaleRows(chart);
        EXPECT_FALSE(ChartScaleLabels(rows, top + 1, bottom - 1).empty()) << "no label";
        for (const std::string& fault : ChartScaleOverlaps(rows, top + 1, bottom - 1, font))
            ADD_FAILURE() << fault;
    }
}

// A horizontal line's price marker drawn over a label's lower half: the label is left out, the others stay.
TEST(ChartScale, AMarkerLeavesOutTheLabelItWouldHalfHide)
{
    TChartFixture fx;
    auto form = fx.OpenShown();
    TStockChartX& chart = *form->ChartWidget();
    const int top = chart.PanelY1(0) + 1, bottom = chart.PanelY2(0) - 1;
    const TChartScaleRows plain = ScaleRows(chart);
    const auto before = ChartScaleLabels(plain, top, bottom);
    ASSERT_GE(before.size(), 3u);
    // The label farthest from the last price's marker.
    const auto distance = [&](const std::pair<int, int>& label) {
        int nearest = 1 << 20;
        for (int y = top; y <= bottom; ++y)
            if (plain.Marker[static_cast<size_t>(y)])
                nearest = std::min(nearest, std::abs(y - label.first));
        return nearest;
    };
    const auto label = *std::max_element(before.begin(), before.end(),
                                         [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
    ASSERT_GT(distance(label), 40);
    const int middle = (label.first + label.second) / 2;

    // A marker stands 8 rows above and below its price.
    THorline* line = form->StudyDB->AddHorLine("EURUSD.close", 4, chart.ValueAtPixel(0, middle + 8));
    line->ShowPrice = true;
    line->Draw();
    form->Redraw(true);
    const TChartScaleRows after = ScaleRows(chart);
    ASSERT_TRUE(after.Marker[static_cast<size_t>(middle + 2)]) << "the marker covers the label's lower half";
    ASSERT_FALSE(after.Marker[static_cast<size_t>(label.first)]) << "and leaves its upper half";
    for (int y = label.first; y <= label.second; ++y)
        EXPECT_FALSE(after.Text[static_cast<size_t>(y)]) << "row " << y << " of the half-hidden label";
    EXPECT_EQ(ChartScaleLabels(after, top, bottom).size(), before.size() - 1);
}

} // namespace
