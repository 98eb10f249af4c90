/*
 * Keeps up to Capacity price alarms in the fixed Items array, with LastIndex marking the last used
 * slot (-1 when the list is empty). A message 88 body rebuilds the list: SyncAlarms empties it,
 * ReadServerAlarms appends the server's records, then LoadFromFile appends the login's local
 * records and sets aside in Unlisted those beyond capacity. Adding, editing and deleting a local
 * alarm rewrites the whole file through SaveToFile, which appends Unlisted so those records
 * survive; a server alarm is deleted by sending a request instead. CheckQuote tests the local
 * alarms against each quote and marks hits through FireAlarm, leaving Fired and FiredFirst for the
 * caller.
 */
#include "trading/AlarmManager.h"

#include "connection/IPRecordBytes.h"
#include "connection/MsgCodes.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "platform/FileUtil.h"
#include "platform/Helpers.h"
#include "trading/TradingEnv.h"
#include "texts/LanManager.h"

#include <QFontMetrics>

// Stays null until a manager is created and assigned here.
TAlarmManager* AlarmManager = nullptr;

namespace {

// Indexed by TAlarmCond: acGreater is 0, so ">" sits at 0 and "<=" at 3.
constexpr const char* CondTexts[4] = {">", "<", ">=", "<="};
constexpr int KindSlots[3] = {166, 167, 168};

} // namespace

// Env starts on the default environment, so no method needs a null check on it.
TAlarmManager::TAlarmManager() : Env(&DefaultTradingEnv())
{
}

TAlarmManager::~TAlarmManager() = default;

void TAlarmManager::SetEnv(TTradingEnv* env)
{
    // A null argument puts the default environment back instead of leaving Env null.
    Env = env ? env : &DefaultTradingEnv();
}

QString TAlarmManager::FileName() const
{
    // One file per login, named from the user name passed through SafeFileNamePart.
    return Env->HomeFolder() + QStringLiteral("/alarm_") + AnsiToQt(SafeFileNamePart(Env->UserName())) +
           QStringLiteral(".dat");
}

TAlarmBuf* TAlarmManager::NextForRead(bool& dropped)
{
    // The slot after LastIndex is handed out but not claimed; the caller advances LastIndex only
    // once it has filled the slot.
    if (LastIndex + 1 >= Capacity) {
        // The dropped flag, shared across one read, keeps the log to a single line however many
        // records are lost.
        if (!dropped)
            Env->Log(QtToAnsi(SlotText(1017, "Alarms: the list holds %1 alarms, the rest is dropped").arg(Capacity)));
        dropped = true;
        return nullptr;
    }
    return &Items[LastIndex + 1];
}

void TAlarmManager::SyncAlarms(TIPString body)
{
    // Empties the list before the server's records, so local alarms loaded earlier are read again
    // from the file and not listed twice.
    LastIndex = -1;
    try {
        ReadServerAlarms(body);
    } catch (const EIPStringError&) {
        // The local alarms are listed and tested all the same.
        Env->Log(QtToAnsi(SlotText(1018, "Alarms: message 88 ends inside a record")));
    }
    // Runs even after a cut message, so the records read before the cut stay and the local alarms
    // follow them.
    LoadFromFile();
    if (OnChange)
        OnChange();
}

void TAlarmManager::ReadServerAlarms(TIPString& body)
{
    bool dropped = false;
    while (!body.IsEmpty()) {
        TAlarmBuf record;
        // Server records carry an Id and put the level before the bid flag, which the file's
        // layout reverses.
        record.Id = static_cast<int>(body.ReadInt());
        record.AlertKind = body.ReadByte();
        record.Market = body.ReadByte();
        record.Symbol = body.ReadString();
        record.Cond = body.ReadByte();
        record.Level = body.ReadCurr();
        record.UseBid = body.ReadByte() != 0;
        // A record cut inside its level or bid flag reads zeros there: an alarm the server never listed.
        if (body.ReadFailed())
            throw EIPStringError("alarm cut short");
        if (TAlarmBuf* slot = NextForRead(dropped)) {
            *slot = record;
            ++LastIndex;
        }
    }
}

bool TAlarmManager::ReadFileRecord(TIPString& body, TAlarmBuf& record)
{
    // File records have no Id and hold the bid flag before the level, which is the order
    // SaveToFile writes.
    record.AlertKind = body.ReadByte();
    record.Market = body.ReadByte();
    record.Symbol = body.ReadString();
    record.Cond = body.ReadByte();
    record.UseBid = body.ReadByte() != 0;
    record.Level = body.ReadCurr();
    // Fields past the end read as zeros: an alarm of level 0 the user never set.
    return !body.ReadFailed();
}

void TAlarmManager::LoadFromFile()
{
    // Cleared first, so each load rebuilds the set-aside records from the file alone.
    Unlisted.clear();
    UnlistedCount = 0;
    QByteArray bytes;
    if (!ReadFileWhole(FileName(), bytes) || bytes.isEmpty())
        return;
    // A zero byte ends the body; no writer makes one.
    const bool zero = bytes.contains('\0');
    TIPString body(bytes);
    int kept = 0;
    try {
        while (!body.IsEmpty()) {
            TAlarmBuf record;
            bool whole = false;
            // A record the list cannot hold goes aside as the file holds it.
            const AnsiString raw = ReadRecordBytes(body, [&](TIPString& b) { whole = ReadFileRecord(b, record); });
            if (!whole)
                throw EIPStringError("alarm cut short");
            // Counts set-aside records too, so a damaged-file report counts every whole record
            // read.
            ++kept;
            if (LastIndex + 1 < Capacity) {
                Items[++LastIndex] = record;
            } else {
                Unlisted += raw;
                ++UnlistedCount;
            }
        }
        // The alarms after a zero byte were not read.
        if (zero && body.IsEmpty())
            ReportDamagedFile(FileName(), kept);
    } catch (const EIPStringError&) {
        // A file cut short keeps the alarms that came whole.
        ReportDamagedFile(FileName(), kept);
    }
    if (UnlistedCount > 0)
        Env->Log(QtToAnsi(SlotText(1063, "Alarms: the list holds %1 alarms; %2 local alarms of the file are not watched")
                              .arg(Capacity)
                              .arg(UnlistedCount)));
}

void TAlarmManager::LoadLoginAlarms()
{
    int kept = 0;
    // Compacts the server alarms to the front in their order and leaves out every local alarm; the
    // file then supplies the local ones afresh.
    for (int i = 0; i <= LastIndex; ++i)
        if (Items[i].AlertKind != akVoice) {
            if (kept != i)
                CopyAlarm(kept, i);
            ++kept;
        }
    LastIndex = kept - 1;
    LoadFromFile();
}

void TAlarmManager::SaveToFile()
{
    TIPString body;
    for (int i = 0; i <= LastIndex; ++i) {
        const TAlarmBuf& a = Items[i];
        if (a.AlertKind != akVoice)
            continue;
        // The kind is written as 0, the value of akVoice, since only local alarms reach this loop.
        body.AddByte(0);
        body.AddByte(a.Market);
        body.AddString(a.Symbol);
        body.AddByte(a.Cond);
        body.AddByte(a.UseBid ? 1 : 0);
        body.AddCurr(a.Level);
    }
    // Records the list could not hold go after the listed ones, so the next load lists the same
    // alarms first.
    if (!Unlisted.isEmpty())
        body += TIPString(Unlisted);
    if (!body.SaveToFile(FileName()))
        Env->Log(QtToAnsi(SlotText(1019, "Alarms: %1 could not be written").arg(FileName())));
}

bool TAlarmManager::AddAlarm(unsigned char market, const AnsiString& symbol, const AnsiString& condText,
                             Currency level, bool useBid)
{
    if (IsFull())
        return false;
    TAlarmBuf& a = Items[++LastIndex];
    // Resets the slot, which may still hold a copy left by an earlier delete, so Id, Message and
    // the firing flags start at their defaults and the kind is akVoice.
    a = TAlarmBuf();
    a.Market = market;
    a.Symbol = symbol;
    a.Cond = CondFromText(condText);
    a.Level = level;
    a.UseBid = useBid;
    SaveToFile();
    return true;
}

void TAlarmManager::EditAlarm(int index, unsigned char market, const AnsiString& symbol, const AnsiString& condText,
                              Currency level, bool useBid, const AnsiString& message)
{
    if (index < 0 || index > LastIndex)
        return;
    TAlarmBuf& a = Items[index];
    a.Market = market;
    a.Symbol = symbol;
    a.Cond = CondFromText(condText);
    a.Level = level;
    a.UseBid = useBid;
    a.Message = message;
    // An edited alarm counts as newly set: it is unfired and its old firing time is gone.
    a.Triggered = false;
    a.Unseen = true;
    a.FiredAt.clear();
    SaveToFile();
}

void TAlarmManager::DeleteAlarm(int index)
{
    if (LastIndex < 0 || index < 0 || index > LastIndex)
        return;
    if (Items[index].AlertKind == akVoice) {
        // Shifts the records after the index down one slot; the old last slot keeps a stale copy
        // beyond LastIndex.
        --LastIndex;
        for (int j = index; j <= LastIndex; ++j)
            CopyAlarm(j, j + 1);
        // The room goes to the next record of the file, as the next message 88 or login would list it.
        if (UnlistedCount > 0) {
            TIPString rest(Unlisted);
            TAlarmBuf record;
            if (ReadFileRecord(rest, record))
                Items[++LastIndex] = record;
            // The rest of the set-aside bytes, after the record just taken.
            Unlisted = rest.Body().mid(rest.Position());
            --UnlistedCount;
        }
        SaveToFile();
        return;
    }
    // The server alarm stays listed; it goes only when the next message 88 rebuilds the list.
    TIPString m;
    m.AddByte(MsgDeleteAlarm);
    m.AddString(Env->UserName());
    m.AddInt(Items[index].Id);
    Env->SendToServer(m);
}

bool TAlarmManager::CheckQuote(const TQuote& quote)
{
    if (quote.Last == 0)
        return false;
    AnsiString timeText;
    Fired = false;
    FiredFirst = false;
    for (int i = 0; i <= LastIndex; ++i) {
        const TAlarmBuf& a = Items[i];
        if (a.Market != quote.Market || a.AlertKind != akVoice || a.Symbol != quote.Symbol)
            continue;
        // UseBid picks the bid side; otherwise the ask is tested.
        const Currency price = a.UseBid ? quote.Bid : quote.Ask;
        bool hit = false;
        switch (a.Cond) {
        case acGreater:
            hit = price > a.Level;
            break;
        case acLess:
            hit = price < a.Level;
            break;
        case acGreaterEqual:
            hit = price >= a.Level;
            break;
        case acLessEqual:
            hit = price <= a.Level;
            break;
        // A condition outside the four known values never fires.
        default:
            break;
        }
        if (!hit)
            continue;
        // The time text is made only when something fires: this runs for every quote item.
        if (timeText.isEmpty())
            timeText = TimeToText(1, quote.Time, Env->HourOffset());
        // Every alarm hit by one quote gets the same time text.
        FireAlarm(i, timeText);
    }
    return Fired;
}

void TAlarmManager::FireAlarm(int index, const AnsiString& timeText)
{
    TAlarmBuf& a = Items[index];
    // FiredFirst rises only for an alarm not yet triggered, so an alarm that keeps firing on later
    // quotes does not raise it again.
    if (!a.Triggered)
        FiredFirst = true;
    a.Triggered = true;
    a.Unseen = true;
    a.FiredAt = timeText;
    Fired = true;
}

TIPString TAlarmManager::GetAlarm(int index) const
{
    TIPString out;
    if (index < 0 || index > LastIndex)
        return out;
    const TAlarmBuf& a = Items[index];
    out.AddByte(a.AlertKind);
    out.AddByte(a.Market);
    out.AddString(a.Symbol);
    // The condition and level go out as text, for example ">=" for acGreaterEqual, unlike the
    // bytes held in the buffer.
    out.AddString(CondText(a.Cond));
    out.AddString(CurrToGeneral(a.Level));
    out.AddByte(a.UseBid ? 1 : 0);
    out.AddString(a.Message);
    return out;
}

TIPString TAlarmManager::GetGridRow(int index)
{
    TIPString out;
    if (index < 0 || index > LastIndex)
        return out;
    TAlarmBuf& a = Items[index];
    out.AddByte(a.Triggered ? 1 : 0);
    out.AddString(KindText(a.AlertKind));
    out.AddString(a.Symbol);
    // The rule cell reads, for example, "Bid >= " followed by the level text.
    out.AddString(AnsiString(a.UseBid ? "Bid" : "Ask") + ' ' + CondText(a.Cond) + ' ' + CurrToGeneral(a.Level));
    out.AddString(a.FiredAt);
    // Producing a row counts as showing it, so Unseen is cleared here.
    a.Unseen = false;
    return out;
}

unsigned char TAlarmManager::CondFromText(const AnsiString& text)
{
    // For example, ">=" returns 2; any text not in the table falls back to acGreater.
    for (unsigned char c = 0; c < 4; ++c)
        if (text == CondTexts[c])
            return c;
    return acGreater;
}

AnsiString TAlarmManager::CondText(unsigned char cond)
{
    // A value of 4 or more gives an empty text.
    return cond < 4 ? AnsiString(CondTexts[cond]) : AnsiString();
}

AnsiString TAlarmManager::KindText(unsigned char kind) const
{
    // Each kind below 3 takes its caption from a text slot of the environment; any other kind
    // gives an empty text.
    return kind < 3 ? Env->Text(KindSlots[kind]) : AnsiString();
}

void TAlarmManager::CopyAlarm(int target, int source)
{
    Items[target] = Items[source];
}

void TAlarmManager::MeasureColumns(const QFont& font, int* widths) const
{
    // All three columns get the width of one fixed sample text in the given font.
    const int w = QFontMetrics(font).horizontalAdvance(QString::fromUtf8("Пред. БалансXx"));
    widths[0] = widths[1] = widths[2] = w;
}

void TAlarmManager::MeasureRowHeight(const QFont& font, int& height) const
{
    // The row height is the font's height plus 3 pixels.
    height = QFontMetrics(font).height() + 3;
}
