#include "charts/ChartControlRender.h"
#include "charts/drawings/DrawingTools.h"
#include "platform/CandleTime.h"
#include "platform/Codepage.h"
#include "platform/TextCache.h"

#include <QDate>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

QColor Col(TColor c)
{
    return ColorToQt(c);
}

bool IsPrice(const TChartSeries& s)
{
    return (s.Type == stCandle || s.Type == stStockBar) && s.Name.endsWith(".close");
}

// The catalogue's Parabolic SAR, drawn as dots.
constexpr int ParabolicSarIndicator = 17;

// The decimals a scale label needs at this step between grid lines: 0 at 1 and more, 2 at 0.05.
int StepDigits(double step)
{
    if (!(step > 0))
        return 0;
    return std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 8);
}

AnsiString SymbolOf(const AnsiString& seriesName)
{
    const int dot = seriesName.lastIndexOf('.');
    return dot < 0 ? seriesName : seriesName.left(dot);
}

// The closes of a symbol's series, all records.
std::vector<double> ValuesOf(const TChartModel& m, const AnsiString& name)
{
    const TChartSeries* s = m.FindSeries(name);
    return s ? s->Values : std::vector<double>();
}

// Bricks or lines in their own index space: the last ones that fit, right-aligned.
struct TIndexSpace
{
    int First = 0;
    double Width = 8;
    double Left = 0; // the x of the first column shown
};

TIndexSpace FitLast(int count, const QRect& plot, int rightSpace)
{
    TIndexSpace s;
    const int w = std::max(1, plot.width() - rightSpace);
    // As wide as the plot lets them be, up to a broad brick; a few bricks stand at the right, by the scale.
    s.Width = std::max(6.0, std::min(80.0, w / std::max(1.0, static_cast<double>(count))));
    const int fit = static_cast<int>(w / s.Width);
    s.First = std::max(0, count - fit);
    s.Left = plot.left() + w - (count - s.First) * s.Width;
    return s;
}

// What a style of its own draws from a symbol's closes: the last bricks, columns or turns that fit the
// plot, whatever records are in view.
struct TStyleShapes
{
    std::vector<TStyleBrick> Bricks; // Renko, Three Line Break
    std::vector<TPnFColumn> Columns; // Point and Figure
    std::vector<TKagiPoint> Turns;   // Kagi
    double Box = 0;                  // the Point and Figure box size
    TIndexSpace Space;

    // Widens max and min to the prices drawn.
    void Extend(double& max, double& min) const
    {
        auto take = [&](double hi, double lo) {
            max = std::max(max, hi);
            min = std::min(min, lo);
        };
        for (size_t i = static_cast<size_t>(Space.First); i < Bricks.size(); ++i)
            take(Bricks[i].High, Bricks[i].Low);
        for (size_t i = static_cast<size_t>(Space.First); i < Columns.size(); ++i)
            take((Columns[i].HighBox + 1) * Box, Columns[i].LowBox * Box);
        // A turn is drawn from the one before it.
        for (size_t i = static_cast<size_t>(std::max(0, Space.First - 1)); i < Turns.size(); ++i)
            take(Turns[i].Price, Turns[i].Price);
    }
};

TStyleShapes StyleShapes(const TChartModel& m, const TChartLayout& l, const std::vector<double>& closes)
{
    TStyleShapes sh;
    int count = 0;
    if (m.PriceStyle == 2 || m.PriceStyle == 4) {
        sh.Bricks = m.PriceStyle == 2 ? RenkoBricks(closes, m.PriceStyleParam(1))
                                      : LineBreaks(closes, static_cast<int>(m.PriceStyleParam(1)));
        count = static_cast<int>(sh.Bricks.size());
    } else if (m.PriceStyle == 1) {
        sh.Box = m.PriceStyleParam(1);
        sh.Columns = PointFigureColumns(closes, sh.Box, static_cast<int>(m.PriceStyleParam(2)));
        count = static_cast<int>(sh.Columns.size());
    } else if (m.PriceStyle == 3) {
        sh.Turns = KagiPoints(closes, m.PriceStyleParam(1), m.PriceStyleParam(2) >= 1.0);
        count = static_cast<int>(sh.Turns.size());
    }
    sh.Space = FitLast(count, l.Plot, m.RightDrawingSpacePixels);
    return sh;
}

bool IsBrickStyle(int style)
{
    return style >= 1 && style <= 4;
}

// The Darvas boxes over the records in view, on the first symbol's panel; none when they are not shown.
std::vector<TDarvasBox> DarvasInView(const TChartModel& m, const TChartLayout& l, int panel)
{
    std::vector<TDarvasBox> shown;
    if (!m.DarvasBoxes || panel != 0 || m.PriceStyle != 0 || m.Symbol.isEmpty())
        return shown;
    for (const TDarvasBox& b : DarvasBoxList(ValuesOf(m, m.Symbol + ".high"), ValuesOf(m, m.Symbol + ".low"),
                                             ValuesOf(m, m.Symbol + ".close")))
        if (b.LastRecord >= l.First && b.FirstRecord < l.End)
            shown.push_back(b);
    return shown;
}

// One column of a price style that does not follow time, or one record's box of a volume style: where it
// lies and the records it stands for, so that the volume panel puts its bars under it.
struct TSlot
{
    double X = 0;
    double Width = 0;
    int From = 0; // the records From .. To - 1
    int To = 0;
};

// The columns of the first symbol in the brick styles (Point and Figure, Renko, Three Line Break) and the
// boxes of the volume styles; empty in the others.
std::vector<TSlot> StyleSlots(const TChartModel& m, const TChartLayout& l)
{
    std::vector<TSlot> places;
    const int style = m.PriceStyle;
    if (m.Symbol.isEmpty())
        return places;
    if (style == 1 || style == 2 || style == 4) {
        const std::vector<double> closes = ValuesOf(m, m.Symbol + ".close");
        std::vector<int> records; // the record each column starts at
        if (style == 1) {
            for (const TPnFColumn& c : PointFigureColumns(closes, m.PriceStyleParam(1), static_cast<int>(m.PriceStyleParam(2))))
                records.push_back(c.Record);
        } else {
            const auto bricks = style == 2 ? RenkoBricks(closes, m.PriceStyleParam(1))
                                           : LineBreaks(closes, static_cast<int>(m.PriceStyleParam(1)));
            // A brick stands for the records after the one that made the brick before it.
            int previous = -1;
            for (const TStyleBrick& b : bricks) {
                records.push_back(std::min(previous + 1, b.Record + 1));
                previous = std::max(previous, b.Record);
            }
        }
        const int count = static_cast<int>(records.size());
        const TIndexSpace sp = FitLast(count, l.Plot, m.RightDrawingSpacePixels);
        for (int i = sp.First; i < count; ++i) {
            TSlot slot;
            slot.X = sp.Left + (i - sp.First) * sp.Width;
            slot.Width = sp.Width;
            slot.From = records[static_cast<size_t>(i)];
            slot.To = i + 1 < count ? records[static_cast<size_t>(i) + 1] : m.RecordCount();
            places.push_back(slot);
        }
    } else if (style >= 5 && style <= 7) {
        const TChartSeries* vol = m.FindSeries(m.Symbol + ".volume");
        if (!vol)
            return places;
        double total = 0;
        for (int r = l.First; r < l.End; ++r)
            if (vol->Values[r] != ChartEmptyValue && vol->Values[r] > 0)
                total += vol->Values[r];
        double x = l.Plot.left();
        const double w = l.Plot.width() - m.RightDrawingSpacePixels;
        for (int r = l.First; r < l.End; ++r) {
            const double v = vol->Values[r] == ChartEmptyValue || vol->Values[r] < 0 ? 0 : vol->Values[r];
            const double bw = total > 0 ? w * v / total : 0;
            places.push_back(TSlot {x, bw, r, r + 1});
            x += bw;
        }
    }
    return places;
}

// The volume of the records a column stands for.
double SlotVolume(const TChartSeries& volume, const TSlot& slot)
{
    double sum = 0;
    for (int r = std::max(0, slot.From); r < slot.To && r < static_cast<int>(volume.Values.size()); ++r)
        if (volume.Values[static_cast<size_t>(r)] != ChartEmptyValue && volume.Values[static_cast<size_t>(r)] > 0)
            sum += volume.Values[static_cast<size_t>(r)];
    return sum;
}

void DrawTime(const TChartModel& m, const TChartLayout& l, QPainter& p, const QRect& area)
{
    const int n = l.End - l.First;
    if (n <= 0)
        return;
    TTextCache texts(p.font(), p.device());
    const int labelWidth = texts.Advance(QStringLiteral("00/00 00:00")) + 12;
    const int every = std::max(1, static_cast<int>(std::ceil(labelWidth / std::max(0.1, l.BarWidth))));
    p.setPen(Col(m.ChartForeColor));
    // The volume styles' boxes are as wide as their volumes: a label goes under its box's middle, where the
    // one before it leaves room.
    const std::vector<TSlot> boxes = m.PriceStyle >= 5 && m.PriceStyle <= 7 ? StyleSlots(m, l) : std::vector<TSlot>();
    double lastLabel = -1e9;
    for (int r = boxes.empty() ? l.First - l.First % every : l.First; r < l.End; r += boxes.empty() ? every : 1) {
        if (r < l.First || r >= m.RecordCount())
            continue;
        double boxX = 0;
        if (!boxes.empty()) {
            const TSlot& box = boxes[static_cast<size_t>(r - l.First)];
            boxX = box.X + box.Width / 2;
            if (box.Width <= 0 || boxX - lastLabel < labelWidth)
                continue;
        }
        const int x = static_cast<int>(boxes.empty() ? l.XOf(r) : boxX);
        if (x - labelWidth / 2 < l.Plot.left())
            continue; // a label cut by the left edge says nothing
        lastLabel = x;
        const QRect label(x - labelWidth / 2, l.TimeAxis.top() + 2, labelWidth, l.TimeAxis.height() - 2);
        if (!area.intersects(label.united(QRect(x, l.TimeAxis.top(), 1, 4))))
            continue;
        p.drawLine(x, l.TimeAxis.top(), x, l.TimeAxis.top() + 3);
        texts.Draw(p, label, Qt::AlignHCenter | Qt::AlignTop, TChartRenderer::TimeLabel(m, r));
    }
}

} // namespace

QString TChartRenderer::TimeLabel(const TChartModel& m, int record)
{
    const TCandleTime t = CandleTimeOfJDate(m.GetJDate(record));
    if (m.RealTimeXLabels)
        return QStringLiteral("%1:%2").arg(t.Minute / 60, 2, 10, QChar('0')).arg(t.Minute % 60, 2, 10, QChar('0'));
    return QDate(1899, 12, 30).addDays(t.Day).toString(QStringLiteral("dd/MM/yy"));
}

int TChartLayout::RecordAt(int x) const
{
    if (BarWidth <= 0)
        return First;
    return First + static_cast<int>(std::floor((x - Plot.left()) / BarWidth));
}

QRect TChartLayout::Column(int record) const
{
    const int x1 = static_cast<int>(std::floor(Plot.left() + (record - First) * BarWidth)) - 2;
    const int x2 = static_cast<int>(std::ceil(Plot.left() + (record - First + 1) * BarWidth)) + 2;
    return QRect(x1, Plot.top(), x2 - x1, Plot.height());
}

TChartLayout TChartRenderer::Layout(TChartModel& model, const QSize& size)
{
    TChartLayout l;
    l.Plot = QRect(0, 0, std::max(10, size.width() - ScaleWidth), std::max(10, size.height() - AxisHeight));
    l.Scale = QRect(l.Plot.right() + 1, 0, ScaleWidth, l.Plot.height());
    l.TimeAxis = QRect(0, l.Plot.bottom() + 1, l.Plot.width(), AxisHeight);
    model.PlotHeight = l.Plot.height();
    l.First = std::clamp(model.FirstVisibleRecord(), 0, std::max(0, model.RecordCount()));
    l.End = std::clamp(model.LastVisibleRecord(), l.First, model.RecordCount());
    if (l.End <= l.First) {
        l.First = 0;
        l.End = model.RecordCount();
    }
    const int n = std::max(1, l.End - l.First);
    const int w = std::max(10, l.Plot.width() - model.RightDrawingSpacePixels);
    l.BarWidth = static_cast<double>(w) / n;
    return l;
}

int TChartRenderer::YOf(const TChartModel& m, int panel, double value, double max, double min)
{
    const int y1 = m.PanelY1(panel) + 4;
    const int y2 = m.PanelY2(panel) - 4;
    if (max <= min)
        return (y1 + y2) / 2;
    return static_cast<int>(std::lround(y1 + (max - value) / (max - min) * (y2 - y1)));
}

void TChartRenderer::PanelRange(const TChartModel& m, int panel, const TChartLayout& l, double& max, double& min)
{
    max = -1e300;
    min = 1e300;
    bool indicatorsOnly = true;
    for (const TChartSeries& s : m.Series()) {
        if (s.Panel != panel || !s.Visible)
            continue;
        indicatorsOnly = indicatorsOnly && !IsPrice(s) && s.Type != stVolume;
        // Bricks, columns and turns are not the records in view: the scale takes what they draw.
        if (IsBrickStyle(m.PriceStyle) && (s.Type == stCandle || s.Type == stStockBar)) {
            if (IsPrice(s))
                StyleShapes(m, l, s.Values).Extend(max, min);
            continue;
        }
        for (int r = l.First; r < l.End; ++r) {
            const double v = s.Indicator < 0 ? s.Values[r] : m.Value(s.Name, r);
            if (v == ChartEmptyValue)
                continue;
            max = std::max(max, v);
            min = std::min(min, v);
        }
        if (s.Type == stVolume) {
            min = std::min(min, 0.0);
            // Under bricks a bar holds the volume of all the records of its brick.
            if (IsBrickStyle(m.PriceStyle) && SymbolOf(s.Name) == m.Symbol)
                for (const TSlot& slot : StyleSlots(m, l))
                    max = std::max(max, SlotVolume(s, slot));
        }
    }
    for (const TDarvasBox& b : DarvasInView(m, l, panel)) {
        max = std::max(max, b.Top);
        min = std::min(min, b.Bottom * (1 - m.DarvasStopPercent));
    }
    // A panel of indicators shows their level lines (RSI's 30 and 70 with the line between 40 and 60).
    if (indicatorsOnly && max >= min)
        for (const TChartObject& o : m.Objects())
            if (o.Panel == panel && o.Type == otLineStudy && !o.Selectable && o.Value1 == o.Value2 && (o.Style & 15) != 5) {
                max = std::max(max, o.Value1);
                min = std::min(min, o.Value1);
            }
    // A fixed scale (the window's, from the highs and lows in view) still takes in every band, stop line
    // and brick drawn on the panel.
    const TChartPanel& p = m.Panels()[panel];
    if (p.FixedScale && p.YMax > p.YMin) {
        max = std::max(max, p.YMax);
        min = std::min(min, p.YMin);
        return;
    }
    if (max < min) {
        max = 1;
        min = 0;
    } else if (max == min) {
        max += 0.5;
        min -= 0.5;
    }
}

void TChartRenderer::Paint(const TChartModel& m, const TChartLayout& l, QPainter& p, const QRect& areaIn,
                           const std::vector<std::pair<double, double>>* ranges)
{
    const QRect whole(0, 0, l.Scale.right() + 1, l.TimeAxis.bottom() + 1);
    const QRect area = areaIn.isEmpty() ? whole : areaIn;
    p.fillRect(area, Col(m.ChartBackColor));
    if (m.BackGradientTop != 0 || m.BackGradientBottom != 0) {
        QLinearGradient gradient(0, l.Plot.top(), 0, l.Plot.bottom());
        gradient.setColorAt(0, Col(m.BackGradientTop));
        gradient.setColorAt(1, Col(m.BackGradientBottom));
        p.fillRect(area.intersected(l.Plot), gradient);
    }
    QFont font = p.font();
    if (!m.TextAreaFontName.isEmpty())
        font.setFamily(AnsiToQt(m.TextAreaFontName));
    font.setPointSizeF(std::max(6.0, 8.0 * m.TextAreaFontSize / 100.0));
    p.setFont(font);
    TTextCache texts(p.font(), p.device());
    const int half = p.fontMetrics().height() / 2;

    // Records under the area being painted, with room for the widest pen; a part of the picture skips what
    // lies wholly above or below it.
    int pen = 1;
    for (const TChartSeries& s : m.Series())
        pen = std::max(pen, s.Weight);
    const int reach = pen + 3;
    const int from = std::clamp(l.RecordAt(area.left() - reach) - 1, l.First, l.End);
    const int to = std::clamp(l.RecordAt(area.right() + reach) + 2, l.First, l.End);
    const bool part = area != whole;
    const int areaTop = area.top() - reach;
    const int areaBottom = area.bottom() + reach;
    auto outside = [&](int top, int bottom) { return part && (bottom < areaTop || top > areaBottom); };
    const int bodyHalf = static_cast<int>(std::max(0.0, l.BarWidth * 0.35));

    const QColor fore = Col(m.ChartForeColor);
    const std::vector<TSlot> places = StyleSlots(m, l);
    for (int panel = 0; panel < m.PanelCount(); ++panel) {
        if (!m.PanelShown(panel))
            continue;
        const int y1 = m.PanelY1(panel);
        const int y2 = m.PanelY2(panel);
        double max = 0, min = 0;
        if (ranges && panel < static_cast<int>(ranges->size()))
            std::tie(max, min) = (*ranges)[static_cast<size_t>(panel)];
        else
            PanelRange(m, panel, l, max, min);
        // The panel's rows once: the pixel of a value is then a multiply and an add.
        const double top = m.PanelY1(panel) + 4;
        const double span = (m.PanelY2(panel) - 4) - top;
        const double scale = max > min ? span / (max - min) : 0;
        auto y = [=](double v) {
            return scale == 0 ? static_cast<int>(top + span / 2) : static_cast<int>(std::lround(top + (max - v) * scale));
        };

        // Grid and separator.
        const double stepRaw = (max - min) / std::max(1, (y2 - y1) / 40);
        const double mag = std::pow(10.0, std::floor(std::log10(std::max(stepRaw, 1e-12))));
        const double step = stepRaw <= 0 ? 1 : (stepRaw / mag < 2 ? 2 : stepRaw / mag < 5 ? 5 : 10) * mag;
        // A price panel labels its scale with the symbol's decimals; a panel of indicators or volume with as
        // many as its step needs (RSI 50, not 50.0000).
        const bool prices = std::any_of(m.Series().begin(), m.Series().end(),
                                        [panel](const TChartSeries& s) { return s.Panel == panel && IsPrice(s); });
        const int digits = prices ? m.Panels()[panel].Digits : StepDigits(step);
        const QPen gridPen(Col(m.GridColor), 1, Qt::DotLine);
        for (double v = std::ceil(min / step) * step; v <= max && step > 0; v += step) {
            const int yy = y(v);
            // A part of the picture draws only the lines, ticks and labels it crosses: a dotted line is dashed
            // along its whole length, clipped or not.
            if (m.YGrid && (!part || area.intersects(QRect(l.Plot.left(), yy, l.Plot.width(), 1)))) {
                // Only across the part, from a dot of the whole line's pattern (one dot in three pixels).
                int from = l.Plot.left(), to = l.Plot.right();
                if (part) {
                    from += std::max(0, (area.left() - from) / 3 * 3);
                    to = std::min(to, area.right());
                }
                p.setPen(gridPen);
                p.drawLine(from, yy, to, yy);
            }
            if (!part || area.intersects(QRect(l.Scale.left(), yy, 4, 1))) {
                p.setPen(fore);
                p.drawLine(l.Scale.left(), yy, l.Scale.left() + 3, yy);
            }
            const QRect labelRect(l.Scale.left() + 5, yy - 8, ScaleWidth - 6, 16);
            // A label that would cross its panel's edge (the separator above, the next panel below) keeps
            // its tick only.
            if (area.intersects(labelRect) && yy - half > y1 && yy + half < y2) {
                // Fewer decimals rather than a label cut at the window's edge.
                QString label = QString::number(v, 'f', digits);
                for (int d = digits - 1; d >= 0 && texts.Advance(label) > ScaleWidth - 6; --d)
                    label = QString::number(v, 'f', d);
                p.setPen(fore);
                texts.Draw(p, labelRect, Qt::AlignLeft | Qt::AlignVCenter, label);
            }
        }
        if (m.HorizontalSeparators && panel > 0 && (!part || area.intersects(QRect(0, y1, l.Scale.right() + 1, 1)))) {
            p.setPen(Col(m.HorizontalSeparatorColor));
            p.drawLine(0, y1, l.Scale.right(), y1);
        }

        // Series, boxes and objects stay inside the panel: a band or a line beyond its scale would run over the
        // time labels or the panel below.
        p.save();
        p.setClipRect(QRect(l.Plot.left(), y1, l.Plot.width(), y2 - y1), Qt::IntersectClip);
        for (const TChartSeries& s : m.Series()) {
            if (s.Panel != panel || !s.Visible)
                continue;
            if (s.Type == stVolume) {
                std::vector<QRect> up, down;
                up.reserve(to - from);
                const int base = y(std::max(min, 0.0));
                // Under the columns of a style of its own, each bar stands under its column.
                const bool underSlots = !places.empty() && SymbolOf(s.Name) == m.Symbol;
                for (const TSlot& slot : places) {
                    const double v = underSlots ? SlotVolume(s, slot) : 0;
                    if (v <= 0 || slot.Width < 1)
                        continue;
                    const int top = y(v);
                    up.emplace_back(static_cast<int>(slot.X), top, std::max(1, static_cast<int>(slot.Width) - 1),
                                    std::max(1, base - top));
                }
                for (int r = underSlots ? to : from; r < to; ++r) {
                    const double v = s.Values[r];
                    if (v == ChartEmptyValue || v <= 0)
                        continue;
                    const int x = static_cast<int>(l.XOf(r));
                    const int top = y(v);
                    if (outside(std::min(top, base), std::max(top, base)))
                        continue;
                    up.emplace_back(x - bodyHalf, top, bodyHalf * 2 + 1, std::max(1, base - top));
                }
                p.setPen(Qt::NoPen);
                p.setBrush(Col(s.Color == 0 ? 0x808080 : s.Color));
                p.drawRects(up.data(), static_cast<int>(up.size()));
                p.setBrush(Qt::NoBrush);
                continue;
            }
            if (IsPrice(s)) {
                const AnsiString sym = SymbolOf(s.Name);
                const TChartSeries* open = m.FindSeries(sym + ".open");
                const TChartSeries* high = m.FindSeries(sym + ".high");
                const TChartSeries* low = m.FindSeries(sym + ".low");
                if (!open || !high || !low)
                    continue;
                const int style = m.PriceStyle;
                if (IsBrickStyle(style)) {
                    // Styles of their own index space (drawn whole: the bricks do not follow records).
                    const TStyleShapes shapes = StyleShapes(m, l, s.Values);
                    const TIndexSpace& sp = shapes.Space;
                    p.setPen(fore);
                    if (style == 2 || style == 4) {
                        const auto& bricks = shapes.Bricks;
                        for (int i = sp.First; i < static_cast<int>(bricks.size()); ++i) {
                            const TStyleBrick& b = bricks[i];
                            const QRect r(static_cast<int>(sp.Left + (i - sp.First) * sp.Width), y(b.High),
                                          static_cast<int>(sp.Width) - 1, std::max(1, y(b.Low) - y(b.High)));
                            p.fillRect(r, Col(b.Up ? m.UpColor : m.DownColor));
                            p.drawRect(r);
                        }
                    } else if (style == 1) {
                        const double box = shapes.Box;
                        const auto& cols = shapes.Columns;
                        for (int i = sp.First; i < static_cast<int>(cols.size()); ++i) {
                            const TPnFColumn& c = cols[i];
                            const int x = static_cast<int>(sp.Left + (i - sp.First) * sp.Width);
                            p.setPen(QPen(Col(c.Up ? m.UpColor : m.DownColor), 1));
                            for (int b = c.LowBox; b <= c.HighBox; ++b) {
                                const int top = y((b + 1) * box);
                                const int bottom = y(b * box);
                                const QRect cell(x + 1, top, static_cast<int>(sp.Width) - 2, std::max(1, bottom - top));
                                if (c.Up) {
                                    p.drawLine(cell.topLeft(), cell.bottomRight());
                                    p.drawLine(cell.topRight(), cell.bottomLeft());
                                } else {
                                    p.drawEllipse(cell);
                                }
                            }
                        }
                    } else {
                        const auto& pts = shapes.Turns;
                        for (int i = std::max(1, sp.First); i < static_cast<int>(pts.size()); ++i) {
                            const double x0 = sp.Left + (i - 1 - sp.First + 0.5) * sp.Width;
                            const double x1 = x0 + sp.Width;
                            p.setPen(QPen(Col(pts[i].Thick ? m.UpColor : m.DownColor), pts[i].Thick ? 3 : 1));
                            p.drawLine(QPointF(x0, y(pts[i - 1].Price)), QPointF(x0, y(pts[i].Price)));
                            if (i + 1 < static_cast<int>(pts.size()))
                                p.drawLine(QPointF(x0, y(pts[i].Price)), QPointF(x1, y(pts[i].Price)));
                        }
                    }
                    continue;
                }
                const TChartSeries* vol = m.FindSeries(sym + ".volume");
                if (style >= 5 && style <= 7 && vol) {
                    // Volume styles: widths in proportion to the records' volumes.
                    double total = 0;
                    for (int r = l.First; r < l.End; ++r)
                        if (vol->Values[r] != ChartEmptyValue && vol->Values[r] > 0)
                            total += vol->Values[r];
                    double x = l.Plot.left();
                    const double w = l.Plot.width() - m.RightDrawingSpacePixels;
                    for (int r = l.First; r < l.End; ++r) {
                        const double v = vol->Values[r] == ChartEmptyValue ? 0 : vol->Values[r];
                        const double bw = total > 0 ? w * v / total : 0;
                        const double o = open->Values[r], h = high->Values[r], lo = low->Values[r], c = s.Values[r];
                        if (o != ChartEmptyValue && bw > 0) {
                            const bool upBar = c >= o;
                            const QColor col = Col(upBar ? m.UpColor : m.DownColor);
                            const QRectF range(x, y(h), std::max(1.0, bw - 1), std::max(1, y(lo) - y(h)));
                            const QRectF body(x, y(std::max(o, c)), std::max(1.0, bw - 1),
                                              std::max(1, y(std::min(o, c)) - y(std::max(o, c))));
                            if (style == 5) {
                                // Equi Volume: the box of the range.
                                p.fillRect(range, col);
                            } else if (style == 6) {
                                // Equi Volume Shadow: the range's box as a pale shadow behind the body.
                                QColor shadow = col;
                                shadow.setAlpha(80);
                                p.fillRect(range, shadow);
                                p.fillRect(body, col);
                            } else {
                                // Candle Volume: a wick over the range and the body.
                                p.setPen(col);
                                p.drawLine(QPointF(x + bw / 2, y(h)), QPointF(x + bw / 2, y(lo)));
                                p.fillRect(body, col);
                            }
                        }
                        x += bw;
                    }
                    continue;
                }
                // Candles and bars of the records under the area.
                std::vector<QRect> upBodies, downBodies;
                std::vector<QLine> upWicks, downWicks;
                upBodies.reserve(to - from);
                upWicks.reserve(to - from);
                for (int r = from; r < to; ++r) {
                    const double o = open->Values[r], h = high->Values[r], lo = low->Values[r], c = s.Values[r];
                    if (o == ChartEmptyValue || c == ChartEmptyValue)
                        continue;
                    const int x = static_cast<int>(l.XOf(r));
                    const bool upBar = c >= o;
                    auto& wicks = upBar ? upWicks : downWicks;
                    const int yh = y(h), yl = y(lo), yo = y(o), yc = y(c);
                    if (outside(std::min({yh, yl, yo, yc}), std::max({yh, yl, yo, yc})))
                        continue;
                    if (s.Type == stCandle) {
                        wicks.emplace_back(x, yh, x, yl);
                        (upBar ? upBodies : downBodies)
                            .emplace_back(x - bodyHalf, std::min(yo, yc), bodyHalf * 2 + 1, std::max(1, std::abs(yo - yc)));
                    } else {
                        wicks.emplace_back(x, yh, x, yl);
                        wicks.emplace_back(x - bodyHalf, yo, x, yo);
                        wicks.emplace_back(x, yc, x + bodyHalf, yc);
                    }
                }
                const bool candle = s.Type == stCandle;
                const TColor upC = candle ? m.UpColor : (s.Color ? s.Color : m.UpColor);
                const TColor downC = candle ? m.DownColor : (s.Color ? s.Color : m.DownColor);
                p.setPen(QPen(Col(upC), candle ? 1 : s.Weight));
                p.drawLines(upWicks.data(), static_cast<int>(upWicks.size()));
                p.setPen(QPen(Col(downC), candle ? 1 : s.Weight));
                p.drawLines(downWicks.data(), static_cast<int>(downWicks.size()));
                if (candle) {
                    p.setPen(m.CandleUpOutlineColor == clNone ? QPen(Qt::NoPen) : QPen(Col(m.CandleUpOutlineColor)));
                    p.setBrush(Col(m.UpColor));
                    p.drawRects(upBodies.data(), static_cast<int>(upBodies.size()));
                    p.setPen(m.CandleDownOutlineColor == clNone ? QPen(Qt::NoPen) : QPen(Col(m.CandleDownOutlineColor)));
                    p.setBrush(Col(m.DownColor));
                    p.drawRects(downBodies.data(), static_cast<int>(downBodies.size()));
                    p.setBrush(Qt::NoBrush);
                }
                continue;
            }
            if (s.Type == stLine) {
                if (m.PriceStyle >= 1 && m.PriceStyle <= 7 && s.Indicator == 0 && panel == 0)
                    continue; // the price line follows the time styles only
                QPolygonF line;
                line.reserve(to - from + 2);
                const int a = std::max(l.First, from - 1);
                const int b = std::min(l.End, to + 1);
                auto flush = [&] {
                    if (line.size() > 1)
                        p.drawPolyline(line);
                    line.clear();
                };
                p.setPen(QPen(Col(s.Color), std::max(1, s.Weight)));
                if (s.Indicator == ParabolicSarIndicator) {
                    // The stop-and-reverse points jump from one side of the prices to the other: dots, not a line.
                    p.setBrush(Col(s.Color));
                    const double radius = std::clamp(l.BarWidth * 0.25, 1.0, 2.5);
                    for (int r = a; r < b; ++r) {
                        const double v = m.Value(s.Name, r);
                        if (v != ChartEmptyValue)
                            p.drawEllipse(QPointF(l.XOf(r), y(v)), radius, radius);
                    }
                    p.setBrush(Qt::NoBrush);
                    continue;
                }
                for (int r = a; r < b; ++r) {
                    const double v = s.Indicator < 0 ? s.Values[r] : m.Value(s.Name, r);
                    if (v == ChartEmptyValue) {
                        flush();
                        continue;
                    }
                    line.append(QPointF(l.XOf(r), y(v)));
                }
                flush();
            }
        }

        // Darvas boxes on the first symbol's panel.
        for (const TDarvasBox& b : DarvasInView(m, l, panel)) {
            const QRectF r(QPointF(l.XOf(b.FirstRecord), y(b.Top)), QPointF(l.XOf(b.LastRecord), y(b.Bottom)));
            p.setPen(QPen(QColor(0, 0, 255), 1));
            p.drawRect(r);
            p.setPen(QPen(QColor(255, 0, 0), 1, Qt::DashLine));
            const int stop = y(b.Bottom * (1 - m.DarvasStopPercent));
            p.drawLine(QPointF(r.left(), stop), QPointF(r.right(), stop));
        }

        // The drawing objects of the panel, each by its tool.
        const TDrawingFrame frame {m, l, panel, max, min};
        for (const TChartObject& o : m.Objects()) {
            if (o.Panel != panel)
                continue;
            // A level line (the price line among them) is a strip across the plot: a part of the picture
            // that misses the strip leaves it.
            if (part && o.Type == otLineStudy && o.StudyType < 0 && o.Value1 == o.Value2) {
                const int margin = std::max(1, o.Weight) + 3;
                if (!area.intersects(QRect(l.Plot.left(), y(o.Value1) - margin, l.Plot.width(), 2 * margin + 1)))
                    continue;
            }
            PaintObject(o, frame, p, o.Type == m.SelectedType && o.Key == m.SelectedKey);
        }
        p.restore();

        // Price markers of the last ticks and of the horizontal lines.
        auto marker = [&](double price, TColor colour) {
            const int yy = y(price);
            const QRect r(l.Scale.left() + 1, yy - 8, ScaleWidth - 2, 16);
            if (!area.intersects(r))
                return;
            p.fillRect(r, Col(colour));
            p.setPen(Qt::white);
            texts.Draw(p, r.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::number(price, 'f', digits));
        };
        const bool bricks = IsBrickStyle(m.PriceStyle);
        for (const TLastTick& t : m.LastTicks())
            if (!bricks && m.GetPanelBySeriesName(t.Series) == panel)
                marker(t.Price, t.Color);
        // The titles stand in a band along the panel's top.
        if (m.DisplayTitles && area.intersects(QRect(0, y1 - 4, whole.width(), 28))) {
            int x = l.Plot.left() + 4;
            p.setPen(fore);
            for (const TChartSeries& s : m.Series())
                if (s.Panel == panel && s.Visible && (IsPrice(s) || s.Type == stVolume || s.Indicator >= 0)) {
                    const QString title = QString::fromLatin1(IsPrice(s) ? SymbolOf(s.Name) : s.Name);
                    const int width = texts.Advance(title);
                    if (!area.intersects(QRect(x - 4, y1 - 4, width + 8, 24))) {
                        x += width + 12;
                        continue;
                    }
                    // On the chart's background, so that bars reaching the panel's top do not run through it.
                    p.fillRect(QRect(x - 1, y1 + 2, width + 2, 13), Col(m.ChartBackColor));
                    // An indicator's title in its line's colour tells the lines of a panel apart.
                    p.setPen(s.Indicator >= 0 ? Col(s.Color) : fore);
                    texts.Draw(p, QPoint(x, y1 + 12), title);
                    if (m.DisplayTitleBorder)
                        p.drawRect(x - 2, y1 + 1, width + 4, 14);
                    x += width + 12;
                }
        }
    }
    p.setPen(fore);
    if (!part || area.intersects(QRect(l.Scale.left(), 0, 1, l.Plot.bottom() + 1)))
        p.drawLine(l.Scale.left(), 0, l.Scale.left(), l.Plot.bottom());
    if (!part || area.intersects(QRect(0, l.Plot.bottom(), l.Scale.right() + 1, 1)))
        p.drawLine(0, l.Plot.bottom(), l.Scale.right(), l.Plot.bottom());
    // Bricks, columns and turns do not follow time: no time labels under them.
    if (area.intersects(l.TimeAxis) && !(m.PriceStyle >= 1 && m.PriceStyle <= 4))
        DrawTime(m, l, p, area);
}

const TChartObject* TChartRenderer::HitObject(const TChartModel& m, const TChartLayout& l, const QPoint& at)
{
    const int panel = m.GetPanelByPixel(at.y());
    if (panel < 0 || !l.Plot.contains(at))
        return nullptr;
    double max = 0, min = 0;
    PanelRange(m, panel, l, max, min);
    const TDrawingFrame frame {m, l, panel, max, min};
    // The anchors of the selected object are its grips, even where its construction does not pass.
    for (const TChartObject& o : m.Objects())
        if (o.Panel == panel && o.Type == m.SelectedType && o.Key == m.SelectedKey)
            for (int which = 1; which <= 2; ++which) {
                QPointF anchor;
                if (AnchorPoint(o, frame, which, anchor) && std::hypot(anchor.x() - at.x(), anchor.y() - at.y()) <= 6)
                    return &o;
            }
    for (auto it = m.Objects().rbegin(); it != m.Objects().rend(); ++it)
        if (it->Panel == panel)
            if (ObjectTouches(*it, frame, QPointF(at)))
                return &*it;
    return nullptr;
}

AnsiString TChartRenderer::HitSeries(const TChartModel& m, const TChartLayout& l, const QPoint& at)
{
    const int panel = m.GetPanelByPixel(at.y());
    const int r = l.RecordAt(at.x());
    if (panel < 0 || r < l.First || r >= l.End)
        return AnsiString();
    double max = 0, min = 0;
    PanelRange(m, panel, l, max, min);
    for (const TChartSeries& s : m.Series()) {
        if (s.Panel != panel || !s.Visible)
            continue;
        if (IsPrice(s)) {
            const AnsiString sym = SymbolOf(s.Name);
            const double h = m.Value(sym + ".high", r), lo = m.Value(sym + ".low", r);
            if (h != ChartEmptyValue && at.y() >= YOf(m, panel, h, max, min) - 2 && at.y() <= YOf(m, panel, lo, max, min) + 2)
                return s.Name;
        } else {
            const double v = m.Value(s.Name, r);
            if (v != ChartEmptyValue && std::abs(YOf(m, panel, v, max, min) - at.y()) <= 3)
                return s.Name;
        }
    }
    return AnsiString();
}
