/*
 * Plays the server of the traders' chat. It keeps the traders, the room lines and the private
 * lines, and answers the terminal's chat messages through handlers registered on the broker. A
 * terminal's login binds it to a trader record, which then gets its identity, the presence list
 * and its histories. Each line a terminal writes is stored, relayed to the terminals it reaches
 * and confirmed to the writer with its key. Answers from a trader or the desk either share the
 * confirmation's write or wait in a queue for the terminal's next acknowledgement. BrokerChat
 * makes the object once per broker and finds it again by its object name.
 */
#include "testbroker/BrokerTraderChat.h"

#include "connection/MsgCodes.h"
#include "platform/DateTime.h"
#include "testbroker/TestBroker.h"

#include <QDateTime>

namespace {

TDateTime Now()
{
    // Local time to whole seconds: milliseconds are dropped, so lines written within one second
    // carry the same time.
    const QDateTime now = QDateTime::currentDateTime();
    return EncodeDateTime(now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
                          now.time().minute(), now.time().second());
}

// A line of the support desk to one trader, sent now.
TIPString DeskLine(const AnsiString& text)
{
    TIPString m;
    // A desk line carries type 0, the current time, a fixed colour, an empty string and the text.
    m.AddByte(MsgTraderSupport);
    m.AddByte(0);
    m.AddDateTime(Now());
    m.AddString("Blue");
    m.AddString("");
    m.AddString(text);
    return m;
}

void AddHistory(TIPString& m, const QList<TBrokerChatLine>& lines)
{
    // Newest first.
    m.AddInt(lines.size());
    // Walks the list backwards so the newest line goes first. The count covers the whole list, and
    // a line's type is not written.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        m.AddInt(it->Id);
        m.AddDateTime(it->Time);
        m.AddString(it->From);
        m.AddString(it->To);
        m.AddString(it->Color);
        m.AddString(it->Style);
        m.AddString(it->Text);
    }
}

} // namespace

TBrokerChat& BrokerChat(TTestBroker& broker)
{
    // The constructor sets this object name, so every later call finds the same object and the
    // message handlers are registered only once per broker.
    if (auto* chat = broker.findChild<TBrokerChat*>("BrokerChat", Qt::FindDirectChildrenOnly))
        return *chat;
    return *new TBrokerChat(&broker);
}

TBrokerChat::TBrokerChat(TTestBroker* broker) : QObject(broker), FBroker(broker)
{
    setObjectName(QStringLiteral("BrokerChat"));
    broker->OnMessage(MsgTraderLogins, [this](TBrokerSession& session, unsigned char, TIPString& m) {
        Join(session, m.ReadString());
    });
    broker->OnMessage(MsgTraderMessage, [this](TBrokerSession& session, unsigned char, TIPString& m) {
        TBrokerChatLine line;
        line.From = m.ReadString();
        // The sender's key comes back in the confirmation, which pairs it with the line it wrote.
        const int key = static_cast<int>(m.ReadInt());
        line.To = m.ReadString();
        const bool priv = m.ReadByte() != 0;
        line.Color = m.ReadString();
        line.Text = m.ReadString();
        // A private line without a recipient goes to the room.
        line.Type = priv && !line.To.isEmpty() ? 5 : 4;
        // Ids come from one counter starting at 1000, shared by relayed lines, Say and answers.
        line.Id = FNextId++;
        line.Time = Now();
        // A connection bound to a trader is named by that trader's nick, whatever name the message
        // carries; an unbound connection keeps the name it sent.
        if (const TBrokerTrader* sender = BySession(session))
            line.From = sender->Nick;
        // Between BeginWrite and EndWrite the confirmation and any answer sent at once leave in
        // one write; with AnswerApart the answer waits for message 109 instead.
        session.BeginWrite();
        // With Confirm off, the sender also gets 0 in place of its key.
        Relay(line, &session, Confirm ? key : 0);
        if (!TraderAnswer.isEmpty()) {
            TBrokerChatLine answer;
            answer.Type = line.Type;
            answer.Color = "Navy";
            answer.Text = TraderAnswer;
            // Example: a private line from X to Y is answered by Y privately to X. A room line
            // from X is answered by the first listed trader not named X, or by an empty name when
            // X is alone.
            if (line.Type == 5) {
                answer.From = line.To;
                answer.To = line.From;
            } else {
                for (const TBrokerTrader& t : Traders)
                    if (t.Nick != line.From) {
                        answer.From = t.Nick;
                        break;
                    }
            }
            // The answer is copied into the closure and gets its id and time only when it is sent,
            // so a held-back answer takes the next free id at that moment.
            Answer(session, [this, answer]() mutable {
                answer.Id = FNextId++;
                answer.Time = Now();
                Relay(answer, nullptr, 0);
            });
        }
        session.EndWrite();
    });
    broker->OnMessage(MsgTraderSupport, [this](TBrokerSession& session, unsigned char, TIPString& m) {
        const AnsiString login = m.ReadString();
        const int key = static_cast<int>(m.ReadInt());
        m.ReadString(); // colour
        m.ReadString(); // text
        // With Confirm off, neither the confirmation nor the desk's answer goes out, and the
        // message is only consumed.
        if (!Confirm)
            return;
        TIPString confirmed;
        confirmed.AddByte(MsgTraderConfirmed);
        confirmed.AddInt(key);
        confirmed.AddDateTime(Now());
        session.BeginWrite();
        session.Send(confirmed);
        if (!DeskAnswer.isEmpty()) {
            // The connection is held by QPointer: if it closes before the acknowledgement arrives,
            // the queued desk answer sends nothing.
            Answer(session, [session = QPointer<TBrokerSession>(&session), text = DeskAnswer] {
                if (session)
                    session->Send(DeskLine(text));
            });
        }
        session.EndWrite();
        (void)login;
    });
    broker->OnMessage(MsgTraderProfile, [this](TBrokerSession& session, unsigned char, TIPString& m) {
        const AnsiString nick = m.ReadString();
        TIPString reply;
        reply.AddByte(MsgTraderProfile);
        const TBrokerTrader* trader = ByNick(nick);
        // An unknown nick and a trader without a profile both get the single byte 0.
        if (!trader || !trader->HasProfile) {
            reply.AddByte(0);
        } else {
            const TBrokerTraderProfile& p = trader->Profile;
            reply.AddByte(1);
            reply.AddString(trader->Nick);
            // Every profile carries the same fixed registration time.
            reply.AddDateTime(EncodeDateTime(2024, 2, 1, 10, 0, 0));
            reply.AddString(p.Country);
            reply.AddString(p.City);
            reply.AddByte(p.Sex);
            reply.AddInt(p.BirthYear);
            reply.AddByte(p.BirthMonth);
            reply.AddByte(p.BirthDay);
            reply.AddString(p.Email);
            reply.AddString(p.Icq);
            reply.AddString(p.Web);
            reply.AddString(p.Interests);
            reply.AddString(p.About);
        }
        session.Send(reply);
    });
    // The window's state (111) is only recorded; an acknowledgement (109) lets an answer held back go.
    broker->OnMessage(MsgTraderChatState, [](TBrokerSession&, unsigned char, TIPString&) {});
    broker->OnMessage(MsgTraderAck, [this](TBrokerSession& session, unsigned char, TIPString&) {
        // Each acknowledgement sends only the oldest answer queued for this connection; a second
        // queued answer needs another 109, and an acknowledgement with nothing queued does
        // nothing.
        for (qsizetype i = 0; i < FAnswers.size(); ++i)
            if (FAnswers[i].first == &session) {
                const std::function<void()> send = FAnswers.takeAt(i).second;
                send();
                return;
            }
    });
}

void TBrokerChat::Answer(TBrokerSession& session, std::function<void()> send)
{
    // Queued answers are kept in arrival order together with their connection, for the
    // acknowledgement handler to take out.
    if (AnswerApart)
        FAnswers.append({QPointer<TBrokerSession>(&session), std::move(send)});
    else
        send();
}

TBrokerTrader* TBrokerChat::BySession(const TBrokerSession& session)
{
    // Returns the first trader bound to the connection, as a pointer into Traders.
    for (TBrokerTrader& t : Traders)
        if (t.Session == &session)
            return &t;
    return nullptr;
}

TBrokerTrader* TBrokerChat::ByNick(const AnsiString& nick)
{
    for (TBrokerTrader& t : Traders)
        if (t.Nick == nick)
            return &t;
    return nullptr;
}

TBrokerTrader& TBrokerChat::AddScriptedTrader(const AnsiString& nick, int id, bool privateAllowed)
{
    TBrokerTrader t;
    t.Nick = nick;
    t.Id = id;
    t.PrivateAllowed = privateAllowed;
    Traders.append(t);
    // The reference is into Traders, so a caller can set a profile on the new trader right after
    // adding it.
    return Traders.last();
}

void TBrokerChat::SendLogins(TBrokerSession& session) const
{
    TIPString m;
    m.AddByte(MsgTraderLogins);
    QList<const TBrokerTrader*> present;
    // Scripted traders are always listed, and a terminal's trader only while its connection is up,
    // so a closed terminal drops out of the next list.
    for (const TBrokerTrader& t : Traders)
        if (!t.Terminal || (t.Session && t.Session->IsConnected()))
            present.append(&t);
    // The count comes first, then per trader its nick, its id and whether it allows private lines,
    // as 0 or 1.
    m.AddInt(present.size());
    for (const TBrokerTrader* p : present) {
        const TBrokerTrader& t = *p;
        m.AddString(t.Nick);
        m.AddInt(t.Id);
        m.AddByte(t.PrivateAllowed ? 1 : 0);
    }
    session.Send(m);
}

void TBrokerChat::AnnounceLogins()
{
    // Each trader with a connection gets the full list again, including the one that just joined.
    for (const TBrokerTrader& t : Traders)
        if (t.Session)
            SendLogins(*t.Session);
}

void TBrokerChat::Join(TBrokerSession& session, const AnsiString& login)
{
    TBrokerTrader* trader = ByNick(login);
    // An unknown login becomes a new trader with id 500 plus the list's size (502 when two traders
    // are listed) and a default profile. A scripted trader's nick takes over that existing record
    // instead.
    if (!trader) {
        TBrokerTrader t;
        t.Nick = login;
        t.Id = 500 + static_cast<int>(Traders.size());
        t.HasProfile = true;
        t.Profile.Country = "Latvia";
        t.Profile.City = "Riga";
        t.Profile.Sex = 2;
        Traders.append(t);
        trader = &Traders.last();
    }
    // Binding marks the trader as a terminal, so from now on it is listed only while this
    // connection lasts.
    trader->Session = &session;
    trader->Terminal = true;
    TIPString identity;
    identity.AddByte(MsgTraderIdentity);
    identity.AddInt(trader->Id);
    identity.AddString(trader->Nick);
    identity.AddString(WebPassword);
    session.Send(identity);
    // The identity goes first, then the list to everyone, then the room history, then the private
    // lines this nick wrote or received.
    AnnounceLogins();
    TIPString room;
    room.AddByte(MsgTraderRoomHistory);
    AddHistory(room, Room);
    session.Send(room);
    QList<TBrokerChatLine> mine;
    for (const TBrokerChatLine& l : Private)
        if (l.From == trader->Nick || l.To == trader->Nick)
            mine.append(l);
    TIPString priv;
    priv.AddByte(MsgTraderPrivateHistory);
    AddHistory(priv, mine);
    session.Send(priv);
}

TIPString TBrokerChat::MessageOf(const TBrokerChatLine& line, int confirmation)
{
    TIPString m;
    m.AddByte(MsgTraderMessage);
    m.AddByte(line.Type);
    // A text line (type 6) carries no key, id or names: only its time, colour, style and text.
    if (line.Type == 6) {
        m.AddDateTime(line.Time);
        m.AddString(line.Color);
        m.AddString(line.Style);
        m.AddString(line.Text);
        return m;
    }
    // Every receiver but the sender gets 0 here.
    m.AddInt(confirmation);
    m.AddInt(line.Id);
    m.AddDateTime(line.Time);
    m.AddString(line.From);
    m.AddString(line.To);
    m.AddString(line.Color);
    m.AddString(line.Style);
    m.AddString(line.Text);
    return m;
}

void TBrokerChat::Relay(const TBrokerChatLine& line, TBrokerSession* sender, int confirmation)
{
    // Text lines are not stored. The room keeps at most 40 lines, dropping the oldest once a 41st
    // arrives.
    if (line.Type != 6)
        (line.Type == 5 ? Private : Room).append(line);
    if (Room.size() > 40)
        Room.removeFirst();
    for (const TBrokerTrader& t : Traders) {
        // Scripted traders have no connection and are skipped, as are connections that have
        // closed.
        if (!t.Session || !t.Session->IsConnected())
            continue;
        const bool isSender = t.Session == sender;
        // A private line reaches only its two names, while room and text lines reach every
        // connected terminal; the sender always gets its own line back.
        const bool reaches = line.Type != 5 || t.Nick == line.To || t.Nick == line.From;
        if (isSender)
            t.Session->Send(MessageOf(line, confirmation));
        else if (reaches)
            t.Session->Send(MessageOf(line, 0));
    }
}

int TBrokerChat::Say(const AnsiString& from, const AnsiString& to, bool priv, const AnsiString& color,
                     const AnsiString& style, const AnsiString& text)
{
    TBrokerChatLine line;
    line.Id = FNextId++;
    // Say uses priv as given, without the terminal rule that a private line with an empty
    // recipient goes to the room.
    line.Type = priv ? 5 : 4;
    line.Time = Now();
    line.From = from;
    line.To = to;
    line.Color = color;
    line.Style = style;
    line.Text = text;
    // No sender is passed, so no connection gets a confirmation key.
    Relay(line, nullptr, 0);
    return line.Id;
}

void TBrokerChat::SayTextLine(const AnsiString& color, const AnsiString& text)
{
    TBrokerChatLine line;
    // Type 6 lines keep id 0 and have no names.
    line.Type = 6;
    line.Time = Now();
    line.Color = color;
    line.Text = text;
    Relay(line, nullptr, 0);
}

void TBrokerChat::DeskSays(const AnsiString& login, const AnsiString& text)
{
    for (const TBrokerTrader& t : Traders) {
        // The desk line goes straight to each connection bound to that login; it is not stored.
        if (t.Nick != login || !t.Session)
            continue;
        t.Session->Send(DeskLine(text));
    }
}

void RegisterTraderChatHandlers(TTestBroker& broker)
{
    // Two traders who sit in the chat without a terminal, and a room that has been talking.
    TBrokerChat& chat = BrokerChat(broker);
    TBrokerTrader& anna = chat.AddScriptedTrader("Anna", 301, true);
    anna.HasProfile = true;
    anna.Profile = {"Latvia", "Riga", 1, 1990, 5, 3, "anna@example.com", "", "https://broker.example.com/anna", "Futures", "Trades the open."};
    // The second scripted trader has id 0, has no profile and does not allow private lines.
    chat.AddScriptedTrader("boris", 0, false);
    const struct
    {
        const char* From;
        const char* To;
        const char* Color;
        const char* Text;
    } lines[] = {
        {"Anna", "", "Navy", "Good morning, everybody <smiley happy>"},
        {"boris", "Anna", "Green", "Morning! The calendar is <a target=\"_blank\" href=\"https://broker.example.com/calendar\">here</a> <smiley wink>"},
        {"Anna", "", "Maroon", "<b>Oil</b> looks <i>strong</i> today <smiley cool>"},
    };
    int minute = 0;
    for (const auto& l : lines) {
        TBrokerChatLine line;
        // The scripted room lines take ids 900, 901 and 902, below the 1000 where new lines start.
        // Their times are 9:30, 9:31 and 9:32 today, local time.
        line.Id = 900 + minute;
        line.Type = 4;
        const QDate today = QDate::currentDate();
        line.Time = EncodeDateTime(today.year(), today.month(), today.day(), 9, 30 + minute++, 0);
        line.From = l.From;
        line.To = l.To;
        line.Color = l.Color;
        line.Text = l.Text;
        chat.Room.append(line);
    }
}
