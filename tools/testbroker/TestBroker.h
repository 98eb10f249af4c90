#pragma once
// The local test broker: the server side of the protocol on a loopback port. It cuts the terminal's
// frames, answers through handlers registered by message code, answers queued requests (envelope 39) in
// numbered parts, sends pushes and waits for their acknowledgements, and records every message the
// terminal sent. It can be told to misbehave: drop the link, go silent, send garbage or broken frames.
//
// Handlers are registered per code (`OnMessage`, `OnRequest`); each subject registers its own in its own
// file (BrokerWire.cpp, BrokerLogin.cpp, ...) through a Register...Handlers function listed in
// TTestBroker::InstallDefaultHandlers.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;
class TTestBroker;

// One message of the terminal, as the broker took it.
struct TBrokerMessage
{
    int Session = 0;     // number of the connection it came on, from 1
    unsigned char Code = 0;
    TIPString Body;      // the fields after the code
    AnsiString Payload;  // the frame's payload as it travelled
};

// One accepted connection.
class TBrokerSession : public QObject
{
    Q_OBJECT

public:
    TBrokerSession(TTestBroker* broker, QTcpSocket* socket, int number);
    ~TBrokerSession() override;

    int Number() const { return FNumber; }
    bool IsConnected() const;
    // A message with the next sequence number (0..254, then 0 again).
    void Send(const TIPString& message);
    void SendRaw(const AnsiString& bytes);
    // What is sent from BeginWrite to EndWrite leaves in one write of the socket, as a server's answer
    // that the terminal then takes in one read.
    void BeginWrite();
    void EndWrite();
    void Drop();
    // Ends the connection with a reset instead of an orderly close.
    void Reset();
    // An orderly close as a server makes it: what was sent leaves first, what the terminal sent so far is
    // taken (unread bytes would turn the close into a reset), then the socket is closed. Whatever the
    // terminal writes after that is answered by the system with a reset.
    void Close();
    // Every byte the terminal sent on this connection.
    const AnsiString& BytesIn() const { return FBytesIn; }
    unsigned char NextSequence() const { return FSequence; }
    void SetNextSequence(unsigned char sequence) { FSequence = sequence; }

    // Replies being answered part by part: request id -> whole reply body.
    QMap<int, AnsiString> Replies;
    // The push under way, and those waiting for it: a server sends its pushes one after another, each
    // part after the terminal acknowledged the one before.
    struct TPush
    {
        unsigned char Code = 37;
        int Id = 0;
        QList<AnsiString> Parts;
        int NextPart = 0;
    } Push;
    QList<TPush> PushesWaiting;

private:
    void OnReadyRead();
    void Take(AnsiString data);

    TTestBroker* FBroker;
    QTimer* FIdle = nullptr; // the silence after which the connection is closed (TTestBroker::IdleCloseMs)
    QPointer<QTcpSocket> FSocket;
    int FNumber;
    unsigned char FSequence = 0;
    bool FHolding = false;
    AnsiString FHeld;
    AnsiString FPending;
    AnsiString FBytesIn;
};

class TTestBroker : public QObject
{
    Q_OBJECT

public:
    using THandler = std::function<void(TBrokerSession& session, unsigned char code, TIPString& message)>;
    // Answers one request (the inner code's fields) with the nested messages of its reply.
    using TRequestHandler = std::function<QList<TIPString>(TBrokerSession& session, TIPString& request)>;

    explicit TTestBroker(QObject* parent = nullptr);
    ~TTestBroker() override;

    // Listens on 127.0.0.1; port 0 takes a free port. False when the port is taken.
    bool Listen(quint16 port = 0);
    quint16 Port() const;

    // Registration: a later registration for the same code replaces the earlier one.
    void OnMessage(unsigned char code, THandler handler);
    void OnRequest(unsigned char innerCode, TRequestHandler handler);
    void InstallDefaultHandlers();
    // The handler of a request's inner code, or nullptr.
    const TRequestHandler* RequestHandler(unsigned char innerCode) const;

    // The connection taken last (nullptr before the first).
    TBrokerSession* Session() const;
    int SessionCount() const { return FSessionCount; }

    // To the current connection.
    void Send(const TIPString& message);
    void SendRaw(const AnsiString& bytes);
    // A push of nested messages in `parts` parts; part 0 now, each next part when the previous one is
    // acknowledged.
    void SendPush(unsigned char code, int pushId, const QList<TIPString>& messages, int parts);

    // Misbehaviour.
    void DropLink();                  // closes every connection at once
    void ResetLink();                 // resets every connection, as a crashed server or a firewall does
    void CloseLink();                 // closes every connection in order (TBrokerSession::Close)
    bool Silent = false;              // takes and records, answers nothing
    // A connection on which the terminal sent nothing for this long is closed in order, as a server closes a
    // silent link (0: never). Taken by the connections made after it is set.
    int IdleCloseMs = 0;
    AnsiString GarbledFrame() const;  // garbage in front of a valid ping echo
    AnsiString WrongEndFrame() const; // a whole frame whose end byte is 0xAB
    AnsiString OversizedFrame() const; // length bytes past the largest frame (high byte 0x00)

    // Replies to requests go out in this many parts (the last numbered 999).
    int ReplyParts = 1;
    // Sent before every reply part, so that replies arrive out of step with other traffic.
    QList<TIPString> BeforeEachReplyPart;
    // The scripted answer to a login (message 1): sent in order.
    QList<TIPString> LoginReply;
    // What each subject sends once a login was accepted (news, link tree, ...), in registration order.
    std::vector<std::function<void(TBrokerSession&)>> AfterLogin;
    // False: nothing of AfterLogin is sent (tests that count every message of a session).
    bool SendAfterLogin = true;

    // Every message of the terminal, in order, over all connections.
    QList<TBrokerMessage> Received;
    QList<TBrokerMessage> ReceivedWithCode(unsigned char code) const;
    // Frames of the reply part or push part, with a message built from nested messages.
    static AnsiString NestedBody(const QList<TIPString>& messages);

signals:
    void MessageReceived(unsigned char code);
    void SessionStarted();
    void SessionEnded();

private:
    friend class TBrokerSession;
    void OnNewConnection();
    void Take(TBrokerSession& session, const TIPString& payload);
    void SessionGone(TBrokerSession* session);

    QTcpServer* FServer;
    QMap<unsigned char, THandler> FHandlers;
    QMap<unsigned char, TRequestHandler> FRequestHandlers;
    QList<QPointer<TBrokerSession>> FSessions;
    int FSessionCount = 0;
};

// Handler sets, one per subject, each in its own file.
void RegisterWireHandlers(TTestBroker& broker);  // ping, requests in parts, push acknowledgements
void RegisterLoginHandlers(TTestBroker& broker); // the scripted login answer
void RegisterTradingHandlers(TTestBroker& broker); // orders and positions (BrokerTrading.cpp)
void RegisterNewsHandlers(TTestBroker& broker);    // news and the link tree (BrokerNews.cpp)
void RegisterAlarmHandlers(TTestBroker& broker);   // e-mail and SMS alarms (BrokerAlarms.cpp)
void RegisterChatHandlers(TTestBroker& broker);    // the administrator desk's chat (BrokerChat.cpp)
// A line of the administrator desk: code 33 (a chat line) or 35 (a notice), the filler character added.
TIPString DeskLine(unsigned char code, const AnsiString& text);
void RegisterTraderChatHandlers(TTestBroker& broker); // the traders' chat (BrokerTraderChat.cpp)
