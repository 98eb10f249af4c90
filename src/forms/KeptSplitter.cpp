#include "forms/KeptSplitter.h"

#include <QEvent>

#include <algorithm>

TKeptSplitter::TKeptSplitter(Qt::Orientation orientation, int keptPane, QWidget* parent)
    : QSplitter(orientation, parent), FKeptPane(keptPane)
{
    connect(this, &QSplitter::splitterMoved, this, [this] {
        if (Moved && count() == 2)
            Moved(KeptPaneSize(), Length());
    });
}

int TKeptSplitter::Length() const
{
    return orientation() == Qt::Vertical ? height() : width();
}

int TKeptSplitter::KeptPaneSize() const
{
    const QList<int> now = sizes();
    return FKeptPane < now.size() ? now[FKeptPane] : 0;
}

void TKeptSplitter::ApplyKept()
{
    if (FApplying || !Kept || count() != 2 || !widget(0)->isVisibleTo(this) || !widget(1)->isVisibleTo(this))
        return;
    const int length = Length();
    const QList<int> now = sizes();
    const int room = now[0] + now[1];
    const int kept = length > 0 && room > 0 ? Kept(length) : 0;
    if (kept <= 0)
        return;
    // A window too small for the kept size shows what fits (the panes keep their least sizes) and takes the
    // kept size again when it grows.
    const int size = std::min(kept, room);
    if (now[FKeptPane] == size)
        return;
    QList<int> wanted {0, 0};
    wanted[FKeptPane] = size;
    wanted[1 - FKeptPane] = room - size;
    FApplying = true;
    setSizes(wanted);
    FApplying = false;
}

void TKeptSplitter::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    ApplyKept();
}

bool TKeptSplitter::event(QEvent* event)
{
    const bool done = QSplitter::event(event);
    // The splitter shares its length out anew when it is first shown and when a pane's constraints change.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ShowToParent:
    case QEvent::LayoutRequest:
        ApplyKept();
        break;
    default:
        break;
    }
    return done;
}
