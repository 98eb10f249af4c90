#pragma once
// TInstrumentManager: the symbol table of one market, shared by the composite, FX and CFD managers: a fixed
// table of 256 records with a last index; each record keeps its identity, texts, prices, its quote snapshot
// and its holidays. It reads the market's block of the symbol-table messages, applies quote and price items,
// writes and reads the market's instrument file, creates and feeds the DDE items, feeds the local quote
// server and answers the lookups that TQuoteManager routes to it. Lookups by name take the first record
// of that name (byte-wise, case-sensitive); lookups by id the first record with that id.
#include "connection/IPString.h"
#include "market/MarketTable.h"
#include "platform/Quote.h"
#include "platform/SlotArray.h"
#include "platform/Types.h"

#include <array>
#include <memory>
#include <vector>

class TBreakTimeInf;
class TDBCSignal;
class TMarketHost;
class TQuoteManager;

class TInstrumentManager : public TMarketTable
{
public:
    static constexpr int HolidaySlots = 150;

    struct THolydaysBuf
    {
        int Id = 0;
        AnsiString Name;
        TDateTime From = 0;
        TDateTime To = 0;
    };

    struct TDataBuf
    {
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

    ~TInstrumentManager() override;
    TInstrumentManager(const TInstrumentManager&) = delete;
    TInstrumentManager& operator=(const TInstrumentManager&) = delete;

    int LastIndex = -1;
    // Capacity records, made when the first table or file fills them; the storage never moves.
    TSlotArray<TDataBuf, Capacity> Items;
    TDBCSignal* DBCSignal;

    unsigned char Market() const { return FMarket; }
    const char* InstrumentFile() const { return FFileName; }
    int HolidayCapacity() const { return FHolidayCapacity; }

    // The market's table block, the message positioned after the market byte.
    void ReadSymbols(TIPString* msg) override;
    TQuote* UpdateQuote(unsigned char id, TIPString* msg, TDateTime time) override;
    AnsiString SetPrices(unsigned char id, TIPString* msg, TDateTime time) override;
    // Reading past an item whose id is not in the table.
    static void SkipQuoteItem(TIPString* msg);
    static void SkipPriceItem(TIPString* msg);

    void SaveToFile() override;
    void LoadFromFile() override;

    TIPString GetSymbolList() override;
    TIPString GetNameList() override;
    void GetNames(std::vector<AnsiString>& names) override;
    TIPString GetQuoteRows() override;
    bool IsSymbol(const AnsiString& name) const override;
    Currency GetBid(const AnsiString& name) const override;
    Currency GetAsk(const AnsiString& name) const override;
    AnsiString GetFileName(const AnsiString& name) const override;
    AnsiString GetDBCSymbol(const AnsiString& name) const override;
    AnsiString GetDescription(const AnsiString& name) const override;
    int GetExportParam1(const AnsiString& name) const override;
    int GetExportParam2(const AnsiString& name) const override;
    int GetDigits(const AnsiString& name) const override;
    AnsiString GetNameById(unsigned char id) const override;
    unsigned char GetId(const AnsiString& name) const override;
    bool HasChart(const AnsiString& name) const override;
    TIPString GetSpecification(const AnsiString& name) override;
    void GetBreakTimes(const AnsiString& name, TBreakTimeInf* breaks) const override;
    void GetHolidays(const AnsiString& name, TBreakTimeInf* breaks) const override;
    // One holiday applied to every symbol named in the list (each name followed by ";").
    void UpdateHolidays(int id, const AnsiString& name, TDateTime from, TDateTime to, AnsiString list) override;
    void FreeDdeItems() override;
    void Clear()
    {
        LastIndex = -1;
        ForgetIds();
    }
    void ClearTable() override { Clear(); }
    unsigned char MarketByte() const override { return FMarket; }
    int LastRecord() const override { return LastIndex; }
    unsigned char IdAt(int index) const override { return Items[index].Id; }
    const AnsiString& NameAt(int index) const override { return Items[index].Name; }
    // Counts the times the table was read or cleared: a place found in it stays good while this holds.
    unsigned Generation() const override { return FGeneration; }
    int FindSlot(const AnsiString& name) const override;
    bool PricesAtSlot(int slot, Currency& bid, Currency& ask) const override;
    bool FiguresAtSlot(int slot, TQuoteFigures& figures) const override;

    int FindByName(const AnsiString& name) const;
    int FindById(unsigned char id) const;

protected:
    TInstrumentManager(TQuoteManager* owner, TDBCSignal* dbcSignal, unsigned char market, const char* fileName,
                       int holidayCapacity);

    // Whether the market's table block carries the description right after the chart flag (else after
    // the DBC symbol).
    virtual bool DescriptionAfterChartFlag() const { return false; }
    // Raises the codec's error when the message has no field left (a record cut short).
    static void RequireField(TIPString* msg);
    // The base of the two DDE item names ("BID", "ASK" follow).
    virtual AnsiString DdeBaseName(const TDataBuf& rec) const;
    // Fields the market adds at the end of a quote row.
    virtual void WriteRowTail(TIPString& rows, const TDataBuf& rec) const;
    virtual AnsiString GetTradingHours(const TDataBuf& rec) const = 0;

    TMarketHost* Host() const;
    AnsiString TimeText(unsigned char style, TDateTime value) const;
    void Log(const AnsiString& text) const;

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
    void FreeDdeSlot(int slot);
    void FreeAllDdeSlots();

    // Quote items name their symbol by id: the place of each id is remembered once found, until the
    // table is read again.
    void ForgetIds()
    {
        FIdSlot.fill(-1);
        ++FGeneration;
    }
    mutable std::array<short, 256> FIdSlot;
    unsigned FGeneration = 0;

    TQuoteManager* FOwner;
    unsigned char FMarket;
    const char* FFileName;
    int FHolidayCapacity;
};
