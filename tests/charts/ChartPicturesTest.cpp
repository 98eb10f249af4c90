// What a chart window draws besides its bars, as a person sees it in the picture: Darvas boxes below the
// panel's titles, the texts of drawing objects clear of the bars and whole.
#include "ChartWindowFixture.h"
#include "charts/ChartControlWidget.h"
#include "charts/StudyDB.h"
#include "charts/drawings/DrawingTools.h"

#include <QFontMetrics>
#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Pixels of a colour in rows from..to of the plot.
int PixelsInRows(const QImage& image, const TChartLayout& l, int from, int to, const QColor& colour)
{
    int n = 0;
    for (int y = std::max(0, from); y <= to && y < image.height(); ++y)
        for (int x = l.Plot.left(); x <= l.Plot.right(); ++x)
            n += QColor(image.pixel(x, y)) == colour;
    return n;
}

// The boxes' top lines ran through the "EURUSD" title when a box top was the highest value in view (a box
// that began left of the view) or came within the title band.
TEST(ChartPictures, DarvasBoxesStayBelowThePanelsTitles)
{
    TChartFixture fx;
    auto form = fx.OpenShown();
    form->resize(660, 440);
    QApplication::processEvents();
    form->ToggleDarvasBoxes();
    TStockChartX& chart = *form->ChartWidget();
    const QColor box(0, 0, 255);
    for (const int bars : {40, 20, 12, 8}) {
        SCOPED_TRACE(bars);
        form->SetVisibleCount(bars);
        form->RescaleY();
        form->Redraw(true);
        const QImage image = chart.grab().toImage();
        const TChartLayout l = chart.CurrentLayout();
        const int y1 = chart.PanelY1(0);
        EXPECT_GT(PixelsInRows(image, l, y1, chart.PanelY2(0), box), 0) << "boxes in view";
        // The titles take the rows from the panel's top down to 15 rows below it.
        EXPECT_EQ(PixelsInRows(image, l, y1, y1 + 15, box), 0);
    }
}

TStockStudy* Study(TGraphForm& form, int type, int r1, double v1, int r2, double v2, TColor colour)
{
    TStockStudy* s = form.StudyDB->AddStudy(type, form.StudyDB->NewKey("Study ", 1000000), "EURUSD.close");
    s->StartDate = form.Chart().GetJDate(r1);
    s->StartValue = v1;
    s->EndDate = form.Chart().GetJDate(r2);
    s->EndValue = v2;
    s->Color = colour;
    s->Draw();
    return s;
}

// The pixels of a text's box that are neither the background, nor the text's colour, nor a blend of the two
// (the smoothing of the glyphs' edges): whatever else crosses the text.
int ForeignPixels(const QImage& image, const QRect& box, const QColor& back, const QColor& text, int& textPixels)
{
    int foreign = 0;
    textPixels = 0;
    const double dr = text.red() - back.red(), dg = text.green() - back.green(), db = text.blue() - back.blue();
    const double length2 = dr * dr + dg * dg + db * db;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c(image.pixel(x, y));
            const double pr = c.red() - back.red(), pg = c.green() - back.green(), pb = c.blue() - back.blue();
            const double t = std::clamp((pr * dr + pg * dg + pb * db) / length2, 0.0, 1.0);
            const double off = std::hypot(pr - t * dr, pg - t * dg, pb - t * db);
            foreign += off > 60;
            textPixels += off <= 60 && t > 0.6;
        }
    return foreign;
}

} // namespace

// The Fibonacci percentages stood among the bars and were crossed by them; the Gann fan's "1x1" was crossed
// by its own lines and by an object drawn after it and read "x1". Every label reads on its own background.
TEST(ChartPictures, DrawingLabelsAreNotCrossedByBarsOrLines)
{
    TChartFixture fx;
    auto form = fx.OpenShown();
    TStockChartX& chart = *form->ChartWidget();
    const double high = chart.GetVisibleMaxValue("EURUSD.high"), low = chart.GetVisibleMinValue("EURUSD.low");
    const double span = high - low;
    const TColor purple = 0x800080, orange = 0x0080FF;
    Study(*form, 7, 4, low + span * 0.1, 14, low + span * 0.9, purple); // Fibonacci retracements over the bars
    Study(*form, 4, 22, low + span * 0.2, 28, low + span * 0.5, purple); // Gann fan
    form->Redraw(true);
    const TChartLayout l = chart.CurrentLayout();
    double max = 0, min = 0;
    TChartRenderer::PanelRange(chart, 0, l, max, min);
    const TDrawingFrame frame {chart, l, 0, max, min};
    const QFontMetrics metrics(TextAreaFont(chart, chart.font()));
    // A trend line of another colour, drawn after the fan, through the middle of its "1x1".
    for (const TChartObject& o : chart.Objects()) {
        if (o.StudyType != 4)
            continue;
        TDrawingShape shape;
        StudyTool(4)->Build(o, frame, shape);
        for (const TDrawingLabel& label : shape.Labels)
            if (label.Text == "1x1") {
                const double middle = frame.ValueAt(label.At.y() - metrics.ascent() / 2.0);
                Study(*form, 2, o.Record2 - 1, middle, o.Record2 + 3, middle, orange);
            }
    }
    ASSERT_EQ(form->StudyDB->Count(), 3);
    form->Redraw(true);
    const QImage image = chart.grab().toImage();
    int labels = 0;
    for (const TChartObject& o : chart.Objects()) {
        if (o.StudyType < 0)
            continue; // the price line
        TDrawingShape shape;
        StudyTool(o.StudyType)->Build(o, frame, shape);
        for (const TDrawingLabel& label : shape.Labels) {
            const QRect box(static_cast<int>(label.At.x()), static_cast<int>(label.At.y()) - metrics.ascent(),
                            metrics.horizontalAdvance(label.Text), metrics.ascent() + metrics.descent());
            if (!l.Plot.contains(box))
                continue; // the fan's steep lines leave the plot
            SCOPED_TRACE(label.Text.toStdString());
            ++labels;
            int text = 0;
            EXPECT_EQ(ForeignPixels(image, box, ColorToQt(chart.ChartBackColor), ColorToQt(o.Color), text), 0);
            EXPECT_GT(text, 5) << "the text is drawn";
        }
    }
    EXPECT_GE(labels, 8) << "six percentages and the fan's lower angles";
}

// A retracement whose top level lies at the panel's top, where the "EURUSD" title stands: its "0.0%" was
// pushed below the title, 20 rows under its line. It stays on its line, beside the title.
TEST(ChartPictures, ALevelsTextUnderTheTitleStaysOnItsLineBesideTheTitle)
{
    TChartFixture fx;
    auto form = fx.OpenShown();
    form->resize(660, 440);
    QApplication::processEvents();
    TStockChartX& chart = *form->ChartWidget();
    ASSERT_TRUE(chart.DisplayTitles);
    TChartLayout l = chart.CurrentLayout();
    double max = 0, min = 0;
    TChartRenderer::PanelRange(chart, 0, l, max, min);
    const TColor purple = 0x800080;
    Study(*form, 7, l.First, min, l.First + 12, max, purple);
    form->Redraw(true);
    l = chart.CurrentLayout();
    TChartRenderer::PanelRange(chart, 0, l, max, min);
    const TDrawingFrame frame {chart, l, 0, max, min};
    const QFontMetrics metrics(TextAreaFont(chart, chart.font()));
    const QRectF title(l.Plot.left() + 4, chart.PanelY1(0) + 12 - metrics.ascent(), metrics.horizontalAdvance("EURUSD"),
                       metrics.ascent() + metrics.descent());
    const QImage image = chart.grab().toImage();
    int checked = 0;
    for (const TChartObject& o : chart.Objects()) {
        if (o.StudyType != 7)
            continue;
        TDrawingShape shape;
        StudyTool(7)->Build(o, frame, shape);
        for (const TDrawingLabel& label : shape.Labels) {
            if (label.Text != "0.0%")
                continue;
            ++checked;
            const double line = frame.Y(o.Value2);
            ASSERT_LT(line, title.bottom()) << "the level lies in the title's rows";
            const QRectF box = LabelBox(label, frame, metrics);
            EXPECT_FALSE(box.intersects(title));
            EXPECT_LE(box.top(), line);
            EXPECT_GE(box.bottom(), line - 3) << "the text sits " << box.bottom() - line << " rows off its line";
            int text = 0;
            ForeignPixels(image, box.toRect().adjusted(1, 1, -1, -1), ColorToQt(chart.ChartBackColor), ColorToQt(purple), text);
            EXPECT_GT(text, 5) << "the text is drawn there";
        }
    }
    EXPECT_EQ(checked, 1);
}
