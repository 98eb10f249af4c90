// The local alarm test of every quote item: a full list of 100 alarms against a snapshot, when none of
// them is on the quoted symbol (the usual case) and when ten of them fire.
#include "BenchSupport.h"
#include "trading/AlarmManager.h"
#include "trading/TradingEnv.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

class TBenchEnv : public TTradingEnv
{
public:
    QString Home;
    AnsiString Text(int) override { return AnsiString(); }
    bool YellOrdExe() override { return false; }
    QString HomeFolder() override { return Home; }
    TDateTime ServerTime() override { return 0; }
    int HourOffset() override { return 0; }
    Currency GetBid(unsigned char, const AnsiString&) override { return 0; }
    Currency GetAsk(unsigned char, const AnsiString&) override { return 0; }
    void Log(const AnsiString&) override {}
};

void BM_AlarmCheckQuote(benchmark::State& state)
{
    QTemporaryDir home;
    TBenchEnv env;
    env.Home = home.path();
    TAlarmManager store;
    store.SetEnv(&env);
    const int firing = static_cast<int>(state.range(0));
    // Ninety alarms on other symbols of the same market, ten on the quoted one.
    for (int i = 0; i < TAlarmManager::Capacity; ++i)
        store.AddAlarm(1, i < TAlarmManager::Capacity - 10 ? "SYM" + AnsiString::number(i) : AnsiString("EURUSD"), ">",
                       12000, true);
    TQuote q;
    q.Market = 1;
    q.Symbol = "EURUSD";
    q.Bid = q.Ask = q.Last = firing ? 12001 : 11999;
    q.Time = EncodeDateTime(2026, 12, 10, 12, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.CheckQuote(q));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AlarmCheckQuote)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
