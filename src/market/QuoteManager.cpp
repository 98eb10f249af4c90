/*
 * Routes every symbol-table, quote and holiday operation by its market byte to one of the six
 * instrument managers that the constructor creates and the destructor deletes. For a market that
 * Manager() does not route, each call gives a fixed answer. The message readers walk a TIPString
 * one item at a time. A quote batch takes one snapshot of the DDE and DBC grants through
 * TBatchGrants, so all its items see the same answer. FQuoteItems, FPriceItems and FTableChanges,
 * together with each table's generation, feed the stamps that callers compare to learn when
 * figures or record keys moved.
 */
#include "market/QuoteManager.h"

#include "connection/MsgCodes.h"

#include "market/CFDManager.h"
#include "market/CMPManager.h"
#include "market/FUTManager.h"
#include "market/INFManager.h"
#include "market/OPTManager.h"
#include "platform/QuoteBatch.h"
#include "market/MarketHost.h"
#include "platform/Clock.h"
#include "texts/LanManager.h"
#include "platform/Codepage.h"

#include <algorithm>
#include <type_traits>

TQuoteManager* QuoteManager = nullptr;

namespace {

// Indexed by a futures record's sector byte in GetSectorName: sector 2 gives "Food and Fiber", and
// any sector of 9 or more gives the empty text.
const char* const SectorNames[] = {"Currencies", "Energy",     "Food and Fiber", "Grains and Oilseeds", "Indexes",
                                   "Interest Rates", "Livestock", "Metals",     "Wood and Rubber"};

// The message "0" that the message getters answer for an unrouted market.
TIPString TextZero()
{
    return TIPString(AnsiString("0"));
}

// A lookup routed to the market's table; `none` when the market has no table.
template <class R, class... P, class... A>
R FromTable(const TMarketTable* table, R (TMarketTable::*lookup)(P...) const,
            std::type_identity_t<R> none, const A&... args)
{
    // std::type_identity_t keeps `none` out of deduction, so R comes from the member pointer
    // alone. That is why a literal 0 or false compiles as the fallback for a Currency, int or
    // unsigned char lookup.
    return table ? (table->*lookup)(args...) : none;
}

} // namespace

TQuoteManager::TQuoteManager(TDBCSignal* dbcSignal, const QString& programFolder, TMarketHost* host)
    : FDBCSignal(dbcSignal), FProgramFolder(programFolder), FHost(host)
{
    // Each manager gets this object as its owner and the shared signal. Creation order is mirrored
    // in the destructor.
    CMPManager = new TCMPManager(this, dbcSignal);
    FXManager = new TFXManager(this, dbcSignal);
    CFDManager = new TCFDManager(this, dbcSignal);
    FUTManager = new TFUTManager(this, dbcSignal);
    INFManager = new TINFManager(this, dbcSignal);
    OPTManager = new TOPTManager(this, dbcSignal);
}

TQuoteManager::~TQuoteManager()
{
    delete OPTManager;
    delete INFManager;
    delete FUTManager;
    delete CFDManager;
    delete FXManager;
    delete CMPManager;
}

void TQuoteManager::SetHost(TMarketHost* host)
{
    FHost = host;
}

TMarketTable* TQuoteManager::Manager(unsigned char market) const
{
    // Every public entry point checks this null to pick its fixed answer. The loops over
    // 0..MarketCount-1 call through it unchecked, so they rely on every market below MarketCount
    // being routed.
    switch (market) {
    case mkCMP: return CMPManager;
    case mkFX: return FXManager;
    case mkCFD: return CFDManager;
    case mkFUT: return FUTManager;
    case mkINF: return INFManager;
    case mkOPT: return OPTManager;
    default: return nullptr;
    }
}

// ---- messages

void TQuoteManager::ReadSymbols(TIPString msg)
{
    // Each routed market byte is followed by that manager's block. The counter moves before
    // reading, so a block that throws still changes TablesStamp.
    while (!msg.IsEmpty()) {
        const unsigned char market = msg.ReadByte();
        if (auto* manager = Manager(market)) {
            ++FTableChanges;
            try {
                manager->ReadSymbols(&msg);
            } catch (const EIPStringError&) {
                manager->SaveToFile(); // the records read before the fault are the table now
                throw;
            }
            manager->SaveToFile();
        }
        // Any other byte stands alone; the next byte is the next market byte.
    }
}

void TQuoteManager::ReadOptionSymbols(TIPString msg)
{
    // Only option blocks are read here; every other market byte stands alone.
    while (!msg.IsEmpty()) {
        if (msg.ReadByte() != mkOPT)
            continue;
        // Counted before the read for the same reason as in ReadSymbols.
        ++FTableChanges;
        try {
            OPTManager->ReadSymbols(&msg);
        } catch (const EIPStringError&) {
            OPTManager->SaveToFile();
            throw;
        }
        OPTManager->SaveToFile();
    }
}

TQuote* TQuoteManager::UpdateQuote(unsigned char market, unsigned char id, TIPString* msg, TDateTime time)
{
    auto* manager = Manager(market);
    TQuote* quote = manager ? manager->UpdateQuote(id, msg, time) : nullptr;
    // Only updated quotes are counted; an id not in the table returns null and leaves the counter
    // alone.
    if (quote)
        ++FQuoteItems;
    return quote;
}

AnsiString TQuoteManager::SetPrices(unsigned char market, unsigned char id, TIPString* msg, TDateTime time)
{
    auto* manager = Manager(market);
    // Every routed price item counts, even one whose id is not in the table (empty name answered).
    // This feeds otherChanges in PriceCounters.
    if (manager)
        ++FPriceItems;
    return manager ? manager->SetPrices(id, msg, time) : AnsiString("0");
}

bool TQuoteManager::DdeGranted() const
{
    // Inside a batch this answers the snapshot TBatchGrants took. Outside one it asks the host,
    // and is false when there is no host.
    return FInBatch ? FBatchDde : FHost && FHost->DdeGranted();
}

bool TQuoteManager::DBCSignalGranted() const
{
    return FInBatch ? FBatchDBC : FHost && FHost->DBCSignalGranted();
}

class TQuoteManager::TBatchGrants
{
public:
    explicit TBatchGrants(TQuoteManager& m) : FManager(m)
    {
        // Both grants are read before FInBatch is raised, so these calls reach the host rather
        // than the previous batch's snapshot.
        m.FBatchDde = m.DdeGranted();
        m.FBatchDBC = m.DBCSignalGranted();
        m.FInBatch = true;
    }
    // Lowering the flag in the destructor also runs when an item's read throws, so later calls go
    // back to asking the host.
    ~TBatchGrants() { FManager.FInBatch = false; }
    TBatchGrants(const TBatchGrants&) = delete;
    TBatchGrants& operator=(const TBatchGrants&) = delete;

private:
    TQuoteManager& FManager;
};

bool TQuoteManager::ReadQuoteItems(TIPString& msg, TDateTime time, const std::function<void(TQuote&)>& onQuote)
{
    const TBatchGrants grants(*this);
    while (!msg.IsEmpty()) {
        // Market and id are consumed before the check; on an unknown market the rest of the
        // message is left unread.
        const unsigned char market = msg.ReadByte();
        const unsigned char id = msg.ReadByte();
        // The length of an item is known only for the six markets: past an unknown one the rest of the
        // batch cannot be read in step.
        if (!KnowsItemLayout(market))
            return false;
        // onQuote may be empty; the quotes are still applied and counted.
        if (TQuote* quote = UpdateQuote(market, id, &msg, time); quote && onQuote)
            onQuote(*quote);
    }
    return true;
}

bool TQuoteManager::ReadQuoteItems(TIPString& msg, TDateTime time, TQuoteBatch& batch)
{
    const TBatchGrants grants(*this);
    // Clearing first means the batch holds only this message's items, even when the read stops
    // early.
    batch.Clear();
    // The markets' tables, looked up once for the whole batch.
    TMarketTable* tables[MarketCount];
    for (unsigned char market = 0; market < MarketCount; ++market)
        tables[market] = Manager(market);
    while (!msg.IsEmpty()) {
        const unsigned char market = msg.ReadByte();
        const unsigned char id = msg.ReadByte();
        if (!KnowsItemLayout(market))
            return false;
        // Told of every item of a known market, including ids the table lacks; Add follows only
        // for records actually updated. The table is called directly, so the count is kept here
        // rather than in UpdateQuote.
        batch.BeforeItem(market, id);
        TMarketTable* table = tables[market];
        if (const TQuote* quote = table ? table->UpdateQuote(id, &msg, time) : nullptr) {
            ++FQuoteItems;
            batch.Add(market, id, quote);
        }
    }
    return true;
}

void TQuoteManager::ReadPriceItems(TIPString& msg, TDateTime time,
                                   const std::function<void(unsigned char, const AnsiString&)>& onPrice)
{
    while (!msg.IsEmpty()) {
        const unsigned char market = msg.ReadByte();
        const unsigned char id = msg.ReadByte();
        // An unknown market ends the read silently; this version has no answer to report it.
        if (!KnowsItemLayout(market))
            break;
        const AnsiString name = SetPrices(market, id, &msg, time);
        // The empty name of an id not in the table skips the callback.
        if (!name.isEmpty() && onPrice)
            onPrice(market, name);
    }
}

TDateTime TQuoteManager::ReadQuoteBatch(TIPString msg, const std::function<void(TQuote&)>& onQuote)
{
    // Every batch body starts with its DateTime, read before the items so that each item is
    // stamped with it.
    const TDateTime time = msg.ReadDateTime();
    ReadQuoteItems(msg, time, onQuote);
    return time;
}

TDateTime TQuoteManager::ReadQuoteBatch(TIPString msg, TQuoteBatch& batch)
{
    const TDateTime time = msg.ReadDateTime();
    ReadQuoteItems(msg, time, batch);
    return time;
}

TDateTime TQuoteManager::ReadPriceBatch(TIPString msg,
                                        const std::function<void(unsigned char, const AnsiString&)>& onPrice)
{
    const TDateTime time = msg.ReadDateTime();
    ReadPriceItems(msg, time, onPrice);
    return time;
}

// ---- tables

TIPString TQuoteManager::GetSymbolList(unsigned char market)
{
    auto* manager = Manager(market);
    // TextZero is also what GetQuoteRows and GetNameList answer for an unrouted market.
    return manager ? manager->GetSymbolList() : TextZero();
}

TIPString TQuoteManager::GetQuoteRows(unsigned char market)
{
    auto* manager = Manager(market);
    return manager ? manager->GetQuoteRows() : TextZero();
}

void TQuoteManager::GetNames(unsigned char market, std::vector<AnsiString>& names)
{
    if (auto* manager = Manager(market))
        manager->GetNames(names);
}

TIPString TQuoteManager::GetNameList(unsigned char market)
{
    auto* manager = Manager(market);
    return manager ? manager->GetNameList() : TextZero();
}

void TQuoteManager::LoadFromFile()
{
    // Bumped once for the whole reload, not once per market.
    ++FTableChanges;
    for (unsigned char market = 0; market < MarketCount; ++market)
        Manager(market)->LoadFromFile();
}

void TQuoteManager::Clear()
{
    // Bumped so that record keys taken before the clear are seen as stale.
    ++FTableChanges;
    for (unsigned char market = 0; market < MarketCount; ++market)
        Manager(market)->ClearTable();
}

void TQuoteManager::FreeDdeItems()
{
    for (unsigned char market = 0; market < MarketCount; ++market)
        Manager(market)->FreeDdeItems();
}

// ---- lookups

bool TQuoteManager::IsSymbol(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TMarketTable::IsSymbol, false, name);
}

Currency TQuoteManager::GetBid(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TMarketTable::GetBid, 0, name);
}

Currency TQuoteManager::GetAsk(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TMarketTable::GetAsk, 0, name);
}

// A slot is the record's index with the table's generation above it: while the table was not read again
// the record still holds the symbol it was found for.
int TQuoteManager::FindSlot(unsigned char market, const AnsiString& name)
{
    auto* manager = Manager(market);
    return manager ? manager->FindSlot(name) : -1;
}

void TQuoteManager::PriceCounters(qint64& quoteItems, qint64& otherChanges) const
{
    quoteItems = FQuoteItems;
    // Tables read, cleared or loaded change prices and places alike.
    otherChanges = FPriceItems + TablesStamp();
}

bool TQuoteManager::PricesAt(unsigned char market, int slot, const AnsiString& name, Currency& bid, Currency& ask)
{
    // The name is the one the slot was found for; the table's generation in the slot vouches for it.
    Q_UNUSED(name);
    auto* manager = Manager(market);
    // A negative slot (symbol not found earlier) is false without asking the table. The table
    // alone decides whether the slot's generation still matches.
    return manager && slot >= 0 && manager->PricesAtSlot(slot, bid, ask);
}

bool TQuoteManager::QuoteFigures(unsigned char market, const AnsiString& name, int& slot, TQuoteFigures& figures)
{
    auto* manager = Manager(market);
    if (!manager)
        return false;
    // The table's generation in the slot vouches for the name it was found for.
    if (slot >= 0 && manager->FiguresAtSlot(slot, figures))
        return true;
    // The slot went stale or was -1. The new place is written back so the next call takes the fast
    // path. It stays -1 when the name is gone, and the call then answers false.
    slot = manager->FindSlot(name);
    return slot >= 0 && manager->FiguresAtSlot(slot, figures);
}

qint64 TQuoteManager::TablesStamp() const
{
    // The generations also count the tables read without the quote manager.
    qint64 stamp = FTableChanges;
    // Markets without a table add nothing.
    for (unsigned char market = 0; market < MarketCount; ++market)
        if (auto* manager = Manager(market))
            stamp += manager->Generation();
    return stamp;
}

int TQuoteManager::RecordKey(unsigned char market, const AnsiString& name) const
{
    const TMarketTable* table = Manager(market);
    if (!table)
        return -1;
    // Linear scan over records 0..LastRecord; the first record with the name gives the key, built
    // from the market and that record's id.
    for (int i = 0; i <= table->LastRecord(); ++i)
        if (table->NameAt(i) == name)
            return TQuoteBatch::RecordKey(market, table->IdAt(i));
    return -1;
}

qint64 TQuoteManager::FiguresStamp() const
{
    qint64 quotes = 0, other = 0;
    PriceCounters(quotes, other);
    // The low byte of the host's hour offset sits under the change count, so a change of offset
    // alone moves the stamp. For example, 10 other changes and offset 3 give 10*256+3 = 2563, and
    // offset 4 gives 2564.
    return other * 256 + (FHost ? FHost->HourOffset() & 0xFF : 0);
}

AnsiString TQuoteManager::GetFileName(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TMarketTable::GetFileName, AnsiString("0"), name);
}

AnsiString TQuoteManager::GetDBCSymbol(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TMarketTable::GetDBCSymbol, AnsiString("0"), name);
}

int TQuoteManager::GetExportParam1(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TMarketTable::GetExportParam1, 0, name);
}

int TQuoteManager::GetExportParam2(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TMarketTable::GetExportParam2, 0, name);
}

AnsiString TQuoteManager::GetDescription(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TMarketTable::GetDescription, AnsiString("0"), name);
}

int TQuoteManager::GetDigits(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TMarketTable::GetDigits, 0, name);
}

TMarket TQuoteManager::GetMarket(const AnsiString& name)
{
    // Markets are tried in byte order. A name found nowhere answers mkCMP, the same as a real CMP
    // symbol.
    for (unsigned char market = 0; market < MarketCount; ++market)
        if (IsSymbol(market, name))
            return static_cast<TMarket>(market);
    return mkCMP;
}

AnsiString TQuoteManager::GetNameById(unsigned char market, unsigned char id)
{
    return FromTable(Manager(market), &TMarketTable::GetNameById, AnsiString("0"), id);
}

unsigned char TQuoteManager::GetId(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TMarketTable::GetId, 0, name);
}

AnsiString TQuoteManager::GetNameByCode(unsigned char market, const AnsiString& code)
{
    // Only futures can be looked up by code; every other market answers "0".
    return market == mkFUT ? FUTManager->GetNameByCode(code) : AnsiString("0");
}

bool TQuoteManager::HasChart(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TMarketTable::HasChart, false, name);
}

void TQuoteManager::GetBreakTimes(unsigned char market, const AnsiString& name, TBreakTimeInf* breaks)
{
    if (auto* manager = Manager(market))
        manager->GetBreakTimes(name, breaks);
}

void TQuoteManager::GetHolidays(unsigned char market, const AnsiString& name, TBreakTimeInf* breaks)
{
    if (auto* manager = Manager(market))
        manager->GetHolidays(name, breaks);
}

TIPString TQuoteManager::GetSpecification(unsigned char market, const AnsiString& name)
{
    auto* manager = Manager(market);
    return manager ? manager->GetSpecification(name) : TextZero();
}

AnsiString TQuoteManager::GetMarketName(unsigned char market)
{
    switch (market) {
    case mkCMP:
    // CMP and FX share the name "FOREX". OPT is not listed and answers "0".
    case mkFX: return "FOREX";
    case mkCFD: return "CFD";
    case mkFUT: return "FUTURES";
    case mkINF: return "INF";
    default: return "0";
    }
}

void TQuoteManager::WriteSubscription(TIPString* msg)
{
    if (!msg)
        return;
    // Futures come before CFDs: the server expects the markets in this order.
    static const unsigned char Order[] = {mkCMP, mkFX, mkFUT, mkCFD, mkINF, mkOPT};
    int pairs = 0;
    // Counts the records of every table; an unrouted market here would be dereferenced as null.
    for (unsigned char market : Order)
        pairs += Manager(market)->LastRecord() + 1;
    // The count goes out as the last index. For example, 3 CMP and 2 FX records with the other
    // tables empty write 4, then five (market, id) pairs. With every table empty it writes -1.
    msg->AddInt(pairs - 1);
    for (unsigned char market : Order) {
        const TMarketTable* manager = Manager(market);
        for (int i = 0; i <= manager->LastRecord(); ++i) {
            msg->AddByte(market);
            msg->AddByte(manager->IdAt(i));
        }
    }
}

bool TQuoteManager::UpdateHolidays(TIPString list, int* kept)
{
    // The list also comes from the holiday file: a damaged one applies what it holds before the damage.
    int whole = 0;
    bool cut = false;
    try {
        // Any holidays applied before a throw stay applied; `whole` counts them.
        ApplyHolidayList(list, whole);
    } catch (const EIPStringError&) {
        cut = true;
        if (FHost)
            FHost->LogLine(QtToAnsi(SlotText(1044, "Holiday list cut short")));
    }
    if (kept)
        *kept = whole;
    // The hooks are told even when the list was cut short, since part of it may have been applied.
    ChangeHooks.Notify(MsgHolidays);
    return !cut;
}

void TQuoteManager::ApplyHolidayList(TIPString& list, int& kept)
{
    // The list announces its last index, so -1 means no holidays and the loop does not run.
    const int last = static_cast<int>(list.ReadInt());
    for (int i = 0; i <= last; ++i) {
        // A holiday is applied once it came whole: a torn one would give its symbols a zero period.
        if (list.IsEmpty())
            throw EIPStringError("holiday list cut short");
        const int id = static_cast<int>(list.ReadInt());
        const AnsiString name = list.ReadString();
        const TDateTime from = list.ReadDateTime();
        const TDateTime to = list.ReadDateTime();
        AnsiString lists[5];
        for (AnsiString& symbols : lists)
            symbols = list.ReadString();
        // The check comes after all nine fields are read, so a holiday is applied either whole or
        // not at all.
        if (list.ReadFailed())
            throw EIPStringError("holiday cut short");
        CMPManager->UpdateHolidays(id, name, from, to, lists[0]);
        FXManager->UpdateHolidays(id, name, from, to, lists[1]);
        CFDManager->UpdateHolidays(id, name, from, to, lists[2]);
        FUTManager->UpdateHolidays(id, name, from, to, lists[3]);
        // Options take the futures symbol list; the list has no slot of their own.
        OPTManager->UpdateHolidays(id, name, from, to, lists[3]);
        INFManager->UpdateHolidays(id, name, from, to, lists[4]);
        ++kept;
    }
}

// ---- futures and options

void TQuoteManager::ReadOptionCounts(TIPString msg)
{
    FUTManager->ReadOptionCounts(std::move(msg));
}

void TQuoteManager::ReadPointValues(TIPString msg)
{
    FUTManager->ReadPointValues(std::move(msg));
}

void TQuoteManager::ReadOptionFlags(TIPString msg)
{
    FUTManager->ReadOptionFlags(std::move(msg));
}

void TQuoteManager::ReadSessionFlags(TIPString msg)
{
    FUTManager->ReadSessionFlags(std::move(msg));
}

TIPString TQuoteManager::GetUnderlyings()
{
    return FUTManager->GetUnderlyings();
}

Currency TQuoteManager::GetPointValue(const AnsiString& root, const AnsiString& option)
{
    return FUTManager->GetPointValue(root, option);
}

bool TQuoteManager::CanTrade(const AnsiString& contract)
{
    // The sessions are in the server's time: a user in another time zone trades by the exchange's hours.
    // Before a login has told the server's clock, the local one stands in.
    const TDateTime server = FHost ? FHost->ServerTime() : 0;
    return FUTManager->CanTrade(contract, server != 0 ? server : AppClock().Now());
}

bool TQuoteManager::HasOptions(const AnsiString& contract)
{
    return FUTManager->HasOptions(contract);
}

// ---- name lists and texts

void TQuoteManager::GetSortedNames(unsigned char market, std::vector<AnsiString>& list)
{
    if (market == mkOPT) {
        // Each underlying record is three strings, an int and a byte. Only the second string, the
        // root name, is kept.
        TIPString roots = GetUnderlyings();
        while (!roots.IsEmpty()) {
            roots.ReadString();
            list.push_back(roots.ReadString());
            roots.ReadString();
            roots.ReadInt();
            roots.ReadByte();
        }
    } else if (auto* manager = Manager(market)) {
        for (int i = 0; i <= manager->LastRecord(); ++i)
            list.push_back(manager->NameAt(i));
    }
    // The list is not cleared first, so any names the caller already put in it are sorted together
    // with the new ones.
    std::stable_sort(list.begin(), list.end());
}

void TQuoteManager::GetFuturesGroups(unsigned char key, std::map<AnsiString, std::vector<AnsiString>>& groups)
{
    for (int i = 0; i <= FUTManager->LastIndex; ++i) {
        const TFUTRecord& rec = FUTManager->Items[i];
        AnsiString group;
        // Any key other than scExchange or scCategory puts every future under the empty group
        // name. The map is appended to, not cleared.
        if (key == scExchange)
            group = rec.Exchange;
        else if (key == scCategory)
            group = GetSectorName(rec.Sector);
        groups[group].push_back(rec.Name);
    }
}

AnsiString TQuoteManager::GetSectorName(unsigned char sector)
{
    // The bound check guards the array for any sector byte from the records.
    return sector < std::size(SectorNames) ? AnsiString(SectorNames[sector]) : AnsiString();
}
