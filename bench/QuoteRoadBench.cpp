// The quote road: message 16 batches of 1 to 50 items through the dispatcher's code table into the quote
// handler, the market data stores and N open chart windows and quote tables. Reports items per second
// and the longest single batch.
#include "BenchSupport.h"
#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "forms/FormSeams.h"
#include "market/QuoteManager.h"
#include "trading/PosManager.h"

#include <QApplication>
#include <QMdiArea>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int SymbolsPerMarket = 200;

// A chart window as the road sees it: it keeps the last price of its symbol.
class TBenchChart : public TChildForm, public TChartFormSeam
{
public:
    TBenchChart() : TChildForm(wkChart) {}
    Currency Last = 0;
    int Quotes = 0;
    void OnQuote(const TQuote& quote) override
    {
        if (quote.Symbol.size() == Symbol.size())
            Last = quote.Bid;
        ++Quotes;
    }
    int RequestId() const override { return 0; }
    void OnHistoryReply(TIPString&, unsigned char) override {}
    void OnCandleUpdate(unsigned char, unsigned char, const TCandle&, const AnsiString&) override {}
    void CollectSymbols(TIPString&, int&) override {}
    std::vector<std::pair<unsigned char, int>> GetChartInfs() const override { return {}; }
    void DrawTradeItems() override {}
    void ReloadStudyDefaults() override {}
    TProgressClosure HistoryCallback() override { return {}; }
    AnsiString Symbol = "SYM1_1";
};

// A quote table window: it takes the names of the symbols a batch updated.
class TBenchTable : public TChildForm, public TQuoteFormSeam
{
public:
    explicit TBenchTable(int kind) : TChildForm(static_cast<unsigned char>(kind)) {}
    int Names = 0;
    void UpdateSymbols(const TIPString& names) override { Names += TIPString(names).Length(); }
    void UpdateSymbol(unsigned char, const AnsiString&) override {}
    void WriteSubscription(TIPString&) override {}
};

// Arguments: items per batch, open chart windows (plus five quote tables).
void BM_QuoteRoad(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    const int windows = static_cast<int>(state.range(1));
    QTemporaryDir home;
    TQuoteManager quotes(nullptr, home.path());
    TIPString tables;
    for (unsigned char market = 0; market < 3; ++market)
        bench::AddTable(tables, market, SymbolsPerMarket);
    quotes.ReadSymbols(tables);
    TPosManager positions(&quotes);

    QMdiArea area;
    TFormRegistry forms(&area);
    forms.ResetDesktop();
    for (int i = 0; i < windows; ++i)
        area.addSubWindow(new TBenchChart);
    for (int i = 0; i < 5; ++i)
        area.addSubWindow(new TBenchTable(wkQuoteTable + i));
    TDataRouter router(&forms);
    router.Quotes = &quotes;
    router.Positions = &positions;
    router.IsOnline = [] { return true; };
    router.HookStores();
    // The rows the terminal registers: the router's own.
    TMsgDispatcher dispatcher;
    router.RegisterRows(dispatcher);

    std::vector<TIPString> batches;
    for (int s = 0; s < 16; ++s)
        batches.push_back(bench::QuoteBatch(s, items, SymbolsPerMarket));
    size_t next = 0;
    double longest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        dispatcher.Dispatch(MsgQuoteBatch, batches[next]);
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        longest = std::max(longest, took.count());
        next = (next + 1) % batches.size();
    }
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["longest_batch_us"] = longest;
}
BENCHMARK(BM_QuoteRoad)
    ->ArgsProduct({{1, 10, 50}, {0, 10, 50}})
    ->ArgNames({"items", "charts"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
