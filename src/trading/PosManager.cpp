/*
 * Keeps the open-position list received in message 48 and revalues it against the current quotes.
 * SyncPositions parses the records into Items, carries each known position's computed figures over
 * by Id and SubId, then Recalc values the whole list. OnQuotes revalues after a quote batch. When
 * the environment's price counters show that the batch holds every price change since the last
 * valuation, only the positions indexed under the quoted record keys are revalued and the totals
 * move by their change. KeepQuoteKeys rebuilds that index after a full pass; SetEnv, Clear,
 * SyncPositions and any re-sort mark it invalid. Grid rows, chart marks and column sizes come from
 * the same list.
 */
#include "trading/PosManager.h"

#include "platform/QuoteBatch.h"
#include "platform/Helpers.h"
#include "platform/Quote.h"
#include "platform/TradeFormat.h"
#include "trading/TradingEnv.h"
#include "texts/LanManager.h"
#include "platform/Codepage.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <limits>

TPosManager* PosManager = nullptr;

namespace {

// Thrown by ReadPosition's length check to abandon a record that ends early.
struct TTruncated
{
};

// Clamps a 128-bit intermediate into the Currency range instead of letting it wrap.
Currency Saturate(__int128 v)
{
    return static_cast<Currency>(std::clamp<__int128>(v, std::numeric_limits<Currency>::min(), std::numeric_limits<Currency>::max()));
}

int ClampInt(qint64 v)
{
    return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// 10^digits as a currency value (10^digits * 10000, rounded: 0 below 10^-4), kept inside the 64-bit range.
Currency PowerOfTen(int digits)
{
    // For example, digits 2 makes six multiplications (i from -4 to 1), giving 10^6, which is 100
    // × 10000; the cap at 14 gives at most 10^18, which still fits in 64 bits.
    if (digits < -4)
        return 0;
    digits = std::min(digits, 14);
    Currency p = 1;
    for (int i = -4; i < digits; ++i)
        p *= 10;
    return p;
}

// Whether a batch quoted a record; a record the environment cannot tell may have been quoted.
bool Quoted(const TQuoteBatch& batch, int key)
{
    return key == TTradingEnv::UnknownRecord || batch.HasKey(key);
}

qint64 DayOf(TDateTime t)
{
    // The integer part of the date-time is its day number; every swap and index day comparison
    // uses it.
    return static_cast<qint64>(std::trunc(t));
}

} // namespace

TPosManager::TPosManager(TQuoteManager* quoteManager) : QuoteManager(quoteManager), Env(&DefaultTradingEnv())
{
}

TPosManager::~TPosManager() = default;

void TPosManager::SetEnv(TTradingEnv* env)
{
    // Slots, valuations and price counters came from the previous environment, so all are
    // forgotten and the next pass looks everything up again.
    Env = env ? env : &DefaultTradingEnv();
    FCounted = false;
    FIndexValid = false;
    for (TPosBuf& p : Items) {
        p.Slot = p.ConvSlot = -1;
        p.Valued = false;
    }
}

void TPosManager::Clear()
{
    // Only LastIndex is reset, so the next SyncPositions finds no earlier positions to carry
    // figures over from.
    LastIndex = -1;
    FIndexValid = false;
}

void TPosManager::ClearFigures()
{
    Balance = 0;
    UsedMargin = 0;
    FreeMargin = 0;
    ProfitLoss = 0;
    Equity = 0;
}

bool TPosManager::ReadPosition(TIPString& body, TPosBuf& pos)
{
    // Each field is preceded by a check that enough bytes remain (six for the open time); a short
    // body throws TTruncated, a failed read throws EIPStringError, and both give false.
    auto need = [&body](int bytes = 1) {
        if (body.Length() < bytes)
            throw TTruncated{};
    };
    try {
        // The record is built locally and assigned to pos only when complete, so a truncated
        // record leaves pos as it was and a new position starts with default figures.
        TPosBuf p;
        need();
        p.Id = LowInt(body.ReadInt());
        need();
        p.SubId = LowInt(body.ReadInt());
        need();
        p.Market = body.ReadByte();
        need();
        p.Symbol = body.ReadString();
        need();
        p.Digits = LowInt(body.ReadInt());
        need();
        p.Lots = LowInt(body.ReadInt());
        need();
        p.Side = body.ReadByte();
        need();
        p.Standard = body.ReadByte() != 0;
        need();
        p.OpenPrice = body.ReadCurr();
        need();
        const Currency marginPerLot = body.ReadCurr();
        // The per-lot margin loses its fraction, is multiplied by the lots and is clamped into
        // int.
        p.Margin = ClampInt(CurrTimes(marginPerLot / CurrencyScale, p.Lots));
        need();
        p.ConvKind = body.ReadByte();
        need();
        p.ConvSymbol = body.ReadString();
        need();
        p.ConvUseBid = body.ReadByte() != 0;
        need();
        p.PointValue = body.ReadCurr();
        need();
        p.SwapRate = body.ReadCurr();
        need();
        p.CommissionRate = body.ReadCurr();
        need(6);
        p.OpenTime = body.ReadDateTime();
        pos = p;
        return true;
    } catch (const TTruncated&) {
        return false;
    } catch (const EIPStringError&) {
        return false;
    }
}

void TPosManager::SyncPositions(TIPString body)
{
    try {
        // The figures are read only when the body is non-empty; on a read error the figure not yet
        // assigned keeps its old value and parsing goes on with the positions.
        Balance = body.IsEmpty() ? 0 : body.ReadCurr();
        UsedMargin = body.IsEmpty() ? 0 : LowInt(body.ReadInt());
    } catch (const EIPStringError&) {
    }
    // Computed values belong to a position, not to a slot: the list was re-sorted since it was received,
    // so an unpriced position takes its own last values, or none when it is new.
    const std::vector<TPosBuf> previous(Items.begin(), Items.begin() + (LastIndex + 1));
    // The list is refilled from index 0; previous already holds the old entries for the
    // carry-over.
    LastIndex = -1;
    FIndexValid = false;
    int dropped = 0;
    TPosBuf p;
    while (!body.IsEmpty()) {
        // A truncated record ends the parse, and the positions read before it are kept.
        if (!ReadPosition(body, p)) {
            Env->Log(QtToAnsi(SlotText(1015, "Sync Open Positions: incomplete position record dropped")));
            break;
        }
        // Records past Capacity are still read, so the body stays aligned for the loop, but they
        // are only counted.
        if (LastIndex + 1 >= Capacity) {
            ++dropped;
            continue;
        }
        // The received fields replace the slot's; its computed fields wait for the recalculation.
        TPosBuf& s = Items[++LastIndex];
        const auto own = std::find_if(previous.begin(), previous.end(),
                                      [&p](const TPosBuf& q) { return q.Id == p.Id && q.SubId == p.SubId; });
        const TPosBuf& last = own != previous.end() ? *own : p;
        s.ClosePrice = last.ClosePrice;
        s.Swap = last.Swap;
        s.Commission = last.Commission;
        s.Points = last.Points;
        s.Profit = last.Profit;
        s.Total = last.Total;
        s.Id = p.Id;
        s.SubId = p.SubId;
        s.Market = p.Market;
        s.Symbol = p.Symbol;
        s.Digits = p.Digits;
        s.Lots = p.Lots;
        s.Side = p.Side;
        s.Standard = p.Standard;
        s.OpenPrice = p.OpenPrice;
        s.Margin = p.Margin;
        s.ConvKind = p.ConvKind;
        s.ConvSymbol = p.ConvSymbol;
        // Derived here, not sent: it selects division by the conversion rate in CalcPosition.
        s.ConvPerUsd = p.ConvSymbol.startsWith("USD");
        s.ConvUseBid = p.ConvUseBid;
        s.PointValue = p.PointValue;
        s.SwapRate = p.SwapRate;
        s.CommissionRate = p.CommissionRate;
        s.OpenTime = p.OpenTime;
        s.Changed = true;
        // Slots, the valuation marker and the record keys are reset so the next valuation looks
        // everything up anew.
        s.Slot = s.ConvSlot = -1;
        s.Valued = false;
        s.RecordSlot = s.ConvRecordSlot = -1;
    }
    if (dropped > 0)
        Env->Log(QtToAnsi(SlotText(1016, "Sync Open Positions: list full, %1 positions dropped").arg(dropped)));
    // The full recalculation, then hook code 0 so the windows refill every row.
    Recalc();
    ChangeHooks.Notify(0);
}

void TPosManager::Revalue(TPosBuf& p, TDateTime serverTime, qint64 day)
{
    Currency close = 0, convBid = 0, convAsk = 0;
    CurrentPrices(p, close, convBid, convAsk);
    // The valuation depends on nothing else: the same prices on the same day give the same figures.
    if (p.Valued && close == p.ClosePrice && convBid == p.ValuedConvBid && convAsk == p.ValuedConvAsk
        && day == p.ValuedDay)
        return;
    p.ClosePrice = close;
    CalcPosition(p, serverTime, convBid, convAsk);
    p.Valued = true;
    p.ValuedConvBid = convBid;
    p.ValuedConvAsk = convAsk;
    p.ValuedDay = day;
}

void TPosManager::OnQuotes()
{
    const TDateTime serverTime = Env->ServerTime();
    const qint64 day = DayOf(serverTime);
    for (int i = 0; i <= LastIndex; ++i)
        Revalue(Items[i], serverTime, day);
    // The counters are taken after the full pass; if the environment cannot give them, FCounted
    // stays false and the next batch takes the full path again.
    FCounted = Env->PriceCounters(FQuoteItems, FOtherChanges);
    CalcTotals();
    SortByOpenTime();
    // The sort may have cleared the index; it is rebuilt here in any case, for the current order
    // and day.
    KeepQuoteKeys(day);
    ChangeHooks.Notify(1);
}

void TPosManager::OnQuotes(const TQuoteBatch& batch)
{
    qint64 quoteItems = 0, otherChanges = 0;
    // Every quote since the last valuation must be in this batch and nothing else may have moved a price.
    if (!FCounted || !Env->PriceCounters(quoteItems, otherChanges) || otherChanges != FOtherChanges
        || quoteItems - FQuoteItems != static_cast<qint64>(batch.Count())) {
        OnQuotes();
        return;
    }
    const TDateTime serverTime = Env->ServerTime();
    const qint64 day = DayOf(serverTime);
    // The fast path is taken only when the index was built on the same day for the same number of
    // positions.
    FQuoteItems = quoteItems;
    if (FIndexValid && FIndexDay == day && FIndexCount == LastIndex + 1) {
        // Only the positions of the quoted records are touched; the totals move by what theirs moved, and
        // quotes never change the order.
        SetTotals(FTotalSum + RevalueQuoted(batch, serverTime, day));
        ChangeHooks.Notify(1);
        return;
    }
    // Without a usable index every position is checked, and the totals, order and index are
    // rebuilt afterwards.
    for (int i = 0; i <= LastIndex; ++i) {
        TPosBuf& p = Items[i];
        // A position whose records were not quoted keeps prices it was valued at, unless the day turned.
        if (p.Valued && p.ValuedDay == day && !Quoted(batch, p.SymbolRecord)
            && (p.ConvKind != 2 || !Quoted(batch, p.ConvRecord)))
            continue;
        Revalue(p, serverTime, day);
    }
    CalcTotals();
    SortByOpenTime();
    KeepQuoteKeys(day);
    ChangeHooks.Notify(1);
}

__int128 TPosManager::RevalueQuoted(const TQuoteBatch& batch, TDateTime serverTime, qint64 day)
{
    // The positions are listed first, each once, and their records asked for from memory all at once:
    // revalued one by one, each would wait for its own.
    std::array<unsigned char, Capacity> touched;
    size_t count = 0;
    FTouched.reset();
    // FTouched keeps each position to one entry in touched, even when both its records are in the
    // batch or it is also in FEveryBatch; the loop prefetches each 64-byte line from the record's
    // start through ValuedDay.
    const auto touch = [&](unsigned char i) {
        if (FTouched[i])
            return;
        FTouched.set(i);
        touched[count++] = i;
        // The part a revaluation uses, up to the day it was valued on.
        const TPosBuf& p = Items[i];
        const char* at = reinterpret_cast<const char*>(&p);
        const char* last = reinterpret_cast<const char*>(&p.ValuedDay);
        for (; at <= last; at += 64)
            __builtin_prefetch(at);
    };
    // Positions with an unknown record are revalued on every batch.
    for (const unsigned char i : FEveryBatch)
        touch(i);
    for (size_t q = 0; q < batch.Count(); ++q) {
        const auto key = static_cast<size_t>(batch.KeyAt(q));
        // The positions of key k sit at FByRecord[FRecordFirst[k]] up to, not including,
        // FByRecord[FRecordFirst[k + 1]].
        for (int at = FRecordFirst[key]; at < FRecordFirst[key + 1]; ++at)
            touch(FByRecord[static_cast<size_t>(at)]);
    }
    __int128 moved = 0;
    for (size_t n = 0; n < count; ++n) {
        TPosBuf& p = Items[touched[n]];
        // moved is the sum of (total after − total before), which SetTotals adds to the previous
        // sum.
        moved -= p.Total;
        Revalue(p, serverTime, day);
        moved += p.Total;
    }
    return moved;
}

void TPosManager::KeepQuoteKeys(qint64 day)
{
    // Every position is valued now, in its place in the list, and its slots were found on the way: a
    // record key is looked up again only where the slot it was found for moved.
    constexpr int Keys = MarketCount * 256;
    // The count for each key is stored at key + 1, and the prefix sum below turns the counts into
    // start offsets: keys 3, 3 and 5 give FRecordFirst[3] = 0, [4] = 2, [5] = 2 and [6] = 3.
    FRecordFirst.assign(Keys + 1, 0);
    FEveryBatch.clear();
    const auto known = [](int key) { return key >= 0 && key < Keys; };
    for (int i = 0; i <= LastIndex; ++i) {
        TPosBuf& p = Items[i];
        // The key is looked up again when the slot is unknown or the symbol moved away from the
        // slot it was found at.
        if (p.Slot < 0 || p.Slot != p.RecordSlot) {
            p.SymbolRecord = Env->RecordKey(p.Market, p.Symbol);
            p.RecordSlot = p.Slot;
        }
        if (p.ConvKind == 2 && (p.ConvSlot < 0 || p.ConvSlot != p.ConvRecordSlot)) {
            p.ConvRecord = Env->RecordKey(1, p.ConvSymbol);
            p.ConvRecordSlot = p.ConvSlot;
        }
        const int conv = p.ConvKind == 2 ? p.ConvRecord : -1;
        // One unknown key is enough to put the position in FEveryBatch and out of the per-key
        // index.
        if (p.SymbolRecord == TTradingEnv::UnknownRecord || conv == TTradingEnv::UnknownRecord) {
            FEveryBatch.push_back(static_cast<unsigned char>(i));
            continue;
        }
        if (known(p.SymbolRecord))
            ++FRecordFirst[static_cast<size_t>(p.SymbolRecord) + 1];
        // A conversion record equal to the symbol's own is counted once, so the position appears
        // once under that key.
        if (known(conv) && conv != p.SymbolRecord)
            ++FRecordFirst[static_cast<size_t>(conv) + 1];
    }
    for (int key = 0; key < Keys; ++key)
        FRecordFirst[static_cast<size_t>(key) + 1] += FRecordFirst[static_cast<size_t>(key)];
    FByRecord.resize(static_cast<size_t>(FRecordFirst[Keys]));
    // next[k] is the write cursor of key k, starting at its offset.
    std::vector<int> next(FRecordFirst.begin(), FRecordFirst.end() - 1);
    for (int i = 0; i <= LastIndex; ++i) {
        const TPosBuf& p = Items[i];
        const int conv = p.ConvKind == 2 ? p.ConvRecord : -1;
        if (p.SymbolRecord == TTradingEnv::UnknownRecord || conv == TTradingEnv::UnknownRecord)
            continue;
        if (known(p.SymbolRecord))
            FByRecord[static_cast<size_t>(next[static_cast<size_t>(p.SymbolRecord)]++)] = static_cast<unsigned char>(i);
        if (known(conv) && conv != p.SymbolRecord)
            FByRecord[static_cast<size_t>(next[static_cast<size_t>(conv)]++)] = static_cast<unsigned char>(i);
    }
    FIndexValid = true;
    FIndexDay = day;
    FIndexCount = LastIndex + 1;
}

void TPosManager::Recalc()
{
    UpdateClosePrices();
    CalcProfit();
    CalcTotals();
    SortByOpenTime();
}

void TPosManager::PricesOf(unsigned char market, const AnsiString& symbol, int& slot, Currency& bid, Currency& ask)
{
    // The kept slot is used only if PricesAt confirms it still holds this symbol; otherwise the
    // slot is found again, and if that fails the prices are fetched by name with the slot left at
    // -1.
    if (slot >= 0 && Env->PricesAt(market, slot, symbol, bid, ask))
        return;
    slot = Env->FindSlot(market, symbol);
    if (slot >= 0 && Env->PricesAt(market, slot, symbol, bid, ask))
        return;
    bid = Env->GetBid(market, symbol);
    ask = Env->GetAsk(market, symbol);
}

void TPosManager::CurrentPrices(TPosBuf& p, Currency& close, Currency& convBid, Currency& convAsk)
{
    Currency bid = 0, ask = 0;
    PricesOf(p.Market, p.Symbol, p.Slot, bid, ask);
    // A buy (side 0) closes at the bid and a sell at the ask.
    close = p.Side == 0 ? bid : ask;
    convBid = convAsk = 0;
    if (p.ConvKind == 2)
        PricesOf(1, p.ConvSymbol, p.ConvSlot, convBid, convAsk);
}

void TPosManager::UpdateClosePrices()
{
    for (int i = 0; i <= LastIndex; ++i) {
        TPosBuf& p = Items[i];
        Currency bid = 0, ask = 0;
        PricesOf(p.Market, p.Symbol, p.Slot, bid, ask);
        p.ClosePrice = p.Side == 0 ? bid : ask;
    }
}

void TPosManager::CalcProfit()
{
    const TDateTime serverTime = Env->ServerTime();
    for (int i = 0; i <= LastIndex; ++i) {
        TPosBuf& p = Items[i];
        Currency convBid = 0, convAsk = 0;
        if (p.ConvKind == 2)
            PricesOf(1, p.ConvSymbol, p.ConvSlot, convBid, convAsk);
        CalcPosition(p, serverTime, convBid, convAsk);
        p.Valued = false; // the close price may not be the tables' own
    }
}

void TPosManager::CalcPosition(TPosBuf& p, TDateTime serverTime, Currency convBid, Currency convAsk)
{
    const bool option = p.Market == 5;
    // Options are valued even at a zero price; other markets keep every figure they had.
    if (p.ClosePrice == 0 && !option)
        return; // no price yet: the slot keeps what it had
    // Wire values are not bounded: the difference and its sign are taken wide and saturated.
    __int128 wide = option ? static_cast<__int128>(p.ClosePrice) : static_cast<__int128>(p.ClosePrice) - p.OpenPrice;
    if (p.Side == 1)
        wide = -wide;
    const Currency diff = Saturate(wide);
    // For options the points are the close price itself, negated for sells.
    if (option) {
        p.Points = diff;
    } else {
        // Other markets scale the price difference by 10^Digits and drop the fraction: Digits 4
        // and a difference of 0.0025 give 25 points.
        const Currency raw = CurrProduct(diff, PowerOfTen(p.Digits));
        p.Points = CurrTimes(raw / CurrencyScale, CurrencyScale);
    }
    // The amount is the price difference × the point value × the lots.
    const Currency amount = CurrTimes(CurrProduct(diff, p.PointValue), p.Lots);

    switch (p.ConvKind) {
    case 0:
        p.Profit = amount;
        break;
    case 1: {
        if (p.ClosePrice == 0)
            return;
        // A sell divides by the close price moved five steps down.
        const Currency divisor = p.Side == 0 ? p.ClosePrice : AddPriceSteps(p.Digits, -5, p.ClosePrice);
        // A zero divisor (a sell at exactly five steps) values the position at 0 rather than failing.
        p.Profit = divisor == 0 ? 0 : CurrQuotient(amount, divisor);
        break;
    }
    case 2: {
        const Currency bid = convBid;
        // Without a conversion bid the function returns before the profit, commission, swap and
        // total are updated.
        if (bid == 0)
            return;
        const Currency rate = p.ConvUseBid ? bid : convAsk;
        if (p.ConvPerUsd)
            p.Profit = rate == 0 ? 0 : CurrQuotient(amount, rate);
        else
            p.Profit = CurrProduct(amount, rate);
        break;
    }
    default:
        break; // an unknown kind keeps the profit it had
    }

    // The commission is a charge of CommissionRate for each lot, so it is negative.
    p.Commission = CurrTimes(p.CommissionRate, -static_cast<qint64>(p.Lots));
    // One swap charge per server-day boundary passed since the opening day.
    p.Swap = CurrTimes(CurrTimes(p.SwapRate, p.Lots), DayOf(p.OpenTime) - DayOf(serverTime));
    const Currency total = Saturate(static_cast<__int128>(p.Profit) + p.Commission + p.Swap);
    // Changed marks the row for the grid; GetGridRow clears it after reading.
    if (total != p.Total)
        p.Changed = true;
    p.Total = total;
}

void TPosManager::CalcTotals()
{
    __int128 sum = 0;
    for (int i = 0; i <= LastIndex; ++i)
        sum += Items[i].Total;
    SetTotals(sum);
}

void TPosManager::SetTotals(__int128 sum)
{
    // The unsaturated sum is kept so that RevalueQuoted's changes add on to it exactly.
    FTotalSum = sum;
    ProfitLoss = Saturate(sum);
    // UsedMargin holds whole units and is scaled to Currency before it is subtracted.
    FreeMargin = Saturate(static_cast<__int128>(Balance) - CurrTimes(UsedMargin, CurrencyScale) + ProfitLoss);
    Equity = Saturate(static_cast<__int128>(Balance) + ProfitLoss);
}

void TPosManager::SortByOpenTime()
{
    // Newest first; equal times keep their received order. Quotes never change the order, so the
    // usual call finds the list sorted already.
    auto newer = [](const TPosBuf& a, const TPosBuf& b) { return a.OpenTime > b.OpenTime; };
    // Skipping an already sorted list keeps the quote index valid.
    if (std::is_sorted(Items.begin(), Items.begin() + (LastIndex + 1), newer))
        return;
    FIndexValid = false;
    std::stable_sort(Items.begin(), Items.begin() + (LastIndex + 1), newer);
}

TIPString TPosManager::GetGridRow(int index)
{
    TIPString row;
    if (index < 0 || index > LastIndex)
        return row;
    TPosBuf& p = Items[index];
    const bool option = p.Market == 5;
    // Option prices use the general format; others use fixed decimals to Digits.
    auto price = [&](Currency v) { return option ? CurrToGeneral(v) : CurrToFixed(v, p.Digits); };
    // The row starts with the Changed byte, then the cell texts in column order.
    row.AddByte(p.Changed ? 1 : 0);
    row.AddString(p.Symbol);
    row.AddString(p.Side == 0 ? Env->Text(73) : p.Side == 1 ? Env->Text(75) : AnsiString());
    // Market 3 shows the lots without a size class word.
    row.AddString(p.Market == 3 ? AnsiString::number(p.Lots)
                                : AnsiString::number(p.Lots) + " " + Env->Text(p.Standard ? 79 : 80));
    row.AddString(FigureGrouped(CurrTimes(p.Margin, CurrencyScale), 0));
    row.AddString(FigureGrouped(p.Commission, 2));
    row.AddString(FigureGrouped(p.Swap, 2));
    row.AddString(price(p.OpenPrice));
    row.AddString(price(p.ClosePrice));
    // A saturated point count is shown as "-"; options leave the cell empty.
    row.AddString(option ? AnsiString() : IsSaturated(p.Points) ? AnsiString("-") : AnsiString::number(p.Points / CurrencyScale));
    row.AddString(FigureGrouped(p.Total, 2));
    row.AddString(TimeToText(2, p.OpenTime, Env->HourOffset()));
    row.AddString(AnsiString::number(p.Id) + "-" + AnsiString::number(p.SubId));
    // Reading a row clears its Changed flag, so the same row reads as unchanged until a
    // recalculation changes its total again.
    p.Changed = false;
    return row;
}

TIPString TPosManager::GetChartPositionMarks(unsigned char market, const AnsiString& symbol)
{
    TIPString marks;
    for (int i = 0; i <= LastIndex; ++i) {
        const TPosBuf& p = Items[i];
        if (p.Market != market || p.Symbol != symbol)
            continue;
        const AnsiString price = p.Market == 5 ? CurrToGeneral(p.OpenPrice) : CurrToFixed(p.OpenPrice, p.Digits);
        // Each mark is the side byte, the open price, then a label of id, side and formatted
        // price.
        marks.AddByte(p.Side);
        marks.AddCurr(p.OpenPrice);
        marks.AddString("#" + AnsiString::number(p.Id) + "-" + AnsiString::number(p.SubId)
                        + (p.Side == 0 ? " Buy " : " Sell ") + price);
    }
    return marks;
}

void TPosManager::MeasureColumns(const QFont& font, int* widths)
{
    static const char* const Samples[11] = {"SP3VC103000oXXX", "Прод.XXX",   "100 СтандартXXX", "88888.88XXX",
                                            "888.88XXX",       "-888.88XXX", "8888.88XXX",      "8888.88XXX",
                                            "8888.88XXX",      "8888.88XXX", "888888 88:88:88XXX"};
    const QFontMetrics metrics(font);
    // One width per grid column, measured from a sample text per column.
    for (int i = 0; i < 11; ++i)
        widths[i] = metrics.horizontalAdvance(QString::fromUtf8(Samples[i]));
}

void TPosManager::MeasureRowHeight(const QFont& font, int& height)
{
    // Three pixels of padding over the font's line height.
    height = QFontMetrics(font).height() + 3;
}
