#include "market/InstrumentManager.h"

#include "market/SymbolCache.h"

#include "platform/BreakTime.h"
#include "platform/CandleTime.h"
#include "market/DBCSignal.h"
#include "market/MarketHost.h"
#include "market/PriceText.h"
#include "market/QuoteManager.h"
#include "platform/Helpers.h"
#include "platform/DdeServer.h"
#include "platform/FileUtil.h"

#include <QDir>

#include <limits>

TInstrumentManager::TInstrumentManager(TQuoteManager* owner, TDBCSignal* dbcSignal, unsigned char market,
                                       const char* fileName, int holidayCapacity)
    : DBCSignal(dbcSignal), FOwner(owner), FMarket(market), FFileName(fileName),
      FHolidayCapacity(holidayCapacity < HolidaySlots ? holidayCapacity : HolidaySlots)
{
    ForgetIds();
}

TInstrumentManager::~TInstrumentManager() = default;

TMarketHost* TInstrumentManager::Host() const
{
    return FOwner ? FOwner->Host() : nullptr;
}

AnsiString TInstrumentManager::TimeText(unsigned char style, TDateTime value) const
{
    auto* host = Host();
    return TimeToText(style, value, host ? host->HourOffset() : 0);
}

void TInstrumentManager::Log(const AnsiString& text) const
{
    if (auto* host = Host())
        host->LogLine(text);
}

int TInstrumentManager::FindByName(const AnsiString& name) const
{
    for (int i = 0; i <= LastIndex; ++i)
        if (Items[i].Name == name)
            return i;
    return -1;
}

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
    rec.Name = msg->ReadString();
    rec.Id = msg->ReadByte();
    rec.Digits = static_cast<int>(msg->ReadInt());
    rec.FileName = msg->ReadString();
    rec.HasChart = msg->ReadByte() != 0;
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

void TInstrumentManager::RequireField(TIPString* msg)
{
    // Reads past the end answer 0: a record whose last field is missing was cut short.
    if (msg->IsEmpty())
        throw EIPStringError("symbol record cut short");
}

void TInstrumentManager::ReadSymbols(TIPString* msg)
{
    // The count is one byte: read unsigned it never exceeds the table (a signed read would turn 128 and
    // more into a negative count and the records into market bytes).
    const int count = msg->ReadByte();
    // A new table replaces the market's DDE items, so the items of an earlier block never linger.
    FreeAllDdeSlots();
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
    if (DBCSignal && FOwner && FOwner->DBCSignalGranted())
        DBCSignal->SendQuote(rec.DBCSymbol, rec.Digits, 0, rec.Bid, rec.Ask, rec.High, rec.Low, rec.LastTime);
    if (FOwner && FOwner->DdeGranted()) {
        if (TDdeItemPair* table = Host()->DdeItems(FMarket)) {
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

void TInstrumentManager::SaveToFile()
{
    const QString path = QDir(FOwner->ProgramFolder()).filePath(QString::fromLatin1(FFileName));
    // A file that cannot be written is left as it was.
    WriteFileWhole(path, WriteSymbolCache(Items.IsMade() ? Items.data() : nullptr, LastIndex).Body());
}

void TInstrumentManager::LoadFromFile()
{
    LastIndex = -1;
    ForgetIds();
    const QString path = QDir(FOwner->ProgramFolder()).filePath(QString::fromLatin1(FFileName));
    TIPString body;
    if (!body.LoadFromFile(path))
        return;
    LastIndex = ReadSymbolCache(body, Items.data(), Capacity, FFileName, [this](const AnsiString& line) { Log(line); });
    for (int i = 0; i <= LastIndex; ++i)
        NameQuoteSnapshot(Items[i], FMarket);
}

// ---- lists

TIPString TInstrumentManager::GetSymbolList()
{
    return SymbolListOf(Items.IsMade() ? Items.data() : nullptr, LastIndex);
}

TIPString TInstrumentManager::GetNameList()
{
    TIPString list;
    list.AddInt(LastIndex);
    for (int i = 0; i <= LastIndex; ++i)
        list.AddString(Items[i].Name);
    return list;
}

void TInstrumentManager::GetNames(std::vector<AnsiString>& names)
{
    names.resize(static_cast<size_t>(LastIndex + 1));
    for (int i = 0; i <= LastIndex; ++i)
        names[static_cast<size_t>(i)] = Items[i].Name;
}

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

bool TInstrumentManager::IsSymbol(const AnsiString& name) const
{
    return FindByName(name) >= 0;
}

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

unsigned char TInstrumentManager::GetId(const AnsiString& name) const
{
    return FieldOf(name, &TDataBuf::Id);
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

// ---- non-trading times and holidays

void TInstrumentManager::GetBreakTimes(const AnsiString& name, TBreakTimeInf* breaks) const
{
    if (!breaks)
        return;
    breaks->AddBreak(7, TCandleTime(0, 0), TCandleTime(23, 59));
    breaks->AddBreak(1, TCandleTime(0, 0), TCandleTime(21, 0));
    breaks->AddBreak(6, TCandleTime(22, 0), TCandleTime(23, 59));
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

void TInstrumentManager::GetHolidays(const AnsiString& name, TBreakTimeInf* breaks) const
{
    if (!breaks)
        return;
    for (int i = 0; i <= LastIndex; ++i) {
        const TDataBuf& rec = Items[i];
        if (rec.Name != name)
            continue;
        for (int h = 0; h <= rec.HolidayLast; ++h)
            breaks->AddBreak(0, TCandleTime(rec.Holidays[h].From), TCandleTime(rec.Holidays[h].To));
    }
}

void TInstrumentManager::UpdateHolidays(int id, const AnsiString& name, TDateTime from, TDateTime to,
                                        AnsiString list)
{
    for (int sep = list.indexOf(';'); sep >= 0; sep = list.indexOf(';')) {
        const AnsiString symbol = list.left(sep);
        list.remove(0, sep + 1);
        const int index = FindByName(symbol);
        if (index < 0)
            continue;
        TDataBuf& rec = Items[index];
        int h = 0;
        while (h <= rec.HolidayLast && rec.Holidays[h].Id != id)
            ++h;
        if (h > rec.HolidayLast) {
            if (rec.HolidayLast + 1 >= FHolidayCapacity) {
                Log(AnsiString("Holiday ") + AnsiString::number(id) + " of " + symbol + " dropped: " +
                    AnsiString::number(FHolidayCapacity) + " holidays already");
                continue;
            }
            h = ++rec.HolidayLast;
            if (static_cast<int>(rec.Holidays.size()) <= h)
                rec.Holidays.resize(static_cast<size_t>(h) + 1);
            rec.Holidays[h].Id = id;
        }
        rec.Holidays[h].Name = name;
        rec.Holidays[h].From = from;
        rec.Holidays[h].To = to;
    }
}

// ---- DDE items

AnsiString TInstrumentManager::DdeBaseName(const TDataBuf& rec) const
{
    return rec.Name;
}

void TInstrumentManager::CreateDdeItems(const TDataBuf& rec)
{
    auto* host = Host();
    if (!host)
        return;
    TDdeItemPair* table = host->DdeItems(FMarket);
    if (!table)
        return;
    // Two records with one id share a slot: the later one's items replace the earlier ones.
    FreeDdeSlot(rec.Id);
    TDdeServerConv* conv = host->DdeConversation();
    const AnsiString base = DdeBaseName(rec);
    table[rec.Id].Bid = new TDdeServerItem(conv, base + "BID");
    table[rec.Id].Ask = new TDdeServerItem(conv, base + "ASK");
}

void TInstrumentManager::FreeDdeSlot(int slot)
{
    auto* host = Host();
    TDdeItemPair* table = host ? host->DdeItems(FMarket) : nullptr;
    if (!table || slot < 0 || slot >= DdeSlotCount)
        return;
    delete table[slot].Bid;
    table[slot].Bid = nullptr;
    delete table[slot].Ask;
    table[slot].Ask = nullptr;
}

void TInstrumentManager::FreeAllDdeSlots()
{
    for (int slot = 0; slot < DdeSlotCount; ++slot)
        FreeDdeSlot(slot);
}

void TInstrumentManager::FreeDdeItems()
{
    // Every slot, not only those of the current records: a table emptied by a new login still has items.
    FreeAllDdeSlots();
}
