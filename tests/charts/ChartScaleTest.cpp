// The price scale of the chart window as a person reads it: figures in every panel, none half hidden by a
// price marker.
#include "ChartWindowFixture.h"
#include "charts/ChartControlWidget.h"
#include "charts/StudyDB.h"
#include "charts/drawings/DrawingTools.h"
#include "support/ChartScaleRows.h"

#include "charts/indicators/IndicatorInf.h"

#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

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

namespace {

// A MACD in a panel of its own, as its parameter editor places it.
void AddMacd(TGraphForm& form, const AnsiString& symbol)
{
    constexpr int Macd = 19;
    TStockChartX& chart = *form.ChartWidget();
    const TIndicatorInfo* info = FindIndicatorInfo(Macd);
    ASSERT_NE(info, nullptr);
    const TPlacement place = form.PlaceIndicator(Macd, info->Name, "");
    ASSERT_TRUE(chart.AddIndicatorSeries(Macd, place.Key, place.Panel, 0));
    TIndicator record;
    record.Id = Macd;
    record.Key = place.Key;
    record.Name = info->Name;
    form.IndicatorManager->AddRecord(record);
    chart.SetIndPropStr(place.Key, 1, symbol);
    chart.SetIndPropInt(place.Key, 2, 8);
    chart.SetIndPropInt(place.Key, 3, 4);
    chart.SetIndPropInt(place.Key, 4, 3);
    form.IndicatorManager->DrawLevels(Macd, place.Key, place.Panel);
    form.IndicatorPlaced();
}

// The columns of a price marker whose pixels are far from its colour: its figures as drawn. The marker
// runs from the scale's left edge to one column short of its right one, over the rows around y that
// begin in its colour.
std::pair<int, int> MarkerFigures(const QImage& picture, const TChartLayout& l, int y, int reach, QRgb fill)
{
    const auto far = [&](int x, int row) { return std::abs(qGray(picture.pixel(x, row)) - qGray(fill)) > 60; };
    int left = INT_MAX, right = -1;
    for (int row = std::max(0, y - reach); row <= y + reach && row < picture.height(); ++row)
        for (int x = l.Scale.left() + 1; x < l.Scale.right() && !far(l.Scale.left() + 1, row); ++x)
            if (far(x, row)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// Every price the chart shows, at every size the font dialog offers in two families and a symbol of each
// precision: the scales' labels with all their decimals, the online price's marker and a horizontal line's
// marker with the price to its last digit, the MACD's labels telling its grid lines apart, each whole on
// the scale; the time labels whole above the scroll bar, the titles whole below the panels' tops.
TEST(ChartScale, EveryPriceShowsAllItsDigitsWholeAtEveryFontSize)
{
    struct TSymbolCase
    {
        const char* Symbol;
        int Digits;
    };
    TChartFixture fx;
    for (const TSymbolCase c : {TSymbolCase {"EURUSD", 4}, {"EURUSD", 5}, {"USDJPY", 2}, {"GDUSD", 2}}) {
        auto form = fx.OpenShown(c.Symbol);
        form->resize(1100, 760);
        QApplication::processEvents();
        TStockChartX& chart = *form->ChartWidget();
        chart.SetScalePrecision(0, c.Digits);
        AddMacd(*form, c.Symbol);
        const int macd = chart.PanelCount() - 1;
        const double last = chart.Value(AnsiString(c.Symbol) + ".close", chart.RecordCount() - 1);
        ASSERT_GT(last, 0);
        // A horizontal line a quarter of the way in from the lows or the highs, away from the last price, to
        // the symbol's last digit.
        const double step = std::pow(10.0, -c.Digits);
        const double low = chart.GetVisibleMinValue(AnsiString(c.Symbol) + ".low");
        const double high = chart.GetVisibleMaxValue(AnsiString(c.Symbol) + ".high");
        const double quarter = last - low > high - last ? low + (high - low) / 4 : high - (high - low) / 4;
        const double linePrice = std::round(quarter / step) * step + step;
        THorline* line = form->StudyDB->AddHorLine(AnsiString(c.Symbol) + ".close", c.Digits, linePrice);
        line->ShowPrice = true;
        line->Draw();
        const QString lastText = QString::number(last, 'f', c.Digits);
        const QString lineText = QString::number(linePrice, 'f', c.Digits);
        const QRegularExpression price(QStringLiteral("^-?\\d+\\.\\d{%1}$").arg(c.Digits));
        for (const char* family : {"Arial", "DejaVu Serif"})
            for (const int points : {8, 14, 20, 72}) {
                SCOPED_TRACE(std::string(c.Symbol) + " " + std::to_string(c.Digits) + " digits, " + family + " " +
                             std::to_string(points));
                // As the settings' Text Font button leaves it.
                chart.TextAreaFontName = family;
                chart.TextAreaFontSize = points * 10;
                chart.MarkAll();
                form->Redraw(true);
                const QImage picture = chart.grab().toImage();
                const TChartLayout l = chart.CurrentLayout();
                const QFont font = TextAreaFont(chart, chart.font());
                ASSERT_EQ(l.Scale.right(), chart.width() - 1);
                const std::vector<TChartText> texts = ChartTexts(chart, l, chart.font(), chart.size());
                const QFontMetrics metrics(font);
                // The texts on a panel's scale, by the rows of their middles.
                const auto onScale = [&](int panel) {
                    std::vector<TChartText> found;
                    for (const TChartText& t : texts) {
                        const double middle = t.Baseline.y() - metrics.ascent() / 2.0;
                        if (t.Baseline.x() >= l.Scale.left() && middle >= chart.PanelY1(panel) && middle < chart.PanelY2(panel))
                            found.push_back(t);
                    }
                    return found;
                };
                // The price panel: labels and the two markers, every figure inside the scale.
                int labels = 0;
                bool lastShown = false, lineShown = false;
                for (const TChartText& t : onScale(0)) {
                    EXPECT_TRUE(price.match(t.Text).hasMatch()) << "\"" << t.Text.toStdString() << "\"";
                    lastShown = lastShown || t.Text == lastText;
                    lineShown = lineShown || t.Text == lineText;
                    labels += t.Text != lastText && t.Text != lineText;
                }
                // Each marker leaves out the labels it would half hide: a panel seven lines of text high has
                // room for one more.
                if (chart.PanelY2(0) - chart.PanelY1(0) >= 7 * metrics.height()) {
                    EXPECT_GE(labels, 1) << "the price scale shows no figures";
                }
                EXPECT_TRUE(lastShown) << "the online price's marker does not read " << lastText.toStdString();
                EXPECT_TRUE(lineShown) << "the line's marker does not read " << lineText.toStdString();
                // The online price's marker as drawn: its figures as wide as the price, clear of the edge.
                for (const TChartText& t : onScale(0))
                    if (t.Text == lastText) {
                        const int middle = static_cast<int>(t.Baseline.y()) - metrics.ascent() / 2;
                        const auto [left, right] = MarkerFigures(picture, l, middle, metrics.height(),
                                                                 ColorToQt(form->OnlinePriceColor).rgb());
                        // Within the smoothing of the figures' edges; a figure less is a digit's width less.
                        EXPECT_GE(right - left + 1, metrics.tightBoundingRect(lastText).width() - std::max(2, metrics.horizontalAdvance(QLatin1Char('0')) / 4))
                            << "the marker's figures";
                        EXPECT_LT(right, l.Scale.right() - 1) << "the marker's figures reach its edge";
                    }
                // The MACD's labels: distinct values, each whole; a panel two lines of text high shows one.
                QStringList macdLabels;
                for (const TChartText& t : onScale(macd)) {
                    EXPECT_FALSE(macdLabels.contains(t.Text)) << "two MACD grid lines read " << t.Text.toStdString();
                    macdLabels << t.Text;
                }
                if (chart.PanelY2(macd) - chart.PanelY1(macd) >= 2 * metrics.height()) {
                    EXPECT_FALSE(macdLabels.isEmpty()) << "the MACD scale shows no figures";
                }
                // Every text whole where it stands: the time labels inside their axis, the titles in their panels.
                for (const std::string& fault : ChartCutTexts(chart, l, chart.size(), texts))
                    ADD_FAILURE() << fault;
                int times = 0;
                for (const TChartText& t : texts)
                    times += t.Baseline.y() > l.Plot.bottom();
                EXPECT_GE(times, 1);
                EXPECT_LE(chart.mapTo(form.get(), QPoint(0, chart.height())).y(),
                          form->ScrollBar1->mapTo(form.get(), QPoint(0, 0)).y());
            }
    }
}

} // namespace

namespace {

// A title drawn in a larger text covers more of its panel's top: at 72 points a whole run of the highest bars
// stood behind "EURUSD". At every size the font dialog offers, the highest bar in view passes behind the
// titles no deeper than at the default text, wherever along the panel it stands.
TEST(ChartScale, ALargerTextHidesNoMoreOfTheHighestBarBehindTheTitles)
{
    TChartFixture fx;
    auto form = fx.OpenShown();
    form->resize(1100, 760);
    QApplication::processEvents();
    TStockChartX& chart = *form->ChartWidget();
    const double high = chart.GetVisibleMaxValue("EURUSD.high");
    // How far into the titles the highest bar's top reaches, in rows, at a size in tenths of the dialog's points.
    const auto depth = [&](int size) {
        chart.TextAreaFontSize = size;
        chart.MarkAll();
        form->Redraw(true);
        const TChartLayout l = chart.CurrentLayout();
        // The price panel's title as painted: the lowest row of its letters.
        int titleBottom = -1;
        for (const TChartText& t : ChartTexts(chart, l, chart.font(), chart.size()))
            if (t.Text == QLatin1String("EURUSD") && t.Baseline.x() < l.Scale.left() && t.Baseline.y() < chart.PanelY2(0))
                titleBottom = static_cast<int>(std::ceil(t.Baseline.y())) + QFontMetrics(t.Font).descent();
        EXPECT_GE(titleBottom, chart.PanelY1(0)) << "the price panel shows its title";
        double max = 0, min = 0;
        TChartRenderer::PanelRange(chart, 0, l, max, min);
        const int top = TChartRenderer::YOf(chart, 0, high, max, min);
        EXPECT_GT(top, chart.PanelY1(0)) << "the highest bar is in its panel";
        return std::max(0, titleBottom - top);
    };
    for (const char* family : {"Arial", "DejaVu Serif"}) {
        chart.TextAreaFontName = family;
        const int atDefault = depth(TChartModel::DefaultTextAreaFontSize);
        for (const int points : {8, 14, 20, 72}) {
            SCOPED_TRACE(std::string(family) + " " + std::to_string(points));
            EXPECT_LE(depth(points * 10), atDefault);
        }
    }
}

} // namespace

namespace {

// A horizontal line's price outside the range its panel shows (the chart scrolled away from it, or the line
// carried over to another symbol): its marker stood at the foot of the whole chart, on the volume panel's
// scale, reading a price that panel does not hold. Above, below and just below the price panel's range, the
// marker stands at that panel's edge and reads the line's price.
TEST(ChartScale, AMarkerOfAPricePastItsPanelStandsOnThatPanelsScale)
{
    TChartFixture fx;
    auto form = fx.OpenShown();
    TStockChartX& chart = *form->ChartWidget();
    ASSERT_EQ(chart.GetPanelBySeriesName("EURUSD.volume"), 1);
    const double high = chart.GetVisibleMaxValue("EURUSD.high");
    const double low = chart.GetVisibleMinValue("EURUSD.low");
    ASSERT_GT(high, low);
    const double span = high - low;
    struct TCase
    {
        const char* Where;
        double Price;
    };
    for (const TCase c : {TCase {"far above", high + 50 * span}, {"far below", low - 50 * span},
                          {"just below", low - span / 4}}) {
        SCOPED_TRACE(c.Where);
        THorline* line = form->StudyDB->AddHorLine("EURUSD.close", 4, c.Price);
        line->ShowPrice = true;
        line->Draw();
        form->Redraw(true);
        const TChartLayout l = chart.CurrentLayout();
        const QRgb colour = ColorToQt(line->Color).rgb();
        ASSERT_NE(colour & 0xFFFFFF, ColorToQt(form->OnlinePriceColor).rgb() & 0xFFFFFF) << "the markers told apart";
        // The marker's rows, by its fill left of its figures.
        const QImage picture = chart.grab().toImage();
        int first = -1, last = -1;
        for (int y = 0; y < picture.height(); ++y)
            if ((picture.pixel(l.Scale.left() + 2, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                first = first < 0 ? y : first;
                last = y;
            }
        ASSERT_GE(first, 0) << "the marker is shown";
        const int middle = (first + last) / 2;
        EXPECT_GE(middle, chart.PanelY1(0));
        EXPECT_LE(middle, chart.PanelY2(0)) << "the marker's rows " << first << "-" << last
                                            << " stand on the scale of the panel below, rows "
                                            << chart.PanelY1(1) << "-" << chart.PanelY2(1);
        bool read = false;
        for (const TChartText& t : ChartTexts(chart, l, chart.font(), chart.size()))
            read = read || (t.Text == QString::number(c.Price, 'f', 4) && t.Baseline.x() >= l.Scale.left());
        EXPECT_TRUE(read) << "the marker reads " << QString::number(c.Price, 'f', 4).toStdString();
        form->StudyDB->Clear();
        form->Redraw(true);
    }
}

} // namespace
