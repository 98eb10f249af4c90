// Quote revaluation of the open positions: every quote item revalues all positions (close prices,
// profit with conversion, commission, swap, totals, newest-first order).
#include "BenchSupport.h"
#include "connection/IPString.h"
#include "market/QuoteManager.h"
#include "platform/DateTime.h"
#include "trading/PosManager.h"
#include "trading/TradingEnv.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <map>
#include <utility>
#include <vector>

namespace {

// A trading environment stub: its bid and ask come only from Prices, and every other hook returns
// an empty or fixed value, so a run depends on nothing outside this file.
class TBenchEnv : public TTradingEnv
{
public:
    // Keyed by (market, symbol), holding (bid, ask); the benchmark fills it before syncing and
    // moves one entry per iteration.
    std::map<std::pair<int, AnsiString>, std::pair<Currency, Currency>> Prices;
    AnsiString Text(int) override { return AnsiString(); }
    bool YellOrdExe() override { return false; }
    QString HomeFolder() override { return QString(); }
    // The same instant that PositionsMessage stamps as now, so each position's age is the same on
    // every run.
    TDateTime ServerTime() override { return EncodeDateTime(2026, 12, 10, 12, 0, 0); }
    int HourOffset() override { return 0; }
    Currency GetBid(unsigned char market, const AnsiString& symbol) override
    {
        // A pair absent from Prices yields 0 for both bid and ask.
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

// Indexed by i % 8 in PositionsMessage and by step % 8 in the loop, so every symbol holds
// positions and takes moves.
const char* const Symbols[] = {"EURUSD", "GBPUSD", "USDJPY", "USDCHF", "AUDUSD", "EURJPY", "EURGBP", "NZDUSD"};

// Message 48 with `positions` positions over the eight symbols, of every conversion kind.
TIPString PositionsMessage(int positions)
{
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
        // Open prices rise with the index: position 0 opens at 11900 and position 199 at 12099.
        message.AddCurr(11900 + i);
        message.AddCurr(1000LL * 10000);
        message.AddByte(i % 3); // conversion kinds 0, 1, 2
        // Even positions convert through GBPUSD and odd ones through USDJPY.
        message.AddString(i % 2 ? "USDJPY" : "GBPUSD");
        message.AddByte(i % 2);
        message.AddCurr(100000LL * 10000);
        message.AddCurr(2 * 10000);
        message.AddCurr(5 * 10000);
        // The open time lies i % 7 days and (i % 24) hours before now; for example, i = 10 opens 3
        // days 10 hours earlier, so the newest-first order mixes positions.
        message.AddDateTime(now - (i % 7) - (i % 24) / 24.0);
    }
    return message;
}

// The store alone: one symbol's prices move, then every position is revalued.
void BM_QuoteRevaluation(benchmark::State& state)
{
    TBenchEnv env;
    for (int s = 0; s < 8; ++s)
        env.Prices[{1, Symbols[s]}] = {12000 + s * 100, 12002 + s * 100};
    TPosManager store;
    store.SetEnv(&env);
    store.SyncPositions(PositionsMessage(static_cast<int>(state.range(0))));
    int step = 0;
    for (auto _ : state) {
        auto& price = env.Prices[{1, Symbols[step % 8]}];
        // Because 8 is even, a symbol's step always has the same parity, so EURUSD (step 0, 8, …)
        // always moves by -3 and GBPUSD always by +3.
        const Currency move = (step % 2) ? 3 : -3;
        price.first += move;
        price.second += move;
        ++step;
        store.OnQuotes();
        // This keeps the revalued total observed so that OnQuotes is not optimised away.
        benchmark::DoNotOptimize(store.ProfitLoss);
    }
    state.SetItemsProcessed(state.iterations());
}
// The argument is the number of positions synced into the store.
BENCHMARK(BM_QuoteRevaluation)->Arg(200);

// The terminal's road of one FX quote item: the market data facade takes it, then the position store
// revalues its positions at the facade's prices.
void BM_QuoteItemThroughFacadeIntoPositions(benchmark::State& state)
{
    QTemporaryDir home;
    TQuoteManager quotes(nullptr, home.path());
    TIPString table;
    table.AddByte(1);
    table.AddByte(8);
    for (int s = 0; s < 8; ++s)
        bench::AddSymbolRecord(table, 1, Symbols[s], static_cast<unsigned char>(s), 12000 + s * 100,
                               EncodeDateTime(2026, 12, 9, 22, 0, 0));
    quotes.ReadSymbols(table);
    // The global facade is swapped for this one and put back on both exits below.
    TQuoteManager* saved = QuoteManager;
    QuoteManager = &quotes;
    TPosManager store; // the terminal's own neighbours: prices from the global facade
    store.SyncPositions(PositionsMessage(static_cast<int>(state.range(0))));
    std::vector<TIPString> items;
    for (int i = 0; i < 16; ++i) {
        TIPString m;
        m.AddDateTime(EncodeDateTime(2026, 12, 10, 12, 0, i));
        // Item i quotes symbol index i % 8 at its base price plus (i % 3) - 1; for example, i = 5
        // gives index 5 at 12501.
        bench::AddQuoteItem(m, 1, static_cast<unsigned char>(i % 8), 12000 + (i % 8) * 100 + (i % 3) - 1);
        items.push_back(m);
    }
    // A single warm-up batch: if position 0 still has no close price, the facade's prices never
    // reached the store, and timing would measure an empty path.
    quotes.ReadQuoteBatch(items[0], [&](TQuote&) { store.OnQuotes(); });
    if (store.Items[0].ClosePrice == 0) {
        QuoteManager = saved;
        state.SkipWithError("the facade did not take the symbol table");
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        quotes.ReadQuoteBatch(items[next], [&](TQuote&) { store.OnQuotes(); });
        // The loop cycles through the 16 items built before it, so building them is not timed.
        next = (next + 1) % items.size();
        benchmark::DoNotOptimize(store.ProfitLoss);
    }
    QuoteManager = saved;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuoteItemThroughFacadeIntoPositions)->Arg(200);

} // namespace

int main(int argc, char** argv)
{
    // Qt objects such as QTemporaryDir and the quote manager are built inside the benchmarks while
    // this application object is alive.
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
