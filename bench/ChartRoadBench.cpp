// The quote road of the real main window with real chart windows open: message 16 with 50 items through the
// main window's own dispatcher into its stores and windows, with 200 open positions, three quote tables and
// 10 (`ratio_road_charts`) or 50 (`ratio_road_charts50`) chart windows of 5,000 bars of history each, five of
// them on symbols the batches quote. The reference is a bare decode of the same bytes by a minimal
// hand-written reader.
#include "BenchSupport.h"
#include "charts/GraphForm.h"
#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "connection/Session.h"
#include "connection/SessionTimer.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "platform/BreakTime.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerLogin.h"
#include "trading/PosManager.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int SymbolsPerMarket = 200;
constexpr int Items = 50;
constexpr int Positions = 200;
constexpr int QuoteTables = 3;
constexpr int HistoryBars = 5000;
constexpr int QuotedCharts = 5;
constexpr int Batches = 16;
// The batches come on a Thursday morning, inside the symbols' trading time.
constexpr int BatchDay = 10;

AnsiString SymbolName(int market, int index)
{
    return "SYM" + AnsiString::number(market) + "_" + AnsiString::number(index);
}

// The main window as the user has it: logged in with the demo account's services, the symbol tables, the
// positions, the quote tables and the chart windows with their history, all brought in through its dispatcher.
class TRoadStation
{
public:
    explicit TRoadStation(int charts)
    {
        TSessionTimer::RealTime = false;
        Station = std::make_unique<TQuoteStation>(Home.path());
        Station->MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Ok); };
        Station->FormShow();
        TSession& session = Station->Session();
        // The services of the test broker's demo account: charts, quote tables and trading, no DDE.
        session.ParseServices(TBrokerLogin::DemoAccount().Services);
        session.ConnectionState = csOnline;
        TIPString tables;
        for (unsigned char market = 0; market < 3; ++market)
            bench::AddTable(tables, market, SymbolsPerMarket);
        Dispatch(MsgSymbolTables, tables);
        Dispatch(MsgSyncPositions, bench::PositionsMessage(Positions, SymbolsPerMarket));
        for (int s = 0; s < Batches; ++s)
            Batch.push_back(bench::QuoteBatch(s, Items, SymbolsPerMarket, BatchDay));
        OpenQuoteTables();
        OpenCharts(charts);
    }
    ~TRoadStation() { TSessionTimer::RealTime = true; }

    void Dispatch(unsigned char code, const TIPString& message) { Station->Session().Dispatcher().Dispatch(code, message); }

    // The (market, index) pairs the batches quote.
    std::set<std::pair<int, int>> Quoted() const
    {
        std::set<std::pair<int, int>> quoted;
        for (int seed = 0; seed < Batches; ++seed)
            for (int i = 0; i < Items; ++i)
                quoted.emplace(i % 3, (i * 7 + seed) % SymbolsPerMarket);
        return quoted;
    }

    // Each table holds twenty symbols of every market, half of them quoted by the batches.
    void OpenQuoteTables()
    {
        for (int t = 0; t < QuoteTables; ++t) {
            TSymbTable* table = Station->SymbTables->Add();
            if (!table)
                return;
            TIPString symbols, columns, settings;
            symbols.AddInt(3 * 20 - 1);
            for (int market = 0; market < 3; ++market)
                for (int i = 0; i < 20; ++i) {
                    symbols.AddByte(static_cast<unsigned char>(market));
                    symbols.AddString(SymbolName(market, t * 20 + i * (i % 2 ? 1 : 3)));
                }
            columns.AddInt(3);
            for (const char* title : {"Symbol", "Bid", "Ask", "Last"})
                columns.AddString(title);
            settings.AddString("Table " + AnsiString::number(t + 1));
            settings.AddByte(0);
            settings.AddCurr(0);
            settings.AddByte(0);
            table->Apply(symbols, columns, settings);
            Station->OpenForm(wkQuoteTable + t, true);
        }
    }

    // `count` charts of M1, M5, M15 and H1 in turn; the first five on quoted symbols, the others on symbols
    // no batch quotes. Each gets a history reply of 5,000 bars ending at the batches' minute.
    void OpenCharts(int count)
    {
        static const TIntervType periods[] = {itM1, itM5, itM15, itH1};
        const auto quoted = Quoted();
        std::vector<std::pair<int, int>> on, off;
        for (int index = 0; index < SymbolsPerMarket; ++index)
            for (int market = 0; market < 3; ++market)
                (quoted.count({market, index}) ? on : off).emplace_back(market, index);
        const TDateTime last = EncodeDateTime(2026, 12, BatchDay, 10, 0, 0);
        for (int c = 0; c < count; ++c) {
            const auto [market, index] = c < QuotedCharts ? on[static_cast<size_t>(c) * 7 % on.size()]
                                                          : off[static_cast<size_t>(c - QuotedCharts) * 3 % off.size()];
            const AnsiString name = SymbolName(market, index);
            const TIntervType period = periods[c % 4];
            TGraphForm* chart = Station->Charts().OpenChart(static_cast<char>(market), name, period);
            if (!chart)
                continue;
            TBreakTimeInf breaks;
            QuoteManager->GetBreakTimes(static_cast<unsigned char>(market), name, &breaks);
            const auto trading = TBrokerHistory::TradingSlots(breaks, period, last, HistoryBars, 0);
            QList<TBrokerBar> bars;
            for (int i = 0; i < trading.size(); ++i)
                bars.append(TBrokerHistory::ScriptedBar(12000 + index, i, 1));
            TIPString reply;
            reply.AddInt(chart->RequestId());
            reply.AddByte(static_cast<unsigned char>(market));
            reply.AddString(name);
            reply.AddString(PeriodCode(period));
            const TDateTime start = trading.isEmpty() ? last : trading.first().Start.GetDateTime();
            reply += TIPString(TBrokerHistory::PlainBody(start, TCandleTime(period).GetDateTime(), bars));
            Dispatch(MsgHistory, reply);
            if (chart->ChartData.IsComplete() && chart->ChartData.GetBarCount() >= HistoryBars)
                Charts.push_back(chart);
        }
    }

    QTemporaryDir Home;
    std::unique_ptr<TQuoteStation> Station;
    std::vector<TIPString> Batch;
    std::vector<TGraphForm*> Charts;
};

void RoadCharts(benchmark::State& state, const char* counter, int charts)
{
    constexpr int Rounds = 20;
    TRoadStation road(charts);
    if (static_cast<int>(road.Charts.size()) != charts) {
        state.SkipWithError("a chart window did not take its history");
        return;
    }
    if (road.Station->Forms().Forms(wkQuoteTable).size() + road.Station->Forms().Forms(wkQuoteTable + 1).size()
            + road.Station->Forms().Forms(wkQuoteTable + 2).size()
        != QuoteTables) {
        state.SkipWithError("a quote table did not open");
        return;
    }
    if (PosManager->LastIndex + 1 != Positions) {
        state.SkipWithError("the positions did not arrive");
        return;
    }
    // The charts' first quotes open their live bars: the steady road is what is measured.
    for (const TIPString& batch : road.Batch)
        road.Dispatch(MsgQuoteBatch, batch);

    size_t next = 0, nextBare = 0;
    Currency check = 0;
    const auto project = [&] {
        road.Dispatch(MsgQuoteBatch, road.Batch[next]);
        next = (next + 1) % road.Batch.size();
    };
    const auto reference = [&] {
        const AnsiString& bytes = road.Batch[nextBare].Body();
        nextBare = (nextBare + 1) % road.Batch.size();
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        bench::TRawReader m {data, data + bytes.size()};
        check += static_cast<Currency>(m.DateTime());
        while (!m.AtEnd()) {
            check += m.Byte();
            check += m.Byte();
            check += m.Curr();
            check += m.Curr();
            check += m.Curr();
            check += m.Byte();
        }
        benchmark::DoNotOptimize(check);
    };
    bench::MeasureRatio(state, counter, Rounds, project, reference);
    int bars = 0;
    for (TGraphForm* chart : road.Charts)
        bars += chart->ChartData.GetBarCount();
    state.counters["chart_bars"] = bars / static_cast<double>(road.Charts.size());
}

void BM_QuoteRoadCharts(benchmark::State& state)
{
    RoadCharts(state, "ratio_road_charts", 10);
}
BENCHMARK(BM_QuoteRoadCharts)->Unit(benchmark::kMicrosecond);

void BM_QuoteRoadCharts50(benchmark::State& state)
{
    RoadCharts(state, "ratio_road_charts50", 50);
}
BENCHMARK(BM_QuoteRoadCharts50)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
