#pragma once
// Dialogs and message boxes as the user meets them on a real display: which one shows, whether the screen
// shows it (in front of every window that covers its place), whether it has the keyboard, and where it is.
#include "display/DisplaySync.h"
#include "support/TestEnv.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

// The windows' titles, for the messages of a failed check.
inline std::string WindowTitles(const QWidgetList& windows)
{
    std::string names;
    for (const QWidget* w : windows)
        names += std::string(names.empty() ? "" : ", ") + w->windowTitle().toStdString();
    return names;
}

// The dialogs and message boxes on the screen now.
inline QWidgetList ShownDialogs()
{
    QWidgetList shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Dialog)
            shown.append(w);
    return shown;
}

// Where the X server shows a window of ours: its own area, on the screen's coordinates, as the user sees it
// (Qt's idea of the place may be out of step with it). Empty when the server does not know the window.
inline QRect XGeometry(const QWidget* window)
{
    xcb_connection_t* c = display_sync::ProgramConnection();
    if (!c || !window->internalWinId())
        return {};
    const auto w = static_cast<xcb_window_t>(window->internalWinId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    QRect r;
    if (at && size)
        r = QRect(at->dst_x, at->dst_y, size->width, size->height);
    free(at);
    free(size);
    return r;
}

// The same for the frame the window manager put around the window (the window itself without one): the
// child of the root that holds it.
inline QRect XFrameGeometry(const QWidget* window)
{
    xcb_connection_t* c = display_sync::ProgramConnection();
    if (!c || !window->internalWinId())
        return {};
    auto w = static_cast<xcb_window_t>(window->internalWinId());
    // A window manager's frame is a few levels deep at most.
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree)
            return {};
        const xcb_window_t parent = tree->parent, root = tree->root;
        free(tree);
        if (parent == root || parent == 0) {
            xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
            if (!g)
                return {};
            const QRect r(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
            free(g);
            return r;
        }
        w = parent;
    }
    return {};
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
    // Its frame's centre on the screen, and the frame, as the X server shows them.
    QPoint Centre;
    QRect Geometry;
    // Where the X server shows its own area, and where Qt holds it (what its lists and boxes are placed by).
    QPoint XPlace, QtPlace;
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
    seen.Geometry = XFrameGeometry(dialog);
    seen.Centre = seen.Geometry.center();
    seen.XPlace = XGeometry(dialog).topLeft();
    seen.QtPlace = dialog->mapToGlobal(QPoint(0, 0));
    seen.InFront = WindowsOver(dialog).isEmpty();
    seen.Active = dialog->isActiveWindow();
    return seen;
}

// How far the centre of `window`'s frame lies from the centre of `over`'s, on the X server's coordinates.
inline QPoint OffCentre(const QWidget* window, const QWidget* over)
{
    return XFrameGeometry(window).center() - XFrameGeometry(over).center();
}

// True when a box lies centred on the window it came from: Qt centres the box's own area and reckons the frame
// around it (without a window manager, a guess of 10 by 40 pixels).
inline bool CentredOnIt(const QPoint& off)
{
    return std::abs(off.x()) <= 12 && std::abs(off.y()) <= 42;
}

// Where the X server shows `combo` and the drop-down list it opens; empty when the list did not show. The list
// is closed again.
struct TDropDownSeen
{
    QRect Combo, List;
};

inline TDropDownSeen SeeDropDown(QComboBox* combo, int waitMs)
{
    TDropDownSeen seen;
    const QRect window = XGeometry(combo->window());
    seen.Combo = QRect(window.topLeft() + combo->mapTo(combo->window(), QPoint(0, 0)), combo->size());
    combo->showPopup();
    QWidget* list = combo->view()->window();
    if (WaitFor([list] { return list->isVisible() && list->windowHandle() && list->windowHandle()->isExposed(); },
                waitMs))
        seen.List = XGeometry(list);
    combo->hidePopup();
    (void)WaitFor([list] { return !list->isVisible(); }, waitMs);
    return seen;
}

// True when the list opens at its combo: level with its left edge, over it or right under it.
inline bool UnderItsControl(const TDropDownSeen& seen)
{
    return seen.List.isValid() && std::abs(seen.List.left() - seen.Combo.left()) <= 4 &&
           seen.List.top() <= seen.Combo.bottom() + 4 && seen.List.bottom() >= seen.Combo.top() - 4;
}

// The first combo of `window` that opens a list, or null.
inline QComboBox* FirstDropDown(QWidget* window)
{
    for (QComboBox* combo : window->findChildren<QComboBox*>())
        if (combo->isVisible() && combo->isEnabled() && combo->count() > 0)
            return combo;
    return nullptr;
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

// ---- The window manager's hand on a window, as its caption's buttons and a task bar use it ----------------

// A message to the window manager about `window`, sent to the root as the window manager's rules ask.
inline void AskWindowManager(const QWidget* window, const char* type, uint32_t data0, uint32_t data1 = 0)
{
    xcb_connection_t* c = display_sync::ProgramConnection();
    if (!c || !window->internalWinId())
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    display_sync::SendToRoot(c, root, static_cast<xcb_window_t>(window->internalWinId()),
                             display_sync::InternAtom(c, type), data0, data1);
}

// Tells the program that `window` lies at `at` on the screen, as a window manager's report of a move does (a
// synthetic ConfigureNotify, which Qt takes at its word), whatever the screen shows: a report read while the
// window manager's frame was elsewhere.
inline void ReportPlace(const QWidget* window, const QPoint& at)
{
    xcb_connection_t* c = display_sync::ProgramConnection();
    if (!c || !window->internalWinId())
        return;
    xcb_configure_notify_event_t report;
    std::memset(&report, 0, sizeof report);
    report.response_type = XCB_CONFIGURE_NOTIFY;
    report.event = report.window = static_cast<xcb_window_t>(window->internalWinId());
    report.x = static_cast<int16_t>(at.x());
    report.y = static_cast<int16_t>(at.y());
    report.width = static_cast<uint16_t>(window->width());
    report.height = static_cast<uint16_t>(window->height());
    xcb_send_event(c, 0, report.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&report));
    xcb_flush(c);
}

// Minimises `window` as the minimise button of the window manager's caption does.
inline void MinimiseByWindowManager(const QWidget* window)
{
    AskWindowManager(window, "WM_CHANGE_STATE", 3 /* IconicState */);
}

// Brings `window` back and activates it as a task bar or `wmctrl -a` does (a pager's request).
inline void ActivateByWindowManager(const QWidget* window)
{
    AskWindowManager(window, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME);
}

// The state the window manager gives `window`: 1 normal, 3 minimised, 0 none (withdrawn, or no such window).
inline int XWindowState(const QWidget* window)
{
    xcb_connection_t* c = display_sync::ProgramConnection();
    if (!c || !window->internalWinId())
        return 0;
    const xcb_atom_t state = display_sync::InternAtom(c, "WM_STATE");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window->internalWinId()), state, state, 0, 2), nullptr);
    int value = 0;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        value = static_cast<int>(*static_cast<const uint32_t*>(xcb_get_property_value(reply)));
    free(reply);
    return value;
}

// True when the window manager frames `window` and offers to minimise it: a frame of its own around the window
// and the minimise among the actions it allows. A window in the skin has no such frame.
inline bool FrameOffersMinimise(const QWidget* window)
{
    xcb_connection_t* c = display_sync::ProgramConnection();
    if (!c || !window->internalWinId() || XFrameGeometry(window) == XGeometry(window))
        return false;
    const xcb_atom_t allowed = display_sync::InternAtom(c, "_NET_WM_ALLOWED_ACTIONS");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window->internalWinId()), allowed, XCB_ATOM_ATOM, 0, 64),
        nullptr);
    if (!reply)
        return true; // framed, and nothing said against the frame's own buttons
    const xcb_atom_t minimise = display_sync::InternAtom(c, "_NET_WM_ACTION_MINIMIZE");
    const auto* actions = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
    bool offers = xcb_get_property_value_length(reply) == 0;
    for (int i = 0; i < count; ++i)
        offers = offers || actions[i] == minimise;
    free(reply);
    return offers;
}
