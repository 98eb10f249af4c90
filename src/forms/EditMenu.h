#pragma once
// The terminal's edit menu of a text box, in the interface language: Cut, Copy, Paste, a separator, Clear and
// Select All, each on where it applies (the chat windows' input boxes).
class QMenu;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

void AddEditActions(QMenu* menu, QTextEdit* edit);
void AddEditActions(QMenu* menu, QPlainTextEdit* edit);
// Cut and Copy with a selection, Clear and Select All with text, Paste with text on the clipboard; the
// menu's other commands are left as they are.
void UpdateEditActions(QMenu* menu, QWidget* edit);
