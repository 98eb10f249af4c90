#include "charts/ChartControlWidget.h"

#include <QImageWriter>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWheelEvent>

TStockChartX::TStockChartX(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(120, 80);
}

TChartLayout TStockChartX::CurrentLayout()
{
    return TChartRenderer::Layout(*this, size());
}

void TStockChartX::Update()
{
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
    // The owner puts its last-price markers in place before the picture is drawn.
    if (OnPaint)
        OnPaint(0);
    QPainter p(this);
    const TChartLayout l = CurrentLayout();
    TChartRenderer::Paint(*this, l, p, event->rect());
    if (FZoomStartX >= 0 && FZoomX >= 0) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(QRect(QPoint(qMin(FZoomStartX, FZoomX), l.Plot.top()), QPoint(qMax(FZoomStartX, FZoomX), l.Plot.bottom())));
    }
    for (const QRect& r : event->region())
        PaintedArea += static_cast<qint64>(r.width()) * r.height();
}

void TStockChartX::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    CurrentLayout();
    MarkAll();
}

void TStockChartX::wheelEvent(QWheelEvent* event)
{
    if (OnScrollExt)
        OnScrollExt(0, event->angleDelta().y());
    event->accept();
}

void TStockChartX::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        const AnsiString series = TChartRenderer::HitSeries(*this, CurrentLayout(), at);
        if (!series.isEmpty() && OnItemRightClick)
            OnItemRightClick(series, event->globalPosition().toPoint());
        else if (OnRightClick)
            OnRightClick(event->globalPosition().toPoint());
        return;
    }
    if (ZoomArmed() && event->button() == Qt::LeftButton) {
        FZoomStartX = FZoomX = at.x();
        return;
    }
    const TChartLayout l = CurrentLayout();
    SelectedKey.clear();
    SelectedType = 0;
    if (const TChartObject* o = TChartRenderer::HitObject(*this, l, at); o && o->Selectable) {
        SelectedKey = o->Key;
        SelectedType = o->Type;
    } else if (const AnsiString s = TChartRenderer::HitSeries(*this, l, at); !s.isEmpty()) {
        SelectedKey = s;
        SelectedType = SeriesType(s);
    }
    if (OnSelect && !SelectedKey.isEmpty())
        OnSelect(SelectedKey, SelectedType);
}

void TStockChartX::mouseDoubleClickEvent(QMouseEvent* event)
{
    const AnsiString series =
        event->button() == Qt::LeftButton ? TChartRenderer::HitSeries(*this, CurrentLayout(), event->position().toPoint())
                                          : AnsiString();
    if (!series.isEmpty() && OnItemDoubleClick)
        OnItemDoubleClick(series);
}

void TStockChartX::mouseMoveEvent(QMouseEvent* event)
{
    if (FZoomStartX >= 0) {
        FZoomX = event->position().toPoint().x();
        update();
    }
    if (OnMouseMove)
        OnMouseMove(event);
}

void TStockChartX::mouseReleaseEvent(QMouseEvent* event)
{
    if (FZoomStartX < 0)
        return;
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

QImage TStockChartX::Picture()
{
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

void TStockChartX::PrintChart()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter p(&printer);
    const QImage image = Picture();
    const QRect page = p.viewport();
    const QSize fit = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(page.topLeft(), fit), image);
}
