/*
 * Provides the process-wide TTradingEnv. This is either the object installed with
 * SetDefaultTradingEnv or a static fallback that answers through the global LanManager and
 * QuoteManager when they exist. DefaultTradingEnv checks the installed pointer on every call, so a
 * caller holding an earlier reference keeps the object it got. The fallback has no settings: no
 * fill sound, a zero hour offset, the application folder and the application clock.
 */
#include "trading/TradingEnv.h"

#include "market/QuoteManager.h"
#include "platform/Clock.h"
#include "texts/LanManager.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// Before the main window exists the answers are those of an empty terminal: texts and prices when their
// tables exist, no sound, the program's folder.
class TEmptyTerminalEnv : public TTradingEnv
{
public:
    AnsiString Text(int slot) override { return LanManager ? LanManager->Text(slot) : AnsiString(); }
    bool YellOrdExe() override { return false; }
    QString HomeFolder() override { return QCoreApplication::applicationDirPath(); }
    TDateTime ServerTime() override { return AppClock().Now(); }
    int HourOffset() override { return 0; }
    Currency GetBid(unsigned char market, const AnsiString& symbol) override
    {
        return QuoteManager ? QuoteManager->GetBid(market, symbol) : 0;
    }
    Currency GetAsk(unsigned char market, const AnsiString& symbol) override
    {
        return QuoteManager ? QuoteManager->GetAsk(market, symbol) : 0;
    }
    int FindSlot(unsigned char market, const AnsiString& symbol) override
    {
        return QuoteManager ? QuoteManager->FindSlot(market, symbol) : -1;
    }
    bool PricesAt(unsigned char market, int slot, const AnsiString& symbol, Currency& bid, Currency& ask) override
    {
        // False both when there are no quote tables and when the manager reports that the slot no
        // longer holds the symbol.
        return QuoteManager && QuoteManager->PricesAt(market, slot, symbol, bid, ask);
    }
    bool PriceCounters(qint64& quoteItems, qint64& otherChanges) override
    {
        if (!QuoteManager)
            return false;
        // True tells the caller the counters were filled; without tables they are left untouched.
        QuoteManager->PriceCounters(quoteItems, otherChanges);
        return true;
    }
    int RecordKey(unsigned char market, const AnsiString& symbol) override
    {
        // Without tables this gives -1, the answer for a symbol not in its table, rather than
        // UnknownRecord.
        return QuoteManager ? QuoteManager->RecordKey(market, symbol) : -1;
    }
    // The line goes through a "%s" format, so percent signs inside it are not read as format
    // directives.
    void Log(const AnsiString& line) override { qInfo("%s", line.constData()); }
};

// Not owned here; whoever installs an environment must set nullptr again before destroying it.
TTradingEnv* InstalledEnv = nullptr;

} // namespace

TTradingEnv& DefaultTradingEnv()
{
    // Built on the first call and kept for the life of the program.
    static TEmptyTerminalEnv empty;
    return InstalledEnv ? *InstalledEnv : empty;
}

void SetDefaultTradingEnv(TTradingEnv* env)
{
    InstalledEnv = env;
}
