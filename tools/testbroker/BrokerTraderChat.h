#pragma once
// The traders' chat side of the test broker. A terminal joins the chat with message 104 (its login) and
// gets its identity (107), the traders in the chat (104), the room history (105) and its private history
// (106). Its messages are relayed: 108 to the room or to one trader, confirmed to the sender with its key,
// 110 to the desk, confirmed with 109 and answered by the desk with 110. Message 112 asks for a profile.
// Scripted traders sit in the chat without a terminal; a test makes them speak with Say.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class TBrokerSession;
class TTestBroker;

struct TBrokerTraderProfile
{
    AnsiString Country;
    AnsiString City;
    unsigned char Sex = 0;
    int BirthYear = 0;
    unsigned char BirthMonth = 0;
    unsigned char BirthDay = 0;
    AnsiString Email;
    AnsiString Icq;
    AnsiString Web;
    AnsiString Interests;
    AnsiString About;
};

struct TBrokerTrader
{
    AnsiString Nick;
    int Id = 0;
    bool PrivateAllowed = true;
    // A terminal's connection; null for a scripted trader.
    QPointer<TBrokerSession> Session;
    bool Terminal = false; // joined from a terminal: listed only while its connection lasts
    bool HasProfile = false;
    TBrokerTraderProfile Profile;
};

struct TBrokerChatLine
{
    int Id = 0;
    unsigned char Type = 4;
    TDateTime Time = 0;
    AnsiString From;
    AnsiString To;
    AnsiString Color;
    AnsiString Style;
    AnsiString Text;
};

class TBrokerChat : public QObject
{
    Q_OBJECT

public:
    explicit TBrokerChat(TTestBroker* broker);

    // A trader without a terminal.
    TBrokerTrader& AddScriptedTrader(const AnsiString& nick, int id, bool privateAllowed);
    // A scripted trader's line: to the room (to empty or a nick, type 4) or private (type 5), relayed as
    // a terminal's would be. Answers the line's id.
    int Say(const AnsiString& from, const AnsiString& to, bool priv, const AnsiString& color, const AnsiString& style,
            const AnsiString& text);
    // The traders in the chat (104) to every terminal in it, after the list changed.
    void AnnounceLogins();
    // A text line (type 6) to every terminal in the chat.
    void SayTextLine(const AnsiString& color, const AnsiString& text);
    // The desk writes to a terminal's login (message 110, type 0).
    void DeskSays(const AnsiString& login, const AnsiString& text);

    QList<TBrokerTrader> Traders;
    QList<TBrokerChatLine> Room;
    QList<TBrokerChatLine> Private;
    // The desk's answer to every support message; empty: none.
    AnsiString DeskAnswer = "Thank you, the desk will answer shortly.";
    // A trader's answer to every line of a terminal: the recipient answers a private line privately, the
    // first other trader in the chat answers a room line; empty: none.
    AnsiString TraderAnswer;
    // Off: the answer leaves in the confirmation's write. On: in a write of its own, once the terminal has
    // acknowledged the confirmation.
    bool AnswerApart = false;
    // Off: messages 108 and 110 of the terminals are taken without a confirmation (time-out tests).
    bool Confirm = true;
    // The web password each terminal gets with its identity.
    AnsiString WebPassword = "p&ss word";

private:
    void Join(TBrokerSession& session, const AnsiString& login);
    void SendLogins(TBrokerSession& session) const;
    void Relay(const TBrokerChatLine& line, TBrokerSession* sender, int confirmation);
    TBrokerTrader* BySession(const TBrokerSession& session);
    TBrokerTrader* ByNick(const AnsiString& nick);
    static TIPString MessageOf(const TBrokerChatLine& line, int confirmation);
    // Sends the answer to a terminal's line now or after the terminal's next acknowledgement (AnswerApart).
    void Answer(TBrokerSession& session, std::function<void()> send);

    TTestBroker* FBroker;
    QList<QPair<QPointer<TBrokerSession>, std::function<void()>>> FAnswers;
    int FNextId = 1000;
};

// The chat side of a broker, created on first use.
TBrokerChat& BrokerChat(TTestBroker& broker);
