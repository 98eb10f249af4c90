#pragma once
// The alarm side of the test broker: it keeps the account's e-mail and SMS alarms, takes message 88
// (a new alarm with id 0, else a change of that alarm) and message 89 (delete by id), and answers each
// with message 88, the whole list, as the server does. After a login it sends the alarm contacts (12).
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QList>
#include <QObject>

class TBrokerSession;
class TTestBroker;

class TBrokerAlarms : public QObject
{
    Q_OBJECT

public:
    explicit TBrokerAlarms(TTestBroker* broker);
    static TBrokerAlarms* Of(TTestBroker& broker);

    struct TAlarm
    {
        int Id = 0;
        unsigned char Kind = 1;
        unsigned char Market = 1;
        AnsiString Symbol;
        unsigned char Cond = 0;
        Currency Level = 0;
        bool UseBid = true;
        AnsiString Message;
    };
    QList<TAlarm> Alarms;
    int NextId = 301;
    // False: messages 88 and 89 are taken and left unanswered (a server that does not answer).
    bool Answer = true;
    // Where the alarms reach the user: message 12 after every login.
    AnsiString Email = "demo@broker.example.com";
    AnsiString SmsNumber = "+1 555 0100";

    // Message 88 with every alarm of the list.
    TIPString ListMessage() const;
    // For trying the terminal by hand: the list after a change goes to every connection, as a server
    // tells every terminal of the login; and every list sent loses this many bytes at its end (a message
    // cut inside its last record).
    bool ToEverySession = false;
    int CutBytes = 0;

private:
    void SendList(TBrokerSession& session) const;

    TTestBroker* FBroker;
};

// Installs the alarm handlers (messages 88 and 89).
void RegisterAlarmHandlers(TTestBroker& broker);
