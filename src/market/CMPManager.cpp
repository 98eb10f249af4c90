/*
 * Builds the composite and FX managers on one shared instrument-manager setup. The public
 * constructors choose only the market byte, the file and the suffix that names the metals, and the
 * suffix is what gives the metals their shorter trading hours.
 */
#include "market/CMPManager.h"

TCMPManager::TCMPManager(TQuoteManager* owner, TDBCSignal* dbcSignal)
    : TCMPManager(owner, dbcSignal, mkCMP, "cmp.dat", "CMP")
{
}

TCMPManager::TCMPManager(TQuoteManager* owner, TDBCSignal* dbcSignal, unsigned char market, const char* fileName,
                         const char* metalSuffix)
    : TInstrumentManager(owner, dbcSignal, market, fileName, HolidaySlots), FMetalSuffix(metalSuffix)
{
}

AnsiString TCMPManager::GetTradingHours(const TDataBuf& rec) const
{
    // The metals trade on shorter hours than the currencies.
    static const char* const Metals[] = {"GDUSD", "SLUSD", "PDUSD", "PTUSD"};
    // Compares the record's name with each metal plus the suffix, e.g. "GDUSD" + "CMP" matches
    // GDUSDCMP on the composite market, while on FX the empty suffix matches plain GDUSD.
    for (const char* metal : Metals)
        if (rec.Name == AnsiString(metal) + FMetalSuffix)
            return "Mn-Fr (02:00-20:00)";
    return "Mn(00:15)-Fr(22:00)";
}

TFXManager::TFXManager(TQuoteManager* owner, TDBCSignal* dbcSignal)
    : TCMPManager(owner, dbcSignal, mkFX, "fx.dat", "")
{
}
