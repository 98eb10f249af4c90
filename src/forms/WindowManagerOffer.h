#pragma once
// What a window of the terminal's own lets an X window manager offer the user. Qt says it through the window's
// flags and size limits only, and a window manager reads more: openbox offers full screen to every window of
// the dialog type whatever its size limits, and maximise and sizing to any window without a fixed size. On
// another platform, or before the window exists, nothing is done.
class QWidget;

// No maximise or sizing by the window manager for `window`, a dialog the user does not size: its functions
// leave sizing out. The terminal itself still sizes it.
void OfferNoSizing(QWidget* window);
