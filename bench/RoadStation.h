// The real main window on the quote road, for the benchmarks that feed it: logged in with the demo account's
// services, the symbol tables, the open positions, the quote tables and chart windows with their history,
// all brought in through its own dispatcher; and the quote batches (message 16) it is fed.
#pragma once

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

#include <QMessageBox>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bench {

constexpr int RoadSymbolsPerMarket = 200;
constexpr int RoadItems = 50;
constexpr int RoadHistoryBars = 5000;
// The batches come on a Thursday morning, inside the symbols' trading time.
constexpr int RoadDay = 10;
// The seeds of the item spread: a symbol is "quoted" when one of them names it.
constexpr int RoadSeeds = 16;

inline AnsiString RoadSymbol(int market, int index)
{
    return "SYM" + AnsiString::number(market) + "_" + AnsiString::number(index);
}

// The (market, index) pairs the batches' item spread quotes.
inline std::set<std::pair<int, int>> RoadQuoted()
{
    std::set<std::pair<int, int>> quoted;
    for (int seed = 0; seed < RoadSeeds; ++seed)
        for (int i = 0; i < RoadItems; ++i)
            quoted.emplace(i % 3, (i * 7 + seed) % RoadSymbolsPerMarket);
    return quoted;
}

// Batch number n of a run: its time n * `seconds` after 10:00:00 (the seconds are what the message carries,
// so batches cross minutes and the charts open bars as they go), first one item for each of `first` near
// its symbol's price, then the item spread of seed n % RoadSeeds up to `items` in all.
inline TIPString RoadBatch(long n, double seconds, const std::vector<std::pair<int, int>>& first, int items = RoadItems)
{
    TIPString m;
    m.AddDateTime(EncodeDateTime(2026, 12, RoadDay, 10, 0, 0) + std::floor(n * seconds) / 86400.0);
    int i = 0;
    for (const auto& [market, index] : first) {
        // Within the history's range, wandering a little with every batch.
        AddQuoteItem(m, static_cast<unsigned char>(market), static_cast<unsigned char>(index),
                     12000 + index + (n * 7 + i * 5) % 23 - 11);
        ++i;
    }
    const long seed = n % RoadSeeds;
    for (int k = 0; i < items; ++i, ++k)
        AddQuoteItem(m, static_cast<unsigned char>(k % 3), static_cast<unsigned char>((k * 7 + seed) % RoadSymbolsPerMarket),
                     12000 + (k * 13 + seed) % 97);
    return m;
}

class TRoadStation
{
public:
    struct TOptions
    {
        int Charts = 10;
        int QuotedCharts = 5; // the first ones are on symbols the batches quote, the others on symbols none quotes
        int QuoteTables = 3;
        int Positions = 200;
        std::vector<int> HistoryBars; // bars of each chart's history; the charts past it take RoadHistoryBars
    };

    explicit TRoadStation(const TOptions& o) : Options(o)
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
            AddTable(tables, market, RoadSymbolsPerMarket);
        Dispatch(MsgSymbolTables, tables);
        if (o.Positions > 0)
            Dispatch(MsgSyncPositions, PositionsMessage(o.Positions, RoadSymbolsPerMarket));
        OpenQuoteTables(o.QuoteTables);
        OpenCharts(o.Charts, o.QuotedCharts);
    }
    ~TRoadStation() { TSessionTimer::RealTime = true; }

    void Dispatch(unsigned char code, const TIPString& message) { Station->Session().Dispatcher().Dispatch(code, message); }

    // What a run is made of; an empty text when all is in place.
    const char* Missing() const
    {
        if (static_cast<int>(Charts.size()) != Options.Charts)
            return "a chart window did not take its history";
        size_t tables = 0;
        for (int kind = wkQuoteTable; kind <= wkQuoteTableLast; ++kind)
            tables += Station->Forms().Forms(static_cast<unsigned char>(kind)).size();
        if (static_cast<int>(tables) != Options.QuoteTables)
            return "a quote table did not open";
        if (PosManager->LastIndex + 1 != Options.Positions)
            return "the positions did not arrive";
        return "";
    }

    // Each table holds twenty symbols of every market, half of them quoted by the batches.
    void OpenQuoteTables(int count)
    {
        for (int t = 0; t < count; ++t) {
            TSymbTable* table = Station->SymbTables->Add();
            if (!table)
                return;
            TIPString symbols, columns, settings;
            symbols.AddInt(3 * 20 - 1);
            for (int market = 0; market < 3; ++market)
                for (int i = 0; i < 20; ++i) {
                    symbols.AddByte(static_cast<unsigned char>(market));
                    symbols.AddString(RoadSymbol(market, t * 20 + i * (i % 2 ? 1 : 3)));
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

    // `count` charts of M1, M5, M15 and H1 in turn; the first `quoted` on symbols the batches quote, the others
    // on symbols no batch quotes. Each gets a history reply (5,000 bars unless the options say) ending at the
    // batches' minute.
    void OpenCharts(int count, int quoted)
    {
        static const TIntervType periods[] = {itM1, itM5, itM15, itH1};
        const auto spread = RoadQuoted();
        std::vector<std::pair<int, int>> on, off;
        for (int index = 0; index < RoadSymbolsPerMarket; ++index)
            for (int market = 0; market < 3; ++market)
                (spread.count({market, index}) ? on : off).emplace_back(market, index);
        const TDateTime last = EncodeDateTime(2026, 12, RoadDay, 10, 0, 0);
        for (int c = 0; c < count; ++c) {
            const auto [market, index] = c < quoted ? on[static_cast<size_t>(c) * 7 % on.size()]
                                                    : off[static_cast<size_t>(c - quoted) * 3 % off.size()];
            const AnsiString name = RoadSymbol(market, index);
            const TIntervType period = periods[c % 4];
            TGraphForm* chart = Station->Charts().OpenChart(static_cast<char>(market), name, period);
            if (!chart)
                continue;
            TBreakTimeInf breaks;
            QuoteManager->GetBreakTimes(static_cast<unsigned char>(market), name, &breaks);
            const int want = c < static_cast<int>(Options.HistoryBars.size()) ? Options.HistoryBars[c] : RoadHistoryBars;
            const auto trading = TBrokerHistory::TradingSlots(breaks, period, last, want, 0);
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
            if (chart->ChartData.IsComplete() && chart->ChartData.GetBarCount() >= want) {
                Charts.push_back(chart);
                ChartSymbols.emplace_back(market, index);
            }
        }
    }

    // Whether the quote store and the charts of the quoted symbols hold the last bid each symbol took from
    // `batches`, read from their bytes: an empty text when they do, else the first that does not.
    std::string Unquoted(const std::vector<TIPString>& batches) const
    {
        std::map<std::pair<int, int>, Currency> last;
        for (const TIPString& batch : batches) {
            const AnsiString& bytes = batch.Body();
            const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
            TRawReader m {data, data + bytes.size()};
            m.DateTime();
            while (!m.AtEnd()) {
                const int market = m.Byte(), index = m.Byte();
                last[{market, index}] = m.Curr();
                m.Curr();
                m.Curr();
                m.Byte();
            }
        }
        for (const auto& [symbol, bid] : last) {
            const AnsiString name = RoadSymbol(symbol.first, symbol.second);
            if (QuoteManager->GetBid(static_cast<unsigned char>(symbol.first), name) != bid)
                return "the quote store does not hold the last bid of " + name.toStdString();
        }
        for (size_t c = 0; c < Charts.size(); ++c) {
            const auto [market, index] = ChartSymbols[c];
            const auto bid = last.find({market, index});
            const AnsiString name = RoadSymbol(market, index);
            if (bid != last.end() &&
                Charts[c]->ChartData.GetLastCandle(static_cast<unsigned char>(market), name).Close != bid->second)
                return "the chart of " + name.toStdString() + " does not show its last bid";
        }
        return {};
    }

    TOptions Options;
    QTemporaryDir Home;
    std::unique_ptr<TQuoteStation> Station;
    std::vector<TGraphForm*> Charts;
    std::vector<std::pair<int, int>> ChartSymbols;
};

// Counts the messages of one code that its row of the dispatcher handled to the end, while it lives: the
// work a run did, which a run that read bytes and handled nothing must not pass for. The row is put back after.
class TRowCount
{
public:
    TRowCount(TMsgDispatcher& dispatcher, unsigned char code) : FDispatcher(dispatcher), FCode(code)
    {
        if (const TMsgDispatcher::TRow* row = dispatcher.Row(code))
            FRow = *row;
        if (!FRow.Handler)
            return;
        dispatcher.Register(code, [this](unsigned char c, TIPString& m) {
            FRow.Handler(c, m);
            ++Handled;
        }, FRow.LogText, FRow.OnlineOnly);
    }
    ~TRowCount()
    {
        if (FRow.Handler)
            FDispatcher.Register(FCode, FRow.Handler, FRow.LogText, FRow.OnlineOnly);
    }
    TRowCount(const TRowCount&) = delete;
    TRowCount& operator=(const TRowCount&) = delete;

    int Handled = 0;

private:
    TMsgDispatcher& FDispatcher;
    unsigned char FCode;
    TMsgDispatcher::TRow FRow;
};

// A bare decode of a batch's bytes by the minimal hand-written reader; the sum keeps it from being dropped.
inline Currency RawDecode(const TIPString& batch)
{
    const AnsiString& bytes = batch.Body();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    TRawReader m {data, data + bytes.size()};
    Currency check = static_cast<Currency>(m.DateTime());
    while (!m.AtEnd()) {
        check += m.Byte();
        check += m.Byte();
        check += m.Curr();
        check += m.Curr();
        check += m.Curr();
        check += m.Byte();
    }
    return check;
}

// The road of `road` in its steady state: the charts' first quotes (RoadBatch batches from 0, `n` on return)
// open their live bars. False, with the benchmark failed, when a part of the window is missing.
inline bool SteadyRoad(benchmark::State& state, TRoadStation& road, long& n)
{
    if (const char* missing = road.Missing(); *missing) {
        state.SkipWithError(missing);
        return false;
    }
    for (n = 0; n < RoadSeeds; ++n)
        road.Dispatch(MsgQuoteBatch, RoadBatch(n, 1.0, {}));
    return true;
}

// The quote road of `road`: RoadBatch batches a second apart from `n` on, `rounds` a block, through the
// window's dispatcher into its stores and windows, against the faster of two bare decodes of the same bytes
// (MeasureRatioFaster; counter `name`). `batches` counts the batches the dispatcher handled to the end; a run
// that handled fewer than it was given, or after which the store and the quoted charts do not hold the last
// block's bids, fails. The batches must stay within the symbols' trading day (00:15 to 22:00 from 10:00 on),
// where the charts take them: at most 43,000 in all.
inline void MeasureRoad(benchmark::State& state, const std::string& name, TRoadStation& road, long& n, int rounds = 20)
{
    std::vector<TIPString> round;
    size_t next = 0, nextRaw = 0, nextCodec = 0;
    Currency check = 0;
    const auto prepare = [&] {
        round.clear();
        for (int i = 0; i < rounds; ++i)
            round.push_back(RoadBatch(n++, 1.0, {}));
        next = nextRaw = nextCodec = 0;
    };
    const auto project = [&] { road.Dispatch(MsgQuoteBatch, round[next++]); };
    const auto reader = [&] {
        check += RawDecode(round[nextRaw++]);
        benchmark::DoNotOptimize(check);
    };
    const auto codec = [&] {
        check += CodecDecode(round[nextCodec++]);
        benchmark::DoNotOptimize(check);
    };
    int handled = 0;
    {
        TRowCount batches(road.Station->Session().Dispatcher(), MsgQuoteBatch);
        MeasureRatioFaster(state, name, rounds, prepare, project, reader, codec);
        handled = batches.Handled;
    }
    state.counters["batches"] = handled;
    const long given = static_cast<long>(state.iterations()) * rounds;
    if (handled != given)
        state.SkipWithError(("the dispatcher handled " + std::to_string(handled) + " of " + std::to_string(given) +
                             " batches").c_str());
    else if (const std::string unquoted = road.Unquoted(round); !unquoted.empty())
        state.SkipWithError(unquoted.c_str());
}

} // namespace bench
