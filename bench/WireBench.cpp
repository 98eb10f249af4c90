// The wire's hot paths: cutting frames out of a stream of quote messages that arrives split at random
// points, and handing a quote batch through the dispatcher's table.
#include "connection/FrameCoder.h"
#include "connection/MsgCodes.h"

#include <QList>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

// A message 16 as the server sends it: sequence, code, server time, items of market, symbol and prices.
TIPString QuoteBatch(int items, unsigned char sequence)
{
    TIPString m;
    m.AddByte(sequence);
    m.AddByte(MsgQuoteBatch);
    m.AddDateTime(45292.5);
    for (int i = 0; i < items; ++i) {
        m.AddByte(static_cast<unsigned char>(i % 6));
        m.AddByte(static_cast<unsigned char>(i));
        m.AddCurr(1'2345 + i);
        m.AddCurr(1'2347 + i);
        m.AddCurr(1'2346 + i);
        m.AddInt(1000 + i);
    }
    return m;
}

void FrameCut(benchmark::State& state)
{
    const int frames = 1000;
    TFrameCoder coder;
    AnsiString stream;
    for (int i = 0; i < frames; ++i)
        stream += coder.Encode(QuoteBatch(1 + i % 8, static_cast<unsigned char>(i % 255)).AsString());
    // Reads of 1 to 1500 bytes, as a socket hands them over.
    QRandomGenerator random(42);
    QList<AnsiString> reads;
    for (int at = 0; at < stream.size();) {
        const int n = 1 + static_cast<int>(random.bounded(1500));
        reads.append(stream.mid(at, n));
        at += n;
    }
    qint64 cut = 0;
    for (auto _ : state) {
        AnsiString pending;
        for (const AnsiString& read : reads) {
            AnsiString data = read;
            coder.DecodeAll(data, pending, [&](TIPString& frame) {
                ++cut;
                benchmark::DoNotOptimize(frame.Length());
            });
        }
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(cut), benchmark::Counter::kIsRate);
}
BENCHMARK(FrameCut);

class TNullHandlers : public TMsgHandlers
{
public:
    bool IsOnline() const override { return true; }
    void AddSysLog(const AnsiString&) override {}
#define TL_NOTHING(Name) \
    void Name(unsigned char, TIPString& m) override { benchmark::DoNotOptimize(m.Position()); }
    TL_NOTHING(HandleLoginAccepted) TL_NOTHING(HandleLoginRefused) TL_NOTHING(HandleServerClose)
    TL_NOTHING(HandleSessionReady) TL_NOTHING(HandleWebPageUrl) TL_NOTHING(HandlePing)
    TL_NOTHING(HandleChartCandles) TL_NOTHING(HandleUnusedText) TL_NOTHING(HandleAlarmContacts)
    TL_NOTHING(HandleReportTexts) TL_NOTHING(HandleHelpUrl) TL_NOTHING(HandleQuoteBatch)
    TL_NOTHING(HandlePriceBatch) TL_NOTHING(HandleSymbolTables) TL_NOTHING(HandleOptionSymbols)
    TL_NOTHING(HandleServerDate) TL_NOTHING(HandleHistory) TL_NOTHING(HandleServerClock)
    TL_NOTHING(HandleServerHourOffset) TL_NOTHING(HandleChatEcho) TL_NOTHING(HandleAdminChat)
    TL_NOTHING(HandlePushPart) TL_NOTHING(HandleReplyPart) TL_NOTHING(HandleSyncOrders)
    TL_NOTHING(HandleActiveOrders) TL_NOTHING(HandleOrderStatistic) TL_NOTHING(HandleSessionFlags)
    TL_NOTHING(HandleSyncPositions) TL_NOTHING(HandleTradeReport) TL_NOTHING(HandleLockMode)
    TL_NOTHING(HandleTrades) TL_NOTHING(HandleNewsHeadlines) TL_NOTHING(HandleNewsBody)
    TL_NOTHING(HandleNewsSections) TL_NOTHING(HandleHolidays) TL_NOTHING(HandleLinkTree)
    TL_NOTHING(HandleWebHost) TL_NOTHING(HandleAccountOps) TL_NOTHING(HandleSyncAlarms)
    TL_NOTHING(HandleOptionTable) TL_NOTHING(HandleOptionCounts) TL_NOTHING(HandlePointValues)
    TL_NOTHING(HandleOptionFlags) TL_NOTHING(HandleTraderLogins) TL_NOTHING(HandleTraderRoomHistory)
    TL_NOTHING(HandleTraderPrivateHistory) TL_NOTHING(HandleTraderIdentity) TL_NOTHING(HandleTraderMessage)
    TL_NOTHING(HandleTraderProfile) TL_NOTHING(HandleAltMarketCaptions)
#undef TL_NOTHING
};

void DispatchQuoteBatch(benchmark::State& state)
{
    TNullHandlers handlers;
    TIPString batch = QuoteBatch(static_cast<int>(state.range(0)), 0);
    batch.ReadByte();
    const unsigned char code = batch.ReadByte();
    qint64 messages = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DispatchMessage(handlers, code, batch));
        ++messages;
    }
    state.counters["messages/s"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}
BENCHMARK(DispatchQuoteBatch)->Arg(1)->Arg(20);

} // namespace

BENCHMARK_MAIN();
