// The wire's hot paths: cutting frames out of a stream of quote messages that arrives split at random
// points, and handing a quote batch through the dispatcher's table.
#include "connection/FrameCoder.h"
#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"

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

void DispatchQuoteBatch(benchmark::State& state)
{
    TMsgDispatcher dispatcher;
    dispatcher.Register(MsgQuoteBatch, [](unsigned char, TIPString& m) { benchmark::DoNotOptimize(m.Position()); });
    TIPString batch = QuoteBatch(static_cast<int>(state.range(0)), 0);
    batch.ReadByte();
    const unsigned char code = batch.ReadByte();
    qint64 messages = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dispatcher.Dispatch(code, batch));
        ++messages;
    }
    state.counters["messages/s"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}
BENCHMARK(DispatchQuoteBatch)->Arg(1)->Arg(20);

} // namespace

BENCHMARK_MAIN();
