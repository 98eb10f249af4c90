/*
 * Keeps the list of settled trades for the trades grid. SyncTrades reads the records of a message
 * body into Items[0..LastIndex]: a record with a known Id and SubId replaces the stored one, and a
 * new record is appended while there is room. Sort orders that range by a column key, and
 * GetGridRow turns one record into the grid's texts. Texts and the hour offset come from FEnv, and
 * the Measure methods size the grid's columns and rows.
 */
#include "trading/TradeManager.h"

#include "platform/CurrencyText.h"
#include "platform/Helpers.h"
#include "trading/TradingEnv.h"
#include "texts/LanManager.h"
#include "platform/Codepage.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>

TTradeManager* TradeManager = nullptr;

namespace {

using TTrade = TTradeManager::TTradeBuf;

// The sortable columns of the settled trades grid: ascending order of each; a column's keys are
// 2 x column (ascending) and 2 x column + 1 (descending).
struct TTradeSortRow
{
    int Column;
    // Returns the column's ascending order; Sort reverses the arguments for descending.
    bool (*Less)(const TTrade& a, const TTrade& b);
};

// Columns missing here (2 to 7) cannot be sorted.
const TTradeSortRow TradeSortRows[] = {
    // Only the first number: the parts of one position keep their order.
    {0, [](const TTrade& a, const TTrade& b) { return a.Id < b.Id; }},
    // Byte for byte: capitals before small letters, a symbol before its longer extensions.
    {1, [](const TTrade& a, const TTrade& b) { return a.Symbol < b.Symbol; }},
    {8, [](const TTrade& a, const TTrade& b) { return a.ProfitLoss < b.ProfitLoss; }},
    {9, [](const TTrade& a, const TTrade& b) { return a.OpenOrder < b.OpenOrder; }},
    {10, [](const TTrade& a, const TTrade& b) { return a.OpenTime < b.OpenTime; }},
    {11, [](const TTrade& a, const TTrade& b) { return a.CloseOrder < b.CloseOrder; }},
    {12, [](const TTrade& a, const TTrade& b) { return a.CloseTime < b.CloseTime; }},
    {13, [](const TTrade& a, const TTrade& b) {
         // As signed char, reasons 128 to 255 sort before 0.
         return static_cast<signed char>(a.Reason) < static_cast<signed char>(b.Reason);
     }},
};

// Linear search; null when the column is not sortable.
const TTradeSortRow* SortRowOf(int column)
{
    for (const TTradeSortRow& row : TradeSortRows)
        if (row.Column == column)
            return &row;
    return nullptr;
}

} // namespace

TTradeManager::TTradeManager(TQuoteManager* quoteManager, TLanManager* lang)
    : QuoteManager(quoteManager), LanManager(lang), FEnv(&DefaultTradingEnv())
{
}

TTradeManager::~TTradeManager() = default;

void TTradeManager::SetEnv(TTradingEnv* env)
{
    // A null environment falls back to the default, so FEnv is never null.
    FEnv = env ? env : &DefaultTradingEnv();
}

void TTradeManager::Clear()
{
    // Only the filled range is reset; the slots keep their old records beyond LastIndex.
    LastIndex = -1;
}

bool TTradeManager::ReadTrade(TIPString& body, TTradeBuf& trade)
{
    // Every field takes at least one byte: a body that ends inside a record leaves the record unread.
    bool cut = false;
    // Once a field finds the body empty, the flag stays set and no later field is read.
    auto more = [&] {
        cut = cut || body.Length() < 1;
        return !cut;
    };
    TTradeBuf t;
    if (more())
        t.Id = LowInt(body.ReadInt());
    if (more())
        t.SubId = LowInt(body.ReadInt());
    if (more())
        t.Market = body.ReadByte();
    if (more())
        t.Symbol = body.ReadString();
    if (more())
        t.Digits = LowInt(body.ReadInt());
    if (more())
        t.Side = body.ReadByte();
    if (more())
        t.Standard = body.ReadByte() != 0;
    if (more())
        t.Lots = LowInt(body.ReadInt());
    if (more())
        t.OpenPrice = body.ReadCurr();
    if (more())
        t.ClosePrice = body.ReadCurr();
    if (more())
        t.OpenTime = body.ReadDateTime();
    if (more())
        t.CloseTime = body.ReadDateTime();
    if (more())
        t.Reason = body.ReadByte();
    if (more())
        t.ProfitLoss = body.ReadCurr();
    if (more())
        t.Commission = body.ReadCurr();
    if (more())
        t.Swap = body.ReadCurr();
    if (more())
        t.OpenOrder = LowInt(body.ReadInt());
    if (more())
        t.CloseOrder = LowInt(body.ReadInt());
    // A record cut short leaves `trade` untouched.
    if (cut)
        return false;
    trade = std::move(t);
    return true;
}

void TTradeManager::SyncTrades(TIPString body)
{
    // Parsing stops at the first record cut short; any bytes after it are dropped.
    while (!body.IsEmpty()) {
        TTradeBuf trade;
        if (!ReadTrade(body, trade))
            break;
        // Only the filled range is searched, matching on both Id and SubId.
        auto known = std::find_if(Items.begin(), Items.begin() + (LastIndex + 1), [&](const TTradeBuf& t) {
            return t.Id == trade.Id && t.SubId == trade.SubId;
        });
        if (known != Items.begin() + (LastIndex + 1)) {
            *known = std::move(trade);
        } else if (LastIndex + 1 < Capacity) {
            Items[++LastIndex] = std::move(trade);
        } else {
            // When the list is full, the new trade is logged and dropped, while updates to known
            // trades still apply.
            FEnv->Log(QtToAnsi(SlotText(1021, "Trades: the list holds 1000 trades, trade %1-%2 is dropped")
                               .arg(trade.Id)
                               .arg(trade.SubId)));
        }
    }
}

int TTradeManager::SortKeyOf(int column)
{
    // For example, column 8 gives key 16 (ascending), and the caller adds 1 for descending (17).
    // Columns that cannot be sorted give -1.
    return SortRowOf(column) ? 2 * column : -1;
}

void TTradeManager::Sort(unsigned char key)
{
    // Key 17 gives column 8, descending. stable_sort keeps equal rows in their present order in
    // both directions.
    const TTradeSortRow* row = SortRowOf(key / 2);
    if (!row)
        return;
    const bool descending = key % 2 == 1;
    auto less = row->Less;
    std::stable_sort(Items.begin(), Items.begin() + (LastIndex + 1), [less, descending](const TTrade& a, const TTrade& b) {
        return descending ? less(b, a) : less(a, b);
    });
}

AnsiString TTradeManager::ReasonText(unsigned char reason)
{
    switch (reason) {
    case 0:
        return FEnv->Text(345);
    case 1:
        return FEnv->Text(346);
    default:
        // Any reason other than 0 and 1 shows as empty text.
        return AnsiString();
    }
}

AnsiString TTradeManager::SideText(unsigned char side)
{
    const int slot = BuySellSlot(side);
    // A side without a text slot shows as empty text.
    return slot < 0 ? AnsiString() : FEnv->Text(slot);
}

AnsiString TTradeManager::LotKindText(bool standard)
{
    return FEnv->Text(LotKindSlot(standard));
}

TIPString TTradeManager::GetGridRow(int index)
{
    TIPString row;
    // An index outside the filled range gives an empty row.
    if (index < 0 || index > LastIndex)
        return row;
    const TTradeBuf& t = Items[index];
    // The same hour offset shifts both the open time and the close time.
    const int offset = FEnv->HourOffset();
    // The first column joins Id and SubId, e.g. "1234-2".
    row.AddString(AnsiString::number(t.Id) + "-" + AnsiString::number(t.SubId));
    row.AddString(t.Symbol);
    row.AddString(SideText(t.Side));
    // Futures have no size class.
    row.AddString(t.Market == 3 ? AnsiString::number(t.Lots) : AnsiString::number(t.Lots) + " " + LotKindText(t.Standard));
    row.AddString(CurrToFixed(t.Commission, 2));
    row.AddString(CurrToFixed(t.Swap, 2));
    row.AddString(CurrToFixed(t.OpenPrice, t.Digits));
    row.AddString(CurrToFixed(t.ClosePrice, t.Digits));
    row.AddString(CurrToFixed(t.ProfitLoss, 2));
    row.AddString(AnsiString::number(t.OpenOrder));
    row.AddString(TimeToText(2, t.OpenTime, offset));
    row.AddString(AnsiString::number(t.CloseOrder));
    row.AddString(TimeToText(2, t.CloseTime, offset));
    row.AddString(ReasonText(t.Reason));
    return row;
}

void TTradeManager::MeasureColumns(const QFont& font, int* widths)
{
    // Samples of the widest texts; they mix a Latin X and a Cyrillic Х.
    static const char* const Samples[Columns] = {
        "8888-8XXX",  "SP3VC103000oXXX", "Прод.XХХ",     "1 СтандартХХХ",      "888.88XXX",   "888.88XXX",
        "8888.88ХХХ", "8888.88ХХХ",      "-888.88ХХХ",   "Открытие №X",        "888888 88:88:88ХХХ",
        "Закрытие №X", "888888 88:88:88ХХХ", "ПриказХХХ"};
    const QFontMetrics metrics(font);
    // Each column's width is the sample's advance in the given font.
    for (int i = 0; i < Columns; ++i)
        widths[i] = metrics.horizontalAdvance(QString::fromUtf8(Samples[i]));
}

void TTradeManager::MeasureRowHeight(const QFont& font, int& height)
{
    // The row height is the font's line height plus 3 pixels.
    height = QFontMetrics(font).height() + 3;
}
