#pragma once
// TOptionManager: the option table of one option window: the chain of option contracts of one underlying
// as the server sends it in message 96 (or every known option, for the window of all options), each row's
// money value from the underlying's point value, and the eight display texts of a row. Created once per
// window and reloaded in place: a reload overwrites rows from the first on and only moves LastIndex.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <vector>

class QFont;
class TQuoteManager;

// One row of an option table.
struct TOptionTable
{
    AnsiString Symbol;
    Currency Last = 0;       // 0: no trade
    Currency MoneyValue = 0; // Last times the underlying's point value
    Currency RefPrice = 0;   // reference of the change column; 0: none
    TDateTime Time = 0;      // last trade; 1.0 and below: none
    Currency High = 0;
    Currency Low = 0;
    int OpenInterest = 0;
};

class TOptionManager
{
public:
    // A reply with more rows is cut there. The rows grow with the longest reply read, not to the capacity
    // at once: a window of a short chain keeps a short table.
    static constexpr int Capacity = 10000;
    static constexpr int ColumnCount = 8;

    // Reads the table, then takes the underlying when one is given (the first read's point values use the
    // underlying named in the message).
    TOptionManager(TQuoteManager* quotes, const AnsiString& underlying, TIPString table);

    TQuoteManager* Quotes;
    AnsiString Underlying;
    TDateTime TableTime = 0;
    int LastIndex = -1;
    std::vector<TOptionTable> Rows;

    // A later reply for the same window.
    void Load(TIPString table);
    // Message 96 after its code: String key, DateTime table time, String underlying, Int count, then rows
    // until the body ends. A body cut inside a row keeps the whole rows before it.
    void ReadTable(TIPString table);

    // Name, Last, Last $, Change, Time, High, Low, Open interest of row i.
    TIPString GetRowTexts(int i) const;
    AnsiString GetSymbol(int i) const;
    Currency GetLast(int i) const;
    // Traded after the start of the server's current day: the row is drawn in the active colour.
    bool IsActiveRow(int i, TDateTime serverTime) const;

    // Text metrics of the window's layout: the row height of the font, and eight equal column widths.
    static void MeasureRowHeight(const QFont& font, int* height);
    static void MeasureColumns(const QFont& font, int widths[ColumnCount]);

private:
    bool ValidRow(int i) const { return i >= 0 && i <= LastIndex; }
    void LogLine(const AnsiString& text) const;
};

// The underlying root of a symbol: its text before the first decimal digit, or the whole text when it has
// none ("ES0305" gives "ES", "@ES0305C6000" gives "@ES", "9ABC" the empty text).
AnsiString SymbolRoot(const AnsiString& symbol);
