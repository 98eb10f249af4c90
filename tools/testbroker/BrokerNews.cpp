// The broker's news: the section list (66), headlines (64) and bodies (65) on request and after login, and
// the browser's link tree (70) after login.
#include "connection/MsgCodes.h"
#include "platform/DateTime.h"
#include "testbroker/TestBroker.h"

#include <QDateTime>

namespace {

// A scripted news item: its section index, id, title, whether the body is HTML, the body, and how
// many days before today it is dated.
struct TDemoNews
{
    int Section;
    int Id;
    const char* Title;
    bool Html;
    const char* Body;
    int DaysAgo;
};

// Titles and bodies are windows-1251 bytes, as the server sends them.
const TDemoNews DemoNews[] = {
    {0, 101, "Central bank keeps the key rate", false, "The central bank kept its key rate unchanged today.\r\nMarkets had expected the decision.", 0},
    {0, 102, "Oil rises on supply worries", true, "<html><body><h3>Oil rises</h3><p>Brent gained <b>1.2%</b> in early trade.</p></body></html>", 0},
    {0, 100, "Weekly outlook", false, "Quiet week ahead.", 3},
    {1, 201, "\xd0\xe5\xe7\xf3\xeb\xfc\xf2\xe0\xf2\xfb \xea\xee\xec\xef\xe0\xed\xe8\xe8", true, "<p>\xc2\xfb\xf0\xf3\xf7\xea\xe0 \xe2\xfb\xf0\xee\xf1\xeb\xe0.</p>", 1},
    {1, 202, "Annual report published", true, "<a href=\"https://broker.example.com/report\">report</a>", 0},
};

// The headlines' ids follow their times, day and clock alike, as the store shows them in id order.
TDateTime DemoTime(int daysAgo, int id)
{
    // Dated on the local calendar at 9:(10 + id % 100), so within a day the clock rises with the
    // id: 100 at 9:10, 101 at 9:11, 102 at 9:12.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date().addDays(-daysAgo);
    return EncodeDateTime(date.year(), date.month(), date.day(), 9, 10 + id % 100, 0);
}

TIPString Sections()
{
    TIPString m;
    m.AddByte(MsgNewsSections);
    // Each section name ends with a semicolon, the last one too.
    m.AddString("Markets;Companies;");
    return m;
}

TIPString Headlines()
{
    TIPString m;
    m.AddByte(MsgNewsHeadlines);
    // All items go out in table order, whatever their section or date.
    for (const TDemoNews& n : DemoNews) {
        m.AddByte(static_cast<unsigned char>(n.Section));
        m.AddInt(n.Id);
        m.AddString(n.Title);
        m.AddDateTime(DemoTime(n.DaysAgo, n.Id));
    }
    return m;
}

TIPString LinkTree()
{
    struct TLink
    {
        int Level;
        const char* Title;
        const char* Address;
    } links[] = {
        {1, "Broker home", "https://broker.example.com/"},
        {0, "Markets", ""},
        {1, "Trading hours", "https://broker.example.com/hours"},
        {1, "Contract specifications", "https://broker.example.com/specs"},
        {0, "Account", ""},
        {1, "https://broker.example.com/account", ""},
    };
    TIPString m;
    m.AddByte(MsgLinkTree);
    for (const TLink& l : links) {
        // Each entry starts with an int 0, then its level, title and address; the level 0 entries
        // are sent with an empty address.
        m.AddInt(0);
        m.AddInt(l.Level);
        m.AddString(l.Title);
        m.AddString(l.Address);
    }
    return m;
}

} // namespace

void RegisterNewsHandlers(TTestBroker& broker)
{
    // A sections request is answered with both the section list and the headlines.
    broker.OnRequest(MsgNewsSections, [](TBrokerSession&, TIPString&) { return QList<TIPString>{Sections(), Headlines()}; });
    broker.OnRequest(MsgNewsBody, [](TBrokerSession&, TIPString& request) {
        // The login is read only to reach the section and id that follow it.
        request.ReadString(); // login
        const int section = request.ReadByte();
        const int id = static_cast<int>(request.ReadInt());
        QList<TIPString> reply;
        // An unknown section and id give an empty reply; each matching item gives one body
        // message.
        for (const TDemoNews& n : DemoNews) {
            if (n.Section != section || n.Id != id)
                continue;
            TIPString m;
            m.AddByte(MsgNewsBody);
            m.AddByte(static_cast<unsigned char>(section));
            m.AddInt(id);
            m.AddByte(n.Html ? 1 : 0);
            m.AddString(n.Body);
            reply.append(m);
        }
        return reply;
    });
    // After each login the session gets the link tree, then the sections, then the headlines.
    broker.AfterLogin.push_back([](TBrokerSession& session) {
        session.Send(LinkTree());
        session.Send(Sections());
        session.Send(Headlines());
    });
}
