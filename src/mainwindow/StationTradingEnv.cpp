#include "mainwindow/StationTradingEnv.h"

#include "mainwindow/QuoteStation.h"
#include "market/QuoteManager.h"
#include "texts/LanManager.h"

TStationTradingEnv::TStationTradingEnv(TQuoteStation* station) : FStation(station)
{
    SetDefaultTradingEnv(this);
}

TStationTradingEnv::~TStationTradingEnv()
{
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
    return FStation->ServerTime;
}

int TStationTradingEnv::HourOffset()
{
    return FStation->HourOffset;
}

Currency TStationTradingEnv::GetBid(unsigned char market, const AnsiString& symbol)
{
    return QuoteManager ? QuoteManager->GetBid(market, symbol) : 0;
}

Currency TStationTradingEnv::GetAsk(unsigned char market, const AnsiString& symbol)
{
    return QuoteManager ? QuoteManager->GetAsk(market, symbol) : 0;
}

void TStationTradingEnv::Log(const AnsiString& line)
{
    FStation->AddSysLog(line);
}
