#include "charts/ChartControlRender.h"
#include "charts/drawings/DrawingTools.h"
#include "charts/pricestyles/PriceStyles.h"
#include "platform/CandleTime.h"
#include "platform/TextCache.h"

#include <QDate>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>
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

// The Darvas boxes over the records in view, on the first symbol's panel; none when they are not shown.
std::vector<TDarvasBox> DarvasInView(const TChartModel& m, const TChartLayout& l, int panel)
{
    std::vector<TDarvasBox> shown;
    if (!m.DarvasBoxes || panel != 0 || m.PriceStyle != psStandard || m.Symbol.isEmpty())
        return shown;
    for (const TDarvasBox& b : DarvasBoxList(SeriesValues(m, m.Symbol + ".high"), SeriesValues(m, m.Symbol + ".low"),
                                             SeriesValues(m, m.Symbol + ".close")))
        if (b.LastRecord >= l.First && b.FirstRecord < l.End)
            shown.push_back(b);
    return shown;
}

// A Darvas box's top line is drawn whole and a title does not cover it: the scale rises until the highest
// box top lies below the titles (bars reaching the top pass behind the titles instead).
void BoxesBelowTitles(const TChartModel& m, const TChartLayout& l, int panel, double boxTop, double& max, double min)
{
    // Rows from the scale's top (4 rows into the panel) to the first row below the titles.
    const double rows = l.TitleBand + 1 - 4;
    const double span = (m.PanelY2(panel) - 4) - (m.PanelY1(panel) + 4);
    if (!m.DisplayTitles || boxTop <= min || span <= 2 * rows)
        return;
    const double k = rows / span;
    max = std::max(max, (boxTop - k * min) / (1 - k));
}

// Titles in a text larger than the default would hide whole bars (at 72 points a run of the highest ones):
// the scale then rises until the panel's highest value lies below them. At the default text and smaller a
// bar reaching the top still passes behind its titles by a wick's tip, as it always did.
void HighestBelowTitles(const TChartModel& m, const TChartLayout& l, int panel, double& max, double min)
{
    if (m.TextAreaFontSize > TChartModel::DefaultTextAreaFontSize)
        BoxesBelowTitles(m, l, panel, max, max, min);
}

// The columns of the chart's symbol where its style places them (bricks, boxes of the volume styles);
// empty where each record stands at its time.
std::vector<TSlot> StyleSlots(const TChartModel& m, const TChartLayout& l)
{
    const TPriceStylePainter& painter = PriceStylePainter(m.PriceStyle);
    if (m.Symbol.isEmpty() || !painter.Slots)
        return {};
    return painter.Slots(m, l);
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
    const int labelWidth = TChartRenderer::Metrics(p.font()).Time + 12;
    const int every = std::max(1, static_cast<int>(std::ceil(labelWidth / std::max(0.1, l.BarWidth))));
    p.setPen(Col(m.ChartForeColor));
    // The volume styles' boxes are as wide as their volumes: a label goes under its box's middle, where the
    // one before it leaves room.
    const std::vector<TSlot> boxes = IsVolumeStyle(m.PriceStyle) ? StyleSlots(m, l) : std::vector<TSlot>();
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

// What every panel's layers share: the whole picture, its texts and its foreground.
struct TPictureText
{
    TTextCache& Texts;
    int Half = 0; // half a line of text
    QColor Fore;
    int Width = 0; // the whole picture's
};

// The grid's step of a panel's scale and the decimals of its labels.
struct TScaleStep
{
    double Step = 1;
    int Digits = 0;
};

// A scale label stands clear of its panel's edges (the separator above, the next panel below).
bool LabelFits(const TChartModel& m, int panel, int y, int half)
{
    return y - half > m.PanelY1(panel) && y + half < m.PanelY2(panel);
}

// The next step down of 1, 2, 5, 10, ...
double FinerStep(double step)
{
    const double mag = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    return std::lround(step / mag) == 5 ? 2 * mag : step / 2;
}

bool AnyLabelFits(const TPanelFrame& f, double step, int half)
{
    for (double v = std::ceil(f.Min / step) * step; v <= f.Max; v += step)
        if (LabelFits(f.Model, f.Panel, f.Y(v), half))
            return true;
    return false;
}

TScaleStep ScaleStep(const TPanelFrame& f, int half)
{
    const TChartModel& m = f.Model;
    // A grid line every 40 rows, or every two and a half lines of a larger text.
    const int rows = std::max(40, 5 * half);
    const double stepRaw = (f.Max - f.Min) / std::max(1, (m.PanelY2(f.Panel) - m.PanelY1(f.Panel)) / rows);
    const double mag = std::pow(10.0, std::floor(std::log10(std::max(stepRaw, 1e-12))));
    TScaleStep s;
    s.Step = stepRaw <= 0 ? 1 : (stepRaw / mag < 2 ? 2 : stepRaw / mag < 5 ? 5 : 10) * mag;
    // A short panel (the volume's) has its grid lines at its edges only: a finer step puts a figure inside.
    for (int finer = 0; finer < 8 && stepRaw > 0 && !AnyLabelFits(f, s.Step, half); ++finer)
        s.Step = FinerStep(s.Step);
    // A price panel labels its scale with the symbol's decimals; a panel of indicators or volume with as
    // many as its step needs (RSI 50, not 50.0000).
    const bool prices = std::any_of(m.Series().begin(), m.Series().end(),
                                    [&f](const TChartSeries& s) { return s.Panel == f.Panel && IsPrice(s); });
    s.Digits = prices ? m.Panels()[f.Panel].Digits : StepDigits(s.Step);
    return s;
}

// The rows of the panel's price markers: the last ticks and the horizontal lines' marks.
std::vector<std::pair<int, const TLastTick*>> Markers(const TPanelFrame& f)
{
    std::vector<std::pair<int, const TLastTick*>> rows;
    if (IsBrickStyle(f.Model.PriceStyle))
        return rows; // bricks, columns and turns show no last price
    const int top = f.Model.PanelY1(f.Panel), bottom = f.Model.PanelY2(f.Panel);
    for (const TLastTick& t : f.Model.LastTicks())
        if (f.Model.GetPanelBySeriesName(t.Series) == f.Panel)
            rows.emplace_back(TChartRenderer::MarkerRow(f.Layout, f.Y(t.Price), top, bottom), &t);
    return rows;
}

// Whether a marker would cover a label's text.
bool Covered(const TChartLayout& l, int labelY, int markerY, int half)
{
    return std::abs(labelY - markerY) < l.MarkerHalf + half;
}

// Grid lines, the scale's ticks and labels, and the separator above the panel.
void PaintScale(const TPanelFrame& f, TPictureText& text, QPainter& p)
{
    const TChartModel& m = f.Model;
    const TChartLayout& l = f.Layout;
    const QRect& area = f.Area;
    const int y1 = m.PanelY1(f.Panel);
    const int y2 = m.PanelY2(f.Panel);
    // The labels reach half their height past the panel's rows.
    if (f.Part && !area.intersects(QRect(0, y1 - l.MarkerHalf, text.Width, y2 - y1 + 2 * l.MarkerHalf + 1)))
        return;
    const TScaleStep scale = ScaleStep(f, text.Half);
    const double step = scale.Step;
    const auto markers = Markers(f);
    const QPen gridPen(Col(m.GridColor), 1, Qt::DotLine);
    // The row of the last label shown, from the bottom up: a short panel (a volume panel of a tiled chart)
    // has grid lines closer than a line of text, and a label on top of the one below it reads as neither.
    int lastLabel = std::numeric_limits<int>::max();
    for (double v = std::ceil(f.Min / step) * step; v <= f.Max && step > 0; v += step) {
        const int yy = f.Y(v);
        // A part of the picture draws only the lines, ticks and labels it crosses: a dotted line is dashed
        // along its whole length, clipped or not.
        if (m.YGrid && (!f.Part || area.intersects(QRect(l.Plot.left(), yy, l.Plot.width(), 1)))) {
            // Only across the part, from a dot of the whole line's pattern (one dot in three pixels).
            int from = l.Plot.left(), to = l.Plot.right();
            if (f.Part) {
                from += std::max(0, (area.left() - from) / 3 * 3);
                to = std::min(to, area.right());
            }
            p.setPen(gridPen);
            p.drawLine(from, yy, to, yy);
        }
        if (!f.Part || area.intersects(QRect(l.Scale.left(), yy, 4, 1))) {
            p.setPen(text.Fore);
            p.drawLine(l.Scale.left(), yy, l.Scale.left() + 3, yy);
        }
        const QRect labelRect(l.Scale.left() + TChartRenderer::LabelLeft, yy - l.MarkerHalf,
                              l.Scale.width() - TChartRenderer::LabelLeft, 2 * l.MarkerHalf);
        // A label that would cross its panel's edge or the label below, or that a price marker would half
        // hide, keeps its tick only. Which labels stand clear of each other does not depend on the markers:
        // a marker then changes only the labels it covers.
        if (!LabelFits(m, f.Panel, yy, text.Half) || lastLabel - yy <= 2 * text.Half)
            continue;
        lastLabel = yy;
        const bool covered = std::any_of(markers.begin(), markers.end(),
                                         [&](const auto& marker) { return Covered(l, yy, marker.first, text.Half); });
        if (area.intersects(labelRect) && !covered) {
            // Every decimal: the layout made the scale as wide as its widest label.
            p.setPen(text.Fore);
            text.Texts.Draw(p, labelRect, Qt::AlignLeft | Qt::AlignVCenter, QString::number(v, 'f', scale.Digits));
        }
    }
    if (m.HorizontalSeparators && f.Panel > 0 && (!f.Part || area.intersects(QRect(0, y1, text.Width, 1)))) {
        p.setPen(Col(m.HorizontalSeparatorColor));
        p.drawLine(0, y1, l.Scale.right(), y1);
    }
}

void PaintVolume(const TPanelFrame& f, const TChartSeries& s, const std::vector<TSlot>& places, QPainter& p)
{
    std::vector<QRect> up;
    up.reserve(f.To - f.From);
    const int base = f.Y(std::max(f.Min, 0.0));
    // Under the columns of a style of its own, each bar stands under its column.
    const bool underSlots = !places.empty() && SymbolOf(s.Name) == f.Model.Symbol;
    for (const TSlot& slot : places) {
        const double v = underSlots ? SlotVolume(s, slot) : 0;
        if (v <= 0 || slot.Width < 1)
            continue;
        const int top = f.Y(v);
        up.emplace_back(static_cast<int>(slot.X), top, std::max(1, static_cast<int>(slot.Width) - 1),
                        std::max(1, base - top));
    }
    for (int r = underSlots ? f.To : f.From; r < f.To; ++r) {
        const double v = s.Values[r];
        if (v == ChartEmptyValue || v <= 0)
            continue;
        const int x = static_cast<int>(f.Layout.XOf(r));
        const int top = f.Y(v);
        if (f.Outside(std::min(top, base), std::max(top, base)))
            continue;
        up.emplace_back(x - f.BodyHalf, top, f.BodyHalf * 2 + 1, std::max(1, base - top));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Col(s.Color == 0 ? 0x808080 : s.Color));
    p.drawRects(up.data(), static_cast<int>(up.size()));
    p.setBrush(Qt::NoBrush);
}

// How a line series is drawn, shared by the painting and the hit test: whether at all, its value at a
// record, and the radius of the dots drawn instead of a line.
bool LineDrawn(const TChartModel& m, const TChartSeries& s, int panel)
{
    // The price line follows the time styles only.
    return !(m.PriceStyle >= psPointFigure && m.PriceStyle <= psCandleVolume && s.Indicator == 0 && panel == 0);
}

double LineValue(const TChartModel& m, const TChartSeries& s, int record)
{
    return s.Indicator < 0 ? s.Values[record] : m.Value(s.Name, record);
}

double LineDotRadius(const TChartLayout& l)
{
    return std::clamp(l.BarWidth * 0.25, 1.0, 2.5);
}

void PaintLine(const TPanelFrame& f, const TChartSeries& s, QPainter& p)
{
    const TChartModel& m = f.Model;
    const TChartLayout& l = f.Layout;
    if (!LineDrawn(m, s, f.Panel))
        return;
    QPolygonF line;
    line.reserve(f.To - f.From + 2);
    const int a = std::max(l.First, f.From - 1);
    const int b = std::min(l.End, f.To + 1);
    p.setPen(QPen(Col(s.Color), std::max(1, s.Weight)));
    if (s.Indicator == ParabolicSarIndicator) {
        // The stop-and-reverse points jump from one side of the prices to the other: dots, not a line.
        p.setBrush(Col(s.Color));
        const double radius = LineDotRadius(l);
        for (int r = a; r < b; ++r) {
            const double v = m.Value(s.Name, r);
            if (v != ChartEmptyValue)
                p.drawEllipse(QPointF(l.XOf(r), f.Y(v)), radius, radius);
        }
        p.setBrush(Qt::NoBrush);
        return;
    }
    auto flush = [&] {
        if (line.size() > 1)
            p.drawPolyline(line);
        line.clear();
    };
    for (int r = a; r < b; ++r) {
        const double v = LineValue(m, s, r);
        if (v == ChartEmptyValue) {
            flush();
            continue;
        }
        line.append(QPointF(l.XOf(r), f.Y(v)));
    }
    flush();
}

// The panel's series, its Darvas boxes and its drawing objects, inside the panel: a band or a line beyond
// its scale would run over the time labels or the panel below.
void PaintPlot(const TPanelFrame& f, const std::vector<TSlot>& places, QPainter& p)
{
    const TChartModel& m = f.Model;
    const TChartLayout& l = f.Layout;
    const int y1 = m.PanelY1(f.Panel);
    const QRect plot(l.Plot.left(), y1, l.Plot.width(), m.PanelY2(f.Panel) - y1);
    if (!f.Area.intersects(plot))
        return;
    p.save();
    p.setClipRect(plot, Qt::IntersectClip);
    for (const TChartSeries& s : m.Series()) {
        if (s.Panel != f.Panel || !s.Visible)
            continue;
        if (s.Type == stVolume) {
            PaintVolume(f, s, places, p);
        } else if (IsPrice(s)) {
            const AnsiString sym = SymbolOf(s.Name);
            const TChartSeries* open = m.FindSeries(sym + ".open");
            const TChartSeries* high = m.FindSeries(sym + ".high");
            const TChartSeries* low = m.FindSeries(sym + ".low");
            if (open && high && low) {
                const TPriceBars bars {*open, *high, *low, s, m.FindSeries(sym + ".volume")};
                PriceStylePainter(m.PriceStyle).Paint(f, bars, p);
            }
        } else if (s.Type == stLine) {
            PaintLine(f, s, p);
        }
    }

    for (const TDarvasBox& b : DarvasInView(m, l, f.Panel)) {
        const QRectF r(QPointF(l.XOf(b.FirstRecord), f.Y(b.Top)), QPointF(l.XOf(b.LastRecord), f.Y(b.Bottom)));
        p.setPen(QPen(QColor(0, 0, 255), 1));
        p.drawRect(r);
        p.setPen(QPen(QColor(255, 0, 0), 1, Qt::DashLine));
        const int stop = f.Y(b.Bottom * (1 - m.DarvasStopPercent));
        p.drawLine(QPointF(r.left(), stop), QPointF(r.right(), stop));
    }

    const TDrawingFrame frame {m, l, f.Panel, f.Max, f.Min};
    for (const TChartObject& o : m.Objects()) {
        if (o.Panel != f.Panel)
            continue;
        // A level line (the price line among them) is a strip across the plot: a part of the picture
        // that misses the strip leaves it.
        if (f.Part && o.Type == otLineStudy && o.StudyType < 0 && o.Value1 == o.Value2) {
            const int margin = std::max(1, o.Weight) + 3;
            if (!f.Area.intersects(QRect(l.Plot.left(), f.Y(o.Value1) - margin, l.Plot.width(), 2 * margin + 1)))
                continue;
        }
        PaintObject(o, frame, p, o.Type == m.SelectedType && o.Key == m.SelectedKey);
    }
    for (const TChartObject& o : m.Objects())
        if (o.Panel == f.Panel)
            PaintObjectLabels(o, frame, p);
    p.restore();
}

// Price markers of the last ticks and of the horizontal lines, on the scale.
void PaintMarkers(const TPanelFrame& f, TPictureText& text, QPainter& p)
{
    int digits = -1;
    for (const auto& [yy, tick] : Markers(f)) {
        const QRect r(f.Layout.Scale.left() + 1, yy - f.Layout.MarkerHalf, f.Layout.Scale.width() - 2,
                      2 * f.Layout.MarkerHalf);
        if (!f.Area.intersects(r))
            continue;
        if (digits < 0)
            digits = ScaleStep(f, text.Half).Digits;
        p.fillRect(r, Col(tick->Color));
        p.setPen(Qt::white);
        text.Texts.Draw(p, r.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        QString::number(tick->Price, 'f', digits));
    }
}

// The contrast ratio of two colours as the eye weighs them: 1 for the same colour, 21 for black on white.
double ContrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A legend in its line's colour, darkened on a light background (lightened on a dark one) until small
// text reads on it: a pale yellow or pink line would leave its title hard to make out.
QColor ReadableOn(const QColor& colour, const QColor& back)
{
    constexpr double Readable = 4.5;
    if (ContrastRatio(colour, back) >= Readable)
        return colour;
    const QColor far = ContrastRatio(Qt::black, back) >= ContrastRatio(Qt::white, back) ? QColor(Qt::black) : QColor(Qt::white);
    QColor mixed = colour;
    for (int step = 1; step <= 20 && ContrastRatio(mixed, back) < Readable; ++step) {
        const double t = step / 20.0;
        mixed = QColor::fromRgbF(static_cast<float>(colour.redF() + (far.redF() - colour.redF()) * t),
                                 static_cast<float>(colour.greenF() + (far.greenF() - colour.greenF()) * t),
                                 static_cast<float>(colour.blueF() + (far.blueF() - colour.blueF()) * t));
    }
    return mixed;
}

// The titles of the panel's series, in a band along its top.
void PaintTitles(const TPanelFrame& f, TPictureText& text, QPainter& p)
{
    const TChartModel& m = f.Model;
    const TChartLayout& l = f.Layout;
    const int y1 = m.PanelY1(f.Panel);
    // A panel lower than its titles (a volume panel at a large text) shows none rather than text over the
    // time labels or the panel below.
    if (!m.DisplayTitles || m.PanelY2(f.Panel) - y1 < l.TitleBand ||
        !f.Area.intersects(QRect(0, y1 - 4, text.Width, l.TitleBand + 12)))
        return;
    int x = l.Plot.left() + 4;
    for (const auto& [series, title] : TChartRenderer::PanelTitles(m, f.Panel)) {
        const TChartSeries& s = *series;
        // A title that would run past the plot ends in an ellipsis; none follows it.
        const int room = l.Plot.right() - 2 - x;
        int width = text.Texts.Advance(title);
        QString shown = title;
        if (width > room) {
            shown = p.fontMetrics().elidedText(title, Qt::ElideRight, std::max(0, room));
            if (shown.isEmpty())
                break;
            width = p.fontMetrics().horizontalAdvance(shown);
        }
        if (!f.Area.intersects(QRect(x - 4, y1 - 4, width + 8, l.TitleBand + 8))) {
            x += width + TChartRenderer::TitleGap;
            continue;
        }
        // On the chart's background, so that bars reaching the panel's top do not run through it.
        p.fillRect(QRect(x - 1, y1 + 2, width + 2, l.TextHeight), Col(m.ChartBackColor));
        // An indicator's title in its line's colour tells the lines of a panel apart.
        p.setPen(s.Indicator >= 0 ? ReadableOn(Col(s.Color), Col(m.ChartBackColor)) : text.Fore);
        text.Texts.Draw(p, QPoint(x, y1 + l.TitleBaseline), shown);
        if (m.DisplayTitleBorder)
            p.drawRect(x - 2, y1 + 1, width + 4, l.TextHeight + 1);
        x += width + TChartRenderer::TitleGap;
    }
}

} // namespace

std::vector<TChartRenderer::TTitle> TChartRenderer::PanelTitles(const TChartModel& m, int panel)
{
    std::vector<TTitle> titles;
    for (const TChartSeries& s : m.Series())
        if (s.Panel == panel && s.Visible && (IsPrice(s) || s.Type == stVolume || s.Indicator >= 0))
            titles.push_back({&s, QString::fromLatin1(IsPrice(s) ? SymbolOf(s.Name) : s.Name)});
    return titles;
}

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

int TChartTextMetrics::NumberWidth(double value, int digits) const
{
    if (!std::isfinite(value))
        return 0;
    // The figures before the point, of the value as rounded to its decimals.
    const double whole = std::floor(std::abs(value) + 0.5 * std::pow(10.0, -digits));
    int figures = 1;
    for (double v = whole; v >= 10 && figures < 24; v /= 10)
        ++figures;
    return (value < 0 ? Minus : 0) + (figures + digits) * Digit + (digits > 0 ? Point : 0);
}

TChartTextMetrics TChartRenderer::Metrics(const QFont& font)
{
    // A chart lays itself out at every drawing and every mouse move; its font changes only in its settings.
    static std::vector<std::pair<QFont, TChartTextMetrics>> measured;
    for (const auto& [f, metrics] : measured)
        if (f == font)
            return metrics;
    const QFontMetrics fm(font);
    TChartTextMetrics t;
    t.Height = fm.height();
    t.Ascent = fm.ascent();
    for (char c = '0'; c <= '9'; ++c)
        t.Digit = std::max(t.Digit, fm.horizontalAdvance(QChar(c)));
    t.Point = fm.horizontalAdvance(QChar('.'));
    t.Minus = fm.horizontalAdvance(QChar('-'));
    t.Time = fm.horizontalAdvance(QStringLiteral("00/00 00:00"));
    if (measured.size() >= 32)
        measured.clear();
    measured.emplace_back(font, t);
    return t;
}

namespace {

TChartLayout LayOut(TChartModel& model, const QSize& size, const TChartTextMetrics& t, int labelWidth)
{
    TChartLayout l;
    l.TextHeight = t.Height;
    l.MarkerHalf = std::max(8, (t.Height + 4) / 2);
    l.TitleBand = std::max(16, t.Height + 3);
    l.TitleBaseline = 2 + t.Ascent;
    const int scaleWidth =
        std::max(TChartRenderer::MinScaleWidth, TChartRenderer::LabelLeft + labelWidth + TChartRenderer::LabelRight);
    // A tick of three rows and a gap above the time labels.
    const int axisHeight = std::max(18, t.Height + 5);
    l.Plot = QRect(0, 0, std::max(10, size.width() - scaleWidth), std::max(10, size.height() - axisHeight));
    l.Scale = QRect(l.Plot.right() + 1, 0, scaleWidth, l.Plot.height());
    l.TimeAxis = QRect(0, l.Plot.bottom() + 1, l.Plot.width(), axisHeight);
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

} // namespace

TChartLayout TChartRenderer::Layout(TChartModel& model, const QSize& size, const QFont& base, int labelWidth)
{
    const TChartTextMetrics t = Metrics(TextAreaFont(model, base));
    if (labelWidth > 0)
        return LayOut(model, size, t, labelWidth);
    // No width kept by the caller: the scales are measured now.
    const TChartLayout first = LayOut(model, size, t, 0);
    std::vector<std::pair<double, double>> ranges(static_cast<size_t>(model.PanelCount()));
    for (int panel = 0; panel < model.PanelCount(); ++panel)
        if (model.PanelShown(panel))
            PanelRange(model, panel, first, ranges[static_cast<size_t>(panel)].first,
                       ranges[static_cast<size_t>(panel)].second);
    return LayOut(model, size, t, ScaleLabelWidth(model, first, ranges, base));
}

int TChartRenderer::ScaleLabelWidth(const TChartModel& m, const TChartLayout& l,
                                    const std::vector<std::pair<double, double>>& ranges, const QFont& base)
{
    const TChartTextMetrics t = Metrics(TextAreaFont(m, base));
    int widest = 0;
    for (int panel = 0; panel < m.PanelCount() && panel < static_cast<int>(ranges.size()); ++panel) {
        if (!m.PanelShown(panel))
            continue;
        const auto [max, min] = ranges[static_cast<size_t>(panel)];
        const double top = m.PanelY1(panel) + 4;
        const double span = (m.PanelY2(panel) - 4) - top;
        const TPanelFrame f {m, l, panel, max, min, QRect(), false, l.First, l.End, 1, 0,
                             top, span, max > min ? span / (max - min) : 0};
        const int digits = ScaleStep(f, t.Height / 2).Digits;
        // The labels lie between the scale's ends; a marker may stand anywhere on it.
        widest = std::max({widest, t.NumberWidth(max, digits), t.NumberWidth(min, digits)});
        for (const auto& marker : Markers(f))
            widest = std::max(widest, t.NumberWidth(marker.second->Price, digits));
    }
    return widest;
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
    const TPriceStylePainter& style = PriceStylePainter(m.PriceStyle);
    for (const TChartSeries& s : m.Series()) {
        if (s.Panel != panel || !s.Visible)
            continue;
        indicatorsOnly = indicatorsOnly && !IsPrice(s) && s.Type != stVolume;
        // Bricks, columns and turns are not the records in view: the scale takes what they draw.
        if (style.Extend && (s.Type == stCandle || s.Type == stStockBar)) {
            if (IsPrice(s))
                style.Extend(m, l, s.Values, max, min);
            continue;
        }
        for (int r = l.First; r < l.End; ++r) {
            const double v = s.Indicator < 0 ? s.Values[r] : m.Value(s.Name, r);
            // A volume below zero is drawn as none.
            if (v == ChartEmptyValue || (s.Type == stVolume && v < 0))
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
    double boxTop = -1e300;
    for (const TDarvasBox& b : DarvasInView(m, l, panel)) {
        boxTop = std::max(boxTop, b.Top);
        min = std::min(min, b.Bottom * (1 - m.DarvasStopPercent));
    }
    max = std::max(max, boxTop);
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
        BoxesBelowTitles(m, l, panel, boxTop, max, min);
        HighestBelowTitles(m, l, panel, max, min);
        return;
    }
    BoxesBelowTitles(m, l, panel, boxTop, max, min);
    HighestBelowTitles(m, l, panel, max, min);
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
    p.setFont(TextAreaFont(m, p.font()));
    TTextCache texts(p.font(), p.device());
    const QColor fore = Col(m.ChartForeColor);
    TPictureText text {texts, p.fontMetrics().height() / 2, fore, whole.width()};

    // Records under the area being painted, with room for the widest pen; a part of the picture skips what
    // lies wholly above or below it.
    int pen = 1;
    for (const TChartSeries& s : m.Series())
        pen = std::max(pen, s.Weight);
    const int reach = pen + 3;
    const int from = std::clamp(l.RecordAt(area.left() - reach) - 1, l.First, l.End);
    const int to = std::clamp(l.RecordAt(area.right() + reach) + 2, l.First, l.End);
    const bool part = area != whole;
    const int bodyHalf = static_cast<int>(std::max(0.0, l.BarWidth * 0.35));
    const std::vector<TSlot> places = StyleSlots(m, l);
    for (int panel = 0; panel < m.PanelCount(); ++panel) {
        if (!m.PanelShown(panel))
            continue;
        double max = 0, min = 0;
        if (ranges && panel < static_cast<int>(ranges->size()))
            std::tie(max, min) = (*ranges)[static_cast<size_t>(panel)];
        else
            PanelRange(m, panel, l, max, min);
        const double top = m.PanelY1(panel) + 4;
        const double span = (m.PanelY2(panel) - 4) - top;
        const TPanelFrame f {m,     l,    panel, max, min, area, part, from, to, reach, bodyHalf,
                             top, span, max > min ? span / (max - min) : 0};

        PaintScale(f, text, p);
        PaintPlot(f, places, p);
        PaintMarkers(f, text, p);
        PaintTitles(f, text, p);
    }
    p.setPen(fore);
    if (!part || area.intersects(QRect(l.Scale.left(), 0, 1, l.Plot.bottom() + 1)))
        p.drawLine(l.Scale.left(), 0, l.Scale.left(), l.Plot.bottom());
    if (!part || area.intersects(QRect(0, l.Plot.bottom(), l.Scale.right() + 1, 1)))
        p.drawLine(0, l.Plot.bottom(), l.Scale.right(), l.Plot.bottom());
    // Bricks, columns and turns do not follow time: no time labels under them.
    if (area.intersects(l.TimeAxis) && !IsBrickStyle(m.PriceStyle))
        DrawTime(m, l, p, area);
}

int TChartRenderer::MarkerRow(const TChartLayout& layout, int y, int top, int bottom)
{
    const int inPanel = std::clamp(y, top, std::max(top, bottom));
    return std::clamp(inPanel, layout.MarkerHalf, std::max(layout.MarkerHalf, layout.Plot.bottom() + 1 - layout.MarkerHalf));
}

QRect TChartRenderer::MarkerArea(const TChartLayout& layout, int yIn, int top, int bottom)
{
    const int y = MarkerRow(layout, yIn, top, bottom);
    // The labels it leaves out, from their tops to their bottoms, and a row more for rounding.
    const int reach = 2 * layout.MarkerHalf + layout.TextHeight / 2 + 2;
    return QRect(layout.Scale.left(), y - reach, layout.Scale.width(), 2 * reach + 1);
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
    // The series drawn last lies on top and takes the click: an indicator's line where it crosses a bar.
    for (auto it = m.Series().rbegin(); it != m.Series().rend(); ++it) {
        const TChartSeries& s = *it;
        if (s.Panel != panel || !s.Visible)
            continue;
        if (IsPrice(s)) {
            const AnsiString sym = SymbolOf(s.Name);
            const double h = m.Value(sym + ".high", r), lo = m.Value(sym + ".low", r);
            if (h != ChartEmptyValue && at.y() >= YOf(m, panel, h, max, min) - 2 && at.y() <= YOf(m, panel, lo, max, min) + 2)
                return s.Name;
        } else if (LineTouches(m, l, s, panel, max, min, at)) {
            return s.Name;
        }
    }
    return AnsiString();
}

bool TChartRenderer::LineTouches(const TChartModel& m, const TChartLayout& l, const TChartSeries& s, int panel,
                                 double max, double min, const QPoint& at)
{
    if (!LineDrawn(m, s, panel))
        return false;
    // Half the pen and a little more around the line as it is drawn: the segments joining neighbouring
    // bars, however steep, or the dots of a stop-and-reverse series.
    const double reach = std::max(1, s.Weight) / 2.0 + 3;
    const bool dots = s.Indicator == ParabolicSarIndicator;
    const QPointF p(at);
    auto point = [&](int r, QPointF& out) {
        if (r < l.First || r >= l.End)
            return false;
        const double v = LineValue(m, s, r);
        if (v == ChartEmptyValue)
            return false;
        out = QPointF(l.XOf(r), YOf(m, panel, v, max, min));
        return true;
    };
    const int from = l.RecordAt(at.x() - static_cast<int>(std::ceil(reach))) - 1;
    const int to = l.RecordAt(at.x() + static_cast<int>(std::ceil(reach))) + 1;
    for (int r = from; r <= to; ++r) {
        QPointF a, b;
        if (!point(r, a))
            continue;
        if (dots) {
            if (std::hypot(a.x() - p.x(), a.y() - p.y()) <= LineDotRadius(l) + reach - 1)
                return true;
        } else if (point(r + 1, b) && SegmentDistance(p, a, b) <= reach) {
            return true;
        }
    }
    return false;
}
