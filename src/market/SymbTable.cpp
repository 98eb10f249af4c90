/*
 * Keeps each quote table's rows and turns them into cell texts, sort orders, subscription entries
 * and configuration images, and keeps the list of up to fifteen such tables. Apply or LoadFrom
 * fill the rows. RefreshRow and RefreshQuotedRow then read each row's figures from the quote
 * manager, and every read marks the row stale. Sort uses that stale set to either re-place only
 * those rows or sort the whole table. FOrderValid, FStale and FIsStale hold row positions that are
 * valid only until the next Sort, which clears them after reordering. ForRowsQuoted relies on
 * KeepRecordKeys, which is invalidated whenever a row gets another symbol.
 */
#include "market/SymbTable.h"

#include "market/MarketHost.h"
#include "market/MarketTable.h"
#include "market/PriceText.h"
#include "market/QuoteManager.h"
#include "platform/Helpers.h"
#include "platform/TradeFormat.h"
#include "texts/LanManager.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// One entry per column code: the English title stored in tables and configurations, and a sample
// text whose width sets the default column width.
struct TColumnRow
{
    const char* Title;
    const char* WidthText;
};
// Indexed by TSymbColumn code, so the entries must stay in the enum's order.
constexpr TColumnRow ColumnRows[SymbColumnCount] = {
    {"Type", "FUTURES"},
    {"Symbol", "SP3VC103000o"},
    {"Bid", "8888.88"},
    {"Ask", "8888.88"},
    {"Last", "8888.88"},
    {"Price", "8888.88 / 88"},
    {"High", "8888.88"},
    {"Low", "8888.88"},
    {"Change", "+8888.88"},
    {"%Change", "%ChangeXX"},
    {"Time", "88:88:88"},
    {"DateTime", "88/88/88 88:88:88"},
    {"Session", "88:88-88:88; 88:88-88:88; Fr. 88:88"},
    {"Exchange", "NYMEXXX"},
    {"Description", "GENERAL MOTORS CORPORATION-CFD"},
    {"DBCSymbol", "SP3VC103000o"},
    {"Category", "GENERAL MOTORS CORPXX"},
};

// Three-way comparison built from operator< alone: two values neither of which is less than the
// other count as equal.
template <class T>
int Cmp(const T& a, const T& b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

} // namespace

// Allocates all MaxRows rows and one stale flag per row once, with every flag zero. The manager
// may be null, and each method that uses it checks for that.
TSymbTable::TSymbTable(TQuoteManager* manager)
    : Manager(manager), Rows(new TSymb[MaxRows]), FIsStale(static_cast<size_t>(MaxRows), 0)
{
}

AnsiString TSymbTable::ColumnTitle(unsigned char code)
{
    return code < SymbColumnCount ? AnsiString(ColumnRows[code].Title) : AnsiString();
}

QString TSymbTable::ColumnCaption(unsigned char code)
{
    // The column titles take slots 900.. by column code.
    return code < SymbColumnCount ? SlotText(900 + code, ColumnRows[code].Title) : QString();
}

AnsiString TSymbTable::ColumnWidthText(unsigned char code)
{
    return code < SymbColumnCount ? AnsiString(ColumnRows[code].WidthText) : AnsiString();
}

// Exact match against the stored titles. An unknown title falls back to scType, so a configuration
// naming an unknown column gets a Type column.
unsigned char TSymbTable::ColumnCode(const AnsiString& title)
{
    for (unsigned char code = 0; code < SymbColumnCount; ++code)
        if (title == ColumnRows[code].Title)
            return code;
    return scType;
}

// Markets 0 and 1 share the FX prefix, just as HasFXRows tests bits 0 and 1. Any market above 4
// gets no prefix.
AnsiString TSymbTable::MarketPrefix(unsigned char market)
{
    switch (market) {
    case 0:
    case 1: return "FX_";
    case 2: return "CFD_";
    case 3: return "FUT_";
    case 4: return "INF_";
    default: return AnsiString();
    }
}

// A failed read stores -1. A later RefreshQuotedRow given any other stamp then reads the row whole
// again.
void TSymbTable::RefreshRow(int row)
{
    const qint64 stamp = Manager ? Manager->FiguresStamp() : -1;
    Rows[row].FiguresStamp = ReadFigures(row) ? stamp : -1;
}

bool TSymbTable::ReadFigures(int row)
{
    TSymb& r = Rows[row];
    if (!Manager)
        return false;
    // Marked before any key changes, so the next incremental sort places this row again.
    MarkStale(row);
    TIPString spec = Manager->GetSpecification(r.Market, r.Symbol);
    r.TypeText = Manager->GetMarketName(r.Market);
    // Prices and texts are cleared first, so a failed read leaves no bid or last. CellText then
    // hides High, Low, change and time for the row.
    r.Bid = r.Ask = r.Last = 0;
    r.Exchange.clear();
    r.DBCSymbol.clear();
    r.TradingHours.clear();
    r.Description.clear();
    // Only futures have a category; a row that held a future before keeps none.
    if (r.Market != 3) {
        r.Sector = 0;
        r.HasSector = false;
    }
    // Options answer the text "0" instead of figures: shown without them.
    if (spec.IsEmpty() || r.Market > 4)
        return false;
    // The fields come in this order: digits, price text, high, low, change, percent change, time,
    // DBC symbol, hours, description. Then a market tail follows: futures (3) last, exchange,
    // sector; indexes (4) last, bid, ask, exchange; markets 0–2 bid, ask.
    try {
        r.Digits = static_cast<int>(spec.ReadInt());
        spec.ReadString(); // the price text follows from the prices
        r.High = spec.ReadCurr();
        r.Low = spec.ReadCurr();
        r.Change = spec.ReadCurr();
        r.PercentChange = spec.ReadCurr();
        r.Time = spec.ReadDateTime();
        r.DBCSymbol = spec.ReadString();
        r.TradingHours = spec.ReadString();
        r.Description = spec.ReadString();
        switch (r.Market) {
        case 3:
            r.Last = spec.ReadCurr();
            r.Exchange = spec.ReadString();
            r.Sector = static_cast<unsigned char>(spec.ReadInt());
            r.HasSector = true;
            break;
        case 4:
            r.Last = spec.ReadCurr();
            r.Bid = spec.ReadCurr();
            r.Ask = spec.ReadCurr();
            r.Exchange = spec.ReadString();
            break;
        default:
            r.Bid = spec.ReadCurr();
            r.Ask = spec.ReadCurr();
        }
    } catch (const EIPStringError&) {
        // A specification cut short leaves what it carried.
        return false;
    }
    return true;
}

void TSymbTable::RefreshQuotedRow(int row, qint64 stamp)
{
    TSymb& r = Rows[row];
    // A quote item moves only the prices: the rest of the row stays as read while nothing else changed.
    TQuoteFigures f;
    // The light path needs all three conditions: a manager, a row stamp equal to the facade stamp,
    // and figures answered by QuoteFigures. Otherwise the row is read whole and takes the new
    // stamp.
    if (!Manager || r.FiguresStamp != stamp || !Manager->QuoteFigures(r.Market, r.Symbol, r.Slot, f)) {
        r.FiguresStamp = ReadFigures(row) ? stamp : -1;
        return;
    }
    // FiguresStamp is left as is here, so later quotes keep taking this path until the facade
    // stamp moves.
    MarkStale(row);
    r.Digits = f.Digits;
    r.Bid = f.Bid;
    r.Ask = f.Ask;
    r.Last = f.Last;
    r.High = f.High;
    r.Low = f.Low;
    r.Change = f.Change;
    r.PercentChange = f.PercentChange;
    r.Time = f.Time;
}

// Static so that CompareRows can use it on rows it does not own. Futures and indexes show their
// last price, every other market shows bid and ask.
AnsiString TSymbTable::PriceText(const TSymb& r)
{
    if (r.Bid == 0 && r.Last == 0)
        return AnsiString();
    if (r.Market == 3 || r.Market == 4)
        return CurrToFixed(r.Last, r.Digits);
    return BidAskText(r.Bid, r.Ask, r.Digits);
}

AnsiString TSymbTable::CellText(int row, unsigned char code) const
{
    const TSymb& r = Rows[row];
    // A row with neither bid nor last, such as one whose read failed, shows empty High, Low,
    // change and time cells.
    const bool prices = r.Bid != 0 || r.Last != 0;
    auto fixed = [&r](Currency v) { return CurrToFixed(v, r.Digits); };
    // Times are shifted by the host's hour offset, or by 0 when there is no manager or host.
    auto time = [this](unsigned char style, TDateTime t) {
        TMarketHost* host = Manager ? Manager->Host() : nullptr;
        return TimeToText(style, t, host ? host->HourOffset() : 0);
    };
    switch (code) {
    case scType: return r.TypeText;
    case scSymbol: return r.Symbol;
    case scBid: return r.Bid != 0 ? fixed(r.Bid) : AnsiString();
    case scAsk: return r.Ask != 0 ? fixed(r.Ask) : AnsiString();
    case scLast: return r.Last != 0 ? fixed(r.Last) : AnsiString();
    case scPrice: return PriceText(r);
    case scHigh: return prices ? fixed(r.High) : AnsiString();
    case scLow: return prices ? fixed(r.Low) : AnsiString();
    case scChange:
        if (!prices)
            return AnsiString();
        if (IsSaturated(r.Change))
            return "-"; // the difference of the server's prices did not fit
        // Positive changes get a leading "+", negatives carry their own sign, and zero shows as
        // "0".
        return r.Change > 0 ? "+" + fixed(r.Change) : r.Change < 0 ? fixed(r.Change) : AnsiString("0");
    case scPercentChange:
        if (!prices)
            return AnsiString();
        // Tested before saturation: a zero change shows "0%" even when PercentChange is not zero.
        if (r.Change == 0)
            return "0%";
        if (IsSaturated(r.Change) || IsSaturated(r.PercentChange))
            return "-";
        // Change 1.5 and PercentChange 0.25 give "+" followed by CurrToFixed(0.25, 2) and "%".
        return (r.Change > 0 ? "+" : "") + CurrToFixed(r.PercentChange, 2) + "%";
    case scTime: return prices ? time(1, r.Time) : AnsiString();
    case scDateTime: return prices ? time(2, r.Time) : AnsiString();
    case scSession: return r.TradingHours;
    case scExchange: return r.Exchange;
    case scDescription: return r.Description;
    case scDBCSymbol: return r.DBCSymbol;
    // Only rows read as futures have HasSector set; the sector name also needs a manager.
    case scCategory: return r.HasSector && Manager ? Manager->GetSectorName(r.Sector) : AnsiString();
    default: return AnsiString();
    }
}

TIPString TSymbTable::GetRowTexts(int row)
{
    RefreshRow(row);
    TIPString texts;
    // Columns 0..LastColumn, in display order; with LastColumn -1 the result is empty.
    for (int c = 0; c <= LastColumn; ++c)
        texts.AddString(CellText(row, Columns[c]));
    return texts;
}

int TSymbTable::CompareRows(const TSymb& a, const TSymb& b) const
{
    // Counted on every call, including calls from the std::sort and partition_point inside
    // PlaceStale.
    ++SortComparisons;
    switch (SortColumn) {
    case scType: return Cmp(a.TypeText, b.TypeText);
    case scSymbol: return Cmp(a.Symbol, b.Symbol);
    case scBid: return Cmp(a.Bid, b.Bid);
    case scAsk: return Cmp(a.Ask, b.Ask);
    case scLast: return Cmp(a.Last, b.Last);
    // Compares texts, not numbers: "10.00" sorts before "9.00".
    case scPrice: return Cmp(PriceText(a), PriceText(b));
    case scHigh: return Cmp(a.High, b.High);
    case scLow: return Cmp(a.Low, b.Low);
    case scChange: return Cmp(a.Change, b.Change);
    case scPercentChange: return Cmp(a.PercentChange, b.PercentChange);
    case scTime:
    // Time and DateTime share one key.
    case scDateTime: return Cmp(a.Time, b.Time);
    case scSession: return Cmp(a.TradingHours, b.TradingHours);
    case scExchange: return Cmp(a.Exchange, b.Exchange);
    case scDescription: return Cmp(a.Description, b.Description);
    case scDBCSymbol: return Cmp(a.DBCSymbol, b.DBCSymbol);
    // Compared as signed char, so sectors 128..255 sort before sectors 0..127.
    case scCategory: return Cmp(static_cast<signed char>(a.Sector), static_cast<signed char>(b.Sector));
    // Unknown column codes make all rows equal, and a stable sort then keeps the current order.
    default: return 0;
    }
}

void TSymbTable::MarkStale(int row)
{
    // Nothing is recorded while a whole sort is due anyway, and a row already listed is not listed
    // twice.
    if (!FOrderValid || FIsStale[static_cast<size_t>(row)])
        return;
    // Past a quarter of the rows a whole sort is cheaper than placing each one.
    if (static_cast<int>(FStale.size()) * 4 > LastRow + 1) {
        InvalidateOrder();
        return;
    }
    FIsStale[static_cast<size_t>(row)] = 1;
    FStale.push_back(row);
}

// Clears only the flags that were set, so the cost follows the stale count, not MaxRows.
void TSymbTable::InvalidateOrder()
{
    FOrderValid = false;
    for (int row : FStale)
        FIsStale[static_cast<size_t>(row)] = 0;
    FStale.clear();
}

bool TSymbTable::Sort()
{
    // FOrderValid and the stale list stay unchanged here, so a later sort by the previous key can
    // still place only those rows.
    if (SortDirection != soAscending && SortDirection != soDescending)
        return false; // the stale rows wait for a sort by the same key
    const int sign = SortDirection == soAscending ? 1 : -1;
    // The incremental path is taken only when the last sort used the same column and direction and
    // no whole sort has been forced since.
    const bool moved = FOrderValid && FSortedColumn == SortColumn && FSortedDirection == SortDirection
                           ? PlaceStale(sign)
                           : SortWhole(sign);
    // The stale positions name rows from before the reorder, so they are dropped rather than kept.
    InvalidateOrder();
    FOrderValid = true;
    FSortedColumn = SortColumn;
    FSortedDirection = SortDirection;
    return moved;
}

bool TSymbTable::SortWhole(int sign)
{
    // Stable, n log n; ties keep their order as the exchange sort kept them.
    std::vector<int> order(static_cast<size_t>(LastRow + 1));
    // order[i] starts as i. After sorting, it holds the old position of the row that belongs at i.
    // The sign flips the comparison, so a descending sort still keeps ties in their old order.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return sign * CompareRows(Rows[a], Rows[b]) < 0; });
    return Reorder(order);
}

bool TSymbTable::PlaceStale(int sign)
{
    if (FStale.empty())
        return false;
    // The other rows are in order. The whole stable sort orders rows by key, then by position; each stale
    // row goes where that order puts it among them, found by binary search.
    auto before = [&](int a, int b) {
        // Equal keys break ties by position, matching what SortWhole's stable sort would give.
        const int c = sign * CompareRows(Rows[a], Rows[b]);
        return c < 0 || (c == 0 && a < b);
    };
    std::vector<int> stale = FStale;
    std::sort(stale.begin(), stale.end(), before);
    std::vector<int> kept;
    kept.reserve(static_cast<size_t>(LastRow + 1) - stale.size());
    // Collects the non-stale positions in their current order, which the valid order keeps sorted
    // under before.
    for (int i = 0; i <= LastRow; ++i)
        if (!FIsStale[static_cast<size_t>(i)])
            kept.push_back(i);
    std::vector<int> order;
    order.reserve(static_cast<size_t>(LastRow + 1));
    auto from = kept.begin();
    for (int row : stale) {
        // Rows of equal place in sorted stale order come later, so the search starts where the last ended.
        auto at = std::partition_point(from, kept.end(), [&](int k) { return before(k, row); });
        order.insert(order.end(), from, at);
        order.push_back(row);
        from = at;
    }
    // The kept rows after the last stale row close the order.
    order.insert(order.end(), from, kept.end());
    return Reorder(order);
}

void TSymbTable::KeepRecordKeys()
{
    // Rows carry their keys when they move; a table read anew or a row given another symbol sets them again.
    const qint64 stamp = Manager ? Manager->TablesStamp() : -1;
    // Keys are recomputed only when Apply, LoadFrom or RefreshFutures cleared the flag, or when
    // the manager's TablesStamp moved. Without a manager every key is -1.
    if (FRecordKeysValid && FRecordKeysStamp == stamp)
        return;
    for (int i = 0; i <= LastRow; ++i)
        Rows[i].RecordKey = Manager ? Manager->RecordKey(Rows[i].Market, Rows[i].Symbol) : -1;
    FRecordKeysValid = true;
    FRecordKeysStamp = stamp;
}

bool TSymbTable::Reorder(const std::vector<int>& order)
{
    // Rows exchange their contents; the array itself never moves. Each cycle of the permutation is walked
    // once with one row held aside.
    bool moved = false;
    std::vector<unsigned char> done(order.size(), 0);
    for (size_t start = 0; start < order.size(); ++start) {
        // Fixed points and rows already placed by an earlier cycle are skipped. An identity order
        // therefore moves nothing and answers false.
        if (done[start] || order[start] == static_cast<int>(start)) {
            done[start] = 1;
            continue;
        }
        moved = true;
        
        // For order [1,2,0]: old row 0 is held, row 1 moves to 0, row 2 moves to 1, and the held
        // row lands at 2.
        TSymb held = std::move(Rows[start]);
        size_t at = start;
        while (true) {
            done[at] = 1;
            const size_t next = static_cast<size_t>(order[at]);
            if (next == start) {
                Rows[at] = std::move(held);
                break;
            }
            Rows[at] = std::move(Rows[next]);
            at = next;
        }
    }
    return moved;
}

void TSymbTable::WriteSubscription(TIPString* msg) const
{
    // The ids of the session's symbol tables: a table read before the login, or kept from a session with
    // another server or account, holds none or other ones.
    for (int i = 0; i <= LastRow; ++i) {
        const TSymb& r = Rows[i];
        msg->AddByte(r.Market);
        // The manager's current id is used when it knows the symbol; otherwise the row's stored Id
        // is written.
        msg->AddByte(Manager && Manager->IsSymbol(r.Market, r.Symbol) ? Manager->GetId(r.Market, r.Symbol) : r.Id);
    }
}

bool TSymbTable::HasRowsOf(unsigned markets) const
{
    return (MarketsOfRows() & markets) != 0;
}

unsigned TSymbTable::MarketsOfRows() const
{
    // Rows of markets 0 and 3 give bits 1 | 8 = 9. Markets 32 and above are skipped, because the
    // shift would not fit.
    unsigned bits = 0;
    for (int i = 0; i <= LastRow; ++i)
        if (Rows[i].Market < 32)
            bits |= 1u << Rows[i].Market;
    return bits;
}

void TSymbTable::RefreshFutures()
{
    if (!Manager)
        return;
    // Symbol names are sort keys and change here, so the next sort is a whole one.
    InvalidateOrder();
    for (int i = 0; i <= LastRow; ++i) {
        TSymb& r = Rows[i];
        if (r.Market != 3)
            continue;
        r.Symbol = Manager->GetNameByCode(3, r.FileName);
        r.Id = Manager->GetId(3, r.Symbol);
        // A stamp and slot of -1 force a whole read at the next refresh, and record keys are
        // recomputed.
        r.FiguresStamp = -1;
        r.Slot = -1;
        FRecordKeysValid = false;
    }
}

void TSymbTable::Apply(TIPString symbols, TIPString columns, TIPString settings)
{
    // Apply resets the sort to unsorted and drops any stale order.
    SortDirection = soUnsorted;
    InvalidateOrder();
    // The body starts with count − 1. Rows stop at that count, at MaxRows, or when the body runs
    // out, whichever comes first. Rows past LastRow keep old contents that nothing reads.
    const int lastRow = static_cast<int>(symbols.ReadInt());
    LastRow = -1;
    for (int i = 0; i <= lastRow && i < MaxRows && !symbols.IsEmpty(); ++i) {
        TSymb& r = Rows[i];
        r.Market = symbols.ReadByte();
        r.Symbol = symbols.ReadString();
        r.Id = Manager ? Manager->GetId(r.Market, r.Symbol) : 0;
        r.FiguresStamp = -1;
        r.Slot = -1;
        FRecordKeysValid = false;
        r.HasChart = Manager && Manager->HasChart(r.Market, r.Symbol);
        r.FileName = Manager ? Manager->GetFileName(r.Market, r.Symbol) : AnsiString();
        LastRow = i;
    }
    const int lastColumn = static_cast<int>(columns.ReadInt());
    LastColumn = -1;
    for (int c = 0; c <= lastColumn && c < MaxColumns && !columns.IsEmpty(); ++c) {
        Columns[c] = ColumnCode(columns.ReadString());
        LastColumn = c;
    }
    // Settings are read in a fixed order: name, gradient flag, saturation, dynamic sort flag.
    Name = settings.ReadString();
    ChangeGradient = settings.ReadByte() != 0;
    Saturation = settings.ReadCurr();
    DynamicSort = settings.ReadByte() != 0;
}

void TSymbTable::GetSymbolTexts(TIPString* out) const
{
    out->AddInt(LastRow);
    for (int i = 0; i <= LastRow; ++i)
        out->AddString(MarketPrefix(Rows[i].Market) + Rows[i].Symbol);
}

void TSymbTable::GetColumnTitles(TIPString* out) const
{
    out->AddInt(LastColumn);
    for (int c = 0; c <= LastColumn; ++c)
        out->AddString(ColumnTitle(Columns[c]));
}

void TSymbTable::SaveTo(TIPString* out) const
{
    out->AddInt(LastRow);
    for (int i = 0; i <= LastRow; ++i) {
        const TSymb& r = Rows[i];
        // Per row the image holds id, market, symbol, chart flag, a zero byte and file name.
        // Changed is not stored: LoadFrom reads the zero byte as Changed.
        out->AddByte(r.Id);
        out->AddByte(r.Market);
        out->AddString(r.Symbol);
        out->AddByte(r.HasChart ? 1 : 0);
        out->AddByte(0);
        out->AddString(r.FileName);
    }
    out->AddInt(LastColumn);
    for (int c = 0; c <= LastColumn; ++c)
        out->AddByte(Columns[c]);
    out->AddString(Name);
    out->AddByte(ChangeGradient ? 1 : 0);
    out->AddCurr(Saturation);
}

bool TSymbTable::LoadFrom(TIPString* in)
{
    auto log = [this](const AnsiString& text) {
        if (TMarketHost* host = Manager ? Manager->Host() : nullptr)
            host->LogLine(text);
    };
    InvalidateOrder();
    try {
        const qint64 lastRow = in->ReadInt();
        // A count of 0 is stored as -1, so the valid range is -1..MaxRows−1.
        if (lastRow >= MaxRows || lastRow < -1) {
            log("Quote table refused: " + AnsiString::number(lastRow + 1) + " rows");
            return false;
        }
        LastRow = -1;
        for (int i = 0; i <= lastRow; ++i) {
            TSymb& r = Rows[i];
            in->ReadByte(); // the stored id: the current tables decide
            r.Market = in->ReadByte();
            r.Symbol = in->ReadString();
            r.Id = Manager ? Manager->GetId(r.Market, r.Symbol) : 0;
            r.FiguresStamp = -1;
            r.Slot = -1;
            FRecordKeysValid = false;
            r.HasChart = in->ReadByte() != 0;
            // Reads the byte SaveTo always writes as zero.
            r.Changed = in->ReadByte() != 0;
            r.FileName = in->ReadString();
            LastRow = i;
        }
        const qint64 lastColumn = in->ReadInt();
        if (lastColumn >= MaxColumns || lastColumn < -1) {
            log("Quote table refused: " + AnsiString::number(lastColumn + 1) + " columns");
            return false;
        }
        LastColumn = -1;
        for (int c = 0; c <= lastColumn; ++c) {
            Columns[c] = in->ReadByte();
            LastColumn = c;
        }
        Name = in->ReadString();
        ChangeGradient = in->ReadByte() != 0;
        // A missing saturation is treated like any other cut-short image.
        if (in->IsEmpty())
            throw EIPStringError("quote table cut short");
        Saturation = in->ReadCurr();
    } catch (const EIPStringError&) {
        log("Quote table cut short");
        return false;
    }
    return true;
}

// ---- the list

TSymbTable* TSymbTableList::Table(int index) const
{
    // An index outside 0..LastIndex gives null.
    return index >= 0 && index <= FLast ? FTables[static_cast<size_t>(index)].get() : nullptr;
}

int TSymbTableList::IndexOf(const AnsiString& name) const
{
    for (int i = 0; i <= FLast; ++i)
        if (FTables[static_cast<size_t>(i)]->Name == name)
            return i;
    return -1;
}

TSymbTable* TSymbTableList::Add()
{
    // Full at MaxTables. The new table's properties are reset to defaults.
    if (FLast + 1 >= MaxTables)
        return nullptr;
    ++FLast;
    FTables[static_cast<size_t>(FLast)] = std::make_unique<TSymbTable>(FManager);
    FProps[static_cast<size_t>(FLast)] = TQuoteTableProps();
    return FTables[static_cast<size_t>(FLast)].get();
}

void TSymbTableList::Remove(int index)
{
    if (index < 0 || index > FLast)
        return;
    // Removing table 1 of tables 0..3 moves 2 to 1 and 3 to 2, each together with its properties,
    // then empties slot 3.
    for (int i = index; i < FLast; ++i) {
        FTables[static_cast<size_t>(i)] = std::move(FTables[static_cast<size_t>(i + 1)]);
        FProps[static_cast<size_t>(i)] = FProps[static_cast<size_t>(i + 1)];
    }
    FTables[static_cast<size_t>(FLast)].reset();
    --FLast;
}

void TSymbTableList::Clear()
{
    // Properties stay as they were; Add resets them when a slot is reused.
    for (auto& table : FTables)
        table.reset();
    FLast = -1;
}

void TSymbTableList::SaveTo(TIPString* out) const
{
    out->AddInt(FLast);
    for (int i = 0; i <= FLast; ++i)
        FTables[static_cast<size_t>(i)]->SaveTo(out);
}

bool TSymbTableList::LoadFrom(TIPString* in)
{
    Clear();
    const qint64 last = in->ReadInt();
    // At most MaxTables are loaded. Tables read before a damaged one stay.
    for (qint64 i = 0; i <= last && i < MaxTables; ++i) {
        TSymbTable* table = Add();
        if (!table->LoadFrom(in)) {
            Remove(FLast); // a damaged image is no table
            return false;
        }
    }
    // The stored value is count − 1, so 15 or more means more than 15 tables. Then the first 15
    // are loaded and false is answered.
    return last < MaxTables;
}
