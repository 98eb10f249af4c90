/*
 * Tests the system log and the DBC log windows through a TFormRegistry over a QMdiArea.
 * AppendSysLog stamps a text with a given clock and hour offset, keeps it in a TSysLog, and passes
 * it on to any log window the registry has open. A window opened later fills itself from the lines
 * already in the log. The tests check how many lines are kept and how long each may be, that
 * server text shows as plain text and loads nothing, what the DBC log shows when a feed's status
 * changes, and that its size survives a close. They also check how a saved layout record is
 * scaled, clamped and written back.
 */
#include "mainwindow/FormRegistry.h"
#include "mainwindow/LogForms.h"
#include "mainwindow/SysLog.h"
#include "market/DBCSignal.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "support/HostileLines.h"
#include "support/TempHome.h"

#include <QMdiArea>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Gives each SysLog test its own area, desktop, registry and log, with a fixed clock, so every
// stamp can be compared as exact text.
struct TLogFixture
{
    QMdiArea Area;
    TUserDesktop Desktop;
    TFormRegistry Registry{&Area, &Desktop};
    TSysLog Log;
    TDateTime Now = EncodeDateTime(2024, 5, 6, 21, 30, 15);
    // Three hours moves the fixed time 21:30:15 past midnight, so the stamps start with 00:30:15.
    int HourOffset = 3;

    TLogFixture()
    {
        // The stamping callback captures this, so it reads Now when it is called; advancing fx.Now
        // also moves the stamps a window makes.
        Registry.SetCreator(wkSysLog, [this](int kind) {
            return new TSysLogForm(kind, &Log, [this](const AnsiString& text) {
                return TSysLog::Stamp(text, Now, HourOffset);
            });
        });
        // Runs after the creator is set, as the DBC test below also does before it opens a window.
        Registry.ResetDesktop();
    }
    // Uses the same Now and HourOffset as the window's callback, so log lines and window lines
    // carry the same stamp.
    void Add(const AnsiString& text) { AppendSysLog(Log, Registry, text, Now, HourOffset); }
    // Gives null when no SysLog window is open, or when the registry's first form of that kind is
    // not a TSysLogForm.
    TSysLogForm* Window() const { return qobject_cast<TSysLogForm*>(Registry.FirstForm(wkSysLog)); }
};

} // namespace

TEST(SysLog, WindowOpenedLateShowsEarlierLinesAndFollowsNewOnes)
{
    TLogFixture fx;
    fx.Add("50: Sync Orders");
    // TDateTime counts in days, so 1/86400 is one second; the stamps go 00:30:15, 00:30:16,
    // 00:30:17.
    fx.Now += 1.0 / 86400;
    fx.Add("60: Sync Open Positions");
    ASSERT_EQ(fx.Log.Lines().size(), 2u);
    // Style 1 with the hour offset, then ": ".
    EXPECT_EQ(fx.Log.Lines()[0], AnsiString("00:30:15: 50: Sync Orders"));

    // OpenForm returns true when it creates the window. The new window shows both earlier lines,
    // joined by a newline, with no newline after the last one.
    ASSERT_TRUE(fx.Registry.OpenForm(wkSysLog, true));
    TSysLogForm* window = fx.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->LogText(), QString("00:30:15: 50: Sync Orders\n00:30:16: 60: Sync Open Positions"));
    EXPECT_EQ(window->windowTitle(), QString("System log"));

    fx.Now += 1.0 / 86400;
    fx.Add("130: Sync Alarms");
    EXPECT_TRUE(window->LogText().endsWith("\n00:30:17: 130: Sync Alarms"));
    EXPECT_EQ(fx.Log.Lines().size(), 3u);

    // Typing into the log changes nothing.
    QTest::keyClicks(window->LogView(), "typed");
    EXPECT_FALSE(window->LogText().contains("typed"));

    // One window only; a second open brings it forward.
    EXPECT_FALSE(fx.Registry.OpenForm(wkSysLog, true));
    EXPECT_EQ(fx.Registry.Forms(wkSysLog).size(), 1u);
}

TEST(SysLog, ServerTextShowsAsSentAndLoadsNothing)
{
    TTempHome home;
    TLogFixture fx;
    ASSERT_TRUE(fx.Registry.OpenForm(wkSysLog, true));
    TSysLogForm* window = fx.Window();
    ASSERT_NE(window, nullptr);
    // The probe records every resource the view asks for. An empty join means nothing was fetched
    // while the lines were added and painted.
    TResourceProbe probe;
    THostileLines hostile(home.Path());
    QStringList shown;
    for (const QString& line : hostile.Lines) {
        fx.Add("Browser: link not opened (scheme): " + QtToAnsi(line));
        shown.append(QStringLiteral("00:30:15: Browser: link not opened (scheme): ") + line);
    }
    // Grabbing paints the window, which is when a document would load any images or links its text
    // refers to.
    window->grab();
    // Comparing std::string joins makes a failure print both texts in full.
    EXPECT_EQ(window->LogText().toStdString(), shown.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(MarkupIn(window->LogView()->document()).join(QLatin1Char('|')).toStdString(), "");
    EXPECT_EQ(hostile.Opened().join(QLatin1Char('|')).toStdString(), "");
    EXPECT_EQ(probe.Asked.join(QLatin1Char('|')).toStdString(), "");
}

TEST(SysLog, TheLogAndItsWindowKeepTheNewestLines)
{
    TLogFixture fx;
    ASSERT_TRUE(fx.Registry.OpenForm(wkSysLog, true));
    TSysLogForm* window = fx.Window();
    ASSERT_NE(window, nullptr);
    const int total = static_cast<int>(TSysLog::MaxLines) + 5;
    for (int i = 0; i < total; ++i)
        fx.Add("line " + AnsiString::number(i));
    ASSERT_EQ(fx.Log.Lines().size(), TSysLog::MaxLines);
    EXPECT_TRUE(fx.Log.Lines().front().endsWith(": line 5"));
    EXPECT_TRUE(fx.Log.Lines().back().endsWith(": line " + AnsiString::number(total - 1)));
    // The window's document holds the same number of blocks as the log, so it drops old lines as
    // well.
    EXPECT_EQ(window->LogView()->document()->blockCount(), static_cast<int>(TSysLog::MaxLines));
    EXPECT_TRUE(window->LogText().startsWith("00:30:15: line 5\n"));
    // A line that carries a long server text is cut, in the log and in its window alike.
    fx.Add("Option table " + AnsiString(60000, 'Q') + ": rows dropped");
    // "Option table " is 13 characters. The body is cut to MaxLineChars characters and "..." is
    // added, so ": rows dropped" is lost. The stamp is put in front after the cut and does not
    // count toward the limit.
    const AnsiString cut = "00:30:15: Option table " + AnsiString(TSysLog::MaxLineChars - 13, 'Q') + "...";
    EXPECT_EQ(fx.Log.Lines().back(), cut);
    EXPECT_TRUE(window->LogText().endsWith(AnsiToQt("\n" + cut)));
}

// The window reports its frame size through the width and height pointers, and a window created
// later starts at that size.
TEST(DBCLog, StatusOfEveryOpenWindowAndRememberedSize)
{
    QMdiArea area;
    TUserDesktop desktop;
    TFormRegistry registry(&area, &desktop);
    registry.ResetDesktop();
    area.show();
    TDBCSignal feed(nullptr, nullptr, 0);
    int width = 0, height = 0;
    registry.SetCreator(wkDBCLog, [&](int kind) {
        return new TDBCLogForm(kind, "DBC Log", &feed, &width, &height);
    });
    // Without a window the callback changes nothing.
    ShowLocalFeedStatus(registry, {"a connected"}, 1, "a; ");
    ASSERT_TRUE(registry.OpenForm(wkDBCLog, true));
    auto* window = qobject_cast<TDBCLogForm*>(registry.FirstForm(wkDBCLog));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->LogText(), QString());
    // Panel 0 shows "Con: " with the count, and panel 1 shows the summary string. Each status line
    // goes into the log on a line of its own.
    ShowLocalFeedStatus(registry, {"Omega connected", "Meta connected"}, 2, "Omega; Meta; ");
    EXPECT_EQ(window->StatusText(0), QString("Con: 2"));
    EXPECT_EQ(window->StatusText(1), QString("Omega; Meta; "));
    EXPECT_EQ(window->LogText(), QString("Omega connected\nMeta connected"));

    window->Frame()->resize(500, 300);
    EXPECT_EQ(width, 500);
    EXPECT_EQ(height, 300);
    // Closing the frame removes the form from the registry. The reopen then builds a new window,
    // which takes its size from width and height.
    window->Frame()->close();
    ASSERT_FALSE(registry.HasFormOfKind(wkDBCLog));
    ASSERT_TRUE(registry.OpenForm(wkDBCLog, true));
    EXPECT_EQ(registry.FirstForm(wkDBCLog)->Frame()->size(), QSize(500, 300));
}

TEST(DBCLog, LayoutRecordIsScaledToTheScreenItIsReadOn)
{
    TDBCLogForm window(wkDBCLog, "DBC Log", nullptr, nullptr, nullptr);
    // Mode 1 reads the four integers as left, top, width and height, and must use up the whole
    // record. NormalRect gives the rectangle after scaling by the global LayoutScale.
    const auto read = [&](qint64 l, qint64 t, qint64 w, qint64 h) {
        TIPString rec;
        for (qint64 v : {l, t, w, h})
            rec.AddInt(v);
        window.StreamLayout(1, rec, 0);
        EXPECT_TRUE(rec.IsEmpty());
        return window.NormalRect();
    };
    // LayoutScale is global, so it is saved here and put back before the write check.
    const TLayoutScale saved = LayoutScale;
    // Saved at half the client width: left and width come back doubled, top and height as they were.
    LayoutScale = TLayoutScale{2.0f, 1.0f, {}};
    // The first ratio scales x and width (40 becomes 80, 200 becomes 400), and the second scales y
    // and height.
    EXPECT_EQ(read(40, 30, 200, 120), QRect(80, 30, 400, 120));
    // value x ratio truncated at full precision: 10 x 0.7 is just below 7.
    LayoutScale = TLayoutScale{0.7f, 0.7f, {}};
    // 100 times 0.7f is 69.99999..., which truncates to 69 for both width and height.
    EXPECT_EQ(read(10, 10, 100, 100), QRect(6, 6, 69, 69));
    // A damaged record still gives a rectangle that can be placed.
    LayoutScale = TLayoutScale{1.0f, 1.0f, {}};
    // Values of four trillion are clamped to plus or minus one million, and a negative height
    // still gives a height of zero or more.
    const QRect wild = read(-4000000000000LL, 4000000000000LL, 4000000000000LL, -4000000000000LL);
    EXPECT_EQ(wild.topLeft(), QPoint(-1000000, 1000000));
    EXPECT_EQ(wild.width(), 1000000);
    EXPECT_GE(wild.height(), 0);
    LayoutScale = saved;

    // Writing gives the same four values back.
    window.SetNormalRect(QRect(7, 8, 300, 200));
    TIPString out;
    // Mode 0 writes the normal rectangle as four integers, in the order left, top, width, height,
    // and writes nothing else.
    window.StreamLayout(0, out, 0);
    for (qint64 v : {7, 8, 300, 200})
        EXPECT_EQ(out.ReadInt(), v);
    EXPECT_TRUE(out.IsEmpty());
}
