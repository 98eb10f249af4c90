// Symbol objects and texts on the chart: a mark at one bar and price (buy and exit short point up from
// below, sell and exit long down from above, exit is a cross, signal a diamond), its remark beside it;
// a text in the control's text-area font with its top left corner at the point.
#include "charts/drawings/DrawingTools.h"

#include "platform/Codepage.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

constexpr double MarkSize = 7;

QPointF PointOf(const TChartObject& o, const TDrawingFrame& f)
{
    return QPointF(f.X(o.Record1), f.Y(o.Value1));
}

// The mark's outline around its point.
QPolygonF MarkShape(const TChartObject& o, const QPointF& at)
{
    const double s = MarkSize;
    switch (o.Symbol) {
    case 1: case 6: // up from below the price
        return QPolygonF({at + QPointF(0, 2), at + QPointF(-s, 2 + s * 1.5), at + QPointF(s, 2 + s * 1.5)});
    case 2: case 5: // down from above the price
        return QPolygonF({at - QPointF(0, 2), at + QPointF(-s, -2 - s * 1.5), at + QPointF(s, -2 - s * 1.5)});
    case 7:
        return QPolygonF({at + QPointF(0, -s), at + QPointF(s, 0), at + QPointF(0, s), at + QPointF(-s, 0)});
    default:
        return QPolygonF({at + QPointF(-s, -s), at + QPointF(s, s), at, at + QPointF(s, -s), at + QPointF(-s, s)});
    }
}

QString TextOf(const TChartObject& o)
{
    QString text = AnsiToQt(o.Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Where the text goes: at the point for a text, right of the mark for a symbol's remark.
QRectF TextRect(const TChartObject& o, const QPointF& at, const QFont& font, const QString& text)
{
    QRectF r = QFontMetricsF(font).boundingRect(QRectF(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, text);
    if (o.Type == otSymbolObject)
        r.moveTopLeft(QPointF(MarkShape(o, at).boundingRect().right() + 3, at.y() - r.height() / 2));
    else
        r.moveTopLeft(at);
    return r;
}

} // namespace

QFont TextAreaFont(const TChartModel& model, const QFont& base)
{
    QFont font = base;
    if (!model.TextAreaFontName.isEmpty())
        font.setFamily(AnsiToQt(model.TextAreaFontName));
    font.setPointSizeF(std::max(6.0, 8.0 * model.TextAreaFontSize / 100.0));
    return font;
}

QRectF MarkBounds(const TChartObject& o, const TDrawingFrame& f)
{
    const QPointF at = PointOf(o, f);
    QRectF box;
    if (o.Type == otSymbolObject)
        box = MarkShape(o, at).boundingRect();
    else
        box = QRectF(at, QSizeF(0, 0));
    const QString text = TextOf(o);
    if (!text.isEmpty()) {
        const QRectF r = TextRect(o, at, TextAreaFont(f.Model, QFont()), text);
        box = box.isEmpty() ? r : box.united(r);
    }
    return box.adjusted(-2, -2, 2, 2);
}

void PaintMark(const TChartObject& o, const TDrawingFrame& f, QPainter& p, bool selected)
{
    const QColor colour = ColorToQt(o.Color);
    const QPointF at = PointOf(o, f);
    const QString text = TextOf(o);
    const QFont font = TextAreaFont(f.Model, p.font());
    if (o.Type == otSymbolObject) {
        const QPolygonF shape = MarkShape(o, at);
        p.setPen(QPen(colour, 2));
        if (o.Symbol == 3) {
            p.drawLine(shape[0], shape[1]);
            p.drawLine(shape[3], shape[4]);
        } else {
            p.setBrush(colour);
            p.drawPolygon(shape);
            p.setBrush(Qt::NoBrush);
        }
    }
    if (!text.isEmpty()) {
        p.save();
        p.setFont(font);
        p.setPen(colour);
        p.drawText(TextRect(o, at, font, text), Qt::AlignLeft | Qt::AlignTop, text);
        p.restore();
    }
    if (selected) {
        p.setPen(QPen(colour, 1, Qt::DotLine));
        p.drawRect(MarkBounds(o, f));
    }
}
