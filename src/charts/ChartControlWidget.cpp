#include "charts/ChartControlWidget.h"

#include "charts/drawings/DrawingTools.h"
#include "platform/Codepage.h"

#include <QImageWriter>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QWheelEvent>

#include <cmath>

TStockChartX::TStockChartX(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(120, 80);
    // The keys of the selected object (Delete, Ctrl+C, Ctrl+P) come to the control once it was clicked.
    setFocusPolicy(Qt::ClickFocus);
}

TChartLayout TStockChartX::CurrentLayout()
{
    return TChartRenderer::Layout(*this, size());
}

void TStockChartX::Update()
{
    if (FPainting) {
        FChangedInPaint = true;
        return;
    }
    if (const std::size_t stamp = PropertyStamp(); stamp != FStamp) {
        FStamp = stamp;
        Dirty.All = true;
    }
    if (!Dirty.Any())
        return;
    if (Dirty.All) {
        update();
    } else {
        const TChartLayout l = CurrentLayout();
        QRegion region;
        if (Dirty.LastRecord >= 0) {
            // A change beyond the panels' scale needs the whole picture.
            bool outside = false;
            for (int panel = 0; panel < PanelCount() && !outside; ++panel) {
                const TChartPanel& p = Panels()[panel];
                if (!p.FixedScale)
                    outside = true;
            }
            if (outside || Dirty.LastRecord - Dirty.FirstRecord > 4)
                region = QRegion(rect());
            else
                for (int r = Dirty.FirstRecord; r <= Dirty.LastRecord; ++r)
                    region += l.Column(r);
        }
        if (Dirty.Scale || !Dirty.Prices.empty())
            region += l.Scale;
        if (Dirty.Scale && Dirty.LastRecord >= 0)
            region += l.TimeAxis;
        for (const auto& [panel, price] : Dirty.Prices) {
            double max = 0, min = 0;
            if (panel < 0 || panel >= PanelCount())
                continue;
            TChartRenderer::PanelRange(*this, panel, l, max, min);
            const int y = TChartRenderer::YOf(*this, panel, price, max, min);
            region += QRect(0, y - 3, width(), 7);
        }
        update(region);
    }
    ClearDirty();
}

void TStockChartX::paintEvent(QPaintEvent* event)
{
    // The owner settles its view and puts its last-price markers in place before the picture is drawn.
    ClearPriceMarks();
    FPainting = true;
    FChangedInPaint = false;
    Settle();
    if (OnPaint)
        OnPaint(0);
    FPainting = false;
    QPainter p(this);
    const TChartLayout l = CurrentLayout();
    TChartRenderer::Paint(*this, l, p, event->rect());
    if (FZoomStartX >= 0 && FZoomX >= 0) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(QRect(QPoint(qMin(FZoomStartX, FZoomX), l.Plot.top()), QPoint(qMax(FZoomStartX, FZoomX), l.Plot.bottom())));
    }
    FCrossShown = CrossHairs && l.Plot.contains(FMouse);
    if (FCrossShown)
        PaintCrossHair(p, l);
    for (const QRect& r : event->region())
        PaintedArea += static_cast<qint64>(r.width()) * r.height();
    if ((QRegion(rect()) - event->region()).isEmpty()) {
        // The whole picture shows the model as it stands.
        FStamp = PropertyStamp();
        ClearDirty();
    } else if (FChangedInPaint) {
        // What the owner changed outside this part is painted next.
        Update();
    }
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
    const QRect label(l.Scale.left() + 1, FMouse.y() - 8, TChartRenderer::ScaleWidth - 2, 16);
    p.fillRect(label, ColorToQt(ChartForeColor));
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
        SelectedType = SeriesType(s);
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
    if (event->button() == Qt::LeftButton && OnLButtonUp)
        OnLButtonUp();
    if (event->button() == Qt::LeftButton && FDrag) {
        const TDrag d = *FDrag;
        FDrag.reset();
        if (d.Drawing) {
            const TChartObject* o = FindObject(otLineStudy, d.Key);
            // Two anchors on one bar make no study: the drawing goes on with the next press.
            if (!o || o->Record1 == o->Record2) {
                RemoveObject(otLineStudy, d.Key);
                Update();
                return;
            }
            const int type = DrawingStudyType();
            EndLineStudy();
            SelectedKey = d.Key;
            SelectedType = otLineStudy;
            if (OnUserDrawingComplete)
                OnUserDrawingComplete(type, d.Key);
            return;
        }
        if (OnItemLeftClick)
            OnItemLeftClick(d.Key, otLineStudy);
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

void TStockChartX::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return;
    if (OnKeyUp)
        OnKeyUp(event->key(), event->modifiers());
}

QImage TStockChartX::Picture()
{
    Settle();
    QImage image(size(), QImage::Format_RGB32);
    QPainter p(&image);
    TChartRenderer::Paint(*this, CurrentLayout(), p);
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
