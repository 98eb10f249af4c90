// The settled trades and account operations stores: a Refresh reply that repeats every known trade (each
// record is looked up among those stored), the sort of a full list, and the list page of a full list.
#include "BenchSupport.h"
#include "connection/IPString.h"
#include "platform/DateTime.h"
#include "platform/HtmlPage.h"
#include "testbroker/TradingWire.h"
#include "trading/AccountOpManager.h"
#include "trading/TradeManager.h"
#include "trading/TradingEnv.h"

#include <QCoreApplication>

#include <memory>

namespace {

// A trading environment whose every call gives a fixed answer (zero, false, an empty folder or the
// word "Text") and whose log drops its lines, so the stores run with no server, prices or home
// folder.
class TQuietEnv : public TTradingEnv
{
public:
    AnsiString Text(int) override { return "Text"; }
    bool YellOrdExe() override { return false; }
    QString HomeFolder() override { return QString(); }
    TDateTime ServerTime() override { return 0; }
    int HourOffset() override { return 0; }
    Currency GetBid(unsigned char, const AnsiString&) override { return 0; }
    Currency GetAsk(unsigned char, const AnsiString&) override { return 0; }
    void Log(const AnsiString&) override {}
};

// Builds `count` trade records in pairs sharing an Id: i / 2 gives the Id and 1 + i % 2 the SubId,
// so i = 0 and 1 are 5000/1 and 5000/2, and i = 2 is 5001/1. Symbols cycle over five, open times
// step an hour (1/24 of a day) and profit cycles over seven values from -300000 to 300000. Every
// record gets order numbers of its own.
TIPString TradesMessage(int count)
{
    const char* const symbols[] = {"EURUSD", "GBPUSD", "USDJPY", "IBM", "MSFT"};
    TIPString m;
    for (int i = 0; i < count; ++i) {
        TTradeManager::TTradeBuf t;
        t.Id = 5000 + i / 2;
        t.SubId = 1 + i % 2;
        t.Market = 1;
        t.Symbol = symbols[i % 5];
        t.Digits = 4;
        t.Lots = 1 + i % 3;
        t.OpenPrice = 11000 + i;
        t.ClosePrice = 11050 + i;
        t.OpenTime = EncodeDateTime(2026, 1, 1, 0, 0, 0) + i / 24.0;
        t.CloseTime = t.OpenTime + 0.1;
        t.ProfitLoss = (i % 7 - 3) * 100000;
        t.OpenOrder = 10000 + 2 * i;
        t.CloseOrder = 10001 + 2 * i;
        AddTradeRecord(m, t);
    }
    return m;
}

void BM_SyncTradesRepeated(benchmark::State& state)
{
    TQuietEnv env;
    auto store = std::make_unique<TTradeManager>();
    store->SetEnv(&env);
    const TIPString message = TradesMessage(static_cast<int>(state.range(0)));
    // The untimed first sync stores every trade, so each timed sync repeats only known trades and
    // times the lookup of each record.
    store->SyncTrades(message);
    for (auto _ : state) {
        store->SyncTrades(message);
        benchmark::DoNotOptimize(store->LastIndex);
    }
}
BENCHMARK(BM_SyncTradesRepeated)->Arg(1000);

void BM_SortTradesByProfit(benchmark::State& state)
{
    TQuietEnv env;
    auto store = std::make_unique<TTradeManager>();
    store->SetEnv(&env);
    store->SyncTrades(TradesMessage(static_cast<int>(state.range(0))));
    // Alternating between two sort keys means each sort starts from a list ordered by the other
    // key, never from one it has just sorted.
    unsigned char key = 16;
    for (auto _ : state) {
        store->Sort(key);
        key = key == 16 ? 17 : 16;
        benchmark::DoNotOptimize(store->Items[0].Id);
    }
}
BENCHMARK(BM_SortTradesByProfit)->Arg(1000);

void BM_TradeListPage(benchmark::State& state)
{
    TQuietEnv env;
    auto store = std::make_unique<TTradeManager>();
    store->SetEnv(&env);
    store->SyncTrades(TradesMessage(static_cast<int>(state.range(0))));
    TListPage page;
    page.Title = "Settled Trades";
    for (int c = 0; c < TTradeManager::Columns; ++c)
        page.Columns.push_back({"Header", "7%", "7%"});
    // Rows are taken from the store once, each as `Columns` strings read in order; only the page's
    // building is timed.
    for (int i = 0; i <= store->LastIndex; ++i) {
        TIPString row = store->GetGridRow(i);
        std::vector<AnsiString> cells;
        for (int c = 0; c < TTradeManager::Columns; ++c)
            cells.push_back(row.ReadString());
        page.Rows.push_back(std::move(cells));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ListReportPage(page));
}
BENCHMARK(BM_TradeListPage)->Arg(1000);

void BM_AccountOpsRepeated(benchmark::State& state)
{
    TQuietEnv env;
    auto store = std::make_unique<TAccountOpManager>();
    store->SetEnv(&env);
    TIPString message;
    const int count = static_cast<int>(state.range(0));
    // The reply starts with its record count, then the records, with times an hour apart.
    message.AddInt(count);
    for (int i = 0; i < count; ++i)
        AddAccountOpRecord(message, {i + 1, 100000, 1000, 101000, 46000.0 + i / 24.0, 0});
    store->SyncOps(message);
    for (auto _ : state) {
        store->SyncOps(message);
        benchmark::DoNotOptimize(store->LastIndex);
    }
}
BENCHMARK(BM_AccountOpsRepeated)->Arg(399);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
