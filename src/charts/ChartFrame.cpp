/*
 * Keeps one symbol's bar series for one period. TChartSaver reads and writes the series in a file
 * under the home folder: a head (last index and saved-at time), then time, four prices and volume
 * for each bar. TChartFrame joins the saver with the live-bar builder over its own Candles, Period
 * and Info. A frame loads its file at construction, waits for history when online, takes history
 * blocks through MergeHistory, and saves on destruction unless it is waiting or empty.
 */
#include "charts/ChartFrame.h"

#include "charts/ChartFields.h"
#include "platform/Clock.h"
#include "platform/FileUtil.h"
#include "texts/LanManager.h"
#include "platform/Codepage.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>

namespace {

std::uint64_t NextHandle()
{
    static std::uint64_t counter = 0;
    return ++counter;
}

// A block this long replaces a cache it does not connect to; a shorter one means the cache is stale.
constexpr std::size_t FullHistoryBars = 800;

} // namespace

TChartSaver::TChartSaver(TCandles* series, TIntervType* period, TChartInf* symbol, const TChartEnv* env)
    : FSeries(series), FPeriod(period), FSymbol(symbol), FEnv(env)
{
}

bool TChartSaver::IsPlainFileName(const AnsiString& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        // Bytes from 0x80 up pass, so codepage characters in names are kept.
        const auto c = static_cast<unsigned char>(ch);
        return c >= 0x20 && c != 0x7F && c != '/' && c != '\\' && c != ':';
    });
}

QString TChartSaver::FilePath() const
{
    const AnsiString code = PeriodCode(*FPeriod);
    // The path is empty when the name is refused, the period has no code or the home folder is
    // unset; file name EURUSD gives Home/Data/EURUSD/<period code>.dat.
    if (!IsPlainFileName(FSymbol->FileName) || code.isEmpty() || FEnv->Home.isEmpty())
        return QString();
    return QDir(FEnv->Home).filePath(QStringLiteral("Data/") + QString::fromLatin1(FSymbol->FileName) + QLatin1Char('/')
                                     + QString::fromLatin1(code) + QStringLiteral(".dat"));
}

bool TChartSaver::Load()
{
    if (FEnv->Home.isEmpty())
        return false;
    const QString path = FilePath();
    if (path.isEmpty()) {
        FEnv->WriteLog(QtToAnsi(SlotText(1054, "Candle file of %1 not read: file name \"%2\" refused")
                                    .arg(AnsiToQt(FSymbol->Symbol), AnsiToQt(FSymbol->FileName))));
        return false;
    }
    QByteArray bytes;
    if (!ReadFileWhole(path, bytes))
        return false;
    TIPString body(bytes);
    // Online, the file's bars are not used: the series is left for the server's history.
    if (body.IsEmpty() || FEnv->IsOnline())
        return false;
    TFieldReader r(body);
    bool whole = true;
    try {
        const qint64 last = r.Int();
        // Save writes the size minus one, so an empty series is stored as -1 and loads as nothing.
        if (last < 0 && !body.ReadFailed())
            return false;
        r.Time(); // saved at
        // The series is cleared only after the head was read; if the head throws, the old bars
        // stay and Load still returns true.
        FSeries->clear();
        if (body.ReadFailed())
            throw TBadReply {"head damaged"};
        // The last index only sizes the series; a corrupt one must not overflow or ask for the impossible.
        const qint64 room = body.Length() / 16 + 1;
        FSeries->reserve(static_cast<std::size_t>(last < room ? last + 1 : room));
        while (!r.AtEnd()) {
            TCandle c;
            c.Time = r.Time();
            c.Open = r.Curr();
            c.High = r.Curr();
            c.Low = r.Curr();
            c.Close = r.Curr();
            c.Volume = static_cast<std::int32_t>(r.Int());
            // A number or a date not as written: the bytes from here on are no bars.
            if (body.ReadFailed() || !c.Time.HasDate())
                throw TBadReply {"bar damaged"};
            FSeries->push_back(c);
        }
    } catch (const TBadReply&) {
        // A cut or damaged file keeps the bars read before the damage.
        whole = false;
    } catch (const EIPStringError&) {
        whole = false;
    }
    // Bars after a zero byte (which no writer makes) were not read.
    if (!whole || bytes.contains('\0'))
        ReportDamagedFile(path, static_cast<int>(FSeries->size()));
    KeepGrowthRoom(*FSeries);
    return true;
}

bool TChartSaver::Save()
{
    if (FEnv->Home.isEmpty())
        return false;
    const QString path = FilePath();
    if (path.isEmpty()) {
        FEnv->WriteLog(QtToAnsi(SlotText(1055, "Candle file of %1 not written: file name \"%2\" refused")
                                    .arg(AnsiToQt(FSymbol->Symbol), AnsiToQt(FSymbol->FileName))));
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!EnsureFolder(folder)) {
        FEnv->WriteLog(QtToAnsi(SlotText(975, "Cannot create %1").arg(folder)));
        return false;
    }
    // The truncation changes the series in memory, not only the file.
    if (!FSeries->empty())
        FSeries->back().Time.TruncToPeriod(*FPeriod);
    TIPString body;
    // The head holds the last index, or -1 for an empty series, matching Load.
    body.AddInt(static_cast<qint64>(FSeries->size()) - 1);
    body.AddDateTime(FEnv->Clock ? FEnv->Clock->Now() : AppClock().Now());
    for (const TCandle& c : *FSeries) {
        body.AddDateTime(c.Time.GetDateTime());
        body.AddCurr(c.Open);
        body.AddCurr(c.High);
        body.AddCurr(c.Low);
        body.AddCurr(c.Close);
        body.AddInt(c.Volume);
    }
    if (!WriteFileWhole(path, body.Body())) {
        FEnv->WriteLog(QtToAnsi(SlotText(1022, "Cannot write %1").arg(path)));
        return false;
    }
    return true;
}

// The bases receive the addresses of members that are built after them; they only store these, and
// Load in the body first uses them once the members exist.
TChartFrame::TChartFrame(const TChartEnv* env, TIntervType period, TUpdateQueue* updates, const TChartInf& symbol)
    : TChartSaver(&Candles, &Period, &Info, env),
      TChartTicker(env->Breaks, period, updates, &Candles, &Info, NextHandle()), Period(period), Info(symbol),
      FExt(std::make_unique<TExtChartInf>())
{
    Info.Ext = FExt.get();
    // Breaks are loaded before the file, and Waiting is set last: the frame waits only when its
    // market's chart service is granted, it is online and the symbol is served.
    LoadBreaks();
    Load();
    FExt->Waiting = env->IsChartMarketAllowed(Info.Market) && env->IsOnline() && !env->IsUnserved(Info.Market, Info.Symbol);
}

TChartFrame::~TChartFrame()
{
    if (FExt->Waiting || Candles.empty())
        return;
    // A destructor must not throw, so failures are logged when they carry a message and ignored
    // otherwise.
    try {
        Save();
    } catch (const std::exception& e) {
        FEnv->WriteLog(QtToAnsi(SlotText(1056, "Candle file not written: %1").arg(QString::fromLocal8Bit(e.what()))));
    } catch (...) {
    }
}

bool MergeCandles(TCandles& cache, const TCandles& block)
{
    if (block.empty())
        return true;
    const TCandleTime& first = block.front().Time;
    std::size_t found = cache.size();
    // Searching from the end finds the latest cached bar with the block's first time.
    for (std::size_t i = cache.size(); i-- > 0;)
        if (cache[i].Time == first) {
            found = i;
            break;
        }
    if (!cache.empty() && found == cache.size() && block.size() < FullHistoryBars)
        return false;
    // Cache times 1..10 and a block of 5 bars starting at 8 give bars 1..7 followed by the block,
    // 12 bars in all.
    if (!cache.empty() && found < cache.size()) {
        cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(found), cache.end());
        cache.insert(cache.end(), block.begin(), block.end());
        return true;
    }
    // An empty cache, or a block of FullHistoryBars or more that does not connect, replaces the
    // cache.
    cache = block;
    return true;
}

bool TChartFrame::MergeHistory(const TCandles& block)
{
    // Any block ends the wait; a block that does not connect starts it again through ClearAndWait.
    FExt->Waiting = false;
    if (!MergeCandles(Candles, block)) {
        ClearAndWait();
        return false;
    }
    KeepGrowthRoom(Candles);
    return true;
}

void TChartFrame::ClearAndWait()
{
    Candles.clear();
    FExt->Waiting = true;
    FExt->LastTime = 0;
}

int TChartFrame::GetCount() const
{
    // While waiting no bars are reported, whatever Candles still holds.
    return FExt->Waiting ? 0 : static_cast<int>(Candles.size());
}
