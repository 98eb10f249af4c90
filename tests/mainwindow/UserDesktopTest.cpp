#include "RecordingForms.h"

#include <gtest/gtest.h>

namespace {

AnsiString SaveBytes(TRegistryFixture& fx)
{
    TIPString msg;
    fx.Desktop.Save(msg, &fx.Registry);
    return msg.Body();
}

} // namespace

TEST(UserDesktop, StandardPageWithoutWindowsIsStreamedAsGolden)
{
    TRegistryFixture fx;
    TIPString expected;
    expected.AddInt(0);
    expected.AddByte(0);
    expected.AddString("Standard");
    expected.AddInt(13160660);
    expected.AddInt(-1);
    EXPECT_EQ(SaveBytes(fx), expected.Body());

    // No pages: the count is written as 4294967295 and read back as none.
    TUserDesktop empty;
    TIPString msg;
    empty.Save(msg, nullptr);
    TIPString head(msg);
    EXPECT_EQ(head.ReadInt(), 4294967295LL);
    TUserDesktop back;
    back.AddPage("x");
    back.Load(msg, 9000000, nullptr);
    EXPECT_EQ(back.PageCount(), 0);
}

TEST(UserDesktop, PagesAndWindowsStreamOutAndBackByteForByte)
{
    TRegistryFixture fx;
    fx.Desktop.RenamePage(0, "Majors");
    fx.Desktop.SetPageColor(0, 0x00FF00);
    TRecordingForm* chart = fx.Open(wkChart);
    chart->Note = "EURUSD H1";
    chart->SetNormalRect(QRect(10, 20, 300, 200));
    fx.Open(wkSysLog); // streamed with no layout record
    TRecordingForm* table = fx.Open(wkQuoteTable + 2);
    table->SetNormalRect(QRect(5, 6, 70, 80));
    table->Frame()->showMaximized();
    fx.Desktop.AddPage("Empty");
    fx.Desktop.AddPage("\xCA\xF3\xF0\xF1\xFB", 0x80000001); // a Cyrillic name and a system colour
    fx.Registry.SelectPage(2);
    TRecordingForm* chart2 = fx.Open(wkChart);
    chart2->Note = "GBPUSD";
    fx.Registry.SelectPage(2); // hides page 2 and shows it again: page 0 keeps the maximised state recorded
    fx.Registry.SelectPage(0);
    fx.Registry.SelectPage(2);

    const AnsiString first = SaveBytes(fx);

    TRegistryFixture other;
    TIPString in(first);
    other.Desktop.Load(in, 8430116, &other.Registry);
    EXPECT_TRUE(in.IsEmpty());
    ASSERT_EQ(other.Desktop.PageCount(), 3);
    EXPECT_EQ(other.Desktop.GetCurrent(), 2);
    EXPECT_EQ(other.Desktop.PageColor(2), 0x80000001u);
    const auto page0 = other.Desktop.PageForms(0);
    ASSERT_EQ(page0.size(), 3u);
    EXPECT_EQ(page0[0].Kind, wkChart);
    EXPECT_EQ(static_cast<TRecordingForm*>(page0[0].Form.data())->Note, AnsiString("EURUSD H1"));
    EXPECT_EQ(page0[0].Form->NormalRect(), QRect(10, 20, 300, 200));
    EXPECT_EQ(page0[2].WindowState, 2);
    // Read windows stay hidden until their page is shown.
    EXPECT_TRUE(page0[0].Form->Frame()->isHidden());
    EXPECT_EQ(SaveBytes(other), first);
}

TEST(UserDesktop, PagesBeforeColoursGetTheDefaultColour)
{
    TIPString old;
    old.AddInt(1);
    old.AddByte(1);
    old.AddString("A");
    old.AddInt(-1);
    old.AddString("B");
    old.AddInt(-1);
    TUserDesktop desktop;
    desktop.Load(old, 8430115, nullptr);
    ASSERT_EQ(desktop.PageCount(), 2);
    EXPECT_EQ(desktop.PageColor(0), DefaultPageColor);
    EXPECT_EQ(desktop.PageColor(1), DefaultPageColor);
    EXPECT_EQ(desktop.GetCurrent(), 1);
}

// A current byte that names no page left every window hidden under a tab drawn as selected, and a window
// opened then joined no page and was lost at the next save with the bad byte written again.
TEST(UserDesktop, ACurrentByteNamingNoPageTakesTheFirstPage)
{
    const struct
    {
        const char* Name;
        int Pages;
        unsigned char Byte;
        int Current;
    } cases[] = {
        {"the second of two", 2, 1, 1},     {"the first of two", 2, 0, 0},
        {"past one page", 1, 5, 0},         {"just past two pages", 2, 2, 0},
        {"negative (-1, 255)", 2, 255, 0},  {"past ten pages", 10, 127, 0},
        {"no pages at all", 0, 5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TIPString file;
        file.AddInt(static_cast<qint64>(static_cast<quint32>(c.Pages - 1)));
        file.AddByte(c.Byte);
        for (int i = 0; i < c.Pages; ++i) {
            file.AddString(AnsiString("P") + AnsiString::number(i));
            file.AddInt(13160660);
            // One alarm list on every page.
            file.AddInt(0);
            file.AddByte(wkAlarms);
            file.AddByte(0);
            file.AddInt(10);
            file.AddInt(20);
            file.AddInt(300);
            file.AddInt(200);
            file.AddString("");
        }
        TRegistryFixture other;
        ASSERT_TRUE(other.Desktop.Load(file, 8430116, &other.Registry));
        ASSERT_EQ(other.Desktop.PageCount(), c.Pages);
        EXPECT_EQ(other.Desktop.GetCurrent(), c.Current);
        EXPECT_EQ(other.Desktop.HasCurrentPage(), c.Pages > 0);
        if (c.Pages == 0)
            continue;
        // Shown, the page shows its window; a window opened then joins it, and a save names the page.
        other.Registry.SelectPage(other.Desktop.GetCurrent());
        EXPECT_TRUE(other.Desktop.PageForms(c.Current)[0].Form->IsShown());
        TRecordingForm* opened = other.Open(wkSysLog);
        EXPECT_EQ(other.Desktop.FindPageOfForm(opened), c.Current);
        TIPString saved;
        other.Desktop.Save(saved, &other.Registry);
        saved.ReadInt();
        EXPECT_EQ(saved.ReadByte(), c.Current);
    }
}

TEST(UserDesktop, TruncatedDesktopStopsWithoutEmptyPages)
{
    TRegistryFixture fx;
    fx.Open(wkChart);
    fx.Open(wkAlarms);
    const AnsiString bytes = SaveBytes(fx);
    for (int cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        TRegistryFixture other;
        TIPString in(bytes.left(cut));
        try {
            other.Desktop.Load(in, 8430116, &other.Registry);
        } catch (const EIPStringError&) {
            // a string cut short is the codec's error, caught by the configuration reader
        }
        EXPECT_LE(other.Desktop.PageCount(), 1);
        EXPECT_LE(other.Desktop.PageForms(0).size(), 2u);
    }
}

TEST(UserDesktop, SwitchingABARestoresEveryWindowState)
{
    TRegistryFixture fx;
    fx.Area.show();
    TRecordingForm* normal = fx.Open(wkTrades);
    TRecordingForm* minimised = fx.Open(wkAlarms);
    TRecordingForm* maxed = fx.Open(wkChart);
    minimised->Frame()->showMinimized();
    maxed->Frame()->showMaximized();
    const std::vector<TRecordingForm*> pageA{normal, minimised, maxed};
    std::vector<int> before;
    for (TRecordingForm* f : pageA)
        before.push_back(f->WindowStateByte());
    ASSERT_EQ(before, (std::vector<int>{0, 1, 2}));
    fx.Desktop.AddPage("B");
    fx.Registry.SelectPage(1);
    TRecordingForm* onB = fx.Open(wkChart);
    for (TRecordingForm* f : pageA)
        EXPECT_TRUE(f->Frame()->isHidden());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CallLog().clear();
        fx.Registry.SelectPage(0);
        EXPECT_TRUE(onB->Frame()->isHidden());
        std::vector<int> after;
        for (TRecordingForm* f : pageA) {
            EXPECT_FALSE(f->Frame()->isHidden());
            after.push_back(f->WindowStateByte());
        }
        EXPECT_EQ(after, before);
        // Every window of the page shown is refreshed.
        EXPECT_EQ(CallLog().size(), 3u);
        fx.Registry.SelectPage(1);
        EXPECT_FALSE(onB->Frame()->isHidden());
    }
    EXPECT_EQ(fx.Subscriptions, 2 + 5); // two subscribing windows opened, five switches
}

TEST(UserDesktop, ShownWindowsOfTheCurrentPageAreSavedInTheirLiveState)
{
    TRegistryFixture fx;
    fx.Area.show();
    TRecordingForm* a = fx.Open(wkAlarms);
    fx.Open(wkTrades);
    a->Frame()->showMinimized(); // after it was added with state 0
    TIPString saved;
    fx.Desktop.Save(saved, &fx.Registry);
    TRegistryFixture other;
    other.Desktop.Load(saved, 8430116, &other.Registry);
    ASSERT_EQ(other.Desktop.PageForms(0).size(), 2u);
    for (const TUserForm& f : other.Desktop.PageForms(0))
        EXPECT_EQ(f.WindowState, f.Kind == wkAlarms ? 1 : 0) << int(f.Kind);
}

TEST(UserDesktop, ChartWithoutServiceRightsStaysHiddenButKeepsItsPlace)
{
    TRegistryFixture fx;
    fx.Area.show();
    TRecordingForm* chart = fx.Open(wkChart);
    TRecordingForm* alarms = fx.Open(wkAlarms);
    fx.Desktop.AddPage("B");
    fx.Registry.SelectPage(1);
    chart->Rights = false; // e.g. offline: the chart's market service is not kept
    fx.Registry.SelectPage(0);
    EXPECT_TRUE(chart->Frame()->isHidden());
    EXPECT_FALSE(alarms->Frame()->isHidden());
    ASSERT_EQ(fx.Desktop.PageForms(0).size(), 2u);
    // The hidden chart does not freeze the activation order of the page.
    fx.Area.setActiveSubWindow(alarms->SubWindow());
    fx.Registry.ChildActivated(chart);
    EXPECT_EQ(fx.Desktop.PageForms(0).back().Form, chart);
    TIPString saved;
    fx.Desktop.Save(saved, &fx.Registry);
    TRegistryFixture other;
    other.Desktop.Load(saved, 8430116, &other.Registry);
    EXPECT_EQ(other.Desktop.PageForms(0).size(), 2u);
}

TEST(UserDesktop, PageOperations)
{
    TUserDesktop d;
    for (const char* name : {"A", "B", "C", "D"})
        d.AddPage(name);
    d.SetCurrent(2);
    d.DeletePage(0); // before the current page: the same page stays current
    EXPECT_EQ(d.GetCurrent(), 1);
    EXPECT_EQ(d.PageName(d.GetCurrent()), AnsiString("C"));
    d.MovePageUp(1);
    EXPECT_EQ(d.GetCurrent(), 0);
    EXPECT_EQ(d.PageNames(), (std::vector<AnsiString>{"C", "B", "D"}));
    d.MovePageDown(1); // B and D swap; the current page is not involved
    EXPECT_EQ(d.GetCurrent(), 0);
    EXPECT_EQ(d.PageNames(), (std::vector<AnsiString>{"C", "D", "B"}));
    d.MovePageUp(0);
    d.MovePageDown(2);
    EXPECT_EQ(d.PageNames(), (std::vector<AnsiString>{"C", "D", "B"}));
    d.DeletePage(2);
    EXPECT_EQ(d.GetCurrent(), 0);
    d.Clear();
    EXPECT_FALSE(d.HasCurrentPage());
    // Without a current page a window is not listed anywhere.
    TRecordingForm form(wkAlarms);
    d.AddForm(wkAlarms, &form, 0);
    EXPECT_EQ(d.FindPageOfKind(wkAlarms), -1);
    // Nor is any kind on a current page that is none (a chat line is then unread, not seen).
    EXPECT_FALSE(d.IsKindOnCurrentPage(wkAlarms));
}

TEST(UserDesktop, NextWindowCyclesPastAChartHeldBackForServiceRights)
{
    TRegistryFixture fx;
    fx.Area.show();
    TRecordingForm* chart = fx.Open(wkChart);
    TRecordingForm* alarms = fx.Open(wkAlarms);
    TRecordingForm* trades = fx.Open(wkTrades);
    fx.Desktop.AddPage("B");
    fx.Registry.SelectPage(1);
    chart->Rights = false;
    fx.Registry.SelectPage(0);
    ASSERT_TRUE(chart->Frame()->isHidden());
    fx.Area.setActiveSubWindow(trades->SubWindow());
    const auto order = [&] {
        std::vector<TChildForm*> out;
        for (const TUserForm& f : fx.Desktop.PageForms(0))
            out.push_back(f.Form);
        return out;
    };
    ASSERT_EQ(order(), (std::vector<TChildForm*>{chart, alarms, trades}));
    // The Window menu offers only what can be brought forward.
    EXPECT_EQ(fx.Registry.WindowList(), (std::vector<TChildForm*>{alarms, trades}));
    // The least recently active window that can be seen comes forward, then the next one.
    fx.Desktop.ShowNextWindow();
    EXPECT_EQ(fx.Area.activeSubWindow(), alarms->SubWindow());
    EXPECT_EQ(order().back(), alarms);
    fx.Desktop.ShowNextWindow();
    EXPECT_EQ(fx.Area.activeSubWindow(), trades->SubWindow());
    EXPECT_EQ(order().back(), trades);
    EXPECT_TRUE(chart->Frame()->isHidden());
}
