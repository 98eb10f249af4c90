#pragma once
// TINFManager (market 4, indices): the futures table's twin. An index carries a bid and an ask besides its
// last value (six prices in the table block, five in a quote item), has no trading permission, option
// attributes, sector or code lookup, keeps holidays that nothing reads, and lives in "inf.dat".
#include "market/FUTManager.h"

class TINFManager : public TFUTManager
{
public:
    TINFManager(TQuoteManager* owner, TDBCSignal* dbcSignal);

    TQuote* UpdateQuote(unsigned char id, TIPString* msg, TDateTime time) override;
    AnsiString SetPrices(unsigned char id, TIPString* msg, TDateTime time) override;
    AnsiString GetNameById(unsigned char id) const override;
    // Index charts get no holiday breaks.
    void GetHolidays(const AnsiString&, TBreakTimeInf*) const override {}

protected:
    bool IndexRecord() const override { return true; }
};
