#pragma once
// TOPTManager (market 5, options): the one table that only grows while logged in: every option block adds
// the options whose names are not in the table yet. Options carry one session without an on flag, last-price
// quotes with open interest, a DDE item named after the option without its "@", and no texts for the quote
// tables. The names survive restarts in "Quotes.ini".
#include "market/FUTManager.h"

constexpr int OPTHolidaySlots = 20;

struct TOPTRecord
{
    AnsiString Name; // as the server names it; may begin with "@"
    unsigned char Id = 0;
    bool FridayClose = false;
    unsigned char Kind = 0;
    TDateTime From = 0;
    TDateTime To = 0;
    TDateTime FridayEnd = 0;
    AnsiString DBCSymbol;
    Currency Last = 0;
    Currency High = 0;
    Currency Low = 0;
    Currency PrevClose = 0;
    TDateTime QuoteTime = 0; // the option's own quote time, from the item
    int OpenInterest = 0;
    TQuote Snapshot;
    int HolidayLast = -1;
    std::vector<THolidayRecord> Holidays; // grows to at most OPTHolidaySlots
};

class TOPTManager : public TRecordTable<TOPTRecord>
{
public:
    using TDataBuf = TOPTRecord;
    static constexpr int HolidaySlots = OPTHolidaySlots;

    TOPTManager(TQuoteManager* owner, TDBCSignal* dbcSignal);
    ~TOPTManager() override;

    void ReadSymbols(TIPString* msg) override;
    TQuote* UpdateQuote(unsigned char id, TIPString* msg, TDateTime time) override;
    AnsiString SetPrices(unsigned char id, TIPString* msg, TDateTime time) override;
    // The name list "Quotes.ini", section OPT: Count (the last index) and Symb0..SymbN.
    void SaveToFile() override;
    void LoadFromFile() override;

    TIPString GetSymbolList() override;
    // The option-table layout of message 96 over every option.
    TIPString GetQuoteRows() override;
    Currency GetLast(const AnsiString& name) const;
    Currency GetBid(const AnsiString& name) const override { return GetLast(name); }
    Currency GetAsk(const AnsiString& name) const override { return GetLast(name); }
    // Options have no file name, description, digits or chart of their own.
    AnsiString GetFileName(const AnsiString&) const override { return "0"; }
    AnsiString GetDBCSymbol(const AnsiString&) const override { return "0"; }
    AnsiString GetDescription(const AnsiString&) const override { return "0"; }
    int GetExportParam1(const AnsiString&) const override { return 0; }
    int GetExportParam2(const AnsiString&) const override { return 0; }
    int GetDigits(const AnsiString&) const override { return 0; }
    bool HasChart(const AnsiString&) const override { return false; }
    AnsiString GetNameById(unsigned char id) const override;
    TIPString GetSpecification(const AnsiString&) override { return TIPString(AnsiString("0")); }
    void GetBreakTimes(const AnsiString& name, TBreakTimeInf* breaks) const override;

    // The DDE item name: the option without its "@" characters, then "LAST".
    static AnsiString DdeItemName(const AnsiString& option);

private:
    static void ReadOption(TIPString* msg, TOPTRecord& rec);
};
