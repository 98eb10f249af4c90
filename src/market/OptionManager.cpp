/*
 * Reads the server's option table reply into a TOptionManager and turns each row into the eight
 * texts the option window shows. The constructor and Load both go through ReadTable, which reuses
 * the Rows vector across reloads. LastIndex marks the last valid row: rows left past it by a
 * longer earlier reply stay in the vector, but the getters check every index against LastIndex and
 * give empty text or 0 outside it. Row height and column widths come from the font alone.
 */
#include "market/OptionManager.h"

#include "market/MarketHost.h"
#include "market/QuoteManager.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/TradeFormat.h"
#include "platform/Helpers.h"
#include "texts/LanManager.h"

#include <QFontMetrics>

#include <cmath>

AnsiString SymbolRoot(const AnsiString& symbol)
{
    for (int i = 0; i < symbol.size(); ++i)
        if (symbol[i] >= '0' && symbol[i] <= '9')
            return symbol.left(i);
    return symbol;
}

TOptionManager::TOptionManager(TQuoteManager* quotes, const AnsiString& underlying, TIPString table)
    : Quotes(quotes)
{
    ReadTable(std::move(table));
    if (!underlying.isEmpty())
        Underlying = underlying;
}

void TOptionManager::Load(TIPString table)
{
    ReadTable(std::move(table));
}

void TOptionManager::LogLine(const AnsiString& text) const
{
    if (Quotes && Quotes->Host())
        Quotes->Host()->LogLine(text);
}

void TOptionManager::ReadTable(TIPString table)
{
    // LastIndex is reset first, so an empty body or a cut header leaves an empty table, while
    // TableTime and Underlying keep their earlier values.
    LastIndex = -1;
    if (table.IsEmpty())
        return;
    try {
        table.ReadString(); // the request key: the main window routes the reply by it
        const TDateTime time = table.ReadDateTime();
        const AnsiString underlying = table.ReadString();
        table.ReadInt(); // the row count; the rows run to the end of the body
        if (table.ReadFailed())
            throw EIPStringError("option table header cut short");
        TableTime = time;
        if (!underlying.isEmpty())
            Underlying = underlying;
        TOptionTable row;
        while (!table.IsEmpty()) {
            // The check comes before each row is read: with Capacity 10000, the 10001st row is
            // logged and never read, so LastIndex stops at 9999.
            if (LastIndex + 1 >= Capacity) {
                LogLine(QtToAnsi(SlotText(1046, "Option table %1: rows beyond %2 dropped").arg(AnsiToQt(Underlying)).arg(Capacity)));
                break;
            }
            row.Symbol = table.ReadString();
            row.Last = table.ReadCurr();
            row.RefPrice = table.ReadCurr();
            row.Time = table.ReadDateTime();
            row.High = table.ReadCurr();
            row.Low = table.ReadCurr();
            row.OpenInterest = static_cast<int>(table.ReadInt());
            // A cut number reads as 0, which the row would show as "none": a row read in part is no row.
            if (table.ReadFailed())
                throw EIPStringError("option row cut short");
            // Without a quote manager the point value is 0, so every money value is 0.
            const Currency point = Quotes ? Quotes->GetPointValue(Underlying, row.Symbol) : 0;
            row.MoneyValue = CurrProduct(row.Last, point); // saturated: shown as "-"
            // Slots are overwritten in place, and the vector grows only when this reply is longer
            // than any before.
            if (++LastIndex < static_cast<int>(Rows.size()))
                Rows[LastIndex] = row;
            else
                Rows.push_back(row);
        }
    } catch (const EIPStringError&) {
        // LastIndex + 1 counts only whole rows, so a body cut inside the third row reports 2.
        LogLine(QtToAnsi(SlotText(1047, "Option table %1 cut short after %2 rows").arg(AnsiToQt(Underlying)).arg(LastIndex + 1)));
    }
}

TIPString TOptionManager::GetRowTexts(int i) const
{
    TIPString texts;
    if (!ValidRow(i)) {
        for (int c = 0; c < ColumnCount; ++c)
            texts.AddString(AnsiString());
        return texts;
    }
    const TOptionTable& r = Rows[i];
    // A Last of 0 blanks the Last, Last $ and Change texts of the row.
    const bool traded = r.Last != 0;
    texts.AddString(r.Symbol);
    texts.AddString(traded ? CurrToGeneral(r.Last) : AnsiString());
    texts.AddString(!traded ? AnsiString() : IsSaturated(r.MoneyValue) ? AnsiString("-") : CurrToGeneral(r.MoneyValue));
    AnsiString change;
    if (traded && r.RefPrice != 0) {
        // Both prices come from the server: their difference may not fit.
        Currency d = 0;
        // For example, Last 1.50 and RefPrice 1.25 give the text of 0.25, equal prices give
        // "UnChg", and a difference that overflows gives "-".
        change = !CheckedSub(r.Last, r.RefPrice, d) ? AnsiString("-") : d == 0 ? AnsiString("UnChg") : CurrToGeneral(d);
    }
    texts.AddString(change);
    AnsiString time;
    // Times of 1.0 and below count as no trade. A trade on the local clock's calendar day uses
    // format 1, an older one format 8, and both are shifted by the host's hour offset.
    if (r.Time > 1.0) {
        const int offset = Quotes && Quotes->Host() ? Quotes->Host()->HourOffset() : 0;
        const bool today = std::floor(r.Time) == std::floor(AppClock().Now());
        time = TimeToText(today ? 1 : 8, r.Time, offset, true);
    }
    texts.AddString(time);
    texts.AddString(r.High != 0 ? CurrToGeneral(r.High) : AnsiString());
    texts.AddString(r.Low != 0 ? CurrToGeneral(r.Low) : AnsiString());
    texts.AddString(r.OpenInterest != 0 ? AnsiString::number(r.OpenInterest) : AnsiString());
    return texts;
}

AnsiString TOptionManager::GetSymbol(int i) const
{
    return ValidRow(i) ? Rows[i].Symbol : AnsiString();
}

Currency TOptionManager::GetLast(int i) const
{
    return ValidRow(i) ? Rows[i].Last : 0;
}

bool TOptionManager::IsActiveRow(int i, TDateTime serverTime) const
{
    // The time must fall strictly after the start of the server's day, so a trade at exactly
    // midnight is not active.
    return ValidRow(i) && Rows[i].Time > std::floor(serverTime);
}

void TOptionManager::MeasureRowHeight(const QFont& font, int* height)
{
    *height = QFontMetrics(font).height() + 3;
}

void TOptionManager::MeasureColumns(const QFont& font, int widths[ColumnCount])
{
    // Eight Latin capitals and two Cyrillic ones: the widest letters of either language.
    const int w = QFontMetrics(font).horizontalAdvance(AnsiToQt(AnsiString("XXXXXXXX\xD5\xD5")));
    // Every one of the eight columns gets the same width.
    for (int i = 0; i < ColumnCount; ++i)
        widths[i] = w;
}
