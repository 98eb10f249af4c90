#pragma once
// The price scale of a chart picture as a person reads it: the rows of its label column that show figures,
// and the rows a price marker covers. Header only: for the chart and main window tests, which link the charts.
#include "charts/ChartControlRender.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>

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
