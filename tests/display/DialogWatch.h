#pragma once
// Dialogs and message boxes as the user meets them on a real display: which one shows, whether the screen
// shows it (in front of every window that covers its place), whether it has the keyboard, and where it is.
#include "display/DisplaySync.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <vector>

#include <xcb/xcb.h>

// The dialogs and message boxes on the screen now.
inline QWidgetList ShownDialogs()
{
    QWidgetList shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Dialog)
            shown.append(w);
    return shown;
}

// The windows of ours that the X server draws over `window` where they overlap it: none when the window is in
// front. The order is the server's own stacking of the screen's top windows (a window manager's frames, or
// the windows themselves without one).
inline QWidgetList WindowsOver(QWidget* window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return {window}; // not an X display: nothing is known to be in front
    // The child of the root that holds the window: its frame, or the window itself.
    const auto top = [c](xcb_window_t w) {
        // A window manager's frame is a few levels deep at most.
        for (int depth = 0; depth < 16; ++depth) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
            if (!tree)
                return xcb_window_t(0);
            const xcb_window_t parent = tree->parent, root = tree->root;
            free(tree);
            if (parent == root || parent == 0)
                return w;
            w = parent;
        }
        return xcb_window_t(0);
    };
    QList<xcb_window_t> stacking; // bottom to top
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    if (xcb_query_tree_reply_t* all = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(all);
        for (int i = 0; i < xcb_query_tree_children_length(all); ++i)
            stacking.append(children[i]);
        free(all);
    }
    const qsizetype mine = stacking.indexOf(top(static_cast<xcb_window_t>(window->winId())));
    QWidgetList over;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || !other->frameGeometry().intersects(window->frameGeometry()))
            continue;
        if (mine < 0 || stacking.indexOf(top(static_cast<xcb_window_t>(other->winId()))) > mine)
            over.append(other);
    }
    return over;
}

// What the user sees of a dialog once it has settled on the screen.
struct TDialogSeen
{
    QPointer<QWidget> Window;
    // Its frame's centre on the screen.
    QPoint Centre;
    QRect Geometry;
    // The screen shows it whole, over every other window.
    bool InFront = false;
    // The keyboard goes to it.
    bool Active = false;
};

// Waits until the dialog is on the screen in front and has the keyboard, or the wait ends; what it saw.
inline TDialogSeen SeeDialog(QWidget* dialog, int waitMs)
{
    TDialogSeen seen;
    seen.Window = dialog;
    const bool settled = WaitFor(
        [dialog] {
            return dialog->windowHandle() && dialog->windowHandle()->isExposed() && dialog->isActiveWindow() &&
                   WindowsOver(dialog).isEmpty();
        },
        waitMs);
    Q_UNUSED(settled);
    // A window manager places a window after it maps it: what it does about the mapping is done first.
    (void)DisplayCaughtUp(waitMs);
    // A skinned dialog has no frame of the window manager's; the one Qt reckons may be wrong for a moment.
    seen.Geometry = dialog->geometry();
    seen.Centre = seen.Geometry.center();
    seen.InFront = WindowsOver(dialog).isEmpty();
    seen.Active = dialog->isActiveWindow();
    return seen;
}

// Runs `open`, which shows dialogs one after another and may run their loops. Each dialog that shows and was
// not shown before goes to the next of `checks`, which looks and closes it (or goes on with it). False when
// fewer dialogs came.
inline bool WhileEachShown(const std::function<void()>& open, const std::vector<std::function<void(QWidget*)>>& checks,
                           int waitMs)
{
    QWidgetList seen = ShownDialogs();
    size_t checked = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : ShownDialogs()) {
            if (seen.contains(w) || !w->windowHandle() || !w->windowHandle()->isExposed())
                continue;
            seen.append(w);
            // A dialog's own loop runs inside the check: the next one is looked for once it is done.
            poll.stop();
            checks[checked++](w);
            if (checked < checks.size())
                poll.start();
            return;
        }
    });
    poll.start();
    open();
    const bool came = WaitFor([&] { return checked == checks.size(); }, waitMs);
    poll.stop();
    return came;
}

// One dialog that `open` shows goes to `check`.
inline bool WhileShown(const std::function<void()>& open, const std::function<void(QWidget*)>& check, int waitMs)
{
    return WhileEachShown(open, {check}, waitMs);
}

// Closes a dialog as its cancel does, a message box as its Escape key does; waits until it is gone.
inline bool CloseDialog(QWidget* window, int waitMs)
{
    QPointer<QWidget> w = window;
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
    return WaitFor([w] { return !w || !w->isVisible(); }, waitMs);
}
