#pragma once
// The live-bar builder of one series: quotes widen the last bar, the minute tick and later quotes open
// new bars on the symbol's trading time, live candles replace finished bars. Every change is queued for
// the chart control.
#include "platform/BreakTime.h"
#include "platform/Candle.h"
#include "charts/ChartEnv.h"

#include <cstdint>
#include <vector>

struct TQuote;

// One queued change of a live bar. The series is named by its frame's handle, never by a pointer, so an
// entry left behind by a removed symbol cannot reach freed memory: it simply finds no series.
struct TCandleUpdate
{
    std::uint64_t Handle = 0;
    TUpdateCandle Update;
};
using TUpdateQueue = std::vector<TCandleUpdate>;

class TChartTicker
{
public:
    TChartTicker(TChartBreakSource* quoteManager, TIntervType period, TUpdateQueue* updates, TCandles* candles,
                 TChartInf* info, std::uint64_t handle);
    virtual ~TChartTicker() = default;

    void LoadBreaks();
    void OnQuote(const TQuote& q);
    // The same with the quote's time already made chart time (TCandleTime(q.Time)), once for a batch.
    void OnQuote(const TQuote& q, const TCandleTime& qt);
    void OpenBarsTo(const TCandleTime& t);
    void OnCandle(const TCandle& c);

    TBreakTimeInf Breaks;
    TBreakTimeInf Holidays;

    // Bars one quote, tick or live candle may open: a server clock that jumps far ahead catches up over
    // several calls instead of building an unbounded series at once.
    static constexpr int MaxOpenBars = 20000;

protected:
    TCandleTime Start(const TCandleTime& t) const { return t.PeriodStart(FPeriod); }
    // Opens bars while the last bar's period is before t; false when the bound stopped it first.
    bool OpenWhileBefore(const TCandleTime& t);
    void AppendBar();
    void NextBarTime(TCandleTime& t) const;
    void Queue(unsigned char kind, int count, const TCandle& c);

    TChartBreakSource* FQuoteManager;
    TIntervType FPeriod;
    TUpdateQueue* FUpdates;
    TCandles* FCandles;
    TChartInf* FInfo;
    std::uint64_t FHandle;
    TCandleTime FStep;
};
