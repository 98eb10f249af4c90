#pragma once
// The series of one symbol in one period, with its candle file under <home>/Data/<file name>/<period>.dat
// and its live-bar builder.
#include "platform/Candle.h"
#include "charts/ChartEnv.h"
#include "charts/ChartTicker.h"

#include <QString>
#include <memory>

// Reads and writes the candle file of a series; also used alone by the history download.
class TChartSaver
{
public:
    TChartSaver(TCandles* series, TIntervType* period, TChartInf* symbol, const TChartEnv* env);
    virtual ~TChartSaver() = default;

    // Reads the file into the series; only while offline. False when nothing was read.
    bool Load();
    // Writes the series whole; the last bar is moved to its period start first. False when the folder or
    // file could not be made, or the symbol's file name is refused (logged).
    bool Save();
    // The file of the series; empty when the symbol's file name is not one plain folder name.
    QString FilePath() const;

    // A file name from the server names one folder under Data/: no separator, drive colon or control
    // character, and neither "." nor "..". Symbols' own characters ("#ES", "US 30") stay allowed.
    static bool IsPlainFileName(const AnsiString& name);

protected:
    TCandles* FSeries;
    TIntervType* FPeriod;
    TChartInf* FSymbol;
    const TChartEnv* FEnv;
};

// Merges a history block into cached bars: from the cached bar at the block's first time on, the block
// replaces the cache. False, with the cache untouched, when a short block does not connect to it (the
// cache is stale and the whole history has to be asked for again).
bool MergeCandles(TCandles& cache, const TCandles& block);

class TChartFrame : public TChartSaver, public TChartTicker
{
public:
    TChartFrame(const TChartEnv* env, TIntervType period, TUpdateQueue* updates, const TChartInf& symbol);
    // Writes the candle file, unless the series is empty or still waits for its history: that would
    // replace the cached history with nothing.
    ~TChartFrame() override;
    TChartFrame(const TChartFrame&) = delete;
    TChartFrame& operator=(const TChartFrame&) = delete;

    // False when the block does not connect to the cached bars: the cache is dropped and the series waits.
    bool MergeHistory(const TCandles& block);
    void ClearAndWait();
    int GetCount() const;
    TCandle GetLast() const { return Candles.back(); }
    TChartInf& GetChartInf() { return Info; }
    std::uint64_t Handle() const { return FHandle; }
    bool IsWaiting() const { return FExt->Waiting; }

    TIntervType Period;
    TCandles Candles;
    TChartInf Info;

private:
    std::unique_ptr<TExtChartInf> FExt;
};
