#pragma once
// The bars of a chart's symbols as the series indicators read: S.open, S.high, S.low, S.close and
// S.volume, prices in price units. An empty bar stands flat at the last close before it (at the first
// bar's open when none is before it), as the chart draws it.
#include "platform/Candle.h"
#include "charts/indicators/IndicatorCalc.h"

#include <map>

class TCandleInput : public TIndicatorInput
{
public:
    // Sets all bars of a symbol.
    void SetBars(const AnsiString& symbol, const TCandles& bars);
    // Sets one bar (appending when record is the count); returns false for a record beyond that.
    bool SetBar(const AnsiString& symbol, int record, const TCandle& bar);
    // Records of the symbol; 0 for an unknown one.
    int Count(const AnsiString& symbol) const;

    const TSeriesValues* Series(const AnsiString& name) const override;

private:
    struct TFields
    {
        TSeriesValues Open, High, Low, Close, Volume;
    };
    void Put(TFields& f, std::size_t i, const TCandle& bar, double flat);
    std::map<AnsiString, TFields> Symbols;
};
