#pragma once
// TDialogPlacement: where the terminal's dialogs and message boxes open. Each opens over the window it is
// opened from (the active one, or the modal dialog running): the window manager keeps a window over the one
// it names as its owner, also where that one stays on top of the others; owned by the main window alone, a
// dialog of a manager that stays on top opened behind it. A dialog in the terminal's skin opens centred on
// the main window at every opening, wherever it was when it closed; a message box, which wears the skin too,
// centred on the window it was given.
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;
class QWindow;

class TDialogPlacement : public QObject
{
    Q_OBJECT

public:
    // Watches every window of the application being shown; one per main window.
    explicit TDialogPlacement(QWidget* mainWindow);
    ~TDialogPlacement() override;

    // Where a window of `size` opens centred on a main window with the frame `mainFrame`, kept on the
    // screen's free area.
    static QPoint CentredPlace(const QSize& size, const QRect& mainFrame, const QRect& screenArea);
    // Where `dialog` opens centred on the window `over`, caption and all, as every dialog of the skin does.
    static QPoint CentredOn(const QWidget* dialog, const QWidget* over);

    // Raises `window` (the main window) with the dialogs and boxes kept over it: without a window manager a
    // window raised goes over everything, and a modal box left under its window can be neither seen nor
    // clicked. The modal one goes in front of them all. Nothing is activated.
    static void RaiseWithDialogs(QWidget* window);

    // Brings the place Qt holds for `window` in line with where the window system shows it, once the window is
    // on the screen and no move the terminal asked for is on its way.
    void KeepInStep(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window a dialog being shown is opened from; null when none is shown.
    QWidget* Opener(QWidget* dialog) const;
    void Opening(QWidget* dialog);
    // The window manager's own place for a skinned dialog, when it crosses ours as the dialog is mapped.
    void Settling(QWidget* dialog, QEvent* event);
    // The dialogs the main window took along when it was minimised, back in front of it.
    void BringBack();

    // The place the window system last reported for the native window of each dialog shown: one its native
    // window holds elsewhere has a move of the terminal's on its way.
    QHash<const QWindow*, QPoint> FReported;
    QPointer<QWidget> FMainWindow;
    QPointer<QWidget> FLastInput;
    // The skinned dialog just opened, its place, and how often that place was given back to it.
    QPointer<QWidget> FSettling;
    // The window a message box being settled is centred on.
    QPointer<QWidget> FSettlingOver;
    QPoint FSettlingPlace;
    int FSettlingMoves = 0;
    bool FSettlingEnd = false;
};
