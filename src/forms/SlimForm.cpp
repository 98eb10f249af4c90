#include "forms/SlimForm.h"

#include "forms/WindowManagerOffer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdlib>

QPointer<QWidget> TSlimForm::MainWindow;

// ---- Geometry rules ---------------------------------------------------------------------------------

QPoint SlimPositionRule(int x, int y, int cx, int cy, const TSlimArea& a)
{
    const int left = a.Left, top = a.Top;
    const int rightEdge = a.Right - 4 - a.H;
    const int bottomEdge = a.Bottom - 4 - a.V;
    const int s = a.StickSize;
    int newX = x, newY = y;
    if (a.Sticking) {
        if (std::abs(x) <= s && x != left)
            newX = left;
        else if (std::abs(rightEdge - (x + cx)) <= s && rightEdge - cx != x && x != left)
            newX = rightEdge - cx;
        // Not the absolute value: anything above the top edge snaps to it.
        if (y <= s && y != top)
            newY = top;
        else if (std::abs(bottomEdge - (y + cy)) <= s && bottomEdge - cy != y && y != top)
            newY = bottomEdge - cy;
    }
    if (a.FixedParentArea) {
        if (x < 0 && x != left)
            newX = left;
        else if (x + cx > rightEdge && rightEdge - cx != x && x != left)
            newX = rightEdge - cx;
        if (y < 0 && y != top)
            newY = top;
        else if (y + cy > bottomEdge && bottomEdge - cy != y && y != top)
            newY = bottomEdge - cy;
    }
    return QPoint(newX, newY);
}

int SlimSizingEdge(TSlimPart part, int x, int y, int cw, int ch, int lh)
{
    switch (part) {
    case TSlimPart::RightBorder:
        return y < 7 ? seTopRight : y > ch - lh - 24 ? seBottomRight : seRight;
    case TSlimPart::LeftBorder:
        return y < 7 ? seTopLeft : y > ch - lh - 24 ? seBottomLeft : seLeft;
    case TSlimPart::BottomBorder:
        return x < 22 ? seBottomLeft : x > cw - 22 ? seBottomRight : seBottom;
    case TSlimPart::Skin: {
        const int t = ch >= 44 ? 22 : ch / 2;
        const int b = ch >= 44 ? 22 : ch - t;
        if (x > cw - 22 && y < t) return seTopRight;
        if (x < 22 && y < b) return seTopLeft;
        if (x > cw - 22 && y > ch - t) return seBottomRight;
        if (x < 22 && y > ch - b) return seBottomLeft;
        if (x > cw - 6) return seRight;
        if (x < 6) return seLeft;
        if (y > ch - 6) return seBottom;
        if (y < 6) return seTop;
        return seNone;
    }
    }
    return seNone;
}

int SlimSizingCursor(TSlimPart part, int x, int y, int cw, int ch, int lh)
{
    switch (part) {
    case TSlimPart::RightBorder:
        return y < 7 ? scSizeNESW : y > ch - lh - 24 ? scSizeNWSE : scSizeWE;
    case TSlimPart::LeftBorder:
        return y < 7 ? scSizeNWSE : y > ch - lh - 24 ? scSizeNESW : scSizeWE;
    case TSlimPart::BottomBorder:
        return x < 22 ? scSizeNESW : x > cw - 22 ? scSizeNWSE : scSizeNS;
    case TSlimPart::Skin: {
        const int c = ch >= 66 ? 22 : ch / 3;
        if (x > cw - 22 && y < c) return scSizeNESW;
        if (x < 22 && y < c) return scSizeNWSE;
        if (x > cw - 22 && y > ch - c) return scSizeNWSE;
        if (x < 22 && y > ch - c) return scSizeNESW;
        if (x > cw - 6 || x < 6) return scSizeWE;
        if (y > ch - 6 || y < 6) return scSizeNS;
        return scDefault;
    }
    }
    return scDefault;
}

QRect SlimResizeRect(const QRect& start, int edge, const QPoint& delta, const QSize& minSize, const QSize& maxSize)
{
    const bool left = edge == seLeft || edge == seTopLeft || edge == seBottomLeft;
    const bool right = edge == seRight || edge == seTopRight || edge == seBottomRight;
    const bool top = edge == seTop || edge == seTopLeft || edge == seTopRight;
    const bool bottom = edge == seBottom || edge == seBottomLeft || edge == seBottomRight;
    auto clampW = [&](int w) { return std::max(minSize.width(), std::min(maxSize.width(), w)); };
    auto clampH = [&](int h) { return std::max(minSize.height(), std::min(maxSize.height(), h)); };
    int x = start.x(), y = start.y(), w = start.width(), h = start.height();
    if (left) {
        w = clampW(start.width() - delta.x());
        x = start.x() + start.width() - w;
    } else if (right) {
        w = clampW(start.width() + delta.x());
    }
    if (top) {
        h = clampH(start.height() - delta.y());
        y = start.y() + start.height() - h;
    } else if (bottom) {
        h = clampH(start.height() + delta.y());
    }
    return QRect(x, y, w, h);
}

// ---- Window commands --------------------------------------------------------------------------------

QEvent::Type TWindowCommandEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + 1));
    return type;
}

void PostWindowCommand(QWidget* form, int command)
{
    if (form)
        QCoreApplication::postEvent(form, new TWindowCommandEvent(command));
}

void SendWindowCommand(QWidget* form, int command)
{
    if (!form)
        return;
    TWindowCommandEvent event(command);
    QCoreApplication::sendEvent(form, &event);
}

// ---- The skin ---------------------------------------------------------------------------------------

namespace {

// The four 8 x 8 caption glyphs.
QIcon Glyph(char kind)
{
    QPixmap pix(8, 8);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setPen(Qt::black);
    switch (kind) {
    case 'm': // menu: a small down arrow
        for (int i = 0; i < 4; ++i)
            p.drawLine(i, 2 + i, 7 - i, 2 + i);
        break;
    case 'n': // minimise: a bar at the bottom
        p.drawLine(1, 6, 6, 6);
        p.drawLine(1, 7, 6, 7);
        break;
    case 'x': // maximise: a box with a thick top
        p.drawRect(0, 0, 7, 7);
        p.drawLine(0, 1, 7, 1);
        break;
    default: // close: a cross
        p.drawLine(0, 0, 7, 7);
        p.drawLine(1, 0, 7, 6);
        p.drawLine(7, 0, 0, 7);
        p.drawLine(6, 0, 0, 6);
        break;
    }
    return QIcon(pix);
}

QToolButton* CaptionButton(QWidget* parent, char kind)
{
    auto* b = new QToolButton(parent);
    b->setIcon(Glyph(kind));
    b->setIconSize(QSize(8, 8));
    b->setAutoRaise(false);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(12, 12);
    b->setStyleSheet("QToolButton { border: 1px outset #d4d0c8; background: #d4d0c8; padding: 0; }");
    return b;
}

QWidget* BorderPanel(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ColorToQt(clActiveBorder));
    w->setPalette(pal);
    w->setMouseTracking(true);
    return w;
}

bool IsFormWindow(QWidget* w)
{
    return w && (w->isWindow() || qobject_cast<QMdiSubWindow*>(w));
}

} // namespace

TSlimForm::TSlimForm(QWidget* owner) : TSlimForm(owner, false) {}

TSlimForm::TSlimForm(QWidget* owner, bool beneath) : QFrame(owner), FOwner(owner), FBeneath(beneath)
{
    setMouseTracking(true);
    setAutoFillBackground(true);

    LeftBorder = BorderPanel(this);
    RightBorder = BorderPanel(this);
    BottomBorder = BorderPanel(this);
    TopPanel = new QWidget(this);
    TopPanel->setObjectName("TopPanel");
    CaptionLabel = new QLabel(TopPanel);
    CaptionLabel->setAutoFillBackground(true);
    QFont font("Tahoma");
    font.setPixelSize(11);
    font.setBold(true);
    CaptionLabel->setFont(font);
    CaptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    BtnMenu = CaptionButton(TopPanel, 'm');
    BtnMinimize = CaptionButton(TopPanel, 'n');
    BtnMaximize = CaptionButton(TopPanel, 'x');
    BtnClose = CaptionButton(TopPanel, 'c');
    BtnMenu->hide();
    FClient = new QWidget(this);

    for (QWidget* w : {static_cast<QWidget*>(LeftBorder), RightBorder, BottomBorder, static_cast<QWidget*>(CaptionLabel)})
        w->installEventFilter(this);
    connect(BtnMenu, &QToolButton::clicked, this, &TSlimForm::BtnMenuClick);
    connect(BtnMinimize, &QToolButton::clicked, this, &TSlimForm::BtnMinimizeClick);
    connect(BtnMaximize, &QToolButton::clicked, this, &TSlimForm::BtnMaximizeClick);
    connect(BtnClose, &QToolButton::clicked, this, &TSlimForm::BtnCloseClick);

    SetCaptionColor(clNavy);
    UpdateCaptionText();

    if (owner && beneath) {
        lower();
        setGeometry(owner->rect());
        HideTitlebar();
        const int m = (FOuterBevel ? 1 : 0) + (FInnerBevel ? 1 : 0), bw = 2;
        owner->setContentsMargins(m + bw, m + FTopHeight, m + bw, m + bw);
        owner->installEventFilter(this);
        HookWindow(OwnerWindow());
    } else if (owner) {
        if (!owner->layout()) {
            auto* layout = new QVBoxLayout(owner);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            // The skin's constraints, not the controls', limit the window.
            layout->setSizeConstraint(QLayout::SetNoConstraint);
        }
        owner->layout()->addWidget(this);
        HideTitlebar();
        owner->resize(350, 270);
        owner->installEventFilter(this);
        HookWindow(OwnerWindow());
    }
    FTitleState = 0;
}

TSlimForm* TSlimForm::Of(const QWidget* form)
{
    return form ? form->findChild<TSlimForm*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TSlimForm* TSlimForm::Dress(QWidget* form)
{
    if (!form)
        return nullptr;
    if (TSlimForm* skin = Of(form))
        return skin;
    const QSize size = form->size();
    const bool sized = form->testAttribute(Qt::WA_Resized);
    // The form's layout is taken off it with its widgets (Qt lets a layout move to another widget), so
    // that the skin can be the form's only child; controls placed by hand follow one by one.
    QWidget holder;
    QLayout* content = form->layout();
    if (content)
        holder.setLayout(content);
    const QList<QWidget*> loose = form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    auto* skin = new TSlimForm(form);
    if (content)
        skin->FClient->setLayout(content);
    for (QWidget* w : loose) {
        if (w->isWindow())
            continue; // popups and dialogs the form owns
        const QRect g = w->geometry();
        w->setParent(skin->FClient);
        w->setGeometry(g);
    }
    if (sized) {
        // The form grows by the caption bar and borders: its controls keep the room their maker gave them.
        skin->FDressedSize = size + skin->FrameSize();
        form->resize(skin->FDressedSize);
    } else {
        // A form its maker did not size takes its size from its controls, as before.
        form->setAttribute(Qt::WA_Resized, false);
    }
    skin->FFollowTitle = true;
    skin->SetCaption(form->windowTitle());
    return skin;
}

void TSlimForm::WearAsDialog(bool sizable)
{
    SetMinimize(false);
    SetMaximize(false);
    SetSizable(sizable);
    SetSticking(false);
}

TSlimForm* TSlimForm::DressDialog(QWidget* dialog, bool sizable)
{
    TSlimForm* skin = Dress(dialog);
    if (skin)
        skin->WearAsDialog(sizable);
    return skin;
}

TSlimForm* TSlimForm::DressBox(QWidget* box, bool sizable)
{
    if (!box)
        return nullptr;
    if (TSlimForm* skin = Of(box))
        return skin;
    auto* skin = new TSlimForm(box, true);
    skin->WearAsDialog(sizable);
    skin->FFollowTitle = true;
    skin->SetCaption(box->windowTitle());
    return skin;
}

QSize TSlimForm::sizeHint() const
{
    if (FDressedSize.isValid())
        return FDressedSize;
    const QSize inner = FClient->sizeHint();
    if (!inner.isValid())
        return MinTrackSize();
    return inner + FrameSize();
}

QSize TSlimForm::minimumSizeHint() const
{
    // Inside the MDI area the constraints hold for the user's sizing by the borders alone (ApplyConstraints):
    // the MDI window takes this hint as its least size when it is restored, and would give a window the
    // terminal placed smaller (a configuration's, a kind's first size) another rectangle than the one it left.
    if (qobject_cast<QMdiSubWindow*>(OwnerWindow()))
        return QSize(0, 0);
    // The skin's constraints, not the controls', limit the window.
    return QSize(FConstraints.MinWidth, FConstraints.MinHeight);
}

TSlimForm::~TSlimForm()
{
    if (FOwner)
        FOwner->removeEventFilter(this);
    if (FHookedWindow && FHookedWindow != FOwner)
        FHookedWindow->removeEventFilter(this);
}

QWidget* TSlimForm::OwnerWindow() const
{
    if (FOwner && qobject_cast<QMdiSubWindow*>(FOwner->parentWidget()))
        return FOwner->parentWidget();
    return FOwner;
}

void TSlimForm::HookWindow(QWidget* window)
{
    if (!window || window == FHookedWindow)
        return;
    if (FHookedWindow && FHookedWindow != FOwner)
        FHookedWindow->removeEventFilter(this);
    FHookedWindow = window;
    if (window != FOwner)
        window->installEventFilter(this);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window)) {
        connect(sub, &QMdiSubWindow::windowStateChanged, this, &TSlimForm::FollowActivation, Qt::UniqueConnection);
        // A window of ours closing may leave no window active without telling the main window (X11 without
        // a window manager): the MDI area's active window is the user's window again.
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &TSlimForm::FollowActivation, Qt::UniqueConnection);
        FollowActivation();
    }
    if (FTitleState != 2 && FTitleState != 3 && IsFormWindow(window) && !(window->windowFlags() & Qt::FramelessWindowHint))
        SetFrameless(true);
    FollowMaximizeButton();
    ApplyConstraints();
}

void TSlimForm::SetMinimize(bool value)
{
    FMinimize = value;
    BtnMinimize->setVisible(value && FTopHeight > 0);
    PlaceButtons();
}

void TSlimForm::SetMaximize(bool value)
{
    FMaximize = value;
    BtnMaximize->setVisible(value && FTopHeight > 0);
    PlaceButtons();
    FollowMaximizeButton();
}

Qt::WindowFlags TSlimForm::WithMaximizeButton(Qt::WindowFlags flags) const
{
    // The system caption a minimised MDI window shows offers what the skin's caption offers.
    if (FMaximize)
        return flags;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
             Qt::WindowCloseButtonHint;
    return flags & ~Qt::WindowMaximizeButtonHint;
}

void TSlimForm::FollowMaximizeButton()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(OwnerWindow());
    if (sub && WithMaximizeButton(sub->windowFlags()) != sub->windowFlags())
        sub->setWindowFlags(WithMaximizeButton(sub->windowFlags()));
}

void TSlimForm::SetCaption(const QString& value)
{
    FCaption = value;
    UpdateCaptionText();
    // A dialog of its own is named by its title in the window manager's task bar and window list.
    if (auto* dialog = qobject_cast<QDialog*>(FOwner); dialog && dialog->isWindow() && dialog->windowTitle() != value)
        dialog->setWindowTitle(value);
}

void TSlimForm::UpdateCaptionText()
{
    // Room for the menu button when there is a menu.
    CaptionLabel->setText((FPopupMenu ? QString(7, ' ') : QString(" ")) + FCaption);
}

void TSlimForm::SetPopupMenu(QMenu* menu)
{
    FPopupMenu = menu;
    BtnMenu->setVisible(menu && FTopHeight > 0);
    UpdateCaptionText();
}

void TSlimForm::SetBorder(bool value)
{
    FBorder = value;
    if (FTopHeight > 0) {
        FInnerBevel = value;
        FTopHeight = value ? 14 : 15;
    }
    CaptionLabel->setMinimumHeight(value ? 14 : 15);
    PlaceChildren();
    update();
}

void TSlimForm::SetFixedParentArea(bool value)
{
    FFixedParentArea = value;
    ApplyPositionRule();
}

void TSlimForm::SetCaptionColor(TColor value)
{
    FCaptionColor = value;
    QPalette pal = CaptionLabel->palette();
    pal.setColor(QPalette::Window, ColorToQt(value));
    pal.setColor(QPalette::WindowText, Qt::white);
    CaptionLabel->setPalette(pal);
}

void TSlimForm::SetConstraints(const TSizeConstraints& value)
{
    FConstraints = value;
    ApplyConstraints();
}

void TSlimForm::ApplyConstraints()
{
    QWidget* w = OwnerWindow();
    // A box sets its own size.
    if (!w || FBeneath)
        return;
    MaxTrackWidth = FConstraints.MaxWidth ? FConstraints.MaxWidth : 999999;
    MaxTrackHeight = FConstraints.MaxHeight ? FConstraints.MaxHeight : 999999;
    if (qobject_cast<QMdiSubWindow*>(w)) {
        // Inside the MDI area the limits hold for the user's sizing by the skin's borders; a rectangle the
        // terminal sets (a configuration's) is kept as it is. The form itself, limited while it was still
        // a window of its own, no longer is.
        if (FLimitedOwner) {
            FOwner->setMinimumSize(0, 0);
            FOwner->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            FLimitedOwner = false;
        }
        return;
    }
    w->setMinimumSize(FConstraints.MinWidth, FConstraints.MinHeight);
    w->setMaximumSize(std::min(MaxTrackWidth, QWIDGETSIZE_MAX), std::min(MaxTrackHeight, QWIDGETSIZE_MAX));
    FLimitedOwner = w == FOwner;
}

QSize TSlimForm::MinTrackSize() const
{
    // A form may ask for less than the skin's own least size (a list without a tool bar asks for no width),
    // never for a window whose caption has no room for its title and buttons.
    const TSizeConstraints skin;
    return QSize(std::max(FConstraints.MinWidth, skin.MinWidth), std::max(FConstraints.MinHeight, skin.MinHeight));
}

QSize TSlimForm::MaxTrackSize() const
{
    return QSize(std::min(MaxTrackWidth, QWIDGETSIZE_MAX), std::min(MaxTrackHeight, QWIDGETSIZE_MAX));
}

bool TSlimForm::SystemCaption() const
{
    QWidget* w = OwnerWindow();
    return IsFormWindow(w) && !(w->windowFlags() & Qt::FramelessWindowHint);
}

void TSlimForm::SetFrameless(bool frameless)
{
    QWidget* w = OwnerWindow();
    if (!IsFormWindow(w))
        return;
    if (bool(w->windowFlags() & Qt::FramelessWindowHint) == frameless)
        return;
    const bool visible = w->isVisible();
    const Qt::WindowStates state = w->windowState();
    Qt::WindowFlags flags = w->windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, frameless);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
        sub->setWindowFlags(WithMaximizeButton(flags));
        return;
    }
    // Changing the flags re-creates a top-level window hidden; bring it back as it was, without taking
    // the state changes this causes for the user's.
    FInFlags = true;
    w->setWindowFlags(flags);
    if (visible) {
        w->setWindowState(state);
        w->show();
    }
    FInFlags = false;
}

void TSlimForm::HideTitlebar()
{
    CaptionLabel->show();
    FOuterBevel = true;
    FInnerBevel = FBorder;
    FTopHeight = FBorder ? 14 : 15;
    BtnMenu->setVisible(FPopupMenu != nullptr);
    BtnMinimize->setVisible(FMinimize);
    BtnMaximize->setVisible(FMaximize);
    BtnClose->show();
    if (SystemCaption())
        SetFrameless(true);
    PlaceChildren();
    update();
}

void TSlimForm::ShowTitlebar(unsigned char mode)
{
    CaptionLabel->hide();
    FOuterBevel = FInnerBevel = false;
    BtnMenu->hide();
    BtnMinimize->hide();
    BtnMaximize->hide();
    BtnClose->hide();
    FTopHeight = 0;
    // A window of its own keeps its native window in every state the window manager gives it (a dialog goes
    // along with the window it is kept over when that is minimised, and a window manager maximises it on the
    // user's word): a frame of the window manager's would re-create it. Re-creating hides the dialog, which
    // ends a modal dialog's loop while the dialog shows again; its modality then ends while it is shown, and
    // Qt keeps every window it blocked blocked for good: the terminal deaf to the mouse.
    const QWidget* w = OwnerWindow();
    const bool ownWindow = w && w->isWindow();
    if (!SystemCaption() && mode <= 2 && !ownWindow)
        SetFrameless(false);
    PlaceChildren();
    update();
}

void TSlimForm::ExecuteWindowCommand(int wParam)
{
    FHidden = false;
    QWidget* w = OwnerWindow();
    if (!w)
        return;
    switch (wParam) {
    case wcMinimize:
        w->hide();
        ShowTitlebar(1);
        w->showMinimized();
        FollowWindowState();
        break;
    case wcMaximize:
        w->hide();
        ShowTitlebar(2);
        w->showMaximized();
        FollowWindowState();
        break;
    case wcClose:
        BtnCloseClick();
        break;
    case wcRestore:
        w->showNormal();
        HideTitlebar();
        FollowWindowState();
        break;
    case wcHide:
        w->hide();
        if (w->windowState() & Qt::WindowMaximized) {
            w->showNormal();
            w->hide();
        }
        FHidden = true;
        break;
    default:
        break;
    }
}

void TSlimForm::BtnMenuClick()
{
    if (!FPopupMenu)
        return;
    QWidget* w = OwnerWindow();
    QWidget* main = MainWindow ? MainWindow.data() : w->window();
    const QPoint mainPos = main->geometry().topLeft();
    const QPoint ownerPos = w->isWindow() ? QPoint(0, 0) : w->pos();
    const QPoint at(mainPos.x() + ownerPos.x() + 8, mainPos.y() + ownerPos.y() + FMenuShift - (FBorder ? 0 : 1));
    FPopupMenu->popup(w->isWindow() ? w->geometry().topLeft() + QPoint(8, FMenuShift) : at);
}

void TSlimForm::BtnMinimizeClick()
{
    QWidget* w = OwnerWindow();
    w->setUpdatesEnabled(false);
    w->setWindowState((w->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
    ShowTitlebar(1);
    w->setUpdatesEnabled(true);
    update();
}

void TSlimForm::BtnMaximizeClick()
{
    ShowTitlebar(2);
    QWidget* w = OwnerWindow();
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void TSlimForm::BtnCloseClick()
{
    if (QWidget* w = OwnerWindow())
        w->close();
}

TSlimArea TSlimForm::Area() const
{
    TSlimArea a;
    QWidget* w = OwnerWindow();
    QRect r;
    if (w && !w->isWindow() && w->parentWidget())
        r = w->parentWidget()->rect(); // the MDI area the child lives in
    else if (MainWindow)
        r = MainWindow->rect();
    else if (w && w->screen())
        r = w->screen()->availableGeometry();
    a.Left = r.left();
    a.Top = r.top();
    a.Right = r.left() + r.width();
    a.Bottom = r.top() + r.height();
    a.H = FHorizontalControl ? FHorizontalControl->property("Tag").toInt() : 0;
    a.V = FVerticalControl ? FVerticalControl->property("Tag").toInt() : 0;
    a.Sticking = FSticking;
    a.StickSize = FStickSize;
    a.FixedParentArea = FFixedParentArea;
    return a;
}

void TSlimForm::ApplyPositionRule()
{
    QWidget* w = OwnerWindow();
    // A hidden window is one a desktop or configuration is reading: the place it was saved with is part of its
    // layout, also where the layout runs past the desktop's visible edge.
    if (!w || FInRule || FTitleState != 1 || w->isHidden() ||
        (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        return;
    const QRect g = w->geometry();
    const QPoint p = SlimPositionRule(g.x(), g.y(), g.width(), g.height(), Area());
    if (p != g.topLeft()) {
        FInRule = true;
        w->move(p);
        FInRule = false;
    }
}

bool TSlimForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CaptionLabel) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Any button on the caption starts moving the window.
            auto* me = static_cast<QMouseEvent*>(event);
            if (QWidget* w = OwnerWindow()) {
                FDrag = dmMove;
                FDragStart = me->globalPosition().toPoint();
                FDragGeometry = w->geometry();
            }
            return true;
        }
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease)
            return MouseEvent(TSlimPart::Skin, CaptionLabel, static_cast<QMouseEvent*>(event));
        return false;
    }
    if (watched == LeftBorder || watched == RightBorder || watched == BottomBorder) {
        const TSlimPart part = watched == LeftBorder ? TSlimPart::LeftBorder
                               : watched == RightBorder ? TSlimPart::RightBorder
                                                        : TSlimPart::BottomBorder;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return MouseEvent(part, static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        default:
            return false;
        }
    }
    if (watched == FOwner || watched == FHookedWindow) {
        if (watched == FOwner && FFollowTitle && event->type() == QEvent::WindowTitleChange)
            SetCaption(FOwner->windowTitle());
        if (event->type() == TWindowCommandEvent::EventType()) {
            ExecuteWindowCommand(static_cast<TWindowCommandEvent*>(event)->WParam);
            return true;
        }
        if (watched == FOwner && event->type() == QEvent::ParentChange)
            HookWindow(OwnerWindow());
        if (watched == OwnerWindow())
            OwnerEvent(static_cast<QWidget*>(watched), event);
    }
    return false;
}

void TSlimForm::OwnerEvent(QWidget* /*window*/, QEvent* event)
{
    if (FInFlags)
        return;
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
        // After the first placement the skin owns the caption. The position rule follows the user's
        // moves (the skin's own drags): a place the terminal gives a window (a configuration's rectangle,
        // an arrangement) stays as given, so a saved layout reads back the same.
        if (FTitleState == 0)
            FTitleState = 1;
        if (event->type() == QEvent::Resize) {
            if (FBeneath)
                setGeometry(FOwner->rect());
            PlaceButtons();
        }
        break;
    case QEvent::WindowStateChange:
        // Switched after the state change has settled: changing the window's flags inside it upsets the
        // MDI area's own handling of the same change.
        QMetaObject::invokeMethod(this, &TSlimForm::FollowWindowState, Qt::QueuedConnection);
        break;
    case QEvent::Show:
        // Before the window is mapped: the window manager reads what it may offer as it takes the window on.
        if (OwnerWindow()->isWindow())
            OfferWindowManager();
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Every window of the MDI area hears the main window's activation: their captions follow the area.
        if (qobject_cast<QMdiSubWindow*>(OwnerWindow()))
            FollowActivation();
        else
            SetCaptionColor(event->type() == QEvent::WindowActivate ? clNavy : clBackground);
        break;
    default:
        break;
    }
    QWidget* w = OwnerWindow();
    if (!w->isWindow())
        return;
    const QEvent::Type type = event->type();
    const bool geometry = type == QEvent::Resize || type == QEvent::Move;
    // The place and size the terminal gives a window of its own, which a window manager's doings are measured by:
    // each from the event that gives it (a move of a window the window manager sized keeps the terminal's size).
    if (geometry && !event->spontaneous() && !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        if (!FGivenRect.isValid())
            FGivenRect = w->geometry();
        else if (type == QEvent::Move)
            FGivenRect.moveTopLeft(w->pos());
        else
            FGivenRect.setSize(w->size());
    }
    // What the window system did to it (a window manager's maximise, full screen or sizing, another program's
    // request) is looked at once it has settled. Before the window manager has put the window on the screen what
    // the window system reports are its answers to the requests made while showing it (a message box is made at
    // a size of its own before it takes its size), and a request then would cross the window manager's placement.
    const QWindow* handle = w->windowHandle();
    if ((geometry || type == QEvent::WindowStateChange) && event->spontaneous() && !FWholePending && handle &&
        handle->isExposed()) {
        FWholePending = true;
        QMetaObject::invokeMethod(this, &TSlimForm::KeepWhole, Qt::QueuedConnection);
    }
}

void TSlimForm::OfferWindowManager()
{
    // Its size is the terminal's: a window manager's maximise or sizing would only be taken back.
    if (!FSizable)
        OfferNoSizing(OwnerWindow());
}

void TSlimForm::KeepWhole()
{
    FWholePending = false;
    QWidget* w = OwnerWindow();
    if (!w || !w->isWindow() || !w->isVisible() || w->isMinimized() || !w->windowHandle() ||
        !w->windowHandle()->isExposed())
        return;
    const Qt::WindowStates wide = Qt::WindowMaximized | Qt::WindowFullScreen;
    const bool wasWide = w->windowState() & wide;
    // A window the user does not size keeps the place and size the terminal gave it, whatever a window manager
    // made of it (one that honours a maximise or full screen it was not offered, or another program's sizing).
    if (!FSizable && wasWide)
        w->setWindowState(w->windowState() & ~wide);
    if (w->windowState() & wide)
        return; // sized by the user and given the screen: whole there
    QRect r = !FSizable && wasWide && FGivenRect.isValid() ? FGivenRect : w->geometry();
    if (!FSizable && FGivenRect.isValid())
        r.setSize(FGivenRect.size());
    // Whole on the screen: a window sized past the screen shrinks to it, one off its edge comes back onto it.
    if (const QScreen* screen = w->screen()) {
        const QRect area = screen->availableGeometry();
        r.setSize(r.size().boundedTo(area.size()).expandedTo(w->minimumSize()));
        r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width())));
        r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height())));
    }
    if (r == w->geometry() && !wasWide)
        return;
    // A window manager that gives the same rectangle back again and again insists: it is not fought.
    FWholeTries = w->geometry() == FWholeRefused ? FWholeTries + 1 : 1;
    FWholeRefused = w->geometry();
    if (FWholeTries > 3)
        return;
    const bool active = w->isActiveWindow() || w == QApplication::activeModalWidget();
    w->setGeometry(r);
    // In front with the keyboard, as before.
    if (active) {
        w->raise();
        w->activateWindow();
    }
}

void TSlimForm::FollowActivation()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(OwnerWindow());
    if (!sub)
        return;
    // The MDI area's active window is the active child while the main window is active, and also while
    // nothing of ours is (another program has the focus, or a closed dialog left none); a dialog of ours
    // with its own caption shows that one as the active caption instead.
    const QWidget* top = QApplication::activeWindow();
    const bool active = (sub->windowState() & Qt::WindowActive) && (!top || top == sub->window() || !Of(top));
    if (active != (FCaptionColor == clNavy))
        SetCaptionColor(active ? clNavy : clBackground);
}

void TSlimForm::FollowWindowState()
{
    QWidget* w = OwnerWindow();
    if (!w)
        return;
    const Qt::WindowStates s = w->windowState();
    if (s & Qt::WindowMinimized) {
        if (FTitleState == 3)
            return;
        FTitleState = 3;
        w->setUpdatesEnabled(false);
        ShowTitlebar(1);
        w->setUpdatesEnabled(true);
    } else if (w->isWindow()) {
        // A window of its own keeps the skin's caption, maximised or full screen too: its close button and its
        // caption to move it by are the only ones it has.
        if (FTitleState == 2 || FTitleState == 3 || SystemCaption()) {
            FTitleState = 1;
            HideTitlebar();
        }
    } else if (s & Qt::WindowMaximized) {
        if (FTitleState != 2) {
            FTitleState = 2;
            ShowTitlebar(2);
        }
        ShowMaximizedButtons();
    } else if (FTitleState == 2 || FTitleState == 3 || SystemCaption()) {
        // A normal window never keeps the system caption, whichever way it left the minimised state.
        FTitleState = 1;
        HideTitlebar();
    }
}

void TSlimForm::ShowMaximizedButtons()
{
    // A maximised MDI window's caption is the main window's menu bar. The MDI area takes the buttons off it
    // when the window maximised before moves aside, also when that happens as this one opens maximised in
    // its place: they are put back for the window that is maximised now.
    auto* sub = qobject_cast<QMdiSubWindow*>(OwnerWindow());
    auto* main = sub ? qobject_cast<QMainWindow*>(sub->window()) : nullptr;
    auto* bar = main ? qobject_cast<QMenuBar*>(main->menuWidget()) : nullptr;
    if (!bar || !sub->isVisible() || !(sub->windowState() & Qt::WindowActive))
        return;
    const std::pair<QWidget*, Qt::Corner> corners[] = {{sub->maximizedButtonsWidget(), Qt::TopRightCorner},
                                                       {sub->maximizedSystemMenuIconWidget(), Qt::TopLeftCorner}};
    for (const auto& [widget, corner] : corners)
        if (widget && bar->cornerWidget(corner) != widget) {
            bar->setCornerWidget(widget, corner);
            widget->show();
        }
}

bool TSlimForm::MouseEvent(TSlimPart part, QWidget* sender, QMouseEvent* event)
{
    QWidget* w = OwnerWindow();
    if (!w)
        return false;
    const QPoint local = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (event->button() != Qt::LeftButton || !FSizable)
            return false;
        const int edge = SlimSizingEdge(part, local.x(), local.y(), width(), height(), CaptionLabel->height());
        if (edge == seNone)
            return false;
        FDrag = dmSize;
        FDragEdge = edge;
        FDragStart = global;
        FDragGeometry = w->geometry();
        return true;
    }
    case QEvent::MouseMove:
        if (FDrag == dmMove) {
            w->move(FDragGeometry.topLeft() + (global - FDragStart));
            ApplyPositionRule();
            return true;
        }
        if (FDrag == dmSize) {
            w->setGeometry(SlimResizeRect(FDragGeometry, FDragEdge, global - FDragStart, MinTrackSize(), MaxTrackSize()));
            ApplyPositionRule();
            return true;
        }
        if (FSizable && sender != CaptionLabel) {
            switch (SlimSizingCursor(part, local.x(), local.y(), width(), height(), CaptionLabel->height())) {
            case scSizeNESW: sender->setCursor(Qt::SizeBDiagCursor); break;
            case scSizeNWSE: sender->setCursor(Qt::SizeFDiagCursor); break;
            case scSizeWE: sender->setCursor(Qt::SizeHorCursor); break;
            case scSizeNS: sender->setCursor(Qt::SizeVerCursor); break;
            default: sender->unsetCursor(); break;
            }
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (FDrag != dmNone) {
            FDrag = dmNone;
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TSlimForm::mousePressEvent(QMouseEvent* event)
{
    if (!MouseEvent(TSlimPart::Skin, this, event))
        QFrame::mousePressEvent(event);
}

void TSlimForm::mouseMoveEvent(QMouseEvent* event)
{
    if (!MouseEvent(TSlimPart::Skin, this, event))
        QFrame::mouseMoveEvent(event);
}

void TSlimForm::mouseReleaseEvent(QMouseEvent* event)
{
    if (!MouseEvent(TSlimPart::Skin, this, event))
        QFrame::mouseReleaseEvent(event);
}

void TSlimForm::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    PlaceChildren();
}

QSize TSlimForm::FrameSize() const
{
    // As PlaceChildren lays them out.
    const int m = (FOuterBevel ? 1 : 0) + (FInnerBevel ? 1 : 0);
    const int bw = FTopHeight > 0 ? 2 : 0;
    return QSize(2 * m + 2 * bw, 2 * m + FTopHeight + bw);
}

QSize TSlimForm::NormalFrameSize() const
{
    // As HideTitlebar lays the skin out.
    const int m = 1 + (FBorder ? 1 : 0);
    return QSize(2 * m + 2 * 2, 2 * m + (FBorder ? 14 : 15) + 2);
}

int TSlimForm::WholeCaptionWidth() const
{
    if (FTopHeight <= 0 || CaptionLabel->isHidden())
        return 0;
    // The buttons stand at fixed distances from the owner's right edge (PlaceButtons).
    const int ow = FOwner ? FOwner->width() : width();
    int left = ow;
    for (const QToolButton* button : {BtnMinimize, BtnMaximize, BtnClose})
        if (!button->isHidden())
            left = std::min(left, button->x());
    constexpr int Gap = 4;
    return CaptionLabel->fontMetrics().horizontalAdvance(CaptionLabel->text()) + Gap + ow - left;
}

void TSlimForm::PlaceChildren()
{
    const int m = (FOuterBevel ? 1 : 0) + (FInnerBevel ? 1 : 0);
    const QRect in = rect().adjusted(m, m, -m, -m);
    const int bw = FTopHeight > 0 ? 2 : 0; // the sizing borders go with the skin's caption
    TopPanel->setGeometry(in.x(), in.y(), in.width(), FTopHeight);
    CaptionLabel->setGeometry(0, 0, in.width(), FTopHeight);
    BottomBorder->setGeometry(in.x(), in.bottom() + 1 - bw, in.width(), bw);
    const int midTop = in.y() + FTopHeight;
    const int midHeight = std::max(0, in.height() - FTopHeight - bw);
    LeftBorder->setGeometry(in.x(), midTop, bw, midHeight);
    RightBorder->setGeometry(in.right() + 1 - bw, midTop, bw, midHeight);
    FClient->setGeometry(in.x() + bw, midTop, std::max(0, in.width() - 2 * bw), midHeight);
    LeftBorder->setVisible(bw > 0);
    RightBorder->setVisible(bw > 0);
    BottomBorder->setVisible(bw > 0);
    PlaceButtons();
}

void TSlimForm::PlaceButtons()
{
    const int ow = FOwner ? FOwner->width() : width();
    BtnMinimize->move(FMinimize && !FMaximize ? ow - 31 : ow - 43, 1);
    BtnMaximize->move(ow - 31, 1);
    BtnClose->move(ow - 18, 1);
    BtnMenu->move(3, 1);
}

void TSlimForm::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const QPalette& pal = palette();
    QRect r = rect().adjusted(0, 0, -1, -1);
    auto bevel = [&](const QColor& tl, const QColor& br) {
        p.setPen(tl);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(br);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    };
    if (FOuterBevel)
        bevel(pal.color(QPalette::Light), pal.color(QPalette::Dark));
    if (FInnerBevel)
        bevel(pal.color(QPalette::Dark), pal.color(QPalette::Light));
}
