#pragma once
// TStockChartX: the chart control on screen. It draws its model (TChartModel) with TChartRenderer, repaints
// only what an operation changed (a live tick: the last bar's column and the scale), and turns the mouse
// into the control's events: wheel scrolling, the user-defined zoom, and selection of lines and series.
#include "charts/ChartControl.h"
#include "charts/ChartControlRender.h"

#include <QWidget>

#include <optional>

class TStockChartX : public QWidget, public TChartModel
{
    Q_OBJECT

public:
    explicit TStockChartX(QWidget* parent = nullptr);

    // Repaints what changed since the last call.
    void Update() override;
    // The picture scaled onto the printer's page.
    void PrintTo(class QPrinter& printer);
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
    // The owner brings what it shows up to date: before a repaint (ahead of OnPaint), a picture, and the
    // mouse, which reads the scale and the visible bars.
    std::function<void()> OnSettle;
    std::function<void(const AnsiString& key, int type)> OnSelect; // an item was clicked (SelectedKey/Type)
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void(const QPoint& global)> OnRightClick;
    // A right click on an object or a series, a double click on a series: its key or name and its kind
    // (ItemKind); a right click on nothing is OnRightClick.
    std::function<void(const AnsiString& name, int type, const QPoint& global)> OnItemRightClick;
    std::function<void(const AnsiString& name, int type)> OnItemDoubleClick;
    // The left button went down or up anywhere on the control; the middle button went down.
    std::function<void()> OnLButtonDown;
    std::function<void()> OnLButtonUp;
    std::function<void()> OnMButtonDown;
    // Drawing objects: a study the user finished drawing (DrawLineStudy), a left click on an object (after
    // any drag of it), a double click on one, a left click anywhere (after the others), a key released.
    std::function<void(int studyType, const AnsiString& key)> OnUserDrawingComplete;
    std::function<void(const AnsiString& key, int type)> OnItemLeftClick;
    std::function<void(const AnsiString& key, int type)> OnObjectDoubleClick;
    std::function<void(const QPoint& at)> OnClick;
    std::function<void(int key, Qt::KeyboardModifiers modifiers)> OnKeyUp;

    // The price at a pixel row of a panel, on the scale as drawn.
    double ValueAtPixel(int panel, int y);
    // The kind a series is reported as: 500 bars, 501 candles, 503 volume, 502 an indicator's line, 497
    // any other line.
    int ItemKind(const AnsiString& series) const;
    // Where the cross hair is drawn while CrossHairs is on (the last mouse position).
    QPoint MousePos() const { return FMouse; }
    // The editor of a text being typed after AddUserDefinedText placed it; null when none.
    class QLineEdit* TextEditor() const { return FTextEditor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // An object held by the left button: drawn anew (a study being drawn), or moved by an anchor or whole.
    struct TDrag
    {
        AnsiString Key;
        int Panel = -1;
        int Part = 0; // 0 the whole object, 1 or 2 an anchor
        bool Drawing = false;
        bool Moved = false;
        QPoint From;
        int Record = 0;
        double Value = 0;
        TChartObject Start;
    };
    void Settle()
    {
        if (OnSettle)
            OnSettle();
    }
    void MoveDrag(const QPoint& at);
    void EditText(const AnsiString& key, const QPoint& at);
    void PaintCrossHair(QPainter& p, const TChartLayout& l);
    QPoint FMouse {-1, -1};
    bool FCrossShown = false;
    class QLineEdit* FTextEditor = nullptr;
    std::optional<TDrag> FDrag;
    std::size_t FStamp = 0;
    // Inside paintEvent the owner's changes are painted now: Update() only notes them.
    bool FPainting = false;
    bool FChangedInPaint = false;
    int FZoomStartX = -1;
    int FZoomX = -1;
};
