/*
 * Sits between a client and a fixed target on loopback, so the bytes of each direction can be
 * paced and recorded. Each accepted connection gets its own outgoing socket to the target, and
 * both join one TPair. The readyRead handlers only queue bytes, in the pair's direction queue and
 * in the relay-wide record. A 1 ms timer then drains the queues in Pump. A close is passed on by
 * Pump, and only after the closing side's queued bytes have been delivered.
 */
#include "support/ByteRelay.h"

#include <QHostAddress>

TByteRelay::TByteRelay(const QString& targetHost, quint16 targetPort, QObject* parent)
    : QObject(parent), FTargetHost(targetHost), FTargetPort(targetPort)
{
    // Port 0 lets the system pick a free port, which Port() then reports.
    FServer.listen(QHostAddress::LocalHost, 0);
    connect(&FServer, &QTcpServer::newConnection, this, &TByteRelay::OnNewConnection);
    FTimer.setInterval(1);
    connect(&FTimer, &QTimer::timeout, this, &TByteRelay::Pump);
    FTimer.start();
}

TByteRelay::~TByteRelay()
{
    // The sockets have no Qt parent, so they are freed here; QPointer reads null for any socket
    // already deleted.
    for (TPair* pair : FPairs) {
        if (pair->Client)
            pair->Client->abort();
        if (pair->Server)
            pair->Server->abort();
        delete pair->Client;
        delete pair->Server;
        delete pair;
    }
}

void TByteRelay::OnNewConnection()
{
    while (QTcpSocket* client = FServer.nextPendingConnection()) {
        // Detached from the server, so only this destructor frees it.
        client->setParent(nullptr);
        auto* pair = new TPair;
        pair->Client = client;
        // Bytes the client sends before this socket connects wait in ToServer, because forward
        // writes only to a connected socket.
        pair->Server = new QTcpSocket;
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        FPairs.append(pair);
        connect(client, &QTcpSocket::readyRead, this, [this, pair] {
            const QByteArray data = pair->Client->readAll();
            ClientToServer += data;
            pair->ToServer += data;
        });
        connect(pair->Server, &QTcpSocket::readyRead, this, [this, pair] {
            const QByteArray data = pair->Server->readAll();
            ServerToClient += data;
            pair->ToClient += data;
        });
        connect(client, &QTcpSocket::disconnected, this, [pair] { pair->ClientClosed = true; });
        connect(pair->Server, &QTcpSocket::disconnected, this, [pair] { pair->ServerClosed = true; });
        // A failed connect also counts as closed, so the client is disconnected once ToClient
        // drains.
        connect(pair->Server, &QTcpSocket::errorOccurred, this, [pair] { pair->ServerClosed = true; });
        connect(pair->Server, &QTcpSocket::connected, this,
                [pair] { pair->Server->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
        pair->Server->connectToHost(FTargetHost, FTargetPort);
    }
}

void TByteRelay::Pump()
{
    for (TPair* pair : FPairs) {
        auto forward = [this](QByteArray& queue, QTcpSocket* to, bool split) {
            if (queue.isEmpty() || !to || to->state() != QAbstractSocket::ConnectedState)
                return;
            // With splitting on, a queue of "abc" goes out as 'a', 'b', 'c' over three ticks; with
            // it off, all three go in one write.
            const int n = OneBytePerWrite && split ? 1 : static_cast<int>(queue.size());
            to->write(queue.left(n));
            to->flush();
            queue.remove(0, n);
        };
        forward(pair->ToServer, pair->Server, SplitToServer);
        forward(pair->ToClient, pair->Client, true);
        // A side that closed is passed on once what it sent has gone through.
        if (pair->ServerClosed && pair->ToClient.isEmpty() && pair->Client
            && pair->Client->state() == QAbstractSocket::ConnectedState)
            pair->Client->disconnectFromHost();
        // Any state but unconnected is closed here, including a socket that is still connecting.
        if (pair->ClientClosed && pair->ToServer.isEmpty() && pair->Server
            && pair->Server->state() != QAbstractSocket::UnconnectedState)
            pair->Server->disconnectFromHost();
    }
}
