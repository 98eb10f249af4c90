#pragma once
// The price scale of a chart picture as a person reads it: the rows of its label column that show figures,
// and the rows a price marker covers. Header only: for the chart and main window tests, which link the charts.
#include "charts/ChartControlRender.h"

#include <QImage>

#include <cstdlib>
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
