// Message builders and the main() shared by the benchmark programs.
#pragma once

#include "connection/IPString.h"
#include "platform/DateTime.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

namespace bench {

// One symbol record of a market table (message 15 layout; the CFD market has the description moved up).
inline void AddSymbolRecord(TIPString& m, unsigned char market, const AnsiString& name, unsigned char index,
                            Currency price, TDateTime lastDay)
{
    m.AddString(name);
    m.AddByte(index);
    m.AddInt(4);
    m.AddString(name);
    m.AddByte(1);
    if (market == 2)
        m.AddString("description");
    m.AddDateTime(EncodeTime(0, 15, 0));
    m.AddDateTime(EncodeTime(22, 0, 0));
    for (int k = 0; k < 5; ++k)
        m.AddCurr(price);
    m.AddString(name + ".DBC");
    if (market != 2)
        m.AddString("description");
    m.AddDateTime(lastDay);
    m.AddInt(0);
    m.AddInt(0);
}

// [market][count][records] of `count` symbols named SYM<market>_<i>.
inline void AddTable(TIPString& m, unsigned char market, int count)
{
    m.AddByte(market);
    m.AddByte(static_cast<unsigned char>(count));
    for (int i = 0; i < count; ++i) {
        const AnsiString name = "SYM" + AnsiString::number(market) + "_" + AnsiString::number(i);
        AddSymbolRecord(m, market, name, static_cast<unsigned char>(i), 12000 + i,
                        EncodeDateTime(2026, 12, 11, 22, 0, 0));
    }
}

// One item of a quote batch: bid, ask two above, low two below.
inline void AddQuoteItem(TIPString& m, unsigned char market, unsigned char index, Currency bid)
{
    m.AddByte(market);
    m.AddByte(index);
    m.AddCurr(bid);
    m.AddCurr(bid + 2);
    m.AddCurr(bid - 2);
    m.AddByte(3);
}

// Message 16 without its code: batch time, then `items` items spread over the three markets' tables.
inline TIPString QuoteBatch(int seed, int items, int symbolsPerMarket)
{
    TIPString m;
    m.AddDateTime(EncodeDateTime(2026, 12, 12, 10, 0, seed % 60));
    for (int i = 0; i < items; ++i)
        AddQuoteItem(m, static_cast<unsigned char>(i % 3),
                     static_cast<unsigned char>((i * 7 + seed) % symbolsPerMarket), 12000 + (i * 13 + seed) % 97);
    return m;
}

// The thread's own processor time: other programs on a shared machine do not count against either side.
struct TThreadClock
{
    using duration = std::chrono::nanoseconds;
    static duration now()
    {
        timespec ts {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }
};

// Measures the project's code against a reference in the same run: each benchmark iteration times `rounds`
// calls of each on the thread's processor clock, alternating which goes first, and the counter `name`
// reports project throughput over reference throughput (reference time / project time). Both callables do
// the same amount of work per call.
// `prepare` runs untimed before each timed block of the project's calls.
template <class TPrepare, class TProject, class TReference>
void MeasureRatio(benchmark::State& state, const std::string& name, int rounds, TPrepare&& prepare,
                  TProject&& project, TReference&& reference)
{
    using Clock = TThreadClock;
    Clock::duration projectTime {}, referenceTime {};
    bool projectFirst = true;
    const auto timeRounds = [rounds](auto& fn) {
        const auto start = Clock::now();
        for (int i = 0; i < rounds; ++i)
            fn();
        return Clock::now() - start;
    };
    for (auto _ : state) {
        prepare();
        if (projectFirst) {
            projectTime += timeRounds(project);
            referenceTime += timeRounds(reference);
        } else {
            referenceTime += timeRounds(reference);
            projectTime += timeRounds(project);
        }
        projectFirst = !projectFirst;
    }
    const double p = std::chrono::duration<double>(projectTime).count();
    const double r = std::chrono::duration<double>(referenceTime).count();
    const double calls = static_cast<double>(state.iterations()) * rounds;
    state.counters[name] = p > 0 ? r / p : 0;
    state.counters["project_ns"] = calls > 0 ? p * 1e9 / calls : 0;
    state.counters["reference_ns"] = calls > 0 ? r * 1e9 / calls : 0;
}

template <class TProject, class TReference>
void MeasureRatio(benchmark::State& state, const std::string& name, int rounds, TProject&& project,
                  TReference&& reference)
{
    MeasureRatio(state, name, rounds, [] {}, project, reference);
}

// The body of main() once the program's Qt application object exists.
inline int RunBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
