#pragma once
// The price scale of a chart picture as a person reads it: the rows of its label column that show figures,
// and the rows a price marker covers; and the texts a chart draws, each where it stands. Header only: for
// the chart and main window tests, which link the charts.
#include "charts/ChartControlRender.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <climits>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

struct TChartScaleRows
{
    std::vector<bool> Text;
    std::vector<bool> Marker;
};

inline TChartScaleRows ChartScaleRows(const QImage& picture, const TChartLayout& l, QRgb back)
{
    TChartScaleRows rows;
    for (int y = 0; y < picture.height(); ++y) {
        // A tick ends four pixels right of the scale's edge; a marker runs across the scale.
        const bool marker = (picture.pixel(l.Scale.left() + 4, y) & 0xFFFFFF) != (back & 0xFFFFFF);
        bool text = false;
        for (int x = l.Scale.left() + 5; !marker && !text && x < l.Scale.right(); ++x)
            text = std::abs(qGray(picture.pixel(x, y)) - qGray(back)) > 60;
        rows.Text.push_back(text);
        rows.Marker.push_back(marker);
    }
    return rows;
}

// The runs of text rows from top to bottom: one per label.
inline std::vector<std::pair<int, int>> ChartScaleLabels(const TChartScaleRows& rows, int top, int bottom)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = std::max(0, top); y <= bottom && y < static_cast<int>(rows.Text.size()); ++y)
        if (rows.Text[static_cast<size_t>(y)]) {
            if (runs.empty() || runs.back().second != y - 1)
                runs.emplace_back(y, y);
            else
                runs.back().second = y;
        }
    return runs;
}

// Labels of a scale drawn over each other, between rows top and bottom: a run of text rows taller than one
// label's figures (two labels run together), or two runs closer than a line of text. One line per fault.
inline std::vector<std::string> ChartScaleOverlaps(const TChartScaleRows& rows, int top, int bottom, const QFont& font)
{
    const QFontMetrics metrics(font);
    // The figures' own rows, and one for the smoothing of their edges.
    const int figures = metrics.tightBoundingRect(QStringLiteral("0123456789")).height() + 1;
    std::vector<std::string> faults;
    const auto labels = ChartScaleLabels(rows, top, bottom);
    for (size_t i = 0; i < labels.size(); ++i) {
        const auto [from, to] = labels[i];
        if (to - from + 1 > figures)
            faults.push_back("rows " + std::to_string(from) + "-" + std::to_string(to) + " hold more than one label");
        if (i > 0 && from - labels[i - 1].first < metrics.height())
            faults.push_back("labels at rows " + std::to_string(labels[i - 1].first) + " and " + std::to_string(from) +
                             " are closer than a line of text");
    }
    return faults;
}

// One text as a chart drew it: the text, its font, and where its baseline begins.
struct TChartText
{
    QString Text;
    QFont Font;
    QPointF Baseline;
};

// A paint device that keeps the texts painted on it and nothing else: the words and figures a drawing shows
// whole, whatever clips them on screen.
class TChartTextRecorder : public QPaintDevice
{
public:
    explicit TChartTextRecorder(const QSize& size) : FSize(size), FEngine(this) {}
    std::vector<TChartText> Texts;
    QPaintEngine* paintEngine() const override { return const_cast<TEngine*>(&FEngine); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        // At the resolution of the pictures the chart is drawn into.
        static const QImage probe(1, 1, QImage::Format_RGB32);
        switch (m) {
        case PdmWidth: return FSize.width();
        case PdmHeight: return FSize.height();
        case PdmWidthMM: return FSize.width() * 254 / (10 * probe.logicalDpiX());
        case PdmHeightMM: return FSize.height() * 254 / (10 * probe.logicalDpiY());
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmPhysicalDpiX: return probe.logicalDpiX();
        case PdmDpiY: case PdmPhysicalDpiY: return probe.logicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    class TEngine : public QPaintEngine
    {
    public:
        explicit TEngine(TChartTextRecorder* owner) : QPaintEngine(AllFeatures), FOwner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                FTransform = state.transform();
        }
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            FOwner->Texts.push_back({item.text(), item.font(), FTransform.map(at)});
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPoints(const QPoint*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawEllipse(const QRect&) override {}
        Type type() const override { return User; }

    private:
        TChartTextRecorder* FOwner;
        QTransform FTransform;
    };
    QSize FSize;
    TEngine FEngine;
};

// The texts of a chart drawn whole at this layout, as the control draws its picture.
inline std::vector<TChartText> ChartTexts(const TChartModel& model, const TChartLayout& layout, const QFont& base,
                                          const QSize& size)
{
    TChartTextRecorder recorder(size);
    {
        QPainter p(&recorder);
        p.setFont(base);
        TChartRenderer::Paint(model, layout, p);
    }
    return recorder.Texts;
}

// The texts a chart's layout does not hold whole: a figure past its price scale, a time label past the axis
// or the control's bottom, a title or a label past its panel. One line per fault.
inline std::vector<std::string> ChartCutTexts(const TChartModel& model, const TChartLayout& l, const QSize& size,
                                              const std::vector<TChartText>& texts)
{
    std::vector<std::string> faults;
    for (const TChartText& t : texts) {
        const QFontMetrics m(t.Font);
        const QRectF box(t.Baseline.x(), t.Baseline.y() - m.ascent(), m.horizontalAdvance(t.Text), m.ascent() + m.descent());
        QRect room;
        std::string where;
        if (t.Baseline.x() >= l.Scale.left()) {
            room = l.Scale;
            where = "on the price scale";
        } else if (t.Baseline.y() > l.Plot.bottom()) {
            room = QRect(0, l.TimeAxis.top(), size.width(), size.height() - l.TimeAxis.top());
            where = "on the time axis";
        } else {
            const int panel = model.GetPanelByPixel(static_cast<int>(t.Baseline.y()));
            if (panel < 0)
                continue;
            room = QRect(0, model.PanelY1(panel), l.Plot.width(), model.PanelY2(panel) - model.PanelY1(panel));
            where = "in panel " + std::to_string(panel);
        }
        if (!QRectF(room).adjusted(0, 0, 0.5, 0.5).contains(box))
            faults.push_back("\"" + t.Text.toStdString() + "\" " + where + " is cut: " + std::to_string(box.left()) + "," +
                             std::to_string(box.top()) + " to " + std::to_string(box.right()) + "," +
                             std::to_string(box.bottom()) + " in " + std::to_string(room.left()) + "," +
                             std::to_string(room.top()) + " to " + std::to_string(room.right() + 1) + "," +
                             std::to_string(room.bottom() + 1));
    }
    return faults;
}
