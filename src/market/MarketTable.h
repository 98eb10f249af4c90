#pragma once
// TMarketTable: what TQuoteManager asks of the symbol table of one market. Every market keeps a fixed table
// of 256 records with a last index and answers the lookups by name (first record of that name, byte-wise)
// or by the server's id; a name or id not in the table gets the market's own empty answer.
// TRecordTable holds what every table shares: the records, the lookups by name and id, the holidays and the
// DDE slots.
#include "connection/IPString.h"
#include "platform/Quote.h"
#include "platform/SlotArray.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class TBreakTimeInf;
class TDBCSignal;
class TMarketHost;
class TQuoteManager;
struct TDdeItemPair;

// The figures of a symbol a quote item moves, as the symbol's record holds them.
struct TQuoteFigures
{
    int Digits = 0;
    Currency Bid = 0;
    Currency Ask = 0;
    Currency Last = 0;
    Currency High = 0;
    Currency Low = 0;
    Currency Change = 0;
    Currency PercentChange = 0;
    TDateTime Time = 0;
};

class TMarketTable
{
public:
    static constexpr int Capacity = 256;

    virtual ~TMarketTable() = default;

    virtual unsigned char MarketByte() const = 0;
    virtual int LastRecord() const = 0;
    virtual unsigned char IdAt(int index) const = 0;
    virtual const AnsiString& NameAt(int index) const = 0;

    // The market's block of the symbol-table messages, positioned after the market byte.
    virtual void ReadSymbols(TIPString* msg) = 0;
    // One item of message 16 / 17 after [Byte market][Byte id]; an id not in the table reads past the item
    // and answers null / the empty text.
    virtual TQuote* UpdateQuote(unsigned char id, TIPString* msg, TDateTime time) = 0;
    virtual AnsiString SetPrices(unsigned char id, TIPString* msg, TDateTime time) = 0;
    virtual void SaveToFile() = 0;
    virtual void LoadFromFile() = 0;

    virtual TIPString GetSymbolList() = 0;
    virtual TIPString GetNameList() = 0;
    virtual void GetNames(std::vector<AnsiString>& names) = 0;
    virtual TIPString GetQuoteRows() = 0;
    virtual bool IsSymbol(const AnsiString& name) const = 0;
    virtual Currency GetBid(const AnsiString& name) const = 0;
    virtual Currency GetAsk(const AnsiString& name) const = 0;
    virtual AnsiString GetFileName(const AnsiString& name) const = 0;
    virtual AnsiString GetDBCSymbol(const AnsiString& name) const = 0;
    virtual AnsiString GetDescription(const AnsiString& name) const = 0;
    virtual int GetExportParam1(const AnsiString& name) const = 0;
    virtual int GetExportParam2(const AnsiString& name) const = 0;
    virtual int GetDigits(const AnsiString& name) const = 0;
    virtual AnsiString GetNameById(unsigned char id) const = 0;
    virtual unsigned char GetId(const AnsiString& name) const = 0;
    virtual bool HasChart(const AnsiString& name) const = 0;
    virtual TIPString GetSpecification(const AnsiString& name) = 0;
    virtual void GetBreakTimes(const AnsiString& name, TBreakTimeInf* breaks) const = 0;
    virtual void GetHolidays(const AnsiString& name, TBreakTimeInf* breaks) const = 0;
    // One holiday applied to every symbol named in the list (each name followed by ";").
    virtual void UpdateHolidays(int id, const AnsiString& name, TDateTime from, TDateTime to, AnsiString list) = 0;
    virtual void FreeDdeItems() = 0;
    virtual void ClearTable() = 0;

    // For a reader that asks for the same symbols again and again: a slot is the record's index with the
    // table's generation (the times it was read or cleared) above it, -1 when the symbol is not there or
    // the table keeps no generation; PricesAtSlot is false once the table changed since.
    virtual unsigned Generation() const { return 0; }
    virtual int FindSlot(const AnsiString&) const { return -1; }
    virtual bool PricesAtSlot(int, Currency&, Currency&) const { return false; }
    // The quote figures of the record at a slot, false as PricesAtSlot; a table without slots has none.
    virtual bool FiguresAtSlot(int, TQuoteFigures&) const { return false; }
};

// Change and percent change shown in the symbol details: price − reference, and trunc(10000 × change / price)
// hundredths of a percent relative to the price (0 for a price of 0), computed wide and held in range.
Currency ChangeFigure(Currency price, Currency reference);
Currency PercentFigure(Currency price, Currency reference);
// The price text of a bid and ask: the bid, " / " and the ask's last two digits (a point dropped).
AnsiString BidAskText(Currency bid, Currency ask, int digits);
// The weekend every market closes: Saturday, Sunday until 21:00, Friday from 22:00.
void AddWeekendBreaks(TBreakTimeInf* breaks);

// One holiday of a symbol. A new entry has an empty name and zero dates.
struct THolidayRecord
{
    int Id = 0;
    AnsiString Name;
    TDateTime From = 0;
    TDateTime To = 0;
};

// The shared half of the market tables. TRec has Name, Id, HolidayLast and Holidays.
template <class TRec>
class TRecordTable : public TMarketTable
{
public:
    int LastIndex = -1;
    // Capacity records, made when the first table or file fills them; the storage never moves.
    TSlotArray<TRec, Capacity> Items;
    TDBCSignal* DBCSignal;

    unsigned char MarketByte() const override { return FMarket; }
    int LastRecord() const override { return LastIndex; }
    // The most holidays a record keeps.
    int HolidayCapacity() const { return FHolidayCapacity; }
    unsigned char IdAt(int index) const override { return Items[index].Id; }
    const AnsiString& NameAt(int index) const override { return Items[index].Name; }

    int FindByName(const AnsiString& name) const
    {
        for (int i = 0; i <= LastIndex; ++i)
            if (Items[i].Name == name)
                return i;
        return -1;
    }
    int FindById(unsigned char id) const
    {
        for (int i = 0; i <= LastIndex; ++i)
            if (Items[i].Id == id)
                return i;
        return -1;
    }

    TIPString GetNameList() override
    {
        TIPString list;
        list.AddInt(LastIndex);
        for (int i = 0; i <= LastIndex; ++i)
            list.AddString(Items[i].Name);
        return list;
    }
    void GetNames(std::vector<AnsiString>& names) override
    {
        names.resize(static_cast<size_t>(LastIndex + 1));
        for (int i = 0; i <= LastIndex; ++i)
            names[static_cast<size_t>(i)] = Items[i].Name;
    }
    bool IsSymbol(const AnsiString& name) const override { return FindByName(name) >= 0; }
    unsigned char GetId(const AnsiString& name) const override
    {
        const int i = FindByName(name);
        return i < 0 ? 0 : Items[i].Id;
    }
    void GetHolidays(const AnsiString& name, TBreakTimeInf* breaks) const override;
    void UpdateHolidays(int id, const AnsiString& name, TDateTime from, TDateTime to, AnsiString list) override;
    void FreeDdeItems() override;
    void ClearTable() override { LastIndex = -1; }

protected:
    TRecordTable(TQuoteManager* owner, TDBCSignal* dbcSignal, unsigned char market, int holidayCapacity)
        : DBCSignal(dbcSignal), FOwner(owner), FMarket(market),
          FHolidayCapacity(holidayCapacity)
    {
    }

    TMarketHost* Host() const;
    QString FilePath(const char* name) const;
    AnsiString TimeText(unsigned char style, TDateTime value) const;
    void Log(const AnsiString& text) const;
    // Raises the codec's error when the message has no field left (a record cut short).
    static void RequireField(TIPString* msg);
    // The market's DDE table, or null without a host.
    TDdeItemPair* DdeTable() const;
    // One item per symbol, in the first half of its slot; an item already in the slot is replaced.
    void CreateDdeItem(unsigned char slot, const AnsiString& name);
    // Destroys both items of the slot.
    void FreeDdeSlot(int slot);
    // Sets the slot's item text when the DDE service is granted (always, with force).
    void SetDdeText(unsigned char slot, const AnsiString& text, bool force = false);
    bool DBCGranted() const;

    TQuoteManager* FOwner;
    unsigned char FMarket;
    int FHolidayCapacity;
};
