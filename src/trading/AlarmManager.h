#pragma once
// TAlarmManager: the user's price alarms, local ones ("Voice", kept in the login's alarm file and tested
// by the terminal at every quote) and server ones ("E-mail", "SMS", sent with message 88, deleted with
// message 89 and listed by the server's message 88). Created once by the main window at start-up,
// reachable through the global `AlarmManager`.
#include "connection/IPString.h"
#include "forms/FormSeams.h"
#include "platform/Types.h"

#include <QString>
#include <array>
#include <functional>

class QFont;
class TTradingEnv;

enum TAlarmKind : unsigned char
{
    akVoice = 0,
    akEmail = 1,
    akSms = 2,
};

enum TAlarmCond : unsigned char
{
    acGreater = 0,
    acLess = 1,
    acGreaterEqual = 2,
    acLessEqual = 3,
};

struct TAlarmBuf
{
    int Id = 0; // the server's number of a server alarm; 0 for local alarms
    unsigned char AlertKind = 0;
    unsigned char Market = 0;
    AnsiString Symbol;
    unsigned char Cond = 0;
    bool UseBid = false;
    Currency Level = 0;
    AnsiString FiredAt;     // time text of the last firing
    bool Triggered = false; // fired since it was set, loaded or last edited
    bool Unseen = false;    // fired or edited since its list row was last produced
    AnsiString Message;
};

class TAlarmManager : public TAlarmSeam
{
public:
    static constexpr int Capacity = 100;

    TAlarmManager();
    ~TAlarmManager() override;
    TAlarmManager(const TAlarmManager&) = delete;
    TAlarmManager& operator=(const TAlarmManager&) = delete;

    // Message 88: the server's alarms, then the login's local alarms; OnChange afterwards.
    void SyncAlarms(TIPString body) override;
    // Appends the server records of a message 88 body; records beyond the capacity are dropped.
    void ReadServerAlarms(TIPString& body);
    // Appends the local alarms of the login's file; records beyond the capacity are kept aside (Unlisted),
    // not watched, and written back by every save.
    void LoadFromFile();
    // Login complete: the local alarms in the list (a previous login's) make room for the login's file,
    // so that a second login does not list and fire them twice.
    void LoadLoginAlarms();
    // Writes the local alarms of the list, then the file's records the list does not hold, to the login's
    // file (whole).
    void SaveToFile();
    // Appends a local alarm and saves the file; false, with nothing changed, when the list is full.
    bool AddAlarm(unsigned char market, const AnsiString& symbol, const AnsiString& condText, Currency level,
                  bool useBid);
    void EditAlarm(int index, unsigned char market, const AnsiString& symbol, const AnsiString& condText,
                   Currency level, bool useBid, const AnsiString& message);
    // A local alarm goes at once (the first record the list did not hold takes its room); a server alarm is
    // asked off with message 89 and stays until message 88.
    void DeleteAlarm(int index);
    // Tests the local alarms against the snapshot; true when at least one fired.
    bool CheckQuote(const TQuote& quote) override;
    bool FiredAnew() const override { return FiredFirst; }
    void FireAlarm(int index, const AnsiString& timeText);
    // Byte kind, Byte market, String symbol, String condition text, String level text, Byte bid flag,
    // String message.
    TIPString GetAlarm(int index) const;
    // Byte Triggered, then the four cells of the list; clears Unseen.
    TIPString GetGridRow(int index);
    static unsigned char CondFromText(const AnsiString& text);
    static AnsiString CondText(unsigned char cond);
    AnsiString KindText(unsigned char kind) const;
    void CopyAlarm(int target, int source);
    void MeasureColumns(const QFont& font, int* widths) const;
    void MeasureRowHeight(const QFont& font, int& height) const;

    // The login's alarm file in the home folder.
    QString FileName() const;
    bool IsFull() const { return LastIndex + 1 >= Capacity; }

    // The neighbours' seam (texts, login, home folder, sender, log); the running terminal's by default.
    void SetEnv(TTradingEnv* env);

    bool Fired = false;
    // An alarm that had not fired since it was set, loaded or edited fired during the last CheckQuote.
    bool FiredFirst = false;
    int LastIndex = -1;
    std::array<TAlarmBuf, Capacity> Items;
    // Called after every message 88 (the alarm editor waits on it).
    std::function<void()> OnChange;
    // Whole records of the login's file that did not fit the list, as the file holds them: they are not
    // watched, yet no save may lose them, since the user never deleted them.
    AnsiString Unlisted;
    int UnlistedCount = 0;

private:
    // One record of the alarm file; false when it is cut short or unreadable.
    static bool ReadFileRecord(TIPString& body, TAlarmBuf& record);
    // The next free record for a read, or nullptr (and one log line per read) when the list is full.
    TAlarmBuf* NextForRead(bool& dropped);

    TTradingEnv* Env;
};

extern TAlarmManager* AlarmManager;
