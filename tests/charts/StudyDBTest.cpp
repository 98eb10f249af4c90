// The drawing-object store: its studies block, keys, defaults, redrawing and the paste of trend lines, on
// a chart model with one symbol of 100 daily bars.
#include "charts/ChartControl.h"
#include "charts/StudyDB.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr double Day0 = 2461000.5; // the first bar's Julian date

// Each test builds its own chart of two panels: candle series for EURUSD on panel 0 and volume on
// panel 1. A manual clock is installed as the app clock and taken down again by the destructor, so
// keys made in one test all see the same time.
struct TStoreFixture
{
    TTempHome Home;
    TChartModel Chart;
    TManualClock Clock;
    std::vector<AnsiString> Logged;

    TStoreFixture()
    {
        Clock.NowValue = 46000.5;
        SetAppClock(&Clock);
        Chart.AddChartPanel();
        for (const char* part : {".open", ".high", ".low", ".close"})
            Chart.AddSeries(AnsiString("EURUSD") + part, stCandle, 0);
        Chart.AddChartPanel();
        Chart.AddSeries("EURUSD.volume", stVolume, 1);
        std::vector<double> values;
        // Each row is date, open, high, low, close, volume. Bar i has mid 1.1 + 0.001·i, so over
        // the 100 bars the lows run from 1.098 and the highs up to 1.201.
        for (int i = 0; i < 100; ++i) {
            const double mid = 1.1 + 0.001 * i;
            values.insert(values.end(), {Day0 + i, mid, mid + 0.002, mid - 0.002, mid + 0.0005, 100.0});
        }
        Chart.FillChart("EURUSD", values, 1);
        Chart.SetIncJTime(1.0);
        Chart.SetFirstLastVisibleRecord(0, 100);
    }
    ~TStoreFixture() { SetAppClock(nullptr); }
    QString Ini() const { return Home.File("KL_setup.ini"); }
    // Every store made here shares the same settings file, and its log lines are gathered in
    // Logged so the tests can count them.
    std::unique_ptr<TStudyDB> Store()
    {
        auto db = std::make_unique<TStudyDB>(&Chart, Ini());
        db->Log = [this](const AnsiString& text) { Logged.push_back(text); };
        return db;
    }
};

// The object is drawn on the chart first and then read back with ReadFromChart, so the study's
// dates and values are taken from the chart anchors at records r1 and r2.
TStockStudy* AddDrawn(TStudyDB& db, int type, const AnsiString& key, int r1, double v1, int r2, double v2)
{
    db.Chart->DrawStudy(type, 0, v1, r1, v2, r2, key);
    TStockStudy* s = db.AddStudy(type, key, "EURUSD.close");
    s->ReadFromChart();
    return s;
}

} // namespace

TEST(StudyDB, EmptyStoreWritesTheUnsignedLastIndexAndBothFormsReadAsEmpty)
{
    TStoreFixture f;
    auto db = f.Store();
    TIPString block;
    db->SaveTo(block);
    TIPString copy(block.Body());
    // The empty store still writes its leading last index: 4294967295 is -1 as an unsigned 32-bit
    // value.
    EXPECT_EQ(copy.ReadInt(), 4294967295LL);
    EXPECT_TRUE(copy.IsEmpty());

    // Each pass first adds a line. It then checks that LoadFrom replaces the contents, whether -1
    // comes in its signed or its unsigned form.
    for (qint64 last : {4294967295LL, -1LL}) {
        db->AddHorLine("EURUSD.close", 4, 1.15);
        TIPString b;
        b.AddInt(last);
        db->LoadFrom(b);
        EXPECT_EQ(db->Count(), 0) << last;
    }
}

TEST(StudyDB, BlockRoundTripKeepsEveryFieldAndGivesFreshKeys)
{
    TStoreFixture f;
    auto db = f.Store();
    TStockStudy* fib = AddDrawn(*db, stFibonacciRetracements, "Study 7", 10, 1.1234, 40, 1.1567);
    db->Chart->SetObjectStyle(otLineStudy, "Study 7", 2 | StyleExtendForward);
    db->Chart->SetObjectWeight(otLineStudy, "Study 7", 3);
    db->Chart->SetObjectColor(otLineStudy, "Study 7", 0x00FF00);
    // The style, weight and colour were changed on the chart after the study was added, so it
    // reads them back again before the save.
    fib->ReadFromChart();
    THorline* line = db->AddHorLine("EURUSD.close", 5, 1.123456);
    line->ShowPrice = true;
    line->Style = 1; // stored without the extension bits the drawing adds
    TIPString block;
    db->SaveTo(block);
    const AnsiString oldLineKey = line->Key;

    // The second store loads into the same chart. DigitsOf gives 5 decimals for the close series,
    // and the loaded line takes that value as its Digits.
    auto other = f.Store();
    other->DigitsOf = [](const AnsiString& s) { return s == "EURUSD.close" ? 5 : 0; };
    TIPString in(block.Body());
    other->LoadFrom(in);
    ASSERT_EQ(other->Count(), 2);
    auto* s = dynamic_cast<TStockStudy*>(other->Items()[0].get());
    auto* h = dynamic_cast<THorline*>(other->Items()[1].get());
    ASSERT_TRUE(s && h);
    EXPECT_EQ(s->Type, stFibonacciRetracements);
    EXPECT_EQ(s->Series, "EURUSD.close");
    EXPECT_DOUBLE_EQ(s->StartValue, 1.1234);
    EXPECT_DOUBLE_EQ(s->EndValue, 1.1567);
    EXPECT_NEAR(s->StartDate, Day0 + 10, 1e-6);
    EXPECT_NEAR(s->EndDate, Day0 + 40, 1e-6);
    EXPECT_EQ(s->Style, 0x12);
    EXPECT_EQ(s->Weight, 3);
    EXPECT_EQ(s->Color, 0x00FF00u);
    EXPECT_DOUBLE_EQ(h->Price, 1.1235); // the block keeps ten-thousandths
    EXPECT_EQ(h->Style, 1);
    EXPECT_TRUE(h->ShowPrice);
    EXPECT_EQ(h->Digits, 5);
    // The loaded objects get new keys from the loading store rather than keeping the saved ones,
    // so a block loaded twice does not clash with itself.
    EXPECT_TRUE(s->Key.startsWith("Study "));
    EXPECT_TRUE(h->Key.startsWith("Horline "));
    EXPECT_NE(s->Key, "Study 7");
    EXPECT_NE(h->Key, oldLineKey);

    // Drawn: the study on its bars, the level line with both extension bits.
    other->DrawAll();
    const TChartObject* drawn = f.Chart.FindObject(otLineStudy, s->Key);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->StudyType, stFibonacciRetracements);
    EXPECT_EQ(drawn->Record1, 10);
    EXPECT_EQ(drawn->Record2, 40);
    ASSERT_NE(f.Chart.FindObject(otLineStudy, h->Key), nullptr);
    EXPECT_EQ(f.Chart.FindObject(otLineStudy, h->Key)->Style, 0x31);
}

TEST(StudyDB, DatesWrittenWithEitherSeparatorReadBackToTheirBar)
{
    TStoreFixture f;
    for (const char separator : {'.', ','}) {
        // A date between the bar's exact value and the 15 digits of its text still finds the bar.
        const double date = Day0 + 25 + 1.0 / 3.0 / 86400.0;
        AnsiString text = StudyDateText(date);
        ASSERT_EQ(text.count('.'), 1);
        text.replace('.', separator);
        TIPString block;
        // This is a one-record block written by hand. The leading last index is 0, and the kind
        // byte 0 is read as a study record, as the cast below shows.
        block.AddInt(0);
        block.AddByte(0);
        block.AddInt(stTrendLine);
        block.AddString("EURUSD.close");
        block.AddCurr(11000);
        block.AddCurr(12000);
        block.AddString(text);
        // The end date is written without the separator change and must land on bar 30.
        block.AddString(StudyDateText(Day0 + 30));
        block.AddInt(0);
        block.AddInt(1);
        block.AddInt(255);
        auto db = f.Store();
        db->LoadFrom(block);
        ASSERT_EQ(db->Count(), 1) << separator;
        auto* s = static_cast<TStockStudy*>(db->Items()[0].get());
        EXPECT_NEAR(s->StartDate, date, 1e-7) << separator;
        db->DrawAll();
        const TChartObject* o = f.Chart.FindObject(otLineStudy, s->Key);
        ASSERT_NE(o, nullptr) << separator;
        EXPECT_EQ(o->Record1, 25);
        EXPECT_EQ(o->Record2, 30);
    }
}

TEST(StudyDB, UnknownKindOrCutBlockKeepsTheObjectsReadWholeAndLogs)
{
    TStoreFixture f;
    auto source = f.Store();
    source->AddHorLine("EURUSD.close", 4, 1.12);
    source->AddHorLine("EURUSD.close", 4, 1.13);
    TIPString two;
    source->SaveTo(two);
    TIPString twoCopy(two.Body());
    twoCopy.ReadInt();
    const AnsiString records = twoCopy.AsString();
    // The size of one line record, kind byte included, is measured by saving an identical line.
    // Its price and colour match the first saved record, so the two have the same length.
    const int firstLength = [&] {
        TIPString one;
        THorline line(&f.Chart);
        line.Series = "EURUSD.close";
        line.Price = 1.12;
        line.Color = 0xFFFF;
        one.AddByte(1);
        line.SaveTo(one);
        return one.Length();
    }();

    struct TCase
    {
        const char* Name;
        AnsiString Body;
        int Kept;
    };
    TIPString unknown;
    unknown.AddInt(2);
    // The first record is copied as it is. Then the second record's kind byte is swapped for an
    // unknown one, and mid(firstLength + 1) skips the original byte.
    AnsiString u = unknown.Body() + records.left(firstLength);
    u += char(7 + 1); // kind 7, stored plus one
    u += records.mid(firstLength + 1);
    TIPString cut;
    cut.AddInt(1);
    // The leading int is the last index, so 1 announces two records. Cutting the last three bytes
    // leaves the second record incomplete.
    const AnsiString c = cut.Body() + records.left(records.size() - 3);
    TIPString longer;
    longer.AddInt(5);
    // The index 5 announces six records but only two follow. Both are kept, and the early end is
    // logged once.
    const AnsiString l = longer.Body() + records;
    const TCase cases[] = {{"unknown kind", u, 1}, {"cut record", c, 1}, {"fewer than announced", l, 2}};
    for (const TCase& k : cases) {
        f.Logged.clear();
        auto db = f.Store();
        TIPString in(k.Body);
        db->LoadFrom(in);
        // In each case the records read in full stay loaded, the load does not fail as a whole,
        // and exactly one log line is written.
        EXPECT_EQ(db->Count(), k.Kept) << k.Name;
        EXPECT_EQ(f.Logged.size(), 1u) << k.Name;
        if (db->Count() > 0) {
            EXPECT_DOUBLE_EQ(static_cast<THorline*>(db->Items()[0].get())->Price, 1.12) << k.Name;
        }
    }
}

TEST(StudyDB, KeysStayUniqueWithinOneSecond)
{
    TStoreFixture f;
    auto db = f.Store();
    std::set<AnsiString> keys;
    // The clock stands still: every key is drawn in the same second.
    for (int i = 0; i < 300; ++i)
        keys.insert(db->AddHorLine("EURUSD.close", 4, 1.1 + i * 0.0001)->Key);
    // The source trend line is drawn on the chart only and is not added to the store. Count
    // therefore reaches exactly 300 lines plus 50 pastes.
    db->Chart->DrawTrendLine(0, 1.1, 5, 1.2, 20, "Trendline 1");
    db->Capture("Trendline 1");
    for (int i = 0; i < 50; ++i)
        db->PasteTrendLine();
    for (const auto& s : db->Items())
        keys.insert(s->Key);
    EXPECT_EQ(keys.size(), 350u);
    EXPECT_EQ(db->Count(), 350);
    // Two stores made in one second draw apart as well.
    auto second = f.Store();
    // A line made by a new store in the same second gets a key that the first store does not hold.
    EXPECT_EQ(db->Find(second->AddHorLine("EURUSD.close", 4, 1.5)->Key), nullptr);
}

TEST(StudyDB, HorizontalLineDefaultsComeFromTheSettingsFile)
{
    TStoreFixture f;
    {
        auto db = f.Store();
        THorline* line = db->AddHorLine("EURUSD.close", 4, 1.15);
        // These are the built-in defaults, used while the settings file has no HorLineDef section.
        EXPECT_EQ(line->Style, 0);
        EXPECT_EQ(line->Weight, 1);
        EXPECT_EQ(line->Color, 0xFFFFu);
        EXPECT_FALSE(line->ShowPrice);
        EXPECT_EQ(f.Chart.LineColor, 255u); // new studies are drawn red
    }
    // The new values are written before the next store is built, because a store takes its
    // defaults from the file when it is created.
    TIniFile ini(f.Ini());
    ini.WriteInteger("HorLineDef", "Style", 2);
    ini.WriteInteger("HorLineDef", "Weight", 4);
    ini.WriteInteger("HorLineDef", "Color", 0x123456);
    ini.WriteBool("HorLineDef", "ShowPrice", true);
    auto db = f.Store();
    THorline* line = db->AddHorLine("EURUSD.close", 4, 1.15);
    EXPECT_EQ(line->Style, 2);
    EXPECT_EQ(line->Weight, 4);
    EXPECT_EQ(line->Color, 0x123456u);
    EXPECT_TRUE(line->ShowPrice);

    // SetStudyDefaults writes the values to the settings file, since a store made after it reads
    // them back.
    db->SetStudyDefaults(0x00FF00, 2, 3);
    auto later = f.Store();
    EXPECT_EQ(later->StudyDefaults.Color, 0x00FF00u);
    EXPECT_EQ(later->StudyDefaults.Style, 2);
    EXPECT_EQ(later->StudyDefaults.Weight, 3);
}

TEST(StudyDB, PasteLiesASeventhOfTheRangeAwayAndShiftedRight)
{
    TStoreFixture f;
    auto db = f.Store();
    const double max = f.Chart.GetVisibleMaxValue("EURUSD.high");
    const double min = f.Chart.GetVisibleMinValue("EURUSD.low");
    // With the fixture's data the range is 1.201 − 1.098 = 0.103, so one offset is about 0.0147.
    const double offset = (max - min) / 7;
    // Integer division: 100 / 15 is 6, so the copy moves 16 bars to the right.
    const int shift = 100 / 15 + 10;
    struct TCase
    {
        const char* Name;
        double V1, V2;
        double Moved; // times the offset
    };
    const TCase cases[] = {
        {"middle goes down", (max + min) / 2, (max + min) / 2 + 0.01, -1},
        {"near the bottom goes up", min + offset / 2, min + offset * 2, 1},
        {"too tall stays", min + offset / 2, max - offset / 2, 0},
    };
    for (const TCase& c : cases) {
        // Clear empties the store between cases, so the pasted copy is always the second item.
        db->Clear();
        db->Chart->DrawTrendLine(0, c.V1, 20, c.V2, 50, "Study 1");
        db->AddStudy(stTrendLine, "Study 1", "EURUSD.close")->ReadFromChart();
        db->Capture("Study 1");
        db->PasteTrendLine();
        ASSERT_EQ(db->Count(), 2) << c.Name;
        auto* copy = static_cast<TStockStudy*>(db->Items()[1].get());
        EXPECT_TRUE(copy->Key.startsWith("Trendline ")) << c.Name;
        EXPECT_EQ(copy->Type, stTrendLine);
        EXPECT_NEAR(copy->StartValue, c.V1 + c.Moved * offset, 1e-9) << c.Name;
        EXPECT_NEAR(copy->EndValue, c.V2 + c.Moved * offset, 1e-9) << c.Name;
        EXPECT_NEAR(copy->StartDate, Day0 + 20 + shift, 1e-6) << c.Name;
        EXPECT_NEAR(copy->EndDate, Day0 + 50 + shift, 1e-6) << c.Name;
    }

    // Nothing captured, or the symbol gone from the chart: nothing is pasted.
    auto fresh = f.Store();
    fresh->PasteTrendLine();
    EXPECT_EQ(fresh->Count(), 0);
    // The captured object names a series the chart does not have, and the paste adds nothing.
    fresh->Captured.Series = "GBPUSD.close";
    fresh->PasteTrendLine();
    EXPECT_EQ(fresh->Count(), 0);
}

TEST(StudyDB, RedrawAfterTheSeriesAreRebuiltAndRemovalBySeries)
{
    TStoreFixture f;
    auto db = f.Store();
    TStockStudy* s = AddDrawn(*db, stGannFan, "Study 3", 30, 1.13, 60, 1.16);
    THorline* h = db->AddHorLine("EURUSD.close", 4, 1.15);
    h->Draw();
    // Only the store holds this study; it was never read from the chart, so DrawAll skips it.
    db->AddStudy(stTrendLine, "Study 9", "EURUSD.close"); // never drawn: no anchors yet
    // Removing from the chart leaves the store untouched: all three objects are still counted.
    db->RemoveAllFromChart();
    EXPECT_EQ(f.Chart.FindObject(otLineStudy, s->Key), nullptr);
    EXPECT_EQ(db->Count(), 3);
    db->DrawAll();
    ASSERT_NE(f.Chart.FindObject(otLineStudy, s->Key), nullptr);
    EXPECT_EQ(f.Chart.FindObject(otLineStudy, s->Key)->Record1, 30);
    EXPECT_NE(f.Chart.FindObject(otLineStudy, h->Key), nullptr);
    EXPECT_EQ(f.Chart.FindObject(otLineStudy, "Study 9"), nullptr);

    EXPECT_EQ(db->GetStudyType(s->Key), stGannFan);
    // GetStudyType gives 0 both for a horizontal line and for a key the store does not hold.
    EXPECT_EQ(db->GetStudyType(h->Key), 0);
    EXPECT_EQ(db->GetStudyType("Study 404"), 0);

    const AnsiString lineKey = h->Key;
    // Remove deletes the object from the chart as well as from the store.
    db->Remove(lineKey);
    EXPECT_EQ(f.Chart.FindObject(otLineStudy, lineKey), nullptr);
    EXPECT_EQ(db->Count(), 2);
    // RemoveBySeries takes the two remaining objects, the drawn study and the study that was never
    // drawn, since both are on the close series.
    db->RemoveBySeries("EURUSD.close");
    EXPECT_EQ(db->Count(), 0);
}
