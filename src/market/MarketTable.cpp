/*
 * Shared market helpers: change and percent figures done in 128 bits and held at the edges of the
 * 64-bit Currency range, the short bid/ask text, and the weekend breaks. It also holds the
 * TRecordTable methods. These reach the main window through the owner and do nothing, or use
 * defaults, without one. They manage the DDE item slots by symbol id and keep per-record holiday
 * lists.
 */
#include "market/MarketTable.h"

#include "market/FUTManager.h"
#include "market/InstrumentManager.h"
#include "market/MarketHost.h"
#include "market/OPTManager.h"
#include "market/PriceText.h"
#include "market/QuoteManager.h"
#include "platform/BreakTime.h"
#include "platform/CandleTime.h"
#include "platform/DdeServer.h"
#include "platform/Helpers.h"
#include "texts/LanManager.h"
#include "platform/Codepage.h"

#include <QDir>

#include <limits>

namespace {

Currency ClampToCurrency(__int128 value)
{
    constexpr Currency Top = std::numeric_limits<Currency>::max();
    constexpr Currency Bottom = std::numeric_limits<Currency>::min();
    // Values beyond the Currency range saturate instead of wrapping.
    return value > Top ? Top : value < Bottom ? Bottom : static_cast<Currency>(value);
}

} // namespace

Currency ChangeFigure(Currency price, Currency reference)
{
    // Wire prices may lie so far apart that their difference leaves 64 bits.
    return ClampToCurrency(static_cast<__int128>(price) - reference);
}

Currency PercentFigure(Currency price, Currency reference)
{
    // A zero price would divide by zero; its change is reported as 0.
    if (price == 0)
        return 0;
    // Gives hundredths of a percent, cut toward zero by integer division. For example, price 110
    // and reference 100 give 10*10000/110 = 909, that is 9.09 percent, then scaled into Currency.
    const __int128 hundredths = (static_cast<__int128>(price) - reference) * 10000 / price;
    return ClampToCurrency(hundredths * (CurrencyScale / 100));
}

AnsiString BidAskText(Currency bid, Currency ask, int digits)
{
    // Keeps the ask's last two characters without a leading point. For example, bid 1.2345 and ask
    // 1.2347 at 4 digits give "1.2345 / 47"; an ask of "1.5" gives "5".
    AnsiString tail = CurrToFixed(ask, digits).right(2);
    if (tail.startsWith('.'))
        tail.remove(0, 1);
    return CurrToFixed(bid, digits) + " / " + tail;
}

void AddWeekendBreaks(TBreakTimeInf* breaks)
{
    breaks->AddBreak(7, TCandleTime(0, 0), TCandleTime(23, 59));
    breaks->AddBreak(1, TCandleTime(0, 0), TCandleTime(21, 0));
    breaks->AddBreak(6, TCandleTime(22, 0), TCandleTime(23, 59));
}

template <class TRec>
TMarketHost* TRecordTable<TRec>::Host() const
{
    // With no owner, Host is null, so TimeText uses offset 0, Log drops the line and DdeTable is
    // null.
    return FOwner ? FOwner->Host() : nullptr;
}

template <class TRec>
QString TRecordTable<TRec>::FilePath(const char* name) const
{
    // With no owner, the path is relative to QDir's default, the current directory.
    return QDir(FOwner ? FOwner->ProgramFolder() : QString()).filePath(QString::fromLatin1(name));
}

template <class TRec>
AnsiString TRecordTable<TRec>::TimeText(unsigned char style, TDateTime value) const
{
    auto* host = Host();
    return TimeToText(style, value, host ? host->HourOffset() : 0);
}

template <class TRec>
void TRecordTable<TRec>::Log(const AnsiString& text) const
{
    if (auto* host = Host())
        host->LogLine(text);
}

template <class TRec>
void TRecordTable<TRec>::RequireField(TIPString* msg)
{
    // Reads past the end answer 0: a record whose last field is missing was cut short.
    if (msg->IsEmpty())
        throw EIPStringError("symbol record cut short");
}

template <class TRec>
bool TRecordTable<TRec>::DBCGranted() const
{
    return FOwner && FOwner->DBCSignalGranted();
}

template <class TRec>
TDdeItemPair* TRecordTable<TRec>::DdeTable() const
{
    auto* host = Host();
    return host ? host->DdeItems(FMarket) : nullptr;
}

template <class TRec>
void TRecordTable<TRec>::CreateDdeItem(unsigned char slot, const AnsiString& name)
{
    TDdeItemPair* table = DdeTable();
    if (!table)
        return;
    // Two records with one id share a slot: the later one's item replaces the earlier one.
    delete table[slot].Bid;
    table[slot].Bid = new TDdeServerItem(Host()->DdeConversation(), name);
}

template <class TRec>
void TRecordTable<TRec>::SetDdeText(unsigned char slot, const AnsiString& text, bool force)
{
    auto* host = Host();
    // Force skips only the DDE grant check; a host is still required, and a host implies an owner.
    if (!host || (!force && !FOwner->DdeGranted()))
        return;
    if (TDdeItemPair* table = DdeTable(); table && table[slot].Bid)
        table[slot].Bid->SetText(text);
}

template <class TRec>
void TRecordTable<TRec>::FreeDdeSlot(int slot)
{
    TDdeItemPair* table = DdeTable();
    // Out-of-range slots are ignored, so FreeDdeItems can sweep every slot.
    if (!table || slot < 0 || slot >= DdeSlotCount)
        return;
    delete table[slot].Bid;
    table[slot].Bid = nullptr;
    delete table[slot].Ask;
    table[slot].Ask = nullptr;
}

template <class TRec>
void TRecordTable<TRec>::FreeDdeItems()
{
    // Every slot, not only those of the current records: a table emptied by a new login still has items.
    for (int slot = 0; slot < DdeSlotCount; ++slot)
        FreeDdeSlot(slot);
}

template <class TRec>
void TRecordTable<TRec>::GetHolidays(const AnsiString& name, TBreakTimeInf* breaks) const
{
    if (!breaks)
        return;
    // Every record of that name adds its holidays, unlike the lookups that stop at the first.
    for (int i = 0; i <= LastIndex; ++i) {
        const TRec& rec = Items[i];
        if (rec.Name != name)
            continue;
        for (int h = 0; h <= rec.HolidayLast; ++h)
            breaks->AddBreak(0, TCandleTime(rec.Holidays[h].From), TCandleTime(rec.Holidays[h].To));
    }
}

template <class TRec>
void TRecordTable<TRec>::UpdateHolidays(int id, const AnsiString& name, TDateTime from, TDateTime to,
                                        AnsiString list)
{
    // Each ";"-terminated name is one symbol; text after the last ";" is ignored. For example,
    // "A;B" touches only A. Unknown names are skipped.
    for (int sep = list.indexOf(';'); sep >= 0; sep = list.indexOf(';')) {
        const AnsiString symbol = list.left(sep);
        list.remove(0, sep + 1);
        const int index = FindByName(symbol);
        if (index < 0)
            continue;
        TRec& rec = Items[index];
        int h = 0;
        // A holiday already held with this id is overwritten in place; otherwise it is appended.
        while (h <= rec.HolidayLast && rec.Holidays[h].Id != id)
            ++h;
        if (h > rec.HolidayLast) {
            // A full record skips only this symbol, with a log line; the rest of the list is still
            // applied.
            if (rec.HolidayLast + 1 >= FHolidayCapacity) {
                Log(QtToAnsi(SlotText(1042, "Holiday %1 of %2 dropped: %3 holidays already")
                                 .arg(id)
                                 .arg(AnsiToQt(symbol))
                                 .arg(FHolidayCapacity)));
                continue;
            }
            h = ++rec.HolidayLast;
            // The vector grows one entry at a time, so a record with no holidays costs no storage.
            if (static_cast<int>(rec.Holidays.size()) <= h)
                rec.Holidays.resize(static_cast<size_t>(h) + 1);
            rec.Holidays[h].Id = id;
        }
        rec.Holidays[h].Name = name;
        rec.Holidays[h].From = from;
        rec.Holidays[h].To = to;
    }
}

// The template's methods are defined here, so each record type the managers use must be
// instantiated here.
template class TRecordTable<TInstrumentRecord>;
template class TRecordTable<TFUTRecord>;
template class TRecordTable<TOPTRecord>;
