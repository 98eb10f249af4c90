#include "trading/TradingEnv.h"

#include "mainwindow/QuoteStation.h"
#include "market/QuoteManager.h"
#include "platform/Clock.h"
#include "texts/LanManager.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// The running terminal's neighbours, through their globals; before the main window has created them
// the answers are those of an empty terminal: empty texts, no sound, no price.
class TTerminalEnv : public TTradingEnv
{
public:
    AnsiString Text(int slot) override { return LanManager ? LanManager->Text(slot) : AnsiString(); }
    bool YellOrdExe() override { return QuoteStation && QuoteStation->YellOrdExe; }
    QString HomeFolder() override
    {
        return QuoteStation ? QuoteStation->HomePath() : QCoreApplication::applicationDirPath();
    }
    TDateTime ServerTime() override { return QuoteStation ? QuoteStation->ServerTime : AppClock().Now(); }
    int HourOffset() override { return QuoteStation ? QuoteStation->HourOffset : 0; }
    Currency GetBid(unsigned char market, const AnsiString& symbol) override
    {
        return QuoteManager ? QuoteManager->GetBid(market, symbol) : 0;
    }
    Currency GetAsk(unsigned char market, const AnsiString& symbol) override
    {
        return QuoteManager ? QuoteManager->GetAsk(market, symbol) : 0;
    }
    void Log(const AnsiString& line) override
    {
        if (QuoteStation)
            QuoteStation->AddSysLog(line);
        else
            qInfo("%s", line.constData());
    }
};

} // namespace

TTradingEnv& DefaultTradingEnv()
{
    static TTerminalEnv env;
    return env;
}
