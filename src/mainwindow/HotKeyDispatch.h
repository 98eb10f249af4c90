#pragma once
// The user's key bindings at work: one application-wide event filter matches every key press against the
// bindings of the hotkey store, in list order, and runs each matching action (a key bound twice runs twice).
// They run when the key reaches the shortcut-override stage, before a menu shortcut of the same key can take
// it (the menu's command then runs too). The key is never consumed, so menus and windows still see it; an edit
// key that a focused text box takes stays the box's alone. Ctrl+Shift+F12 connects with the stored settings
// whatever the bindings say.
#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;
class TQuoteStation;

class THotKeyDispatch : public QObject
{
public:
    // Installs itself on the application; station may be null (tests of the matching alone).
    explicit THotKeyDispatch(TQuoteStation* station, QObject* parent = nullptr);
    ~THotKeyDispatch() override;

    // Every binding whose key code equals key (virtual key and modifiers exactly) runs, in list order.
    void AppShortCut(int key);
    // One action: the chart ids act on the active chart through ChartAction; 21 maximises or restores
    // the active window, 22 brings the page's next window forward, 23-32 select page tabs 1 to 10.
    void DoHotKeyAction(unsigned char id);

    // The active chart's part of the actions (ids 0-16 and 33-35); unset while no chart can take them.
    std::function<void(unsigned char id)> ChartAction;
    // Records every action run (tests); runs before the action itself.
    std::function<void(unsigned char id)> OnAction;
    // Ctrl+Shift+F12.
    std::function<void()> FastConnect;

    // A box the user types in: a line or text edit, a spin box, an editable list.
    static bool IsTextBox(const QWidget* widget);
    // Copy, cut, paste, undo, redo and select all in any of their platform's keys.
    static bool IsEditKey(const QKeyEvent* key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TQuoteStation* FStation;
    // The key event being delivered and its last receiver: its way up the parents is one press, not many.
    const QEvent* FEvent = nullptr;
    int FEventType = 0;
    QPointer<QObject> FReceiver;
    // The bindings of this key ran at the override stage: its press runs nothing more.
    bool FOverrideRan = false;
    int FOverrideKey = 0;
};
