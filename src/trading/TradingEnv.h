#pragma once
// What the order and position stores need of their neighbours (the interface-text table, the main
// window's settings and server clock, the market data prices, the system log) behind one narrow seam,
// so that the stores run the same against the live terminal and against a recording double in tests.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QString>

class TTradingEnv
{
public:
    virtual ~TTradingEnv() = default;
    // Interface text of a slot in the active language.
    virtual AnsiString Text(int slot) = 0;
    // The "YellOrdExe" setting: play the fill sound.
    virtual bool YellOrdExe() = 0;
    // The program's home folder, where the sound files live.
    virtual QString HomeFolder() = 0;
    // The server clock, without the display offset.
    virtual TDateTime ServerTime() = 0;
    // The "HourOffset" setting, added to every time shown.
    virtual int HourOffset() = 0;
    // Prices of a symbol by market and name; 0 when the symbol is not in its table.
    virtual Currency GetBid(unsigned char market, const AnsiString& symbol) = 0;
    virtual Currency GetAsk(unsigned char market, const AnsiString& symbol) = 0;
    // A store that asks for the same symbols at every quote finds their place in the table once: FindSlot
    // answers it (-1 when the symbol is not there or the environment has no tables), PricesAt reads bid and
    // ask there and is false when that place no longer holds the symbol (the tables were sent again).
    virtual int FindSlot(unsigned char, const AnsiString&) { return -1; }
    virtual bool PricesAt(unsigned char, int, const AnsiString&, Currency&, Currency&) { return false; }
    // Quote items applied so far and every other change of prices; false when the environment cannot
    // count them, and then every quote batch revalues every position.
    virtual bool PriceCounters(qint64&, qint64&) { return false; }
    // The record key (TQuoteBatch::RecordKey) of the record a symbol's prices are read from, good until the
    // tables change; -1 when the symbol is not in its table, UnknownRecord when the environment cannot tell,
    // and then every quote batch looks at the symbol.
    static constexpr int UnknownRecord = -2;
    virtual int RecordKey(unsigned char, const AnsiString&) { return UnknownRecord; }
    // One line for the system log.
    virtual void Log(const AnsiString& line) = 0;
    // The account login (the alarm file's name, the alarm messages); empty before the first login.
    virtual AnsiString UserName() { return AnsiString(); }
    // A message straight to the server (an alarm's delete); an environment without a link drops it.
    virtual void SendToServer(const TIPString&) {}
};

// The environment the stores take when none is given: the one the main window installed, else that of an
// empty terminal (texts and prices through the globals when they exist, no settings, the log to the console).
TTradingEnv& DefaultTradingEnv();
// The main window installs its own environment while it lives; nullptr goes back to the empty terminal's.
void SetDefaultTradingEnv(TTradingEnv* env);
