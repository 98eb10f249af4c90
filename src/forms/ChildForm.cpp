#include "forms/ChildForm.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <cmath>

TLayoutScale LayoutScale;

TChildForm::TChildForm(unsigned char kind, QWidget* parent) : QWidget(parent), Tag(kind)
{
}

TChildForm::~TChildForm()
{
    if (FTracked)
        FTracked->removeEventFilter(this);
}

QMdiSubWindow* TChildForm::SubWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

QWidget* TChildForm::Frame() const
{
    if (QMdiSubWindow* sub = SubWindow())
        return sub;
    return const_cast<TChildForm*>(this);
}

bool TChildForm::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        TrackFrame();
    return QWidget::event(event);
}

void TChildForm::TrackFrame()
{
    QWidget* frame = Frame();
    if (frame == FTracked)
        return;
    if (FTracked)
        FTracked->removeEventFilter(this);
    FTracked = frame;
    if (FTracked && FTracked != this)
        FTracked->installEventFilter(this);
    FrameAttached();
}

bool TChildForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FTracked && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QWidget* frame = FTracked;
        if (!frame->isMinimized() && !frame->isMaximized())
            FNormalRect = frame->geometry();
    }
    return QWidget::eventFilter(watched, event);
}

QRect TChildForm::NormalRect() const
{
    const QWidget* frame = Frame();
    if (!frame->isMinimized() && !frame->isMaximized())
        return frame->geometry();
    return FNormalRect.isValid() ? FNormalRect : frame->geometry();
}

void TChildForm::SetNormalRect(const QRect& rect)
{
    FNormalRect = rect;
    QWidget* frame = Frame();
    if (!frame->isMinimized() && !frame->isMaximized())
        frame->setGeometry(rect);
}

void TChildForm::WriteNormalRect(TIPString& msg) const
{
    const QRect r = NormalRect();
    msg.AddInt(r.left());
    msg.AddInt(r.top());
    msg.AddInt(r.width());
    msg.AddInt(r.height());
}

// The product is taken at full precision: rounded to a float first, 10 x 0.7 would come out as 7 instead
// of 6.
int ScaleCoord(qint64 value, float ratio)
{
    constexpr double Limit = 1000000.0;
    const double v = std::trunc(static_cast<double>(value) * static_cast<double>(ratio));
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -Limit, Limit));
}

void TChildForm::ReadNormalRect(TIPString& msg)
{
    const qint64 left = msg.ReadInt(), top = msg.ReadInt(), width = msg.ReadInt(), height = msg.ReadInt();
    const int l = ScaleCoord(left, LayoutScale.WidthRatio);
    const int t = ScaleCoord(top, LayoutScale.HeightRatio);
    const int w = ScaleCoord(width, LayoutScale.WidthRatio);
    const int h = ScaleCoord(height, LayoutScale.HeightRatio);
    SetNormalRect(QRect(l, t, w, h));
}

void TChildForm::StreamLayout(unsigned char mode, TIPString& msg, int /*version*/)
{
    if (mode == 0)
        WriteNormalRect(msg);
    else if (mode == 1)
        ReadNormalRect(msg);
}

int TChildForm::WindowStateByte() const
{
    const QWidget* frame = Frame();
    if (frame->isMinimized())
        return 1;
    if (frame->isMaximized())
        return 2;
    return 0;
}

bool TChildForm::IsShown() const
{
    // Not hidden on purpose; the main window itself may not be on screen (tests, start-up).
    return !Frame()->isHidden();
}

void FitIntoArea(QWidget* frame, const QRect& area)
{
    if (area.width() <= 0 || area.height() <= 0 || (frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        return;
    const QSize size = frame->size().boundedTo(area.size()).expandedTo(frame->minimumSize());
    const int x = qBound(area.left(), frame->x(), std::max(area.left(), area.right() + 1 - size.width()));
    const int y = qBound(area.top(), frame->y(), std::max(area.top(), area.bottom() + 1 - size.height()));
    const QRect fitted(QPoint(x, y), size);
    if (fitted != frame->geometry())
        frame->setGeometry(fitted);
}

void CascadeFromTwins(QWidget* frame, const QList<QWidget*>& others, const QRect& area)
{
    if (frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    // A step shows the caption bar of the window behind.
    constexpr int Step = 20;
    const auto taken = [&](const QRect& place) {
        return std::any_of(others.begin(), others.end(), [&](const QWidget* other) {
            return other != frame && other->isVisible() && !other->isMinimized() && other->geometry() == place;
        });
    };
    QRect place = frame->geometry();
    // At most one step per window: a full area has no free place, and the last one tried stays.
    for (qsizetype tries = 0; tries <= others.size() && taken(place); ++tries) {
        place.translate(Step, Step);
        if (!area.contains(place))
            place.moveTopLeft(area.topLeft());
    }
    if (place != frame->geometry())
        frame->setGeometry(place);
}

void TChildForm::ShowFrame()
{
    Frame()->show();
    if (Frame() != this)
        show();
    // A window opens inside the free area of its desktop.
    if (QMdiSubWindow* sub = SubWindow(); sub && sub->mdiArea())
        FitIntoArea(sub, sub->mdiArea()->viewport()->rect());
}

void TChildForm::ApplyWindowCommand(int command)
{
    QWidget* frame = Frame();
    switch (command) {
    case 0: frame->showMinimized(); break;
    case 1: frame->showMaximized(); break;
    case 2: frame->close(); break;
    case 3: frame->showNormal(); break;
    case 4: frame->hide(); break;
    default: break;
    }
}

void TChildForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit FormClosed(this);
}
