#include "mainwindow/HotKeyDispatch.h"

#include "forms/ChildForm.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "texts/HotKeyInfer.h"
#include "texts/KeyNames.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>

int CandleCountStep(int position, int increment, int n)
{
    int step = increment;
    if (n > 0 && position % n != 0)
        step += n - position % n;
    return step;
}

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
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // An ignored key travels up the parents; the application's filter sees each step of that one press.
    auto* widget = static_cast<QWidget*>(watched);
    if (event == FEvent && FReceiver && FReceiver != watched && widget->isAncestorOf(static_cast<QWidget*>(FReceiver.data()))) {
        FReceiver = watched;
        return false;
    }
    FEvent = event;
    FReceiver = watched;
    // An open popup menu takes the keys first.
    if (QApplication::activePopupWidget())
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = KeyEventToHotKey(keyEvent->key(), keyEvent->modifiers());
    if ((key & 0xFF) == 0)
        return false;
    AppShortCut(key);
    const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::ShiftModifier;
    if (keyEvent->key() == Qt::Key_F12 && (keyEvent->modifiers() & chord) == chord && FastConnect)
        FastConnect();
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
