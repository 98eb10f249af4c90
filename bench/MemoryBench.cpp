// What the real main window keeps of a long hostile stream. The terminal logs in to the test broker (on a
// thread of its own, over a loopback socket) with its windows open: an FX quote table, an EURUSD chart, the
// news, the traders' chat and the system log; the administrator chat opens with the desk's first line. The
// broker then floods it at a quickened pace with chat, desk and news lines, lines of 60 KB of markup,
// garbage, pushes, history replies, symbol tables and option tables nobody asked for, and drops the link at intervals; the
// terminal logs in again by itself after each drop.
// ratio_memory (BM_MemoryUnderFlood): the resident size at the end of five minutes of flood against the size
//   after its first minute and a half, when the stores it fills fast are full (goal: at most 1.1).
// ratio_heap: the same of the heap in use, which leaves out what the allocator keeps back.
#include "BrokerThread.h"
#include "BenchSupport.h"
#include "charts/GraphForm.h"
#include "connection/ConnectionState.h"
#include "connection/Session.h"
#include "forms/ChildForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "platform/FileUtil.h"
#include "platform/Sound.h"
#include "testbroker/BrokerFlood.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerStream.h"
#include "testbroker/BrokerTraderChat.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <malloc.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The flood's kinds go out this many times as often as the broker's usual plan; the link drops every
// DropSeconds. The first reading is taken after EarlySeconds, when the stores the flood fills fastest (the
// chat rings, the news, the option windows, the administrator conversation) have reached their bounds; the
// last at the end of the run.
constexpr int Pace = 8;
constexpr int DropSeconds = 10;
constexpr int EarlySeconds = 90;
constexpr int WaitMs = 60000;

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

// The broker on its thread with the scripted quotes and the flood, both made and ended on that thread.
class TFloodBroker : public bench::TBrokerThread
{
public:
    explicit TFloodBroker(int seconds)
    {
        Run([this, seconds] {
            TTestBroker& b = *Broker;
            b.Silent = false;
            BrokerLogin(b).Accounts.append(TBrokerLogin::DemoAccount());
            Port = b.Port();
            Stream = std::make_unique<TBrokerStream>(&b, AllBrokerSymbols());
            Stream->PaceVolume = true;
            TFloodPlan plan;
            plan.Seconds = seconds + 60;
            for (int* period : {&plan.RoomMs, &plan.PrivateMs, &plan.AdminMs, &plan.SupportMs, &plan.BulkyMs,
                                &plan.NewsMs, &plan.GarbageMs, &plan.PushMs, &plan.HistoryMs, &plan.TablesMs,
                                &plan.OptionsMs})
                *period = std::max(1, *period / Pace);
            plan.DropMs = DropSeconds * 1000;
            Flood = std::make_unique<TBrokerFlood>(&b, plan);
        });
    }
    ~TFloodBroker()
    {
        Run([this] {
            Flood.reset();
            Stream.reset();
        });
    }
    // What the broker keeps of the run (every message the terminal sent, the private lines it relays) is let
    // go as the run goes, so that the readings are the terminal's.
    void Trim()
    {
        Run([this] {
            Broker->Received.clear();
            QList<TBrokerChatLine>& lines = BrokerChat(*Broker).Private;
            if (lines.size() > 200)
                lines.erase(lines.begin(), lines.end() - 200);
        });
    }

    quint16 Port = 0;
    std::unique_ptr<TBrokerStream> Stream;
    std::unique_ptr<TBrokerFlood> Flood;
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
    const int seconds = static_cast<int>(state.range(0));
    SetSoundPlayback(false);
    TFloodBroker broker(seconds);
    QTemporaryDir home;
    const QByteArray p = QByteArray::number(broker.Port);
    if (!broker.Listening || !home.isValid() ||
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
    double early = 0, late = 0, earlyHeap = 0, lateHeap = 0;
    for (auto _ : state) {
        broker.Run([&broker] {
            broker.Stream->Start(10);
            broker.Flood->Start();
        });
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < qint64(seconds) * 1000) {
            RunFor(1000);
            broker.Trim();
            if (early == 0 && clock.elapsed() >= EarlySeconds * 1000) {
                early = ResidentMb();
                earlyHeap = HeapMb();
            }
        }
        late = ResidentMb();
        lateHeap = HeapMb();
        broker.Run([&broker] {
            broker.Flood->Stop();
            broker.Stream->Stop();
        });
    }
    TBrokerFlood::TCounts counts;
    broker.Run([&] { counts = broker.Flood->Counts; });
    if (counts.Logins < 2 || counts.Bulky == 0 || paints.ChartPaints == 0 || paints.TablePaints == 0)
        state.SkipWithError("the flood did not reach the terminal's windows");
    state.counters["rss_early_mb"] = early;
    state.counters["rss_late_mb"] = late;
    state.counters["ratio_memory"] = early > 0 ? late / early : 0;
    state.counters["heap_early_mb"] = earlyHeap;
    state.counters["heap_late_mb"] = lateHeap;
    state.counters["ratio_heap"] = earlyHeap > 0 ? lateHeap / earlyHeap : 0;
    state.counters["logins"] = counts.Logins;
    state.counters["bulky_lines"] = counts.Bulky;
    state.counters["headlines"] = counts.Headlines;
    state.counters["option_tables"] = counts.Options;
    state.counters["chart_paints"] = paints.ChartPaints;
    state.counters["table_paints"] = paints.TablePaints;
    station.reset();
    SetSoundPlayback(true);
}
BENCHMARK(BM_MemoryUnderFlood)->Arg(300)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
