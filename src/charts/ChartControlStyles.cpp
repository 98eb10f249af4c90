/*
 * Turns a series' closes into the shapes of the price styles that do not follow time: Renko
 * bricks, line-break lines, Point and Figure columns and Kagi turning points, plus Darvas boxes
 * from highs, lows and closes. Each function walks the records once in order, skips
 * ChartEmptyValue and tags each shape with the record index that made or opened it. The functions
 * share no state, and each returns a new vector. Renko and Point and Figure return nothing for a
 * box that is not a positive finite number, and build at most MaxStyleBoxes shapes.
 */
#include "charts/ChartControlStyles.h"

#include "charts/ChartControl.h"

#include <algorithm>
#include <cmath>

std::vector<TStyleBrick> RenkoBricks(const std::vector<double>& closes, double box)
{
    std::vector<TStyleBrick> out;
    if (!(box > 0) || !std::isfinite(box))
        return out;
    bool started = false;
    double lo = 0;
    double hi = 0;
    // A close within a billionth of a box of the next edge still counts as reaching it, so
    // rounding in the repeated hi += box does not drop a brick.
    const double eps = box * 1e-9;
    for (int i = 0; i < static_cast<int>(closes.size()); ++i) {
        const double c = closes[i];
        if (c == ChartEmptyValue)
            continue;
        if (!started) {
            // The first close makes no brick: it sets both edges, so the first brick takes a full
            // box move from it.
            lo = hi = c;
            started = true;
            continue;
        }
        // With box 1 and lo = hi = 10, a close of 12.3 makes bricks 10..11 and 11..12 and leaves
        // lo 11, hi 12. A down brick then takes a close at or below 10, a full box under the far
        // edge.
        while (c >= hi + box - eps) {
            // The cap is checked before each push, so a tiny box stops at MaxStyleBoxes bricks
            // instead of looping on.
            if (out.size() >= MaxStyleBoxes)
                return out;
            out.push_back({hi, hi + box, true, i});
            lo = hi;
            hi += box;
        }
        while (c <= lo - box + eps) {
            if (out.size() >= MaxStyleBoxes)
                return out;
            out.push_back({lo - box, lo, false, i});
            hi = lo;
            lo -= box;
        }
    }
    return out;
}

std::vector<TStyleBrick> LineBreaks(const std::vector<double>& closes, int lines)
{
    std::vector<TStyleBrick> out;
    lines = std::max(1, lines);
    double first = ChartEmptyValue;
    for (int i = 0; i < static_cast<int>(closes.size()); ++i) {
        const double c = closes[i];
        if (c == ChartEmptyValue)
            continue;
        if (first == ChartEmptyValue) {
            first = c;
            continue;
        }
        if (out.empty()) {
            // The first line runs from the first close to the next different one; an equal close
            // waits.
            if (c != first)
                out.push_back({std::min(first, c), std::max(first, c), c > first, i});
            continue;
        }
        const TStyleBrick& last = out.back();
        // The last `lines` lines, or all of them while there are fewer, give the extremes a
        // reversal has to pass.
        const int from = std::max(0, static_cast<int>(out.size()) - lines);
        double top = last.High;
        double bottom = last.Low;
        for (int k = from; k < static_cast<int>(out.size()); ++k) {
            top = std::max(top, out[k].High);
            bottom = std::min(bottom, out[k].Low);
        }
        if (last.Up) {
            if (c > last.High)
                out.push_back({last.High, c, true, i});
            else if (c < bottom)
                out.push_back({c, last.Low, false, i});
        } else {
            if (c < last.Low)
                out.push_back({c, last.Low, false, i});
            else if (c > top)
                out.push_back({last.High, c, true, i});
        }
    }
    return out;
}

std::vector<TPnFColumn> PointFigureColumns(const std::vector<double>& closes, double box, int reversal)
{
    std::vector<TPnFColumn> out;
    if (!(box > 0) || !std::isfinite(box))
        return out;
    // Every box of a column is drawn, and a box's number must be a whole number: prices that span more
    // boxes than that build no columns.
    double least = 0;
    double most = 0;
    bool any = false;
    for (const double c : closes)
        if (c != ChartEmptyValue) {
            least = any ? std::min(least, c) : c;
            most = any ? std::max(most, c) : c;
            any = true;
        }
    // The 1e9 limit keeps every box index well inside int.
    if (!any || (most - least) / box > double(MaxStyleBoxes) ||
        std::max(std::abs(least), std::abs(most)) / box > 1e9)
        return out;
    reversal = std::max(1, reversal);
    // An X goes into a box when the price reaches its level, an O when the price falls to it: going up
    // the highest level at or below the price counts, going down the lowest level at or above it.
    auto upLevel = [box](double c) { return static_cast<int>(std::floor(c / box + 1e-7)); };
    // The 1e-7 nudge puts a close that sits on a level onto it: with box 0.1, 0.3 / 0.1 is
    // 2.9999999999999996, and floor alone would give 2.
    auto downLevel = [box](double c) { return static_cast<int>(std::ceil(c / box - 1e-7)); };
    bool started = false;
    int startUp = 0;
    int startDown = 0;
    for (int i = 0; i < static_cast<int>(closes.size()); ++i) {
        const double c = closes[i];
        if (c == ChartEmptyValue)
            continue;
        if (!started) {
            // On a level both indexes are equal; between levels downLevel is one above upLevel.
            startUp = upLevel(c);
            startDown = downLevel(c);
            started = true;
            continue;
        }
        if (out.empty()) {
            // With box 1 and a first close of 10.5 (levels 10 and 11), a close of 11.2 opens an X
            // column from 11 to 11.
            if (upLevel(c) >= std::max(startDown, startUp + 1))
                out.push_back({true, startDown, upLevel(c), i});
            else if (downLevel(c) <= std::min(startUp, startDown - 1))
                out.push_back({false, downLevel(c), startUp, i});
            continue;
        }
        TPnFColumn& col = out.back();
        if (col.Up) {
            if (upLevel(c) > col.HighBox)
                col.HighBox = upLevel(c);
            else if (downLevel(c) <= col.HighBox - reversal)
                out.push_back({false, downLevel(c), col.HighBox - 1, i});
        } else {
            if (downLevel(c) < col.LowBox)
                col.LowBox = downLevel(c);
            else if (upLevel(c) >= col.LowBox + reversal)
                out.push_back({true, col.LowBox + 1, upLevel(c), i});
        }
    }
    return out;
}

std::vector<TKagiPoint> KagiPoints(const std::vector<double>& closes, double reversal, bool byPoints)
{
    std::vector<TKagiPoint> out;
    int dir = 0; // 1 up, -1 down, 0 not yet known
    double shoulder = ChartEmptyValue;
    double waist = ChartEmptyValue;
    bool thick = false;
    for (int i = 0; i < static_cast<int>(closes.size()); ++i) {
        const double c = closes[i];
        if (c == ChartEmptyValue)
            continue;
        if (out.empty()) {
            out.push_back({c, i, false});
            continue;
        }
        TKagiPoint& last = out.back();
        // With reversal 0.05 and a last point at 200, the amount is 10. A zero amount, such as
        // from a last price of 0, ends the build.
        const double amount = byPoints ? reversal : std::fabs(last.Price) * reversal;
        if (amount <= 0)
            return out;
        // The line turns thick once it rises past the last shoulder and thin once it falls under
        // the last waist; otherwise it keeps its thickness.
        auto stretch = [&](double price) {
            if (shoulder != ChartEmptyValue && price > shoulder)
                thick = true;
            if (waist != ChartEmptyValue && price < waist)
                thick = false;
        };
        // Until the close first moves the full amount from the first point there is no direction;
        // the first stretch is thick when it goes up.
        if (dir == 0) {
            if (std::fabs(c - last.Price) >= amount) {
                dir = c > last.Price ? 1 : -1;
                thick = dir > 0;
                out.push_back({c, i, thick});
            }
            continue;
        }
        // A move further the same way shifts the last point to the new extreme instead of adding a
        // point.
        if ((dir > 0 && c > last.Price) || (dir < 0 && c < last.Price)) {
            stretch(c);
            last.Price = c;
            last.Record = i;
            last.Thick = thick;
        } else if (std::fabs(last.Price - c) >= amount) {
            // The extreme left behind becomes the shoulder after a rise, or the waist after a
            // fall.
            if (dir > 0)
                shoulder = last.Price;
            else
                waist = last.Price;
            dir = -dir;
            stretch(c);
            out.push_back({c, i, thick});
        }
    }
    return out;
}

std::vector<TDarvasBox> DarvasBoxList(const std::vector<double>& highs, const std::vector<double>& lows,
                                      const std::vector<double>& closes)
{
    std::vector<TDarvasBox> out;
    const int n = static_cast<int>(std::min({highs.size(), lows.size(), closes.size()}));
    int i = 0;
    while (i + 3 < n) {
        // The top: a high that the next three records do not pass.
        const double top = highs[i];
        if (top == ChartEmptyValue || highs[i + 1] > top || highs[i + 2] > top || highs[i + 3] > top) {
            ++i;
            continue;
        }
        // The bottom: the lowest low after the top that the next three records hold.
        int j = i + 1;
        double bottom = lows[j];
        bool found = false;
        // The search ends at a high above the top, which breaks the box before it forms, or when
        // fewer than three records remain after j.
        for (; j + 3 < n && highs[j] <= top; ++j) {
            bottom = std::min(bottom, lows[j]);
            if (lows[j] == bottom && lows[j + 1] >= bottom && lows[j + 2] >= bottom && lows[j + 3] >= bottom) {
                found = true;
                break;
            }
        }
        if (!found || bottom == ChartEmptyValue) {
            ++i;
            continue;
        }
        int end = j + 1;
        // The box lasts while closes stay between bottom and top; an empty close ends it too, and
        // the next top is sought from the first record outside.
        while (end < n && closes[end] != ChartEmptyValue && closes[end] <= top && closes[end] >= bottom)
            ++end;
        out.push_back({i, end - 1, top, bottom});
        i = end;
    }
    return out;
}
