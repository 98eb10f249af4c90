#include "forms/DialogPlacement.h"

#include "forms/SlimForm.h"
#include "forms/WindowSystemPlace.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QMessageBox>
#include <QMoveEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>

TDialogPlacement::TDialogPlacement(QWidget* mainWindow) : QObject(mainWindow), FMainWindow(mainWindow)
{
    qApp->installEventFilter(this);
}

TDialogPlacement::~TDialogPlacement()
{
    qApp->removeEventFilter(this);
}

QPoint TDialogPlacement::CentredPlace(const QSize& size, const QRect& mainFrame, const QRect& screenArea)
{
    QPoint place(mainFrame.left() + (mainFrame.width() - size.width()) / 2,
                 mainFrame.top() + (mainFrame.height() - size.height()) / 2);
    if (screenArea.isValid()) {
        // The caption first: a dialog larger than the screen keeps its caption bar within reach.
        place.setX(std::max(screenArea.left(), std::min(place.x(), screenArea.right() + 1 - size.width())));
        place.setY(std::max(screenArea.top(), std::min(place.y(), screenArea.bottom() + 1 - size.height())));
    }
    return place;
}

QPoint TDialogPlacement::CentredOn(const QWidget* dialog, const QWidget* over)
{
    const QScreen* screen = over->screen();
    // Qt reads the frame from the window system, and a busy machine has had it read a frame smaller than the
    // window itself (a 277 x 275 dialog in a frame of 1 x 1): the window's own area is the better guess then.
    QRect frame = over->frameGeometry();
    if (!frame.contains(over->geometry()))
        frame = over->geometry();
    return CentredPlace(dialog->size(), frame, screen ? screen->availableGeometry() : QRect());
}

namespace {

// The first window still shown of those `window` was kept over.
QWidget* ShownOwner(const QWidget* window)
{
    for (const QWindow* w = window->windowHandle() ? window->windowHandle()->transientParent() : nullptr; w;
         w = w->transientParent())
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == w && top->isVisible())
                return top;
    return nullptr;
}

// The dialog whose native window `watched` is, or the dialog itself; null for anything else.
QWidget* DialogOf(QObject* watched)
{
    QWidget* dialog = nullptr;
    if (watched->isWidgetType())
        dialog = static_cast<QWidget*>(watched);
    else if (watched->isWindowType())
        if (auto* window = qobject_cast<QWindow*>(watched))
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->windowHandle() == window) {
                    dialog = top;
                    break;
                }
    return dialog && dialog->isWindow() && dialog->windowType() == Qt::Dialog ? dialog : nullptr;
}

// One of Qt's own dialogs (a message box, an input box, the font, colour, file and print dialogs) being readied
// as a window of its own; the terminal's dialogs are its own classes and wear their skin from the start.
QWidget* QtOwnDialog(QObject* watched)
{
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow())
        return nullptr;
    const char* name = dialog->metaObject()->className();
    return name[0] == 'Q' ? dialog : nullptr;
}

// Whether the user sizes one of Qt's dialogs: a message box and an input box size themselves, and a dialog of
// one size (the colour dialog) would offer sizing at its borders that does nothing.
bool SizedByTheUser(const QWidget* dialog)
{
    if (qobject_cast<const QMessageBox*>(dialog) || dialog->inherits("QInputDialog"))
        return false;
    const QLayout* layout = dialog->layout();
    return !(layout && layout->sizeConstraint() == QLayout::SetFixedSize) && dialog->minimumSize() != dialog->maximumSize();
}

} // namespace

void TDialogPlacement::RaiseWithDialogs(QWidget* window)
{
    if (!window)
        return;
    window->raise();
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w != modal && w->isVisible() && w->windowType() == Qt::Dialog && !w->isMinimized())
            w->raise();
    if (modal && modal != window && modal->isVisible())
        modal->raise();
}

void TDialogPlacement::BringBack()
{
    if (!FMainWindow || !FMainWindow->isVisible() || FMainWindow->isMinimized())
        return;
    // A window manager minimises a window's dialogs along with it and is asked to bring them back with it; one
    // left minimised (or one Qt still holds as minimised) would block the terminal with nothing to answer.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Dialog && w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    // The modal one in front of them all, with the keyboard.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
        modal->raise();
        modal->activateWindow();
    }
}

void TDialogPlacement::KeepInStep(QWidget* window)
{
    // Qt keeps a window's place twice, the widget's and its native window's, which mapToGlobal reads and with it
    // every drop-down list and every box centred on the window. Both follow what the window system reports, and
    // under a window manager a report can be out of date when Qt reads it: the window manager takes a window on
    // inside a frame that it makes at the screen's corner and moves to the window's place after, and Qt reads
    // the place of a change inside the frame from the X server when it handles the report, on a fast or a busy
    // machine while the frame is still at the corner. The window manager never moved the window from its side
    // and reports nothing more: Qt held the dialog at 0,0 while the screen showed it centred, and its lists and
    // boxes opened at the corner. The server's own answer, once the window is on the screen, is the place.
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle || !handle->isExposed() || !window->isVisible() || window->isMinimized() || window->isMaximized() ||
        window->isFullScreen())
        return;
    // A move the terminal asked for is on its way: the server may not show it yet, and its answer is a report.
    if (handle->position() != FReported.value(handle, handle->position()))
        return;
    const std::optional<QPoint> shown = WindowSystemPlace(window);
    if (!shown || (*shown == handle->position() && *shown == window->geometry().topLeft()))
        return;
    // Asked for where it is, which the window system answers with a report of the same place. Not a place the
    // terminal gives it: the settling dialog keeps the place it was opened at.
    const QPointer<QWidget> settling = FSettling;
    if (FSettling == window)
        FSettling = nullptr;
    if (window->geometry().topLeft() != *shown)
        window->setGeometry(QRect(*shown, window->size()));
    if (handle->position() != *shown)
        handle->setPosition(*shown);
    FSettling = settling;
}

bool TDialogPlacement::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the application passes here: the type is told first.
    const QEvent::Type type = event->type();
    // A message box and Qt's other dialogs wear the skin as every dialog of the terminal does. Its window exists
    // but is not mapped yet: the window manager never frames it.
    if (type == QEvent::Polish)
        if (QWidget* dialog = QtOwnDialog(watched))
            TSlimForm::DressBox(dialog, SizedByTheUser(dialog));
    // The main window restored: what it took along when it was minimised comes back with it.
    if (type == QEvent::WindowStateChange && watched == FMainWindow &&
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) &&
        !FMainWindow->isMinimized())
        QMetaObject::invokeMethod(this, &TDialogPlacement::BringBack, Qt::QueuedConnection);
    // What the window system reports of a dialog's native window: its answer to a move the terminal asked for, or
    // a move of its own. A report read while a window manager's frame was elsewhere is out of date: once the
    // window is on the screen, each report is held against the server's own answer.
    if (type == QEvent::Move && event->spontaneous() && watched->isWindowType()) {
        if (QWidget* dialog = DialogOf(watched); dialog && dialog->isVisible()) {
            FReported.insert(static_cast<QWindow*>(watched), static_cast<QMoveEvent*>(event)->pos());
            if (dialog != FSettling)
                KeepInStep(dialog);
        }
    } else if (type == QEvent::Hide && watched->isWidgetType()) {
        if (QWidget* dialog = DialogOf(watched); dialog && dialog->windowHandle())
            FReported.remove(dialog->windowHandle());
    }
    if (FSettling && (watched == FSettling || watched == FSettling->windowHandle()))
        Settling(FSettling, event);
    if (type == QEvent::WindowActivate || type == QEvent::Expose)
        if (QWidget* dialog = DialogOf(watched); dialog && dialog != FSettling)
            KeepInStep(dialog);
    if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) && watched->isWidgetType()) {
        QWidget* window = static_cast<QWidget*>(watched)->window();
        // A menu opened from a window hands its items' dialogs to that window.
        if (window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip)
            FLastInput = window;
    } else if (type == QEvent::Hide && watched == FLastInput) {
        // A box answered may be followed by another (a question, then its refusal): that one opens over
        // the window the first was kept over, not over the main window, behind a manager that stays on top.
        FLastInput = ShownOwner(FLastInput);
    } else if (type == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && w->windowType() == Qt::Dialog)
            Opening(w);
    }
    return false;
}

namespace {

// True when `window` is `of` or one of the windows `of` is kept over: naming it the owner would close a loop.
bool InOwnerChain(const QWindow* window, const QWindow* of)
{
    for (const QWindow* w = of; w; w = w->transientParent())
        if (w == window)
            return true;
    return false;
}

bool CanOwn(const QWidget* window, const QWidget* dialog)
{
    return window && window != dialog && window->isVisible() && window->windowHandle() &&
           !(dialog->windowHandle() && InOwnerChain(dialog->windowHandle(), window->windowHandle()));
}

} // namespace

QWidget* TDialogPlacement::Opener(QWidget* dialog) const
{
    // The window the user last pressed a button or key in; the activation alone comes too late on X11,
    // where the window manager hands it over after the click that opens the dialog.
    QWidget* opener = CanOwn(FLastInput, dialog) ? FLastInput.data() : nullptr;
    // A modal dialog opened since then, from code, blocks that window: the new one goes over the modal one.
    QWidget* modal = QApplication::activeModalWidget();
    if (CanOwn(modal, dialog) && (!opener || !InOwnerChain(modal->windowHandle(), opener->windowHandle())))
        opener = modal;
    if (!opener && CanOwn(QApplication::activeWindow(), dialog))
        opener = QApplication::activeWindow();
    return opener;
}

void TDialogPlacement::Opening(QWidget* dialog)
{
    // The show event comes before the window is mapped: what is set here holds from its first appearance.
    if (QWidget* opener = Opener(dialog); opener && dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(opener->windowHandle());

    // A dialog of the skin has no frame of the window manager's; Qt's own centring takes the main window's
    // caption for the dialog's and puts it that much too high, and a window manager may leave a dialog where
    // it was unmapped.
    if (!FMainWindow || !FMainWindow->isVisible() || FMainWindow->isMinimized() || !TSlimForm::Of(dialog))
        return;
    // A message box or another of Qt's dialogs stays centred on the window it was given, as Qt centres it: it is
    // about that window.
    const bool qtOwn = QtOwnDialog(dialog);
    QWidget* over = FMainWindow;
    if (qtOwn && dialog->parentWidget() && dialog->parentWidget()->window()->isVisible())
        over = dialog->parentWidget()->window();
    FSettling = nullptr;
    dialog->move(CentredOn(dialog, over));
    FSettling = dialog;
    FSettlingOver = qtOwn ? over : nullptr;
    FSettlingPlace = dialog->pos();
    FSettlingMoves = 0;
    FSettlingEnd = false;
}

void TDialogPlacement::Settling(QWidget* dialog, QEvent* event)
{
    // The place asked for before the mapping and the window manager's own placement may cross: a loaded
    // machine has seen the dialog at the screen's corner over the main window's menu. Once the window is on
    // the screen it is put back where it was opened, until the user takes it over or it has kept still a moment.
    QWindow* handle = dialog->windowHandle();
    // Until the window manager has put the window on the screen, what the window system reports answers the
    // requests made while showing it or is a step of the window manager's taking it on: no place yet, and a
    // request now would cross the window manager's placement.
    const bool onScreen = handle && handle->isExposed();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        // The user takes it over: where it is now is its place on both of Qt's sides.
        FSettling = nullptr;
        KeepInStep(dialog);
        return;
    case QEvent::Hide:
        FSettling = nullptr;
        return;
    case QEvent::Move:
    case QEvent::Resize:
        if (!event->spontaneous()) {
            // A message box takes its size, and Qt centres it by a guessed frame, only after this filter saw
            // it being shown: until it is on the screen it is centred again on its size.
            if (FSettlingOver && !FSettlingEnd && dialog->pos() != CentredOn(dialog, FSettlingOver)) {
                dialog->move(CentredOn(dialog, FSettlingOver));
                return;
            }
            // The program's own move: that is the place now.
            FSettlingPlace = dialog->pos();
            return;
        }
        if (event->type() == QEvent::Resize || !onScreen)
            return;
        // A dialog given the whole screen is no placement: the window manager maximised it or gave it the full
        // screen on the user's word, and that is not undone.
        if (const QScreen* screen = dialog->screen(); screen && dialog->width() >= screen->availableGeometry().width() &&
                                                      dialog->height() >= screen->availableGeometry().height()) {
            FSettling = nullptr;
            return;
        }
        break;
    case QEvent::WindowStateChange:
        // A maximise or full screen on the user's word is not undone either. Qt also tells of the native
        // window's state at every mapping, which changes nothing.
        if (dialog->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
            FSettling = nullptr;
        return;
    case QEvent::Expose:
    case QEvent::WindowActivate:
        if (!onScreen)
            return;
        if (!FSettlingEnd) {
            FSettlingEnd = true;
            QTimer::singleShot(1000, this, [this, d = QPointer<QWidget>(dialog)] {
                if (FSettling == d) {
                    FSettling = nullptr;
                    KeepInStep(d);
                }
            });
        }
        break;
    default:
        return;
    }
    // Qt holds it where the screen shows it; then it goes back where it was opened, a few times at most: a
    // window manager that insists on its own place is not fought.
    KeepInStep(dialog);
    if (dialog->isVisible() && handle->position() != FSettlingPlace && FSettlingMoves < 3) {
        ++FSettlingMoves;
        const QPoint place = FSettlingPlace;
        FSettling = nullptr;
        dialog->move(place);
        if (handle->position() != dialog->geometry().topLeft())
            handle->setPosition(dialog->geometry().topLeft());
        FSettling = dialog;
    }
}
