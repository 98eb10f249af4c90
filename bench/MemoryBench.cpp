// What the real main window keeps of a long hostile stream. The terminal logs in to the test broker (a program
// of its own, bench/flood, so that the broker's buffers stay out of the terminal's memory) over a loopback
// socket with its windows open: an FX quote table, an EURUSD chart, the news, the traders' chat and the system
// log; the administrator chat opens with the desk's first line. The broker then floods it at a quickened pace
// with chat, desk and news lines, lines of 60 KB of markup, garbage, pushes, history replies, symbol tables and
// option tables nobody asked for, and drops the link at intervals; the terminal logs in again by itself after
// each drop. The quote table and the chart, the windows the user watches, are brought back to the front
// whenever another window covers them, and must paint between the early and the late reading.
// The stores the flood fills each keep their newest entries within a bound (the room's ring, the news
// sections, the administrator conversation, the option windows opened unasked); what fills them is no growth.
// The early reading is taken once every one of them has reached its bound (the second each did is printed,
// `<store>_full_s`), the late one the benchmark's argument in seconds after it. The system log, which the
// flood fills only in hours, is printed with its fill at both (`system_log_early_pct`, `_late_pct`). Each
// reading is the median of one a second over one cycle of link drops, so that it does not depend on where in
// the cycle it falls.
// ratio_memory (BM_MemoryUnderFlood): the resident size of the late reading against the early one (goal: at
//   most 1.1).
// ratio_heap: the same of the heap in use, which leaves out what the allocator keeps back.
#include "RoadStation.h"
#include "charts/GraphForm.h"
#include "connection/ConnectionState.h"
#include "connection/Session.h"
#include "forms/ChildForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "newschat/ChatForm.h"
#include "newschat/NewsManager.h"
#include "newschat/TraderChatManager.h"
#include "platform/FileUtil.h"
#include "platform/PaintPacer.h"
#include "platform/Sound.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The flood's kinds go out this many times as often as the broker's usual plan; the link drops every
// DropSeconds. Stores not at their bounds after FillLimitSeconds fail the run.
// Four times that in a brief run, so that the stores reach their bounds sooner.
const int Pace = bench::Brief() ? 32 : 8;
constexpr int DropSeconds = 10;
constexpr int FillLimitSeconds = 360;
constexpr int WaitMs = bench::TerminalWaitMs;

double ResidentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024 * 1024) : 0;
}

double HeapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024 * 1024);
}

bool WaitFor(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Runs the event loop for `ms`.
void RunFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The FX symbols in a quote table of their own, as the demo's default configuration has it.
bool OpenFxTable(TQuoteStation& station)
{
    std::vector<AnsiString> names;
    QuoteManager->GetNames(1, names);
    TSymbTable* table = station.SymbTables ? station.SymbTables->Add() : nullptr;
    if (!table || names.empty())
        return false;
    TIPString rows, fields, settings;
    rows.AddInt(static_cast<int>(names.size()) - 1);
    for (const AnsiString& symbol : names) {
        rows.AddByte(1);
        rows.AddString(symbol);
    }
    const char* const columns[] = {"Symbol", "Bid", "Ask", "High", "Low", "Change", "Time"};
    fields.AddInt(static_cast<int>(std::size(columns)) - 1);
    for (const char* title : columns)
        fields.AddString(title);
    settings.AddString("FX");
    settings.AddByte(1);
    settings.AddCurr(0);
    settings.AddByte(0);
    table->Apply(rows, fields, settings);
    return station.Forms().OpenForm(wkQuoteTable + station.SymbTables->LastIndex(), true);
}

// The broker program (bench/flood), driven through its standard input.
class TFloodBroker
{
public:
    explicit TFloodBroker(int seconds)
    {
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(QStringLiteral(TL_FLOOD_BROKER),
                       {QString::number(Pace), QString::number(DropSeconds), QString::number(seconds)});
        const QByteArray line = ReadLine();
        if (line.startsWith("port "))
            Port = static_cast<quint16>(line.mid(5).trimmed().toUInt());
    }
    ~TFloodBroker()
    {
        FProcess.closeWriteChannel();
        if (!FProcess.waitForFinished(WaitMs))
            FProcess.kill();
        FProcess.waitForFinished(WaitMs);
    }
    void Start() { Command("start"); }
    // The flood's counts: logins, bulky lines, headlines, option tables; empty when the broker did not answer.
    std::vector<int> Counts()
    {
        Command("counts");
        std::vector<int> counts;
        const QByteArray line = ReadLine();
        if (line.startsWith("counts "))
            for (const QByteArray& field : line.mid(7).trimmed().split(' '))
                counts.push_back(field.toInt());
        return counts;
    }

    quint16 Port = 0;

private:
    void Command(const char* command)
    {
        FProcess.write(QByteArray(command) + '\n');
        FProcess.waitForBytesWritten(WaitMs);
    }
    QByteArray ReadLine()
    {
        QElapsedTimer waited;
        waited.start();
        while (!FProcess.canReadLine() && !waited.hasExpired(WaitMs) && FProcess.state() != QProcess::NotRunning)
            FProcess.waitForReadyRead(1000);
        return FProcess.canReadLine() ? FProcess.readLine() : QByteArray();
    }

    QProcess FProcess;
};

// A store the flood fills, with how full it is (1: at its bound) and whether its bound has acted. The early
// reading waits for the stores the flood brings to their bounds within minutes; of the others, the fill at
// each reading is printed.
struct TStore
{
    const char* Name;
    std::function<double()> Fill;
    std::function<bool()> AtBound;
    bool Awaited = true;
    double FullAt = -1; // seconds into the flood
    double EarlyFill = 0, LateFill = 0;
};

// The stores of the terminal that keep their newest entries within a bound and that the flood fills.
std::vector<TStore> FloodedStores(TQuoteStation& station)
{
    std::vector<TStore> stores;
    stores.push_back({"room_ring",
                      [] {
                          const auto& room = TraderChatManager->Room;
                          if (!room.IsMade())
                              return 0.0;
                          return std::count_if(room.begin(), room.end(), [](const auto& m) { return m.Id != 0; }) /
                                 double(TTraderChatManager::RoomCapacity);
                      },
                      nullptr});
    // A section past its bound drops its 100 lowest ids. At its bound: within one news message (20 headlines)
    // of it, or seen after such a drop (a count that fell by less than the drop and a message; sections the
    // server empties fall further).
    auto newsBefore = std::make_shared<int>(0);
    auto newsFull = std::make_shared<bool>(false);
    stores.push_back({"news",
                      [newsBefore, newsFull] {
                          constexpr int Bound = TNewsManager::MaxLastHeadline, Message = 20, Drop = 100;
                          int most = 0;
                          for (int i = 0; NewsManager && i <= NewsManager->LastSection && i < TNewsManager::MaxSections; ++i)
                              most = std::max(most, NewsManager->LastHeadline[static_cast<size_t>(i)] + 1);
                          *newsFull = *newsFull || most >= Bound - Message ||
                                      (most < *newsBefore && most >= Bound - Drop - Message);
                          *newsBefore = most;
                          return most / double(Bound);
                      },
                      [newsFull] { return *newsFull; }});
    // Past its bound the conversation drops its oldest lines: its first line changes.
    auto adminFirst = std::make_shared<QString>();
    auto adminDropped = std::make_shared<bool>(false);
    stores.push_back({"admin_chat",
                      [adminFirst, adminDropped] {
                          if (!CurrentChatForm)
                              return 0.0;
                          QTextDocument* document = CurrentChatForm->DialogWin()->document();
                          const QString first = document->firstBlock().text().left(200);
                          if (!first.isEmpty()) {
                              *adminDropped = *adminDropped || (!adminFirst->isEmpty() && first != *adminFirst);
                              *adminFirst = first;
                          }
                          return std::max(document->characterCount() / double(TChatForm::ConversationChars),
                                          document->blockCount() / double(TChatForm::ConversationLines));
                      },
                      [adminDropped] { return *adminDropped; }});
    TQuoteStation* s = &station;
    stores.push_back({"option_windows",
                      [s] { return s->Forms().Forms(wkOptionTable).size() / double(TDataRouter::MostUnaskedOptionWindows); },
                      nullptr});
    // The flood writes a line or so a second to it: it fills in hours.
    stores.push_back({"system_log", [s] { return s->WinSysLog.Lines().size() / double(TSysLog::MaxLines); }, nullptr, false});
    return stores;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The windows the user watches kept in view, as a user watching them brings them back to the front: the
// desk's lines bring the chat windows forward and the option tables open new windows over them, and a
// covered window paints little or nothing, so what its painting holds would not be measured. A window is
// raised only while another covers it: a raise repaints it whole, which no quote asked for.
class TKeepInView : public QObject
{
public:
    explicit TKeepInView(std::vector<QWidget*> windows) : FWindows(std::move(windows))
    {
        FTimer.setInterval(TPaintPacer::PaceMs);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            for (QWidget* window : FWindows)
                if (Covered(window)) {
                    window->raise();
                    ++Raises;
                }
        });
        FTimer.start();
    }
    int Raises = 0;

private:
    // Whether a window of the desktop above it (later among its siblings) overlaps it. Not visibleRegion():
    // a window's own form covers it whole.
    static bool Covered(const QWidget* window)
    {
        const QWidget* desktop = window->parentWidget();
        if (!desktop)
            return false;
        const QObjectList& siblings = desktop->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(window)) + 1; i < siblings.size(); ++i) {
            const auto* above = qobject_cast<const QWidget*>(siblings[i]);
            if (above && above->isVisible() && above->geometry().intersects(window->geometry()))
                return true;
        }
        return false;
    }

    std::vector<QWidget*> FWindows;
    QTimer FTimer;
};

// Paints of the windows the user watches: a run whose windows drew nothing measured nothing.
class TPaintCount : public QObject
{
public:
    TPaintCount(QWidget* chart, QWidget* table) : FChart(chart), FTable(table) { qApp->installEventFilter(this); }
    ~TPaintCount() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == FChart || FChart->isAncestorOf(widget))
            ++ChartPaints;
        else if (widget == FTable || FTable->isAncestorOf(widget))
            ++TablePaints;
        return false;
    }
    int ChartPaints = 0, TablePaints = 0;

private:
    QWidget* FChart;
    QWidget* FTable;
};

void BM_MemoryUnderFlood(benchmark::State& state)
{
    // From the early reading to the late one.
    const int lateSeconds = static_cast<int>(state.range(0));
    SetSoundPlayback(false);
    TFloodBroker broker(FillLimitSeconds + lateSeconds + 3 * DropSeconds + 60);
    QTemporaryDir home;
    const QByteArray p = QByteArray::number(broker.Port);
    if (!broker.Port || !home.isValid() ||
        !WriteFileWhole(home.filePath(QStringLiteral("KL_setup.ini")),
                        "[Translator]\r\nInterfaceLanguage=0\r\n[User]\r\nLogin=demo\r\nLastConnectDemo=127.0.0.1:" + p +
                            "\r\nAddress1=127.0.0.1\r\nPort1=:" + p + "\r\nAddress3=127.0.0.1\r\nPort3=:" + p +
                            "\r\n[Settings]\r\nDemoAccount=1\r\nProxyType=0\r\nAutoReconnect=1\r\n")) {
        state.SkipWithError("the broker or the home folder did not start");
        return;
    }

    auto station = std::make_unique<TQuoteStation>(home.path());
    station->MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Ok); };
    station->FormShow();
    station->showNormal();
    station->resize(1280, 800);
    if (auto* connect = station->findChild<QAction*>(QStringLiteral("Connect")))
        connect->trigger();
    QApplication::processEvents();
    TQuoteStation* s = station.get();
    if (PasswordDlg) {
        PasswordDlg->Passw->setText(QStringLiteral("demo123"));
        PasswordDlg->BtnOK->click();
    }
    if (!PasswordDlg || !WaitFor([s] { return s->Session().ConnectionState == csOnline && QuoteManager; }, WaitMs) ||
        !OpenFxTable(*s)) {
        state.SkipWithError("the terminal did not log in");
        return;
    }
    TGraphForm* chart = s->Charts().OpenChart(1, "EURUSD", itH1);
    for (int kind : {wkNewsManager, wkTraderChat, wkSysLog})
        s->OpenForm(kind, true);
    if (!chart || !WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs)) {
        state.SkipWithError("the chart did not load");
        return;
    }

    TChildForm* table = s->Forms().FirstForm(wkQuoteTable + s->SymbTables->LastIndex());
    if (!table) {
        state.SkipWithError("the quote table did not open");
        return;
    }
    TPaintCount paints(chart->Frame(), table->Frame());
    TKeepInView inView({table->Frame(), chart->Frame()});
    // The quote batches the terminal handled: a terminal that stopped taking the flood after the early reading
    // would keep its memory flat.
    auto quotes = std::make_unique<bench::TRowCount>(s->Session().Dispatcher(), MsgQuoteBatch);
    // The paints and quote batches from the early reading on: the windows must paint, and the terminal take
    // the flood, through the time the growth is read.
    int chartPaintsAtFull = 0, tablePaintsAtFull = 0, quotesAtFull = 0;
    std::vector<TStore> stores = FloodedStores(*s);
    double early = 0, late = 0, earlyHeap = 0, lateHeap = 0, fullAt = -1;
    std::string unfilled;
    for (auto _ : state) {
        broker.Start();
        QElapsedTimer clock;
        clock.start();
        // One reading a second: resident size, heap in use.
        std::vector<double> rss, heap;
        std::vector<double> earlyRss, earlyHeapMb;
        for (;;) {
            RunFor(1000);
            const double second = static_cast<double>(clock.elapsed()) / 1000;
            rss.push_back(ResidentMb());
            heap.push_back(HeapMb());
            if (fullAt < 0) {
                bool all = true;
                for (TStore& store : stores) {
                    const double fill = store.Fill();
                    if (store.FullAt < 0 && (store.AtBound ? store.AtBound() : fill >= 1))
                        store.FullAt = second;
                    all = all && (store.FullAt >= 0 || !store.Awaited);
                }
                if (all) {
                    fullAt = second;
                    chartPaintsAtFull = paints.ChartPaints;
                    tablePaintsAtFull = paints.TablePaints;
                    quotesAtFull = quotes->Handled;
                    for (TStore& store : stores)
                        store.EarlyFill = store.Fill();
                } else if (second >= FillLimitSeconds) {
                    break;
                }
            }
            if (fullAt < 0)
                continue;
            if (earlyRss.size() < static_cast<size_t>(DropSeconds)) {
                earlyRss.push_back(rss.back());
                earlyHeapMb.push_back(heap.back());
            }
            if (second >= fullAt + lateSeconds + DropSeconds)
                break;
        }
        if (fullAt < 0) {
            for (TStore& store : stores)
                if (store.FullAt < 0 && store.Awaited)
                    unfilled += std::string(unfilled.empty() ? "" : ", ") + store.Name + " " +
                                std::to_string(static_cast<int>(store.Fill() * 100)) + " %";
            break;
        }
        early = Median(earlyRss);
        earlyHeap = Median(earlyHeapMb);
        const auto lastCycle = [](const std::vector<double>& all) {
            return std::vector<double>(all.end() - std::min<long>(DropSeconds, static_cast<long>(all.size())), all.end());
        };
        late = Median(lastCycle(rss));
        lateHeap = Median(lastCycle(heap));
        for (TStore& store : stores)
            store.LateFill = store.Fill();
    }
    const std::vector<int> counts = broker.Counts();
    if (!unfilled.empty())
        state.SkipWithError(("stores not at their bounds after " + std::to_string(FillLimitSeconds) + " s: " + unfilled).c_str());
    else if (counts.size() != 4)
        state.SkipWithError("the broker did not give its counts");
    else if (counts[0] < 2 || counts[1] == 0 || paints.ChartPaints == 0 || paints.TablePaints == 0)
        state.SkipWithError("the flood did not reach the terminal's windows");
    else if (paints.ChartPaints == chartPaintsAtFull || paints.TablePaints == tablePaintsAtFull)
        state.SkipWithError("the chart or the quote table was not painted between the early and the late reading");
    else if (quotes->Handled == quotesAtFull)
        state.SkipWithError("the terminal took no quotes between the early and the late reading");
    state.counters["rss_early_mb"] = early;
    state.counters["rss_late_mb"] = late;
    state.counters["ratio_memory"] = early > 0 ? late / early : 0;
    state.counters["heap_early_mb"] = earlyHeap;
    state.counters["heap_late_mb"] = lateHeap;
    state.counters["ratio_heap"] = earlyHeap > 0 ? lateHeap / earlyHeap : 0;
    state.counters["full_s"] = fullAt;
    for (const TStore& store : stores) {
        if (store.Awaited) {
            state.counters[std::string(store.Name) + "_full_s"] = store.FullAt;
        } else {
            state.counters[std::string(store.Name) + "_early_pct"] = store.EarlyFill * 100;
            state.counters[std::string(store.Name) + "_late_pct"] = store.LateFill * 100;
        }
    }
    if (counts.size() == 4) {
        state.counters["logins"] = counts[0];
        state.counters["bulky_lines"] = counts[1];
        state.counters["headlines"] = counts[2];
        state.counters["option_tables"] = counts[3];
    }
    state.counters["chart_paints"] = paints.ChartPaints;
    state.counters["table_paints"] = paints.TablePaints;
    state.counters["chart_paints_after_full"] = paints.ChartPaints - chartPaintsAtFull;
    state.counters["table_paints_after_full"] = paints.TablePaints - tablePaintsAtFull;
    state.counters["quote_batches"] = quotes->Handled;
    state.counters["quote_batches_after_full"] = quotes->Handled - quotesAtFull;
    // How often the watched windows were covered and brought back.
    state.counters["raises"] = inView.Raises;
    quotes.reset();
    station.reset();
    SetSoundPlayback(true);
}
// Ten seconds past the early reading in a brief run.
BENCHMARK(BM_MemoryUnderFlood)->Arg(bench::Brief() ? 10 : 240)->Unit(benchmark::kSecond)->Iterations(bench::Iters(1));

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
