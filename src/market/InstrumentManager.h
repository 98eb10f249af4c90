#pragma once
// TInstrumentManager: the symbol table of one market, shared by the composite, FX and CFD managers: a fixed
// table of 256 records with a last index; each record keeps its identity, texts, prices, its quote snapshot
// and its holidays. It reads the market's block of the symbol-table messages, applies quote and price items,
// writes and reads the market's instrument file, creates and feeds the DDE items, feeds the local quote
// server and answers the lookups that TQuoteManager routes to it. Lookups by name take the first record
// of that name (byte-wise, case-sensitive); lookups by id the first record with that id.
#include "market/SymbolCache.h"
#include "platform/Quote.h"
#include "platform/Types.h"

#include <array>
#include <vector>

class TBreakTimeInf;

struct TInstrumentRecord
{
    using THolydaysBuf = THolidayRecord;

    AnsiString Name;
    unsigned char Id = 0;
    int Digits = 0;
    AnsiString DBCSymbol;
    int ExportParam1 = 0;
    int ExportParam2 = 0;
    AnsiString Description;
    AnsiString FileName;
    bool HasChart = false;
    TDateTime OpenTime = 0;  // time of day
    TDateTime CloseTime = 0; // time of day
    Currency Bid = 0;
    Currency Ask = 0;
    Currency High = 0;
    Currency Low = 0; // 0 = no low yet
    Currency PrevClose = 0;
    TDateTime LastTime = 0;
    TQuote Snapshot;
    int HolidayLast = -1;
    // Grown as holidays come, up to the market's capacity: most symbols have none or a few, and a
    // record this small keeps the table in the cache while quotes are applied.
    std::vector<THolydaysBuf> Holidays;
};

class TInstrumentManager : public TSymbolFileTable<TInstrumentRecord>
{
public:
    using TDataBuf = TInstrumentRecord;
    using THolydaysBuf = THolidayRecord;
    static constexpr int HolidaySlots = 150;

    ~TInstrumentManager() override;
    TInstrumentManager(const TInstrumentManager&) = delete;
    TInstrumentManager& operator=(const TInstrumentManager&) = delete;

    // The market's table block, the message positioned after the market byte.
    void ReadSymbols(TIPString* msg) override;
    TQuote* UpdateQuote(unsigned char id, TIPString* msg, TDateTime time) override;
    AnsiString SetPrices(unsigned char id, TIPString* msg, TDateTime time) override;
    // Reading past an item whose id is not in the table.
    static void SkipQuoteItem(TIPString* msg);
    static void SkipPriceItem(TIPString* msg);

    void LoadFromFile() override;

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
    void ClearTable() override
    {
        LastIndex = -1;
        ForgetIds();
    }
    // Counts the times the table was read or cleared: a place found in it stays good while this holds.
    unsigned Generation() const override { return FGeneration; }
    int FindSlot(const AnsiString& name) const override;
    bool PricesAtSlot(int slot, Currency& bid, Currency& ask) const override;
    bool FiguresAtSlot(int slot, TQuoteFigures& figures) const override;

    // The first record with the id, through the places remembered since the table was last read.
    int FindById(unsigned char id) const;

protected:
    TInstrumentManager(TQuoteManager* owner, TDBCSignal* dbcSignal, unsigned char market, const char* fileName,
                       int holidayCapacity);

    // Whether the market's table block carries the description right after the chart flag (else after
    // the DBC symbol).
    virtual bool DescriptionAfterChartFlag() const { return false; }
    // The base of the two DDE item names ("BID", "ASK" follow).
    virtual AnsiString DdeBaseName(const TDataBuf& rec) const;
    // Fields the market adds at the end of a quote row.
    virtual void WriteRowTail(TIPString& rows, const TDataBuf& rec) const;
    virtual AnsiString GetTradingHours(const TDataBuf& rec) const = 0;

private:
    // The index of a slot while the table has not changed since it was found, else -1.
    int SlotIndex(int slot) const;
    static void FillFigures(const TDataBuf& rec, TQuoteFigures& figures);
    // A field of the first record of that name; the field's empty value when there is none.
    template <class F>
    F FieldOf(const AnsiString& name, F TDataBuf::*field) const
    {
        const int i = FindByName(name);
        return i < 0 ? F() : Items[i].*field;
    }
    // Fields of one record of the table block, in the market's order.
    void ReadRecord(TIPString* msg, TDataBuf& rec);
    void WriteQuoteRow(TIPString& rows, const TDataBuf& rec) const;
    void CreateDdeItems(const TDataBuf& rec);

    // Quote items name their symbol by id: the place of each id is remembered once found, until the
    // table is read again.
    void ForgetIds()
    {
        FIdSlot.fill(-1);
        ++FGeneration;
    }
    mutable std::array<short, 256> FIdSlot;
    unsigned FGeneration = 0;
};
