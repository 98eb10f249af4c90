#include "market/InstrumentManager.h"

#include "market/DBCSignal.h"
#include "market/MarketHost.h"
#include "market/PriceText.h"
#include "market/QuoteManager.h"
#include "platform/BreakTime.h"
#include "platform/CandleTime.h"
#include "platform/DdeServer.h"
#include "platform/Helpers.h"

TInstrumentManager::TInstrumentManager(TQuoteManager* owner, TDBCSignal* dbcSignal, unsigned char market,
                                       const char* fileName, int holidayCapacity)
    : TSymbolFileTable(owner, dbcSignal, market, fileName,
                       holidayCapacity < HolidaySlots ? holidayCapacity : HolidaySlots)
{
    ForgetIds();
}

TInstrumentManager::~TInstrumentManager() = default;

int TInstrumentManager::FindSlot(const AnsiString& name) const
{
    const int index = FindByName(name);
    return index < 0 ? -1 : static_cast<int>((FGeneration & 0x7FFFFFu) << 8) | index;
}

int TInstrumentManager::SlotIndex(int slot) const
{
    const int index = slot & 0xFF;
    if (slot < 0 || index > LastIndex || static_cast<unsigned>(slot >> 8) != (FGeneration & 0x7FFFFFu))
        return -1;
    return index;
}

bool TInstrumentManager::PricesAtSlot(int slot, Currency& bid, Currency& ask) const
{
    const int index = SlotIndex(slot);
    if (index < 0)
        return false;
    bid = Items[index].Bid;
    ask = Items[index].Ask;
    return true;
}

bool TInstrumentManager::FiguresAtSlot(int slot, TQuoteFigures& figures) const
{
    const int index = SlotIndex(slot);
    if (index < 0)
        return false;
    FillFigures(Items[index], figures);
    return true;
}

void TInstrumentManager::FillFigures(const TDataBuf& rec, TQuoteFigures& figures)
{
    figures.Digits = rec.Digits;
    figures.Bid = rec.Bid;
    figures.Ask = rec.Ask;
    figures.Last = 0;
    figures.High = rec.High;
    figures.Low = rec.Low;
    // Wire prices may lie so far apart that their difference leaves 64 bits: held at the edge of the range.
    figures.Change = ChangeFigure(rec.Bid, rec.PrevClose);
    // Two decimals, cut toward zero, relative to the bid.
    figures.PercentChange = PercentFigure(rec.Bid, rec.PrevClose);
    figures.Time = rec.LastTime;
}

int TInstrumentManager::FindById(unsigned char id) const
{
    const int known = FIdSlot[id];
    if (known >= 0 && known <= LastIndex && Items[known].Id == id)
        return known;
    for (int i = 0; i <= LastIndex; ++i)
        if (Items[i].Id == id) {
            FIdSlot[id] = static_cast<short>(i);
            return i;
        }
    return -1;
}

// ---- symbol table

void TInstrumentManager::ReadRecord(TIPString* msg, TDataBuf& rec)
{
    ReadSymbolHead(msg, rec);
    if (DescriptionAfterChartFlag())
        rec.Description = msg->ReadString();
    rec.OpenTime = msg->ReadDateTime();
    rec.CloseTime = msg->ReadDateTime();
    rec.Bid = msg->ReadCurr();
    rec.Ask = msg->ReadCurr();
    rec.High = msg->ReadCurr();
    rec.Low = msg->ReadCurr();
    rec.PrevClose = msg->ReadCurr();
    rec.DBCSymbol = msg->ReadString();
    if (!DescriptionAfterChartFlag())
        rec.Description = msg->ReadString();
    rec.LastTime = msg->ReadDateTime();
    rec.ExportParam1 = static_cast<int>(msg->ReadInt());
    RequireField(msg);
    rec.ExportParam2 = static_cast<int>(msg->ReadInt());
}

void TInstrumentManager::ReadSymbols(TIPString* msg)
{
    // The count is one byte: read unsigned it never exceeds the table (a signed read would turn 128 and
    // more into a negative count and the records into market bytes).
    const int count = msg->ReadByte();
    // A new table replaces the market's DDE items, so the items of an earlier block never linger.
    FreeDdeItems();
    LastIndex = -1;
    ForgetIds();
    for (int i = 0; i < count && i < Capacity; ++i) {
        TDataBuf& rec = Items[i];
        ReadRecord(msg, rec); // a short message throws here; the records read so far stay the table
        LastIndex = i;
        NameQuoteSnapshot(rec, FMarket);
        CreateDdeItems(rec);
    }
}

// ---- quotes

TQuote* TInstrumentManager::UpdateQuote(unsigned char id, TIPString* msg, TDateTime time)
{
    const int index = FindById(id);
    if (index < 0) {
        SkipQuoteItem(msg);
        return nullptr;
    }
    TDataBuf& rec = Items[index];
    rec.Bid = msg->ReadCurr();
    rec.Snapshot.TickHigh = msg->ReadCurr();
    rec.Snapshot.TickLow = msg->ReadCurr();
    const int spread = static_cast<signed char>(msg->ReadByte());
    rec.Ask = AddPriceSteps(rec.Digits, spread, rec.Bid);
    if (rec.Bid > rec.High)
        rec.High = rec.Bid;
    // A low of 0 is no low yet: the first price sets it. So a bid of 0 is no price for the low either,
    // else it would wipe the day's low and the next bid would take its place.
    if (rec.Bid != 0 && (rec.Bid < rec.Low || rec.Low == 0))
        rec.Low = rec.Bid;
    rec.LastTime = time;
    rec.Snapshot.Last = rec.Bid;
    rec.Snapshot.Bid = rec.Bid;
    rec.Snapshot.Ask = rec.Ask;
    rec.Snapshot.Time = time;
    if (DBCGranted() && DBCSignal)
        DBCSignal->SendQuote(rec.DBCSymbol, rec.Digits, 0, rec.Bid, rec.Ask, rec.High, rec.Low, rec.LastTime);
    if (FOwner && FOwner->DdeGranted()) {
        if (TDdeItemPair* table = DdeTable()) {
            TDdeItemPair& slot = table[rec.Id];
            if (slot.Bid)
                slot.Bid->SetText(CurrToGeneral(rec.Bid));
            if (slot.Ask)
                slot.Ask->SetText(CurrToGeneral(rec.Ask));
        }
    }
    return &rec.Snapshot;
}

AnsiString TInstrumentManager::SetPrices(unsigned char id, TIPString* msg, TDateTime)
{
    const int index = FindById(id);
    if (index < 0) {
        SkipPriceItem(msg);
        return AnsiString();
    }
    TDataBuf& rec = Items[index];
    rec.Bid = msg->ReadCurr();
    const int spread = static_cast<signed char>(msg->ReadByte());
    rec.Ask = AddPriceSteps(rec.Digits, spread, rec.Bid);
    rec.High = msg->ReadCurr();
    rec.Low = msg->ReadCurr();
    return rec.Name;
}

void TInstrumentManager::SkipQuoteItem(TIPString* msg)
{
    msg->ReadCurr();
    msg->ReadCurr();
    msg->ReadCurr();
    msg->ReadByte();
}

void TInstrumentManager::SkipPriceItem(TIPString* msg)
{
    msg->ReadCurr();
    msg->ReadByte();
    msg->ReadCurr();
    msg->ReadCurr();
}

// ---- instrument file

void TInstrumentManager::LoadFromFile()
{
    // The file's records take the places of the earlier table's.
    ForgetIds();
    TSymbolFileTable::LoadFromFile();
}

// ---- lists

void TInstrumentManager::WriteQuoteRow(TIPString& rows, const TDataBuf& rec) const
{
    rows.AddByte(rec.Bid != 0 ? 1 : 0);
    rows.AddString(rec.Name);
    rows.AddString(CurrToFixed(rec.Bid, rec.Digits));
    rows.AddString(CurrToFixed(rec.Ask, rec.Digits));
    rows.AddString(CurrToFixed(rec.High, rec.Digits));
    rows.AddString(CurrToFixed(rec.Low, rec.Digits));
}

void TInstrumentManager::WriteRowTail(TIPString&, const TDataBuf&) const {}

TIPString TInstrumentManager::GetQuoteRows()
{
    TIPString rows;
    rows.AddInt(LastIndex);
    for (int i = 0; i <= LastIndex; ++i) {
        const TDataBuf& rec = Items[i];
        rows.AddByte(rec.HasChart ? 1 : 0);
        rows.AddByte(rec.Id);
        WriteQuoteRow(rows, rec);
        rows.AddString(TimeText(1, rec.LastTime));
        WriteRowTail(rows, rec);
    }
    return rows;
}

// ---- lookups

Currency TInstrumentManager::GetBid(const AnsiString& name) const
{
    return FieldOf(name, &TDataBuf::Bid);
}

Currency TInstrumentManager::GetAsk(const AnsiString& name) const
{
    return FieldOf(name, &TDataBuf::Ask);
}

AnsiString TInstrumentManager::GetFileName(const AnsiString& name) const
{
    return FieldOf(name, &TDataBuf::FileName);
}

AnsiString TInstrumentManager::GetDBCSymbol(const AnsiString& name) const
{
    return FieldOf(name, &TDataBuf::DBCSymbol);
}

AnsiString TInstrumentManager::GetDescription(const AnsiString& name) const
{
    return FieldOf(name, &TDataBuf::Description);
}

int TInstrumentManager::GetExportParam1(const AnsiString& name) const
{
    return FieldOf(name, &TDataBuf::ExportParam1);
}

int TInstrumentManager::GetExportParam2(const AnsiString& name) const
{
    return FieldOf(name, &TDataBuf::ExportParam2);
}

int TInstrumentManager::GetDigits(const AnsiString& name) const
{
    return FieldOf(name, &TDataBuf::Digits);
}

AnsiString TInstrumentManager::GetNameById(unsigned char id) const
{
    const int i = FindById(id);
    return i < 0 ? AnsiString() : Items[i].Name;
}

bool TInstrumentManager::HasChart(const AnsiString& name) const
{
    return FieldOf(name, &TDataBuf::HasChart);
}

TIPString TInstrumentManager::GetSpecification(const AnsiString& name)
{
    TIPString figures;
    for (int i = 0; i <= LastIndex; ++i) {
        const TDataBuf& rec = Items[i];
        if (rec.Name != name)
            continue;
        TQuoteFigures f;
        FillFigures(rec, f);
        figures.AddInt(f.Digits);
        figures.AddString(BidAskText(f.Bid, f.Ask, f.Digits));
        figures.AddCurr(f.High);
        figures.AddCurr(f.Low);
        figures.AddCurr(f.Change);
        figures.AddCurr(f.PercentChange);
        figures.AddDateTime(f.Time);
        figures.AddString(rec.DBCSymbol);
        figures.AddString(GetTradingHours(rec));
        figures.AddString(rec.Description);
        figures.AddCurr(rec.Bid);
        figures.AddCurr(rec.Ask);
    }
    return figures;
}

// ---- non-trading times

void TInstrumentManager::GetBreakTimes(const AnsiString& name, TBreakTimeInf* breaks) const
{
    if (!breaks)
        return;
    AddWeekendBreaks(breaks);
    const int i = FindByName(name);
    if (i < 0)
        return;
    // A symbol known only from its instrument file has no session times, and one whose session leaves no
    // minute of the day has none that can be used: a daily break over the whole day would push every new
    // bar years ahead. Such a symbol trades all day.
    const TCandleTime open(Items[i].OpenTime);
    const TCandleTime close(Items[i].CloseTime);
    if (!(open < close))
        return;
    breaks->AddBreak(0, TCandleTime(0, 0), open);
    breaks->AddBreak(0, close, TCandleTime(23, 59));
}

// ---- DDE items

AnsiString TInstrumentManager::DdeBaseName(const TDataBuf& rec) const
{
    return rec.Name;
}

void TInstrumentManager::CreateDdeItems(const TDataBuf& rec)
{
    TDdeItemPair* table = DdeTable();
    if (!table)
        return;
    // Two records with one id share a slot: the later one's items replace the earlier ones.
    FreeDdeSlot(rec.Id);
    TDdeServerConv* conv = Host()->DdeConversation();
    const AnsiString base = DdeBaseName(rec);
    table[rec.Id].Bid = new TDdeServerItem(conv, base + "BID");
    table[rec.Id].Ask = new TDdeServerItem(conv, base + "ASK");
}
