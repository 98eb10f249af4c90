/*
 * Tests the window registry over a desktop of pages, each test building its own fixture or a bare
 * area, desktop and registry. They check which kinds open a new window and which bring an existing
 * one forward, which kinds change the subscription, and what is refused for kinds without a
 * creator. They also cover request callbacks dropped when a chart closes, column arrangement,
 * layout records and refresh by kind, activation order, and the skin each window is dressed in.
 * The call log is shared between calls, so a test clears it before counting refresh calls.
 */
#include "RecordingForms.h"

#include "connection/MsgReceiver.h"

#include "forms/SlimForm.h"

#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <tuple>

TEST(FormRegistry, SingleInstanceKindIsBroughtForwardFromItsPage)
{
    // The first OpenForm creates the alarms window on page 0 and returns true, and CurrentKind is
    // back to wkNone afterwards.
    TRegistryFixture fx;
    fx.Desktop.AddPage("Second");
    EXPECT_TRUE(fx.Registry.OpenForm(wkAlarms, true));
    EXPECT_EQ(fx.Registry.CurrentKind, wkNone);
    fx.Registry.SelectPage(1);
    ASSERT_EQ(fx.Desktop.GetCurrent(), 1);
    // The second call finds the window on page 0 and switches there.
    EXPECT_FALSE(fx.Registry.OpenForm(wkAlarms, true));
    EXPECT_EQ(fx.Registry.CurrentKind, wkNone);
    EXPECT_EQ(fx.Registry.Forms(wkAlarms).size(), 1u);
    EXPECT_EQ(fx.Desktop.GetCurrent(), 0);
    EXPECT_FALSE(fx.Registry.Forms(wkAlarms).front()->Frame()->isHidden());
}

TEST(FormRegistry, ChartsOpenAsNewWindowsEveryTime)
{
    TRegistryFixture fx;
    EXPECT_TRUE(fx.Registry.OpenForm(wkChart, true));
    EXPECT_TRUE(fx.Registry.OpenForm(wkChart, true));
    EXPECT_EQ(fx.Registry.Forms(wkChart).size(), 2u);
    EXPECT_EQ(fx.Desktop.PageForms(0).size(), 2u);
}

TEST(FormRegistry, OnlyChartsQuoteTablesAndPositionsChangeTheSubscription)
{
    // Each kind gets a fresh fixture, so Subscriptions counts only the one open made here; option
    // tables are skipped because they come from their request, not the factory.
    for (int kind = 0; kind < WindowKindCount; ++kind) {
        if (kind == wkOptionTable)
            continue;
        SCOPED_TRACE(kind);
        TRegistryFixture fx;
        fx.Registry.OpenForm(kind, true);
        const bool subscribes = kind == wkChart || kind == wkOpenPositions || IsQuoteTableKind(kind);
        EXPECT_EQ(fx.Subscriptions, subscribes ? 1 : 0);
    }
}

TEST(FormRegistry, KindsWithoutAWindowClassAreNotOffered)
{
    // No creator is set on this registry, so alarms can be neither offered nor opened.
    QMdiArea area;
    TUserDesktop desktop;
    TFormRegistry registry(&area, &desktop);
    registry.ResetDesktop();
    EXPECT_FALSE(registry.CanCreate(wkAlarms));
    EXPECT_FALSE(registry.OpenForm(wkAlarms, true));
    EXPECT_EQ(registry.CurrentKind, wkNone);
    registry.SetCreator(wkOptionTable, [](int k) { return new TRecordingForm(k); });
    // Option tables of one underlying come from their request, never from the factory.
    EXPECT_EQ(registry.CreateChildForm(wkOptionTable, true), nullptr);
    // A kind number of 34 and a negative one also yield no window.
    EXPECT_EQ(registry.CreateChildForm(34, true), nullptr);
    EXPECT_EQ(registry.CreateChildForm(-1, true), nullptr);
}

TEST(FormRegistry, ClosingAChartRemovesItsRequestCallbacks)
{
    TRegistryFixture fx;
    TMsgReceiver receiver;
    fx.Registry.RemoveRequestCallback = [&](const TProgressClosure& c) { receiver.RemoveCallback(c); };
    // Each chart registers a request with code 24; the slots follow the order of AddRequest, so
    // slot 0 belongs to the first chart.
    TRecordingForm* chart = fx.Open(wkChart);
    TRecordingForm* other = fx.Open(wkChart);
    receiver.AddRequest(24, chart->HistoryCallback(), TIPString());
    receiver.AddRequest(24, other->HistoryCallback(), TIPString());
    ASSERT_TRUE(bool(receiver.Slot(0).Progress));
    // Closing only the first chart's frame empties slot 0, leaves the other chart's slot 1 intact
    // and drops the closed chart from both its page and the registry.
    chart->SubWindow()->close();
    EXPECT_FALSE(bool(receiver.Slot(0).Progress));
    EXPECT_TRUE(bool(receiver.Slot(1).Progress));
    EXPECT_EQ(fx.Desktop.PageForms(0).size(), 1u);
    EXPECT_EQ(fx.Registry.Forms(wkChart).size(), 1u);
}

TEST(FormRegistry, ArrangeInColumns)
{
    struct Row
    {
        int mode, windows;
        std::vector<int> columns;
    };
    // Each row gives a mode and a window count, then the window count of each column. For 6
    // windows, mode 0 gives two columns of three and mode 1 three columns of two; mode 2 and zero
    // windows give no columns.
    const Row rows[] = {
        {0, 1, {1}}, {1, 1, {1}}, {0, 3, {3}}, {1, 3, {1, 1, 1}}, {0, 4, {2, 2}}, {1, 4, {2, 2}},
        {0, 5, {2, 3}}, {1, 5, {2, 3}}, {0, 6, {3, 3}}, {1, 6, {2, 2, 2}}, {2, 4, {}}, {0, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << " windows " << r.windows);
        EXPECT_EQ(ArrangeColumns(r.mode, r.windows), r.columns);
    }

    // The usable width is W - 10 = 800 and columns start at x = 3, so a single window is 800 by
    // 600 at (3, 0).
    const int W = 810, H = 600;
    {
        TRegistryFixture fx;
        TRecordingForm* only = fx.Open(wkChart);
        fx.Registry.ArrangeWindows(0, W, H);
        EXPECT_EQ(only->Frame()->geometry(), QRect(3, 0, W - 10, H));
    }
    {
        // 4 windows, mode 0: two columns of two; the first entry of each column sits at the bottom.
        TRegistryFixture fx;
        std::vector<TRecordingForm*> w;
        for (int i = 0; i < 4; ++i)
            w.push_back(fx.Open(wkChart));
        fx.Registry.ArrangeWindows(0, W, H);
        // cw = 400, so the second column starts at x = 403. In each column the earlier window
        // takes the lower half (y = 300) and the later one the top.
        const int cw = (W - 10) / 2;
        EXPECT_EQ(w[0]->Frame()->geometry(), QRect(3, H / 2, cw, H / 2));
        EXPECT_EQ(w[1]->Frame()->geometry(), QRect(3, 0, cw, H / 2));
        EXPECT_EQ(w[2]->Frame()->geometry(), QRect(cw + 3, H / 2, cw, H / 2));
        EXPECT_EQ(w[3]->Frame()->geometry(), QRect(cw + 3, 0, cw, H / 2));
    }
    {
        // 3 windows side by side in mode 1; 6 windows in mode 0 as two columns of three.
        TRegistryFixture fx;
        std::vector<TRecordingForm*> w;
        for (int i = 0; i < 3; ++i)
            w.push_back(fx.Open(wkChart));
        fx.Registry.ArrangeWindows(1, W, H);
        // cw = 800 / 3 = 266, so the three windows sit at x = 3, 269 and 535 at full height.
        const int cw = (W - 10) / 3;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w[i]->Frame()->geometry(), QRect(i * cw + 3, 0, cw, H));
        for (int i = 0; i < 3; ++i)
            w.push_back(fx.Open(wkChart));
        fx.Registry.ArrangeWindows(0, W, H);
        // With h = 200, w[0] to w[2] fill the first column from the bottom (y = 400, 200, 0) and
        // w[3] to w[5] fill the second, starting at x = 403.
        const int cw2 = (W - 10) / 2, h = H / 3;
        EXPECT_EQ(w[0]->Frame()->geometry(), QRect(3, 2 * h, cw2, h));
        EXPECT_EQ(w[2]->Frame()->geometry(), QRect(3, 0, cw2, h));
        EXPECT_EQ(w[3]->Frame()->geometry(), QRect(cw2 + 3, 2 * h, cw2, h));
        EXPECT_EQ(w[5]->Frame()->geometry(), QRect(cw2 + 3, 0, cw2, h));
    }
    {
        // A chart held back for service rights stays hidden and takes no slot: the two others share
        // the area as two windows would.
        TRegistryFixture fx;
        TRecordingForm* held = fx.Open(wkChart);
        TRecordingForm* a = fx.Open(wkAlarms);
        TRecordingForm* b = fx.Open(wkTrades);
        fx.Desktop.AddPage("B");
        fx.Registry.SelectPage(1);
        // Rights are withdrawn while the chart's page is not shown, so returning to page 0 leaves
        // it hidden.
        held->Rights = false;
        fx.Registry.SelectPage(0);
        ASSERT_TRUE(held->Frame()->isHidden());
        // Only the two visible windows count, so they form one column of two at full width 800, a
        // at y = 300 and b at y = 0.
        fx.Registry.ArrangeWindows(0, W, H);
        EXPECT_EQ(a->Frame()->geometry(), QRect(3, H / 2, W - 10, H / 2));
        EXPECT_EQ(b->Frame()->geometry(), QRect(3, 0, W - 10, H / 2));
    }
}

TEST(FormRegistry, LayoutRecordsAndRefreshByKind)
{
    TRegistryFixture fx;
    TRecordingForm* report = fx.Open(wkTradeReport);
    TRecordingForm* log = fx.Open(wkSysLog);
    TRecordingForm* alarms = fx.Open(wkAlarms);
    for (TRecordingForm* form : {report, log}) {
        TIPString msg;
        // The trade report and the system log write an empty record, and reading leaves the two
        // bytes of input untouched; alarms do write one.
        fx.Registry.StreamFormLayout(0, form->Tag, form, msg, 0);
        EXPECT_TRUE(msg.IsEmpty());
        TIPString in("\x05\x05");
        fx.Registry.StreamFormLayout(1, form->Tag, form, in, 0);
        EXPECT_EQ(in.Length(), 2);
    }
    TIPString msg;
    fx.Registry.StreamFormLayout(0, wkAlarms, alarms, msg, 0);
    EXPECT_FALSE(msg.IsEmpty());

    fx.Open(wkChart);
    CallLog().clear();
    // Only the alarms form is refreshed, not the chart opened just before.
    fx.Registry.RefreshForms(wkAlarms);
    EXPECT_EQ(CallLog(), std::vector<std::string>{alarms->Name() + ".RefreshContents"});
    EXPECT_EQ(fx.Registry.CurrentKind, wkNone);
}

TEST(FormRegistry, ActivationMovesTheEntryToTheEnd)
{
    TRegistryFixture fx;
    fx.Area.show();
    TRecordingForm* a = fx.Open(wkAlarms);
    TRecordingForm* b = fx.Open(wkTrades);
    TRecordingForm* c = fx.Open(wkChart);
    // Activating a moves it to the end of WindowList, giving b, c, a.
    fx.Area.setActiveSubWindow(a->SubWindow());
    auto order = fx.Registry.WindowList();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], b);
    EXPECT_EQ(order[1], c);
    EXPECT_EQ(order[2], a);
    // The next-window command cycles from the least recently active.
    fx.Desktop.ShowNextWindow();
    EXPECT_EQ(fx.Registry.WindowList().back(), b);
}

// The factory dresses every window in the skin, whatever its class: a window's own layout and a control
// it placed by hand move into the skin, which keeps the room the form was made with, the caption follows
// its title, and its layout record stays exactly as it was.
TEST(FormRegistry, EveryKindWearsTheSkinAndKeepsItsSizeAndLayoutRecord)
{
    TRegistryFixture fx;
    for (int kind = 0; kind < WindowKindCount; ++kind)
        fx.Registry.SetCreator(kind, [](int k) {
            auto* form = new TRecordingForm(k);
            form->setWindowTitle("Quotes");
            form->resize(434, 282);
            auto* layout = new QVBoxLayout(form);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new QTextEdit(form));
            auto* status = new QLabel("status", form);
            status->setObjectName("Status");
            status->setGeometry(5, 6, 40, 12);
            return form;
        });
    fx.Area.show();
    TIPString expected;
    // The record read back is four ints, 10, 20, 300 and 200, followed by an empty string.
    for (int v : {10, 20, 300, 200})
        expected.AddInt(v);
    expected.AddString("");
    for (int kind = 0; kind < WindowKindCount; ++kind) {
        // Kinds the registry cannot create are skipped.
        if (!fx.Registry.CanCreate(kind))
            continue;
        SCOPED_TRACE(kind);
        TRecordingForm* form = fx.Open(kind);
        ASSERT_TRUE(form);
        QApplication::processEvents();
        TSlimForm* skin = TSlimForm::Of(form);
        ASSERT_TRUE(skin);
        EXPECT_TRUE(skin->Client()->isAncestorOf(form->findChild<QTextEdit*>()));
        auto* label = form->findChild<QLabel*>("Status");
        ASSERT_TRUE(label);
        EXPECT_EQ(skin->Client(), label->parentWidget());
        EXPECT_EQ(label->geometry(), QRect(5, 6, 40, 12));
        EXPECT_TRUE(form->Frame()->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(skin->Client()->size(), QSize(434, 282));
        // The frame is the form's client size plus the skin's frame size, so the client keeps
        // exactly 434 by 282.
        EXPECT_EQ(form->Frame()->size(), QSize(434, 282) + skin->FrameSize());
        // The caption shows the title with one leading space and follows later title changes.
        EXPECT_EQ(skin->CaptionLabel->text(), " Quotes");
        form->setWindowTitle("EURUSD");
        EXPECT_EQ(skin->CaptionLabel->text(), " EURUSD");

        // Sticking and the fixed area do not move a rectangle the terminal sets: it is written back as read.
        skin->SetSticking(true);
        skin->SetFixedParentArea(true);
        TIPString record = expected;
        fx.Registry.StreamFormLayout(1, kind, form, record, 0);
        TIPString written;
        fx.Registry.StreamFormLayout(0, kind, form, written, 0);
        // Only kinds with a layout record are compared, since the other kinds write nothing.
        if (WindowKindInfo(kind)->HasLayout) {
            EXPECT_EQ(written.Body(), expected.Body());
        }
    }
    // The user's drag still snaps: the caption dropped 8 pixels from the left edge lands on it.
    TRecordingForm* form = static_cast<TRecordingForm*>(fx.Registry.FirstForm(wkAlarms));
    TSlimForm* skin = TSlimForm::Of(form);
    QWidget* caption = skin->CaptionLabel;
    // The drag starts at (60, 5) inside the caption and moves horizontally by 8 minus the frame's
    // x. For a frame at x = 100 the move is -92, which puts the frame's left edge at 8.
    const QPoint from = caption->mapToGlobal(QPoint(60, 5));
    const QPoint to = from + QPoint(8 - form->Frame()->x(), 0);
    // Press, move and release are sent straight to the caption, with the left button held during
    // the move, as a real drag would report it.
    for (auto [type, at, button, buttons] :
         {std::tuple{QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseMove, to, Qt::NoButton, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent e(type, QPointF(caption->mapFromGlobal(at)), QPointF(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(caption, &e);
    }
    // Eight pixels from the edge is close enough to snap, so the frame ends at x = 0.
    EXPECT_EQ(form->Frame()->x(), 0);
}
