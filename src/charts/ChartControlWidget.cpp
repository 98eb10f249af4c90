#include "charts/ChartControlWidget.h"

#include "charts/drawings/DrawingTools.h"
#include "platform/Codepage.h"
#include "platform/PaintPacer.h"

#include <QImageWriter>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QWheelEvent>

#include <algorithm>

#include <cmath>

TStockChartX::TStockChartX(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(120, 80);
    // The keys of the selected object (Delete, Ctrl+C, Ctrl+P) come to the control once it was clicked.
    setFocusPolicy(Qt::ClickFocus);
    FPacer = new TPaintPacer(this, [this] {
        if (!isVisible())
            return;
        const QRegion changed = Refresh();
        if (!changed.isEmpty())
            update(changed);
    });
}

TChartLayout TStockChartX::CurrentLayout()
{
    return TChartRenderer::Layout(*this, size(), font(), FLabelWidth);
}

void TStockChartX::Update()
{
    if (FPainting)
        return; // the picture is being brought up to date: it takes this change in
    // What changed is found once the event loop comes round: an operation calls this many times.
    if (isVisible())
        FPacer->RequestNow();
}

void TStockChartX::UpdatePaced()
{
    if (!FPainting && isVisible())
        FPacer->Request();
}

bool TStockChartX::RepaintWaiting() const
{
    return FPacer->Waiting();
}

void TStockChartX::PacedRepaint()
{
    FPacer->Fire();
}

void TStockChartX::DropPicture()
{
    FPicture = QImage();
}

void TStockChartX::SettleOwner()
{
    // The owner settles its view and puts its last-price markers in place before the picture is drawn.
    ClearPriceMarks();
    FPainting = true;
    Settle();
    if (OnPaint)
        OnPaint(0);
    FPainting = false;
    FPacer->Done();
}

std::vector<TStockChartX::TPanelDrawn> TStockChartX::PanelsNow(const TChartLayout& l) const
{
    std::vector<TPanelDrawn> panels(static_cast<size_t>(PanelCount()));
    for (int panel = 0; panel < PanelCount(); ++panel) {
        TPanelDrawn& d = panels[static_cast<size_t>(panel)];
        d.Y1 = PanelY1(panel);
        d.Y2 = PanelY2(panel);
        d.Shown = PanelShown(panel);
        if (d.Shown)
            TChartRenderer::PanelRange(*this, panel, l, d.Max, d.Min);
    }
    return panels;
}

namespace {

// Joins two areas whenever the rectangle around both is hardly larger than the two of them.
void MergeAreas(std::vector<QRect>& areas)
{
    constexpr qint64 Slack = 4096; // pixels drawn twice are cheaper than a drawing's fixed cost
    const auto size = [](const QRect& r) { return static_cast<qint64>(r.width()) * r.height(); };
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < areas.size() && !joined; ++i)
            for (size_t j = i + 1; j < areas.size() && !joined; ++j) {
                const QRect both = areas[i].united(areas[j]);
                if (size(both) <= size(areas[i]) + size(areas[j]) + Slack) {
                    areas[i] = both;
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                }
            }
    }
}

} // namespace

QRegion TStockChartX::Refresh()
{
    SettleOwner();
    TChartLayout l = CurrentLayout();
    std::vector<TPanelDrawn> panels = PanelsNow(l);
    const auto rangesOf = [](const std::vector<TPanelDrawn>& drawn) {
        std::vector<std::pair<double, double>> ranges;
        for (const TPanelDrawn& d : drawn)
            ranges.emplace_back(d.Max, d.Min);
        return ranges;
    };
    std::vector<std::pair<double, double>> ranges = rangesOf(panels);
    // The price scale as wide as its widest label at the scales now: the chart is laid out again when that
    // changes (at least 1: none kept would measure the scales at every layout).
    if (const int widest = std::max(1, TChartRenderer::ScaleLabelWidth(*this, l, ranges, font())); widest != FLabelWidth) {
        FLabelWidth = widest;
        l = CurrentLayout();
        panels = PanelsNow(l);
        ranges = rangesOf(panels);
    }
    const QSize pixels = PicturePixels();
    std::vector<QRect> areas;
    if (FPicture.size() != pixels || !ChangedAreas(l, panels, areas)) {
        if (FPicture.size() != pixels) {
            FPicture = QImage(pixels, QImage::Format_RGB32);
            FPicture.setDevicePixelRatio(devicePixelRatioF());
        }
        areas.assign(1, rect());
    }
    FStamp = PropertyStamp();
    ClearDirty();
    FDrawn.Size = size();
    FDrawn.Layout = l;
    FDrawn.Records = RecordCount();
    FDrawn.Panels = panels;
    FDrawn.Objects = Objects();
    FDrawn.Ticks = LastTicks();
    FDrawn.SelectedKey = SelectedKey;
    FDrawn.SelectedType = SelectedType;
    QRegion changed;
    if (areas.empty())
        return changed;
    // Each drawing has a fixed cost (the panels' grids, the records under it): areas that overlap or nearly
    // touch, as a price line's old and new strips and their markers, are drawn as one.
    MergeAreas(areas);
    // Each area is drawn whole, clipped to itself: it shows exactly what a drawing of the whole chart shows.
    ++Redraws;
    QPainter p(&FPicture);
    for (auto it = areas.begin(); it != areas.end(); ++it) {
        const QRect a = it->intersected(rect());
        if (a.isEmpty() || std::find(areas.begin(), it, *it) != it)
            continue; // an area named twice (a line that did not move) is drawn once
        p.save();
        p.setClipRect(a);
        p.setFont(font());
        TChartRenderer::Paint(*this, l, p, a, &ranges);
        p.restore();
        changed += a;
        DrawnArea += static_cast<qint64>(a.width()) * a.height();
    }
    return changed;
}

namespace {

bool SameObject(const TChartObject& a, const TChartObject& b)
{
    return a.Type == b.Type && a.Panel == b.Panel && a.Value1 == b.Value1 && a.Record1 == b.Record1 &&
           a.Value2 == b.Value2 && a.Record2 == b.Record2 && a.Color == b.Color && a.Style == b.Style &&
           a.Weight == b.Weight && a.Selectable == b.Selectable && a.StudyType == b.StudyType &&
           a.Symbol == b.Symbol && a.Key == b.Key && a.Text == b.Text && a.Series == b.Series;
}

} // namespace

bool TStockChartX::ChangedAreas(const TChartLayout& l, const std::vector<TPanelDrawn>& panels,
                                std::vector<QRect>& areas) const
{
    const TChartLayout& was = FDrawn.Layout;
    if (Dirty.All || PropertyStamp() != FStamp || FDrawn.Size != size() || was.Plot != l.Plot ||
        was.First != l.First || was.End != l.End || was.BarWidth != l.BarWidth || FDrawn.Panels.size() != panels.size())
        return false;
    // The styles that do not follow time, and Darvas boxes, are drawn from all the data.
    const bool dataMoved = Dirty.LastRecord >= 0 || RecordCount() != FDrawn.Records;
    if (dataMoved && (PriceStyle != psStandard || DarvasBoxes))
        return false;
    const auto y = [](const TPanelDrawn& d, double v) {
        const int y1 = d.Y1 + 4, y2 = d.Y2 - 4;
        return d.Max <= d.Min ? (y1 + y2) / 2 : static_cast<int>(std::lround(y1 + (d.Max - v) / (d.Max - d.Min) * (y2 - y1)));
    };
    for (size_t i = 0; i < panels.size(); ++i) {
        const TPanelDrawn& a = FDrawn.Panels[i];
        const TPanelDrawn& b = panels[i];
        if (a.Y1 != b.Y1 || a.Y2 != b.Y2 || a.Shown != b.Shown)
            return false;
        // A panel whose scale moved: its rows, and its scale with room for the markers reaching past them.
        if (b.Shown && (a.Max != b.Max || a.Min != b.Min)) {
            areas.emplace_back(0, b.Y1, l.Scale.left(), b.Y2 - b.Y1);
            areas.emplace_back(l.Scale.left(), b.Y1 - l.MarkerHalf - 2, width() - l.Scale.left(),
                               b.Y2 - b.Y1 + 2 * l.MarkerHalf + 5);
        }
    }
    // Changed records: from the line into the first of them to the plot's right edge, since the indicators
    // after a changed record move with it.
    if (Dirty.LastRecord >= 0) {
        const int first = std::max(Dirty.FirstRecord - 1, l.First);
        if (first < l.End) {
            int pen = 1;
            for (const TChartSeries& s : Series())
                pen = std::max(pen, s.Weight);
            const int x = l.Column(first).left() - pen - 2;
            areas.emplace_back(QPoint(x, l.Plot.top()), QPoint(l.Plot.right(), l.Plot.bottom()));
        }
    }
    if (RecordCount() != FDrawn.Records)
        areas.push_back(l.TimeAxis);
    // Objects: a level line is a strip across the plot; any other object its panel.
    const auto extent = [&](const TChartObject& o, const std::vector<TPanelDrawn>& in) {
        if (o.Panel < 0 || o.Panel >= static_cast<int>(in.size()))
            return QRect();
        const TPanelDrawn& d = in[static_cast<size_t>(o.Panel)];
        if (o.Type == otLineStudy && o.StudyType < 0 && o.Value1 == o.Value2) {
            const int yy = y(d, o.Value1);
            const int m = std::max(1, o.Weight) + 3;
            return QRect(l.Plot.left(), yy - m, l.Plot.width(), 2 * m + 1);
        }
        return QRect(l.Plot.left(), d.Y1, l.Plot.width(), d.Y2 - d.Y1);
    };
    const bool selectionMoved = SelectedKey != FDrawn.SelectedKey || SelectedType != FDrawn.SelectedType;
    const auto selected = [](const TChartObject& o, int type, const AnsiString& key) {
        return o.Type == type && o.Key == key;
    };
    const std::vector<TChartObject>& objects = Objects();
    for (size_t i = 0; i < std::max(objects.size(), FDrawn.Objects.size()); ++i) {
        const TChartObject* a = i < FDrawn.Objects.size() ? &FDrawn.Objects[i] : nullptr;
        const TChartObject* b = i < objects.size() ? &objects[i] : nullptr;
        if (a && b && SameObject(*a, *b) &&
            (!selectionMoved ||
             selected(*a, FDrawn.SelectedType, FDrawn.SelectedKey) == selected(*b, SelectedType, SelectedKey)))
            continue;
        if (a)
            areas.push_back(extent(*a, FDrawn.Panels));
        if (b)
            areas.push_back(extent(*b, panels));
    }
    // The price markers on the scale.
    const auto marker = [&](const TLastTick& t, const std::vector<TPanelDrawn>& in) {
        const int panel = GetPanelBySeriesName(t.Series);
        if (panel < 0 || panel >= static_cast<int>(in.size()))
            return QRect();
        const TPanelDrawn& d = in[static_cast<size_t>(panel)];
        return TChartRenderer::MarkerArea(l, y(d, t.Price), d.Y1, d.Y2);
    };
    const std::vector<TLastTick>& ticks = LastTicks();
    for (size_t i = 0; i < std::max(ticks.size(), FDrawn.Ticks.size()); ++i) {
        const TLastTick* a = i < FDrawn.Ticks.size() ? &FDrawn.Ticks[i] : nullptr;
        const TLastTick* b = i < ticks.size() ? &ticks[i] : nullptr;
        if (a && b && a->Series == b->Series && a->Price == b->Price && a->Color == b->Color)
            continue;
        if (a)
            areas.push_back(marker(*a, FDrawn.Panels));
        if (b)
            areas.push_back(marker(*b, panels));
    }
    return true;
}

void TStockChartX::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Quotes that came after the beat's drawing wait for the next beat: this paint shows the picture as the
    // beat drew it, so a chart still draws once a beat however its paints and quotes interleave.
    const bool kept = FPacer->WaitingForBeat() && FPicture.size() == PicturePixels();
    const QRegion changed = kept ? QRegion() : Refresh();
    const qreal dpr = FPicture.devicePixelRatio();
    // One rectangle clip at a time keeps the copy on the painter's plain row copy: a clip of many rectangles
    // sends it through the span blender, which hands tall areas to worker threads.
    for (const QRect& r : event->region()) {
        p.setClipRect(r);
        p.drawImage(r, FPicture, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
    }
    p.setClipping(false);
    // What the owner's settling changed outside this paint is shown next.
    if (const QRegion rest = changed - event->region(); !rest.isEmpty())
        update(rest);
    const TChartLayout l = CurrentLayout();
    if (FZoomStartX >= 0 && FZoomX >= 0) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(QRect(QPoint(qMin(FZoomStartX, FZoomX), l.Plot.top()), QPoint(qMax(FZoomStartX, FZoomX), l.Plot.bottom())));
    }
    FCrossShown = CrossHairs && l.Plot.contains(FMouse);
    if (FCrossShown)
        PaintCrossHair(p, l);
    ++Paints;
    for (const QRect& r : event->region())
        PaintedArea += static_cast<qint64>(r.width()) * r.height();
}

void TStockChartX::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    EndGesture();
    // A hidden chart keeps no picture: it is drawn whole when it shows again.
    FPacer->Stop();
    DropPicture();
}

void TStockChartX::PaintCrossHair(QPainter& p, const TChartLayout& l)
{
    // Two lines through the mouse, the price under it on the scale and the bar's time under the plot.
    p.setClipping(false);
    p.setPen(QPen(ColorToQt(ChartForeColor), 1, Qt::DotLine));
    p.drawLine(QPoint(l.Plot.left(), FMouse.y()), QPoint(l.Plot.right(), FMouse.y()));
    p.drawLine(QPoint(FMouse.x(), l.Plot.top()), QPoint(FMouse.x(), l.Plot.bottom()));
    const int panel = GetPanelByPixel(FMouse.y());
    if (panel < 0)
        return;
    const QRect label(l.Scale.left() + 1, FMouse.y() - l.MarkerHalf, l.Scale.width() - 2, 2 * l.MarkerHalf);
    p.fillRect(label, ColorToQt(ChartForeColor));
    p.setFont(TextAreaFont(*this, font()));
    p.setPen(ColorToQt(ChartBackColor));
    p.drawText(label.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(ValueAtPixel(panel, FMouse.y()), 'f', Panels()[panel].Digits));
}

void TStockChartX::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    CurrentLayout();
    MarkAll();
}

void TStockChartX::wheelEvent(QWheelEvent* event)
{
    Settle();
    if (OnScrollExt)
        OnScrollExt(0, event->angleDelta().y());
    event->accept();
}

void TStockChartX::mousePressEvent(QMouseEvent* event)
{
    Settle();
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        if (OnMButtonDown)
            OnMButtonDown();
        return;
    }
    if (event->button() == Qt::RightButton) {
        const TChartLayout l = CurrentLayout();
        const QPoint global = event->globalPosition().toPoint();
        if (const TChartObject* o = TChartRenderer::HitObject(*this, l, at); o && o->Selectable && OnItemRightClick) {
            // The object right-clicked is the selected one: its menu's Copy and Delete act on it.
            const AnsiString key = o->Key;
            const int type = o->Type;
            SelectedKey = key;
            SelectedType = type;
            MarkAll();
            Update();
            OnItemRightClick(key, type, global);
            return;
        }
        const AnsiString series = TChartRenderer::HitSeries(*this, l, at);
        if (!series.isEmpty() && OnItemRightClick)
            OnItemRightClick(series, ItemKind(series), global);
        else if (OnRightClick)
            OnRightClick(global);
        return;
    }
    if (event->button() == Qt::LeftButton && OnLButtonDown)
        OnLButtonDown();
    if (event->button() == Qt::LeftButton && PlacingType() != 0) {
        // A symbol object or a text armed: it goes where the button went down, on the panel clicked.
        const TChartLayout l = CurrentLayout();
        const int panel = GetPanelByPixel(at.y());
        if (panel < 0 || !l.Plot.contains(at))
            return;
        const int type = PlacingType();
        const AnsiString key = PlacingKey();
        PlaceObject(panel, l.RecordAt(at.x()), ValueAtPixel(panel, at.y()));
        Update();
        if (type == otTextObject)
            EditText(key, at);
        return;
    }
    if (ZoomArmed() && event->button() == Qt::LeftButton) {
        FZoomStartX = FZoomX = at.x();
        return;
    }
    const TChartLayout l = CurrentLayout();
    FDrag.reset();
    if (event->button() == Qt::LeftButton && DrawingStudyType() >= 0) {
        // A study being drawn: its first anchor goes where the button went down.
        const int panel = GetPanelByPixel(at.y());
        if (panel < 0 || !l.Plot.contains(at))
            return;
        const AnsiString key = DrawingStudyKey();
        const int record = l.RecordAt(at.x());
        const double value = ValueAtPixel(panel, at.y());
        DrawStudy(DrawingStudyType(), panel, value, record, value, record, key);
        SetObjectColor(otLineStudy, key, LineColor);
        TDrag drag;
        drag.Key = key;
        drag.Panel = panel;
        drag.Part = 2;
        drag.Drawing = true;
        drag.From = at;
        drag.Record = record;
        drag.Value = value;
        drag.Start = *FindObject(otLineStudy, key);
        FDrag = drag;
        Update();
        return;
    }
    // The hit is found while the old selection still stands: its anchors are grips.
    const TChartObject* hit = TChartRenderer::HitObject(*this, l, at);
    const AnsiString wasSelected = SelectedKey;
    SelectedKey.clear();
    SelectedType = 0;
    if (const TChartObject* o = hit; o && o->Selectable) {
        SelectedKey = o->Key;
        SelectedType = o->Type;
        if (event->button() == Qt::LeftButton && o->Type == otLineStudy) {
            // Near an anchor the anchor moves; elsewhere the whole object.
            double max = 0, min = 0;
            TChartRenderer::PanelRange(*this, o->Panel, l, max, min);
            const TDrawingFrame frame {*this, l, o->Panel, max, min};
            TDrag drag;
            drag.Key = o->Key;
            drag.Panel = o->Panel;
            for (int which = 1; which <= 2; ++which) {
                QPointF anchor;
                if (AnchorPoint(*o, frame, which, anchor) && std::hypot(anchor.x() - at.x(), anchor.y() - at.y()) <= 6)
                    drag.Part = which;
            }
            drag.From = at;
            drag.Record = l.RecordAt(at.x());
            drag.Value = frame.ValueAt(at.y());
            drag.Start = *o;
            FDrag = drag;
        }
        MarkAll();
        Update();
    } else if (const AnsiString s = TChartRenderer::HitSeries(*this, l, at); !s.isEmpty()) {
        SelectedKey = s;
        // The kind of item, as clicks report it: an indicator's line is no text object, though both are 504.
        SelectedType = ItemKind(s);
    }
    if (SelectedKey != wasSelected) {
        MarkAll();
        Update();
    }
    if (OnSelect && !SelectedKey.isEmpty())
        OnSelect(SelectedKey, SelectedType);
}

void TStockChartX::mouseDoubleClickEvent(QMouseEvent* event)
{
    Settle();
    if (event->button() == Qt::LeftButton && DrawingStudyType() < 0)
        if (const TChartObject* o = TChartRenderer::HitObject(*this, CurrentLayout(), event->position().toPoint());
            o && o->Selectable) {
            SelectedKey = o->Key;
            SelectedType = o->Type;
            if (OnObjectDoubleClick)
                OnObjectDoubleClick(o->Key, o->Type);
            return;
        }
    const AnsiString series =
        event->button() == Qt::LeftButton ? TChartRenderer::HitSeries(*this, CurrentLayout(), event->position().toPoint())
                                          : AnsiString();
    if (!series.isEmpty() && OnItemDoubleClick)
        OnItemDoubleClick(series, ItemKind(series));
}

int TStockChartX::ItemKind(const AnsiString& series) const
{
    const TChartSeries* s = FindSeries(series);
    if (!s)
        return 0;
    // A symbol's own line is drawn as the window's moving average of one bar, yet it is no indicator.
    if (s->Type == stLine)
        return s->Indicator >= 0 && !series.endsWith(".line") ? okIndicatorSeries : okLineSeries;
    return s->Type;
}

void TStockChartX::EditText(const AnsiString& key, const QPoint& at)
{
    delete FTextEditor;
    FTextEditor = new QLineEdit(this);
    FTextEditor->setObjectName(QStringLiteral("TextObjectEditor"));
    FTextEditor->setFont(TextAreaFont(*this, font()));
    FTextEditor->move(at);
    FTextEditor->resize(std::min(240, std::max(60, width() - at.x())), FTextEditor->sizeHint().height());
    FTextEditor->show();
    FTextEditor->setFocus();
    QLineEdit* editor = FTextEditor;
    // Enter or leaving the field keeps what was typed; nothing typed takes the text away again.
    connect(editor, &QLineEdit::editingFinished, this, [this, editor, key] {
        if (editor != FTextEditor)
            return;
        FTextEditor = nullptr;
        const QString text = editor->text().trimmed();
        if (text.isEmpty())
            RemoveObject(otTextObject, key);
        else
            SetObjectText(otTextObject, key, QtToAnsi(text));
        editor->deleteLater();
        MarkAll();
        Update();
    });
}

void TStockChartX::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    FMouse = QPoint(-1, -1);
    if (FCrossShown)
        update();
}

double TStockChartX::ValueAtPixel(int panel, int y)
{
    const TChartLayout l = CurrentLayout();
    double max = 0, min = 0;
    if (panel < 0 || panel >= PanelCount())
        return 0;
    TChartRenderer::PanelRange(*this, panel, l, max, min);
    return TDrawingFrame {*this, l, panel, max, min}.ValueAt(y);
}

void TStockChartX::MoveDrag(const QPoint& at)
{
    TDrag& d = *FDrag;
    const TChartObject* o = FindObject(otLineStudy, d.Key);
    if (!o || d.Panel >= PanelCount())
        return;
    if (!d.Moved && (at - d.From).manhattanLength() < 3)
        return;
    d.Moved = true;
    const TChartLayout l = CurrentLayout();
    double max = 0, min = 0;
    TChartRenderer::PanelRange(*this, d.Panel, l, max, min);
    const TDrawingFrame frame {*this, l, d.Panel, max, min};
    const int record = l.RecordAt(at.x());
    const double value = frame.ValueAt(at.y());
    const TChartObject& s = d.Start;
    if (d.Part == 1) {
        DrawTrendLine(d.Panel, value, record, s.Value2, s.Record2, d.Key);
    } else if (d.Part == 2) {
        DrawTrendLine(d.Panel, s.Value1, s.Record1, value, record, d.Key);
    } else {
        // A level line keeps its records and only takes the price.
        const bool level = s.StudyType < 0 && s.Value1 == s.Value2;
        const int dr = level ? 0 : record - d.Record;
        const double dv = value - d.Value;
        DrawTrendLine(d.Panel, s.Value1 + dv, s.Record1 + dr, s.Value2 + dv, s.Record2 + dr, d.Key);
    }
    MarkAll();
    Update();
}

void TStockChartX::mouseMoveEvent(QMouseEvent* event)
{
    Settle();
    FMouse = event->position().toPoint();
    if (CrossHairs || FCrossShown)
        update();
    if (FDrag && (event->buttons() & Qt::LeftButton))
        MoveDrag(event->position().toPoint());
    if (FZoomStartX >= 0) {
        FZoomX = event->position().toPoint().x();
        update();
    }
    if (OnMouseMove)
        OnMouseMove(event);
}

void TStockChartX::mouseReleaseEvent(QMouseEvent* event)
{
    Settle();
    // The drag ends before the owner hears of the release: what waited on it goes on from there.
    std::optional<TDrag> drag;
    if (event->button() == Qt::LeftButton)
        drag.swap(FDrag);
    if (event->button() == Qt::LeftButton && OnLButtonUp)
        OnLButtonUp();
    if (drag) {
        if (!FinishDrag(*drag) || drag->Drawing)
            return;
    }
    if (FZoomStartX < 0) {
        if (event->button() == Qt::LeftButton && DrawingStudyType() < 0 && OnClick)
            OnClick(event->position().toPoint());
        return;
    }
    const TChartLayout l = CurrentLayout();
    const int a = l.RecordAt(qMin(FZoomStartX, event->position().toPoint().x()));
    const int b = l.RecordAt(qMax(FZoomStartX, event->position().toPoint().x())) + 1;
    FZoomStartX = FZoomX = -1;
    FZoomArmed = false;
    if (b - a >= 2) {
        SetFirstLastVisibleRecord(qMax(0, a), qMin(RecordCount(), b));
        if (OnZoom)
            OnZoom();
    }
    update();
}

bool TStockChartX::FinishDrag(const TDrag& d)
{
    if (d.Drawing) {
        const TChartObject* o = FindObject(otLineStudy, d.Key);
        // Two anchors on one bar make no study: the drawing goes on with the next press.
        if (!o || o->Record1 == o->Record2) {
            RemoveObject(otLineStudy, d.Key);
            Update();
            return false;
        }
        const int type = DrawingStudyType();
        EndLineStudy();
        SelectedKey = d.Key;
        SelectedType = otLineStudy;
        if (OnUserDrawingComplete)
            OnUserDrawingComplete(type, d.Key);
        return true;
    }
    if (OnItemLeftClick && FindObject(otLineStudy, d.Key))
        OnItemLeftClick(d.Key, otLineStudy);
    return true;
}

void TStockChartX::EndGesture()
{
    if (FZoomStartX >= 0) {
        FZoomStartX = FZoomX = -1;
        update();
    }
    if (!FDrag)
        return;
    std::optional<TDrag> drag;
    drag.swap(FDrag);
    if (OnLButtonUp)
        OnLButtonUp();
    FinishDrag(*drag);
}

namespace {

// Which Control key an event is of: 1 the left one, 2 the right one, 0 when the platform does not tell.
int ControlSide(const QKeyEvent* event)
{
    // X11 key symbols first, then Windows scan codes, where the right key is the extended one.
    switch (event->nativeVirtualKey()) {
    case 0xffe3: return 1;
    case 0xffe4: return 2;
    default: break;
    }
    switch (event->nativeScanCode()) {
    case 0x1d: return 1;
    case 0x11d: return 2;
    default: return 0;
    }
}

} // namespace

void TStockChartX::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control)
        FControlKeys |= ControlSide(event);
    if (event->key() == Qt::Key_Escape && (FDrag || !SelectedKey.isEmpty())) {
        // Escape lets go of the item in hand and of the selection.
        EndGesture();
        ClearSelection();
        Update();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TStockChartX::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return;
    if (event->key() == Qt::Key_Control)
        FControlKeys &= ~ControlSide(event);
    Qt::KeyboardModifiers modifiers = event->modifiers();
    // Copy and paste of a drawing take the left Control key; the right one held alone does not count.
    // A Control key pressed before the control had the focus is not known by side and counts.
    if (FControlKeys == 2)
        modifiers &= ~Qt::ControlModifier;
    if (OnKeyUp)
        OnKeyUp(event->key(), modifiers);
}

void TStockChartX::focusOutEvent(QFocusEvent* event)
{
    // Keys released while another widget has the focus are never seen here, nor may the button's release.
    FControlKeys = 0;
    EndGesture();
    QWidget::focusOutEvent(event);
}

QImage TStockChartX::Picture()
{
    Settle();
    QImage image(size(), QImage::Format_RGB32);
    QPainter p(&image);
    p.setFont(font());
    // Measured at the scales now: a chart not on screen keeps no width of its own.
    TChartRenderer::Paint(*this, TChartRenderer::Layout(*this, size(), font()), p);
    return image;
}

bool TStockChartX::SaveChartBitmap(const QString& file)
{
    QImageWriter writer(file);
    if (writer.format().isEmpty())
        writer.setFormat("bmp");
    return writer.write(Picture());
}

void TStockChartX::PrintTo(QPrinter& printer)
{
    QPainter p(&printer);
    if (!p.isActive())
        return;
    const QImage image = Picture();
    const QRect page = p.viewport();
    const QSize fit = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(page.topLeft(), fit), image);
}
