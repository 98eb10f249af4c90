#pragma once
// The display caught up with the program: what the terminal asked of the X server and of the window manager so
// far is done, and what came back of it is handled. The checks wait for this, never for a pause: on a loaded
// machine any pause is too short.
#include "support/TestEnv.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <poll.h>
#include <xcb/xcb.h>

namespace display_sync {

inline xcb_connection_t* ProgramConnection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

inline xcb_atom_t InternAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// A message to the window manager about `window`, sent to the root as the window manager's rules ask.
inline void SendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                       uint32_t data0 = 0, uint32_t data1 = 0)
{
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = data0;
    message.data.data32[1] = data1;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

// A connection of the check's own with an unmapped window of its own: the window manager answers a frame
// request for it by setting a property, in turn with everything it was sent before.
struct TWindowManagerProbe
{
    xcb_connection_t* Connection = nullptr;
    xcb_window_t Root = 0, Window = 0;
    xcb_atom_t Request = 0, Extents = 0;

    TWindowManagerProbe()
    {
        Connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(Connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
        Root = screen->root;
        Window = xcb_generate_id(Connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(Connection, 0, Window, Root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, 0, XCB_CW_EVENT_MASK,
                          &events);
        Request = Atom("_NET_REQUEST_FRAME_EXTENTS");
        Extents = Atom("_NET_FRAME_EXTENTS");
    }
    ~TWindowManagerProbe()
    {
        if (Connection)
            xcb_disconnect(Connection);
    }
    xcb_atom_t Atom(const char* name) const { return InternAtom(Connection, name); }

    // One request through the window manager and its answer; false when none came in time.
    bool RoundTrip(int waitMs) const
    {
        if (xcb_connection_has_error(Connection) || !Request || !Extents)
            return false;
        SendToRoot(Connection, Root, Window, Request);
        const QDeadlineTimer deadline(waitMs);
        while (!deadline.hasExpired()) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(Connection)) {
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                const bool answer = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && change->window == Window &&
                                    change->atom == Extents;
                std::free(event);
                if (answer)
                    return true;
            }
            pollfd wait{xcb_get_file_descriptor(Connection), POLLIN, 0};
            (void)poll(&wait, 1, static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        }
        return false;
    }
};

inline bool HasWindowManager()
{
    const QByteArray wm = qgetenv("TL_TEST_WM");
    return !wm.isEmpty() && wm != "none";
}

} // namespace display_sync

// One round: the program's posted work done, the window manager through with everything sent to it so far,
// the X server's answer to a request sent after it in, and every event before that answer handled. Returns the
// window the X server gives the keyboard to now; nothing when a round could not be made in time.
inline std::optional<xcb_window_t> DisplayRound(int waitMs = 15000)
{
    using namespace display_sync;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    xcb_connection_t* program = ProgramConnection();
    if (!program)
        return std::nullopt;
    xcb_flush(program);
    static TWindowManagerProbe probe;
    if (HasWindowManager() && !probe.RoundTrip(waitMs))
        return std::nullopt;
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(program, xcb_get_input_focus(program), nullptr);
    if (!focus)
        return std::nullopt;
    const xcb_window_t keyboard = focus->focus;
    std::free(focus);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    return keyboard;
}

// The program's active window is the one the X server gives the keyboard to, or none of its windows has it
// where the server gives it to none of them.
inline bool ActiveWindowAgreesWithServer(xcb_window_t keyboard)
{
    QWidget* active = QApplication::activeWindow();
    if (active)
        return active->windowHandle() && static_cast<xcb_window_t>(active->winId()) == keyboard;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowHandle() && static_cast<xcb_window_t>(w->winId()) == keyboard)
            return false;
    return true;
}

// The keyboard settled: over two rounds in a row the program agrees with the X server where it goes, so that
// nothing on its way (an activation asked for, a focus the window manager hands on, the program's own
// taking back of the keyboard) is left to change it.
inline bool KeyboardSettled(int waitMs = 15000)
{
    int agreed = 0;
    return WaitFor(
        [&] {
            const std::optional<xcb_window_t> keyboard = DisplayRound(waitMs);
            agreed = keyboard && ActiveWindowAgreesWithServer(*keyboard) ? agreed + 1 : 0;
            return agreed >= 2;
        },
        waitMs);
}

// What the program and the window manager asked of the display so far is done and handled, twice over.
inline bool DisplayCaughtUp(int waitMs = 15000)
{
    return DisplayRound(waitMs).has_value() && DisplayRound(waitMs).has_value();
}
