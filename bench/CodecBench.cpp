// Codec encode and decode: a quote-like message (the hot path of message 16) and a long 1,000-field reply.
// BM_DecodeQuoteRatio reports `ratio_codec`: TIPString decoding a quote message against a minimal
// hand-written decoder of the same bytes.
#include "BenchSupport.h"
#include "connection/IPString.h"

#include "platform/DateTime.h"

#include <benchmark/benchmark.h>

#include <cstdint>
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

// The reference: a plain reader of the same encoding over the raw bytes, with only the bounds checks that
// keep it inside the buffer (no validation of digits or dates).
struct TRawReader
{
    const unsigned char* P;
    const unsigned char* End;

    unsigned char Byte() { return P < End ? static_cast<unsigned char>(*P++ - 1) : 255; }

    Currency Curr()
    {
        if (P >= End)
            return 0;
        const bool negative = *P == 0xFF;
        if (negative && ++P >= End)
            return 0;
        const int pairs = *P++;
        if (pairs > End - P) {
            P = End;
            return 0;
        }
        std::uint64_t whole = 0, frac = 0;
        int fracDigits = -1;
        const auto put = [&](int code) {
            if (code == 10)
                fracDigits = 0;
            else if (fracDigits < 0)
                whole = whole * 10 + code;
            else if (fracDigits < 4) {
                frac = frac * 10 + code;
                ++fracDigits;
            }
        };
        for (int i = 0; i < pairs; ++i) {
            put((P[i] & 0x0F) - 1);
            put(P[i] >> 4);
        }
        P += pairs;
        for (int i = fracDigits < 0 ? 0 : fracDigits; i < 4; ++i)
            frac *= 10;
        const auto value = static_cast<Currency>(whole * CurrencyScale + frac);
        return negative ? -value : value;
    }

    TDateTime DateTime()
    {
        static constexpr int before[2][12] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                              {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
        if (End - P < 6) {
            P = End;
            return 0;
        }
        const unsigned char* b = P;
        P += 6;
        const int year = b[0] < 1 ? 1899 : 1898 + b[0];
        const int month = b[1] - 1;
        if (month < 1 || month > 12)
            return 0;
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        const long long y = year - 1;
        const long long days = y * 365 + y / 4 - y / 100 + y / 400 + before[leap][month - 1] + (b[2] - 1) - 693594;
        return static_cast<TDateTime>(days)
            + ((b[3] - 1) * 3600000.0 + (b[4] - 1) * 60000.0 + (b[5] - 1) * 1000.0) / 86400000.0;
    }
};

// ratio_codec: a handler's decode of a quote message against TRawReader over the same bytes. The dispatcher
// hands a handler the received message itself, so the messages are ready before the timed block.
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
        TIPString& m = messages[next++];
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
        TRawReader r {data, data + bytes.size()};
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
