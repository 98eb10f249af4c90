#pragma once
// The keys of a box that takes a number (a price, a level): digits, a sign and the decimal separator, the
// other separator typed as it. Edit keys (Ctrl+A, Ctrl+C, Ctrl+V, Backspace, arrows, Home, End) carry no
// printable character and stay the box's own.
class QKeyEvent;
class QLineEdit;

// True when the press was dealt with here: a character refused (with a beep) or put in as the separator.
bool FilterNumericBoxKey(QLineEdit* box, const QKeyEvent* key);
