#include "forms/ChildForm.h"

#include "forms/FormSize.h"

#include "forms/WindowKind.h"
#include "forms/SlimForm.h"
#include "forms/WindowProps.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <optional>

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
    if (event->type() != QEvent::Close)
        return QWidget::event(event);
    const bool done = QWidget::event(event);
    // A form that closes itself (its own Close or OK button) takes its MDI window along, as the caption's
    // close does; else an empty frame would stay behind and hold the kind's one window. When the MDI window
    // closed the form, it is closing already and this adds nothing.
    if (event->isAccepted())
        if (QMdiSubWindow* sub = SubWindow())
            sub->close();
    return done;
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
        if (!frame->isMinimized() && !frame->isMaximized()) {
            FNormalRect = frame->geometry().translated(ScrollOffset());
            // Only while shown: a window being made or read for a desktop takes its place from there first. The
            // kept size put on a window as it is first shown is no place of the user's.
            if (frame->isVisible() && !FApplyingKeptSize)
                WritePlaceToProps();
            // Only the size the user left under the skin's own caption: the skin shows the system caption a
            // moment before the window is minimised or maximised and after it is restored, and the MDI window
            // then has another size than the one the user gave it.
            if (FKeptWidth && FKeptHeight && FKeptSizeApplied && frame->isVisible() && event->type() == QEvent::Resize &&
                KeepsUsersSize(*this)) {
                *FKeptWidth = frame->width();
                *FKeptHeight = frame->height();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TChildForm::KeepSizeIn(int* width, int* height)
{
    FKeptWidth = width;
    FKeptHeight = height;
    FKeptSizeApplied = false;
}

void TChildForm::KeepSizeInProps()
{
    if (Tag < WindowPropsCount)
        KeepSizeIn(&WindowProps()[Tag].Width, &WindowProps()[Tag].Height);
}

void TChildForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QWidget* frame = Frame();
    // A window shown maximised or minimised takes the size when it is restored, which shows it again.
    if (!FKeptWidth || !FKeptHeight || FKeptSizeApplied || (frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        return;
    // The MDI window takes its final size when it is first shown; the kept size goes on top of it.
    FKeptSizeApplied = true;
    FHasKeptSize = *FKeptWidth > 0 && *FKeptHeight > 0;
    FApplyingKeptSize = true;
    frame->resize(*FKeptWidth > 0 ? *FKeptWidth : frame->width(), *FKeptHeight > 0 ? *FKeptHeight : frame->height());
    FApplyingKeptSize = false;
}

bool TChildForm::KeepsPlaceInProps(int kind)
{
    const TWindowKindInfo* info = WindowKindInfo(kind);
    return info && info->InDesktops && !info->HasLayout && kind < WindowPropsCount;
}

void TChildForm::WritePlaceToProps()
{
    if (!KeepsPlaceInProps(Tag))
        return;
    const QRect place = NormalRect();
    TWindowProps& props = WindowProps()[Tag];
    props.Left = place.left();
    props.Top = place.top();
    props.Width = place.width();
    props.Height = place.height();
}

void TChildForm::ReadPlaceFromProps()
{
    if (!KeepsPlaceInProps(Tag))
        return;
    const TWindowProps& props = WindowProps()[Tag];
    if (props.Width > 0 && props.Height > 0)
        SetNormalRect(QRect(props.Left, props.Top, props.Width, props.Height));
}

QPoint TChildForm::ScrollOffset() const
{
    // Scrolling the MDI area moves its windows by the scroll bars' values; their places on the desktop stay.
    const QMdiSubWindow* sub = SubWindow();
    const QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return {};
    return QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
}

QSize TChildForm::ClientSize() const
{
    const TSlimForm* skin = TSlimForm::Of(this);
    return skin ? size() - skin->FrameSize() : size();
}

bool KeepsUsersSize(const TChildForm& form)
{
    if (form.WindowStateByte() != 0)
        return false;
    const TSlimForm* skin = TSlimForm::Of(&form);
    return !skin || !form.SubWindow() || !skin->SystemCaption();
}

QSize TChildForm::NormalClientSize() const
{
    if (KeepsUsersSize(*this))
        return ClientSize();
    // Otherwise the MDI window shows the system caption around the form and the skin shows none; the normal
    // rectangle holds the skin's caption and borders and nothing of the system's.
    const TSlimForm* skin = TSlimForm::Of(this);
    const QSize normal = NormalRect().size();
    return skin ? normal - skin->NormalFrameSize() : normal;
}

void TChildForm::SetClientSize(const QSize& client)
{
    const TSlimForm* skin = TSlimForm::Of(this);
    resize(skin ? client + skin->FrameSize() : client);
}

QRect TChildForm::NormalRect() const
{
    const QWidget* frame = Frame();
    if (!frame->isMinimized() && !frame->isMaximized())
        return frame->geometry().translated(ScrollOffset());
    return FNormalRect.isValid() ? FNormalRect : frame->geometry().translated(ScrollOffset());
}

void TChildForm::SetNormalRect(const QRect& rect)
{
    // A rectangle given before the first show (a desktop's or configuration's) is the window's, not the
    // size the kind kept for a new window.
    if (!Frame()->isVisible())
        FKeptSizeApplied = true;
    FNormalRect = rect;
    QWidget* frame = Frame();
    if (!frame->isMinimized() && !frame->isMaximized())
        frame->setGeometry(rect.translated(-ScrollOffset()));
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
    QRect r(l, t, w, h);
    // Fitted to a smaller desktop, a window keeps the least it must show (a list its first row); one that
    // grows for it past the desktop's edge, where the scaled one lay inside, moves back in.
    if (LayoutScale.WidthRatio < 1.0f || LayoutScale.HeightRatio < 1.0f) {
        const QRect desktop(QPoint(0, 0), LayoutScale.Desktop);
        const bool inside = desktop.contains(r);
        r.setSize(r.size().expandedTo(LeastScaledSize()));
        if (inside) {
            r.moveLeft(std::max(0, std::min(r.left(), desktop.right() + 1 - r.width())));
            r.moveTop(std::max(0, std::min(r.top(), desktop.bottom() + 1 - r.height())));
        }
    }
    SetNormalRect(r);
}

void TChildForm::StreamLayout(unsigned char mode, TIPString& msg, int /*version*/)
{
    if (mode == 0)
        WriteNormalRect(msg);
    else if (mode == 1)
        ReadNormalRect(msg);
}

TFormLayout TChildForm::TakeLayout() const
{
    TFormLayout layout;
    if (WindowStateByte() == 0)
        layout.Frame = Frame()->geometry();
    for (QTableView* grid : findChildren<QTableView*>()) {
        std::vector<int> widths;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            widths.push_back(grid->columnWidth(c));
        layout.Columns.emplace_back(grid, std::move(widths));
    }
    return layout;
}

void TChildForm::PutBackLayout(const TFormLayout& layout)
{
    QWidget* frame = Frame();
    if (!layout.Frame.isEmpty() && WindowStateByte() == 0 && frame->geometry() != layout.Frame)
        frame->setGeometry(layout.Frame);
    for (const auto& [grid, widths] : layout.Columns) {
        if (!grid)
            continue;
        for (int c = 0; c < static_cast<int>(widths.size()) && c < grid->model()->columnCount(); ++c)
            grid->setColumnWidth(c, widths[static_cast<size_t>(c)]);
    }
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

namespace {

bool Laid(const QWidget* frame)
{
    return frame->isVisible() && !(frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
}

// The first place, top to bottom and left to right, where a rectangle of `size` lies inside the area and on
// none of the taken rectangles; tried at the area's corner and beside and below each taken one.
std::optional<QRect> FreePlace(const QSize& size, const QList<QRect>& taken, const QRect& area)
{
    QList<QPoint> corners {area.topLeft()};
    for (const QRect& r : taken)
        corners << QPoint(r.right() + 1, r.top()) << QPoint(r.left(), r.bottom() + 1) << QPoint(area.left(), r.bottom() + 1);
    std::sort(corners.begin(), corners.end(), [](const QPoint& a, const QPoint& b) {
        return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    });
    for (const QPoint& corner : corners) {
        const QRect place(corner, size);
        if (area.contains(place) &&
            std::none_of(taken.begin(), taken.end(), [&](const QRect& r) { return r.intersects(place); }))
            return place;
    }
    return std::nullopt;
}

// The room at a corner for a window of at most `wanted`: it runs right and down until it meets a taken
// rectangle or the area's edge. Empty where the corner itself is taken.
QRect RoomAt(const QPoint& corner, const QSize& wanted, const QList<QRect>& taken, const QRect& area)
{
    QRect room(corner, wanted.boundedTo(QSize(area.right() + 1 - corner.x(), area.bottom() + 1 - corner.y())));
    for (const QRect& r : taken) {
        if (!r.intersects(room))
            continue;
        if (r.left() > room.left())
            room.setRight(r.left() - 1);
        else if (r.top() > room.top())
            room.setBottom(r.top() - 1);
        else
            return QRect();
    }
    return room;
}

} // namespace

void OpenInFreeRoom(QWidget* frame, const QList<QWidget*>& others, const QRect& area)
{
    if (!Laid(frame) || area.width() <= 0 || area.height() <= 0)
        return;
    QList<QRect> taken;
    for (const QWidget* other : others)
        if (other != frame && Laid(other))
            taken.append(other->geometry());
    const QRect place = frame->geometry();
    if (std::none_of(taken.begin(), taken.end(), [&](const QRect& r) { return r.intersects(place); }))
        return;
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    const auto* form = qobject_cast<const TChildForm*>(sub ? sub->widget() : frame);
    // A size the user left comes back whole: it only moves, else it opens where it stands, in front.
    const bool kept = form && form->HasKeptSize();
    // The frame's size for a size of the form.
    const QSize border = form ? frame->size() - form->size() : QSize();
    // The width that shows the window's texts whole, where the desktop is that wide: it opens no narrower.
    int whole = 0;
    if (form && !kept && form->WholeTextsWidth() > 0)
        whole = form->WholeTextsWidth() + border.width();
    if (whole > area.width())
        whole = 0;
    const QSize size = place.size().expandedTo(QSize(whole, 0));
    if (const std::optional<QRect> free = FreePlace(size, taken, area)) {
        frame->setGeometry(*free);
        return;
    }
    if (kept)
        return;
    // Shrunk, it still shows what it shows whole: a chart its bars and scales, a table its columns and rows,
    // its caption's text clear of the caption's buttons and its tool bar's buttons on one row. A room
    // smaller than that would show a squeezed window: it opens where it stands, at its size, in front.
    QSize least = frame->minimumSize();
    if (const TSlimForm* skin = frame->findChild<TSlimForm*>())
        least = least.expandedTo(QSize(skin->Constraints().MinWidth, skin->Constraints().MinHeight));
    if (form) {
        least = least.expandedTo(form->ReadableSize() + border).expandedTo(QSize(whole, 0));
        if (const TSlimForm* skin = TSlimForm::Of(form))
            least = least.expandedTo(QSize(skin->WholeCaptionWidth() + border.width(), 0));
        if (form->WholeToolBarWidth() > 0)
            least = least.expandedTo(QSize(form->WholeToolBarWidth() + border.width(), 0));
    }
    least = least.boundedTo(size);
    QList<QPoint> corners {area.topLeft()};
    for (const QRect& r : taken)
        corners << QPoint(r.right() + 1, r.top()) << QPoint(r.left(), r.bottom() + 1) << QPoint(area.left(), r.bottom() + 1);
    QRect best;
    for (const QPoint& corner : corners) {
        if (!area.contains(corner))
            continue;
        const QRect room = RoomAt(corner, size, taken, area);
        if (room.width() >= least.width() && room.height() >= least.height() &&
            qint64(room.width()) * room.height() > qint64(best.width()) * best.height())
            best = room;
    }
    if (best.isValid())
        frame->setGeometry(best);
}

void BringInStrays(const QList<QWidget*>& frames, const QRect& area)
{
    if (area.width() <= 0 || area.height() <= 0)
        return;
    // Windows a few pixels apart still make one layout: a layout scaled to another screen loses a pixel here
    // and there between neighbours.
    constexpr int Reach = 8;
    QList<QWidget*> laid;
    for (QWidget* frame : frames)
        if (Laid(frame))
            laid.append(frame);
    // The layout's extent grows from the visible desktop by every window that reaches into it; a window
    // anywhere inside the extent (a gap in a tile, a corner past the scrolled edge) is part of the layout.
    QRect extent = area;
    QList<QWidget*> strays = laid;
    for (bool grew = true; grew;) {
        grew = false;
        for (qsizetype i = 0; i < strays.size();) {
            const QRect near = strays[i]->geometry().adjusted(-Reach, -Reach, Reach, Reach);
            if (extent.intersects(near)) {
                extent |= strays[i]->geometry();
                strays.removeAt(i);
                grew = true;
            } else {
                ++i;
            }
        }
    }
    QList<QRect> taken;
    for (QWidget* frame : laid)
        if (!strays.contains(frame))
            taken.append(frame->geometry());
    for (QWidget* frame : strays) {
        const QSize size = frame->size().boundedTo(area.size()).expandedTo(frame->minimumSize());
        if (const std::optional<QRect> place = FreePlace(size, taken, area)) {
            frame->setGeometry(*place);
        } else {
            // A full desktop: inside it, on a cascade step from a window of the same place.
            frame->setGeometry(QRect(area.topLeft(), size));
            FitIntoArea(frame, area);
            CascadeFromTwins(frame, laid, area);
        }
        taken.append(frame->geometry());
    }
}

void TChildForm::GrowToHold(const QSize& least)
{
    QWidget* frame = Frame();
    const QSize more = (least - size()).expandedTo(QSize(0, 0));
    if (more.isNull() || (frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        return;
    frame->resize(frame->size() + more);
    // Grown at the foot or the right of the area, it moves in rather than hide its status line past the edge.
    if (QMdiSubWindow* sub = SubWindow(); sub && sub->mdiArea())
        FitIntoArea(sub, sub->mdiArea()->viewport()->rect());
}

void TChildForm::ShowFrame(bool fitIntoDesktop)
{
    Frame()->show();
    if (Frame() != this)
        show();
    // A window opens inside the free area of its desktop.
    if (QMdiSubWindow* sub = SubWindow(); fitIntoDesktop && sub && sub->mdiArea())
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
