#include "charts/HistoryManager.h"

#include "charts/ChartDataDecoder.h"
#include "charts/ChartFrame.h"
#include "connection/MsgCodes.h"
#include "market/QuoteManager.h"
#include "platform/CandleTime.h"
#include "platform/Clock.h"
#include "platform/FileUtil.h"
#include "platform/Helpers.h"
#include "texts/LanManager.h"
#include "platform/Codepage.h"

#include <QFile>
#include <algorithm>

THistoryManager* HistoryManager = nullptr;

namespace {

constexpr TDateTime Minute = 1.0 / 1440;

// "12 345": the byte counts of the log.
AnsiString GroupThousands(qint64 value)
{
    AnsiString digits = AnsiString::number(value < 0 ? -value : value);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, ' ');
    return value < 0 ? "-" + digits : digits;
}

} // namespace

THistoryManager::THistoryManager(TQuoteManager* quoteManager, TMsgReceiver* msgReceiver, THistoryEnv env)
    : QuoteManager(quoteManager), MsgReceiver(msgReceiver), FEnv(std::move(env))
{
    // The download reads and writes candle files whatever the connection: the files are its job.
    FEnv.Chart.Online = nullptr;
    FProgress.Object = this;
    FProgress.Function = QByteArrayLiteral("history download");
    FProgress.Call = [this](int done, int total) { OnRequestProgress(done, total); };
    FAnswerCheck.setSingleShot(true);
    FAnswerCheck.setInterval(0);
    QObject::connect(&FAnswerCheck, &QTimer::timeout, [this] { CheckAnswered(); });
    LoadSubscription();
}

THistoryManager::~THistoryManager()
{
    if (MsgReceiver)
        MsgReceiver->RemoveCallback(FProgress);
}

QString THistoryManager::SubscriptionPath() const
{
    return FEnv.Chart.Home + QStringLiteral("/hister.dat");
}

void THistoryManager::LoadSubscription()
{
    LastIndex = -1;
    QByteArray bytes;
    ReadFileWhole(SubscriptionPath(), bytes);
    // A zero byte ends the body; no writer makes one.
    const bool zero = bytes.contains('\0');
    TIPString body(bytes);
    if (body.IsEmpty()) {
        UseM1 = UseM5 = UseD1 = true;
        if (zero)
            ReportDamagedFile(SubscriptionPath(), 0);
        return;
    }
    const bool m1 = body.ReadByte() != 0;
    const bool m5 = body.ReadByte() != 0;
    const bool d1 = body.ReadByte() != 0;
    if (body.ReadFailed()) {
        UseM1 = UseM5 = UseD1 = true;
        ReportDamagedFile(SubscriptionPath(), 0);
        return;
    }
    UseM1 = m1;
    UseM5 = m5;
    UseD1 = d1;
    // Entries past the hundredth (never written here) are left unread.
    while (!body.IsEmpty() && LastIndex < MaxSymbols - 1) {
        const unsigned char market = body.ReadByte();
        AnsiString symbol;
        try {
            symbol = body.ReadString();
        } catch (const EIPStringError&) {
        }
        // An entry cut short or damaged ends the list: no row, and no request, for a symbol without a name.
        if (body.ReadFailed() || symbol.isEmpty()) {
            ReportDamagedFile(SubscriptionPath(), LastIndex + 1);
            break;
        }
        Symbs[++LastIndex].Market = market;
        Symbs[LastIndex].Symbol = symbol;
        Symbs[LastIndex].Ready = {};
    }
    // The entries after a zero byte were not read.
    if (zero && body.IsEmpty())
        ReportDamagedFile(SubscriptionPath(), LastIndex + 1);
}

bool THistoryManager::SaveSubscription()
{
    TIPString body;
    body.AddByte(UseM1 ? 1 : 0);
    body.AddByte(UseM5 ? 1 : 0);
    body.AddByte(UseD1 ? 1 : 0);
    for (int i = 0; i <= LastIndex; ++i) {
        body.AddByte(Symbs[i].Market);
        body.AddString(Symbs[i].Symbol);
    }
    return body.SaveToFile(SubscriptionPath());
}

bool THistoryManager::IsSubscribed(unsigned char market, const AnsiString& symbol) const
{
    for (int i = 0; i <= LastIndex; ++i)
        if (Symbs[i].Market == market && Symbs[i].Symbol == symbol)
            return true;
    return false;
}

void THistoryManager::Clear()
{
    LastIndex = -1;
}

void THistoryManager::Add(unsigned char market, const AnsiString& symbol)
{
    if (LastIndex >= MaxSymbols - 1)
        return;
    TSymb& entry = Symbs[++LastIndex];
    entry.Market = market;
    entry.Symbol = symbol;
    entry.Ready = {};
}

AnsiString THistoryManager::MarketPrefix(unsigned char market)
{
    static const char* const prefixes[] = {"CMP_", "FX_", "CFD_", "FUT_", "INF_"};
    return market < 5 ? AnsiString(prefixes[market]) : AnsiString();
}

int THistoryManager::PeriodSlot(TIntervType period)
{
    switch (period) {
    case itM5:
        return 1;
    case itD1:
        return 2;
    default:
        return 0;
    }
}

TIntervType THistoryManager::PeriodOfSlot(int periodIndex)
{
    return periodIndex == 1 ? itM5 : periodIndex == 2 ? itD1 : itM1;
}

int THistoryManager::ExportPeriodCode(int periodIndex)
{
    return periodIndex == 1 ? 0xC92005 : periodIndex == 2 ? 0xC94001 : 0xC92001;
}

bool THistoryManager::UseOf(int periodIndex) const
{
    return periodIndex == 0 ? UseM1 : periodIndex == 1 ? UseM5 : periodIndex == 2 && UseD1;
}

TDateTime THistoryManager::Now() const
{
    return FEnv.Chart.Clock ? FEnv.Chart.Clock->Now() : AppClock().Now();
}

bool THistoryManager::IsFileFresh(TIntervType period, TDateTime savedAt) const
{
    if (!FEnv.ServerTime || FEnv.ServerTime() == 0)
        return false;
    // The file carries the local time it was written at: its age is read on the same clock.
    const TDateTime age = Now() - savedAt;
    // A thousandth of a second of slack: the limits are inclusive, and date-time doubles are not exact.
    constexpr TDateTime slack = 1.0 / 86400000;
    switch (period) {
    case itM1:
        return age <= 10 * Minute + slack;
    case itM5:
        return age <= 30 * Minute + slack;
    case itD1:
        return age <= 2.0 + slack;
    default:
        return false;
    }
}

bool THistoryManager::PairInfo(unsigned char market, const AnsiString& symbol, TChartInf& info) const
{
    // A symbol the tables do not list has no file name of its own (the tables answer "0" for all of them).
    if (!QuoteManager || FEnv.Chart.Home.isEmpty() || !QuoteManager->IsSymbol(market, symbol))
        return false;
    const AnsiString fileName = QuoteManager->GetFileName(market, symbol);
    if (!TChartSaver::IsPlainFileName(fileName))
        return false;
    info = TChartInf(static_cast<char>(market), symbol, fileName, 0,
                     static_cast<char>(QuoteManager->GetDigits(market, symbol)));
    return true;
}

QString THistoryManager::CandleFilePath(unsigned char market, const AnsiString& symbol, int periodIndex) const
{
    TChartInf info;
    if (!PairInfo(market, symbol, info))
        return QString();
    TCandles none;
    TIntervType period = PeriodOfSlot(periodIndex);
    return TChartSaver(&none, &period, &info, &FEnv.Chart).FilePath();
}

bool THistoryManager::ReadFileHead(const QString& path, TDateTime& savedAt) const
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    // Unbuffered: the head is a few bytes, and every pair's file is read at each activation.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // The head is a packed Int and a six-byte date-time: never more than this.
    TIPString head(file.read(32));
    if (head.IsEmpty())
        return false;
    head.ReadInt();
    return head.Length() >= 6 && head.ReadDateTimeChecked(savedAt);
}

bool THistoryManager::LoadCandles(const TPending& pair, TCandles& bars) const
{
    TChartInf info;
    if (!PairInfo(pair.Market, pair.Symbol, info))
        return false;
    TIntervType period = PeriodOfSlot(pair.PeriodIndex);
    TChartSaver reader(&bars, &period, &info, &FEnv.Chart);
    return reader.Load() && !bars.empty();
}

void THistoryManager::ReadSavedAt(TSymb& entry, int period) const
{
    TDateTime savedAt = 0;
    entry.SavedAt[period] = ReadFileHead(CandleFilePath(entry.Market, entry.Symbol, period), savedAt) ? savedAt : 0;
}

void THistoryManager::JudgeReady()
{
    for (int p = 0; p < PeriodCount; ++p)
        for (int i = 0; i <= LastIndex; ++i) {
            TSymb& entry = Symbs[i];
            entry.Ready[p] = entry.SavedAt[p] != 0 && IsFileFresh(PeriodOfSlot(p), entry.SavedAt[p]);
        }
}

void THistoryManager::CheckReady()
{
    for (int p = 0; p < PeriodCount; ++p)
        for (int i = 0; i <= LastIndex; ++i)
            ReadSavedAt(Symbs[i], p);
    JudgeReady();
}

int THistoryManager::ComputeSymbLimit() const
{
    const bool full = FEnv.HistoryService && FEnv.HistoryService();
    return full ? LastIndex : std::min(MiniSymbolLimit, LastIndex);
}

void THistoryManager::Log(const AnsiString& text) const
{
    if (FEnv.WindowLog)
        FEnv.WindowLog(text);
}

AnsiString THistoryManager::TimeText() const
{
    return TimeToText(1, Now(), 0);
}

void THistoryManager::NotifyChain() const
{
    if (FEnv.ChainChanged)
        FEnv.ChainChanged();
}

bool THistoryManager::IsRunning() const
{
    if (!FRunning || !MsgReceiver)
        return false;
    for (int i = 0; i <= MsgReceiver->QueueLastIndex(); ++i)
        if (MsgReceiver->Slot(i).Progress.SameAs(FProgress))
            return true;
    return false;
}

bool THistoryManager::StartUpdate(int candleCount)
{
    // One chain at a time: a second start would have two chains advanced by the same replies.
    if (IsRunning())
        return false;
    FRunning = false;
    FRefused = false;
    CandleCount = candleCount;
    UpdateSymb = 0;
    UpdatePeriod = 0;
    SymbLimit = ComputeSymbLimit();
    const bool sent = RequestNext();
    NotifyChain();
    return sent;
}

bool THistoryManager::RequestNext()
{
    for (; UpdatePeriod < PeriodCount; ++UpdatePeriod, UpdateSymb = 0) {
        if (!UseOf(UpdatePeriod) || UpdateSymb > SymbLimit)
            continue;
        const TSymb& entry = Symbs[UpdateSymb++];
        TDateTime from = 0;
        if (!Reload) {
            // The last stored bar, in the server's own time like every bar: the reply starts with it
            // again, so that it connects to the file and finishes that bar.
            TPending pair {entry.Market, entry.Symbol, UpdatePeriod, 0};
            TCandles stored;
            if (LoadCandles(pair, stored))
                from = stored.back().Time.GetDateTime();
        }
        return SendRequest(entry, UpdatePeriod, from);
    }
    FRunning = false;
    return false;
}

bool THistoryManager::SendRequest(const TSymb& entry, int periodIndex, TDateTime from)
{
    const AnsiString period = PeriodCode(PeriodOfSlot(periodIndex));
    TIPString body;
    body.AddByte(MsgDailyHistory);
    body.AddString(FEnv.UserName ? FEnv.UserName() : AnsiString());
    body.AddByte(entry.Market);
    body.AddString(entry.Symbol);
    body.AddString(QuoteManager ? QuoteManager->GetFileName(entry.Market, entry.Symbol) : AnsiString());
    body.AddString(period);
    body.AddInt(0);
    body.AddInt(CandleCount);
    body.AddDateTime(from);
    FPending = TPending {entry.Market, entry.Symbol, periodIndex, from};
    FRunning = true;
    ++FRequestSerial;
    if (MsgReceiver)
        MsgReceiver->AddRequest(MsgRequest, FProgress, body);
    Log(TimeText() + ": Request symbol \"" + entry.Symbol + "_" + period + "\"");
    if (!IsRunning()) {
        // The queue was full: the chain cannot go on.
        FRunning = false;
        FRefused = true;
        Log(TimeText() + ": " + QtToAnsi(SlotText(1057, "Request not queued, update stopped")));
        return false;
    }
    return true;
}

void THistoryManager::OnRequestProgress(int done, int total)
{
    if (!FRunning)
        return;
    if (done != -1 || total != -1) {
        // A part of the reply: once its messages are dispatched, the chain has gone on unless none of them
        // was the pair's.
        FAnsweredSerial = FRequestSerial;
        FAnswerCheck.start();
        return;
    }
    EndChain(TimeText() + ": "
             + QtToAnsi(SlotText(1058, "No reply for \"%1\", update stopped")
                            .arg(AnsiToQt(FPending.Symbol + "_" + PeriodCode(PeriodOfSlot(FPending.PeriodIndex))))));
}

AnsiString THistoryManager::NoBarsLine() const
{
    return QtToAnsi(SlotText(1068, "History of \"%1\": the server sent no bars")
                        .arg(AnsiToQt(FPending.Symbol + "_" + PeriodCode(PeriodOfSlot(FPending.PeriodIndex)))));
}

void THistoryManager::CheckAnswered()
{
    // Still waiting for further parts, or a reply 28 already took the chain on (or ended it).
    if (!FRunning || FAnsweredSerial != FRequestSerial || IsRunning())
        return;
    // Nothing to store: the pair's file stays as it was, and the download goes on with the next pair.
    FEnv.Chart.WriteLog(NoBarsLine());
    Log(TimeText() + ": " + NoBarsLine());
    if (!RequestNext() && !FRefused)
        EndChain(FinishLine());
    else
        NotifyChain();
}

void THistoryManager::ConnectionEnded()
{
    OnRequestProgress(-1, -1);
}

void THistoryManager::EndChain(const AnsiString& line)
{
    FRunning = false;
    Log(line);
    NotifyChain();
}

bool THistoryManager::OnHistoryData(TIPString& body)
{
    const unsigned char market = body.ReadByte();
    const AnsiString symbol = body.ReadString();
    const AnsiString periodText = body.ReadString();
    const AnsiString expectedPeriod = PeriodCode(PeriodOfSlot(FPending.PeriodIndex));
    // Only the reply the chain waits for is written: any other would pick the file it lands in.
    if (!FRunning || market != FPending.Market || symbol != FPending.Symbol || periodText != expectedPeriod) {
        FEnv.Chart.WriteLog(QtToAnsi(SlotText(1049, "History reply for \"%1\" not requested: dropped")
                                               .arg(AnsiToQt(symbol + "_" + periodText))));
        if (!FRunning || IsRunning())
            return false;
        // It took the place of the chain's request in the queue, so no answer of ours is coming: the chain
        // ends here instead of waiting for ever with Load and Refresh locked.
        EndChain(TimeText() + ": "
                 + QtToAnsi(SlotText(1059, "History reply for \"%1\" not requested, update stopped").arg(AnsiToQt(symbol))));
        return true;
    }
    const TPending pair = FPending;
    const int bytes = body.Length();
    TCandles bars;
    TChartInf info;
    const bool listed = PairInfo(market, symbol, info);
    if (listed) {
        TChartDataDecoder decoder(FEnv.Chart.Breaks, [this](const AnsiString& line) { FEnv.Chart.WriteLog(line); });
        decoder.Decode(PeriodOfSlot(pair.PeriodIndex), body, bars, info);
    }
    AnsiString note;
    if (!listed) {
        note = " not stored: the symbol has no candle file";
    } else if (!bars.empty()) {
        TCandles stored;
        if (pair.From != 0 && LoadCandles(pair, stored) && !MergeCandles(stored, bars)) {
            // The file does not reach the reply: it is stale, and the whole history is asked for again.
            Log(TimeText() + ": "
                + QtToAnsi(SlotText(1060, "Update symbol \"%1\" does not connect to the stored bars").arg(AnsiToQt(symbol))));
            TSymb again;
            again.Market = pair.Market;
            again.Symbol = pair.Symbol;
            SendRequest(again, pair.PeriodIndex, 0);
            NotifyChain();
            return true;
        }
        if (pair.From == 0 || stored.empty())
            stored = bars;
        TIntervType period = PeriodOfSlot(pair.PeriodIndex);
        TChartEnv env = FEnv.Chart;
        env.Log = [this](const AnsiString& line) {
            FEnv.Chart.WriteLog(line);
            Log(TimeText() + ": " + line);
        };
        // A folder that cannot be made is logged by the saver; the chain goes on with the next pair.
        TChartSaver(&stored, &period, &info, &env).Save();
    }
    Log(TimeText() + ": Update symbol \"" + symbol + "\"   (" + GroupThousands(bytes) + "b, " +
        AnsiString::number(static_cast<qsizetype>(bars.size())) + " candles)" + note);
    if (bars.empty())
        FEnv.Chart.WriteLog(NoBarsLine());
    // Only this pair's file changed: the other files are not read again for every reply of a long chain,
    // but every pair's freshness is judged again, as time has passed for all of them.
    for (int i = 0; i <= LastIndex; ++i)
        if (Symbs[i].Market == pair.Market && Symbs[i].Symbol == pair.Symbol)
            ReadSavedAt(Symbs[i], pair.PeriodIndex);
    JudgeReady();
    // A chain stopped by a full queue has said so; it did not finish.
    if (!RequestNext() && !FRefused)
        EndChain(FinishLine());
    else
        NotifyChain();
    return true;
}

bool THistoryManager::FirstExport(QString& path, unsigned char& market, int& periodCode, AnsiString& exportName,
                                  AnsiString& symbol)
{
    ExportSymb = 0;
    ExportPeriod = 0;
    SymbLimit = ComputeSymbLimit();
    return NextExport(path, market, periodCode, exportName, symbol);
}

bool THistoryManager::NextExport(QString& path, unsigned char& market, int& periodCode, AnsiString& exportName,
                                 AnsiString& symbol)
{
    path.clear();
    for (; ExportPeriod < PeriodCount; ++ExportPeriod, ExportSymb = 0) {
        if (!UseOf(ExportPeriod) || ExportSymb > SymbLimit)
            continue;
        const TSymb& entry = Symbs[ExportSymb++];
        path = CandleFilePath(entry.Market, entry.Symbol, ExportPeriod);
        market = entry.Market;
        symbol = entry.Symbol;
        exportName = entry.Symbol + "_" + PeriodCode(PeriodOfSlot(ExportPeriod));
        periodCode = ExportPeriodCode(ExportPeriod);
        return false;
    }
    exportName.clear();
    return true;
}
