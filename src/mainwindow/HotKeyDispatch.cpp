#include "mainwindow/HotKeyDispatch.h"

#include "forms/ChildForm.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "texts/HotKeyInfer.h"
#include "texts/KeyNames.h"

#include <QApplication>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>

THotKeyDispatch::THotKeyDispatch(TQuoteStation* station, QObject* parent) : QObject(parent), FStation(station)
{
    qApp->installEventFilter(this);
}

THotKeyDispatch::~THotKeyDispatch()
{
    qApp->removeEventFilter(this);
}

bool THotKeyDispatch::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return false;
    // An ignored key travels up the parents; the application's filter sees each step of that one press.
    auto* widget = static_cast<QWidget*>(watched);
    if (event == FEvent && type == FEventType && FReceiver && FReceiver != watched &&
        widget->isAncestorOf(static_cast<QWidget*>(FReceiver.data()))) {
        FReceiver = watched;
        return false;
    }
    FEvent = event;
    FEventType = type;
    FReceiver = watched;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = KeyEventToHotKey(keyEvent->key(), keyEvent->modifiers());
    // The bindings run before the menus' shortcuts: at the override stage, which the shortcut map waits
    // for. The press that follows when no shortcut took the key is the same press.
    if (type == QEvent::KeyPress) {
        const bool ran = FOverrideRan && FOverrideKey == key;
        FOverrideRan = false;
        if (ran)
            return false;
    }
    // An open popup menu takes the keys first.
    if (QApplication::activePopupWidget())
        return false;
    if ((key & 0xFF) == 0)
        return false;
    if (type == QEvent::ShortcutOverride) {
        FOverrideRan = true;
        FOverrideKey = key;
        // A text box asks first: an edit key it takes (Ctrl+A, Ctrl+C, Ctrl+V, Home, a character) is its
        // own, whatever hot key or menu key the user gave it. Its answer also keeps the menus' shortcuts off.
        // Delivered here once: a second delivery would ask the box again and could take its answer back. The
        // standard edit keys a box handles at the press without claiming them here (a text edit's
        // Shift+Insert) are its own too.
        if (IsTextBox(widget)) {
            static_cast<QObject*>(widget)->event(event);
            if (event->isAccepted() || IsEditKey(keyEvent)) {
                event->accept();
                return true;
            }
        }
    }
    AppShortCut(key);
    const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::ShiftModifier;
    if (keyEvent->key() == Qt::Key_F12 && (keyEvent->modifiers() & chord) == chord && FastConnect)
        FastConnect();
    return false;
}

bool THotKeyDispatch::IsTextBox(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && combo->isEditable();
}

bool THotKeyDispatch::IsEditKey(const QKeyEvent* key)
{
    for (QKeySequence::StandardKey edit : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
                                           QKeySequence::Redo, QKeySequence::SelectAll})
        if (key->matches(edit))
            return true;
    return false;
}

void THotKeyDispatch::AppShortCut(int key)
{
    const int modifiers = HotKeyShift | HotKeyCtrl | HotKeyAlt;
    // The count is read at every step: an action may change the bindings.
    for (int i = 0; HotKeyInfer && i < HotKeyInfer->Count(); ++i) {
        const TAppHotKey binding = HotKeyInfer->HotKeys[i];
        if ((binding.Key & 0xFF) != (key & 0xFF) || (binding.Key & modifiers) != (key & modifiers))
            continue;
        DoHotKeyAction(binding.Action);
    }
}

void THotKeyDispatch::DoHotKeyAction(unsigned char id)
{
    if (OnAction)
        OnAction(id);
    if ((id <= 16 || (id >= 33 && id <= 35)) && ChartAction) {
        ChartAction(id);
        return;
    }
    if (!FStation)
        return;
    if (id == 21) {
        QMdiSubWindow* active = FStation->MdiArea() ? FStation->MdiArea()->activeSubWindow() : nullptr;
        if (!active || active->isMinimized())
            return;
        if (active->isMaximized())
            active->showNormal();
        else
            active->showMaximized();
        return;
    }
    if (id == 22) {
        FStation->Forms().Desktop()->ShowNextWindow();
        return;
    }
    if (id >= 23 && id <= 32) {
        const int page = id - 23;
        QTabBar* tabs = FStation->Forms().PageTabs();
        if (tabs && tabs->count() > page) {
            const QSignalBlocker block(tabs);
            tabs->setCurrentIndex(page);
        }
        FStation->PageControl1Change();
    }
}
