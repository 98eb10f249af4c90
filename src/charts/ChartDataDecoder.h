#pragma once
// Turns the body of a chart-history reply into bars. Bar times are not sent: the body gives a start and a
// step, and the bars are numbered here over the symbol's trading breaks and holidays.
#include "platform/BreakTime.h"
#include "platform/Candle.h"
#include "charts/ChartEnv.h"

class TIPString;

class TChartDataDecoder
{
public:
    explicit TChartDataDecoder(TChartBreakSource* quoteManager, TChartLog log = {});

    // Decodes the body from its format byte on into out. False when the reply was dropped: the body ended
    // inside a record or a compact price could not be formed; out is then empty and a log line is written.
    bool Decode(TIntervType period, TIPString& body, TCandles& out, const TChartInf& symbol);

    TBreakTimeInf Breaks;
    TBreakTimeInf Holidays;
    TChartInf Symbol;
    TIntervType Period = itM1;

    // Daily bars into calendar-month bars (the W4 period).
    static void MergeMonths(TCandles& bars);

private:
    // A reply that cannot be read: no bars, and a log line.
    bool Dropped(TIntervType period, TCandles& out, const TChartInf& symbol) const;

    TChartBreakSource* FQuoteManager;
    TChartLog FLog;
};
