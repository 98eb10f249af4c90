// Quotes read from a real loopback socket by the real main window, shown, with no window open on its desktop
// and no text of its status bar changing: message 16 with 50 items in frames, sent at `Rate` messages a second
// of the steady clock by a sender on a thread of its own, read and cut by the terminal's own link and dispatched
// into its stores. The event loop runs on for three paint paces after the last byte, for the paints the reads
// asked for.
// - `ratio_socket_idle`: a bare Qt program's processor time per message (bench/bare/BareSocket.cpp: a program of
//   its own, only Qt Widgets and Qt Network, an empty window shown, a QTcpSocket that reads the same bytes from
//   the same kind of sender and drops them) over the terminal's. The terminal's is the processor time of this
//   process from the first message sent to the end, less the sender's own.
// - `messages`, `bytes`: the batches the terminal's dispatcher handled to the end and the bytes it read, over
//   all runs; a run that handled fewer batches than were sent fails.
#include "RoadStation.h"
#include "connection/FrameCoder.h"
#include "mainwindow/StatusBar.h"
#include "platform/PaintPacer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int Rate = 50;             // messages a second
constexpr int Messages = 2 * Rate;   // two seconds
constexpr int SettleMs = 300;        // between the reader's connection and the first message
constexpr int TailMs = 3 * TPaintPacer::PaceMs;

double Seconds(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Listens on a free loopback port, takes one reader and sends it the frames at the rate; holds the connection
// until Finish, so that no close reaches the reader while it is measured.
class TPacedSender
{
public:
    explicit TPacedSender(std::vector<std::string> frames) : FFrames(std::move(frames))
    {
        FListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (FListen < 0 || bind(FListen, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(FListen, 1) != 0 ||
            getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        Port = ntohs(address.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    ~TPacedSender()
    {
        Finish();
        if (FThread.joinable())
            FThread.join();
        if (FListen >= 0)
            close(FListen);
    }

    void Finish()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FFinished = true;
        FWake.notify_all();
    }
    // Ends a run whose reader stopped: a sender waiting for the reader's connection or for room in its
    // socket returns, and the thread ends.
    void Abort()
    {
        Failed = true;
        shutdown(FListen, SHUT_RDWR);
        if (const int reader = FReader; reader >= 0)
            shutdown(reader, SHUT_RDWR);
        Finish();
    }
    qint64 Total() const
    {
        qint64 total = 0;
        for (const std::string& f : FFrames)
            total += static_cast<qint64>(f.size());
        return total;
    }

    quint16 Port = 0;
    // Set by the sender: the process's processor time when the first message went, and the sender's own
    // processor time from then on.
    std::atomic<double> ProcessAtStart {0};
    std::atomic<double> OwnSeconds {0};
    std::atomic<bool> Sent {false};
    std::atomic<bool> Failed {false};
    // The messages whose bytes have all gone.
    std::atomic<int> MessagesSent {0};

private:
    void Run()
    {
        const int reader = accept(FListen, nullptr, nullptr);
        if (reader < 0) {
            Failed = true;
            return;
        }
        FReader = reader;
        if (Failed) {
            close(reader);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(SettleMs));
        const double own = Seconds(CLOCK_THREAD_CPUTIME_ID);
        ProcessAtStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < FFrames.size() && !Failed; ++i) {
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(static_cast<long long>(i) * 1000000 / Rate));
            const std::string& f = FFrames[i];
            for (size_t at = 0; at < f.size();) {
                const ssize_t n = send(reader, f.data() + at, f.size() - at, MSG_NOSIGNAL);
                if (n <= 0) {
                    Failed = true;
                    break;
                }
                at += static_cast<size_t>(n);
            }
            if (!Failed)
                ++MessagesSent;
        }
        OwnSeconds = Seconds(CLOCK_THREAD_CPUTIME_ID) - own;
        Sent = true;
        std::unique_lock<std::mutex> lock(FMutex);
        FWake.wait(lock, [this] { return FFinished; });
        close(reader);
    }

    std::vector<std::string> FFrames;
    int FListen = -1;
    std::atomic<int> FReader {-1};
    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FFinished = false;
};

std::vector<std::string> Frames(long first)
{
    const TFrameCoder coder;
    std::vector<std::string> frames;
    for (int i = 0; i < Messages; ++i) {
        TIPString payload;
        payload.AddByte(static_cast<unsigned char>(i % 255));
        payload.AddByte(MsgQuoteBatch);
        payload += bench::RoadBatch(first + i, 1.0 / Rate, {});
        const AnsiString frame = coder.Encode(payload.AsString());
        frames.emplace_back(frame.constData(), static_cast<size_t>(frame.size()));
    }
    return frames;
}

// What the terminal did in a run: the quote batches its dispatcher handled to the end, the bytes it read.
struct TWork
{
    int Messages = 0;
    qint64 Bytes = 0;
};

// The terminal's processor time per message, or a negative value when the run failed, with what it saw in
// `failure`; `work` adds what it did.
double TerminalRun(bench::TRoadStation& road, long first, std::string& failure, TWork& work)
{
    TPacedSender sender(Frames(first));
    if (!sender.Port) {
        failure = "the sender did not listen";
        return -1;
    }
    TSession& session = road.Station->Session();
    TLinkTarget target;
    target.ServerHost = "127.0.0.1";
    target.ServerPort = QByteArray::number(sender.Port);
    const int trafficBefore = session.TrafficBytes;
    const qint64 total = trafficBefore + sender.Total();
    // A link that read every byte and cut or handled no message would cost next to nothing.
    bench::TRowCount batches(session.Dispatcher(), MsgQuoteBatch);
    if (!session.Client().Connect(target)) {
        failure = "the terminal did not connect";
        return -1;
    }
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer check;
    // Until the login went out: the session is then brought online as a login would.
    const QMetaObject::Connection login = QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (session.ConnectionState == csAuthorising || sender.Failed || waited.hasExpired(bench::TerminalWaitMs))
            loop.quit();
    });
    check.start(5);
    loop.exec();
    QObject::disconnect(login);
    if (session.ConnectionState != csAuthorising || sender.Failed) {
        sender.Abort();
        failure = "the terminal did not reach its login (connection state " + std::to_string(int(session.ConnectionState)) + ")";
        session.Client().CloseConnection();
        return -1;
    }
    session.ConnectionState = csOnline;
    // Ends three paces after the last byte is read; checked after the link's own read handler, and given up
    // when the terminal has not read every byte within the limit.
    bool done = false, stalled = false;
    QObject::connect(&session.Client().Socket(), &QTcpSocket::readyRead, &loop, [&] {
        if (!done && session.TrafficBytes >= total) {
            done = true;
            QTimer::singleShot(TailMs, &loop, [&loop] { loop.quit(); });
        }
    });
    waited.start();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!done && waited.hasExpired(bench::TerminalWaitMs)) {
            stalled = true;
            loop.quit();
        }
    });
    loop.exec();
    check.stop();
    const double took = Seconds(CLOCK_PROCESS_CPUTIME_ID) - sender.ProcessAtStart - sender.OwnSeconds;
    if (stalled) {
        failure = "the terminal stopped reading: after " + std::to_string(bench::TerminalWaitMs / 1000) + " s the sender had sent " +
                  std::to_string(sender.MessagesSent) + " of " + std::to_string(Messages) + " messages, the terminal had read " +
                  std::to_string(session.TrafficBytes - trafficBefore) + " of " + std::to_string(sender.Total()) +
                  " bytes, and " + std::to_string(bench::UnreadBytes(session.Client().Socket())) +
                  " bytes waited unread on its link";
        sender.Abort();
    } else {
        sender.Finish();
    }
    session.Client().CloseConnection();
    QApplication::processEvents();
    work.Messages += batches.Handled;
    work.Bytes += session.TrafficBytes - trafficBefore;
    if (!stalled && (!sender.Sent || sender.Failed))
        failure = "the sender could not send every message";
    else if (!stalled && batches.Handled != Messages)
        failure = "the terminal read every byte but handled " + std::to_string(batches.Handled) + " of " +
                  std::to_string(Messages) + " messages";
    return failure.empty() ? took / Messages : -1;
}

// The bare program's processor time per message, or a negative value when the run failed (`failure` says
// what it saw).
double BareRun(long first, std::string& failure)
{
    TPacedSender sender(Frames(first));
    if (!sender.Port) {
        failure = "the sender did not listen";
        return -1;
    }
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string port = std::to_string(sender.Port), total = std::to_string(sender.Total()), tail = std::to_string(TailMs);
    char* args[] = {const_cast<char*>(TL_BARE_SOCKET), port.data(), total.data(), tail.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, TL_BARE_SOCKET, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        failure = "the bare program did not start";
        return -1;
    }
    char buffer[64] = {};
    const ssize_t got = bench::ReadChild(out[0], pid, bench::TerminalWaitMs, buffer, sizeof buffer - 1);
    close(out[0]);
    if (got < 0)
        sender.Abort();
    else
        sender.Finish();
    int status = 0;
    waitpid(pid, &status, 0);
    if (got < 0)
        failure = "the bare program had not read every byte after " + std::to_string(bench::TerminalWaitMs / 1000) +
                  " s (the sender had sent " + std::to_string(sender.MessagesSent) + " of " + std::to_string(Messages) +
                  " messages)";
    else if (got == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !sender.Sent)
        failure = "the bare program did not read every message";
    if (!failure.empty())
        return -1;
    return std::atof(buffer) / Messages;
}

void BM_SocketIdle(benchmark::State& state)
{
    bench::TRoadStation::TOptions options;
    options.Charts = 0;
    options.QuotedCharts = 0;
    options.QuoteTables = 0;
    options.Positions = 0;
    bench::TRoadStation road(options);
    if (const char* missing = road.Missing(); *missing) {
        state.SkipWithError(missing);
        return;
    }
    TQuoteStation& window = *road.Station;
    window.showNormal();
    window.resize(1280, 800);
    QApplication::processEvents();
    if (!window.Forms().Forms().empty()) {
        state.SkipWithError("a window is open");
        return;
    }
    long n = 0;
    double terminal = 0, bare = 0;
    qint64 panels = 0;
    int runs = 0;
    TWork work;
    auto* bar = qobject_cast<TStatusBar2*>(window.statusBar());
    for (auto _ : state) {
        if (bar)
            panels -= bar->PanelsDrawn;
        std::string failure;
        const double t = TerminalRun(road, n, failure, work);
        if (bar)
            panels += bar->PanelsDrawn;
        const double b = t > 0 ? BareRun(n, failure) : -1;
        n += Messages;
        if (t <= 0 || b <= 0) {
            state.SkipWithError(failure.empty() ? "a reader did not read every message" : failure.c_str());
            break;
        }
        terminal += t;
        bare += b;
        ++runs;
    }
    state.counters["ratio_socket_idle"] = terminal > 0 ? bare / terminal : 0;
    state.counters["terminal_us"] = runs ? terminal / runs * 1e6 : 0;
    state.counters["bare_us"] = runs ? bare / runs * 1e6 : 0;
    state.counters["status_panels_per_message"] = runs ? panels / double(runs * Messages) : 0;
    state.counters["messages"] = work.Messages;
    state.counters["bytes"] = static_cast<double>(work.Bytes);
}
BENCHMARK(BM_SocketIdle)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(5));

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
