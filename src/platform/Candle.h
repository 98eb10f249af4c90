#pragma once
// The chart model's records: one bar, the identity of a charted symbol, the per-series state shared with
// the chart window, and one queued change of a live bar.
#include "platform/CandleTime.h"

#include <vector>

struct TCandle
{
    Currency Open = 0; // 0 marks an empty bar (no trades in its interval)
    Currency High = 0;
    Currency Low = 0;
    Currency Close = 0;
    std::int32_t Volume = 0;
    TCandleTime Time; // start of the bar's period

    bool IsEmpty() const { return Open == 0; }
    // A bar with any price missing becomes empty.
    void ZeroIfIncomplete();
};

// A series: bars in ascending time, one per period start.
using TCandles = std::vector<TCandle>;

// Room for what a series gains after it is filled in bulk (a history, a candle file): filled to the brim,
// the first bar opened afterwards copies the whole series, a stall that grows with its length.
template <class TVector>
void KeepGrowthRoom(TVector& v)
{
    const std::size_t want = v.size() + v.size() / 2 + 64;
    if (v.capacity() < want)
        v.reserve(want);
}

struct TExtChartInf
{
    bool Waiting = false;  // waits for a history reply; the series reports no bars meanwhile
    TDateTime LastTime = 0; // last cached bar, the from-time of an incremental request; 0 = full history
};

struct TChartInf
{
    unsigned char Market = 0;
    AnsiString Symbol;
    AnsiString FileName; // folder of the symbol's candle files under Data/
    int Id = 0;
    unsigned char Digits = 0;
    TExtChartInf* Ext = nullptr; // owned by the series' frame, never by a TChartInf

    TChartInf() = default;
    TChartInf(char market, const AnsiString& symbol, const AnsiString& fileName, int id, char digits)
        : Market(static_cast<unsigned char>(market)), Symbol(symbol), FileName(fileName), Id(id),
          Digits(static_cast<unsigned char>(digits))
    {
    }
};

struct TUpdateCandle
{
    unsigned char Kind = 0; // 0 changed in place, 1 appended
    int Count = 0;          // 1-based record of the bar in its series
    TCandle Candle;

    TUpdateCandle() = default;
    TUpdateCandle(char kind, int count, const TCandle& candle)
        : Kind(static_cast<unsigned char>(kind)), Count(count), Candle(candle)
    {
    }
};

// Keeps B's bars whose time A also has; when none remain B becomes A's bars made empty, and the answer is false.
bool IntersectByTime(const TCandles& a, TCandles& b);
// Gives B exactly A's bar times: B's own bars where it had them, A's bars made empty elsewhere.
void AlignToTimes(const TCandles& a, TCandles& b);
// Position of the first bar with that time; the size of the series when none.
std::size_t FindByTime(const TCandles& series, const TCandleTime& time);
