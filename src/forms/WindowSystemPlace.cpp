/*
 * Asks the X server, over Qt's XCB connection, where a top-level widget's window sits relative to
 * the root window. Both requests go out before either reply is awaited.
 */
#include "forms/WindowSystemPlace.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>

#include <xcb/xcb.h>

std::optional<QPoint> WindowSystemPlace(const QWidget* window)
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window || !window->isWindow() || !window->internalWinId())
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    // Coordinates are taken relative to the first screen's root window.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Both questions in one round trip.
    const xcb_get_window_attributes_cookie_t shownCookie = xcb_get_window_attributes(c, id);
    const xcb_translate_coordinates_cookie_t placeCookie = xcb_translate_coordinates(c, id, root, 0, 0);
    xcb_get_window_attributes_reply_t* shown = xcb_get_window_attributes_reply(c, shownCookie, nullptr);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(c, placeCookie, nullptr);
    std::optional<QPoint> result;
    // A failed request gives a null reply; only a viewable window yields a place.
    if (shown && place && shown->map_state == XCB_MAP_STATE_VIEWABLE)
        result = QPoint(place->dst_x, place->dst_y);
    // XCB replies are malloc'd and owned by the caller; freeing a null reply does nothing.
    std::free(shown);
    std::free(place);
    return result;
}
