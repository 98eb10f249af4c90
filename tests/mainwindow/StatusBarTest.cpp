// The status bar: panel widths by the window's width, how each panel is drawn, and what the connection's
// reads draw of it.
#include "mainwindow/StatusBar.h"
#include "mainwindow/QuoteStation.h"
#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "mainwindow/support/BrokerStation.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/PaintPacer.h"
#include "support/PaceClock.h"
#include "support/TempHome.h"
#include "texts/LanManager.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMdiArea>

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(StatusBar, PanelsNarrowInStagesAsTheWindowNarrows)
{
    const struct
    {
        int Width;
        std::array<int, 9> Want;
    } cases[] = {
        {1600, {100, 140, 150, 180, 140, 140, 500, 110, 110}},
        {1200, {100, 140, 150, 180, 140, 140, 130, 110, 110}},
        {1000, {100, 140, 150, 180, 140, 140, 0, 40, 110}},
        {920, {60, 140, 150, 180, 140, 140, 0, 0, 110}},
        // A balance panel narrower than its figure goes too: the next one takes the room.
        {800, {0, 140, 150, 180, 220, 0, 0, 0, 110}},
        {600, {0, 140, 150, 200, 0, 0, 0, 0, 110}},
        {200, {0, 90, 0, 0, 0, 0, 0, 0, 110}},
        // Narrower than the last panel: nothing goes negative.
        {80, {0, 0, 0, 0, 0, 0, 0, 0, 110}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width);
        EXPECT_EQ(StatusPanelWidths(c.Width), c.Want);
    }
}

TEST(StatusBar, PanelLooksFollowTextAndSessionState)
{
    const QColor red(Qt::red), sky(166, 202, 240), money(192, 220, 192), info(255, 255, 225);
    const struct
    {
        const char* Name;
        int Panel;
        const char* Text;
        bool ShowBalance, Unlocked, Online;
        bool Filled;
        QColor Fill;
        const char* Shown;
    } cases[] = {
        {"NoSignalIsRedEvenWhileOnline", 8, "No signal", true, true, true, true, red, "No signal"},
        {"OfflineIsRed", 8, "Offline", true, true, false, true, red, "Offline"},
        {"OnlineIsMoneyGreen", 8, "999ms, 1 Kb", true, true, true, true, money, "999ms, 1 Kb"},
        {"FastRoundTripIsMoneyGreen", 8, "350ms, 12 Kb", true, true, false, true, money, "350ms, 12 Kb"},
        {"SlowRoundTripIsInfoColour", 8, "400ms, 12 Kb", true, true, false, true, info, "400ms, 12 Kb"},
        {"ConnectingIsSkyBlue", 8, "Connecting", true, true, false, true, sky, "Connecting"},
        {"AuthorisingIsSkyBlue", 8, "Authorising", true, true, false, true, sky, "Authorising"},
        {"LockModeOnSkyBlue", 7, "", true, false, true, true, sky, "Lock mode"},
        {"UnlockedShowsNothing", 7, "", true, true, true, false, QColor(), ""},
        {"BalanceHiddenWhenSwitchedOff", 1, "Balance : 10", false, true, true, false, QColor(), ""},
        {"DownloadShownEvenWithoutBalance", 6, "loading  523Kb", false, true, true, false, QColor(), "loading  523Kb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStatusState state;
        state.Texts[c.Panel] = QString::fromLatin1(c.Text);
        state.ShowBalance = c.ShowBalance;
        state.Unlocked = c.Unlocked;
        state.StatusOnline = c.Online;
        const TStatusPanelLook look = StatusPanelLook(c.Panel, state);
        EXPECT_EQ(look.Filled, c.Filled);
        if (c.Filled) {
            EXPECT_EQ(look.Fill, c.Fill);
        }
        EXPECT_EQ(look.Text, QString::fromLatin1(c.Shown));
    }
    TStatusState state;
    state.Texts[0] = "        demo";
    EXPECT_EQ(StatusPanelLook(0, state).TextColor, QColor(0, 69, 0));
    EXPECT_TRUE(StatusPanelLook(7, TStatusState {{}, true, false, false}).Bold);
}

// The balance panels a window of 800, 1024 or 1280 pixels shows hold their whole texts, the longer Russian
// labels too, in the bar's own font: no panel is cut or drawn smaller than the others.
TEST(StatusBar, BalanceTextsFitTheirPanelsInTheBarsOwnFont)
{
    TTempHome Home;
    TStatusBar2 bar;
    const char* figures[] = {"100 000.00", "3 000", "97 000.00", "-1 250.00", "98 750.00"};
    for (const int windowWidth : {800, 1024, 1280}) {
        const std::array<int, 9> widths = StatusPanelWidths(windowWidth);
        for (unsigned char language : {TLanManager::English, TLanManager::Russian}) {
            TLanManager texts(Home.Path());
            texts.SetLanguage(language);
            for (int panel = 1; panel <= 5; ++panel) {
                if (widths[panel] == 0)
                    continue;
                SCOPED_TRACE(QString("width %1 language %2 panel %3").arg(windowWidth).arg(language).arg(panel).toStdString());
                const QString text = AnsiToQt(texts.Text(335 + panel)) + QString::fromLatin1(figures[panel - 1]);
                const int room = widths[panel] - 6; // the frame and the right margin
                EXPECT_LE(QFontMetrics(bar.font()).horizontalAdvance(text), room);
                EXPECT_EQ(StatusPanelFont(bar.font(), text, room), bar.font());
            }
        }
    }
}

// A text that changes repaints its own panel only, and only that text is laid out again; a repaint of the
// whole bar lays out nothing that did not change.
TEST(StatusBar, AChangedTextRepaintsAndLaysOutOnlyItsPanelAtTheScreensPace)
{
    TPaceClock time;
    TManualClock& clock = time.Clock;
    TStatusBar2 bar;
    TStatusState state;
    for (int i = 0; i < StatusPanelCount; ++i)
        state.Texts[static_cast<size_t>(i)] = QStringLiteral("Panel %1 : 1 000.00").arg(i);
    bar.State = [&state] { return state; };
    bar.resize(1200, 22);
    bar.FitWidth(1200);
    bar.show();
    bar.repaint();
    QApplication::processEvents();
    EXPECT_GT(bar.TextsShaped, 5);
    const QImage before = bar.grab().toImage();

    bar.PanelsDrawn = bar.TextsShaped = 0;
    // Two changes of the panel inside one pace: nothing is painted until the pace comes round, then once.
    state.Texts[4] = QStringLiteral("$P/L : -1 200.00");
    bar.UpdatePanel(4);
    state.Texts[4] = QStringLiteral("$P/L : -1 250.00");
    bar.UpdatePanel(4);
    QApplication::processEvents();
    EXPECT_EQ(bar.PanelsDrawn, 0);
    ASSERT_TRUE(bar.RepaintPacer()->Waiting());
    clock.AdvanceMs(TPaintPacer::PaceMs);
    bar.RepaintPacer()->Fire(); // its timer, which fires on the real clock
    QApplication::processEvents();
    EXPECT_EQ(bar.PanelsDrawn, 1);
    EXPECT_EQ(bar.TextsShaped, 1);
    const QImage after = bar.grab().toImage();
    // Only panel 4's pixels changed.
    const QRect changed = bar.PanelRect(4);
    bool outside = false, inside = false;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                (changed.contains(x, y) ? inside : outside) = true;
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outside);

    bar.PanelsDrawn = bar.TextsShaped = 0;
    bar.repaint();
    EXPECT_EQ(bar.TextsShaped, 0);
    EXPECT_GE(bar.PanelsDrawn, 8);
}

// The main window at, just below and just above each width where a stage begins, and inside the ranges
// where panels made wider once outgrew their stage: every panel keeps its room and the last one (the ping
// and traffic figure) shows whole inside the bar. It was cut by up to 30 pixels at 1,540-1,569,
// 1,040-1,069, 930-959 and 830-859 pixels, and by the window's frame at every stage's first width.
class StatusBarWindow : public TBrokerStationTest
{
};

TEST_F(StatusBarWindow, TheLastPanelShowsWholeAtEveryWidth)
{
    ASSERT_TRUE(WriteLanguageSettings());
    OpenStation();
    Station->show();
    auto* bar = qobject_cast<TStatusBar2*>(Station->statusBar());
    ASSERT_NE(bar, nullptr);
    std::vector<int> widths;
    for (const int stage : {1570, 1070, 960, 860, 720, 580})
        for (const int w : {stage - 1, stage, stage + 1})
            widths.push_back(w);
    for (const int w : {1540, 1555, 1569, 1040, 1055, 1069, 930, 945, 959, 830, 845, 859})
        widths.push_back(w);
    int checked = 0;
    for (const int w : widths) {
        Station->resize(w, 600);
        QApplication::processEvents();
        if (Station->width() != w)
            continue; // wider than the screen takes, or narrower than the menus and bars allow
        ++checked;
        SCOPED_TRACE(w);
        const std::array<int, StatusPanelCount> fitted = bar->Widths();
        int left = 0;
        for (int i = 0; i < StatusPanelCount - 1; ++i) {
            EXPECT_GE(fitted[static_cast<size_t>(i)], 0);
            left += fitted[static_cast<size_t>(i)];
        }
        EXPECT_EQ(fitted[StatusPanelCount - 1], 110);
        EXPECT_LE(left + fitted[StatusPanelCount - 1], bar->width()) << "the last panel is cut";
    }
    EXPECT_GE(checked, 24);
}

// The background's subtitle under the terminal's name speaks the user's language: the two languages draw
// the same background but for one line of text. Drawn into the picture, it once stayed English in Russian.
TEST_F(StatusBarWindow, TheBackgroundSubtitleSpeaksTheUsersLanguage)
{
    QImage shots[2];
    for (const int language : {0, 1}) {
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                                   "[Translator]\r\nInterfaceLanguage=" + QByteArray::number(language) + "\r\n"));
        OpenStation();
        Station->resize(1000, 700);
        Station->show();
        QApplication::processEvents();
        shots[language] = Station->MdiArea()->viewport()->grab().toImage();
        Station.reset();
    }
    ASSERT_EQ(shots[0].size(), shots[1].size());
    QRect differs;
    for (int y = 0; y < shots[0].height(); ++y)
        for (int x = 0; x < shots[0].width(); ++x)
            if (shots[0].pixel(x, y) != shots[1].pixel(x, y))
                differs |= QRect(x, y, 1, 1);
    EXPECT_FALSE(differs.isEmpty()) << "the subtitle is the same in both languages";
    EXPECT_LE(differs.height(), 22) << "one line of text";
    EXPECT_GE(differs.width(), 150);
}

// The socket's reads of messages that change no text draw no panel: the traffic figure reaches the bar with
// the heartbeat's text, on its own panel.
class StatusBarLoopback : public TBrokerStationTest
{
};

TEST_F(StatusBarLoopback, ReadsThatChangeNoTextPaintNoPanel)
{
    ASSERT_TRUE(StartBroker());
    OpenStation();
    ASSERT_TRUE(LogInAsUser(*Station, 15000));
    auto* bar = qobject_cast<TStatusBar2*>(Station->statusBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    // Everything the broker sent with the login is taken before the count starts: a marker behind it.
    TIPString marker;
    marker.AddByte(MsgWebPageUrl);
    marker.AddString("http://settled");
    Broker->Send(marker);
    ASSERT_TRUE(WaitFor([this] { return Station->Session().WebPageUrl == "http://settled"; }));
    // What the login changed is drawn first.
    const auto settle = [bar] {
        for (int i = 0; i < 3; ++i) {
            if (bar->RepaintPacer()->Waiting())
                bar->RepaintPacer()->Fire();
            QApplication::processEvents();
        }
    };
    settle();
    ASSERT_TRUE(WaitFor([bar] { return !bar->RepaintPacer()->Waiting(); }));
    QApplication::processEvents();
    std::array<AnsiString, StatusPanelCount> texts;
    for (int i = 0; i < StatusPanelCount; ++i)
        texts[static_cast<size_t>(i)] = Station->StatusPanel(i);
    bar->PanelsDrawn = 0;
    for (int i = 0; i < 20; ++i) {
        const int before = Station->Session().TrafficBytes;
        TIPString unused;
        unused.AddByte(MsgText11);
        unused.AddString("read " + AnsiString::number(i));
        Broker->Send(unused);
        // One read each.
        ASSERT_TRUE(WaitFor([&] { return Station->Session().TrafficBytes > before; }));
        settle();
    }
    for (int i = 0; i < StatusPanelCount; ++i)
        ASSERT_EQ(Station->StatusPanel(i), texts[static_cast<size_t>(i)]) << "panel " << i;
    // A paced repaint would come on the real clock's beat.
    ASSERT_TRUE(WaitFor([bar] { return !bar->RepaintPacer()->Waiting(); }));
    QApplication::processEvents();
    EXPECT_EQ(bar->PanelsDrawn, 0);
    // A text that does change is still drawn, on its own panel.
    Station->SetStatusPanel(8, texts[8] + "!");
    ASSERT_TRUE(WaitFor([bar] { return bar->PanelsDrawn > 0; }));
    EXPECT_EQ(bar->PanelsDrawn, 1);
}

} // namespace
