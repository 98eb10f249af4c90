#pragma once
// The quote manager as the chart model's source of break tables.
#include "charts/ChartEnv.h"

class TQuoteManager;

class TQuoteManagerBreaks : public TChartBreakSource
{
public:
    explicit TQuoteManagerBreaks(TQuoteManager* quoteManager) : FQuoteManager(quoteManager) {}
    void GetBreakTimes(unsigned char market, const AnsiString& symbol, TBreakTimeInf* breaks) override;
    void GetHolidays(unsigned char market, const AnsiString& symbol, TBreakTimeInf* holidays) override;

private:
    TQuoteManager* FQuoteManager;
};
