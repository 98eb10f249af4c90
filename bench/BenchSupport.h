// Message builders and the main() shared by the benchmark programs.
#pragma once

#include "connection/IPString.h"
#include "platform/DateTime.h"

#include <QtGlobal>
#include <QTcpSocket>

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// How long a benchmark waits for the terminal (a login, a page, the last message read) before it gives up and
// fails with what it saw: a run that takes longer measures a fault, not the work.
constexpr int TerminalWaitMs = 60000;

// What a child program prints first, read from the pipe `fd` within `ms`: a child that has printed nothing by
// then is killed, so that whoever waits for it next does not wait for ever. The bytes read, or -1.
inline ssize_t ReadChild(int fd, pid_t pid, int ms, char* buffer, size_t size)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready {fd, POLLIN, 0};
        const int got = left.count() > 0 ? poll(&ready, 1, static_cast<int>(left.count())) : 0;
        if (got > 0)
            return read(fd, buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        kill(pid, SIGKILL);
        return -1;
    }
}

// Waits for a child program's end within `ms`; one still running then is killed. False when it was killed.
inline bool WaitChild(pid_t pid, int ms, int& status, rusage* usage = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const pid_t ended = wait4(pid, &status, WNOHANG, usage);
        if (ended == pid)
            return true;
        if (ended < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            while (wait4(pid, &status, 0, usage) < 0 && errno == EINTR) {
            }
            return false;
        }
        usleep(2000);
    }
}

// The bytes that have reached a socket and that its reader has not taken: in Qt's buffer and in the system's.
inline qint64 UnreadBytes(const QTcpSocket& socket)
{
    // Unbuffered (as the terminal's link is), Qt's count holds the system's already.
    if (socket.openMode() & QIODevice::Unbuffered)
        return socket.bytesAvailable();
    int queued = 0;
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0 || ioctl(static_cast<int>(descriptor), FIONREAD, &queued) != 0)
        queued = 0;
    return socket.bytesAvailable() + queued;
}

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

// Message 16 without its code: batch time (10:00 and `seed` seconds of a day of December 2026), then `items`
// items spread over the three markets' tables.
inline TIPString QuoteBatch(int seed, int items, int symbolsPerMarket, int day = 12)
{
    TIPString m;
    m.AddDateTime(EncodeDateTime(2026, 12, day, 10, 0, seed % 60));
    for (int i = 0; i < items; ++i)
        AddQuoteItem(m, static_cast<unsigned char>(i % 3),
                     static_cast<unsigned char>((i * 7 + seed) % symbolsPerMarket), 12000 + (i * 13 + seed) % 97);
    return m;
}

// Message 48: `count` positions over the symbols of market 1, of every conversion kind.
inline TIPString PositionsMessage(int count, int symbolsPerMarket)
{
    TIPString m;
    m.AddCurr(100000LL * 10000);
    m.AddInt(1000);
    const TDateTime opened = EncodeDateTime(2026, 12, 10, 12, 0, 0);
    for (int i = 0; i < count; ++i) {
        m.AddInt(1000 + i);
        m.AddInt(1);
        m.AddByte(1);
        m.AddString("SYM1_" + AnsiString::number(i % symbolsPerMarket));
        m.AddInt(4);
        m.AddInt(1 + i % 5);
        m.AddByte(static_cast<unsigned char>(i % 2));
        m.AddByte(1);
        m.AddCurr(11900 + i);
        m.AddCurr(1000LL * 10000);
        m.AddByte(static_cast<unsigned char>(i % 3)); // conversion kinds 0, 1, 2
        m.AddString(i % 2 ? "SYM1_3" : "SYM1_4");
        m.AddByte(static_cast<unsigned char>(i % 2));
        m.AddCurr(100000LL * 10000);
        m.AddCurr(2 * 10000);
        m.AddCurr(5 * 10000);
        m.AddDateTime(opened - (i % 7) - (i % 24) / 24.0);
    }
    return m;
}

// The reference of the decoding ratios: a plain reader of the same encoding over the raw bytes, with only
// the bounds checks that keep it inside the buffer (no validation of digits or dates).
struct TRawReader
{
    const unsigned char* P;
    const unsigned char* End;

    bool AtEnd() const { return P >= End; }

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

// MeasureRatio against the faster of two references, each timed as the project is: the hand-written reader
// and the project's own codec, so that neither a slow reader nor a slow codec flatters the ratio.
template <class TPrepare, class TProject, class TReferenceA, class TReferenceB>
void MeasureRatioFaster(benchmark::State& state, const std::string& name, int rounds, TPrepare&& prepare,
                        TProject&& project, TReferenceA&& referenceA, TReferenceB&& referenceB)
{
    using Clock = TThreadClock;
    Clock::duration times[3] {};
    int turn = 0;
    const auto timeRounds = [rounds](auto& fn) {
        const auto start = Clock::now();
        for (int i = 0; i < rounds; ++i)
            fn();
        return Clock::now() - start;
    };
    for (auto _ : state) {
        prepare();
        // Each goes first in turn.
        for (int k = 0; k < 3; ++k) {
            const int which = (turn + k) % 3;
            times[which] += which == 0 ? timeRounds(project) : which == 1 ? timeRounds(referenceA) : timeRounds(referenceB);
        }
        turn = (turn + 1) % 3;
    }
    const double calls = static_cast<double>(state.iterations()) * rounds;
    const double p = std::chrono::duration<double>(times[0]).count();
    const double a = std::chrono::duration<double>(times[1]).count();
    const double b = std::chrono::duration<double>(times[2]).count();
    const double r = std::min(a, b);
    state.counters[name] = p > 0 ? r / p : 0;
    state.counters["project_ns"] = calls > 0 ? p * 1e9 / calls : 0;
    state.counters["reference_ns"] = calls > 0 ? r * 1e9 / calls : 0;
    state.counters["reader_ns"] = calls > 0 ? a * 1e9 / calls : 0;
    state.counters["codec_ns"] = calls > 0 ? b * 1e9 / calls : 0;
}

// The body of main() once the program's Qt application object exists.
// The test command runs every benchmark program once, briefly (TL_BENCH_BRIEF set): each benchmark runs one
// iteration, so that its checks run and its goals of time are not judged.
inline bool Brief()
{
    static const bool brief = !qEnvironmentVariableIsEmpty("TL_BENCH_BRIEF");
    return brief;
}

// The iterations of a benchmark: `n`, one in a brief run.
inline int Iters(int n)
{
    return Brief() ? 1 : n;
}

// The console's report, counting the benchmarks that failed their checks (SkipWithError).
class TCheckedReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            Failed += run.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }
    int Failed = 0;
};

// Runs the benchmarks asked for; the program fails when one of them failed its checks, so that a run of it is
// a test too.
inline int RunBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TCheckedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.Failed > 0)
        std::fprintf(stderr, "%d benchmark(s) failed their checks\n", reporter.Failed);
    return reporter.Failed > 0 ? 1 : 0;
}

// The same decode by the project's own codec, field by field as the handler reads it, keeping nothing.
inline Currency CodecDecode(const TIPString& batch)
{
    TIPString m = batch;
    Currency check = static_cast<Currency>(m.ReadDateTime());
    while (!m.IsEmpty()) {
        check += m.ReadByte();
        check += m.ReadByte();
        check += m.ReadCurr();
        check += m.ReadCurr();
        check += m.ReadCurr();
        check += m.ReadByte();
    }
    return check;
}

} // namespace bench
