// History decoding of a 5,000-bar reply with the break tables of a CMP symbol: the weekend, the daily
// session from the symbol table and a hundred holidays from the holiday list. Reports `ratio_history` for a
// plain reply and `ratio_history_compact` for a compact one: the decoder against a bare read of the same body.
#include "BenchSupport.h"
#include "charts/ChartDataDecoder.h"
#include "charts/QuoteManagerBreaks.h"
#include "market/QuoteManager.h"
#include "testbroker/BrokerHistory.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

constexpr int Bars = 5000;
constexpr int HolidayCount = 100;

// The holiday list (message 69) with every holiday on the CMP symbol SYM0_1: one day a week from 2022 on.
TIPString HolidayList()
{
    TIPString m;
    m.AddInt(HolidayCount - 1);
    const TDateTime first = EncodeDate(2022, 6, 1);
    for (int i = 0; i < HolidayCount; ++i) {
        m.AddInt(i + 1);
        m.AddString("Holiday");
        m.AddDateTime(first + i * 9);
        m.AddDateTime(first + i * 9 + 1);
        m.AddString("SYM0_1;");
        for (int k = 0; k < 4; ++k)
            m.AddString("");
    }
    return m;
}

Currency BarPrice(int i)
{
    return 12000 + (i * 37) % 400;
}

// A compact-format reply of the same bars: prices of four decimals coded against their running value.
TIPString CompactReply()
{
    QList<TBrokerBar> bars;
    for (int i = 0; i < Bars; ++i) {
        const Currency p = BarPrice(i);
        bars.append(TBrokerBar {p, p + 7, p - 6, p + 2, 100 + i % 50});
    }
    return TIPString(TBrokerHistory::CompactBody(EncodeDateTime(2023, 1, 2, 8, 0, 0), EncodeTime(0, 5, 0), bars, 4));
}

// The bare read of a compact price: the steps of the running value and of the decimal position, then the
// last two digits; the position is counted from the value's first digit.
struct TBareCompact
{
    int Point = 0;
    qint64 Running = 0;

    Currency Price(TIPString& body)
    {
        for (;;) {
            const unsigned b = body.ReadByte();
            const unsigned lo = b % 16, hi = b / 16;
            if (lo == 12 || (body.IsEmpty() && lo > 10))
                return 0;
            if (lo == 13)
                Running += hi;
            else if (lo == 14)
                Running -= hi;
            else if (lo == 11)
                Point += hi == 1 ? 1 : hi == 0 ? -1 : 0;
            else if (lo != 15) {
                qint64 value = Running * 100 + (lo - 1) * 10 + hi;
                int digits = 1;
                for (qint64 v = value; v >= 10; v /= 10)
                    ++digits;
                // Ten-thousandths: four decimals after the point that stands before character Point.
                for (int fraction = digits - (Point - 1); fraction < 4; ++fraction)
                    value *= 10;
                return value;
            }
        }
    }
};

// A plain-format reply of M5 bars from a Monday morning.
TIPString Reply()
{
    TIPString s;
    s.AddByte(0);
    s.AddDateTime(EncodeDateTime(2023, 1, 2, 8, 0, 0));
    s.AddDateTime(EncodeTime(0, 5, 0));
    s.AddInt(Bars);
    for (int i = 0; i < Bars; ++i) {
        const Currency p = BarPrice(i);
        s.AddCurr(p);
        s.AddCurr(p + 7);
        s.AddCurr(p - 6);
        s.AddCurr(p + 2);
        s.AddInt(100 + i % 50);
    }
    return s;
}

// The symbol tables and holidays the decoder moves bars out of the breaks with, as both ratios use them.
struct THistoryDecoding
{
    THistoryDecoding()
    {
        TIPString tables;
        bench::AddTable(tables, 0, 20);
        Quotes.ReadSymbols(tables);
        Quotes.UpdateHolidays(HolidayList());
    }
    QTemporaryDir Home;
    TQuoteManager Quotes {nullptr, Home.path()};
    TQuoteManagerBreaks Breaks {&Quotes};
    TChartDataDecoder Decoder {&Breaks};
    const TChartInf Symbol {0, "SYM0_1", "SYM0_1", 1, 4};
};

void BM_HistoryRatio(benchmark::State& state)
{
    THistoryDecoding history;
    TChartDataDecoder& decoder = history.Decoder;
    const TChartInf& symbol = history.Symbol;
    const TIPString reply = Reply();

    std::size_t bars = 0;
    Currency check = 0;
    const auto project = [&] {
        TIPString body = reply;
        TCandles out;
        decoder.Decode(itM5, body, out, symbol);
        bars += out.size();
        benchmark::DoNotOptimize(out.data());
    };
    const auto reference = [&] {
        TIPString body = reply;
        check += body.ReadByte();
        check += static_cast<Currency>(body.ReadDateTime() + body.ReadDateTime());
        const qint64 count = body.ReadInt();
        for (qint64 i = 0; i < count && !body.IsEmpty(); ++i) {
            check += body.ReadCurr();
            check += body.ReadCurr();
            check += body.ReadCurr();
            check += body.ReadCurr();
            check += body.ReadInt();
        }
        benchmark::DoNotOptimize(check);
    };
    bench::MeasureRatio(state, "ratio_history", 1, project, reference);
    state.counters["bars"] = static_cast<double>(bars) / static_cast<double>(state.iterations());
    // A decoder that gave nothing would read fast.
    if (bars == 0)
        state.SkipWithError("the decoder gave no bars");
}
BENCHMARK(BM_HistoryRatio)->Unit(benchmark::kMicrosecond);

void BM_HistoryCompactRatio(benchmark::State& state)
{
    THistoryDecoding history;
    TChartDataDecoder& decoder = history.Decoder;
    const TChartInf& symbol = history.Symbol;
    const TIPString reply = CompactReply();

    std::size_t bars = 0;
    Currency check = 0, lastClose = 0;
    const auto project = [&] {
        TIPString body = reply;
        TCandles out;
        decoder.Decode(itM5, body, out, symbol);
        bars += out.size();
        if (!out.empty())
            lastClose = out.back().Close;
        benchmark::DoNotOptimize(out.data());
    };
    Currency bareClose = 0;
    const auto reference = [&] {
        TIPString body = reply;
        check += body.ReadByte();
        check += static_cast<Currency>(body.ReadDateTime() + body.ReadDateTime());
        const qint64 count = body.ReadInt();
        TBareCompact prices;
        prices.Point = body.ReadByte();
        check += body.ReadByte();
        prices.Running = body.ReadInt();
        for (qint64 i = 0; i < count && !body.IsEmpty(); ++i) {
            check += prices.Price(body);
            check += prices.Price(body);
            check += prices.Price(body);
            bareClose = prices.Price(body);
            check += bareClose;
            check += body.ReadInt();
        }
        benchmark::DoNotOptimize(check);
    };
    bench::MeasureRatio(state, "ratio_history_compact", 1, project, reference);
    state.counters["bars"] = static_cast<double>(bars) / static_cast<double>(state.iterations());
    // Both sides read the same last close.
    state.counters["same_close"] = lastClose == bareClose && lastClose != 0 ? 1 : 0;
    if (bars == 0 || lastClose != bareClose || lastClose == 0)
        state.SkipWithError("the decoder and the bare read do not end on the same close");
}
BENCHMARK(BM_HistoryCompactRatio)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
