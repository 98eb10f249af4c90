/*
 * Implements the live-bar builder. LoadBreaks fills the break and holiday tables. Every entry
 * point that moves time forward (quote, minute, live candle) first opens the missing bars through
 * OpenWhileBefore and only then touches the last bar. Each new bar is placed by NextBarTime after
 * the previous one, skipping breaks and holidays. Every change is pushed to the shared queue under
 * the series handle.
 */
#include "charts/ChartTicker.h"

#include "platform/Quote.h"

#include <limits>

TChartTicker::TChartTicker(TChartBreakSource* quoteManager, TIntervType period, TUpdateQueue* updates,
                           TCandles* candles, TChartInf* info, std::uint64_t handle)
    : FQuoteManager(quoteManager), FPeriod(period), FUpdates(updates), FCandles(candles), FInfo(info),
      FHandle(handle), FStep(period)
{
}

void TChartTicker::LoadBreaks()
{
    // The tables are cleared first, so a ticker without a quote manager runs with no breaks rather
    // than stale ones.
    Breaks.Clear();
    Holidays.Clear();
    if (!FQuoteManager)
        return;
    FQuoteManager->GetBreakTimes(FInfo->Market, FInfo->Symbol, &Breaks);
    FQuoteManager->GetHolidays(FInfo->Market, FInfo->Symbol, &Holidays);
}

void TChartTicker::Queue(unsigned char kind, int count, const TCandle& c)
{
    if (FUpdates)
        FUpdates->push_back(TCandleUpdate{FHandle, TUpdateCandle(static_cast<char>(kind), count, c)});
}

void TChartTicker::NextBarTime(TCandleTime& t) const
{
    Breaks.AdjustBarTime(t, FPeriod);
    // The bar moves past holiday stretches while both t and the step after it are holidays, for at
    // most MaxAdjustSteps steps.
    for (int i = 0; i < TBreakTimeInf::MaxAdjustSteps && Holidays.IsBreak(t) && Holidays.IsBreak(t + FStep); ++i) {
        t += FStep;
        Breaks.AdjustBarTime(t, FPeriod);
    }
    t += FStep;
}

void TChartTicker::AppendBar()
{
    TCandle& last = FCandles->back();
    // The stored last bar is cut back to its period start; a quote leaves the tick's own time
    // there.
    last.Time.TruncToPeriod(FPeriod);
    TCandleTime t = last.Time;
    NextBarTime(t);
    TCandle bar;
    // An empty last bar (Open 0) makes an empty new bar, which the next tick seeds.
    if (last.Open != 0)
        bar.Open = bar.High = bar.Low = bar.Close = last.Close;
    bar.Volume = 0;
    bar.Time = t;
    FCandles->push_back(bar);
    // Kind 1 is a new bar; the count is the series size, which is also the new bar's 1-based
    // position.
    Queue(1, static_cast<int>(FCandles->size()), bar);
}

bool TChartTicker::OpenWhileBefore(const TCandleTime& t)
{
    // A period byte outside the nine (a corrupt desktop record) has no length: its bars would never move
    // forward, and every quote would append the whole bound of them.
    if (FStep == TCandleTime())
        return !(Start(FCandles->back().Time) < t);
    for (int i = 0; i < MaxOpenBars; ++i) {
        if (!(Start(FCandles->back().Time) < t))
            return true;
        AppendBar();
    }
    return !(Start(FCandles->back().Time) < t);
}

void TChartTicker::OnQuote(const TQuote& q)
{
    OnQuote(q, TCandleTime(q.Time));
}

void TChartTicker::OnQuote(const TQuote& q, const TCandleTime& qt)
{
    if (FCandles->empty())
        return;
    const TCandleTime t = Start(qt);
    // A tick from a period before the last bar's is dropped.
    if (t < Start(FCandles->back().Time))
        return;
    // A tick that the bound left several periods ahead of the series would land in a wrong bar.
    if (FPeriod != itW4 && !OpenWhileBefore(t))
        return;
    TCandle& last = FCandles->back();
    // Open 0 marks a bar that no tick has reached yet; the tick seeds all four prices and a volume
    // of 1.
    if (last.Open == 0) {
        last.Open = q.Last;
        last.High = q.TickHigh;
        last.Low = q.TickLow;
        last.Close = q.Last;
        last.Volume = 1;
    } else {
        if (q.TickLow < last.Low)
            last.Low = q.TickLow;
        if (q.TickHigh > last.High)
            last.High = q.TickHigh;
        last.Close = q.Last;
        // The volume of a history bar is the server's; a tick count never runs it past its range.
        if (last.Volume < std::numeric_limits<std::int32_t>::max())
            ++last.Volume;
    }
    last.Time = qt;
    // Kind 0 replaces a bar; the count is the size, which is also the last bar's 1-based position.
    Queue(0, static_cast<int>(FCandles->size()), last);
}

void TChartTicker::OpenBarsTo(const TCandleTime& time)
{
    if (FCandles->empty() || FPeriod == itW4)
        return;
    OpenWhileBefore(Start(time));
}

void TChartTicker::OnCandle(const TCandle& c)
{
    if (FCandles->empty())
        return;
    // Bars are opened through the period after the candle's, since a live candle is a finished
    // bar.
    OpenWhileBefore(c.Time + FStep);
    // The search runs from the end, where live candles land. A candle with no matching time
    // changes nothing.
    for (std::size_t i = FCandles->size(); i-- > 0;) {
        if ((*FCandles)[i].Time == c.Time) {
            (*FCandles)[i] = c;
            Queue(0, static_cast<int>(i + 1), c);
            return;
        }
    }
}
