#pragma once
// TStockChartX: the chart control on screen. It draws its model (TChartModel) with TChartRenderer into a
// picture it keeps, and draws again only what changed since (a live tick: the last bar's column, the price
// line and its label; a panel whose scale moved; everything when the view moved). Quotes repaint it at the
// screen's pace. It turns the mouse into the control's events: wheel scrolling, the user-defined zoom, and
// selection of lines and series.
#include "charts/ChartControl.h"
#include "charts/ChartControlRender.h"
#include "platform/PaintPacer.h"

#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

class TStockChartX : public QWidget, public TChartModel
{
    Q_OBJECT

public:
    explicit TStockChartX(QWidget* parent = nullptr);

    // Repaints what changed since the last call.
    void Update() override;
    // The same for changes that come with quotes: at most one repaint per PaceMs of the application clock,
    // however fast they come. The model holds the changes at once; only the picture waits.
    void UpdatePaced();
    static constexpr qint64 PaceMs = TPaintPacer::PaceMs;
    // The paced repaint's timer lands here: it repaints when its time has come, else waits on.
    void PacedRepaint();
    bool RepaintWaiting() const;
    // Forgets the kept picture: the next paint draws the whole chart.
    void DropPicture();
    bool HasPicture() const { return !FPicture.isNull(); }
    // The picture scaled onto the printer's page.
    void PrintTo(class QPrinter& printer);
    // A picture of the chart; the format follows the file's extension (BMP, PNG, JPG). False on failure.
    bool SaveChartBitmap(const QString& file);
    QImage Picture();
    TChartLayout CurrentLayout();

    // Pixels painted since the counter was last reset (the cost of partial repaints), the paints, and the
    // pixels drawn anew into the kept picture.
    qint64 PaintedArea = 0;
    qint64 Paints = 0;
    qint64 DrawnArea = 0;
    // Drawings into the kept picture that drew anything.
    qint64 Redraws = 0;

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
    // Control counts in modifiers only for the left Control key: the right one alone is reported without it.
    std::function<void(int key, Qt::KeyboardModifiers modifiers)> OnKeyUp;

    // The price at a pixel row of a panel, on the scale as drawn.
    double ValueAtPixel(int panel, int y);
    // The kind a series is reported as: 500 bars, 501 candles, 503 volume, 502 an indicator's line, 497
    // any other line.
    int ItemKind(const AnsiString& series) const;
    // Where the cross hair is drawn while CrossHairs is on (the last mouse position).
    QPoint MousePos() const { return FMouse; }
    // The left button holds an object: a line being moved or drawn.
    bool Dragging() const { return FDrag.has_value(); }
    // Ends what the mouse was doing as a release would (an object moved stays where it is and is
    // reported), for a button whose release the control will not see: the window left or hidden, Escape.
    void EndGesture();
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
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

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
    // The drag taken from the control at the button's release or its end: reports the object moved or
    // the study drawn; false when a study drawn was dropped.
    bool FinishDrag(const TDrag& d);
    // The Control keys seen going down on the control and not up yet: 1 the left one, 2 the right one.
    int FControlKeys = 0;
    void EditText(const AnsiString& key, const QPoint& at);
    void PaintCrossHair(QPainter& p, const TChartLayout& l);
    // Settles the owner's view and brings the kept picture up to the model; the area that changed.
    QRegion Refresh();
    // The picture's size in device pixels for the control as it is now.
    QSize PicturePixels() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }
    void SettleOwner();
    // What the kept picture shows, to tell what a change touches.
    struct TPanelDrawn
    {
        int Y1 = 0;
        int Y2 = 0;
        bool Shown = false;
        double Max = 0;
        double Min = 0;
    };
    struct TDrawn
    {
        QSize Size;
        TChartLayout Layout;
        int Records = 0;
        std::vector<TPanelDrawn> Panels;
        std::vector<TChartObject> Objects;
        std::vector<TLastTick> Ticks;
        AnsiString SelectedKey;
        int SelectedType = 0;
    } FDrawn;
    std::vector<TPanelDrawn> PanelsNow(const TChartLayout& l) const;
    // The areas where the model now differs from the picture; false when it must be drawn whole.
    bool ChangedAreas(const TChartLayout& l, const std::vector<TPanelDrawn>& panels, std::vector<QRect>& areas) const;
    QImage FPicture;
    TPaintPacer* FPacer = nullptr;
    QPoint FMouse {-1, -1};
    bool FCrossShown = false;
    class QLineEdit* FTextEditor = nullptr;
    std::optional<TDrag> FDrag;
    std::size_t FStamp = 0;
    // While the owner settles its view for a picture, its Update() calls are taken in by that picture.
    bool FPainting = false;
    int FZoomStartX = -1;
    int FZoomX = -1;
    // The widest price label of the scales as last drawn: the layout between drawings keeps their width.
    int FLabelWidth = 0;
};
