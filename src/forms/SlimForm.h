#pragma once
// TSlimForm: the terminal's window skin. A panel that fills its owner form, draws a slim caption bar with
// the title and small buttons, thin sizing borders, and moves and sizes the owner window itself. The
// geometry rules are plain functions below so that they can be checked without a window.
#include "platform/Color.h"

#include <QEvent>
#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QMenu;
class QToolButton;
class QWidget;

// ---- Geometry rules ---------------------------------------------------------------------------------

// The free area of the main window a skinned window is kept in and snapped to. Left/Top/Right/Bottom are
// the main window's client rectangle (Right and Bottom exclusive); H and V are the widths the docked
// toolbars, page tabs and status bar reserve at the right and the bottom.
struct TSlimArea
{
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int H = 0, V = 0;
    bool Sticking = true;
    int StickSize = 15;
    bool FixedParentArea = false;
};

// Where a window proposed at (x, y) with size (cx, cy) ends up.
QPoint SlimPositionRule(int x, int y, int cx, int cy, const TSlimArea& area);

// The parts of the skin that react to the mouse for sizing.
enum class TSlimPart { Skin, LeftBorder, RightBorder, BottomBorder };

// Sizing edge codes (SC_SIZE + code): 0 none, 1 left, 2 right, 3 top, 4 top-left, 5 top-right,
// 6 bottom, 7 bottom-left, 8 bottom-right.
enum TSlimEdge { seNone = 0, seLeft, seRight, seTop, seTopLeft, seTopRight, seBottom, seBottomLeft, seBottomRight };

// Cursor codes as the sizing zones name them.
enum TSlimCursor { scDefault = 0, scSizeNESW = -6, scSizeNS = -7, scSizeNWSE = -8, scSizeWE = -9 };

// The edge a left press at (x, y) of the part starts sizing; cw/ch are the skin's client size and lh the
// caption label's height.
int SlimSizingEdge(TSlimPart part, int x, int y, int cw, int ch, int lh);
// The cursor shown over (x, y) of the part. Its zones on the skin itself differ from the press zones on
// short windows, on purpose.
int SlimSizingCursor(TSlimPart part, int x, int y, int cw, int ch, int lh);
// The rectangle after dragging the given edge by delta, kept within the minimum and maximum size; the
// opposite edge stays where it was.
QRect SlimResizeRect(const QRect& start, int edge, const QPoint& delta, const QSize& minSize, const QSize& maxSize);

// ---- Window commands --------------------------------------------------------------------------------

// The window command page switching posts to a skinned form (the form's WM_USER+1), command in WParam.
enum TWindowCommand { wcMinimize = 0, wcMaximize = 1, wcClose = 2, wcRestore = 3, wcHide = 4 };

class TWindowCommandEvent : public QEvent
{
public:
    static QEvent::Type EventType();
    explicit TWindowCommandEvent(int wParam) : QEvent(EventType()), WParam(wParam) {}
    int WParam;
};

void PostWindowCommand(QWidget* form, int command);
void SendWindowCommand(QWidget* form, int command);

// ---- The skin ---------------------------------------------------------------------------------------

struct TSizeConstraints
{
    int MinWidth = 100, MinHeight = 18;
    int MaxWidth = 0, MaxHeight = 0; // 0: no limit
};

class TSlimForm : public QFrame
{
    Q_OBJECT
public:
    // The owner is the form the skin covers; the skin puts itself into the form's layout.
    explicit TSlimForm(QWidget* owner);
    ~TSlimForm() override;

    // Puts the skin on a form built without one, as the window factory does for every child window: the
    // form's layout and controls move into the skin's client, which keeps the size the form had, and the
    // caption follows the form's title. A form that made its skin itself keeps that one.
    static TSlimForm* Dress(QWidget* form);
    // The same for a dialog: no minimise or maximise button, no snapping to the main window's edges, and
    // sizing by the borders only when asked.
    static TSlimForm* DressDialog(QWidget* dialog, bool sizable = false);
    // The same for a box that lays out and sizes itself (a message box): the skin lies beneath the box's own
    // controls, which keep their layout, and the box keeps room for the caption bar and borders around them.
    // A window manager's frame would offer buttons a box has no use for (openbox keeps a minimise button on
    // any window it frames, and a minimised modal box leaves the terminal blocked with nothing to answer).
    // Qt's own dialogs (input, font, colour, file, print) wear it so too, sizable by the borders when asked.
    static TSlimForm* DressBox(QWidget* box, bool sizable = false);
    // The skin a form wears, or null.
    static TSlimForm* Of(const QWidget* form);

    // The main window whose client rectangle is the free area; set once by the main window.
    static QPointer<QWidget> MainWindow;

    // Where the form's own controls go.
    QWidget* Client() const { return FClient; }
    // The window that moves and sizes: the MDI sub-window around the owner, else the owner itself.
    QWidget* OwnerWindow() const;

    bool Minimize() const { return FMinimize; }
    void SetMinimize(bool value);
    bool Maximize() const { return FMaximize; }
    void SetMaximize(bool value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    int MenuShift() const { return FMenuShift; }
    void SetMenuShift(int value) { FMenuShift = value; }
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* menu);
    bool Sizable() const { return FSizable; }
    void SetSizable(bool value) { FSizable = value; }
    bool Border() const { return FBorder; }
    void SetBorder(bool value);
    bool Hidden() const { return FHidden; }
    // The shift labels carry their reserved width in the dynamic property "Tag".
    QWidget* HorizontalControl() const { return FHorizontalControl; }
    void SetHorizontalControl(QWidget* label) { FHorizontalControl = label; }
    QWidget* VerticalControl() const { return FVerticalControl; }
    void SetVerticalControl(QWidget* label) { FVerticalControl = label; }
    bool Sticking() const { return FSticking; }
    void SetSticking(bool value) { FSticking = value; }
    int StickSize() const { return FStickSize; }
    void SetStickSize(int value) { FStickSize = value; }
    bool FixedParentArea() const { return FFixedParentArea; }
    // Applies the position rule at once.
    void SetFixedParentArea(bool value);
    int FixedBottom() const { return FFixedBottom; }
    void SetFixedBottom(int value) { FFixedBottom = value; }
    TColor CaptionColor() const { return FCaptionColor; }
    void SetCaptionColor(TColor value);
    const TSizeConstraints& Constraints() const { return FConstraints; }
    // What the caption bar, the bevels and the sizing borders take of the owner's width and height.
    QSize FrameSize() const;
    // The same in the normal state, where the skin shows its caption, also while the window is minimised or
    // maximised and shows the system caption instead.
    QSize NormalFrameSize() const;
    // The owner's width from which the caption's text ends before its buttons; 0 without the skin's caption.
    int WholeCaptionWidth() const;
    void SetConstraints(const TSizeConstraints& value);

    // 0 created, 1 own caption, 2 maximised, 3 minimised.
    unsigned char TitleState() const { return FTitleState; }
    // True while the system caption is shown instead of the skin's.
    bool SystemCaption() const;
    // The free area the owner window is kept in, as the position rule sees it.
    TSlimArea Area() const;

    void ShowTitlebar(unsigned char mode);
    void HideTitlebar();
    void ExecuteWindowCommand(int wParam);

    void BtnMenuClick();
    void BtnMinimizeClick();
    void BtnMaximizeClick();
    void BtnCloseClick();

    // The window's natural size: the client's controls inside the caption bar, borders and bevels.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The components, for the forms and their tests.
    QWidget* TopPanel = nullptr;
    QLabel* CaptionLabel = nullptr;
    QToolButton* BtnMenu = nullptr;
    QToolButton* BtnMinimize = nullptr;
    QToolButton* BtnMaximize = nullptr;
    QToolButton* BtnClose = nullptr;
    QWidget* RightBorder = nullptr;
    QWidget* LeftBorder = nullptr;
    QWidget* BottomBorder = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TSlimForm(QWidget* owner, bool beneath);
    // What a dialog's skin offers: no minimise or maximise button, no snapping.
    void WearAsDialog(bool sizable);
    void HookWindow(QWidget* window);
    void OwnerEvent(QWidget* window, QEvent* event);
    void FollowWindowState();
    // A window of its own back whole on the screen after the window system changed it, in front with the
    // keyboard when it had it; one the user does not size at the size the terminal gave it.
    void KeepWhole();
    // What a window of its own lets the window manager offer: no maximise or sizing where the user does not
    // size it.
    void OfferWindowManager();
    // An MDI window's caption shows whether it is the active child.
    void FollowActivation();
    void ShowMaximizedButtons();
    void FollowMaximizeButton();
    Qt::WindowFlags WithMaximizeButton(Qt::WindowFlags flags) const;
    void ApplyPositionRule();
    void ApplyConstraints();
    QSize MinTrackSize() const;
    QSize MaxTrackSize() const;
    void PlaceChildren();
    void PlaceButtons();
    void UpdateCaptionText();
    void SetFrameless(bool frameless);
    bool MouseEvent(TSlimPart part, QWidget* sender, QMouseEvent* event);

    QWidget* FOwner;
    bool FBeneath = false; // lies beneath the owner's own controls instead of holding them
    QWidget* FHookedWindow = nullptr;
    QWidget* FClient = nullptr;
    int MaxTrackWidth = 999999, MaxTrackHeight = 999999;
    QMenu* FPopupMenu = nullptr;
    QString FCaption;
    bool FHidden = false;
    bool FMinimize = true;
    bool FMaximize = true;
    int FMenuShift = 90;
    bool FSizable = true;
    bool FBorder = true;
    QWidget* FHorizontalControl = nullptr;
    QWidget* FVerticalControl = nullptr;
    bool FSticking = true;
    int FStickSize = 15;
    bool FFixedParentArea = false;
    int FFixedBottom = 70;
    TColor FCaptionColor = clNavy;
    TSizeConstraints FConstraints;
    bool FInnerBevel = true;
    bool FOuterBevel = true;
    unsigned char FTitleState = 0;
    bool FInRule = false;
    bool FInFlags = false;
    bool FFollowTitle = false;
    bool FLimitedOwner = false; // the owner form carries the skin's size limits
    QSize FDressedSize; // the dressed form's size: its maker's size and the skin around it
    QRect FGivenRect; // a window of its own: the rectangle the terminal gave it last
    bool FWholePending = false;
    QRect FWholeRefused; // the last rectangle of the window system's that was corrected, and how often in a row
    int FWholeTries = 0;
    int FTopHeight = 14;

    // Mouse drag in progress: moving by the caption or sizing by an edge.
    enum { dmNone, dmMove, dmSize } FDrag = dmNone;
    int FDragEdge = 0;
    QPoint FDragStart;
    QRect FDragGeometry;
};
