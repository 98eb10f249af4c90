#pragma once
// Whether a window's size is one the user left, which its kind keeps for its next window.
class TChildForm;

// The window stands in its normal state and wears its skin's caption. Minimised or maximised it has the MDI
// area's size; and the skin shows the system caption a moment before the window is maximised and takes it
// off a moment after it is restored, when the form inside is smaller by the system's frame and the skin's
// caption counts for nothing.
bool KeepsUsersSize(const TChildForm& form);
