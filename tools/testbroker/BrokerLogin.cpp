// The broker's answer to a login (message 1): TTestBroker::LoginReply when a test scripts it message by
// message, otherwise the account check of TBrokerLogin.
#include "testbroker/BrokerLogin.h"

#include "connection/MsgCodes.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/TestBroker.h"

#include <QDateTime>

TBrokerLogin::TBrokerLogin(TTestBroker* broker) : QObject(broker)
{
    // BrokerLogin looks for this name among the broker's direct children, so changing it would
    // make each call create a new script.
    setObjectName("BrokerLogin");
}

TBrokerAccount TBrokerLogin::DemoAccount()
{
    return {"demo", "demo123", "Trading;Chat;Graph;CMP;FX;CFD;CFDExt;FUT;FUTExt;INF;INFExt;OPT;OPTExt;FXTrading;CFDTrading;FUTTrading;TrailingStop;"
            "News;NewsBody;Indicators;History;AlarmEmail;AlarmSMS;TraderChat;"};
}

// Returns the broker's one login script, creating it as the broker's child on first use, so the
// handler and the tests share its settings and records.
TBrokerLogin& BrokerLogin(TTestBroker& broker)
{
    if (auto* login = broker.findChild<TBrokerLogin*>("BrokerLogin", Qt::FindDirectChildrenOnly))
        return *login;
    return *new TBrokerLogin(&broker);
}

void RegisterLoginHandlers(TTestBroker& broker)
{
    broker.OnMessage(MsgLogin, [&broker](TBrokerSession& session, unsigned char, TIPString& message) {
        // A scripted LoginReply replaces everything below: nothing is read, recorded in Seen or
        // checked.
        if (!broker.LoginReply.isEmpty()) {
            for (const TIPString& reply : broker.LoginReply)
                session.Send(reply);
            return;
        }
        TBrokerLogin& login = BrokerLogin(broker);
        TBrokerLoginSeen seen;
        // The reads follow the login's field order, skipping four ints and a string unread. A
        // message cut short throws, and the session is dropped with no reply and no record.
        try {
            seen.ProxyKind = message.ReadByte();
            seen.Login = message.ReadString();
            seen.Password = message.ReadString();
            seen.Version = message.ReadInt();
            seen.ChatFlag = message.ReadByte();
            for (int i = 0; i < 4; ++i)
                message.ReadInt();
            message.ReadString();
            seen.ScreenWidth = message.ReadInt();
            seen.ScreenHeight = message.ReadInt();
        } catch (const EIPStringError&) {
            session.Drop();
            return;
        }
        // The login is recorded before any refusal, so tests see every well-formed login, even a
        // silent or refused one.
        login.Seen.append(seen);
        if (login.Silent)
            return;
        auto refuse = [&session](unsigned char code) {
            TIPString m;
            m.AddByte(code);
            session.Send(m);
        };
        // A RefuseCode from 2 to 5 is sent whatever the account. Any other value leaves the
        // decision to the account check.
        if (login.RefuseCode >= 2 && login.RefuseCode <= 5) {
            refuse(login.RefuseCode);
            return;
        }
        const TBrokerAccount* account = nullptr;
        // The loop does not stop at a match, so when two accounts share a login the last one
        // listed wins.
        for (const TBrokerAccount& a : login.Accounts)
            if (a.Login == seen.Login)
                account = &a;
        if (!account) {
            refuse(4);
            return;
        }
        if (account->Password != seen.Password) {
            refuse(2);
            return;
        }
        const TDateTime now = login.ServerTime != 0 ? login.ServerTime : BrokerTimeNow();
        // Every market: the tables in message 1, the options in message 19, then the futures attributes.
        const QList<TBrokerSymbol> served = login.AccountSymbols.value(account->Login, AllBrokerSymbols());
        QList<TBrokerSymbol> tables;
        // Market 5 stays out of the message 1 tables, but the whole served list goes on to the
        // option and futures messages.
        for (const TBrokerSymbol& s : served)
            if (s.Market != 5)
                tables.append(s);
        tables.append(login.ExtraSymbols);
        session.Send(LoginAcceptedMessage(account->Services, now, tables));
        session.Send(OptionSymbolsMessage(served));
        for (const TIPString& attributes : FuturesAttributeMessages(served))
            session.Send(attributes);
        if (login.SendSessionReady) {
            TIPString ready;
            ready.AddByte(MsgSessionReady);
            session.Send(ready);
        }
        // These callbacks run after all the login messages, in list order, and only while
        // SendAfterLogin is set.
        if (broker.SendAfterLogin)
            for (const auto& send : broker.AfterLogin)
                send(session);
    });
}
