/*
 * Keeps the futures table: ReadSymbols fills the records from a symbol block, each with two
 * trading sessions, and sets LastIndex, which bounds every later lookup, list and attribute block.
 * UpdateQuote applies a tick to Last, the running high and low and the snapshot, then passes the
 * price to DBC Signal and DDE; SetPrices overwrites the three prices outright. The attribute
 * readers fill per-record fields by position, in table order, so they only make sense after
 * ReadSymbols. The session helpers decide whether a session is open, format its hours and turn it
 * into chart break times.
 */
#include "market/FUTManager.h"

#include "market/DBCSignal.h"
#include "market/MarketHost.h"
#include "market/OptionManager.h"
#include "market/PriceText.h"
#include "platform/BreakTime.h"
#include "platform/CandleTime.h"
#include "platform/DateTime.h"
#include "platform/Helpers.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Every session boundary is widened by this much: with From at 08:00, 07:59:59 already counts as
// open, and with To at 16:00, 16:00:01 still does.
constexpr TDateTime SessionTolerance = 0.00002; // about 1.7 s

// Keeps only the fraction of the day, e.g. 45000.75 gives 0.75 (18:00), so sessions compare by
// clock time whatever the date.
TDateTime TimeOfDay(TDateTime t)
{
    return t - std::floor(t);
}

// The name before its first decimal digit; false when it has none.
bool BaseOf(const AnsiString& name, AnsiString& base)
{
    // Stops at the first digit: "CL25" gives "CL"; a name that starts with a digit gives an empty
    // base and still returns true.
    for (int i = 0; i < name.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(name[i]))) {
            base = name.left(i);
            return true;
        }
    return false;
}

} // namespace

// ---- sessions

bool IsSessionOpen(const TIndexSession& s, TDateTime t)
{
    if (!s.On)
        return false;
    const int day = DayOfWeek(t);
    const TDateTime f = TimeOfDay(t);
    // Day 6 is the Friday of FridayClose: from FridayEnd on, less the tolerance, the session is
    // closed whatever its kind.
    if (s.FridayClose && day == 6 && f + SessionTolerance >= TimeOfDay(s.FridayEnd))
        return false;
    const TDateTime from = TimeOfDay(s.From);
    const TDateTime to = TimeOfDay(s.To);
    switch (s.Kind) {
    // Kind 0 is open between From and To, e.g. 08:00-16:00 is open at 12:00 and closed at 17:00.
    case 0: return f + SessionTolerance >= from && f - SessionTolerance <= to;
    // Kind 1 is open outside From..To: with From 06:00 and To 18:00 it is open at 23:00 and at
    // 03:00 but closed at 12:00.
    case 1: return f - SessionTolerance <= from || f + SessionTolerance >= to;
    default: return false;
    }
}

AnsiString FormatSession(const TIndexSession& s, int hourOffset)
{
    // Kind 1 prints To first so the span reads across midnight, From 06:00 and To 18:00 giving
    // "18:00-06:00"; an unknown kind prints "0".
    switch (s.Kind) {
    case 0: return TimeToText(0, s.From, hourOffset) + "-" + TimeToText(0, s.To, hourOffset);
    case 1: return TimeToText(0, s.To, hourOffset) + "-" + TimeToText(0, s.From, hourOffset);
    default: return "0";
    }
}

AnsiString SessionHours(const TIndexSession& s1, const TIndexSession& s2, int hourOffset)
{
    // Joins the sessions that are on with "; ", e.g. "08:00-16:00; 18:00-06:00; Fr: 15:00"; s2's
    // Friday end shows only when s1 has none.
    AnsiString text;
    if (s1.On)
        text = FormatSession(s1, hourOffset);
    if (s2.On)
        text = text.isEmpty() ? FormatSession(s2, hourOffset) : text + "; " + FormatSession(s2, hourOffset);
    // The Friday flags count even for a session that is off.
    if (s1.FridayClose)
        text += "; Fr: " + TimeToText(0, s1.FridayEnd, hourOffset);
    else if (s2.FridayClose)
        text += "; Fr: " + TimeToText(0, s2.FridayEnd, hourOffset);
    return text;
}

void AddSessionBreaks(TBreakTimeInf* breaks, const TIndexSession& s)
{
    // Adds spans that GetBreakTimes later turns into breaks; the Friday close is a break on day 6
    // from FridayEnd to 23:59.
    if (!s.On)
        return;
    if (s.FridayClose)
        breaks->AddBreak(6, TCandleTime(s.FridayEnd), TCandleTime(23, 59));
    if (s.Kind == 0) {
        breaks->AddSession(TCandleTime(s.From), TCandleTime(s.To));
    } else if (s.Kind == 1) {
        // Kind 1 becomes two spans, midnight to From and To to 23:59.
        breaks->AddSession(TCandleTime(0, 0), TCandleTime(s.From));
        breaks->AddSession(TCandleTime(s.To), TCandleTime(23, 59));
    }
}

void ReadSession(TIPString* msg, TIndexSession& s)
{
    // Wire order: the on, Friday-close and kind bytes, then From, To and FridayEnd; ReadRecord
    // reads two sessions back to back, so this order must match the sender's.
    s.On = msg->ReadByte() != 0;
    s.FridayClose = msg->ReadByte() != 0;
    s.Kind = msg->ReadByte();
    s.From = msg->ReadDateTime();
    s.To = msg->ReadDateTime();
    s.FridayEnd = msg->ReadDateTime();
}

// ---- the table

TFUTManager::TFUTManager(TQuoteManager* owner, TDBCSignal* dbcSignal)
    : TFUTManager(owner, dbcSignal, mkFUT, "fut.dat")
{
}

TFUTManager::TFUTManager(TQuoteManager* owner, TDBCSignal* dbcSignal, unsigned char market, const char* fileName)
    : TSymbolFileTable(owner, dbcSignal, market, fileName, HolidaySlots)
{
}

TFUTManager::~TFUTManager() = default;

void TFUTManager::ReadRecord(TIPString* msg, TFUTRecord& rec)
{
    // Index records carry Bid and Ask after Last and end with ExportParam2; the others have no Bid
    // or Ask and end with Sector.
    const bool index = IndexRecord();
    ReadSymbolHead(msg, rec);
    rec.Description = msg->ReadString();
    rec.Exchange = msg->ReadString();
    ReadSession(msg, rec.Session1);
    ReadSession(msg, rec.Session2);
    rec.Last = msg->ReadCurr();
    if (index) {
        rec.Bid = msg->ReadCurr();
        rec.Ask = msg->ReadCurr();
    }
    rec.High = msg->ReadCurr();
    rec.Low = msg->ReadCurr();
    rec.PrevClose = msg->ReadCurr();
    rec.DBCSymbol = msg->ReadString();
    rec.LastTime = msg->ReadDateTime();
    rec.ExportParam1 = static_cast<int>(msg->ReadInt());
    // The last field of the record must be there: a read past the end would answer 0.
    if (index) {
        RequireField(msg);
        rec.ExportParam2 = static_cast<int>(msg->ReadInt());
    } else {
        rec.ExportParam2 = static_cast<int>(msg->ReadInt());
        RequireField(msg);
        rec.Sector = static_cast<unsigned char>(msg->ReadInt());
    }
}

void TFUTManager::ReadSymbols(TIPString* msg)
{
    // The count byte read unsigned never exceeds the table; read signed, 128 and more would leave the
    // records unread and taken for market bytes.
    const int count = msg->ReadByte();
    FreeDdeItems(); // a new table replaces the items of an earlier block
    LastIndex = -1;
    // Records past Capacity are left unread; LastIndex advances only after a whole record is read,
    // so a count of 0 leaves it at -1.
    for (int i = 0; i < count && i < Capacity; ++i) {
        TFUTRecord& rec = Items[i];
        ReadRecord(msg, rec); // a short message throws here; the records read so far stay the table
        LastIndex = i;
        NameQuoteSnapshot(rec, FMarket);
        // Each record's DDE item is keyed by its id and named after its file name, e.g. "ES" gives
        // "ESLAST".
        CreateDdeItem(rec.Id, rec.FileName + "LAST");
    }
}

TQuote* TFUTManager::UpdateQuote(unsigned char id, TIPString* msg, TDateTime time)
{
    const int index = FindById(id);
    // An unknown id still takes its three prices off the message so the fields after it stay
    // aligned.
    if (index < 0) {
        for (int i = 0; i < 3; ++i)
            msg->ReadCurr();
        return nullptr;
    }
    TFUTRecord& rec = Items[index];
    rec.Last = msg->ReadCurr();
    rec.Snapshot.TickHigh = msg->ReadCurr();
    rec.Snapshot.TickLow = msg->ReadCurr();
    // High and Low run with Last; a Low of 0 is replaced by the first nonzero Last.
    if (rec.Last > rec.High)
        rec.High = rec.Last;
    // As in the other markets, a price of 0 is no price and a low of 0 is no low yet.
    if (rec.Last != 0 && (rec.Last < rec.Low || rec.Low == 0))
        rec.Low = rec.Last;
    rec.LastTime = time;
    // A tick carries one price, so the snapshot's bid, ask and last all take Last.
    rec.Snapshot.Bid = rec.Last;
    rec.Snapshot.Ask = rec.Last;
    rec.Snapshot.Last = rec.Last;
    rec.Snapshot.Time = time;
    // Bid and ask go out as 0, so the packet's price field comes from Last unless Last is 0 too.
    if (DBCGranted() && DBCSignal)
        DBCSignal->SendQuote(rec.DBCSymbol, rec.Digits, rec.Last, 0, 0, rec.High, rec.Low, rec.LastTime);
    SetDdeText(rec.Id, CurrToGeneral(rec.Last));
    return &rec.Snapshot;
}

AnsiString TFUTManager::SetPrices(unsigned char id, TIPString* msg, TDateTime)
{
    // Overwrites Last, High and Low without the running high and low of UpdateQuote; an unknown id
    // skips its three values and gives an empty name.
    const int index = FindById(id);
    if (index < 0) {
        for (int i = 0; i < 3; ++i)
            msg->ReadCurr();
        return AnsiString();
    }
    TFUTRecord& rec = Items[index];
    rec.Last = msg->ReadCurr();
    rec.High = msg->ReadCurr();
    rec.Low = msg->ReadCurr();
    return rec.Name;
}

// ---- lists and lookups

TIPString TFUTManager::GetQuoteRows()
{
    TIPString rows;
    // Rows start with LastIndex rather than a count: -1 for an empty table, 2 for three rows.
    rows.AddInt(LastIndex);
    for (int i = 0; i <= LastIndex; ++i) {
        const TFUTRecord& rec = Items[i];
        rows.AddByte(rec.HasChart ? 1 : 0);
        rows.AddByte(rec.Id);
        rows.AddByte(rec.Last != 0 ? 1 : 0);
        rows.AddString(rec.Name);
        rows.AddString(CurrToFixed(rec.Last, rec.Digits));
        rows.AddString(CurrToFixed(rec.Last, rec.Digits));
        rows.AddString(CurrToFixed(rec.High, rec.Digits));
        rows.AddString(CurrToFixed(rec.Low, rec.Digits));
        rows.AddString(TimeText(1, rec.LastTime));
        rows.AddString(rec.Description);
        rows.AddString(rec.Exchange);
    }
    return rows;
}

// Each generated getter finds the record by name and answers the type's default (0, empty or
// false) for an unknown name; GetBid and GetAsk both answer Last.
#define FUT_FIELD(method, type, field)                                                                      \
    type TFUTManager::method(const AnsiString& name) const                                                  \
    {                                                                                                        \
        const int i = FindByName(name);                                                                      \
        return i < 0 ? type() : Items[i].field;                                                              \
    }
FUT_FIELD(GetBid, Currency, Last)
FUT_FIELD(GetAsk, Currency, Last)
FUT_FIELD(GetFileName, AnsiString, FileName)
FUT_FIELD(GetDBCSymbol, AnsiString, DBCSymbol)
FUT_FIELD(GetDescription, AnsiString, Description)
FUT_FIELD(GetExportParam1, int, ExportParam1)
FUT_FIELD(GetExportParam2, int, ExportParam2)
FUT_FIELD(GetDigits, int, Digits)
FUT_FIELD(HasChart, bool, HasChart)
FUT_FIELD(HasOptions, bool, HasOptions)
#undef FUT_FIELD

AnsiString TFUTManager::GetNameById(unsigned char id) const
{
    const int i = FindById(id);
    // An unknown id gives the text "0", not an empty name.
    return i < 0 ? AnsiString("0") : Items[i].Name;
}

AnsiString TFUTManager::GetNameByCode(const AnsiString& code) const
{
    for (int i = 0; i <= LastIndex; ++i)
        if (Items[i].FileName == code)
            return Items[i].Name;
    return AnsiString();
}

AnsiString TFUTManager::GetTradingHours(const AnsiString& name) const
{
    const int i = FindByName(name);
    if (i < 0)
        return AnsiString();
    auto* host = Host();
    return SessionHours(Items[i].Session1, Items[i].Session2, host ? host->HourOffset() : 0);
}

TIPString TFUTManager::GetSpecification(const AnsiString& name)
{
    TIPString figures;
    const int i = FindByName(name);
    if (i < 0)
        return figures;
    const TFUTRecord& rec = Items[i];
    // Fixed order for the reader: digits, last as text, high, low, change and percent against
    // PrevClose, time, DBC symbol, hours, description, last.
    figures.AddInt(rec.Digits);
    figures.AddString(CurrToFixed(rec.Last, rec.Digits));
    figures.AddCurr(rec.High);
    figures.AddCurr(rec.Low);
    figures.AddCurr(ChangeFigure(rec.Last, rec.PrevClose));
    figures.AddCurr(PercentFigure(rec.Last, rec.PrevClose));
    figures.AddDateTime(rec.LastTime);
    figures.AddString(rec.DBCSymbol);
    figures.AddString(GetTradingHours(name));
    figures.AddString(rec.Description);
    figures.AddCurr(rec.Last);
    // Read as signed, a sector byte of 255 comes out as -1.
    if (FMarket == mkINF) {
        figures.AddCurr(rec.Bid);
        figures.AddCurr(rec.Ask);
        figures.AddString(rec.Exchange);
    } else {
        figures.AddString(rec.Exchange);
        figures.AddInt(static_cast<signed char>(rec.Sector));
    }
    return figures;
}

void TFUTManager::GetBreakTimes(const AnsiString& name, TBreakTimeInf* breaks) const
{
    if (!breaks)
        return;
    AddWeekendBreaks(breaks);
    const int i = FindByName(name);
    if (i < 0)
        return;
    AddSessionBreaks(breaks, Items[i].Session1);
    AddSessionBreaks(breaks, Items[i].Session2);
    breaks->SessionsToBreaks();
}

// ---- attributes and options

void TFUTManager::ReadSessionFlags(TIPString msg)
{
    // Positional: one entry per record in table order, stopping when the message runs out; each
    // record takes two bytes, session 1 then session 2.
    for (int i = 0; i <= LastIndex && !msg.IsEmpty(); ++i) {
        Items[i].Session1.TradeAllowed = msg.ReadByte() != 0;
        Items[i].Session2.TradeAllowed = msg.ReadByte() != 0;
    }
}

void TFUTManager::ReadOptionCounts(TIPString msg)
{
    for (int i = 0; i <= LastIndex && !msg.IsEmpty(); ++i)
        Items[i].OptionCount = static_cast<int>(msg.ReadInt());
}

void TFUTManager::ReadPointValues(TIPString msg)
{
    for (int i = 0; i <= LastIndex && !msg.IsEmpty(); ++i)
        Items[i].PointValue = msg.ReadCurr();
}

void TFUTManager::ReadOptionFlags(TIPString msg)
{
    for (int i = 0; i <= LastIndex && !msg.IsEmpty(); ++i)
        Items[i].HasOptions = msg.ReadByte() != 0;
}

bool TFUTManager::CanTrade(const AnsiString& name, TDateTime now) const
{
    const int i = FindByName(name);
    if (i < 0)
        return false;
    const TFUTRecord& rec = Items[i];
    // The symbol is tradable when either session is open now and allowed; session 2 is tried
    // first.
    return (IsSessionOpen(rec.Session2, now) && rec.Session2.TradeAllowed) ||
           (IsSessionOpen(rec.Session1, now) && rec.Session1.TradeAllowed);
}

Currency TFUTManager::GetPointValue(const AnsiString& underlying, const AnsiString& option) const
{
    if (!underlying.isEmpty()) {
        for (int i = 0; i <= LastIndex; ++i)
            if (SymbolRoot(Items[i].Name) == underlying)
                return Items[i].PointValue;
        return 0;
    }
    if (option.isEmpty())
        return 0;
    // Without an underlying, the option symbol, less a leading '@', is reduced to its root and
    // matched the same way.
    const AnsiString symbol = option.startsWith('@') ? option.mid(1) : option;
    const AnsiString root = SymbolRoot(symbol);
    for (int i = 0; i <= LastIndex; ++i)
        if (SymbolRoot(Items[i].Name) == root)
            return Items[i].PointValue;
    return 0;
}

TIPString TFUTManager::GetUnderlyings() const
{
    // Only records with options count, one per distinct base and the first in table order, so
    // "CL25" and "CL26" list only CL25.
    std::vector<AnsiString> roots;
    TIPString list;
    for (int i = 0; i <= LastIndex; ++i) {
        const TFUTRecord& rec = Items[i];
        AnsiString root;
        if (!rec.HasOptions || !BaseOf(rec.Name, root))
            continue;
        if (std::find(roots.begin(), roots.end(), root) != roots.end())
            continue;
        if (static_cast<int>(roots.size()) >= MaxUnderlyings)
            break; // the option menu lists at most this many roots
        roots.push_back(root);
        // Each entry has five fields: name, base, description, option count and id.
        list.AddString(rec.Name);
        list.AddString(root);
        list.AddString(rec.Description);
        list.AddInt(rec.OptionCount);
        list.AddByte(rec.Id);
    }
    return list;
}
