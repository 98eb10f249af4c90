// The quote road: message 16 batches of 1 to 50 items through the dispatcher's code table into the quote
// handler, the market data stores and N open chart windows and quote tables. Reports items per second
// and the longest single batch. BM_QuoteRoadRatio reports `ratio_road`: batches of 50 items into the
// stores with 10 charts, five quote tables and 200 open positions, against a bare decode of the same bytes.
#include "BenchSupport.h"
#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "forms/FormSeams.h"
#include "market/QuoteManager.h"
#include "trading/PosManager.h"
#include "trading/TradingEnv.h"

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
    void UpdateSymbols(const TQuoteBatch& batch) override { Names += static_cast<int>(batch.Count()); }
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

// The prices the positions are valued at come from the quote tables, as in the terminal.
class TRoadEnv : public TTradingEnv
{
public:
    explicit TRoadEnv(TQuoteManager& quotes) : Quotes(quotes) {}
    TQuoteManager& Quotes;
    AnsiString Text(int) override { return AnsiString(); }
    bool YellOrdExe() override { return false; }
    QString HomeFolder() override { return QString(); }
    TDateTime ServerTime() override { return EncodeDateTime(2026, 12, 12, 10, 0, 0); }
    int HourOffset() override { return 0; }
    Currency GetBid(unsigned char market, const AnsiString& symbol) override { return Quotes.GetBid(market, symbol); }
    Currency GetAsk(unsigned char market, const AnsiString& symbol) override { return Quotes.GetAsk(market, symbol); }
    int FindSlot(unsigned char market, const AnsiString& symbol) override { return Quotes.FindSlot(market, symbol); }
    bool PricesAt(unsigned char market, int slot, const AnsiString& symbol, Currency& bid, Currency& ask) override
    {
        return Quotes.PricesAt(market, slot, symbol, bid, ask);
    }
    bool PriceCounters(qint64& quoteItems, qint64& otherChanges) override
    {
        Quotes.PriceCounters(quoteItems, otherChanges);
        return true;
    }
    int RecordKey(unsigned char market, const AnsiString& symbol) override
    {
        return Quotes.RecordKey(market, symbol);
    }
    void Log(const AnsiString&) override {}
};

void BM_QuoteRoadRatio(benchmark::State& state)
{
    constexpr int Items = 50, Charts = 10, Positions = 200, Rounds = 50;
    QTemporaryDir home;
    TQuoteManager quotes(nullptr, home.path());
    TIPString tables;
    for (unsigned char market = 0; market < 3; ++market)
        bench::AddTable(tables, market, SymbolsPerMarket);
    quotes.ReadSymbols(tables);
    TRoadEnv env(quotes);
    TPosManager positions(&quotes);
    positions.SetEnv(&env);
    positions.SyncPositions(bench::PositionsMessage(Positions, SymbolsPerMarket));

    QMdiArea area;
    TFormRegistry forms(&area);
    forms.ResetDesktop();
    std::vector<TBenchTable*> quoteTables;
    for (int i = 0; i < Charts; ++i)
        area.addSubWindow(new TBenchChart);
    for (int i = 0; i < 5; ++i) {
        quoteTables.push_back(new TBenchTable(wkQuoteTable + i));
        area.addSubWindow(quoteTables.back());
    }
    TDataRouter router(&forms);
    router.Quotes = &quotes;
    router.Positions = &positions;
    router.IsOnline = [] { return true; };
    router.HookStores();
    TMsgDispatcher dispatcher;
    dispatcher.IsOnline = [] { return true; };
    router.RegisterRows(dispatcher);

    std::vector<TIPString> batches;
    for (int s = 0; s < 16; ++s)
        batches.push_back(bench::QuoteBatch(s, Items, SymbolsPerMarket));
    size_t next = 0, nextBare = 0;
    Currency check = 0;
    const auto project = [&] {
        dispatcher.Dispatch(MsgQuoteBatch, batches[next]);
        next = (next + 1) % batches.size();
    };
    // The reference reads the same message as its handler gets it, field by field, and keeps nothing.
    const auto reference = [&] {
        check += bench::CodecDecode(batches[nextBare]);
        nextBare = (nextBare + 1) % batches.size();
        benchmark::DoNotOptimize(check);
    };
    bench::MeasureRatio(state, "ratio_road", Rounds, project, reference);
    state.counters["table_names"] = quoteTables.front()->Names > 0 ? 1 : 0;
    state.counters["position_profit"] = static_cast<double>(positions.ProfitLoss) / CurrencyScale;
}
BENCHMARK(BM_QuoteRoadRatio)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
