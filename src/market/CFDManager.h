#pragma once
// TCFDManager (market 2, stock CFDs): built like the composite manager; its table block carries the
// description right after the chart flag, its DDE items are named after the file name, its quote rows
// end with the description, its trading hours come from the table and it keeps at most 100 holidays.
#include "market/InstrumentManager.h"

class TCFDManager : public TInstrumentManager
{
public:
    static constexpr int MaxHolidays = 100;
    TCFDManager(TQuoteManager* owner, TDBCSignal* dbcSignal);

protected:
    bool DescriptionAfterChartFlag() const override { return true; }
    AnsiString DdeBaseName(const TDataBuf& rec) const override;
    void WriteRowTail(TIPString& rows, const TDataBuf& rec) const override;
    AnsiString GetTradingHours(const TDataBuf& rec) const override;
};
