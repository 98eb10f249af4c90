/*
 * The main window serves the trading stores as their environment: texts from the language manager,
 * the order-execution sound setting, home folder, server clock and hour offset, quote lookups, the
 * system log, the user name and the link to the server. Constructing one installs it as the
 * stores' default. Quote queries fall back to 0, -1 or false while no quote manager exists.
 */
#include "mainwindow/StationTradingEnv.h"

#include "mainwindow/QuoteStation.h"
#include "connection/Session.h"
#include "market/QuoteManager.h"
#include "texts/LanManager.h"

TStationTradingEnv::TStationTradingEnv(TQuoteStation* station) : FStation(station)
{
    SetDefaultTradingEnv(this);
}

TStationTradingEnv::~TStationTradingEnv()
{
    // Cleared only while still the default, so an environment installed after this one stays in
    // place.
    if (&DefaultTradingEnv() == this)
        SetDefaultTradingEnv(nullptr);
}

AnsiString TStationTradingEnv::Text(int slot)
{
    return LanManager ? LanManager->Text(slot) : AnsiString();
}

bool TStationTradingEnv::YellOrdExe()
{
    return FStation->YellOrdExe;
}

QString TStationTradingEnv::HomeFolder()
{
    return FStation->HomePath();
}

TDateTime TStationTradingEnv::ServerTime()
{
    return FStation->Session().ServerTime;
}

int TStationTradingEnv::HourOffset()
{
    return FStation->HourOffset;
}

Currency TStationTradingEnv::GetBid(unsigned char market, const AnsiString& symbol)
{
    // Without a quote manager a price reads 0, as does the ask below.
    return QuoteManager ? QuoteManager->GetBid(market, symbol) : 0;
}

Currency TStationTradingEnv::GetAsk(unsigned char market, const AnsiString& symbol)
{
    return QuoteManager ? QuoteManager->GetAsk(market, symbol) : 0;
}

int TStationTradingEnv::FindSlot(unsigned char market, const AnsiString& symbol)
{
    // -1 stands for no slot when there is no quote manager, as in RecordKey.
    return QuoteManager ? QuoteManager->FindSlot(market, symbol) : -1;
}

bool TStationTradingEnv::PricesAt(unsigned char market, int slot, const AnsiString& symbol, Currency& bid,
                                  Currency& ask)
{
    return QuoteManager && QuoteManager->PricesAt(market, slot, symbol, bid, ask);
}

bool TStationTradingEnv::PriceCounters(qint64& quoteItems, qint64& otherChanges)
{
    // False tells the caller the counters were left untouched.
    if (!QuoteManager)
        return false;
    QuoteManager->PriceCounters(quoteItems, otherChanges);
    return true;
}

int TStationTradingEnv::RecordKey(unsigned char market, const AnsiString& symbol)
{
    return QuoteManager ? QuoteManager->RecordKey(market, symbol) : -1;
}

void TStationTradingEnv::Log(const AnsiString& line)
{
    FStation->AddSysLog(line);
}

AnsiString TStationTradingEnv::UserName()
{
    return FStation->Session().UserName;
}

void TStationTradingEnv::SendToServer(const TIPString& message)
{
    FStation->SendToServer(message);
}
