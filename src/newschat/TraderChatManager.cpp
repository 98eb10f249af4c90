#include "newschat/TraderChatManager.h"

#include "newschat/TraderChatHost.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/Sound.h"
#include "texts/LanManager.h"
#include "platform/Codepage.h"

#include <algorithm>
#include <cstring>
#include <limits>

TTraderChatManager* TraderChatManager = nullptr;

namespace {

// The id of a support entry: just above the private-view mark. A mark at the top of the range (a damaged
// settings file, or a server id) has nothing above it: the entry takes the mark itself.
int AboveMark(int mark)
{
    return mark < std::numeric_limits<int>::max() ? mark + 1 : mark;
}

} // namespace

TTraderChatManager::TTraderChatManager(TTraderChatHost* host)
    : FHost(host)
{
    Reset();
    if (FHost)
        LastPrivID = TIniFile(FHost->HomePath() + "/KL_setup.ini").ReadInteger("TraderChat", "LastPrivID", 0);
}

TTraderChatManager::~TTraderChatManager() = default;

void TTraderChatManager::LogLine(const AnsiString& text) const
{
    if (Log)
        Log(text);
}

QString TTraderChatManager::ChatLogPath() const
{
    return (FHost ? FHost->HomePath() : QString()) + "/ChatLog.dat";
}

void TTraderChatManager::Reset()
{
    // Unmade rings are empty already.
    if (Room.IsMade())
        for (TMsg& m : Room)
            m.Id = 0;
    if (Priv.IsMade())
        for (TMsg& m : Priv)
            m.Id = 0;
    RoomLast = -1;
    PrivLast = -1;
    HistoryLoaded = false;
}

void TTraderChatManager::ForgetAccount()
{
    Reset();
    TraderId = 0;
    Nick.clear();
    WebPassword.clear();
    ConfirmedId = 0;
    LoginLast = -1;
    PendingColor.clear();
    PendingText.clear();
    MissedMessages = false;
}

void TTraderChatManager::Advance(int& last, int capacity)
{
    last = last >= capacity - 1 ? 0 : last + 1;
}

std::vector<int> TTraderChatManager::RingOrder(const TMsg* ring, int capacity, int last)
{
    std::vector<int> order;
    if (last < 0 || last >= capacity)
        return order;
    order.reserve(static_cast<size_t>(capacity));
    if (last < capacity - 1 && ring[last + 1].Id != 0)
        for (int i = last + 1; i < capacity; ++i)
            order.push_back(i);
    for (int i = 0; i <= last; ++i)
        order.push_back(i);
    return order;
}

void TTraderChatManager::OnLoginInfo(TIPString message)
{
    TraderId = static_cast<int>(message.ReadInt());
    Nick = message.ReadString();
    WebPassword = message.ReadString();
}

void TTraderChatManager::OnLoginList(TIPString message)
{
    const qint64 announced = message.ReadInt();
    int read = 0;
    try {
        while (read < announced && read < LoginCapacity && !message.IsEmpty()) {
            TLogin login;
            login.Nick = message.ReadString();
            login.Id = static_cast<int>(message.ReadInt());
            login.PrivateAllowed = message.ReadByte() != 0;
            Logins[static_cast<size_t>(read++)] = login;
        }
    } catch (const EIPStringError&) {
        // A cut record ends the list: the records before it stay.
    }
    // The list holds what arrived: a count beyond the body or the table would show stale or empty rows.
    LoginLast = read - 1;
    if (read != announced)
        LogLine(QtToAnsi(SlotText(1026, "Traders' chat: logins announced %1, kept %2").arg(announced).arg(read)));
    SortLogins();
}

void TTraderChatManager::SortLogins()
{
    // Byte order of the nicks, case-sensitive; a stable sort keeps equal nicks in arrival order, as the
    // exchange of neighbours does.
    std::stable_sort(Logins.begin(), Logins.begin() + (LoginLast + 1), [](const TLogin& a, const TLogin& b) {
        const int n = static_cast<int>(std::min(a.Nick.size(), b.Nick.size()));
        const int c = n ? std::memcmp(a.Nick.constData(), b.Nick.constData(), static_cast<size_t>(n)) : 0;
        return c != 0 ? c < 0 : a.Nick.size() < b.Nick.size();
    });
}

void TTraderChatManager::ReadHistory(TIPString& message, TMsg* ring, int capacity, int& last, bool priv)
{
    const qint64 announced = message.ReadInt();
    // Newest first: the first record read is the newest and takes the highest slot.
    std::vector<TMsg> records;
    try {
        while (static_cast<qint64>(records.size()) < announced && static_cast<int>(records.size()) < capacity &&
               !message.IsEmpty()) {
            TMsg m;
            m.Id = static_cast<int>(message.ReadInt());
            m.Time = message.ReadDateTime();
            m.From = message.ReadString();
            m.To = message.ReadString();
            m.Color = message.ReadString();
            m.Style = message.ReadString();
            m.Text = message.ReadString();
            if (!priv)
                m.Type = cmtRoom;
            else if (m.From == "Admin")
                m.Type = cmtFromAdmin;
            else if (m.To == "Admin")
                m.Type = cmtToAdmin;
            else
                m.Type = cmtPrivate;
            records.push_back(std::move(m));
        }
    } catch (const EIPStringError&) {
        // A cut record ends the history: the records before it stay.
    }
    const int n = static_cast<int>(records.size());
    if (n != announced)
        LogLine(QtToAnsi((priv ? SlotText(1028, "Traders' chat: private history announced %1, kept %2")
                               : SlotText(1027, "Traders' chat: room history announced %1, kept %2"))
                              .arg(announced)
                              .arg(n)));
    for (int i = 0; i < n; ++i)
        ring[n - 1 - i] = std::move(records[static_cast<size_t>(i)]);
    // A history replaces the ring: slots above it must not read as the older half of a wrapped ring.
    for (int i = n; i < capacity; ++i)
        ring[i].Id = 0;
    last = n - 1;
    HistoryLoaded = true;
}

void TTraderChatManager::OnRoomHistory(TIPString message)
{
    ReadHistory(message, Room.data(), RoomCapacity, RoomLast, false);
}

void TTraderChatManager::OnPrivateHistory(TIPString message)
{
    ReadHistory(message, Priv.data(), PrivCapacity, PrivLast, true);
}

bool TTraderChatManager::OnNewMessage(TIPString message)
{
    const unsigned char type = message.ReadByte();
    const bool priv = type == cmtPrivate;
    TMsg* ring = priv ? Priv.data() : Room.data();
    const int capacity = priv ? PrivCapacity : RoomCapacity;
    int& last = priv ? PrivLast : RoomLast;
    if (type == cmtTextLine) {
        TMsg m;
        m.Id = TextLineId;
        m.Type = cmtTextLine;
        m.Time = message.ReadDateTime();
        m.Color = message.ReadString();
        m.Style = message.ReadString();
        m.Text = message.ReadString();
        // A text line has no id, sender or recipient: what the slot held before must not stay behind.
        Advance(last, capacity);
        ring[last] = std::move(m);
    } else {
        ConfirmedId = static_cast<int>(message.ReadInt());
        const int id = static_cast<int>(message.ReadInt());
        for (int i = 0; i < capacity; ++i)
            if (ring[i].Id == id)
                return priv;
        TMsg m;
        m.Id = id;
        m.Type = type;
        m.Time = message.ReadDateTime();
        m.From = message.ReadString();
        m.To = message.ReadString();
        m.Color = message.ReadString();
        m.Style = message.ReadString();
        m.Text = message.ReadString();
        Advance(last, capacity);
        ring[last] = std::move(m);
    }
    const TMsg& newest = ring[last];
    PlaySound(type, !newest.To.isEmpty() && newest.To == Nick ? "MessageCome.wav" : "StringCome.wav");
    return priv;
}

void TTraderChatManager::OnOwnMessageConfirmed(TIPString message)
{
    ConfirmedId = static_cast<int>(message.ReadInt());
    const TDateTime time = message.ReadDateTime();
    Advance(PrivLast, PrivCapacity);
    TMsg& m = Priv[static_cast<size_t>(PrivLast)];
    m.Id = AboveMark(LastPrivID);
    m.Type = cmtToAdmin;
    m.Time = time;
    m.From.clear();
    m.To.clear();
    m.Color = PendingColor;
    m.Style.clear();
    m.Text = PendingText;
    AppendChatLog(PrivLast);
}

void TTraderChatManager::OnAdminMessage(TIPString message)
{
    TMsg m;
    m.Id = AboveMark(LastPrivID);
    m.Type = message.ReadByte();
    m.Time = message.ReadDateTime();
    m.Color = message.ReadString();
    m.Style = message.ReadString();
    m.Text = message.ReadString();
    Advance(PrivLast, PrivCapacity);
    ConfirmedId = 0;
    Priv[static_cast<size_t>(PrivLast)] = std::move(m);
    PlaySound(Priv[static_cast<size_t>(PrivLast)].Type, "MessageCome.wav");
    AppendChatLog(PrivLast);
}

void TTraderChatManager::ClearPrivate()
{
    if (PrivLast < 0)
        return;
    LastPrivID = Priv[static_cast<size_t>(PrivLast)].Id;
    if (FHost)
        TIniFile(FHost->HomePath() + "/KL_setup.ini").WriteInteger("TraderChat", "LastPrivID", LastPrivID);
}

void TTraderChatManager::KeepWholeChatLog()
{
    QByteArray bytes;
    if (!ReadFileWhole(ChatLogPath(), bytes) || bytes.isEmpty())
        return;
    const TChatLogScan scan = ScanChatLog(bytes, nullptr);
    if (scan.Damaged)
        ReportDamagedFile(ChatLogPath(), scan.Records, scan.DamageEnd);
    // Only a torn tail goes: whole records behind damaged bytes stay where they are.
    if (scan.KeepEnd < bytes.size())
        WriteFileWhole(ChatLogPath(), bytes.left(scan.KeepEnd));
}

void TTraderChatManager::AppendChatLog(int index)
{
    if (index < 0 || index >= PrivCapacity || !FHost)
        return;
    if (!FChatLogChecked) {
        FChatLogChecked = true;
        KeepWholeChatLog();
    }
    const TMsg& m = Priv[static_cast<size_t>(index)];
    TIPString record;
    record.AddString(FHost->UserName());
    record.AddByte(m.Type);
    record.AddDateTime(m.Time);
    record.AddString(m.Color);
    record.AddString(m.Text);
    // Appended in place: a flood of support messages must not rewrite a long-time user's log each time.
    AppendToFile(ChatLogPath(), record.AsString());
}

void TTraderChatManager::PlaySound(unsigned char type, const AnsiString& fileName)
{
    if (!FHost)
        return;
    const bool sounds = ((type == cmtFromAdmin || type == cmtAutoGenerated || type == cmtAdminOther) &&
                         FHost->AdminChatYell()) ||
                        (type == cmtPrivate && FHost->PrivateChatYell()) ||
                        ((type == cmtRoom || type == cmtTextLine) && FHost->RoomChatYell());
    if (sounds)
        PlaySoundFile(FHost->HomePath() + "/" + QString::fromLatin1(fileName));
}
