#include "trading/TradingEnv.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// The running terminal's neighbours. Lookups whose owner does not offer them yet answer the
// defaults of an empty terminal: empty texts, no sound, no price.
class TTerminalEnv : public TTradingEnv
{
public:
    AnsiString Text(int) override { return AnsiString(); }
    bool YellOrdExe() override { return false; }
    QString HomeFolder() override { return QCoreApplication::applicationDirPath(); }
    TDateTime ServerTime() override { return AppClock().Now(); }
    int HourOffset() override { return 0; }
    Currency GetBid(unsigned char, const AnsiString&) override { return 0; }
    Currency GetAsk(unsigned char, const AnsiString&) override { return 0; }
    void Log(const AnsiString& line) override { qInfo("%s", line.constData()); }
};

} // namespace

TTradingEnv& DefaultTradingEnv()
{
    static TTerminalEnv env;
    return env;
}
