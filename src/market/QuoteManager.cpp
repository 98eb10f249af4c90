#include "market/QuoteManager.h"

#include "market/CFDManager.h"
#include "market/CMPManager.h"
#include "market/MarketHost.h"

#include <algorithm>
#include <type_traits>

TQuoteManager* QuoteManager = nullptr;

namespace {

// Fields of one item of message 16 and of message 17 per market, after [Byte market][Byte id]:
// C Curr, B Byte, I Int, D DateTime. Knowing them lets a batch read past an item whose symbol is unknown.
struct TItemLayout
{
    const char* Quote;
    const char* Price;
};
constexpr TItemLayout ItemLayouts[MarketCount] = {
    {"CCCB", "CBCC"},    // CMP
    {"CCCB", "CBCC"},    // FX
    {"CCCB", "CBCC"},    // CFD
    {"CCC", "CCC"},      // FUT
    {"CCCCC", "CCCCC"},  // INF
    {"CCCCID", "CCC"},   // OPT
};

void SkipFields(TIPString* msg, const char* layout)
{
    for (const char* f = layout; *f; ++f) {
        switch (*f) {
        case 'C': msg->ReadCurr(); break;
        case 'B': msg->ReadByte(); break;
        case 'I': msg->ReadInt(); break;
        case 'D': msg->ReadDateTime(); break;
        }
    }
}

const char* const SectorNames[] = {"Currencies", "Energy",     "Food and Fiber", "Grains and Oilseeds", "Indexes",
                                   "Interest Rates", "Livestock", "Metals",     "Wood and Rubber"};

TIPString TextZero()
{
    return TIPString(AnsiString("0"));
}

// A lookup routed to the market's table; `none` when the market has no table.
template <class R, class... P, class... A>
R FromTable(const TInstrumentManager* table, R (TInstrumentManager::*lookup)(P...) const,
            std::type_identity_t<R> none, const A&... args)
{
    return table ? (table->*lookup)(args...) : none;
}

} // namespace

TQuoteManager::TQuoteManager(TDBCSignal* dbcSignal, const QString& programFolder, TMarketHost* host)
    : FDBCSignal(dbcSignal), FProgramFolder(programFolder), FHost(host)
{
    CMPManager = new TCMPManager(this, dbcSignal);
    FXManager = new TFXManager(this, dbcSignal);
    CFDManager = new TCFDManager(this, dbcSignal);
}

TQuoteManager::~TQuoteManager()
{
    delete CFDManager;
    delete FXManager;
    delete CMPManager;
}

void TQuoteManager::SetHost(TMarketHost* host)
{
    FHost = host;
}

TInstrumentManager* TQuoteManager::Manager(unsigned char market) const
{
    switch (market) {
    case mkCMP: return CMPManager;
    case mkFX: return FXManager;
    case mkCFD: return CFDManager;
    default: return nullptr; // futures, indices and options have no table here yet
    }
}

bool TQuoteManager::KnowsItemLayout(unsigned char market)
{
    return market < MarketCount;
}

// ---- messages

void TQuoteManager::ReadSymbols(TIPString msg)
{
    while (!msg.IsEmpty()) {
        const unsigned char market = msg.ReadByte();
        if (auto* manager = Manager(market)) {
            try {
                manager->ReadSymbols(&msg);
            } catch (const EIPStringError&) {
                manager->SaveToFile(); // the records read before the fault are the table now
                throw;
            }
            manager->SaveToFile();
        } else if (market < MarketCount) {
            // A block of a market without a table here: its length is not known, so the rest cannot be read.
            if (FHost)
                FHost->LogLine("Symbol table of market " + AnsiString::number(market) + " skipped");
            return;
        }
        // Any other byte stands alone; the next byte is the next market byte.
    }
}

void TQuoteManager::ReadOptionSymbols(TIPString msg)
{
    while (!msg.IsEmpty()) {
        if (msg.ReadByte() == mkOPT)
            return; // options have no table here; the block cannot be read past
    }
}

TQuote* TQuoteManager::UpdateQuote(unsigned char market, unsigned char id, TIPString* msg, TDateTime time)
{
    if (auto* manager = Manager(market))
        return manager->UpdateQuote(id, msg, time);
    if (KnowsItemLayout(market))
        SkipFields(msg, ItemLayouts[market].Quote);
    return nullptr;
}

AnsiString TQuoteManager::SetPrices(unsigned char market, unsigned char id, TIPString* msg, TDateTime time)
{
    if (auto* manager = Manager(market))
        return manager->SetPrices(id, msg, time);
    if (KnowsItemLayout(market)) {
        SkipFields(msg, ItemLayouts[market].Price);
        return AnsiString();
    }
    return "0";
}

bool TQuoteManager::ReadQuoteItems(TIPString& msg, TDateTime time, const std::function<void(TQuote&)>& onQuote)
{
    while (!msg.IsEmpty()) {
        const unsigned char market = msg.ReadByte();
        const unsigned char id = msg.ReadByte();
        // The length of an item is known only for the six markets: past an unknown one the rest of the
        // batch cannot be read in step.
        if (!KnowsItemLayout(market))
            return false;
        if (TQuote* quote = UpdateQuote(market, id, &msg, time); quote && onQuote)
            onQuote(*quote);
    }
    return true;
}

void TQuoteManager::ReadPriceItems(TIPString& msg, TDateTime time,
                                   const std::function<void(unsigned char, const AnsiString&)>& onPrice)
{
    while (!msg.IsEmpty()) {
        const unsigned char market = msg.ReadByte();
        const unsigned char id = msg.ReadByte();
        if (!KnowsItemLayout(market))
            break;
        const AnsiString name = SetPrices(market, id, &msg, time);
        if (!name.isEmpty() && onPrice)
            onPrice(market, name);
    }
}

TDateTime TQuoteManager::ReadQuoteBatch(TIPString msg, const std::function<void(TQuote&)>& onQuote)
{
    const TDateTime time = msg.ReadDateTime();
    ReadQuoteItems(msg, time, onQuote);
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
    CMPManager->LoadFromFile();
    FXManager->LoadFromFile();
    CFDManager->LoadFromFile();
}

void TQuoteManager::Clear()
{
    CMPManager->Clear();
    FXManager->Clear();
    CFDManager->Clear();
}

void TQuoteManager::FreeDdeItems()
{
    CMPManager->FreeDdeItems();
    FXManager->FreeDdeItems();
    CFDManager->FreeDdeItems();
}

// ---- lookups

bool TQuoteManager::IsSymbol(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TInstrumentManager::IsSymbol, false, name);
}

Currency TQuoteManager::GetBid(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TInstrumentManager::GetBid, 0, name);
}

Currency TQuoteManager::GetAsk(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TInstrumentManager::GetAsk, 0, name);
}

AnsiString TQuoteManager::GetFileName(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TInstrumentManager::GetFileName, AnsiString("0"), name);
}

AnsiString TQuoteManager::GetDBCSymbol(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TInstrumentManager::GetDBCSymbol, AnsiString("0"), name);
}

int TQuoteManager::GetExportParam1(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TInstrumentManager::GetExportParam1, 0, name);
}

int TQuoteManager::GetExportParam2(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TInstrumentManager::GetExportParam2, 0, name);
}

AnsiString TQuoteManager::GetDescription(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TInstrumentManager::GetDescription, AnsiString("0"), name);
}

int TQuoteManager::GetDigits(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TInstrumentManager::GetDigits, 0, name);
}

TMarket TQuoteManager::GetMarket(const AnsiString& name)
{
    for (unsigned char market = 0; market < MarketCount; ++market)
        if (IsSymbol(market, name))
            return static_cast<TMarket>(market);
    return mkCMP;
}

AnsiString TQuoteManager::GetNameById(unsigned char market, unsigned char id)
{
    return FromTable(Manager(market), &TInstrumentManager::GetNameById, AnsiString("0"), id);
}

unsigned char TQuoteManager::GetId(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TInstrumentManager::GetId, 0, name);
}

AnsiString TQuoteManager::GetNameByCode(unsigned char, const AnsiString&)
{
    return "0"; // contract codes belong to the futures table
}

bool TQuoteManager::HasChart(unsigned char market, const AnsiString& name)
{
    return FromTable(Manager(market), &TInstrumentManager::HasChart, false, name);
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
    for (unsigned char market : Order)
        if (auto* manager = Manager(market))
            pairs += manager->LastIndex + 1;
    msg->AddInt(pairs - 1);
    for (unsigned char market : Order) {
        auto* manager = Manager(market);
        if (!manager)
            continue;
        for (int i = 0; i <= manager->LastIndex; ++i) {
            msg->AddByte(market);
            msg->AddByte(manager->Items[i].Id);
        }
    }
}

void TQuoteManager::UpdateHolidays(TIPString list)
{
    // The list also comes from the holiday file: a damaged one applies what it holds before the damage.
    try {
        ApplyHolidayList(list);
    } catch (const EIPStringError&) {
        if (FHost)
            FHost->LogLine("Holiday list cut short");
    }
}

void TQuoteManager::ApplyHolidayList(TIPString& list)
{
    const int last = static_cast<int>(list.ReadInt());
    for (int i = 0; i <= last && !list.IsEmpty(); ++i) {
        const int id = static_cast<int>(list.ReadInt());
        const AnsiString name = list.ReadString();
        const TDateTime from = list.ReadDateTime();
        const TDateTime to = list.ReadDateTime();
        CMPManager->UpdateHolidays(id, name, from, to, list.ReadString());
        FXManager->UpdateHolidays(id, name, from, to, list.ReadString());
        CFDManager->UpdateHolidays(id, name, from, to, list.ReadString());
        list.ReadString(); // futures and options: no table here
        list.ReadString(); // indices: no table here
    }
}

// ---- futures and options

void TQuoteManager::ReadOptionCounts(TIPString) {}
void TQuoteManager::ReadPointValues(TIPString) {}
void TQuoteManager::ReadOptionFlags(TIPString) {}
void TQuoteManager::ReadSessionFlags(TIPString) {}

TIPString TQuoteManager::GetUnderlyings()
{
    return TIPString();
}

Currency TQuoteManager::GetPointValue(const AnsiString&, const AnsiString&)
{
    return 0;
}

bool TQuoteManager::CanTrade(const AnsiString&)
{
    return false;
}

bool TQuoteManager::HasOptions(const AnsiString&)
{
    return false;
}

// ---- name lists and texts

void TQuoteManager::GetSortedNames(unsigned char market, std::vector<AnsiString>& list)
{
    if (auto* manager = Manager(market))
        for (int i = 0; i <= manager->LastIndex; ++i)
            list.push_back(manager->Items[i].Name);
    std::stable_sort(list.begin(), list.end());
}

void TQuoteManager::GetFuturesGroups(unsigned char, std::map<AnsiString, std::vector<AnsiString>>&)
{
    // Groups are built from the futures table, which is empty here.
}

AnsiString TQuoteManager::GetSectorName(unsigned char sector)
{
    return sector < std::size(SectorNames) ? AnsiString(SectorNames[sector]) : AnsiString();
}
