// The chart window's template image and desktop record: images of every layout the reader knows, written
// here field by field, applied to a chart window; the whole image carried to a chart of another symbol;
// the desktop record's version gates, placement scale and size rule.
#include "ChartWindowFixture.h"
#include "charts/StudyDB.h"
#include "charts/TemplateFiles.h"
#include "platform/FileUtil.h"

#include <QDir>

#include <random>

namespace {

// The look every golden image carries; each field differs from the chart window's defaults.
struct TLook
{
    unsigned char Style = psBar;
    TColor Fore = 0x102030, Back = 0x203040;
    bool Titles = false;
    TColor GradTop = 0x304050, GradBottom = 0x405060, Grid = 0x506070;
    bool XGrid = false, YGrid = false, TitleBorder = true, Separators = false;
    TColor BarUp = 0x010101, BarDown = 0x020202, CandleUp = 0x030303, CandleDown = 0x040404;
    TColor OutlineUp = 0x050505, OutlineDown = 0x060606;
    bool Invisible = true;
    TColor Bar = 0x070707, PriceLine = 0x080808;
    int BarWidth = 3, LineWidth = 2;
    bool ThreeD = false;
    TColor Volume = 0x090909;
    const char* Font = "Tahoma";
    int FontSize = 90;
    TColor Line = 0x0A0A0A;
    bool Online = false;
    TColor OnlineColor = 0x0B0B0B;
    bool ShowVolume = true, Darvas = true;
};

// Block 1 with one VIDYA (id 5): source, periods, R2 scale, colour.
void WriteIndicators(TIPString& m)
{
    m.AddInt(0);
    m.AddInt(5);
    m.AddString("VIDYA Moving Average");
    m.AddString("Symbol.close");
    m.AddInt(9);
    m.AddCurr(6500);
    m.AddInt(0x00C0C0);
}

// Block 2 as the version wrote it, fields 1 to 31, then what that version put after them.
void WriteAppearance(TIPString& m, int v, const TLook& l, const std::vector<int>& inlinePanels = {})
{
    m.AddByte(l.Style);
    m.AddInt(l.Fore);
    m.AddInt(l.Back);
    m.AddByte(l.Titles);
    m.AddInt(l.GradTop);
    m.AddInt(l.GradBottom);
    m.AddInt(l.Grid);
    m.AddByte(l.XGrid);
    m.AddByte(l.YGrid);
    m.AddByte(l.TitleBorder);
    m.AddByte(l.Separators);
    for (TColor c : {l.BarUp, l.BarDown, l.CandleUp, l.CandleDown, l.OutlineUp, l.OutlineDown})
        m.AddInt(c);
    if (v >= 843)
        m.AddByte(l.Invisible);
    m.AddInt(l.Bar);
    m.AddInt(l.PriceLine);
    m.AddInt(l.BarWidth);
    m.AddInt(l.LineWidth);
    m.AddByte(l.ThreeD);
    m.AddInt(l.Volume);
    m.AddString(l.Font);
    m.AddInt(l.FontSize);
    m.AddInt(l.Line);
    m.AddByte(l.Online);
    m.AddInt(l.OnlineColor);
    m.AddByte(l.ShowVolume);
    m.AddByte(l.Darvas);
    if (v == 8430120) {
        m.AddInt(77); // dropped
    } else if (v < 8430120) {
        m.AddInt(static_cast<qint64>(inlinePanels.size()) - 1);
        for (int p : inlinePanels)
            m.AddInt(p);
    }
    if (v > 816 && v <= 8430120) {
        m.AddByte(0);       // trade items off
        m.AddInt(0x111111); // limit
        m.AddInt(0x222222); // stop
    }
    if (v > 8430120 && v <= 8430124)
        m.AddByte(9); // dropped
}

TIPString Block(const TIPString& body)
{
    TIPString b = body;
    return b.MakeBlock();
}

// A whole image of version v: blocks from 8430119 on, inline before.
TIPString WriteImage(int v, const TLook& look, const std::vector<int>& panels = {60, 40})
{
    TIPString m;
    m.AddInt(v);
    if (v > 8430126)
        m.AddString("golden");
    TIPString indicators, appearance, studies, trade, heights;
    WriteIndicators(indicators);
    WriteAppearance(appearance, v, look, v < 8430120 ? panels : std::vector<int>{});
    trade.AddByte(0);
    trade.AddInt(0x111111);
    trade.AddInt(0x222222);
    if (v > 8430123) {
        trade.AddInt(0x333333);
        trade.AddInt(0x444444);
    }
    heights.AddInt(static_cast<qint64>(panels.size()) - 1);
    for (int p : panels)
        heights.AddInt(p);
    if (v > 8430118) {
        m += Block(indicators);
        m += Block(appearance);
        m += Block(studies);
        m += Block(trade);
        if (v > 8430119)
            m += Block(heights);
    } else {
        m += indicators;
        m += appearance;
        m += trade;
    }
    return m;
}

struct ChartTemplate : ::testing::Test
{
    TChartFixture Fx;
    std::vector<std::unique_ptr<TGraphForm>> Forms;

    TGraphForm& Open(const AnsiString& symbol, bool answer = true)
    {
        TRecordingChart* chart = nullptr;
        Forms.push_back(Fx.Open(symbol, itM5, &chart));
        TGraphForm& form = *Forms.back();
        if (answer)
            TChartFixture::Answer(form, Fx.Host.Requests.back());
        return form;
    }

    // The panel shares of panels 0 and 1, in whole percent of the two.
    static std::pair<int, int> Shares(TGraphForm& f)
    {
        TChartModel& c = f.Chart();
        const double h0 = c.PanelY2(0) - c.PanelY1(0), h1 = c.PanelY2(1) - c.PanelY1(1);
        return {static_cast<int>(std::lround(h0 * 100 / (h0 + h1))), static_cast<int>(std::lround(h1 * 100 / (h0 + h1)))};
    }
};

} // namespace

TEST_F(ChartTemplate, EveryVersionGateOfTheReader)
{
    const TLook look;
    struct Case
    {
        int Version;
        bool Invisible;      // the field exists: the look's value; else false
        bool PanelsApplied;  // block 5 or the inline list reached the panels
        bool ShortLong;      // position colours read
        TColor Limit;
    };
    const Case cases[] = {
        {842, false, true, false, 0x111111},      // no invisible-outline byte; inline form
        {843, look.Invisible, true, false, 0x111111},
        {8430118, look.Invisible, true, false, 0x111111}, // last inline image
        {8430119, look.Invisible, true, false, 0x111111}, // four blocks, inline panel list
        {8430120, look.Invisible, true, false, 0x111111}, // extra Int after the appearance
        {8430121, look.Invisible, true, false, 0x111111}, // extra Byte after the appearance
        {8430124, look.Invisible, true, true, 0x111111},
        {8430125, look.Invisible, true, true, 0x111111},
        {8430127, look.Invisible, true, true, 0x111111},  // with a comment
        {8630120, look.Invisible, true, true, 0x111111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Version);
        TGraphForm& f = Open("EURUSD");
        TIPString image = WriteImage(c.Version, look);
        f.ApplyTemplate(image);
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_EQ(f.TemplateVersion, c.Version);
        TChartModel& ch = f.Chart();
        EXPECT_EQ(f.PriceStyle, psBar);
        EXPECT_EQ(ch.ChartForeColor, look.Fore);
        EXPECT_EQ(ch.ChartBackColor, look.Back);
        EXPECT_EQ(ch.DisplayTitles, look.Titles);
        EXPECT_EQ(ch.BackGradientTop, look.GradTop);
        EXPECT_EQ(ch.BackGradientBottom, look.GradBottom);
        EXPECT_EQ(ch.GridColor, look.Grid);
        EXPECT_EQ(ch.XGrid, look.XGrid);
        EXPECT_EQ(ch.YGrid, look.YGrid);
        EXPECT_EQ(ch.DisplayTitleBorder, look.TitleBorder);
        EXPECT_EQ(ch.HorizontalSeparators, look.Separators);
        EXPECT_EQ(ch.HorizontalSeparatorColor, 0x646464u);
        EXPECT_EQ(f.BarUpColor, look.BarUp);
        EXPECT_EQ(f.OutlineDownColor, look.OutlineDown);
        EXPECT_EQ(f.InvisibleOutline, c.Invisible);
        EXPECT_EQ(f.BarColor, look.Bar);
        EXPECT_EQ(f.PriceLineColor, look.PriceLine);
        EXPECT_EQ(f.BarWidth, look.BarWidth);
        EXPECT_EQ(f.LineWidth, look.LineWidth);
        EXPECT_EQ(ch.ThreeDStyle, look.ThreeD);
        EXPECT_EQ(ch.SeriesColor("EURUSD.volume"), look.Volume);
        EXPECT_EQ(ch.TextAreaFontName, look.Font);
        EXPECT_EQ(ch.TextAreaFontSize, look.FontSize);
        EXPECT_EQ(f.OnlinePrice, look.Online);
        EXPECT_EQ(f.OnlinePriceColor, look.OnlineColor);
        EXPECT_EQ(f.ShowDarvas, look.Darvas);
        EXPECT_TRUE(ch.DarvasBoxes);
        // The bar style took the colours.
        EXPECT_EQ(ch.SeriesColor("EURUSD.close"), look.Bar);
        EXPECT_EQ(ch.SeriesWeight("EURUSD.close"), look.BarWidth);
        // Trade items: block 4, or inline for the old versions.
        EXPECT_FALSE(f.TradeItems);
        EXPECT_EQ(f.LimitColor, c.Limit);
        EXPECT_EQ(f.StopColor, 0x222222u);
        EXPECT_EQ(f.ShortPosColor, c.ShortLong ? 0x333333u : 0x00FFFFu);
        EXPECT_EQ(f.LongPosColor, c.ShortLong ? 0x444444u : 0x008080u);
        // The indicator came whole, on this chart's symbol.
        ASSERT_EQ(f.IndicatorManager->Last, 0);
        EXPECT_EQ(f.IndicatorManager->Items[0].Id, 5);
        EXPECT_EQ(ch.IndPropStr(f.IndicatorManager->Items[0].Key, 1), "EURUSD.close");
        EXPECT_EQ(ch.IndPropInt(f.IndicatorManager->Items[0].Key, 2), 9);
        EXPECT_EQ(ch.SeriesColor(f.IndicatorManager->Items[0].Key), 0x00C0C0u);
        if (c.PanelsApplied) {
            const auto [p0, p1] = Shares(f);
            EXPECT_NEAR(p0, 60, 1);
            EXPECT_NEAR(p1, 40, 1);
        }
    }
}

TEST_F(ChartTemplate, PanelHeightsOfImagesWithoutBlockFive)
{
    TGraphForm& f = Open("EURUSD");
    TIPString first = WriteImage(8630120, TLook(), {70, 30});
    f.ApplyTemplate(first);
    // 8430119 has four blocks: the heights it carries are the inline list of its appearance.
    TIPString older = WriteImage(8430119, TLook(), {55, 45});
    f.ApplyTemplate(older);
    TIPString heights(f.PanelBlock);
    EXPECT_EQ(heights.ReadInt(), 1);
    EXPECT_EQ(heights.ReadInt(), 55);
    EXPECT_NEAR(Shares(f).first, 55, 1);
    // 8430120 has block 5 and a dropped Int where the list was.
    TIPString next = WriteImage(8430120, TLook(), {75, 25});
    f.ApplyTemplate(next);
    EXPECT_NEAR(Shares(f).first, 75, 1);
}

TEST_F(ChartTemplate, APanelListLongerThanThirtyIsBounded)
{
    TGraphForm& f = Open("EURUSD");
    std::vector<int> panels(40, 2);
    panels[0] = 60;
    panels[1] = 40;
    TIPString image = WriteImage(8430119, TLook(), panels);
    f.ApplyTemplate(image);
    TIPString heights(f.PanelBlock);
    EXPECT_EQ(heights.ReadInt(), 29);
    // The rest of the appearance was found after the whole list: the trade items are the inline ones.
    EXPECT_EQ(f.LimitColor, 0x111111u);
    EXPECT_FALSE(f.TradeItems);
    const auto [p0, p1] = Shares(f);
    EXPECT_NEAR(p0, 60, 1);
    EXPECT_NEAR(p1, 40, 1);

    // Block 5 of a new image with 40 entries reads no further than 30.
    TIPString block;
    block.AddInt(39);
    for (int p : panels)
        block.AddInt(p);
    f.ApplyPanelHeights(block);
    EXPECT_NEAR(Shares(f).first, 60, 1);
}

TEST_F(ChartTemplate, AChartOfTwoSymbolsNeverTakesPanelHeights)
{
    TGraphForm& f = Open("EURUSD");
    f.AddSymbol(1, "USDJPY");
    TChartFixture::Answer(f, Fx.Host.Requests.back());
    const auto before = Shares(f);
    TIPString image = WriteImage(8630120, TLook(), {90, 10});
    f.ApplyTemplate(image);
    EXPECT_TRUE(f.PanelBlock.IsEmpty());
    EXPECT_LT(Shares(f).first, 85);
    EXPECT_LT(before.first, 85);
}

TEST_F(ChartTemplate, TheImageAsWrittenAndCarriedToAnotherSymbol)
{
    TGraphForm& a = Open("EURUSD");
    TIPString look = WriteImage(8630120, TLook(), {65, 35});
    a.ApplyTemplate(look);
    a.LimitColor = 0x0F0F0F;

    TIPString image;
    a.StoreTemplate(image, "mine", false);
    TIPString read(image);
    EXPECT_EQ(read.ReadInt(), 8630120);
    EXPECT_EQ(read.ReadString(), "mine");
    TIPString indicators = read.ReadBlock();
    EXPECT_FALSE(indicators.IsEmpty());
    TIPString appearance = read.ReadBlock();
    EXPECT_EQ(appearance.ReadByte(), psBar);
    EXPECT_TRUE(read.ReadBlock().IsEmpty()); // objects not saved
    TIPString trade = read.ReadBlock();
    EXPECT_EQ(trade.ReadByte(), 0);
    EXPECT_EQ(trade.ReadInt(), 0x0F0F0F);
    TIPString heights = read.ReadBlock();
    EXPECT_EQ(heights.ReadInt(), 1);
    EXPECT_NEAR(static_cast<int>(heights.ReadInt()), 65, 1);
    EXPECT_TRUE(read.IsEmpty());

    // Another symbol wears it: the same image comes back from it, byte for byte.
    TGraphForm& b = Open("USDJPY");
    TIPString copy = image;
    b.ApplyTemplate(copy);
    TIPString again;
    b.StoreTemplate(again, "mine", false);
    EXPECT_EQ(again.Body(), image.Body());
    EXPECT_EQ(b.Chart().IndPropStr(b.IndicatorManager->Items[0].Key, 1), "USDJPY.close");
}

TEST_F(ChartTemplate, AnImageGivenBeforeTheBarsIsAppliedWhenTheyCome)
{
    TGraphForm& a = Open("EURUSD");
    TIPString look = WriteImage(8630120, TLook(), {70, 30});
    a.ApplyTemplate(look);
    TIPString image;
    a.StoreTemplate(image, "", true);

    auto b = std::make_unique<TGraphForm>(&Fx.Host, &Fx.Quotes, nullptr, nullptr, Fx.Env, &Fx.Counter, 1, "USDJPY", itM5,
                                          new TRecordingChart);
    b->SetTemplateData(image);
    b->Rebuild();
    EXPECT_EQ(b->PriceStyle, psBar);
    EXPECT_EQ(b->IndicatorManager->Last, -1); // waiting for the bars
    TChartFixture::Answer(*b, Fx.Host.Requests.back());
    ASSERT_EQ(b->IndicatorManager->Last, 0);
    EXPECT_NEAR(Shares(*b).first, 70, 1);
    TIPString again;
    b->StoreTemplate(again, "", true);
    EXPECT_EQ(again.Body(), image.Body());
}

TEST_F(ChartTemplate, DesktopRecordRoundTripAndVersionGates)
{
    TGraphForm& a = Open("EURUSD");
    TIPString look = WriteImage(8630120, TLook());
    a.ApplyTemplate(look);
    a.ChartData.AssignCount(75);
    a.SetNormalRect(QRect(30, 40, 500, 300));
    TIPString record;
    a.StoreDesktop(0, record, 0);

    // Read back into a window made without a symbol, as a desktop makes it.
    auto b = std::make_unique<TGraphForm>(&Fx.Host, &Fx.Quotes, nullptr, nullptr, Fx.Env, &Fx.Counter, 0, "", itM1,
                                          new TRecordingChart);
    TIPString copy = record;
    b->StreamLayout(1, copy, 8630120);
    EXPECT_TRUE(copy.IsEmpty());
    ASSERT_EQ(b->ChartData.GetSymbolCount(), 1);
    EXPECT_EQ(b->ChartData.GetSymbols()[0].Symbol, "EURUSD");
    EXPECT_EQ(b->ChartData.GetSymbols()[0].Market, 1);
    EXPECT_EQ(b->Period, itM5);
    EXPECT_EQ(b->PriceStyle, psBar);
    EXPECT_EQ(b->NormalRect(), QRect(30, 40, 500, 300));
    EXPECT_TRUE(b->HasOwnTemplate);
    EXPECT_TRUE(b->Caption.startsWith("EURUSD"));
    TChartFixture::Answer(*b, Fx.Host.Requests.back());
    EXPECT_EQ(b->IndicatorManager->Last, 0);

    // Hand-written records of the gates: symbols, period, count, [bottom bar], image, [extra block], place.
    auto write = [](int v, bool bottomBar, const TIPString& image, qint64 left, qint64 width) {
        TIPString r;
        r.AddInt(0);
        r.AddByte(1);
        r.AddString("EURUSD");
        r.AddString("EURUSD");
        r.AddByte(itH1);
        r.AddInt(50);
        if (bottomBar)
            r.AddByte(0);
        TIPString block = image;
        r += block.MakeBlock();
        if (v < 8430119)
            r += TIPString().MakeBlock();
        r.AddInt(left);
        r.AddInt(20);
        r.AddInt(width);
        r.AddInt(2300);
        if (v >= 820 && v < 8430118) {
            r.AddInt(0); // one old study
            r.AddInt(1);
            r.AddCurr(10000);
            r.AddCurr(20000);
            r.AddString("a");
            r.AddString("b");
        }
        return r;
    };
    struct Case
    {
        int Version;
        bool BottomBarByte;
        bool PanelShown;
    };
    for (const Case& c : {Case{8440128, false, true}, Case{8440129, true, false}}) {
        SCOPED_TRACE(c.Version);
        auto f = std::make_unique<TGraphForm>(&Fx.Host, &Fx.Quotes, nullptr, nullptr, Fx.Env, &Fx.Counter, 0, "", itM1,
                                              new TRecordingChart);
        TIPString r = write(c.Version, c.BottomBarByte, WriteImage(8630120, TLook()), 100, 2100);
        f->StoreDesktop(1, r, c.Version);
        EXPECT_TRUE(r.IsEmpty());
        EXPECT_EQ(f->Period, itH1);
        EXPECT_EQ(f->ChartData.GetCount(), 50);
        EXPECT_EQ(f->Panel2->isVisibleTo(f.get()), c.PanelShown);
        EXPECT_EQ(f->NormalRect(), QRect(100, 20, 100, 300)); // 2100 and 2300 taken mod 2000
    }

    // Below 8430116 the image was stored without its version: the record's version stands for it.
    {
        auto f = std::make_unique<TGraphForm>(&Fx.Host, &Fx.Quotes, nullptr, nullptr, Fx.Env, &Fx.Counter, 0, "", itM1,
                                              new TRecordingChart);
        TIPString image = WriteImage(8430115, TLook());
        image.ReadInt(); // stored without it
        TIPString r = write(8430115, false, TIPString(image.AsString()), 100, 400);
        f->StoreDesktop(1, r, 8430115);
        EXPECT_TRUE(r.IsEmpty()); // the extra block and the old study list were read
        TIPString own(f->OwnTemplate);
        EXPECT_EQ(own.ReadInt(), 8430115);
        f->Rebuild();
        EXPECT_EQ(f->TemplateVersion, 8430115);
        EXPECT_EQ(f->PriceStyle, psBar);
    }

    // A desktop saved on a screen twice as wide comes back at half the left and width.
    {
        const TLayoutScale saved = LayoutScale;
        LayoutScale.WidthRatio = 0.5f;
        auto f = std::make_unique<TGraphForm>(&Fx.Host, &Fx.Quotes, nullptr, nullptr, Fx.Env, &Fx.Counter, 0, "", itM1,
                                              new TRecordingChart);
        TIPString r = write(8630120, true, WriteImage(8630120, TLook()), 300, 900);
        f->StoreDesktop(1, r, 8630120);
        LayoutScale = saved;
        EXPECT_EQ(f->NormalRect().left(), 150);
        EXPECT_EQ(f->NormalRect().width(), 450);
    }
}

TEST_F(ChartTemplate, AWindowWhoseBarsNeverCameKeepsTheTemplateItWasGiven)
{
    TGraphForm& a = Open("EURUSD");
    TIPString look = WriteImage(8630120, TLook());
    a.ApplyTemplate(look);
    TIPString image;
    a.StoreTemplate(image, "", true);

    TGraphForm& waiting = Open("USDJPY", false);
    waiting.SetTemplateData(image);
    TIPString record;
    waiting.StoreDesktop(0, record, 0);
    record.ReadInt();
    record.ReadByte();
    record.ReadString();
    record.ReadString();
    record.ReadByte();
    record.ReadInt();
    record.ReadByte();
    EXPECT_EQ(record.ReadBlock().Body(), image.Body());
}

TEST_F(ChartTemplate, ADamagedImageIsRefusedWholeAndItsFileWithAMessage)
{
    // The chart to keep: a look, an indicator and a drawing of its own.
    TGraphForm& f = Open("EURUSD");
    TIPString mine = WriteImage(8630120, TLook());
    ASSERT_TRUE(f.ApplyTemplate(mine));
    f.StudyDB->AddHorLine("EURUSD.close", 4, 1.0855)->Draw();
    TIPString own;
    f.StoreTemplate(own, "", true);
    const AnsiString look = own.Body();
    ASSERT_EQ(f.StudyDB->Count(), 1);

    // The image offered: another chart's, with a trend line, so that every block holds something.
    TGraphForm& other = Open("EURUSD");
    TStockStudy* trend = other.StudyDB->AddStudy(stTrendLine, "Study 1", "EURUSD.close");
    trend->StartDate = other.Chart().GetJDate(5);
    trend->EndDate = other.Chart().GetJDate(30);
    trend->Draw();
    TIPString offered;
    other.StoreTemplate(offered, "comment", true);
    const AnsiString whole = offered.Body();
    const qsizetype size = whole.size();

    // Where each field of the head and each block ends.
    std::vector<qsizetype> boundaries;
    {
        TIPString read(whole);
        read.ReadInt();
        boundaries.push_back(size - read.Length());
        read.ReadString();
        boundaries.push_back(size - read.Length());
        for (int block = 0; block < 4; ++block) {
            read.ReadBlock();
            boundaries.push_back(size - read.Length());
        }
        ASSERT_FALSE(read.ReadBlock().IsEmpty());
        ASSERT_TRUE(read.IsEmpty());
    }
    struct TCase
    {
        std::string Name;
        QByteArray Bytes;
    };
    std::vector<TCase> cases;
    for (qsizetype cut = 1; cut <= 12; ++cut)
        cases.push_back({"cut to " + std::to_string(cut) + " bytes", whole.left(cut)});
    for (qsizetype cut : boundaries)
        cases.push_back({"cut where a field or block ends at " + std::to_string(cut), whole.left(cut)});
    for (qsizetype cut : {size / 2, size - 1})
        cases.push_back({"cut to " + std::to_string(cut) + " bytes", whole.left(cut)});
    cases.push_back({"a byte past the last block", whole + "\x01"});
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 random(seed);
        QByteArray bytes(300, Qt::Uninitialized);
        for (char& b : bytes)
            b = static_cast<char>(1 + random() % 255);
        cases.push_back({"other bytes, seed " + std::to_string(seed), bytes});
        // Other bytes behind a version that promises blocks, and behind one of the inline form.
        cases.push_back({"other bytes after this version, seed " + std::to_string(seed), whole.left(boundaries[0]) + bytes});
        TIPString old;
        old.AddInt(8430110);
        cases.push_back({"other bytes after an old version, seed " + std::to_string(seed), old.Body() + bytes});
    }
    ASSERT_TRUE(QDir().mkpath(Fx.Home.File("Templates")));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TIPString image(c.Bytes);
        EXPECT_FALSE(f.ApplyTemplate(image));
        // As a file: nothing of it reaches the chart, and the user is told which file.
        ASSERT_TRUE(WriteFileWhole(Fx.Home.File("Templates/cut.bvt"), c.Bytes));
        const qsizetype errors = Fx.Host.Errors.size();
        f.ApplyTemplateFile("cut");
        ASSERT_EQ(Fx.Host.Errors.size(), errors + 1);
        EXPECT_TRUE(Fx.Host.Errors.back().startsWith("971 "));
        EXPECT_TRUE(Fx.Host.Errors.back().endsWith("Templates/cut.bvt"));
        TIPString now;
        f.StoreTemplate(now, "", true);
        ASSERT_EQ(now.Body(), look);
        ASSERT_EQ(f.StudyDB->Count(), 1);
        // A desktop record cut there keeps what was read whole.
        TIPString record(c.Bytes);
        auto g = std::make_unique<TGraphForm>(&Fx.Host, &Fx.Quotes, nullptr, nullptr, Fx.Env, &Fx.Counter, 0, "", itM1,
                                              new TRecordingChart);
        g->StoreDesktop(1, record, 8630120);
    }

    // Files that hold no image, or a zero byte that would end it early, are refused as well.
    for (const QByteArray& bytes : {QByteArray(), QByteArray(whole).insert(size / 2, '\0'), whole + '\0'}) {
        SCOPED_TRACE(bytes.size());
        ASSERT_TRUE(WriteFileWhole(Fx.Home.File("Templates/cut.bvt"), bytes));
        const qsizetype errors = Fx.Host.Errors.size();
        f.ApplyTemplateFile("cut");
        ASSERT_EQ(Fx.Host.Errors.size(), errors + 1);
        EXPECT_TRUE(Fx.Host.Errors.back().endsWith("Templates/cut.bvt"));
        TIPString now;
        f.StoreTemplate(now, "", true);
        EXPECT_EQ(now.Body(), look);
    }

    // The offered image itself applies: its trend line takes the place of the level line.
    TIPString applied(whole);
    EXPECT_TRUE(f.ApplyTemplate(applied));
    ASSERT_EQ(f.StudyDB->Count(), 1);
    EXPECT_EQ(f.StudyDB->Items().front()->Series, "EURUSD.close");
    EXPECT_EQ(dynamic_cast<const THorline*>(f.StudyDB->Items().front().get()), nullptr);

    // A default template cut short: a new chart keeps its own look and says why.
    const AnsiString golden = WriteImage(8630120, TLook()).Body();
    ASSERT_TRUE(WriteFileWhole(Fx.Home.File("default.bvt"), golden.left(40)));
    const qsizetype errors = Fx.Host.Errors.size();
    TGraphForm& fresh = Open("USDJPY");
    ASSERT_EQ(Fx.Host.Errors.size(), errors + 1);
    EXPECT_TRUE(Fx.Host.Errors.back().endsWith("default.bvt"));
    EXPECT_NE(fresh.PriceStyle, psBar);

    // Whole, the same file applies without a word; an empty image changes nothing.
    ASSERT_TRUE(WriteFileWhole(Fx.Home.File("Templates/whole.bvt"), golden));
    f.ApplyTemplateFile("whole");
    EXPECT_EQ(Fx.Host.Errors.size(), errors + 1);
    EXPECT_EQ(f.PriceStyle, psBar);
    TIPString empty;
    EXPECT_TRUE(f.ApplyTemplate(empty));
    EXPECT_EQ(f.PriceStyle, psBar);
}

TEST_F(ChartTemplate, DrawingObjectsStayWithTheirSymbol)
{
    TGraphForm& a = Open("EURUSD");
    TStockStudy* trend = a.StudyDB->AddStudy(stTrendLine, "Study 1", "EURUSD.close");
    trend->StartDate = a.Chart().GetJDate(5);
    trend->EndDate = a.Chart().GetJDate(30);
    trend->StartValue = 1.08;
    trend->EndValue = 1.09;
    trend->Draw();
    a.StudyDB->AddHorLine("EURUSD.close", 4, 1.0855)->Draw();
    TIPString image;
    a.StoreTemplate(image, "", true);

    // Block 3 names the series the objects belong to.
    TIPString read(image);
    read.ReadInt();
    read.ReadString();
    read.ReadBlock();
    read.ReadBlock();
    TIPString objects = read.ReadBlock();
    EXPECT_EQ(objects.ReadInt(), 1);
    EXPECT_EQ(objects.ReadByte(), 0);
    EXPECT_EQ(objects.ReadInt(), stTrendLine);
    EXPECT_EQ(objects.ReadString(), "EURUSD.close");

    // Another symbol takes the look and the indicators, and none of the lines.
    TGraphForm& b = Open("USDJPY");
    TIPString copy = image;
    b.ApplyTemplate(copy);
    EXPECT_EQ(b.PriceStyle, a.PriceStyle);
    for (const auto& study : b.StudyDB->Items()) {
        EXPECT_EQ(study->GetSeries(), "EURUSD.close");
        EXPECT_EQ(b.Chart().FindObject(otLineStudy, study->GetKey()), nullptr);
    }
    for (const TChartObject& o : b.Chart().Objects())
        EXPECT_FALSE(o.Key.startsWith("Study") || o.Key.startsWith("Horline")) << o.Key.toStdString();

    // The same symbol gets them back where they were.
    TGraphForm& c = Open("EURUSD");
    TIPString same = image;
    c.ApplyTemplate(same);
    ASSERT_EQ(c.StudyDB->Count(), 2);
    for (const auto& study : c.StudyDB->Items())
        EXPECT_NE(c.Chart().FindObject(otLineStudy, study->GetKey()), nullptr);

    // A block read as it stands; an image without objects clears them.
    TIPString literal;
    literal.AddInt(0);
    literal.AddByte(1);
    literal.AddString("EURUSD.close");
    literal.AddCurr(10900);
    literal.AddInt(0);
    literal.AddInt(2);
    literal.AddInt(0x00FF00);
    literal.AddByte(1);
    TIPString withLiteral;
    withLiteral.AddInt(8630120);
    withLiteral.AddString("");
    for (const TIPString& block : {TIPString(), TIPString(), literal, TIPString(), TIPString()}) {
        TIPString b3 = block;
        withLiteral += b3.MakeBlock();
    }
    TIPString apply = withLiteral;
    a.ApplyTemplate(apply);
    ASSERT_EQ(a.StudyDB->Count(), 1);
    EXPECT_EQ(a.StudyDB->Items()[0]->GetSeries(), "EURUSD.close");
    TIPString none;
    a.StoreTemplate(none, "", false);
    TIPString bare = none;
    b.ApplyTemplate(bare);
    EXPECT_EQ(b.StudyDB->Count(), 0);
}
