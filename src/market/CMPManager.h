#pragma once
// TCMPManager (market 0, composite quotes) and its twin TFXManager (market 1): the same table, messages
// and files; they differ in the market byte, the instrument file and the names of the four metals.
#include "market/InstrumentManager.h"

class TCMPManager : public TInstrumentManager
{
public:
    TCMPManager(TQuoteManager* owner, TDBCSignal* dbcSignal);

protected:
    TCMPManager(TQuoteManager* owner, TDBCSignal* dbcSignal, unsigned char market, const char* fileName,
                const char* metalSuffix);
    AnsiString GetTradingHours(const TDataBuf& rec) const override;

private:
    AnsiString FMetalSuffix;
};

class TFXManager : public TCMPManager
{
public:
    TFXManager(TQuoteManager* owner, TDBCSignal* dbcSignal);
};
