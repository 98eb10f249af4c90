#include "market/OPTManager.h"

#include "market/DBCSignal.h"
#include "market/PriceText.h"
#include "platform/BreakTime.h"
#include "platform/Clock.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "texts/LanManager.h"
#include "platform/Codepage.h"

#include <QFileInfo>

#include <algorithm>

TOPTManager::TOPTManager(TQuoteManager* owner, TDBCSignal* dbcSignal)
    : TRecordTable(owner, dbcSignal, mkOPT, HolidaySlots)
{
}

TOPTManager::~TOPTManager() = default;

AnsiString TOPTManager::DdeItemName(const AnsiString& option)
{
    // Each "@" found is deleted and the scan goes on at the next position, so of two adjacent "@" the
    // second stays: the item names that clients already use depend on it.
    AnsiString name = option;
    for (int i = 0; i < name.size(); ++i)
        if (name[i] == '@')
            name.remove(i, 1);
    return name + "LAST";
}

void TOPTManager::ReadOption(TIPString* msg, TOPTRecord& rec)
{
    rec.Name = msg->ReadString();
    rec.Id = msg->ReadByte();
    msg->ReadInt();
    msg->ReadString();
    msg->ReadString();
    rec.From = msg->ReadDateTime();
    rec.To = msg->ReadDateTime();
    rec.Kind = msg->ReadByte();
    rec.FridayEnd = msg->ReadDateTime();
    rec.FridayClose = msg->ReadByte() != 0;
    rec.Last = msg->ReadCurr();
    rec.PrevClose = msg->ReadCurr();
    rec.High = msg->ReadCurr();
    rec.Low = msg->ReadCurr();
    rec.OpenInterest = static_cast<int>(msg->ReadInt());
    rec.QuoteTime = msg->ReadDateTime();
    RequireField(msg);
    rec.DBCSymbol = msg->ReadString();
}

void TOPTManager::ReadSymbols(TIPString* msg)
{
    const int count = msg->ReadByte();
    int dropped = 0;
    for (int n = 0; n < count; ++n) {
        // Read aside: a repeated option keeps its record, and a full table must not be written past.
        TOPTRecord read;
        ReadOption(msg, read);
        if (FindByName(read.Name) >= 0)
            continue;
        if (LastIndex + 1 >= Capacity) {
            ++dropped;
            continue;
        }
        TOPTRecord& rec = Items[++LastIndex];
        const int holidayLast = rec.HolidayLast;
        std::vector<THolidayRecord> holidays = std::move(rec.Holidays);
        rec = std::move(read);
        // Holidays belong to the record position, as in the other tables.
        rec.HolidayLast = holidayLast;
        rec.Holidays = std::move(holidays);
        rec.Snapshot.Market = mkOPT;
        rec.Snapshot.Symbol = rec.Name;
        CreateDdeItem(rec.Id, DdeItemName(rec.Name));
        SetDdeText(rec.Id, CurrToGeneral(rec.Last), true);
    }
    if (dropped > 0)
        Log(QtToAnsi(SlotText(1040, "Options beyond %1 dropped: %2").arg(Capacity).arg(dropped)));
}

TQuote* TOPTManager::UpdateQuote(unsigned char id, TIPString* msg, TDateTime time)
{
    const Currency last = msg->ReadCurr();
    const Currency high = msg->ReadCurr();
    const Currency low = msg->ReadCurr();
    const Currency prevClose = msg->ReadCurr();
    const int openInterest = static_cast<int>(msg->ReadInt());
    const TDateTime quoteTime = msg->ReadDateTime();
    const int index = FindById(id);
    if (index < 0)
        return nullptr;
    TOPTRecord& rec = Items[index];
    rec.Last = last;
    rec.High = high;
    rec.Low = low;
    rec.PrevClose = prevClose;
    rec.OpenInterest = openInterest;
    rec.QuoteTime = quoteTime;
    rec.Snapshot.Bid = rec.Last;
    rec.Snapshot.Ask = rec.Last;
    rec.Snapshot.Last = rec.Last;
    rec.Snapshot.Time = time;
    // Towards the local quote clients an option always has four decimals.
    if (DBCGranted() && DBCSignal)
        DBCSignal->SendQuote(rec.DBCSymbol, 4, rec.Last, 0, 0, rec.High, rec.Low, rec.QuoteTime);
    SetDdeText(rec.Id, CurrToGeneral(rec.Last));
    return &rec.Snapshot;
}

AnsiString TOPTManager::SetPrices(unsigned char id, TIPString* msg, TDateTime)
{
    const Currency last = msg->ReadCurr();
    const Currency high = msg->ReadCurr();
    const Currency low = msg->ReadCurr();
    const int index = FindById(id);
    if (index < 0)
        return AnsiString();
    TOPTRecord& rec = Items[index];
    rec.Last = last;
    rec.High = high;
    rec.Low = low;
    return rec.Name;
}

void TOPTManager::SaveToFile()
{
    // Written whole in one go, and only what the terminal owns: Count and the names of the list. Keys of
    // an earlier, longer list and anything else the file may have grown go, so the file never outgrows the
    // table (Count bounds what is read back all the same).
    AnsiString text = "[OPT]\r\nCount=" + AnsiString::number(LastIndex) + "\r\n";
    for (int i = 0; i <= LastIndex; ++i) {
        // A name ends at a line break, as any settings value does: it cannot add lines of its own.
        AnsiString name = Items[i].Name;
        for (qsizetype c = 0; c < name.size(); ++c)
            if (name[c] == '\r' || name[c] == '\n' || name[c] == '\0') {
                name.truncate(c);
                break;
            }
        text += "Symb" + AnsiString::number(i) + "=" + name + "\r\n";
    }
    WriteFileWhole(FilePath("Quotes.ini"), text); // a file that cannot be written is left as it was
}

namespace {

// An option name as the terminal writes one: no control byte (a zero byte or other bytes no writer makes).
bool IsOptionName(const AnsiString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

} // namespace

void TOPTManager::LoadFromFile()
{
    const QString path = FilePath("Quotes.ini");
    TIniFile ini(path);
    // The names' keys: those the count names, or without a count every SymbN the section holds.
    int last = ini.ReadInteger("OPT", "Count", -1);
    bool damaged = false;
    // The terminal writes the count whenever it writes the file: a file without one was damaged.
    if (!ini.ValueExists("OPT", "Count") || !TIniFile::ParseInteger(ini.ReadString("OPT", "Count", ""), last)) {
        last = -1;
        for (const AnsiString& key : ini.ReadSection("OPT")) {
            int index = -1;
            if (key.size() > 4 && key.left(4).compare("Symb", Qt::CaseInsensitive) == 0 &&
                TIniFile::ParseInteger(key.mid(4), index) && index >= 0 && key.mid(4) == AnsiString::number(index))
                last = std::max(last, std::min(index, Capacity - 1));
        }
        damaged = QFileInfo(path).size() > 0;
    }
    if (last >= Capacity) {
        Log(QtToAnsi(SlotText(1041, "Quotes.ini: options beyond %1 dropped").arg(Capacity)));
        last = Capacity - 1;
    }
    LastIndex = -1;
    for (int i = 0; i <= last; ++i) {
        const AnsiString name = ini.ReadString("OPT", "Symb" + AnsiString::number(i), AnsiString());
        // A name missing or damaged is left out (a blank row would ask for an option without a name); the
        // names behind it are still the list's.
        if (!IsOptionName(name)) {
            damaged = true;
            continue;
        }
        Items[++LastIndex].Name = name;
    }
    if (damaged)
        ReportDamagedFile(path, LastIndex + 1);
}

TIPString TOPTManager::GetSymbolList()
{
    TIPString list;
    list.AddInt(LastIndex);
    for (int i = 0; i <= LastIndex; ++i) {
        list.AddString(Items[i].Name);
        list.AddByte(Items[i].Id);
    }
    return list;
}

TIPString TOPTManager::GetQuoteRows()
{
    TIPString rows;
    rows.AddString(AnsiString());
    rows.AddDateTime(AppClock().Now());
    rows.AddString(AnsiString());
    rows.AddInt(0);
    for (int i = 0; i <= LastIndex; ++i) {
        const TOPTRecord& rec = Items[i];
        rows.AddString(rec.Name);
        rows.AddCurr(rec.Last);
        rows.AddCurr(rec.PrevClose);
        rows.AddDateTime(rec.QuoteTime);
        rows.AddCurr(rec.High);
        rows.AddCurr(rec.Low);
        rows.AddInt(rec.OpenInterest);
    }
    return rows;
}

Currency TOPTManager::GetLast(const AnsiString& name) const
{
    const int i = FindByName(name);
    return i < 0 ? 0 : Items[i].Last;
}

AnsiString TOPTManager::GetNameById(unsigned char id) const
{
    const int i = FindById(id);
    return i < 0 ? AnsiString("0") : Items[i].Name;
}

void TOPTManager::GetBreakTimes(const AnsiString& name, TBreakTimeInf* breaks) const
{
    if (!breaks)
        return;
    AddWeekendBreaks(breaks);
    const int i = FindByName(name);
    if (i < 0)
        return;
    TIndexSession session; // an option's one session is always on
    session.On = true;
    session.FridayClose = Items[i].FridayClose;
    session.Kind = Items[i].Kind;
    session.From = Items[i].From;
    session.To = Items[i].To;
    session.FridayEnd = Items[i].FridayEnd;
    AddSessionBreaks(breaks, session);
    breaks->SessionsToBreaks();
}
