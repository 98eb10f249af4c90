#pragma once
// TStockChartX: the chart control on screen. It draws its model (TChartModel) with TChartRenderer, repaints
// only what an operation changed (a live tick: the last bar's column and the scale), and turns the mouse
// into the control's events: wheel scrolling, the user-defined zoom, and selection of lines and series.
#include "charts/ChartControl.h"
#include "charts/ChartControlRender.h"

#include <QWidget>

class TStockChartX : public QWidget, public TChartModel
{
    Q_OBJECT

public:
    explicit TStockChartX(QWidget* parent = nullptr);

    // Repaints what changed since the last call.
    void Update() override;
    void PrintChart();
    // A picture of the chart; the format follows the file's extension (BMP, PNG, JPG). False on failure.
    bool SaveChartBitmap(const QString& file);
    QImage Picture();
    TChartLayout CurrentLayout();

    // Pixels painted since the counter was last reset (the cost of partial repaints).
    qint64 PaintedArea = 0;

    // Events.
    std::function<void()> OnZoom;                            // the user zoomed (visible range changed)
    std::function<void(int flag, int delta)> OnScrollExt;    // the mouse wheel
    std::function<void(int panel)> OnPaint;                  // at every repaint, before drawing
    std::function<void(const AnsiString& key, int type)> OnSelect; // an item was clicked (SelectedKey/Type)
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void(const QPoint& global)> OnRightClick;
    // A right click or a double click on a series (by name); a right click elsewhere is OnRightClick.
    std::function<void(const AnsiString& name, const QPoint& global)> OnItemRightClick;
    std::function<void(const AnsiString& name)> OnItemDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::size_t FStamp = 0;
    int FZoomStartX = -1;
    int FZoomX = -1;
};
