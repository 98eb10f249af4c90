// The traders' chat store: the rings, the login list, the histories and single messages of 104 to 110,
// the private-view mark, the chat log and the sounds.
#include "newschat/TraderChatManager.h"

#include "newschat/ChatHostDouble.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/Sound.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

using TMsg = TTraderChatManager::TMsg;

// One room or private record as a test supplies it; an empty To (or From) marks a room record, and
// "me" matches the store's Nick set in SetUp.
struct TRecord
{
    int Id;
    const char* From;
    const char* To;
    const char* Text;
};

// Builds a history body: a count, then for each record its id, a fixed time, From, To, the colour
// "Navy", an empty string and the text. The count is records.size() unless announced is zero or
// more, so a test can claim more records than it sends. Callers list records newest first.
TIPString History(const std::vector<TRecord>& records, qint64 announced = -1)
{
    TIPString m;
    m.AddInt(announced < 0 ? static_cast<qint64>(records.size()) : announced);
    for (const TRecord& r : records) {
        m.AddInt(r.Id);
        m.AddDateTime(EncodeDateTime(2026, 3, 2, 10, 0, 0));
        m.AddString(r.From);
        m.AddString(r.To);
        m.AddString("Navy");
        m.AddString("");
        m.AddString(r.Text);
    }
    return m;
}

// Builds a single-message body: type byte, confirmation, id, time, From, To, the colour "Black",
// an empty string and the text.
TIPString Message108(unsigned char type, int confirmation, int id, const char* from, const char* to,
                     const char* text = "hi")
{
    TIPString m;
    m.AddByte(type);
    m.AddInt(confirmation);
    m.AddInt(id);
    m.AddDateTime(EncodeDateTime(2026, 3, 2, 11, 0, 0));
    m.AddString(from);
    m.AddString(to);
    m.AddString("Black");
    m.AddString("");
    m.AddString(text);
    return m;
}

// A text line carries no confirmation, id, From or To, only type, time, colour, an empty string
// and text; the store gives it TextLineId itself.
TIPString TextLine(const char* text)
{
    TIPString m;
    m.AddByte(cmtTextLine);
    m.AddDateTime(EncodeDateTime(2026, 3, 2, 11, 0, 0));
    m.AddString("Gray");
    m.AddString("");
    m.AddString(text);
    return m;
}

// Builds a login list: a count, then nick, id and a byte of id % 2, so odd ids give a nonzero
// PrivateAllowed byte, e.g. id 5 gives 1.
TIPString Logins(const std::vector<std::pair<const char*, int>>& nicks, qint64 announced = -1)
{
    TIPString m;
    m.AddInt(announced < 0 ? static_cast<qint64>(nicks.size()) : announced);
    for (const auto& [nick, id] : nicks) {
        m.AddString(nick);
        m.AddInt(id);
        m.AddByte(id % 2);
    }
    return m;
}

class TraderChatStore : public ::testing::Test
{
protected:
    // Playback is off and the request record is reset so tests count sound requests without audio;
    // Log lines go to Host.Log, where tests count them.
    void SetUp() override
    {
        SetSoundPlayback(false);
        ResetSoundRequests();
        Chat.Nick = "me";
        Chat.Log = [this](const AnsiString& line) { Host.Log.append(line); };
    }
    // Only the part after the last '/' is compared, e.g. "StringCome.wav".
    QString LastSound() const { return LastSoundRequest().section('/', -1); }

    // Members are built in declaration order, so the home folder exists before Host takes its path
    // and Host exists before Chat takes its address.
    TTempHome Home;
    TChatHostDouble Host {Home.Path()};
    TTraderChatManager Chat {&Host};
};

// Three records with ids 3, 2, 1 arrive newest first; the first goes to slot count - 1 = 2 and
// RoomLast points there.
TEST_F(TraderChatStore, RoomHistoryPutsTheNewestRecordInTheHighestSlot)
{
    Chat.OnRoomHistory(History({{3, "a", "", "A"}, {2, "b", "", "B"}, {1, "c", "", "C"}}));
    EXPECT_EQ(Chat.RoomLast, 2);
    EXPECT_EQ(Chat.Room[2].Text, "A");
    EXPECT_EQ(Chat.Room[1].Text, "B");
    EXPECT_EQ(Chat.Room[0].Text, "C");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Chat.Room[static_cast<size_t>(i)].Type, cmtRoom);
    EXPECT_TRUE(Chat.HistoryLoaded);
}

// The type comes from the sides: From "Admin" gives cmtFromAdmin, To "Admin" gives cmtToAdmin, any
// other pair gives cmtPrivate.
TEST_F(TraderChatStore, PrivateHistoryTypesFollowTheAdminSide)
{
    Chat.OnPrivateHistory(History({{3, "Admin", "me", "x"}, {2, "me", "Admin", "y"}, {1, "bob", "me", "z"}}));
    EXPECT_EQ(Chat.Priv[2].Type, cmtFromAdmin);
    EXPECT_EQ(Chat.Priv[1].Type, cmtToAdmin);
    EXPECT_EQ(Chat.Priv[0].Type, cmtPrivate);
}

TEST_F(TraderChatStore, CountsBeyondTheBodyOrTheRingKeepWhatArrived)
{
    // More records announced than sent: the ring holds what came, and says so in the log.
    Chat.OnRoomHistory(History({{2, "a", "", "A"}, {1, "b", "", "B"}}, 5));
    // Five announced, two sent: only two slots fill, so RoomLast is 1.
    EXPECT_EQ(Chat.RoomLast, 1);
    EXPECT_EQ(Chat.Room[1].Text, "A");
    ASSERT_EQ(Host.Log.size(), 1);
    // More than the ring holds: the newest 40 stay, the oldest are dropped.
    std::vector<TRecord> many;
    for (int i = 45; i >= 1; --i)
        many.push_back({i, "a", "", "t"});
    Chat.OnRoomHistory(History(many));
    // 45 records against 40 slots: ids 45 down to 6 stay, 45 - 40 + 1 = 6 landing in slot 0, and
    // the overflow adds a second log line.
    EXPECT_EQ(Chat.RoomLast, 39);
    EXPECT_EQ(Chat.Room[39].Id, 45);
    EXPECT_EQ(Chat.Room[0].Id, 6);
    EXPECT_EQ(Host.Log.size(), 2);
    // A login list longer than its body.
    Chat.OnLoginList(Logins({{"x", 1}}, 600));
    // The login count of 600 claims more than the body's single entry; only that entry is stored.
    EXPECT_EQ(Chat.LoginLast, 0);
}

TEST_F(TraderChatStore, ShorterHistoryReplacesTheRingWithoutStaleSlots)
{
    std::vector<TRecord> full;
    for (int i = 40; i >= 1; --i)
        full.push_back({i, "a", "", "old"});
    Chat.OnRoomHistory(History(full));
    Chat.OnRoomHistory(History({{100, "a", "", "new"}}));
    // Only slot 0 counts after the shorter history, though the other 39 slots held old records.
    EXPECT_EQ(TTraderChatManager::RingOrder(Chat.Room.data(), 40, Chat.RoomLast), std::vector<int>{0});
}

TEST_F(TraderChatStore, TheFortyFirstRoomMessageWrapsTheRing)
{
    for (int i = 1; i <= 41; ++i)
        EXPECT_FALSE(Chat.OnNewMessage(Message108(cmtRoom, 0, i, "a", "")));
    EXPECT_EQ(Chat.RoomLast, 0);
    EXPECT_EQ(Chat.Room[0].Id, 41);
    const std::vector<int> order = TTraderChatManager::RingOrder(Chat.Room.data(), 40, Chat.RoomLast);
    ASSERT_EQ(order.size(), 40u);
    // The ring's oldest entry is slot 1 after the wrap and the newest is slot 0.
    EXPECT_EQ(order.front(), 1);
    EXPECT_EQ(order.back(), 0);
}

TEST_F(TraderChatStore, RepeatedIdsAreDroppedSilently)
{
    Chat.OnNewMessage(Message108(cmtRoom, 0, 7, "a", ""));
    const int sounds = SoundRequestCount();
    // Same id 7 with other text: RoomLast stays and no sound is requested.
    Chat.OnNewMessage(Message108(cmtRoom, 0, 7, "a", "", "again"));
    EXPECT_EQ(Chat.RoomLast, 0);
    EXPECT_EQ(SoundRequestCount(), sounds);
    // While a slot is empty, id 0 matches it.
    Chat.OnNewMessage(Message108(cmtRoom, 0, 0, "a", ""));
    EXPECT_EQ(Chat.RoomLast, 0);
}

TEST_F(TraderChatStore, RingsAndResultFollowTheType)
{
    // Only the private type returns true here; it goes to Priv, not Room.
    EXPECT_TRUE(Chat.OnNewMessage(Message108(cmtPrivate, 0, 1, "bob", "me")));
    EXPECT_EQ(Chat.PrivLast, 0);
    // An automatic notice arriving as 108 goes to the room.
    EXPECT_FALSE(Chat.OnNewMessage(Message108(cmtAutoGenerated, 0, 2, "", "")));
    EXPECT_EQ(Chat.RoomLast, 0);
    EXPECT_EQ(Chat.Room[0].Type, cmtAutoGenerated);
}

TEST_F(TraderChatStore, TextLinesClearTheSlotTheyTake)
{
    // The slot held a message to the user; the text line is not one.
    Chat.OnNewMessage(Message108(cmtRoom, 0, 5, "bob", "me"));
    // Fills slots 1 to 39, so the next entry wraps onto slot 0, which holds message 5.
    for (int i = 0; i < 39; ++i)
        Chat.OnNewMessage(Message108(cmtRoom, 0, 100 + i, "bob", ""));
    EXPECT_EQ(LastSound(), "StringCome.wav");
    Chat.OnNewMessage(TextLine("notice"));
    EXPECT_EQ(Chat.RoomLast, 0);
    EXPECT_EQ(Chat.Room[0].Type, cmtTextLine);
    EXPECT_TRUE(Chat.Room[0].From.isEmpty());
    EXPECT_TRUE(Chat.Room[0].To.isEmpty());
    EXPECT_EQ(Chat.Room[0].Id, TTraderChatManager::TextLineId);
    // The text line asks for the same sound as an ordinary room message.
    EXPECT_EQ(LastSound(), "StringCome.wav");
    // Message 5 is gone from the ring: it is no repeat any more.
    Chat.OnNewMessage(Message108(cmtRoom, 0, 5, "bob", "me"));
    EXPECT_EQ(Chat.RoomLast, 1);
    // Addressed to "me", the message asks for MessageCome.wav rather than StringCome.wav.
    EXPECT_EQ(LastSound(), "MessageCome.wav");
}

TEST_F(TraderChatStore, ConfirmationAndSupportEntriesLieAboveTheMark)
{
    // LastPrivID is the private-view mark; the confirmed own message takes mark + 1 = 8 as its id
    // and PendingText as its text.
    Chat.LastPrivID = 7;
    Chat.PendingColor = "Red";
    Chat.PendingText = "help";
    TIPString confirmed;
    confirmed.AddInt(4242);
    confirmed.AddDateTime(EncodeDateTime(2026, 3, 2, 12, 0, 0));
    Chat.OnOwnMessageConfirmed(confirmed);
    EXPECT_EQ(Chat.ConfirmedId, 4242);
    EXPECT_EQ(Chat.Priv[0].Id, 8);
    EXPECT_EQ(Chat.Priv[0].Type, cmtToAdmin);
    EXPECT_EQ(Chat.Priv[0].Text, "help");
    TIPString admin;
    admin.AddByte(cmtFromAdmin);
    admin.AddDateTime(EncodeDateTime(2026, 3, 2, 12, 1, 0));
    admin.AddString("Blue");
    admin.AddString("");
    admin.AddString("answer");
    // The admin entry also takes id 8 and clears ConfirmedId to 0.
    Chat.OnAdminMessage(admin);
    EXPECT_EQ(Chat.ConfirmedId, 0);
    EXPECT_EQ(Chat.Priv[1].Id, 8);
    EXPECT_EQ(LastSound(), "MessageCome.wav");
    // Clearing moves the mark to the highest private id, 8, and stores it under
    // TraderChat/LastPrivID in KL_setup.ini.
    Chat.ClearPrivate();
    EXPECT_EQ(Chat.LastPrivID, 8);
    EXPECT_EQ(TIniFile(Home.File("KL_setup.ini")).ReadInteger("TraderChat", "LastPrivID", 0), 8);
    // The chat log holds both entries, in order, under the user's login.
    TIPString log;
    // Each log record holds login, type byte, time, colour and text, in the layout LogRecord
    // builds below.
    ASSERT_TRUE(log.LoadFromFile(Home.File("ChatLog.dat")));
    for (const char* text : {"help", "answer"}) {
        EXPECT_EQ(log.ReadString(), "demo");
        log.ReadByte();
        log.ReadDateTime();
        log.ReadString();
        EXPECT_EQ(log.ReadString(), text);
    }
    EXPECT_TRUE(log.IsEmpty());
    // A new store reads the mark back.
    TTraderChatManager again(&Host);
    EXPECT_EQ(again.LastPrivID, 8);
}

TEST_F(TraderChatStore, ClearingAnEmptyPrivateRingChangesNothing)
{
    // An empty ring has no id to raise the mark to, so the mark stays 3 and no ini file is
    // written.
    Chat.LastPrivID = 3;
    Chat.ClearPrivate();
    EXPECT_EQ(Chat.LastPrivID, 3);
    EXPECT_FALSE(QFile::exists(Home.File("KL_setup.ini")));
}

TEST_F(TraderChatStore, LoginsSortByteByByte)
{
    // Byte order puts upper case before lower case ('B' < 'Z' < 'a'), and a prefix before its
    // extensions ("al" before "alex").
    Chat.OnLoginList(Logins({{"bob", 1}, {"Zed", 2}, {"al", 3}, {"alex", 4}, {"Bob", 5}}));
    ASSERT_EQ(Chat.LoginLast, 4);
    const char* expected[] = {"Bob", "Zed", "al", "alex", "bob"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Chat.Logins[static_cast<size_t>(i)].Nick, expected[i]);
    // Whole entries move.
    EXPECT_EQ(Chat.Logins[0].Id, 5);
    // Bob has id 5, so his byte is 5 % 2 = 1.
    EXPECT_TRUE(Chat.Logins[0].PrivateAllowed);
}

TEST_F(TraderChatStore, ResetEmptiesTheRingsOnly)
{
    Chat.OnLoginList(Logins({{"x", 1}}));
    Chat.OnRoomHistory(History({{1, "a", "", "A"}}));
    Chat.OnPrivateHistory(History({{1, "a", "me", "A"}}));
    // Reset empties both rings, zeroes slot ids and clears HistoryLoaded, but keeps the login list
    // and Nick.
    Chat.Reset();
    EXPECT_EQ(Chat.RoomLast, -1);
    EXPECT_EQ(Chat.PrivLast, -1);
    EXPECT_EQ(Chat.Room[0].Id, 0);
    EXPECT_FALSE(Chat.HistoryLoaded);
    EXPECT_EQ(Chat.LoginLast, 0);
    EXPECT_EQ(Chat.Nick, "me");
}

TEST_F(TraderChatStore, SoundsFollowTheirSwitches)
{
    struct TCase
    {
        unsigned char Type;
        bool Admin, Private, Room;
        bool Sounds;
    } cases[] = {
        {cmtRoom, false, false, true, true},    {cmtRoom, true, true, false, false},
        {cmtPrivate, false, true, false, true}, {cmtPrivate, true, false, true, false},
        {cmtFromAdmin, true, false, false, true}, {cmtAutoGenerated, true, false, false, true},
        {cmtAdminOther, false, true, true, false}, {cmtToAdmin, true, true, true, false},
        {cmtTextLine, false, false, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Type));
        Host.AdminYell = c.Admin;
        Host.PrivateYell = c.Private;
        Host.RoomYell = c.Room;
        const int before = SoundRequestCount();
        Chat.PlaySound(c.Type, "StringCome.wav");
        EXPECT_EQ(SoundRequestCount() - before, c.Sounds ? 1 : 0);
    }
}

} // namespace

namespace {

// One chat-log record as the file stores it: login "demo", type byte, time, colour, text; unlike
// the admin-message body, it has no empty string before the text.
AnsiString LogRecord(const AnsiString& text)
{
    TIPString r;
    r.AddString("demo");
    r.AddByte(cmtFromAdmin);
    r.AddDateTime(EncodeDateTime(2026, 3, 2, 9, 0, 0));
    r.AddString("Blue");
    r.AddString(text);
    return r.Body();
}

} // namespace

// The first support line of a run cuts a torn tail off the log, and nothing else: records behind a damaged
// one, left by a zero byte or by an older terminal that appended behind a torn record, stay on disk.
TEST_F(TraderChatStore, TheFirstSupportLineCutsOnlyATornTail)
{
    // zeroInB puts a zero byte second-from-last in b, inside the record. Kept is what must
    // survive: a torn or zero tail is cut back to the last whole record, while a damaged record in
    // the middle stays together with everything behind it.
    const AnsiString a = LogRecord("first"), b = LogRecord("second"), c = LogRecord("third");
    AnsiString zeroInB = b;
    zeroInB[zeroInB.size() - 2] = '\0';
    const struct
    {
        const char* Name;
        QByteArray Before;
        QByteArray Kept;
    } cases[] = {
        {"whole", a + b + c, a + b + c},
        {"torn tail", a + b + c.left(c.size() - 3), a + b},
        {"zero byte in a middle record", a + zeroInB + c, a + zeroInB + c},
        {"a zero byte as the tail", a + b + c + '\0', a + b + c},
        {"records behind a torn one", a + b.left(b.size() / 2) + c, a + b.left(b.size() / 2) + c},
        {"records behind a torn one and a torn tail", a + b.left(9) + c + a.left(7), a + b.left(9) + c},
    };
    // Each case writes the log, opens a fresh store on it and sends two admin messages. The second
    // shows that appending after the cut does not cut again.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ASSERT_TRUE(WriteFileWhole(Chat.ChatLogPath(), k.Before));
        TTraderChatManager chat(&Host);
        TIPString admin;
        admin.AddByte(cmtFromAdmin);
        admin.AddDateTime(EncodeDateTime(2026, 3, 2, 12, 1, 0));
        admin.AddString("Blue");
        admin.AddString("");
        admin.AddString("answer");
        chat.OnAdminMessage(admin);
        chat.OnAdminMessage(admin);
        QByteArray after;
        ASSERT_TRUE(ReadFileWhole(Chat.ChatLogPath(), after));
        // added holds only what follows the kept bytes; it must parse as exactly two "answer"
        // records of full size, so nothing of the torn tail lies between.
        const QByteArray added = after.mid(k.Kept.size());
        EXPECT_EQ(after.left(k.Kept.size()), k.Kept);
        // Both new records read back whole after what was kept.
        std::vector<AnsiString> texts;
        ScanChatLog(added, [&texts](const TChatLogEntry& e) { texts.push_back(e.Text); });
        EXPECT_EQ(texts, (std::vector<AnsiString> {"answer", "answer"}));
        EXPECT_EQ(added.size(), 2 * (LogRecord("answer").size()));
    }
}
