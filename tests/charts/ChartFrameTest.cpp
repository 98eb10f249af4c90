#include "charts/ChartFrame.h"
#include "ChartDoubles.h"
#include "ChartTestUtil.h"
#include "connection/IPString.h"
#include "platform/Clock.h"
#include "platform/FileUtil.h"
#include "platform/HomeFolder.h"
#include "support/TempHome.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>
#include <limits>
#include <utility>
#include <vector>

namespace {

// n M5 bars ending at the given time, prices counting up from 10000.
TCandles M5Bars(int n, TDateTime lastTime, Currency base = 10000)
{
    TCandles bars(static_cast<std::size_t>(n));
    TCandleTime t(lastTime - (n - 1) * EncodeTime(0, 5, 0) + EncodeTime(0, 0, 1)); // off any rounding edge
    t.TruncToPeriod(itM5);
    for (int i = 0; i < n; ++i) {
        TCandle& c = bars[static_cast<std::size_t>(i)];
        c.Open = base + i;
        c.High = base + i + 5;
        c.Low = base + i - 5;
        c.Close = base + i + 1;
        c.Volume = i;
        c.Time = t;
        t += TCandleTime(0, 5);
    }
    return bars;
}

QStringList FilesUnder(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

struct FrameTest : ::testing::Test
{
    TTempHome Home;
    TFakeBreakSource Source;
    TLogRecorder Log;
    TManualClock Clock;
    bool Online = false;
    TChartEnv Env;
    TChartInf Symbol{1, "EURUSD", "EURUSD", 7, 4};

    FrameTest()
    {
        Clock.NowValue = EncodeDateTime(2024, 3, 6, 12, 0, 0);
        Env.Breaks = &Source;
        Env.Home = Home.Path();
        Env.Online = [this] { return Online; };
        Env.Log = Log.Fn();
        Env.Clock = &Clock;
        // The candle files lie in the home folder, whose damaged files are kept aside.
        HomeBefore = HomeFolder();
        SetHomeFolder(Home.Path());
    }
    ~FrameTest() override { SetHomeFolder(HomeBefore); }
    QString HomeBefore;
    QString CandleFile(const char* folder, const char* period) const
    {
        return Home.File(QStringLiteral("Data/%1/%2.dat").arg(QLatin1String(folder), QLatin1String(period)));
    }
};

} // namespace

TEST_F(FrameTest, MergeHistoryTable)
{
    const TDateTime noon = EncodeDateTime(2024, 3, 6, 12, 0, 0);
    struct Row
    {
        const char* Name;
        int Cached;
        int BlockBars;
        TDateTime BlockLast;
        bool Merged;
        int Bars;
        bool Waiting;
    } rows[] = {
        {"block overlapping the tail", 1000, 50, noon + 49 * EncodeTime(0, 5, 0) - EncodeTime(0, 10, 0), true, 1047, false},
        {"short block after a gap drops the cache", 1000, 50, noon + 50 * EncodeTime(0, 5, 0), false, 0, true},
        {"long block after a gap replaces the cache", 1000, 800, noon + 800 * EncodeTime(0, 5, 0), true, 800, false},
        {"empty series takes the block", 0, 10, noon, true, 10, false},
        {"empty block changes nothing", 1000, 0, noon, true, 1000, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TChartFrame f(&Env, itM5, nullptr, Symbol);
        if (r.Cached)
            f.Candles = M5Bars(r.Cached, noon);
        f.Info.Ext->Waiting = true;
        f.Info.Ext->LastTime = 5;
        const TCandles block = r.BlockBars ? M5Bars(r.BlockBars, r.BlockLast, 50000) : TCandles();
        EXPECT_EQ(f.MergeHistory(block), r.Merged);
        EXPECT_EQ(static_cast<int>(f.Candles.size()), r.Bars);
        EXPECT_EQ(f.IsWaiting(), r.Waiting);
        EXPECT_EQ(f.GetCount(), r.Waiting ? 0 : r.Bars);
        if (!r.Merged) {
            EXPECT_EQ(f.Info.Ext->LastTime, 0);
        }
        if (r.Merged && r.BlockBars) {
            EXPECT_EQ(f.Candles.back().Close, block.back().Close);
        }
        f.ClearAndWait(); // nothing to write
    }
    // The overlapping block starts at 11:50: the cache keeps its bars up to 11:45.
    TChartFrame f(&Env, itM5, nullptr, Symbol);
    f.Candles = M5Bars(1000, noon);
    TCandles block = M5Bars(50, noon + 47 * EncodeTime(0, 5, 0), 50000);
    ASSERT_EQ(block.front().Time, TCandleTime(EncodeDateTime(2024, 3, 6, 11, 50, 0)));
    ASSERT_TRUE(f.MergeHistory(block));
    EXPECT_EQ(f.Candles[996].Time, TCandleTime(EncodeDateTime(2024, 3, 6, 11, 45, 0)));
    EXPECT_EQ(f.Candles[997].Open, 50000);
    f.ClearAndWait();
}

TEST_F(FrameTest, SavedSeriesLoadsBackIdentical)
{
    const TDateTime noon = EncodeDateTime(2024, 3, 6, 12, 0, 0);
    const TCandles bars = M5Bars(300, noon);
    {
        TChartFrame f(&Env, itM5, nullptr, Symbol);
        f.Candles = bars;
        // The live last bar carries the time of its latest tick; the file holds its period start.
        f.Candles.back().Time = TCandleTime(noon + EncodeTime(0, 3, 17));
    }
    const QString path = CandleFile("EURUSD", "M5");
    ASSERT_TRUE(QFile::exists(path));
    TChartFrame g(&Env, itM5, nullptr, Symbol);
    ASSERT_EQ(g.Candles.size(), bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.Candles[i].Time, bars[i].Time);
        EXPECT_EQ(g.Candles[i].Open, bars[i].Open);
        EXPECT_EQ(g.Candles[i].High, bars[i].High);
        EXPECT_EQ(g.Candles[i].Low, bars[i].Low);
        EXPECT_EQ(g.Candles[i].Close, bars[i].Close);
        EXPECT_EQ(g.Candles[i].Volume, bars[i].Volume);
    }
    // The file begins with the last index and the local time it was saved at.
    TIPString file;
    ASSERT_TRUE(file.LoadFromFile(path));
    EXPECT_EQ(file.ReadInt(), 299);
    EXPECT_EQ(file.ReadDateTime(), Clock.NowValue);
}

TEST_F(FrameTest, EmptySeriesFileAndCutFile)
{
    TCandles series;
    TIntervType period = itD1;
    TChartSaver saver(&series, &period, &Symbol, &Env);
    ASSERT_TRUE(saver.Save());
    TIPString file;
    ASSERT_TRUE(file.LoadFromFile(CandleFile("EURUSD", "D1")));
    EXPECT_EQ(file.ReadInt(), -1);
    series = M5Bars(3, EncodeDate(2024, 3, 6));
    EXPECT_FALSE(saver.Load());
    EXPECT_EQ(series.size(), 3u); // a file of no bars leaves the series alone

    // A file cut inside its last record keeps the bars before the cut, and says how many.
    std::vector<std::pair<QString, int>> reported;
    SetDamagedFileLog([&reported](const QString& path, int kept, const QString&) { reported.emplace_back(path, kept); });
    series = M5Bars(3, EncodeDate(2024, 3, 6));
    ASSERT_TRUE(saver.Save());
    QByteArray bytes;
    ASSERT_TRUE(ReadFileWhole(CandleFile("EURUSD", "D1"), bytes));
    series.clear();
    EXPECT_TRUE(saver.Load());
    EXPECT_TRUE(reported.empty()) << "a whole file";
    bytes.chop(3);
    ASSERT_TRUE(WriteFileWhole(CandleFile("EURUSD", "D1"), bytes));
    series.clear();
    EXPECT_TRUE(saver.Load());
    EXPECT_EQ(series.size(), 2u);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], std::make_pair(CandleFile("EURUSD", "D1"), 2));

    // A price of bytes no writer makes (a digit nibble of 0): the bars from there on are no bars.
    TIPString damaged;
    damaged.AddInt(2);
    damaged.AddDateTime(Clock.NowValue);
    damaged.AddDateTime(EncodeDate(2024, 3, 5));
    for (int i = 0; i < 4; ++i)
        damaged.AddCurr(11000);
    damaged.AddInt(7);
    damaged.AddDateTime(EncodeDate(2024, 3, 6));
    QByteArray damagedBytes = damaged.Body() + QByteArray::fromHex("0110");
    for (int i = 0; i < 4; ++i)
        damagedBytes += TIP::EncodeInt(1);
    ASSERT_TRUE(WriteFileWhole(CandleFile("EURUSD", "D1"), damagedBytes));
    series.clear();
    reported.clear();
    EXPECT_TRUE(saver.Load());
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].Close, 11000);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].second, 1);

    // A zero byte, which no writer makes, where a bar ends: the bars before it are kept and the file is
    // told damaged, not taken for a whole file of fewer bars.
    series = M5Bars(3, EncodeDate(2024, 3, 6));
    ASSERT_TRUE(saver.Save());
    ASSERT_TRUE(ReadFileWhole(CandleFile("EURUSD", "D1"), bytes));
    TIPString read(bytes);
    read.ReadInt();
    read.ReadDateTime();
    for (int i = 0; i < 2; ++i) {
        read.ReadDateTime();
        for (int price = 0; price < 4; ++price)
            read.ReadCurr();
        read.ReadInt();
    }
    ASSERT_FALSE(read.IsEmpty());
    ASSERT_TRUE(WriteFileWhole(CandleFile("EURUSD", "D1"), bytes.insert(bytes.size() - read.Length(), '\0')));
    series.clear();
    reported.clear();
    EXPECT_TRUE(saver.Load());
    EXPECT_EQ(series.size(), 2u);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].second, 2);

    // A bar whose date no writer makes (month 14), its numbers whole: no bar at a time of zero is shown,
    // the bars before it are kept, and the file's bytes are kept aside.
    QString copy;
    SetDamagedFileLog([&reported, &copy](const QString& path, int kept, const QString& aside) {
        reported.emplace_back(path, kept);
        copy = aside;
    });
    QByteArray badDate = damaged.Body();
    badDate.chop(6);
    badDate += QByteArray::fromHex("7F0F02010101");
    for (int i = 0; i < 4; ++i)
        badDate += TIP::EncodeInt(11000);
    badDate += TIP::EncodeInt(7);
    ASSERT_TRUE(WriteFileWhole(CandleFile("EURUSD", "D1"), badDate));
    // The copies of the damage above go: this one is the first again.
    for (int n = 1; n <= MaxDamagedCopies; ++n)
        QFile::remove(CandleFile("EURUSD", "D1") + ".damaged" + (n > 1 ? QString::number(n) : QString()));
    series.clear();
    reported.clear();
    EXPECT_TRUE(saver.Load());
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].Time.GetDateTime(), EncodeDate(2024, 3, 5));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].second, 1);
    EXPECT_EQ(copy, CandleFile("EURUSD", "D1") + ".damaged");
    QByteArray held;
    ASSERT_TRUE(ReadFileWhole(copy, held));
    EXPECT_EQ(held, badDate);
    SetDamagedFileLog(nullptr);
}

TEST_F(FrameTest, WeeklyLastBarIsSavedAtItsMonday)
{
    TCandles series;
    TIntervType period = itW1;
    TChartSaver saver(&series, &period, &Symbol, &Env);
    TCandle c;
    c.Open = c.High = c.Low = c.Close = 1;
    c.Time = TCandleTime(EncodeDateTime(2024, 3, 6, 10, 0, 0)); // a Wednesday
    series.push_back(c);
    ASSERT_TRUE(saver.Save());
    EXPECT_EQ(series.back().Time, TCandleTime(EncodeDate(2024, 3, 4)));
    series.clear();
    ASSERT_TRUE(saver.Load());
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].Time, TCandleTime(EncodeDate(2024, 3, 4)));
}

TEST_F(FrameTest, OnlineFrameWaitsAndKeepsTheFileItFound)
{
    {
        TChartFrame f(&Env, itM5, nullptr, Symbol);
        f.Candles = M5Bars(100, EncodeDateTime(2024, 3, 6, 12, 0, 0));
    }
    QByteArray before;
    ASSERT_TRUE(ReadFileWhole(CandleFile("EURUSD", "M5"), before));

    Online = true;
    {
        TChartFrame f(&Env, itM5, nullptr, Symbol);
        EXPECT_TRUE(f.Candles.empty()); // online: the file is not read
        EXPECT_TRUE(f.IsWaiting());
        EXPECT_EQ(f.GetCount(), 0);
        // Closed before its history arrived.
    }
    QByteArray after;
    ASSERT_TRUE(ReadFileWhole(CandleFile("EURUSD", "M5"), after));
    EXPECT_EQ(after, before);

    // A market without the chart service does not wait.
    Env.ChartMarketAllowed = [](unsigned char market) { return market != 1; };
    TChartFrame g(&Env, itM5, nullptr, Symbol);
    EXPECT_FALSE(g.IsWaiting());
    EXPECT_TRUE(g.Candles.empty());
}

TEST_F(FrameTest, HostileFileNamesWriteNothing)
{
    // A folder beside the home that a "../" name would reach.
    const char* names[] = {"../evil", "..", ".", "", "a/b", "a\\b", "C:evil", "/tmp/evil", "EUR\tUSD"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Log.Lines.clear();
        TChartInf s(1, "EVIL", name, 9, 4);
        {
            TChartFrame f(&Env, itM5, nullptr, s);
            f.Candles = M5Bars(10, EncodeDateTime(2024, 3, 6, 12, 0, 0));
        }
        EXPECT_TRUE(FilesUnder(Home.Path()).isEmpty());
        EXPECT_FALSE(Log.Lines.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(Home.File("../evil/M5.dat")));
    EXPECT_TRUE(TChartSaver::IsPlainFileName("EUR_USD-1.x"));

    // Any other one-folder name is a symbol's own and keeps its cache.
    for (const char* name : {"#ES", "US 30", "DAX&Co", "...", "\xc5\xc2\xd0\xce"}) {
        SCOPED_TRACE(name);
        TChartInf s(1, name, name, 9, 4);
        {
            TChartFrame f(&Env, itM5, nullptr, s);
            f.Candles = M5Bars(10, EncodeDateTime(2024, 3, 6, 12, 0, 0));
        }
        TChartFrame g(&Env, itM5, nullptr, s);
        EXPECT_EQ(g.Candles.size(), 10u);
    }
}

TEST_F(FrameTest, CandleFileGoldenBytes)
{
    // Last index, saved-at time, then time, open, high, low, close and volume of every bar; the live
    // last bar is written at its period start.
    Clock.NowValue = EncodeDateTime(2024, 3, 6, 12, 30, 15);
    TCandles series(2);
    series[0] = {12345, 12400, 12300, 12350, 17, TCandleTime(EncodeDate(2024, 3, 4))};
    series[1] = {12350, 12500, -5, 12480, 0, TCandleTime(EncodeDateTime(2024, 3, 5, 13, 0, 0))};
    TIntervType period = itD1;
    TChartSaver saver(&series, &period, &Symbol, &Env);
    ASSERT_TRUE(saver.Save());
    QByteArray written, golden;
    ASSERT_TRUE(ReadFileWhole(CandleFile("EURUSD", "D1"), written));
    ASSERT_TRUE(ReadFileWhole(QStringLiteral(TL_FIXTURES_DIR "/charts/candles-D1.dat"), golden));
    EXPECT_EQ(written.toHex(' '), golden.toHex(' '));

    series.clear();
    ASSERT_TRUE(saver.Load());
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[1].Time, TCandleTime(EncodeDate(2024, 3, 5)));
    EXPECT_EQ(series[1].Low, -5);
    EXPECT_EQ(series[0].Volume, 17);
}

TEST_F(FrameTest, LastIndexOfAnyValueReadsTheBarsThatFollow)
{
    // The last index only sizes the series; a corrupt one must neither throw nor overflow.
    for (qint64 last : {std::numeric_limits<qint64>::max(), qint64(1) << 40, qint64(0)}) {
        SCOPED_TRACE(last);
        TIPString body;
        body.AddInt(last);
        body.AddDateTime(EncodeDate(2024, 3, 6));
        for (int i = 0; i < 2; ++i) {
            body.AddDateTime(EncodeDate(2024, 3, 4 + i));
            for (int k = 0; k < 4; ++k)
                body.AddCurr(12000 + i);
            body.AddInt(i);
        }
        ASSERT_TRUE(EnsureFolder(Home.File("Data/EURUSD")));
        ASSERT_TRUE(WriteFileWhole(CandleFile("EURUSD", "D1"), body.Body()));
        TCandles series;
        TIntervType period = itD1;
        TChartSaver saver(&series, &period, &Symbol, &Env);
        EXPECT_TRUE(saver.Load());
        ASSERT_EQ(series.size(), 2u);
        EXPECT_EQ(series[1].Close, 12001);
        EXPECT_EQ(series[1].Time, TCandleTime(EncodeDate(2024, 3, 5)));
    }
}
