#pragma once
// TFUTManager (market 3, futures): contracts with two trading sessions each (an overnight kind and early
// Friday closes), last-price quotes, the trading permission per session (message 43), the option attributes
// of a contract (messages 97, 98, 99), exchange and sector texts, the contract code and the list of option
// underlyings. Its file "fut.dat" holds name, digits, id, chart flag and code per contract.
#include "market/SymbolCache.h"

#include <vector>

// One trading session of an index or a contract. Kind 0 trades from From to To; kind 1 across midnight, from
// To until From the next day; any other kind never trades. Only the time of day of the three times counts.
struct TIndexSession
{
    bool On = false;
    bool FridayClose = false; // on Fridays the session ends at FridayEnd
    unsigned char Kind = 0;
    TDateTime From = 0;
    TDateTime To = 0;
    TDateTime FridayEnd = 0;
};

struct TFutSession : TIndexSession
{
    bool TradeAllowed = false; // orders may be placed while this session is open (message 43)
};

// Whether the session trades at t, with a tolerance of about 1.7 seconds.
bool IsSessionOpen(const TIndexSession& s, TDateTime t);
// "hh:mm-hh:mm" from the opening time; the text "0" for a kind that never trades.
AnsiString FormatSession(const TIndexSession& s, int hourOffset);
// "first; second; Fr: hh:mm" of the sessions that are on, and the Friday close of either.
AnsiString SessionHours(const TIndexSession& s1, const TIndexSession& s2, int hourOffset);
// The weekend, the sessions' trading intervals and Friday closes, turned into every-day breaks.
void AddSessionBreaks(TBreakTimeInf* breaks, const TIndexSession& s);
// Fields of a session in the symbol table: Byte On, Byte FridayClose, Byte Kind, DateTime From, To, FridayEnd.
void ReadSession(TIPString* msg, TIndexSession& s);

constexpr int FUTHolidaySlots = 150;

struct TFUTRecord
{
    AnsiString Name;
    unsigned char Id = 0;
    int Digits = 0;
    AnsiString FileName; // the contract code: history file, DDE item name, key of GetNameByCode
    bool HasChart = false;
    AnsiString Description;
    AnsiString Exchange;
    TFutSession Session1;
    TFutSession Session2;
    AnsiString DBCSymbol;
    int ExportParam1 = 0;
    int ExportParam2 = 0;
    Currency Last = 0;
    Currency Bid = 0; // indices only
    Currency Ask = 0; // indices only
    Currency High = 0;
    Currency Low = 0; // 0 = no low yet
    Currency PrevClose = 0;
    TDateTime LastTime = 0;
    bool HasOptions = false;
    int OptionCount = 0;
    Currency PointValue = 0;
    unsigned char Sector = 0;
    TQuote Snapshot;
    int HolidayLast = -1;
    std::vector<THolidayRecord> Holidays; // grows to at most FUTHolidaySlots
};

class TFUTManager : public TSymbolFileTable<TFUTRecord>
{
public:
    using TDataBuf = TFUTRecord;
    static constexpr int HolidaySlots = FUTHolidaySlots;
    static constexpr int MaxUnderlyings = 200;

    TFUTManager(TQuoteManager* owner, TDBCSignal* dbcSignal);
    ~TFUTManager() override;

    void ReadSymbols(TIPString* msg) override;
    TQuote* UpdateQuote(unsigned char id, TIPString* msg, TDateTime time) override;
    AnsiString SetPrices(unsigned char id, TIPString* msg, TDateTime time) override;
    TIPString GetQuoteRows() override;
    Currency GetBid(const AnsiString& name) const override;
    Currency GetAsk(const AnsiString& name) const override;
    AnsiString GetFileName(const AnsiString& name) const override;
    AnsiString GetDBCSymbol(const AnsiString& name) const override;
    AnsiString GetDescription(const AnsiString& name) const override;
    int GetExportParam1(const AnsiString& name) const override;
    int GetExportParam2(const AnsiString& name) const override;
    int GetDigits(const AnsiString& name) const override;
    AnsiString GetNameById(unsigned char id) const override;
    bool HasChart(const AnsiString& name) const override;
    TIPString GetSpecification(const AnsiString& name) override;
    void GetBreakTimes(const AnsiString& name, TBreakTimeInf* breaks) const override;
    AnsiString GetTradingHours(const AnsiString& name) const;

    AnsiString GetNameByCode(const AnsiString& code) const;
    // Messages 43, 97, 98, 99: one value per contract in table order; values past the table are ignored.
    void ReadSessionFlags(TIPString msg);
    void ReadOptionCounts(TIPString msg);
    void ReadPointValues(TIPString msg);
    void ReadOptionFlags(TIPString msg);
    // Trading is allowed by a session that is open by the local clock and allows it.
    bool CanTrade(const AnsiString& name, TDateTime serverNow) const;
    bool HasOptions(const AnsiString& name) const;
    Currency GetPointValue(const AnsiString& underlying, const AnsiString& option) const;
    // Per root of the contracts with options, its first contract: String contract, String root,
    // String description, Int option count, Byte id; no count before the entries.
    TIPString GetUnderlyings() const;

protected:
    // Index and futures tables share the record; the index block and items carry their own fields.
    TFUTManager(TQuoteManager* owner, TDBCSignal* dbcSignal, unsigned char market, const char* fileName);
    // An index record carries a bid and an ask after its last value and ends with its second export
    // parameter; a contract record ends with its sector.
    virtual bool IndexRecord() const { return false; }

private:
    void ReadRecord(TIPString* msg, TFUTRecord& rec);
};

