#pragma once
// TChildForm: the base of every working window of the main window's MDI area. The form keeps its window
// kind in Tag; the main window finds windows by it, streams their layout records into desktops and
// configurations, refreshes them by kind and moves them between desktop pages.
#include "connection/IPString.h"
#include "forms/WindowKind.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <utility>
#include <vector>

class QMdiSubWindow;
class QTableView;

// What a window's look moves of its layout: its frame's place and size in the normal state and every
// grid's column widths. A larger font widens a window and its columns, and the old font alone does not
// narrow them again: a window keeps this while its kind's Properties dialog is open and puts it back when
// the dialog gives the old look back (Cancel).
struct TFormLayout
{
    QRect Frame; // empty: the window was minimised or maximised, its frame is left alone
    std::vector<std::pair<QPointer<QTableView>, std::vector<int>>> Columns;
};

// Scale of the configuration being read: rectangles saved at another screen size are stretched by it.
struct TLayoutScale
{
    float WidthRatio = 1.0f;
    float HeightRatio = 1.0f;
    // The desktop the layout is scaled to; empty when unknown.
    QSize Desktop;
};
extern TLayoutScale LayoutScale;

// value x ratio truncated toward zero, held to a range no screen reaches: a value from a damaged file still
// gives a rectangle that can be placed.
int ScaleCoord(qint64 value, float ratio);

// Moves and, where it is larger, shrinks an MDI window so that it lies inside the area, keeping its minimum
// size; a minimised or maximised window is left as it is.
void FitIntoArea(QWidget* frame, const QRect& area);
// A window that opens exactly where another of its size already stands moves on by a cascade step (down
// and right, back to the area's top left where a step would leave the area), so that it never hides the
// window behind it; a minimised or maximised window is left as it is.
void CascadeFromTwins(QWidget* frame, const QList<QWidget*>& others, const QRect& area);
// A new window that would cover another goes where it covers none: a free place of the area at its size, else
// the largest free room that holds it at a size where everything it shows reads (TChildForm::ReadableSize,
// its texts, caption and tool bar whole, its skin's minimum), shrunk to that room. Where the area is as wide
// as the window's texts need whole (TChildForm::WholeTextsWidth), it opens no narrower than that. With no
// such room it stays where it is, at its size, in front. A window that opens at a size the user left
// (TChildForm::HasKeptSize) is never resized here: a free place at its size, else it stays where it is. A
// minimised or maximised window is left as it is.
void OpenInFreeRoom(QWidget* frame, const QList<QWidget*>& others, const QRect& area);
// The windows of a layout shown again (a page, a configuration read): a layout may run past the visible
// area's edges, where the desktop scrolls to it, and stays as it is; a window apart from it and from the
// area (saved on a larger screen) moves into the area, to a place no other window takes, shrunk where it
// is larger than the area. Minimised and maximised windows are left as they are.
void BringInStrays(const QList<QWidget*>& frames, const QRect& area);

class TChildForm : public QWidget
{
    Q_OBJECT

public:
    explicit TChildForm(unsigned char kind, QWidget* parent = nullptr);
    ~TChildForm() override;

    // The window kind (TWindowKind).
    unsigned char Tag;

    // The MDI window around the form once it is in the MDI area; otherwise null.
    QMdiSubWindow* SubWindow() const;
    // What moves, shows and hides: the MDI window, else the form itself.
    QWidget* Frame() const;

    // The layout record of desktops and configurations: mode 0 writes, mode 1 reads (other modes do
    // nothing). The base record is the normal rectangle as four Ints, read back scaled by LayoutScale;
    // windows with fields of their own write them after it.
    virtual void StreamLayout(unsigned char mode, TIPString& msg, int version);
    // New data for the window's kind arrived: refill what it shows (the main window's RefreshForms).
    virtual void RefreshContents() {}
    // The window's page is being shown: rebuild what a hidden window let go stale.
    virtual void RefreshOnShow() {}
    // False for a window whose content the account's services do not allow now (it stays hidden).
    virtual bool HasServiceRights() const { return true; }
    // The form's width at which every text it lays out by its width (a status bar's labels) shows whole;
    // 0 when none needs more than the window's least size.
    virtual int WholeTextsWidth() const { return 0; }
    // The form's width at which its tool bar's buttons stand on one row; 0 without a tool bar.
    virtual int WholeToolBarWidth() const { return 0; }
    // The least size of the form at which everything it shows reads (a chart's bars and scales, a table's
    // columns and rows, a list's labels): a new window is shrunk into free room no smaller. By default the
    // size it opens at.
    virtual QSize ReadableSize() const { return size(); }

    // 0 normal, 1 minimised, 2 maximised.
    int WindowStateByte() const;
    // The window command of the skin: 0 minimise, 1 maximise, 2 close, 3 normal, 4 hide.
    void ApplyWindowCommand(int command);
    bool IsShown() const;
    // Shows the window; unless it is told otherwise, inside the visible part of its desktop.
    void ShowFrame(bool fitIntoDesktop = true);

    // The form's size without its skin's caption and borders, which a window gets anew at every opening:
    // the size a kind keeps for its next window. SetClientSize gives the form that size inside its skin.
    QSize ClientSize() const;
    void SetClientSize(const QSize& client);
    // The client size the window has in the normal state, also while minimised or maximised.
    QSize NormalClientSize() const;

    TFormLayout TakeLayout() const;
    void PutBackLayout(const TFormLayout& layout);

    // The rectangle the window has in the normal state, also while minimised or maximised, on the desktop:
    // where it stands with the MDI area scrolled to its start.
    QRect NormalRect() const;
    void SetNormalRect(const QRect& rect);
    void WriteNormalRect(TIPString& msg) const;
    void ReadNormalRect(TIPString& msg);
    // A kind kept in desktops without a layout record of its own (the trade report, the system log) keeps its
    // window's place in its kind's window properties, which configurations carry: the window of a desktop
    // being read takes it from there.
    static bool KeepsPlaceInProps(int kind);
    void ReadPlaceFromProps();
    // The window's place into its kind's properties (for the kinds above), as a move or resize writes it.
    void WritePlaceToProps();
    // The window's size (its MDI window's) lives in `width` and `height`, 0 while none is kept: the window
    // takes it when it is first shown, and every resize while it is shown in the normal state writes it, so
    // that the kind's next window opens at the size this one was closed at.
    void KeepSizeIn(int* width, int* height);
    // The same in the kind's window properties, which configurations carry over a restart.
    void KeepSizeInProps();
    // The window opened at the size the user left to its kind (its last window's in this run, or the one a
    // configuration carried): that size comes back to the pixel, never shrunk to make room.
    bool HasKeptSize() const { return FHasKeptSize; }

signals:
    // Emitted from the close event; the main window takes the window off its page.
    void FormClosed(TChildForm* form);

protected:
    // The form was put into (or taken out of) its MDI window.
    virtual void FrameAttached() {}
    // The least size a layout scaled to a smaller desktop leaves the window; none by default.
    virtual QSize LeastScaledSize() const { return {}; }
    // The window grows where the form is smaller than `least` (what a larger font needs to show whole),
    // and moves and, where the area is smaller, shrinks back inside its MDI area; a minimised or maximised
    // window keeps its state.
    void GrowToHold(const QSize& least);
    // Called where a kind sizes its new window: from a kept size or a size of its own.
    void SetHasKeptSize(bool kept) { FHasKeptSize = kept; }
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void TrackFrame();
    // How far the MDI area around the window is scrolled.
    QPoint ScrollOffset() const;
    QWidget* FTracked = nullptr;
    QRect FNormalRect;
    int* FKeptWidth = nullptr;
    int* FKeptHeight = nullptr;
    bool FKeptSizeApplied = false;
    bool FApplyingKeptSize = false;
    bool FHasKeptSize = false;
};
