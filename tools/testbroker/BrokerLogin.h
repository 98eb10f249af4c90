#pragma once
// The login side of the test broker: scripted accounts, each with its password and the services text it
// is granted. A login (message 1) is answered with message 1 (services, server time, symbol tables) and
// message 7 (session ready), or refused with message 2 (wrong password), 4 (unknown login), or the code
// set in RefuseCode (2 to 5) for every login.
#include "connection/IPString.h"
#include "platform/Types.h"
#include "testbroker/BrokerMarket.h"

#include <QList>
#include <QMap>
#include <QObject>

class TTestBroker;

struct TBrokerAccount
{
    AnsiString Login;
    AnsiString Password;
    AnsiString Services;
};

// One login message as the broker read it.
struct TBrokerLoginSeen
{
    unsigned char ProxyKind = 0;
    AnsiString Login;
    AnsiString Password;
    qint64 Version = 0;
    unsigned char ChatFlag = 0;
    qint64 ScreenWidth = 0;
    qint64 ScreenHeight = 0;
};

class TBrokerLogin : public QObject
{
    Q_OBJECT

public:
    explicit TBrokerLogin(TTestBroker* broker);

    QList<TBrokerAccount> Accounts;
    // 0: check the accounts; 2 to 5: refuse every login with that code.
    unsigned char RefuseCode = 0;
    TDateTime ServerTime = 0;
    // Message 7 after an accepted login; off to leave a session half open.
    bool SendSessionReady = true;
    // No answer at all: the terminal's authorisation watch has to give up.
    bool Silent = false;
    QList<TBrokerLoginSeen> Seen;
    // Symbols served besides the scripted ones (a long history subscription); history answers them too.
    QList<TBrokerSymbol> ExtraSymbols;
    // The symbols served to a login instead of the scripted ones.
    QMap<AnsiString, QList<TBrokerSymbol>> AccountSymbols;

    // The demo account of the broker run by hand (a test fixture, not a product secret).
    static TBrokerAccount DemoAccount();
};

// The login side of a broker, created on first use.
TBrokerLogin& BrokerLogin(TTestBroker& broker);
