#pragma once
// Where the X server shows a window of the terminal's own, read from the server itself. Qt learns a top-level
// window's place from what the window system reports, and under a window manager a report can be out of date
// by the time Qt reads it (see TDialogPlacement::KeepInStep); the server's own answer is the place.
#include <QPoint>

#include <optional>

class QWidget;

// The top left corner of `window`'s own area on the screen, once the window is shown on it; nothing on another
// platform, before the window exists, or while the window is not on the screen (a window manager that takes a
// window on maps it inside its frame before it shows the frame at the window's place).
std::optional<QPoint> WindowSystemPlace(const QWidget* window);
