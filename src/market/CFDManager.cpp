/*
 * Fills in the stock CFD hooks of the shared instrument manager: DDE names from the file name,
 * quote rows ending with the description, and hours from the record's open and close times.
 */
#include "market/CFDManager.h"

TCFDManager::TCFDManager(TQuoteManager* owner, TDBCSignal* dbcSignal)
    : TInstrumentManager(owner, dbcSignal, mkCFD, "cfd.dat", MaxHolidays)
{
}

AnsiString TCFDManager::DdeBaseName(const TDataBuf& rec) const
{
    return rec.FileName;
}

void TCFDManager::WriteRowTail(TIPString& rows, const TDataBuf& rec) const
{
    rows.AddString(rec.Description);
}

AnsiString TCFDManager::GetTradingHours(const TDataBuf& rec) const
{
    return TimeText(0, rec.OpenTime) + "-" + TimeText(0, rec.CloseTime);
}
