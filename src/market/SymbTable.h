#pragma once
// TSymbTable: one user quote table (a watch list): its rows of symbols by market and name with a cached
// copy of each symbol's figures, the columns shown, its name, the change gradient with its saturation,
// dynamic sort and the sort column and direction. It turns rows into cell texts, sorts its rows, lists its
// (market, id) pairs for the quote subscription and reads and writes its configuration image.
// TSymbTableList: the main window's tables 0..14 with the display properties of their window kinds.
#include "connection/IPString.h"
#include "market/SymbColumn.h"
#include "platform/Color.h"
#include "platform/QuoteBatch.h"
#include "platform/Types.h"

#include <QString>

#include <array>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class TQuoteManager;

enum TSortDirection : unsigned char
{
    soAscending = 0,
    soDescending = 1,
    soUnsorted = 2,
};

class TSymbTable
{
public:
    static constexpr int MaxRows = 1500;
    static constexpr int MaxColumns = 32;

    struct TSymb
    {
        unsigned char Id = 0;
        unsigned char Market = 0;
        AnsiString Symbol;
        bool HasChart = false;
        AnsiString FileName; // for a futures contract its code
        bool Changed = false;
        int Digits = 0;
        AnsiString TypeText;
        Currency Bid = 0;
        Currency Ask = 0;
        Currency Last = 0;
        Currency High = 0;
        Currency Low = 0;
        Currency Change = 0;
        Currency PercentChange = 0;
        TDateTime Time = 0;
        AnsiString TradingHours;
        AnsiString Exchange;
        AnsiString Description;
        AnsiString DBCSymbol;
        unsigned char Sector = 0;
        bool HasSector = false; // only futures rows have a category
        // Where the facade keeps the symbol, and its figures' stamp when the row was last read whole.
        int Slot = -1;
        qint64 FiguresStamp = -1;
        // The symbol's record as quote batches name it (-1: not in the tables).
        int RecordKey = -1;
    };

    explicit TSymbTable(TQuoteManager* manager);
    TSymbTable(const TSymbTable&) = delete;
    TSymbTable& operator=(const TSymbTable&) = delete;

    TQuoteManager* Manager;
    int LastRow = -1;
    std::unique_ptr<TSymb[]> Rows; // MaxRows, allocated once
    unsigned char SortDirection = soUnsorted;
    unsigned char SortColumn = scSymbol;
    int LastColumn = -1;
    unsigned char Columns[MaxColumns] = {};
    AnsiString Name;
    bool ChangeGradient = false;
    bool DynamicSort = false;
    Currency Saturation = 0;
    // Key comparisons made by every sort so far (the dynamic sort's cost is watched by a benchmark).
    mutable long SortComparisons = 0;

    // The column's title as tables and configurations store it (English in every language).
    static AnsiString ColumnTitle(unsigned char code);
    // The title as the interface shows it, in its language.
    static QString ColumnCaption(unsigned char code);
    static unsigned char ColumnCode(const AnsiString& title);
    static AnsiString MarketPrefix(unsigned char market);
    // The text whose width sets a column's default width.
    static AnsiString ColumnWidthText(unsigned char code);

    unsigned char RowId(int row) const { return Rows[row].Id; }
    unsigned char RowMarket(int row) const { return Rows[row].Market; }
    const AnsiString& RowSymbol(int row) const { return Rows[row].Symbol; }
    bool RowHasChart(int row) const { return Rows[row].HasChart; }
    bool IsRowChanged(int row) const { return Rows[row].Changed; }
    void SetRowChanged(int row, bool changed) { Rows[row].Changed = changed; }
    AnsiString HeaderText(int column) const { return ColumnTitle(Columns[column]); }

    // Reloads the row's figures from the facade.
    void RefreshRow(int row);
    // RefreshRow for a row a quote batch updated, `stamp` the facade's FiguresStamp: while it holds since the
    // row was read whole, only the quote's figures are read again.
    void RefreshQuotedRow(int row, qint64 stamp);
    // The price text a symbol record shows: bid and ask, or the last price of futures and indexes.
    static AnsiString PriceText(const TSymb& row);
    // The cell text of a row (as last refreshed) in a column code.
    AnsiString CellText(int row, unsigned char code) const;
    // RefreshRow, then one String per column in display order.
    TIPString GetRowTexts(int row);
    // Stable sort by SortColumn and SortDirection; answers whether any row moved. When the table was sorted
    // the same way before, only the rows refreshed since are placed anew: m·log n comparisons for m rows.
    bool Sort();
    // Calls `updated` with every row whose symbol's record the batch quoted, in row order.
    template <class F>
    void ForRowsQuoted(const TQuoteBatch& batch, F&& updated)
    {
        if (batch.IsEmpty())
            return;
        KeepRecordKeys();
        for (int i = 0; i <= LastRow; ++i)
            if (batch.HasKey(Rows[i].RecordKey))
                updated(i);
    }
    // The rows' keys were changed other than by RefreshRow: the next sort is a whole one.
    void InvalidateOrder();
    // Byte market, Byte id per row; no count.
    void WriteSubscription(TIPString* msg) const;
    bool HasFUTRows() const { return HasRowsOf(1u << 3); }
    bool HasFXRows() const { return HasRowsOf(1u | 2u); }
    bool HasCFDRows() const { return HasRowsOf(1u << 2); }
    bool HasINFRows() const { return HasRowsOf(1u << 4); }
    // Bit n set when a row of market n exists.
    unsigned MarketsOfRows() const;
    // Futures rows follow their contract code to the contract's current name.
    void RefreshFutures();
    // The editor's three bodies: symbols, columns, settings.
    void Apply(TIPString symbols, TIPString columns, TIPString settings);
    void GetSymbolTexts(TIPString* out) const;
    void GetColumnTitles(TIPString* out) const;
    // The configuration image.
    void SaveTo(TIPString* out) const;
    // False when the image is cut short or claims more rows or columns than the table holds; what was read
    // up to there stays.
    bool LoadFrom(TIPString* in);

private:
    void KeepRecordKeys();
    bool HasRowsOf(unsigned markets) const;
    int CompareRows(const TSymb& a, const TSymb& b) const;
    void MarkStale(int row);
    // False when the facade does not know the symbol or its figures came cut short.
    bool ReadFigures(int row);
    // Puts the rows into the order given as old positions; answers whether any row moved.
    bool Reorder(const std::vector<int>& order);
    bool SortWhole(int sign);
    bool PlaceStale(int sign);

    // The order the rows stand in: valid for FSortedColumn and FSortedDirection except the stale rows,
    // refreshed since (positions, each once).
    bool FOrderValid = false;
    unsigned char FSortedColumn = 0;
    unsigned char FSortedDirection = soUnsorted;
    std::vector<int> FStale;
    bool FRecordKeysValid = false;
    qint64 FRecordKeysStamp = -1;
    std::vector<unsigned char> FIsStale;
};

// Display properties of a quote table window's kind: the grid font, the seven colours, the row height,
// column widths, client size and grid line width. They move with their table when tables are renumbered.
struct TQuoteTableProps
{
    AnsiString FontName = "Arial";
    int FontSize = 8;
    bool Bold = false;
    bool Italic = false;
    // Background, text, blink, -change, +change, change up, change down (0x00BBGGRR).
    std::array<TColor, 7> Colors = {0xFFFFFF, 0, 0x0000FF, 0xFF0000, 0x008000, 0x008000, 0xFF0000};
    int RowHeight = 18;
    std::array<int, TSymbTable::MaxColumns> ColWidths = {};
    int ClientWidth = 0;
    int ClientHeight = 0;
    int GridLineWidth = 1;
};

class TSymbTableList
{
public:
    static constexpr int MaxTables = 15;

    explicit TSymbTableList(TQuoteManager* manager) : FManager(manager) {}

    int LastIndex() const { return FLast; }
    int Count() const { return FLast + 1; }
    TSymbTable* Table(int index) const;
    TQuoteTableProps& Props(int index) { return FProps[static_cast<size_t>(index)]; }
    // Index of the table of that name; -1 when none.
    int IndexOf(const AnsiString& name) const;
    // A new empty table at the end with default properties; null when 15 tables exist.
    TSymbTable* Add();
    // Deletes table index; the later tables and their properties move down one index.
    void Remove(int index);
    void Clear();
    // The configuration: Int (count − 1), then one image per table. LoadFrom replaces the tables.
    void SaveTo(TIPString* out) const;
    bool LoadFrom(TIPString* in);

private:
    TQuoteManager* FManager;
    int FLast = -1;
    std::array<std::unique_ptr<TSymbTable>, MaxTables> FTables;
    std::array<TQuoteTableProps, MaxTables> FProps;
};
