/*
 * Keeps the test broker's list of alarms and answers the terminal's alarm messages. A
 * TBrokerAlarms is a child of its broker and registers its handlers on that broker; both handlers
 * change Alarms and, while Answer is set, send the whole list back through SendList.
 * RegisterAlarmHandlers uses Of to create at most one per broker.
 */
#include "testbroker/BrokerAlarms.h"

#include "connection/MsgCodes.h"
#include "testbroker/TestBroker.h"

#include <algorithm>

TBrokerAlarms::TBrokerAlarms(TTestBroker* broker) : QObject(broker), FBroker(broker)
{
    // The fields are read in the order the terminal writes them.
    broker->OnMessage(MsgSetAlarm, [this](TBrokerSession& session, unsigned char, TIPString& m) {
        m.ReadString(); // login
        TAlarm a;
        a.Id = static_cast<int>(m.ReadInt());
        a.Kind = m.ReadByte();
        a.Market = m.ReadByte();
        a.Symbol = m.ReadString();
        a.Cond = m.ReadByte();
        a.Level = m.ReadCurr();
        a.UseBid = m.ReadByte() != 0;
        a.Message = m.ReadString();
        bool replaced = false;
        // An id of 0 never matches, so the alarm is appended under a new id. A nonzero id missing
        // from the list is appended under a new id too: an alarm sent with id 500 comes back as
        // 301 when NextId is 301.
        for (TAlarm& old : Alarms)
            if (a.Id != 0 && old.Id == a.Id) {
                old = a;
                replaced = true;
            }
        if (!replaced) {
            a.Id = NextId++;
            Alarms.append(a);
        }
        if (Answer)
            SendList(session);
    });
    broker->OnMessage(MsgDeleteAlarm, [this](TBrokerSession& session, unsigned char, TIPString& m) {
        m.ReadString(); // login
        const int id = static_cast<int>(m.ReadInt());
        // Walks backwards so that removeAt skips no entry; every alarm with that id goes, and an
        // unknown id changes nothing but is still answered.
        for (int i = Alarms.size() - 1; i >= 0; --i)
            if (Alarms[i].Id == id)
                Alarms.removeAt(i);
        if (Answer)
            SendList(session);
    });
    broker->AfterLogin.push_back([this](TBrokerSession& session) {
        TIPString contacts;
        contacts.AddByte(MsgAlarmContacts);
        contacts.AddString(Email);
        contacts.AddString(SmsNumber);
        session.Send(contacts);
    });
}

TBrokerAlarms* TBrokerAlarms::Of(TTestBroker& broker)
{
    // Looks only at direct children; null when the broker has none.
    return broker.findChild<TBrokerAlarms*>(QString(), Qt::FindDirectChildrenOnly);
}

TIPString TBrokerAlarms::ListMessage() const
{
    TIPString m;
    m.AddByte(MsgSyncAlarms);
    for (const TAlarm& a : Alarms) {
        m.AddInt(a.Id);
        m.AddByte(a.Kind);
        m.AddByte(a.Market);
        m.AddString(a.Symbol);
        m.AddByte(a.Cond);
        m.AddCurr(a.Level);
        m.AddByte(a.UseBid ? 1 : 0);
    }
    return m;
}

void TBrokerAlarms::SendList(TBrokerSession& session) const
{
    TIPString m = ListMessage();
    if (CutBytes > 0)
        m = TIPString(m.Body().left(std::max<qsizetype>(1, m.Body().size() - CutBytes)));
    if (!ToEverySession) {
        session.Send(m);
        return;
    }
    for (TBrokerSession* other : FBroker->findChildren<TBrokerSession*>())
        if (other->IsConnected())
            other->Send(m);
}

void RegisterAlarmHandlers(TTestBroker& broker)
{
    // The check keeps a second call from registering the handlers twice.
    if (!TBrokerAlarms::Of(broker))
        new TBrokerAlarms(&broker);
}
