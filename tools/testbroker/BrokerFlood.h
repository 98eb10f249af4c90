#pragma once
// A hostile server for trying the terminal under a long stream: floods of room and private chat lines,
// administrator and support desk lines, lines of 60 KB of markup among them, and news messages of 20
// headlines, with garbage between them (raw bytes, mutated frames, frames of random fields, frames cut
// short), pushes of messages and garbage, history replies nobody asked for, the symbol tables again and
// again, option tables of ever new underlyings, and the link dropped at intervals, by an orderly close and by a reset in turn. Bounded: it floods
// for the plan's time and then stops, while the broker goes on serving. Seeded, so that a run can be
// repeated byte for byte.
//
// It floods only the session that has logged in, so that every login after a drop gets through and the
// time the terminal takes to come back can be told: each drop, session and login is written to the log with
// its time since the start.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>

class QTextStream;
class QTimer;
class TBrokerSession;
class TTestBroker;

struct TFloodPlan
{
    int Seconds = 600;
    quint32 Seed = 1;
    // Every how many milliseconds each kind goes out (0: never).
    int RoomMs = 170;      // a room line of a scripted trader
    int PrivateMs = 400;   // a private line to the terminal's trader
    int AdminMs = 6000;    // an administrator desk line (33) or notice (35)
    int SupportMs = 9000;  // a support desk line (110)
    int BulkyMs = 7000;    // a room, private, desk or support line of 60 KB of markup characters, in turn
    int NewsMs = 3000;     // a news message of 20 headlines
    int GarbageMs = 600;   // garbage of one kind
    int PushMs = 2500;     // a push of one to three parts
    int HistoryMs = 5000;  // a history reply nobody asked for
    int TablesMs = 15000;  // the symbol tables again
    int OptionsMs = 20000; // an option table nobody asked for, of an underlying not sent before
    int DropMs = 45000;    // the link dropped: closed, then reset, in turn
    // Bars of every history reply, the charts' own requests too (0: the broker's usual).
    int HistoryBars = 20000;

    // Every kind `pace` times as often (each at least every millisecond); the drops stay as they are.
    void SpeedUp(int pace)
    {
        for (int* period : {&RoomMs, &PrivateMs, &AdminMs, &SupportMs, &BulkyMs, &NewsMs, &GarbageMs, &PushMs,
                            &HistoryMs, &TablesMs, &OptionsMs})
            *period = std::max(1, *period / pace);
    }
};

class TBrokerFlood : public QObject
{
    Q_OBJECT

public:
    TBrokerFlood(TTestBroker* broker, const TFloodPlan& plan, QTextStream* log = nullptr);
    ~TBrokerFlood() override;

    void Start();
    void Stop();
    bool IsRunning() const;

    // One of each kind, to the logged-in session (tests send them one by one).
    void SendRoomLine();
    void SendPrivateLine();
    void SendAdminLine();
    void SendSupportLine();
    // 60 KB of one kind of markup ("<b>" nested, tags opened and closed, line breaks, smileys) after a
    // numbered head "Bulky line N: ", to the room, the terminal's trader, the administrator desk and the
    // support desk in turn.
    void SendBulkyLine();
    static constexpr int BulkyBytes = 60000;
    void SendNews();
    // Kinds 0 to 5: raw bytes, a mutated frame, a frame of random fields, a frame cut short, a garbled
    // frame, a frame whose header claims the largest length and then stops; -1: one at random.
    void SendGarbage(int kind = -1);
    void SendPush();
    void SendHistory();
    void SendTables();
    void SendOptionTable();
    // An orderly close (FIN) or a reset (RST) of every connection.
    void DropLink(bool reset);

    struct TCounts
    {
        int Room = 0, Private = 0, Admin = 0, Support = 0, Bulky = 0, News = 0, Headlines = 0, Garbage = 0, Pushes = 0,
            Histories = 0, Tables = 0, Options = 0, Closes = 0, Resets = 0, Logins = 0;
    } Counts;
    // From a drop to the next login, in milliseconds.
    QList<qint64> ReturnTimes;

signals:
    void Finished();

private:
    void Beat();
    void Log(const QString& line);
    // The session that logged in and is still connected, or null.
    TBrokerSession* Target() const;
    AnsiString TerminalNick() const;
    AnsiString RandomText(int longest);
    AnsiString RandomBytes(int count, bool noZero);
    // A message with a code that ends no session (refusals, the server's close and a second login stay out).
    TIPString RandomMessage();
    TIPString SomeMessage();
    AnsiString Frame(const TIPString& message) const;

    TTestBroker* FBroker;
    TFloodPlan FPlan;
    QTextStream* FLog;
    QTimer* FTimer;
    QElapsedTimer FClock;
    QRandomGenerator FRandom;
    int FLoggedIn = 0;  // number of the session that logged in
    qint64 FDropAt = -1; // when the last drop was made, until the next login
    int FNextNews = 100000;
    int FNextPush = 77000;
    int FLine = 0;
    int FBulky = 0;
    bool FResetNext = false;
    struct TDue
    {
        int Period;
        qint64 Next;
        std::function<void()> Send;
    };
    QList<TDue> FDue;
};
