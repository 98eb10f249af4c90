// Quote revaluation of the open positions: every quote item revalues all positions (close prices,
// profit with conversion, commission, swap, totals, newest-first order).
#include "connection/IPString.h"
#include "platform/DateTime.h"
#include "trading/PosManager.h"
#include "trading/TradingEnv.h"

#include <benchmark/benchmark.h>

#include <map>
#include <utility>

namespace {

class TBenchEnv : public TTradingEnv
{
public:
    std::map<std::pair<int, AnsiString>, std::pair<Currency, Currency>> Prices;
    AnsiString Text(int) override { return AnsiString(); }
    bool YellOrdExe() override { return false; }
    QString HomeFolder() override { return QString(); }
    TDateTime ServerTime() override { return EncodeDateTime(2026, 12, 10, 12, 0, 0); }
    int HourOffset() override { return 0; }
    Currency GetBid(unsigned char market, const AnsiString& symbol) override
    {
        auto it = Prices.find({market, symbol});
        return it == Prices.end() ? 0 : it->second.first;
    }
    Currency GetAsk(unsigned char market, const AnsiString& symbol) override
    {
        auto it = Prices.find({market, symbol});
        return it == Prices.end() ? 0 : it->second.second;
    }
    void Log(const AnsiString&) override {}
};

const char* const Symbols[] = {"EURUSD", "GBPUSD", "USDJPY", "USDCHF", "AUDUSD", "EURJPY", "EURGBP", "NZDUSD"};

void BM_QuoteRevaluation(benchmark::State& state)
{
    const int positions = static_cast<int>(state.range(0));
    TBenchEnv env;
    for (int s = 0; s < 8; ++s)
        env.Prices[{1, Symbols[s]}] = {12000 + s * 100, 12002 + s * 100};
    TPosManager store;
    store.SetEnv(&env);
    TIPString message;
    message.AddCurr(100000LL * 10000);
    message.AddInt(1000);
    const TDateTime now = EncodeDateTime(2026, 12, 10, 12, 0, 0);
    for (int i = 0; i < positions; ++i) {
        message.AddInt(1000 + i);
        message.AddInt(1);
        message.AddByte(1);
        message.AddString(Symbols[i % 8]);
        message.AddInt(4);
        message.AddInt(1 + i % 5);
        message.AddByte(i % 2);
        message.AddByte(1);
        message.AddCurr(11900 + i);
        message.AddCurr(1000LL * 10000);
        message.AddByte(i % 3);                       // conversion kinds 0, 1, 2
        message.AddString(i % 2 ? "USDJPY" : "GBPUSD");
        message.AddByte(i % 2);
        message.AddCurr(100000LL * 10000);
        message.AddCurr(2 * 10000);
        message.AddCurr(5 * 10000);
        message.AddDateTime(now - (i % 7) - (i % 24) / 24.0);
    }
    store.SyncPositions(message);
    int step = 0;
    for (auto _ : state) {
        // One quote item: one symbol's prices move, then every position is revalued.
        auto& price = env.Prices[{1, Symbols[step % 8]}];
        const Currency move = (step % 2) ? 3 : -3;
        price.first += move;
        price.second += move;
        ++step;
        store.OnQuotes();
        benchmark::DoNotOptimize(store.ProfitLoss);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuoteRevaluation)->Arg(200);

} // namespace

BENCHMARK_MAIN();
