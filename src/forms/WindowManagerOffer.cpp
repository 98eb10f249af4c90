#include "forms/WindowManagerOffer.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

void OfferNoSizing(QWidget* window)
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window || !window->isWindow() || !window->internalWinId())
        return;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    // The Motif hints: functions move, minimise and close (no resize, and so no maximise), no decorations (the
    // skin draws its own caption). The window keeps its dialog type: openbox hands the keyboard back to a dialog
    // when one over it closes, not to a utility window, and so still offers it full screen, which the skin takes
    // back.
    enum : uint32_t { HintFunctions = 1, HintDecorations = 2, FuncMove = 4, FuncMinimize = 8, FuncClose = 32 };
    const uint32_t motif[5] = {HintFunctions | HintDecorations, FuncMove | FuncMinimize | FuncClose, 0, 0, 0};
    const xcb_atom_t hints = Atom(c, "_MOTIF_WM_HINTS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, hints, hints, 32, 5, motif);
    xcb_flush(c);
}
