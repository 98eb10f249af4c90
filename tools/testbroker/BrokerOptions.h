#pragma once
// Options and holidays at the test broker: message 96 (an option table request, sent directly) is answered
// with the option chain of the requested root as a push in numbered parts (no rows for an account that is
// not served the root's future); the queued request 69 is answered with the broker's holiday list.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QList>
#include <QObject>

class TTestBroker;

struct TBrokerOptionRow
{
    AnsiString Symbol;
    Currency Last = 0;
    Currency RefPrice = 0;
    TDateTime Time = 0;
    Currency High = 0;
    Currency Low = 0;
    int OpenInterest = 0;
};

struct TBrokerHoliday
{
    int Id = 0;
    AnsiString Name;
    TDateTime From = 0;
    TDateTime To = 0;
    AnsiString Lists[5]; // CMP, FX, CFD, FUT, INF: names each followed by ";"
};

// The chain of a root: calls and puts of the root's contract around its price, the scripted options of
// that root first; empty for a root without options. Rows traded on the table's day and the day before.
QList<TBrokerOptionRow> BrokerOptionChain(const AnsiString& root, TDateTime tableTime);
// Message 96: Byte 96, String key, DateTime table time, String underlying, Int row count, then the rows.
TIPString OptionTableMessage(const AnsiString& key, TDateTime tableTime, const AnsiString& underlying,
                             const QList<TBrokerOptionRow>& rows);
// The holiday list layout: Int last index, then per holiday Id, Name, From, To and the five lists.
TIPString HolidayListBody(const QList<TBrokerHoliday>& holidays);
// Three holidays of the scripted symbols.
QList<TBrokerHoliday> BrokerHolidays();

class TBrokerOptions : public QObject
{
    Q_OBJECT

public:
    explicit TBrokerOptions(TTestBroker* broker);

    // The chain goes out in this many push parts.
    int ReplyParts = 3;
    // 0: the current time; otherwise the table time of every chain.
    TDateTime TableTime = 0;
    // Takes requests but answers none (the terminal's window stays loading).
    bool Silent = false;
    // 0: the whole chain; otherwise only its first rows (a short table).
    int ChainRows = 0;
    // The table's message ends this many bytes early (a reply cut inside its last rows).
    int CutBytes = 0;
    QList<TBrokerHoliday> Holidays = BrokerHolidays();
    // Every (login, root) of message 96, in order.
    QList<QPair<AnsiString, AnsiString>> Requests;

private:
    int FNextPush = 9600;
    friend void RegisterOptionHandlers(TTestBroker& broker);
};

// The options side of a broker, created on first use.
TBrokerOptions& BrokerOptions(TTestBroker& broker);
void RegisterOptionHandlers(TTestBroker& broker);
