/*
 * Passes the chart model's break-time and holiday requests to the quote manager; without one, the
 * caller's table is left untouched.
 */
#include "charts/QuoteManagerBreaks.h"

#include "market/QuoteManager.h"

void TQuoteManagerBreaks::GetBreakTimes(unsigned char market, const AnsiString& symbol, TBreakTimeInf* breaks)
{
    if (FQuoteManager)
        FQuoteManager->GetBreakTimes(market, symbol, breaks);
}

void TQuoteManagerBreaks::GetHolidays(unsigned char market, const AnsiString& symbol, TBreakTimeInf* holidays)
{
    if (FQuoteManager)
        FQuoteManager->GetHolidays(market, symbol, holidays);
}
