// The window skin: its geometry rules as tables, and a skinned window moved, sized and switched
// like a user and the page switcher do it.
#include "forms/SlimForm.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// One row of the position rule: a window at X, Y of size Cx by Cy, a reserved width H and height
// V, and the sticking and fixed flags. WantX and WantY are where SlimPositionRule must place it.
struct PositionCase
{
    const char* Name;
    int X, Y, Cx, Cy;
    int H, V;
    bool Sticking, Fixed;
    int WantX, WantY;
};

// Main window client 800 x 600: the free area ends at 796 - H and 596 - V.
const PositionCase PositionCases[] = {
    {"NearLeftSnapsToLeft", 10, 100, 200, 100, 0, 0, true, false, 0, 100},
    {"FarLeftIsComparedByAbsoluteValueAndStays", -40, 100, 200, 100, 0, 0, true, false, -40, 100},
    {"AnythingAboveTopSnapsToTop", 300, -40, 200, 100, 0, 0, true, false, 300, 0},
    {"NearRightSnapsLeavingReservedWidth", 540, 100, 200, 100, 50, 0, true, false, 546, 100},
    {"NearBottomSnapsLeavingReservedHeight", 300, 470, 200, 100, 0, 20, true, false, 300, 476},
    {"MiddleStaysPut", 300, 200, 200, 100, 0, 0, true, false, 300, 200},
    {"StickingOffDoesNotSnap", 10, 5, 200, 100, 0, 0, false, false, 10, 5},
    {"FixedStopsPastRightEdge", 700, 100, 200, 100, 50, 0, false, true, 546, 100},
    {"FixedStopsPastBottomEdge", 100, 550, 200, 100, 0, 0, false, true, 100, 496},
    {"FixedPullsBackFromLeftAndTop", -5, -7, 200, 100, 0, 0, false, true, 0, 0},
    {"FixedWiderThanAreaAtLeftStays", 0, 100, 900, 100, 0, 0, false, true, 0, 100},
    {"FixedOverridesStickingOnTheRight", 560, 100, 200, 100, 50, 0, true, true, 546, 100},
};

// Worked rows. In NearRightSnapsLeavingReservedWidth the free right edge is 796 - 50 = 746, so a
// window 200 wide snaps to 746 - 200 = 546. In FixedStopsPastBottomEdge the window stops at 596 -
// 100 = 496. In FarLeftIsComparedByAbsoluteValueAndStays, x = -40 is too far from the edge, so the
// window stays.
TEST(SlimPositionRule, Table)
{
    for (const PositionCase& c : PositionCases) {
        SCOPED_TRACE(c.Name);
        TSlimArea a;
        a.Right = 800;
        a.Bottom = 600;
        a.H = c.H;
        a.V = c.V;
        a.Sticking = c.Sticking;
        a.FixedParentArea = c.Fixed;
        // Every field of the area is set from the row. The snapping and the fixed clamp both
        // measure from Right and Bottom less H and V.
        EXPECT_EQ(SlimPositionRule(c.X, c.Y, c.Cx, c.Cy, a), QPoint(c.WantX, c.WantY));
    }
}

// One sizing-zone row: the skin part pressed, the point in that part's coordinates, the client
// width Cw and height Ch, and the expected sizing edge and cursor.
struct ZoneCase
{
    const char* Name;
    TSlimPart Part;
    int X, Y, Cw, Ch;
    int Edge, Cursor;
};

// In the 40-high skin, y = 12 lies in both corners. At y = 19 the click corner (seTopRight) still
// applies but the cursor is already the side cursor, and y = 20 is in neither corner. The edge and
// the cursor can therefore disagree, which is why each row checks both functions.
const ZoneCase ZoneCases[] = {
    {"RightBorderTopCorner", TSlimPart::RightBorder, 1, 6, 300, 300, seTopRight, scSizeNESW},
    {"RightBorderMiddle", TSlimPart::RightBorder, 1, 150, 300, 300, seRight, scSizeWE},
    {"RightBorderBottomCornerStartsAboveLabelAllowance", TSlimPart::RightBorder, 1, 263, 300, 300, seBottomRight, scSizeNWSE},
    {"RightBorderJustAboveBottomCorner", TSlimPart::RightBorder, 1, 262, 300, 300, seRight, scSizeWE},
    {"LeftBorderTopCorner", TSlimPart::LeftBorder, 1, 0, 300, 300, seTopLeft, scSizeNWSE},
    {"LeftBorderBottomCorner", TSlimPart::LeftBorder, 1, 280, 300, 300, seBottomLeft, scSizeNESW},
    {"LeftBorderMiddle", TSlimPart::LeftBorder, 1, 100, 300, 300, seLeft, scSizeWE},
    {"BottomBorderLeftCorner", TSlimPart::BottomBorder, 21, 1, 300, 300, seBottomLeft, scSizeNESW},
    {"BottomBorderRightCorner", TSlimPart::BottomBorder, 279, 1, 300, 300, seBottomRight, scSizeNWSE},
    {"BottomBorderMiddle", TSlimPart::BottomBorder, 150, 1, 300, 300, seBottom, scSizeNS},
    {"SkinTallTopLeft", TSlimPart::Skin, 3, 21, 300, 300, seTopLeft, scSizeNWSE},
    {"SkinTallBottomRight", TSlimPart::Skin, 290, 290, 300, 300, seBottomRight, scSizeNWSE},
    {"SkinTopStrip", TSlimPart::Skin, 150, 2, 300, 300, seTop, scSizeNS},
    {"SkinBottomStrip", TSlimPart::Skin, 150, 297, 300, 300, seBottom, scSizeNS},
    {"SkinLeftStrip", TSlimPart::Skin, 2, 150, 300, 300, seLeft, scSizeWE},
    {"SkinInside", TSlimPart::Skin, 150, 150, 300, 300, seNone, scDefault},
    // A skin 40 high: the click corners are 20 and 20 pixels, the cursor corners 13.
    {"ShortSkinCornerRowBothZones", TSlimPart::Skin, 295, 12, 300, 40, seTopRight, scSizeNESW},
    {"ShortSkinClickCornerBeyondCursorCorner", TSlimPart::Skin, 295, 19, 300, 40, seTopRight, scSizeWE},
    {"ShortSkinRowTwentyIsNoCorner", TSlimPart::Skin, 295, 20, 300, 40, seRight, scSizeWE},
    {"ShortSkinBottomLeft", TSlimPart::Skin, 3, 21, 300, 40, seBottomLeft, scSizeWE},
    {"ShortSkinBottomLeftCursor", TSlimPart::Skin, 3, 28, 300, 40, seBottomLeft, scSizeNESW},
};

TEST(SlimSizingZones, Table)
{
    for (const ZoneCase& c : ZoneCases) {
        SCOPED_TRACE(c.Name);
        // Both functions get the same arguments, including the final 14, so each row pins the
        // click zone and the cursor zone for one and the same point.
        EXPECT_EQ(SlimSizingEdge(c.Part, c.X, c.Y, c.Cw, c.Ch, 14), c.Edge);
        EXPECT_EQ(SlimSizingCursor(c.Part, c.X, c.Y, c.Cw, c.Ch, 14), c.Cursor);
    }
}

// Worked cases. seRight with 40 gives a width of 340, and the delta's y of 99 is ignored. seLeft
// with 30 moves the left edge to 130 with a width of 270. seBottom with -500 stops at the least
// height of 18.
TEST(SlimResizeRect, EdgesMoveOnlyTheirSideAndKeepTheLimits)
{
    const QRect start(100, 100, 300, 200);
    const QSize minSize(100, 18), maxSize(999999, 999999);
    EXPECT_EQ(SlimResizeRect(start, seRight, {40, 99}, minSize, maxSize), QRect(100, 100, 340, 200));
    EXPECT_EQ(SlimResizeRect(start, seLeft, {30, 0}, minSize, maxSize), QRect(130, 100, 270, 200));
    EXPECT_EQ(SlimResizeRect(start, seTopLeft, {-10, -20}, minSize, maxSize), QRect(90, 80, 310, 220));
    EXPECT_EQ(SlimResizeRect(start, seBottom, {0, -500}, minSize, maxSize), QRect(100, 100, 300, 18));
    // Shrinking past the minimum from the left keeps the right edge where it was.
    EXPECT_EQ(SlimResizeRect(start, seLeft, {250, 0}, minSize, maxSize), QRect(300, 100, 100, 200));
    // seRight with 500 asks for a width of 800, which the maximum size caps at 500.
    EXPECT_EQ(SlimResizeRect(start, seRight, {500, 0}, minSize, QSize(500, 500)), QRect(100, 100, 500, 200));
}

// Mouse events as the platform delivers them, with explicit screen positions.
void Mouse(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The local position is derived from the global one, so the widget gets a consistent pair.
    // sendEvent delivers the event synchronously, so the handler has run by the time this returns.
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A drag is a press, two moves (halfway, then all the way) and a release, all through the widget
// that was pressed. The handler therefore sees more than one move before the release.
void Drag(QWidget* w, QPoint local, QPoint delta)
{
    const QPoint g = w->mapToGlobal(local);
    // On the press the changed button and the held buttons are both left; the moves carry no
    // changed button but keep left held.
    Mouse(w, QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, g + delta / 2, Qt::NoButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, g + delta, Qt::NoButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, g + delta, Qt::LeftButton, Qt::NoButton);
}

// The 800 by 600 widget is registered as TSlimForm::MainWindow, the area that top-level dialogs
// snap against in these tests. It is cleared in TearDown so the pointer never outlives the
// fixture's member.
class SlimFormWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Main.resize(800, 600);
        TSlimForm::MainWindow = &Main;
    }
    void TearDown() override { TSlimForm::MainWindow = nullptr; }
    QWidget Main;
};

// The caption gets one leading space without a popup menu and seven with one, leaving room for the
// menu button that then shows. Removing the menu restores both.
TEST_F(SlimFormWidget, CaptionIndentFollowsThePopupMenu)
{
    QDialog dlg;
    // The skin is a child of the dialog, which owns it, so it is never deleted here.
    auto* skin = new TSlimForm(&dlg);
    skin->SetCaption("Quotes");
    EXPECT_EQ(skin->CaptionLabel->text(), " Quotes");
    QMenu menu;
    skin->SetPopupMenu(&menu);
    EXPECT_EQ(skin->CaptionLabel->text(), "       Quotes");
    EXPECT_FALSE(skin->BtnMenu->isHidden());
    skin->SetPopupMenu(nullptr);
    EXPECT_EQ(skin->CaptionLabel->text(), " Quotes");
    EXPECT_TRUE(skin->BtnMenu->isHidden());
    skin->SetMinimize(false);
    EXPECT_TRUE(skin->BtnMinimize->isHidden());
}

TEST_F(SlimFormWidget, TrackingLimitsAreTheSkinsConstraints)
{
    QDialog dlg;
    auto* skin = new TSlimForm(&dlg);
    // Building the skin alone sets its parent's least size to 100 by 18, its largest size, a
    // starting size of 350 by 270 and a frameless window.
    EXPECT_EQ(dlg.minimumSize(), QSize(100, 18));
    EXPECT_EQ(dlg.maximumSize(), QSize(999999, 999999));
    EXPECT_EQ(dlg.size(), QSize(350, 270));
    // The four values are the least width and height followed by the largest width and height, as
    // the parent's sizes below show.
    skin->SetConstraints({200, 50, 640, 480});
    EXPECT_EQ(dlg.minimumSize(), QSize(200, 50));
    EXPECT_EQ(dlg.maximumSize(), QSize(640, 480));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(SlimFormWidget, DialogMovesSnapsAndResizes)
{
    QDialog dlg;
    auto* skin = new TSlimForm(&dlg);
    dlg.move(200, 200);
    dlg.show();
    QApplication::processEvents();
    // TitleState is 1 for a shown normal window; the MDI tests below see 2 when maximised and 3
    // when minimised.
    ASSERT_EQ(skin->TitleState(), 1);
    const QSize size = dlg.size();

    // Dragged by the caption to x = 15: within the stick size of the left edge.
    Drag(skin->CaptionLabel, {60, 5}, {-185, 50});
    EXPECT_EQ(dlg.pos(), QPoint(0, 250));

    // Dragged to the middle: stays where dropped.
    Drag(skin->CaptionLabel, {60, 5}, {150, -100});
    // From 0, 250 the drag ends at 150, 150, away from every edge, so nothing snaps.
    EXPECT_EQ(dlg.pos(), QPoint(150, 150));

    // The right border widens the window; the left one narrows it and moves its left edge.
    Drag(skin->RightBorder, {1, 100}, {40, 0});
    EXPECT_EQ(dlg.geometry(), QRect(150, 150, size.width() + 40, size.height()));
    // The width is size + 40 after the right border. Pushing the left edge in by 30 moves it from
    // 150 to 180 and leaves size + 10.
    Drag(skin->LeftBorder, {1, 100}, {30, 0});
    EXPECT_EQ(dlg.geometry(), QRect(180, 150, size.width() + 10, size.height()));
    // The bottom-right corner of the bottom border sizes both ways.
    Drag(skin->BottomBorder, {skin->BottomBorder->width() - 5, 1}, {-20, 30});
    // A press 5 pixels from the bottom border's right end lands in its bottom-right corner zone,
    // so one drag takes 20 off the width (size - 10) and adds 30 to the height.
    EXPECT_EQ(dlg.geometry(), QRect(180, 150, size.width() - 10, size.height() + 30));

    // Not sizable: borders neither size nor change the cursor.
    skin->SetSizable(false);
    const QRect before = dlg.geometry();
    Mouse(skin->RightBorder, QEvent::MouseMove, skin->RightBorder->mapToGlobal(QPoint(1, 100)), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(skin->RightBorder->cursor().shape(), Qt::ArrowCursor);
    Drag(skin->RightBorder, {1, 100}, {40, 0});
    EXPECT_EQ(dlg.geometry(), before);
    skin->SetSizable(true);
    Mouse(skin->RightBorder, QEvent::MouseMove, skin->RightBorder->mapToGlobal(QPoint(1, 100)), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(skin->RightBorder->cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(SlimFormWidget, FixedParentAreaKeepsMdiChildInsideReservedArea)
{
    QMdiArea area;
    area.resize(800, 600);
    QLabel shift;
    // The "Tag" property of the control handed to SetHorizontalControl supplies the reserved
    // width, here 50.
    shift.setProperty("Tag", 50);
    auto* form = new QWidget;
    auto* skin = new TSlimForm(form);
    skin->SetHorizontalControl(&shift);
    // Sticking is off, so no snapping shifts the window; only the fixed-area clamp is under test.
    skin->SetSticking(false);
    QMdiSubWindow* sub = area.addSubWindow(form);
    area.show();
    sub->show();
    QApplication::processEvents();
    // In an MDI area the owner window is the subwindow, not the form, and the frameless flag is
    // set on it.
    ASSERT_EQ(skin->OwnerWindow(), sub);
    ASSERT_TRUE(sub->windowFlags() & Qt::FramelessWindowHint);
    // This follows the free-area formula of the rule table: client width less 4, less the reserved
    // width.
    const int free = area.viewport()->width() - 4 - 50;
    sub->move(free - 10, 20);
    // Before the area is fixed, the window may stand past the free edge.
    EXPECT_EQ(sub->x(), free - 10 + 0); // not fixed yet: past the edge is allowed
    sub->resize(200, 100);
    sub->move(free - 100, 20);
    skin->SetFixedParentArea(true);
    // Turning the fixed area on applies the rule at once. A window 200 wide at free - 100 would
    // end past the free edge, so it is pulled back to free - 200.
    EXPECT_EQ(sub->pos(), QPoint(free - 200, 20));
}

TEST_F(SlimFormWidget, MaximisedChildHandsTheCaptionBackAndPageCommandsWork)
{
    QMdiArea area;
    area.resize(800, 600);
    auto* form = new QWidget;
    auto* skin = new TSlimForm(form);
    QMdiSubWindow* sub = area.addSubWindow(form);
    area.show();
    sub->show();
    QApplication::processEvents();
    ASSERT_EQ(skin->TitleState(), 1);
    EXPECT_FALSE(skin->SystemCaption());

    // Maximised, the skin hands the caption to the system: TitleState becomes 2 and its own
    // caption label hides. Returning to normal reverses both.
    sub->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(skin->TitleState(), 2);
    EXPECT_TRUE(skin->SystemCaption());
    EXPECT_TRUE(skin->CaptionLabel->isHidden());

    sub->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(skin->TitleState(), 1);
    EXPECT_FALSE(skin->SystemCaption());
    EXPECT_FALSE(skin->CaptionLabel->isHidden());

    // Page switching: maximise, hide (leaves it normal and hidden), restore.
    PostWindowCommand(form, wcMaximize);
    QApplication::processEvents();
    EXPECT_TRUE(sub->isMaximized());
    PostWindowCommand(form, wcHide);
    QApplication::processEvents();
    EXPECT_TRUE(skin->Hidden());
    EXPECT_FALSE(sub->isVisible());
    EXPECT_FALSE(sub->isMaximized());
    PostWindowCommand(form, wcRestore);
    QApplication::processEvents();
    EXPECT_FALSE(skin->Hidden());
    EXPECT_TRUE(sub->isVisible());
    EXPECT_FALSE(skin->SystemCaption());
    EXPECT_FALSE(skin->CaptionLabel->isHidden());

    PostWindowCommand(form, wcMinimize);
    QApplication::processEvents();
    EXPECT_TRUE(sub->isMinimized());
    EXPECT_EQ(skin->TitleState(), 3);
    // After wcClose is sent and events are processed, the area has no subwindows left.
    SendWindowCommand(form, wcClose);
    QApplication::processEvents();
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

// A window of the MDI area dragged by every border and corner to its least size and past it stops at the skin's
// least size, 100 x 18, or at the form's own where that is larger: a list without a tool bar asks for no
// width of its own, and the drag once left it 12 pixels wide without a caption or buttons. The side not
// dragged stays where it was.
TEST_F(SlimFormWidget, ABorderDragStopsAtTheLeastSize)
{
    // A grip names the part pressed, where on it the press lands, and which sides of the window
    // that press moves.
    struct Grip
    {
        const char* Name;
        QWidget* (*Part)(TSlimForm*);
        // Where the press lands on the part, from the part's size.
        QPoint (*At)(QSize);
        bool Left, Right, Top, Bottom;
    };
    // "top" presses the skin itself 2 pixels down, in its top sizing strip. "top left" and "top
    // right" press the side borders 2 pixels down, in their top corner zones.
    const Grip grips[] = {
        {"left", [](TSlimForm* s) -> QWidget* { return s->LeftBorder; }, [](QSize z) { return QPoint(1, z.height() / 2); },
         true, false, false, false},
        {"right", [](TSlimForm* s) -> QWidget* { return s->RightBorder; }, [](QSize z) { return QPoint(1, z.height() / 2); },
         false, true, false, false},
        {"bottom", [](TSlimForm* s) -> QWidget* { return s->BottomBorder; }, [](QSize z) { return QPoint(z.width() / 2, 1); },
         false, false, false, true},
        {"top", [](TSlimForm* s) -> QWidget* { return s; }, [](QSize z) { return QPoint(z.width() / 2, 2); },
         false, false, true, false},
        {"top left", [](TSlimForm* s) -> QWidget* { return s->LeftBorder; }, [](QSize) { return QPoint(1, 2); },
         true, false, true, false},
        {"top right", [](TSlimForm* s) -> QWidget* { return s->RightBorder; }, [](QSize) { return QPoint(1, 2); },
         false, true, true, false},
        {"bottom left", [](TSlimForm* s) -> QWidget* { return s->BottomBorder; }, [](QSize) { return QPoint(5, 1); },
         true, false, false, true},
        {"bottom right", [](TSlimForm* s) -> QWidget* { return s->BottomBorder; },
         [](QSize z) { return QPoint(z.width() - 5, 1); }, false, true, false, true},
    };
    // The form's own least sizes: none, the skin's default, and a larger one of its own.
    const TSizeConstraints asked[] = {{0, 0, 0, 0}, {}, {250, 60, 0, 0}};
    // One area serves all 96 runs (3 constraint sets by 8 grips by 4 distances). Each run adds and
    // then deletes its own subwindow.
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    // Where the drag leaves the dragged sides: one pixel above the least size, at it, one below, and far past
    // the other side, the pointer outside the window.
    constexpr int FarPast = INT_MIN;
    for (const TSizeConstraints& own : asked)
        for (const Grip& grip : grips)
            for (const int past : {1, 0, -1, FarPast}) {
                SCOPED_TRACE(testing::Message() << grip.Name << ", the form asking for " << own.MinWidth << " x " << own.MinHeight
                                                << ", " << (past == FarPast ? "far past" : std::to_string(past).c_str())
                                                << " from the least size");
                auto* form = new QWidget;
                auto* skin = new TSlimForm(form);
                QMdiSubWindow* sub = area.addSubWindow(form);
                sub->show();
                // The form's constraints are set after the subwindow is shown. The expected least
                // size below is the larger of the skin's 100 by 18 and the form's own.
                skin->SetConstraints(own);
                const QRect start(150, 150, 400, 300);
                sub->setGeometry(start);
                QApplication::processEvents();
                ASSERT_EQ(skin->OwnerWindow(), sub);
                QWidget* part = grip.Part(skin);
                // For instance, with the form asking for 250 by 60 and past = -1, the pointer asks
                // for 249 but the window must stop at 250.
                const int leastWidth = std::max(100, own.MinWidth), leastHeight = std::max(18, own.MinHeight);
                // The width and height the pointer asks for.
                const int toWidth = past == FarPast ? start.width() - 600 : leastWidth + past;
                const int toHeight = past == FarPast ? start.height() - 500 : leastHeight + past;
                // A left or top grip moves inward by start minus target. With no constraints and
                // past = 1, the left grip's delta is 400 - 101 = 299.
                const QPoint delta(grip.Left ? start.width() - toWidth : grip.Right ? toWidth - start.width() : 0,
                                   grip.Top ? start.height() - toHeight : grip.Bottom ? toHeight - start.height() : 0);
                Drag(part, grip.At(part->size()), delta);
                const int width = grip.Left || grip.Right ? std::max(leastWidth, toWidth) : start.width();
                const int height = grip.Top || grip.Bottom ? std::max(leastHeight, toHeight) : start.height();
                const QRect got = sub->geometry();
                EXPECT_EQ(got.size(), QSize(width, height));
                // A left drag must keep the right edge, and any other drag keeps the left edge.
                // The same holds for top and bottom in the next check.
                EXPECT_EQ(grip.Left ? got.right() : got.left(), grip.Left ? start.right() : start.left());
                EXPECT_EQ(grip.Top ? got.bottom() : got.top(), grip.Top ? start.bottom() : start.top());
                // The caption shows its close button whole at that size.
                EXPECT_GE(skin->BtnClose->x(), 0);
                EXPECT_LE(skin->BtnClose->geometry().right(), skin->width());
                // Deleting the subwindow takes its form and skin with it, so the next run starts
                // from a fresh one.
                delete sub;
            }
}

// Deactivation paints the caption in clBackground. Activation paints it in clNavy, and that colour
// reaches the label's palette.
TEST_F(SlimFormWidget, ActivationPaintsTheCaption)
{
    QDialog dlg;
    auto* skin = new TSlimForm(&dlg);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&dlg, &deactivate);
    EXPECT_EQ(skin->CaptionColor(), clBackground);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&dlg, &activate);
    EXPECT_EQ(skin->CaptionColor(), clNavy);
    EXPECT_EQ(skin->CaptionLabel->palette().color(QPalette::Window), QColor(0, 0, 128));
}

} // namespace
