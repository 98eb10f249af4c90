#pragma once
// TDBCSignal: the local DBC Signal quote server. Programs on this machine connect to 127.0.0.1:2189,
// register with a handshake, may ask for the status, and then receive every quote that arrives from the
// broker's server as one packet each (layout in platform/QuotePacket.h). At most 10 clients; connects and
// disconnects are logged. Created once by the main window, reachable through the global `DBCSignal`.
#include "platform/Types.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class TLanManager;
class TMarketHost;

class TDBCSignal : public QObject
{
    Q_OBJECT

public:
    struct TDBCClient
    {
        AnsiString Name;  // from the handshake
        int Handle = 0;   // of its connection
        int Sequence = 0; // of its next quote packet, 2 at registration
    };
    static constexpr int MaxClients = 10;
    static constexpr quint16 DefaultPort = 2189;
    // The log keeps the newest lines only.
    static constexpr size_t MaxLogLines = 10000;

    // port 0 asks the system for a free port (tests read it back with Port()).
    explicit TDBCSignal(TLanManager* lanManager, TMarketHost* host = nullptr, quint16 port = DefaultPort);
    ~TDBCSignal() override;
    TDBCSignal(const TDBCSignal&) = delete;
    TDBCSignal& operator=(const TDBCSignal&) = delete;

    void SetHost(TMarketHost* host) { FHost = host; }

    // Starts listening on the loopback address unless already listening; a port in use leaves the server
    // inactive and shows the error box (texts 127 and 128) once, until a later call finds the port free.
    void Open();
    // Stops listening and closes every connection.
    void Close();
    bool IsActive() const;
    quint16 Port() const;
    // The port the next Open listens on (tests take one of their own; 0: any free port).
    void SetPort(quint16 port) { FPort = port; }

    // One packet per registered client.
    void SendQuote(const AnsiString& symbol, int digits, Currency last, Currency bid, Currency ask, Currency high,
                   Currency low, TDateTime time);

    int GetClientCount() const { return ClientLast + 1; }
    // Every client's name followed by "; ", in registration order.
    AnsiString GetClientNames() const;
    // Any open connection, registered or not.
    bool HasConnections() const { return !FConnections.empty(); }
    // Bytes taken from the connections that do not form a whole message yet.
    int PendingBytes() const;

    TLanManager* LanManager;
    unsigned char LastHeader[48] = {};
    std::vector<AnsiString> Log; // one line per connect and disconnect, the last MaxLogLines
    // Bytes a client may leave unread before it is dropped.
    qint64 MaxUnsentBytes = 1 << 20;
    int ClientLast = -1;
    TDBCClient Clients[MaxClients];
    // After every registration and removal: (log, client count, client names).
    std::function<void(const std::vector<AnsiString>&, int, const AnsiString&)> OnClients;

private:
    struct TConnection
    {
        QTcpSocket* Socket = nullptr;
        int Handle = 0;
        QByteArray Pending; // bytes of a message not complete yet
        bool Stalled = false; // past MaxUnsentBytes: gets nothing more and is dropped
    };

    void NewConnection();
    void ClientRead(QTcpSocket* socket);
    void ClientDisconnect(QTcpSocket* socket);
    // Handles the complete messages at the front of the connection's bytes; false when it was closed.
    bool HandleMessages(TConnection& conn);
    bool AddClient(int handle, const AnsiString& name);
    void RemoveClient(int handle);
    // listChanged: a client registered or a registered one left.
    void ClientsChanged(bool listChanged);
    void SendToClient(int handle, const unsigned char* buffer, int length);
    void DropStalled(int handle);
    void AddLog(const AnsiString& line);
    AnsiString LogTime() const;
    TConnection* FindConnection(QTcpSocket* socket);

    TMarketHost* FHost;
    QTcpServer* FServer;
    quint16 FPort;
    bool FRefusalTold = false; // the port's refusal was told and the port has not been free since
    int FNextHandle = 1;
    std::vector<std::unique_ptr<TConnection>> FConnections;
};

extern TDBCSignal* DBCSignal;
