#pragma once
// A loopback relay between the terminal and its peer that forwards one byte per write, a tick apart, in
// both directions, so that every handshake and frame arrives split into single-byte reads. It records
// the bytes of each direction, which are the bytes on the wire.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class TByteRelay : public QObject
{
    Q_OBJECT

public:
    // Forwards connections made to Port() to targetHost:targetPort.
    TByteRelay(const QString& targetHost, quint16 targetPort, QObject* parent = nullptr);
    ~TByteRelay() override;

    quint16 Port() const { return FServer.serverPort(); }
    // When false, bytes are forwarded whole as they come (a plain recording relay).
    bool OneBytePerWrite = true;
    // When false, bytes towards the peer go whole: for peers that want a greeting in one read
    // (microsocks); the terminal's reads stay split.
    bool SplitToServer = true;

    // Everything that went through, per direction, over all connections.
    QByteArray ClientToServer;
    QByteArray ServerToClient;

private:
    struct TPair
    {
        QPointer<QTcpSocket> Client;
        QPointer<QTcpSocket> Server;
        QByteArray ToServer;
        QByteArray ToClient;
        bool ClientClosed = false;
        bool ServerClosed = false;
    };

    void OnNewConnection();
    void Pump();

    QString FTargetHost;
    quint16 FTargetPort;
    QTcpServer FServer;
    QTimer FTimer;
    QList<TPair*> FPairs;
};
