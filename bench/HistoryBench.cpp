// History decoding of a 5,000-bar reply with the break tables of a CMP symbol: the weekend, the daily
// session from the symbol table and a hundred holidays from the holiday list. Reports `ratio_history`:
// the decoder against a bare codec read of the same body.
#include "BenchSupport.h"
#include "charts/ChartDataDecoder.h"
#include "charts/QuoteManagerBreaks.h"
#include "market/QuoteManager.h"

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

// A plain-format reply of M5 bars from a Monday morning.
TIPString Reply()
{
    TIPString s;
    s.AddByte(0);
    s.AddDateTime(EncodeDateTime(2023, 1, 2, 8, 0, 0));
    s.AddDateTime(EncodeTime(0, 5, 0));
    s.AddInt(Bars);
    for (int i = 0; i < Bars; ++i) {
        const Currency p = 12000 + (i * 37) % 400;
        s.AddCurr(p);
        s.AddCurr(p + 7);
        s.AddCurr(p - 6);
        s.AddCurr(p + 2);
        s.AddInt(100 + i % 50);
    }
    return s;
}

void BM_HistoryRatio(benchmark::State& state)
{
    QTemporaryDir home;
    TQuoteManager quotes(nullptr, home.path());
    TIPString tables;
    bench::AddTable(tables, 0, 20);
    quotes.ReadSymbols(tables);
    quotes.UpdateHolidays(HolidayList());
    TQuoteManagerBreaks breaks(&quotes);
    TChartDataDecoder decoder(&breaks);
    const TChartInf symbol(0, "SYM0_1", "SYM0_1", 1, 4);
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
}
BENCHMARK(BM_HistoryRatio)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
