// Start-up of the terminal against a bare Qt program that shows an empty QMainWindow (maximised, as the
// terminal's window is). Both run as child processes of this program, each a small program of its own: the
// terminal's (bench/station) links what the terminal links, the bare one (bench/bare) only Qt Widgets; neither
// links the benchmark library. Each runs from
// spawn to the end of its window's first paint. The ratios are the terminal's time to its first paint and its
// peak resident memory over the bare program's, on a home folder that earlier starts have filled
// (`ratio_startup`, `ratio_memory`) and on a fresh one (`ratio_startup_fresh`, `ratio_memory_fresh`); the
// processor times are printed beside them. The memory is also measured 2 s after the first paint (below).
#include "BenchSupport.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct TChildRun
{
    bool Ok = false;
    double WallSeconds = 0;
    double CpuSeconds = 0;
    double PeakKb = 0;
};

// `home`: the terminal's home folder, the station program's first argument; the bare program takes none.
// `stayMs`: how long the child runs on past its first paint.
TChildRun RunOnce(const char* program, const char* home, int stayMs = 0)
{
    TChildRun run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string stay = std::to_string(stayMs);
    std::vector<char*> args {const_cast<char*>(program)};
    if (home)
        args.push_back(const_cast<char*>(home));
    if (stayMs > 0)
        args.push_back(stay.data());
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    char buffer[64] = {};
    const ssize_t got = bench::ReadChild(out[0], pid, bench::TerminalWaitMs, buffer, sizeof buffer - 1);
    const auto painted = std::chrono::steady_clock::now();
    close(out[0]);
    int status = 0;
    rusage usage {};
    const bool ended = bench::WaitChild(pid, stayMs + bench::TerminalWaitMs, status, &usage);
    run.Ok = ended && got > 0 && std::strncmp(buffer, "painted", 7) == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.WallSeconds = std::chrono::duration<double>(painted - start).count();
    run.CpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.PeakKb = double(usage.ru_maxrss);
    return run;
}

// Which child failed: one that did not paint, crashed or was ended at the limit (its figure would be the
// limit's).
std::string ChildFailure(const TChildRun& station, const TChildRun& bare)
{
    return std::string(!station.Ok ? "the terminal" : "the bare program") + " did not paint and end within " +
           std::to_string(bench::TerminalWaitMs / 1000) + " s, or failed";
}

// Fills a home as a user's fills up (bench/fill); false when it fails.
bool RunFill(const char* home)
{
    char* args[] = {const_cast<char*>(TL_FILL_HOME), const_cast<char*>(home), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, TL_FILL_HOME, nullptr, nullptr, args, environ) != 0)
        return false;
    int status = 0;
    return bench::WaitChild(pid, bench::TerminalWaitMs, status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// `fresh`: every start of the terminal on a new home folder; otherwise on one that a first start filled.
void MeasureStartup(benchmark::State& state, bool fresh)
{
    const std::string suffix = fresh ? "_fresh" : "";
    auto home = std::make_unique<QTemporaryDir>();
    QByteArray homePath = home->path().toLocal8Bit();
    // The first start writes the home folder's files; the measured starts are the ones a user meets daily.
    if (!RunOnce(TL_STATION_WINDOW, homePath.constData()).Ok) {
        state.SkipWithError("the terminal did not paint (is QT_QPA_PLATFORM set?)");
        return;
    }
    TChildRun station, bare;
    int runs = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            home = std::make_unique<QTemporaryDir>();
            homePath = home->path().toLocal8Bit();
            state.ResumeTiming();
        }
        const TChildRun s = RunOnce(TL_STATION_WINDOW, homePath.constData());
        const TChildRun b = RunOnce(TL_BARE_WINDOW, nullptr);
        if (!s.Ok || !b.Ok) {
            state.SkipWithError(ChildFailure(s, b).c_str());
            return;
        }
        station.WallSeconds += s.WallSeconds;
        station.CpuSeconds += s.CpuSeconds;
        station.PeakKb = std::max(station.PeakKb, s.PeakKb);
        bare.WallSeconds += b.WallSeconds;
        bare.CpuSeconds += b.CpuSeconds;
        bare.PeakKb = std::max(bare.PeakKb, b.PeakKb);
        ++runs;
    }
    // Start-up is the time a user waits for the window; the processor time is printed beside it.
    state.counters["ratio_startup" + suffix] = bare.WallSeconds > 0 ? station.WallSeconds / bare.WallSeconds : 0;
    state.counters["ratio_startup_cpu" + suffix] = bare.CpuSeconds > 0 ? station.CpuSeconds / bare.CpuSeconds : 0;
    state.counters["ratio_memory" + suffix] = bare.PeakKb > 0 ? station.PeakKb / bare.PeakKb : 0;
    state.counters["station_ms"] = runs ? station.WallSeconds * 1e3 / runs : 0;
    state.counters["bare_ms"] = runs ? bare.WallSeconds * 1e3 / runs : 0;
    state.counters["station_cpu_ms"] = runs ? station.CpuSeconds * 1e3 / runs : 0;
    state.counters["bare_cpu_ms"] = runs ? bare.CpuSeconds * 1e3 / runs : 0;
    state.counters["station_mb"] = station.PeakKb / 1024;
    state.counters["bare_mb"] = bare.PeakKb / 1024;
}

void BM_StartupRatio(benchmark::State& state)
{
    MeasureStartup(state, false);
}
BENCHMARK(BM_StartupRatio)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(10));

void BM_StartupRatioFresh(benchmark::State& state)
{
    MeasureStartup(state, true);
}
BENCHMARK(BM_StartupRatioFresh)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(10));

// Peak memory up to 2 s after the first paint (the shipped files of a fresh home are copied by then), on a
// home a user has filled (the symbol tables of 100 symbols and a default configuration of 10 charts, after a
// first start) or on a fresh one each time: `ratio_memory_2s_filled_offline`, `ratio_memory_2s_fresh`. The
// terminal starts offline, as a user's does before Connect: the configuration's charts open only with a
// login's session, so the filled home's start holds its files, not its charts.
void MeasureMemoryAfterPaint(benchmark::State& state, bool fresh)
{
    constexpr int StayMs = 2000;
    auto home = std::make_unique<QTemporaryDir>();
    QByteArray homePath = home->path().toLocal8Bit();
    if (!fresh && (!RunFill(homePath.constData()) || !RunOnce(TL_STATION_WINDOW, homePath.constData(), StayMs).Ok)) {
        state.SkipWithError("the filled home was not made");
        return;
    }
    double station = 0, bare = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            home = std::make_unique<QTemporaryDir>();
            homePath = home->path().toLocal8Bit();
            state.ResumeTiming();
        }
        const TChildRun s = RunOnce(TL_STATION_WINDOW, homePath.constData(), StayMs);
        const TChildRun b = RunOnce(TL_BARE_WINDOW, nullptr, StayMs);
        if (!s.Ok || !b.Ok) {
            state.SkipWithError(ChildFailure(s, b).c_str());
            return;
        }
        station = std::max(station, s.PeakKb);
        bare = std::max(bare, b.PeakKb);
    }
    state.counters[fresh ? "ratio_memory_2s_fresh" : "ratio_memory_2s_filled_offline"] = bare > 0 ? station / bare : 0;
    state.counters["station_mb"] = station / 1024;
    state.counters["bare_mb"] = bare / 1024;
}

void BM_MemoryAfterPaint(benchmark::State& state)
{
    MeasureMemoryAfterPaint(state, false);
}
BENCHMARK(BM_MemoryAfterPaint)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(3));

void BM_MemoryAfterPaintFresh(benchmark::State& state)
{
    MeasureMemoryAfterPaint(state, true);
}
BENCHMARK(BM_MemoryAfterPaintFresh)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(3));

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv);
}
