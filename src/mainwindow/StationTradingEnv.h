#pragma once
// The main window as the trading stores see it: its settings, server clock and system log.
#include "trading/TradingEnv.h"

class TQuoteStation;

class TStationTradingEnv : public TTradingEnv
{
public:
    explicit TStationTradingEnv(TQuoteStation* station);
    // Installed as the stores' default for as long as it lives.
    ~TStationTradingEnv() override;

    AnsiString Text(int slot) override;
    bool YellOrdExe() override;
    QString HomeFolder() override;
    TDateTime ServerTime() override;
    int HourOffset() override;
    Currency GetBid(unsigned char market, const AnsiString& symbol) override;
    Currency GetAsk(unsigned char market, const AnsiString& symbol) override;
    int FindSlot(unsigned char market, const AnsiString& symbol) override;
    bool PricesAt(unsigned char market, int slot, const AnsiString& symbol, Currency& bid, Currency& ask) override;
    bool PriceCounters(qint64& quoteItems, qint64& otherChanges) override;
    int RecordKey(unsigned char market, const AnsiString& symbol) override;
    void Log(const AnsiString& line) override;
    AnsiString UserName() override;
    void SendToServer(const TIPString& message) override;

private:
    TQuoteStation* FStation;
};
