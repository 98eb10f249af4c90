// Codec encode and decode: a quote-like message (the hot path of message 16) and a long 1,000-field reply.
// BM_DecodeQuoteRatio reports `ratio_codec`: TIPString decoding a quote message against a minimal
// hand-written decoder of the same bytes.
#include "BenchSupport.h"
#include "connection/IPString.h"

#include "platform/DateTime.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr int QuoteFields = 6;
constexpr int LongFields = 1000;

void AddQuote(TIPString& m, int i)
{
    m.AddByte(static_cast<unsigned char>(i % 6));
    m.AddByte(static_cast<unsigned char>(i % 250));
    m.AddCurr(1234500 + i);
    m.AddCurr(1234700 + i);
    m.AddCurr(1234600 + i);
    m.AddDateTime(EncodeDateTime(2024, 3, 5, 14, 30, i % 60));
}

TIPString LongMessage()
{
    TIPString m;
    for (int i = 0; i < LongFields / 4; ++i) {
        m.AddInt(i * 37);
        m.AddCurr(15000 + i);
        m.AddString("EURUSD");
        m.AddByte(static_cast<unsigned char>(i));
    }
    return m;
}

void BM_EncodeQuote(benchmark::State& state)
{
    qint64 bytes = 0;
    int i = 0;
    for (auto _ : state) {
        TIPString m;
        AddQuote(m, i++);
        bytes += m.Length();
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(bytes);
    state.counters["fields"] = benchmark::Counter(double(state.iterations()) * QuoteFields, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeQuote);

void BM_DecodeQuote(benchmark::State& state)
{
    TIPString source;
    AddQuote(source, 7);
    const qint64 size = source.Length();
    for (auto _ : state) {
        TIPString m = source; // handlers receive their own copy
        benchmark::DoNotOptimize(m.ReadByte());
        benchmark::DoNotOptimize(m.ReadByte());
        benchmark::DoNotOptimize(m.ReadCurr());
        benchmark::DoNotOptimize(m.ReadCurr());
        benchmark::DoNotOptimize(m.ReadCurr());
        benchmark::DoNotOptimize(m.ReadDateTime());
    }
    state.SetBytesProcessed(size * state.iterations());
    state.counters["fields"] = benchmark::Counter(double(state.iterations()) * QuoteFields, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeQuote);

// ratio_codec: a handler's decode of a quote message against TRawReader over the same bytes. The messages
// are received before the timed block; inside it each is handed over to the handler's own message as the
// dispatcher does it (TMsgDispatcher::Dispatch of a message it is given), read, and let go.
void BM_DecodeQuoteRatio(benchmark::State& state)
{
    constexpr int Rounds = 1000;
    TIPString source;
    AddQuote(source, 7);
    const AnsiString bytes = source.Body();
    std::vector<TIPString> messages;
    size_t next = 0;
    Currency check = 0;
    const auto prepare = [&] {
        messages.assign(Rounds, source);
        next = 0;
    };
    const auto project = [&] {
        TIPString m(std::move(messages[next++]));
        check += m.ReadByte();
        check += m.ReadByte();
        check += m.ReadCurr();
        check += m.ReadCurr();
        check += m.ReadCurr();
        check += static_cast<Currency>(m.ReadDateTime());
        benchmark::DoNotOptimize(check);
    };
    const auto reference = [&] {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        bench::TRawReader r {data, data + bytes.size()};
        check += r.Byte();
        check += r.Byte();
        check += r.Curr();
        check += r.Curr();
        check += r.Curr();
        check += static_cast<Currency>(r.DateTime());
        benchmark::DoNotOptimize(check);
    };
    bench::MeasureRatio(state, "ratio_codec", Rounds, prepare, project, reference);
}
BENCHMARK(BM_DecodeQuoteRatio);

void BM_EncodeLong(benchmark::State& state)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        TIPString m = LongMessage();
        bytes += m.Length();
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(bytes);
    state.counters["fields"] = benchmark::Counter(double(state.iterations()) * LongFields, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeLong);

void BM_DecodeLong(benchmark::State& state)
{
    const TIPString source = LongMessage();
    const qint64 size = source.Length();
    for (auto _ : state) {
        TIPString m = source;
        while (!m.IsEmpty()) {
            benchmark::DoNotOptimize(m.ReadInt());
            benchmark::DoNotOptimize(m.ReadCurr());
            benchmark::DoNotOptimize(m.ReadString());
            benchmark::DoNotOptimize(m.ReadByte());
        }
    }
    state.SetBytesProcessed(size * state.iterations());
    state.counters["fields"] = benchmark::Counter(double(state.iterations()) * LongFields, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeLong);

} // namespace

BENCHMARK_MAIN();
