#include "TradingTestEnv.h"

#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "trading/AlarmManager.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const TDateTime T1 = EncodeDateTime(2026, 12, 1, 10, 0, 0);
const TDateTime T2 = EncodeDateTime(2026, 12, 1, 10, 5, 30);

TQuote Snapshot(unsigned char market, const AnsiString& symbol, Currency bid, Currency ask, TDateTime time = T1)
{
    TQuote q;
    q.Market = market;
    q.Symbol = symbol;
    q.Bid = bid;
    q.Ask = ask;
    q.Last = bid;
    q.Time = time;
    return q;
}

// One server record of message 88.
void AddServerRecord(TIPString& body, int id, unsigned char kind, const AnsiString& symbol, unsigned char cond,
                     Currency level, bool bid)
{
    body.AddInt(id);
    body.AddByte(kind);
    body.AddByte(1);
    body.AddString(symbol);
    body.AddByte(cond);
    body.AddCurr(level);
    body.AddByte(bid ? 1 : 0);
}

class AlarmManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Env.Home = Home.Path();
        Store.SetEnv(&Env);
    }
    QByteArray FileBytes() const
    {
        QByteArray bytes;
        ReadFileWhole(Store.FileName(), bytes);
        return bytes;
    }
    // A store of the same login, as the next start of the terminal reads the file.
    int LocalAlarmsInFile()
    {
        TAlarmManager fresh;
        fresh.SetEnv(&Env);
        fresh.LoadFromFile();
        return fresh.LastIndex + 1;
    }

    TTempHome Home;
    TTradingTestEnv Env;
    TAlarmManager Store;
};

TEST_F(AlarmManagerTest, ConditionTableAtAboveAndBelowTheLevel)
{
    struct TCase
    {
        const char* Name;
        const char* Cond;
        bool UseBid;
        unsigned char Market;
        const char* Symbol;
        Currency Bid, Ask;
        bool Fires;
    } cases[] = {
        {"> above", ">", true, 1, "EURUSD", C(1.2001), C(1.2003), true},
        {"> at", ">", true, 1, "EURUSD", C(1.2000), C(1.2003), false},
        {"> below", ">", true, 1, "EURUSD", C(1.1999), C(1.2003), false},
        {">= at", ">=", true, 1, "EURUSD", C(1.2000), C(1.2003), true},
        {">= below", ">=", true, 1, "EURUSD", C(1.1999), C(1.2003), false},
        {"< below", "<", true, 1, "EURUSD", C(1.1999), C(1.2003), true},
        {"< at", "<", true, 1, "EURUSD", C(1.2000), C(1.2003), false},
        {"< above", "<", true, 1, "EURUSD", C(1.2001), C(1.2003), false},
        {"<= at", "<=", true, 1, "EURUSD", C(1.2000), C(1.2003), true},
        {"<= above", "<=", true, 1, "EURUSD", C(1.2001), C(1.1000), false},
        {"ask alarm compares the ask, not the bid", ">", false, 1, "EURUSD", C(1.2100), C(1.2000), false},
        {"ask alarm above", ">", false, 1, "EURUSD", C(1.1900), C(1.2001), true},
        {"another market", ">", true, 0, "EURUSD", C(1.3000), C(1.3000), false},
        {"other case", ">", true, 1, "eurusd", C(1.3000), C(1.3000), false},
        {"other symbol", ">", true, 1, "EURUSD1", C(1.3000), C(1.3000), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAlarmManager store;
        store.SetEnv(&Env);
        ASSERT_TRUE(store.AddAlarm(1, "EURUSD", c.Cond, C(1.2000), c.UseBid));
        EXPECT_EQ(store.CheckQuote(Snapshot(c.Market, c.Symbol, c.Bid, c.Ask)), c.Fires);
        EXPECT_EQ(store.Items[0].Triggered, c.Fires);
        EXPECT_EQ(store.Items[0].FiredAt, c.Fires ? AnsiString("10:00:00") : AnsiString());
    }
}

TEST_F(AlarmManagerTest, SnapshotsThatTestNothing)
{
    ASSERT_TRUE(Store.AddAlarm(1, "EURUSD", ">", C(1.2000), true));
    TQuote noPrice = Snapshot(1, "EURUSD", C(1.3000), C(1.3000));
    noPrice.Last = 0;
    EXPECT_FALSE(Store.CheckQuote(noPrice)) << "no last price yet";
    // A server alarm is the server's to test; a condition outside the table never fires.
    TIPString body;
    AddServerRecord(body, 7, akEmail, "EURUSD", acGreater, C(1.0), true);
    AddServerRecord(body, 8, akVoice, "EURUSD", 9, C(1.0), true);
    TAlarmManager other;
    other.SetEnv(&Env);
    other.ReadServerAlarms(body);
    ASSERT_EQ(other.LastIndex, 1);
    EXPECT_FALSE(other.CheckQuote(Snapshot(1, "EURUSD", C(1.3000), C(1.3000))));
    EXPECT_EQ(other.GetGridRow(1).Body(), [] {
        TIPString row;
        row.AddByte(0);
        row.AddString("Voice");
        row.AddString("EURUSD");
        row.AddString("Bid  1");
        row.AddString("");
        return row.Body();
    }()) << "an unknown condition shows an empty condition text";
}

TEST_F(AlarmManagerTest, AnAlarmKeepsFiringWithTheLatestTime)
{
    ASSERT_TRUE(Store.AddAlarm(1, "EURUSD", ">=", C(1.2000), true));
    EXPECT_TRUE(Store.CheckQuote(Snapshot(1, "EURUSD", C(1.2000), C(1.2002), T1)));
    EXPECT_TRUE(Store.CheckQuote(Snapshot(1, "EURUSD", C(1.2050), C(1.2052), T2)));
    EXPECT_EQ(Store.Items[0].FiredAt, "10:05:30");
    TIPString row = Store.GetGridRow(0);
    EXPECT_EQ(row.ReadByte(), 1);
    EXPECT_EQ(row.ReadString(), "Voice");
    EXPECT_EQ(row.ReadString(), "EURUSD");
    EXPECT_EQ(row.ReadString(), "Bid >= 1.2");
    EXPECT_EQ(row.ReadString(), "10:05:30");
    EXPECT_FALSE(Store.Items[0].Unseen);
    // Editing untriggers it and keeps the message in memory only.
    Store.EditAlarm(0, 1, "EURUSD", "<", C(1.1), false, "msg");
    EXPECT_FALSE(Store.Items[0].Triggered);
    EXPECT_TRUE(Store.Items[0].Unseen);
    EXPECT_EQ(Store.Items[0].FiredAt, "");
    TIPString alarm = Store.GetAlarm(0);
    EXPECT_EQ(alarm.ReadByte(), akVoice);
    EXPECT_EQ(alarm.ReadByte(), 1);
    EXPECT_EQ(alarm.ReadString(), "EURUSD");
    EXPECT_EQ(alarm.ReadString(), "<");
    EXPECT_EQ(alarm.ReadString(), "1.1");
    EXPECT_EQ(alarm.ReadByte(), 0);
    EXPECT_EQ(alarm.ReadString(), "msg");
}

TEST_F(AlarmManagerTest, HundredAlarmsAreTheLimitOfAddsAndReads)
{
    for (int i = 0; i < TAlarmManager::Capacity; ++i)
        ASSERT_TRUE(Store.AddAlarm(1, "S" + AnsiString::number(i), ">", C(1.0), true)) << i;
    const QByteArray file = FileBytes();
    EXPECT_FALSE(Store.AddAlarm(1, "EXTRA", ">", C(1.0), true)) << "the 101st is refused";
    EXPECT_EQ(Store.LastIndex, 99);
    EXPECT_EQ(FileBytes(), file);
    EXPECT_EQ(LocalAlarmsInFile(), 100);

    // Message 88 with 30 server alarms besides the file's 100: the list stops at 100 with one log line.
    Env.Logs.clear();
    TIPString body;
    for (int i = 0; i < 30; ++i)
        AddServerRecord(body, 100 + i, akSms, "SRV", acLess, C(2.0), false);
    Store.SyncAlarms(body);
    EXPECT_EQ(Store.LastIndex, 99);
    EXPECT_EQ(Store.Items[29].Id, 129);
    EXPECT_EQ(Store.Items[30].Symbol, "S0");
    EXPECT_EQ(Store.Items[99].Symbol, "S69");
    EXPECT_EQ(Env.Logs.size(), 1u);
    // A server list beyond the capacity on its own reads whole and keeps the first 100.
    TIPString many;
    for (int i = 0; i < 130; ++i)
        AddServerRecord(many, i + 1, akEmail, "SRV", acLess, C(2.0), false);
    TAlarmManager other;
    other.SetEnv(&Env);
    other.ReadServerAlarms(many);
    EXPECT_EQ(other.LastIndex, 99);
    EXPECT_EQ(other.Items[99].Id, 100);
    EXPECT_TRUE(many.IsEmpty());
}

TEST_F(AlarmManagerTest, MessageEightyEightListsServerAlarmsThenTheFilesUntriggered)
{
    ASSERT_TRUE(Store.AddAlarm(1, "EURUSD", ">", C(1.2), true));
    ASSERT_TRUE(Store.AddAlarm(3, "ES", "<=", C(4000), false));
    ASSERT_TRUE(Store.CheckQuote(Snapshot(1, "EURUSD", C(1.3), C(1.3))));
    int changes = 0;
    Store.OnChange = [&changes] { ++changes; };
    TIPString body;
    AddServerRecord(body, 41, akEmail, "GBPUSD", acGreaterEqual, C(1.5), true);
    Store.SyncAlarms(body);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(Store.LastIndex, 2);
    EXPECT_EQ(Store.Items[0].Id, 41);
    EXPECT_EQ(Store.Items[0].AlertKind, akEmail);
    EXPECT_EQ(Store.Items[1].Symbol, "EURUSD");
    EXPECT_EQ(Store.Items[2].Symbol, "ES");
    EXPECT_EQ(Store.Items[2].Market, 3);
    EXPECT_EQ(Store.Items[2].Cond, acLessEqual);
    EXPECT_FALSE(Store.Items[2].UseBid);
    for (int i = 0; i <= 2; ++i)
        EXPECT_FALSE(Store.Items[i].Triggered);
    // An empty message 88 leaves the file's alarms.
    Store.SyncAlarms(TIPString());
    EXPECT_EQ(Store.LastIndex, 1);
    EXPECT_EQ(changes, 2);
}

// Message 88 cut inside its last record lists the whole records before it and the file's alarms, drops the
// torn one and says so in one log line, wherever the cut falls.
TEST_F(AlarmManagerTest, AMessageCutInsideItsLastRecordListsTheWholeOnes)
{
    ASSERT_TRUE(Store.AddAlarm(1, "EURUSD", ">", C(1.2), true));
    TIPString two;
    AddServerRecord(two, 41, akEmail, "GBPUSD", acGreaterEqual, C(1.5), true);
    AddServerRecord(two, 42, akSms, "EURUSD", acLess, C(1.1), false);
    TIPString third;
    AddServerRecord(third, 43, akSms, "USDJPY", acLess, C(140), false);
    const int size = third.Body().size();
    struct TCase
    {
        const char* Name;
        int Cut; // bytes of the third record that came
    } cases[] = {
        {"inside the number", 2},
        {"inside the symbol", 8},
        {"inside the level", size - 3},
        {"without the bid flag", size - 1},
    };
    int changes = 0;
    Store.OnChange = [&changes] { ++changes; };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Env.Logs.clear();
        Store.SyncAlarms(TIPString(two.Body() + third.Body().left(c.Cut)));
        ASSERT_EQ(Store.LastIndex, 2);
        EXPECT_EQ(Store.Items[0].Id, 41);
        EXPECT_EQ(Store.Items[1].Id, 42);
        EXPECT_EQ(Store.Items[1].Level, C(1.1));
        EXPECT_EQ(Store.Items[2].Symbol, "EURUSD");
        EXPECT_EQ(Store.Items[2].AlertKind, akVoice);
        ASSERT_EQ(Env.Logs.size(), 1u);
        EXPECT_TRUE(Env.Logs[0].contains("ends inside a record")) << Env.Logs[0].constData();
    }
    EXPECT_EQ(changes, 4);
    // Whole, the third is listed too.
    Store.SyncAlarms(TIPString(two.Body() + third.Body()));
    EXPECT_EQ(Store.LastIndex, 3);
    EXPECT_EQ(Store.Items[2].Level, C(140));
}

TEST_F(AlarmManagerTest, DeleteTakesLocalAlarmsAtOnceAndAsksTheServerForItsOwn)
{
    TIPString body;
    AddServerRecord(body, 77, akEmail, "GBPUSD", acLess, C(1.5), true);
    Store.SyncAlarms(body);
    for (const char* s : {"A", "B", "C"})
        ASSERT_TRUE(Store.AddAlarm(1, s, ">", C(1), true));
    Store.DeleteAlarm(1);
    ASSERT_EQ(Store.LastIndex, 2);
    EXPECT_EQ(Store.Items[1].Symbol, "B");
    EXPECT_EQ(Store.Items[2].Symbol, "C");
    EXPECT_EQ(LocalAlarmsInFile(), 2);
    EXPECT_TRUE(Env.Sent.empty());

    Store.DeleteAlarm(0);
    EXPECT_EQ(Store.LastIndex, 2) << "a server alarm stays until the server lists it no more";
    ASSERT_EQ(Env.Sent.size(), 1u);
    TIPString m = Env.Sent[0];
    EXPECT_EQ(m.ReadByte(), 89);
    EXPECT_EQ(m.ReadString(), "demo");
    EXPECT_EQ(m.ReadInt(), 77);
    EXPECT_TRUE(m.IsEmpty());
}

TEST_F(AlarmManagerTest, ASecondLoginListsTheLocalAlarmsOnce)
{
    ASSERT_TRUE(Store.AddAlarm(1, "EURUSD", ">", C(1.2), true));
    TIPString body;
    AddServerRecord(body, 5, akSms, "GBPUSD", acLess, C(1.5), true);
    Store.SyncAlarms(body);
    Store.LoadLoginAlarms();
    Store.LoadLoginAlarms();
    ASSERT_EQ(Store.LastIndex, 1);
    EXPECT_EQ(Store.Items[0].Id, 5);
    EXPECT_EQ(Store.Items[1].Symbol, "EURUSD");
    Store.Items[1].Triggered = true;
    EXPECT_TRUE(Store.CheckQuote(Snapshot(1, "EURUSD", C(1.3), C(1.3))));
    // Another account: its own file's alarms only.
    Env.Login = "other";
    Store.LoadLoginAlarms();
    EXPECT_EQ(Store.LastIndex, 0);
}

TEST_F(AlarmManagerTest, TheFileNameStaysInTheHomeFolderWhateverTheLogin)
{
    struct TCase
    {
        const char* Login;
        const char* File;
    } cases[] = {
        {"demo", "alarm_demo.dat"},
        {"john.smith-2_x@y", "alarm_john.smith-2_x@y.dat"},
        {"../../etc/x", "alarm_..%2F..%2Fetc%2Fx.dat"},
        {"a\\b:c%", "alarm_a%5Cb%3Ac%25.dat"},
        {"\xC8\xE2\xE0\xED", "alarm_\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD.dat"}, // a Cyrillic login keeps its letters
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Login);
        Env.Login = c.Login;
        EXPECT_EQ(Store.FileName(), Home.Path() + "/" + QString::fromUtf8(c.File));
    }
    Env.Login = "../escape";
    ASSERT_TRUE(Store.AddAlarm(1, "EURUSD", ">", C(1.2), true));
    EXPECT_TRUE(QFile::exists(Home.File("alarm_..%2Fescape.dat")));
    EXPECT_FALSE(QFile::exists(QDir(Home.Path()).filePath("../escape.dat")));
}

TEST_F(AlarmManagerTest, AFileCutShortKeepsTheAlarmsThatCameWhole)
{
    ASSERT_TRUE(Store.AddAlarm(1, "EURUSD", ">", C(1.2), true));
    const int first = FileBytes().size();
    ASSERT_TRUE(Store.AddAlarm(1, "GBPUSD", "<", C(1.5), false));
    const QByteArray whole = FileBytes();
    // Cut inside the second record's symbol, and inside its level (after the symbol, where the fields
    // left read as zeros: an alarm at 0 the user never set).
    for (const qsizetype cut : {qsizetype(first + 5), whole.size() - 1}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(WriteFileWhole(Store.FileName(), whole.left(cut)));
        EXPECT_EQ(LocalAlarmsInFile(), 1);
    }
    // A zero byte, which no writer makes, between the two records or after the last: the alarms before it
    // are kept and the file is told damaged, never taken for a whole file of fewer alarms. It is named by
    // the damaged-file line alone (which names a file once a run), not by a line of the alarms' own.
    std::vector<int> reported;
    SetDamagedFileLog([&reported](const QString&, int kept, const QString&) { reported.push_back(kept); });
    for (const qsizetype at : {qsizetype(first), whole.size()}) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(WriteFileWhole(Store.FileName(), QByteArray(whole).insert(at, '\0')));
        Env.Logs.clear();
        reported.clear();
        EXPECT_EQ(LocalAlarmsInFile(), at == first ? 1 : 2);
        EXPECT_TRUE(Env.Logs.empty());
        EXPECT_EQ(reported, std::vector<int> {at == first ? 1 : 2});
    }
    SetDamagedFileLog(nullptr);
}

// The file's alarms that do not fit the list beside the server's are not watched, yet no save loses them:
// an add, an edit or a delete of a local alarm writes them back after the list's own, and the room a
// delete frees goes to the next of them. The two ways a user meets it: the server's list grows after a
// second terminal added alarms, and a file that holds more than the list.
TEST_F(AlarmManagerTest, LocalAlarmsTheListCannotHoldAreNeverLostFromTheFile)
{
    struct TCase
    {
        const char* Name;
        int FileAlarms;
        std::vector<int> ServerLists; // the server alarms of each message 88, in turn
        int Unwatched;                // after the last message 88
    } cases[] = {
        {"98 local, the server's list grows from 1 to 3", 98, {1, 3}, 1},
        {"101 in the file, one server alarm", 101, {1}, 2},
        {"the server's list alone fills the list", 5, {100}, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The file as another terminal or an older one left it: USDJPY < 101, < 102, ...
        TIPString file;
        for (int i = 0; i < c.FileAlarms; ++i) {
            file.AddByte(0);
            file.AddByte(1);
            file.AddString("USDJPY");
            file.AddByte(acLess);
            file.AddByte(1);
            file.AddCurr(C(101 + i));
        }
        ASSERT_TRUE(WriteFileWhole(Store.FileName(), file.Body()));
        TAlarmManager store;
        store.SetEnv(&Env);
        store.LoadLoginAlarms();
        Env.Logs.clear();
        for (const int servers : c.ServerLists) {
            TIPString body;
            for (int i = 0; i < servers; ++i)
                AddServerRecord(body, 700 + i, akEmail, "EURUSD", acGreater, C(1.5), true);
            store.SyncAlarms(body);
        }
        const int servers = c.ServerLists.back();
        ASSERT_EQ(store.LastIndex, std::min(servers + c.FileAlarms, 100) - 1);
        EXPECT_EQ(store.UnlistedCount, c.Unwatched);
        EXPECT_EQ(Env.Logs.size(), 1u) << "one line for the message 88 that left alarms out";
        EXPECT_EQ(FileBytes(), file.Body()) << "reading changes nothing";

        // The user deletes the first local alarm: the file loses that one alone, and the next record of the
        // file takes its room in the list.
        if (servers < 100) {
            store.DeleteAlarm(servers);
            TAlarmManager next;
            next.SetEnv(&Env);
            next.LoadFromFile();
            ASSERT_EQ(next.LastIndex + 1 + next.UnlistedCount, c.FileAlarms - 1);
            TIPString rest;
            for (int i = 1; i < c.FileAlarms; ++i) {
                rest.AddByte(0);
                rest.AddByte(1);
                rest.AddString("USDJPY");
                rest.AddByte(acLess);
                rest.AddByte(1);
                rest.AddCurr(C(101 + i));
            }
            EXPECT_EQ(FileBytes(), rest.Body()) << "the others, in their order";
            EXPECT_EQ(store.LastIndex, std::min(servers + c.FileAlarms - 1, 100) - 1);
            EXPECT_EQ(store.UnlistedCount, c.Unwatched - 1);
            EXPECT_EQ(store.Items[store.LastIndex].Level, C(101 + store.LastIndex - servers + 1)) << "watched now";
            // An edit keeps them all too.
            store.EditAlarm(servers, 1, "USDJPY", ">", C(90), true, "");
            next.LastIndex = -1;
            next.LoadFromFile();
            EXPECT_EQ(next.LastIndex + 1 + next.UnlistedCount, c.FileAlarms - 1);
            EXPECT_EQ(next.Items[0].Cond, acGreater);
        } else {
            // No local alarm in the list: a save (another login's list gone) still writes the file whole.
            store.SaveToFile();
            EXPECT_EQ(FileBytes(), file.Body());
        }
    }
}

// Beyond the list's hundred the file goes on with a record cut inside its symbol: the whole records are
// kept, the file is told damaged, and a save writes the whole ones back.
TEST_F(AlarmManagerTest, AFileLongerThanTheListKeepsItsWholeRecords)
{
    for (int i = 0; i < TAlarmManager::Capacity; ++i)
        ASSERT_TRUE(Store.AddAlarm(1, "S" + AnsiString::number(i), ">", C(1.0), true)) << i;
    QByteArray file = FileBytes();
    TIPString more;
    more.AddByte(0);
    more.AddByte(1);
    more.AddString("S100");
    more.AddByte(0);
    more.AddByte(1);
    more.AddCurr(C(1.0));
    file += more.Body();
    const QByteArray whole = file;
    TIPString tail;
    tail.AddByte(0);
    tail.AddByte(1);
    tail.AddString("CUT SYMBOL");
    file += tail.Body().left(6);
    ASSERT_TRUE(WriteFileWhole(Store.FileName(), file));
    std::vector<int> reported;
    SetDamagedFileLog([&reported](const QString&, int kept, const QString&) { reported.push_back(kept); });
    Env.Logs.clear();
    TAlarmManager reader;
    reader.SetEnv(&Env);
    reader.LoadFromFile();
    SetDamagedFileLog(nullptr);
    EXPECT_EQ(reader.LastIndex, TAlarmManager::Capacity - 1);
    EXPECT_EQ(reader.Items[99].Symbol, "S99");
    EXPECT_EQ(reader.UnlistedCount, 1);
    EXPECT_EQ(reported, std::vector<int> {101});
    ASSERT_EQ(Env.Logs.size(), 1u);
    EXPECT_TRUE(Env.Logs[0].contains("not watched")) << Env.Logs[0].constData();
    reader.EditAlarm(0, 1, "S0", ">", C(1.0), true, "");
    EXPECT_EQ(FileBytes(), whole);
}


// The file's bytes as the format defines them, written here apart from the codec: a Byte is its value plus
// one; a number is its decimal text in digit pairs (a leading 0 evens it out), after a count of the pairs,
// the first digit of a pair in the low nibble plus one and the second in the high nibble, the point being
// digit 10; a String is the Int of its length, then its bytes inverted.
QByteArray PackedText(const std::string& text)
{
    std::string t = text.size() % 2 ? "0" + text : text;
    QByteArray out(1, static_cast<char>(t.size() / 2));
    for (std::size_t i = 0; i < t.size(); i += 2) {
        const auto code = [](char c) { return c == '.' ? 10 : c - '0'; };
        out.append(static_cast<char>(code(t[i]) + 1 + 16 * code(t[i + 1])));
    }
    return out;
}

struct TFileAlarm
{
    std::string Symbol;
    unsigned char Cond;
    std::string Level; // as decimal text
};

QByteArray FileRecord(const TFileAlarm& a)
{
    QByteArray out;
    out.append(char(1));     // kind 0
    out.append(char(1 + 1)); // market 1
    out.append(PackedText(std::to_string(a.Symbol.size())));
    for (const char c : a.Symbol)
        out.append(static_cast<char>(~static_cast<unsigned char>(c)));
    out.append(static_cast<char>(a.Cond + 1));
    out.append(char(1 + 1)); // the bid
    out.append(PackedText(a.Level));
    return out;
}

QByteArray FileOf(const std::vector<TFileAlarm>& alarms)
{
    QByteArray out;
    for (const TFileAlarm& a : alarms)
        out += FileRecord(a);
    return out;
}

// Files of every size against the list's hundred and the reader's erasing of what it read (past 2,000
// bytes, also inside one record): beside one server alarm the list watches 99 of the file's alarms, and a
// delete, an add and an edit leave every alarm the user did not delete on the disk, in its order, byte
// for byte; the room a delete frees goes to the next alarm of the file, and the count of those not
// watched stays true. The next start reads the file whole.
TEST_F(AlarmManagerTest, EveryAlarmTheUserKeepsStaysInTheFileAtEverySize)
{
    struct TCase
    {
        int Records;
        int SymbolLength; // 6: USDJPY; longer: USDJPY and letters
    } cases[] = {
        {0, 6},     {1, 6},     {99, 6},    {100, 6},   {101, 6},   {150, 6},  {2000, 6}, {20000, 6},
        {1, 120},   {99, 120},  {100, 120}, {101, 120}, {150, 120}, {2000, 120},
        {1, 2500},  {100, 2500}, {101, 2500}, {150, 2500},
    };
    std::vector<int> damaged;
    SetDamagedFileLog([&damaged](const QString&, int kept, const QString&) { damaged.push_back(kept); });
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Records) + " records, symbols of " + std::to_string(c.SymbolLength));
        std::string symbol = "USDJPY";
        for (int i = 6; i < c.SymbolLength; ++i)
            symbol += static_cast<char>('A' + i % 26);
        // USDJPY Bid < 101, < 102, ...
        std::vector<TFileAlarm> file;
        for (int i = 0; i < c.Records; ++i)
            file.push_back({symbol, acLess, std::to_string(101 + i)});
        ASSERT_TRUE(WriteFileWhole(Store.FileName(), FileOf(file)));
        damaged.clear();

        TAlarmManager store;
        store.SetEnv(&Env);
        store.LoadLoginAlarms();
        TIPString body;
        AddServerRecord(body, 700, akEmail, "EURUSD", acGreater, C(1.5), true);
        store.SyncAlarms(body);
        const int watched = std::min(c.Records, 99);
        ASSERT_EQ(store.LastIndex, watched);
        EXPECT_EQ(store.UnlistedCount, c.Records - watched);
        if (watched > 0) {
            EXPECT_EQ(store.Items[watched].Level, C(101 + watched - 1));
        }
        EXPECT_EQ(FileBytes(), FileOf(file)) << "reading changes nothing";

        // Delete "USDJPY Bid < 104" (the first local alarm of a shorter file).
        if (c.Records > 0) {
            const int local = std::min(3, c.Records - 1);
            store.DeleteAlarm(1 + local);
            file.erase(file.begin() + local);
            EXPECT_EQ(FileBytes(), FileOf(file)) << "after the delete";
            const int nowWatched = std::min(c.Records - 1, 99);
            EXPECT_EQ(store.LastIndex, nowWatched);
            EXPECT_EQ(store.UnlistedCount, c.Records - 1 - nowWatched) << "the line in the list";
            std::vector<Currency> listed, expected;
            for (int i = 0; i < nowWatched; ++i) {
                listed.push_back(store.Items[static_cast<std::size_t>(1 + i)].Level);
                expected.push_back(C(std::stoi(file[static_cast<std::size_t>(i)].Level)));
            }
            EXPECT_EQ(listed, expected) << "the list, the freed row taken by the next of the file";
        }

        // Add: the list takes it while it has room; a full list refuses it and the file stays.
        const bool room = !store.IsFull();
        EXPECT_EQ(store.AddAlarm(1, "EURUSD", ">=", C(1.2345), true), room);
        if (room)
            file.push_back({"EURUSD", acGreaterEqual, "1.2345"});
        EXPECT_EQ(FileBytes(), FileOf(file)) << "after the add";

        // Edit the first local alarm.
        store.EditAlarm(1, 1, "GBPUSD", "<=", C(0.5), true, "note");
        file.front() = {"GBPUSD", acLessEqual, "0.5"};
        EXPECT_EQ(FileBytes(), FileOf(file)) << "after the edit";

        // The next start: every alarm of the file, none of it called damaged.
        TAlarmManager next;
        next.SetEnv(&Env);
        next.LoadFromFile();
        EXPECT_EQ(next.LastIndex + 1 + next.UnlistedCount, static_cast<int>(file.size()));
        EXPECT_TRUE(damaged.empty());
    }
    SetDamagedFileLog(nullptr);
}

} // namespace
