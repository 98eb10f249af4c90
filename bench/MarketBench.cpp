// Quote dispatch into the symbol tables (message 16 items into the composite, FX and CFD managers, with
// their DDE items and the local quote server fed) and quote packets to 10 local clients on loopback.
#include "BenchSupport.h"
#include "market/DBCSignal.h"
#include "market/MarketHost.h"
#include "market/QuoteManager.h"
#include "platform/DdeServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Each of the three markets gets 200 symbols, and each quote batch carries 90 items.
constexpr int SymbolsPerMarket = 200;
constexpr int ItemsPerBatch = 90;
constexpr int LocalClients = 10;

// The host grants DDE and the DBC signal, reports zero for hour offset and server time, and drops
// error boxes and log lines. Markets 0 to 5 get their DDE item slots from the owned tables; any
// other market gets null.
class TBenchHost : public TMarketHost
{
public:
    TDdeServerConv Conv{"Quote"};
    std::unique_ptr<TDdeItemTables> Tables = std::make_unique<TDdeItemTables>();
    bool DdeGranted() const override { return true; }
    bool DBCSignalGranted() const override { return true; }
    int HourOffset() const override { return 0; }
    TDateTime ServerTime() const override { return 0; }
    TDdeServerConv* DdeConversation() override { return &Conv; }
    TDdeItemPair* DdeItems(unsigned char market) override { return market < 6 ? Tables->Slots[market] : nullptr; }
    void UpdateSubscriptions() override {}
    void ShowErrorBox(int, int) override {}
    void LogLine(const AnsiString&) override {}
};

void BM_QuoteBatchIntoManagers(benchmark::State& state)
{
    QTemporaryDir home;
    TBenchHost host;
    TDBCSignal dbc(nullptr, &host, 0); // fed, but without clients it builds nothing
    TQuoteManager qm(&dbc, home.path(), &host);
    TIPString tables;
    // Symbol tables for markets 0, 1 and 2 are read once before timing, so every batch finds its
    // symbols.
    for (unsigned char market = 0; market < 3; ++market)
        bench::AddTable(tables, market, SymbolsPerMarket);
    qm.ReadSymbols(tables);
    std::vector<TIPString> batches;
    // All 16 batches are built before timing, and each iteration takes the next in turn, so only
    // dispatch is measured.
    for (int s = 0; s < 16; ++s)
        batches.push_back(bench::QuoteBatch(s, ItemsPerBatch, SymbolsPerMarket));
    size_t next = 0;
    Currency sum = 0;
    for (auto _ : state) {
        // Summing each dispatched quote's Ask gives DoNotOptimize a result that depends on the
        // dispatch.
        qm.ReadQuoteBatch(batches[next], [&](TQuote& q) { sum += q.Ask; });
        next = (next + 1) % batches.size();
    }
    benchmark::DoNotOptimize(sum);
    // Each iteration counts as the 90 items of one batch.
    state.SetItemsProcessed(state.iterations() * ItemsPerBatch);
}
BENCHMARK(BM_QuoteBatchIntoManagers);

void BM_QuotePacketsToLocalClients(benchmark::State& state)
{
    TBenchHost host;
    TDBCSignal dbc(nullptr, &host, 0);
    dbc.Open();
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < LocalClients; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, dbc.Port());
        socket->waitForConnected(3000);
        // The hello is 64 bytes: a fixed 12-byte tag at the start, the client's name from offset
        // 20, and zeros elsewhere.
        QByteArray hello(64, '\0');
        std::memcpy(hello.data(), "DBCQSHdr0140", 12);
        const QByteArray name = "Client" + QByteArray::number(i);
        std::memcpy(hello.data() + 20, name.constData(), static_cast<size_t>(name.size()));
        socket->write(hello);
        socket->flush();
        clients.push_back(std::move(socket));
    }
    // Up to 1000 short event-loop passes let the server accept and register the clients; if fewer
    // than 10 register, the benchmark is skipped.
    for (int spin = 0; spin < 1000 && dbc.GetClientCount() < LocalClients; ++spin)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (dbc.GetClientCount() < LocalClients) {
        state.SkipWithError("local clients did not register");
        return;
    }
    const TDateTime t = EncodeDateTime(2026, 12, 12, 10, 0, 0);
    qint64 received = 0;
    int n = 0;
    for (auto _ : state) {
        // The two varying prices cycle through 50 values, the second always 3 above the first: n =
        // 51 gives 12001 and 12004.
        dbc.SendQuote("EURUSD.DBC", 4, 0, 12000 + n % 50, 12003 + n % 50, 12100, 11900, t);
        // Let the sockets move the bytes now and then, so the buffers stay small.
        if (++n % 64 == 0) {
            QCoreApplication::processEvents();
            for (auto& c : clients)
                received += c->readAll().size();
        }
    }
    benchmark::DoNotOptimize(received);
    // One sent quote counts as one packet to each of the 10 clients.
    state.SetItemsProcessed(state.iterations() * LocalClients);
    state.counters["packets"] = benchmark::Counter(static_cast<double>(state.iterations() * LocalClients),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QuotePacketsToLocalClients);

} // namespace

int main(int argc, char** argv)
{
    // The application object provides the event loop that the sockets and processEvents calls rely
    // on.
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
