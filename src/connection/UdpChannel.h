#pragma once
// TUdpChannel: the server's side channel. The server may send a message as a UDP datagram, one frame
// each, to the local port with the number of its TCP port. The channel answers the server's probe
// (code 12) over the TCP connection and, while online, hands the market data that the server sends this
// way to the dispatcher like a TCP message, without a sequence byte. Only datagrams from the connected
// server's address (IPv4 or IPv6) are taken: any host that reaches the port could otherwise inject any
// message. A datagram stands alone: a frame cut short in it, or bytes that are no frame, are dropped with
// it and never join the next one. Every byte taken counts as traffic. Datagrams that are not taken are
// counted and the count logged, at most one line a minute, so that a feed that is lost shows in the
// system log.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <functional>

class QUdpSocket;

class TUdpChannel : public QObject
{
public:
    // Longest datagram taken; a longer one is no frame of the server's.
    static constexpr int MaxDatagram = 2047;

    explicit TUdpChannel(QObject* parent = nullptr);
    ~TUdpChannel() override;

    // Listens on the port (any local address) unless already listening there; false when it is taken.
    bool Listen(quint16 port);
    void Close();
    quint16 Port() const;
    // The addresses of the connected server; datagrams from any other sender are dropped.
    void SetServer(const QList<QHostAddress>& addresses);
    const QList<QHostAddress>& Server() const { return FServer; }

    // Whether a message of this code may come over UDP: the probe and the high-rate market data.
    static bool RoutedOverUdp(unsigned char code);
    // The probe's answer: a message holding only Byte 12.
    static TIPString ProbeAnswer();

    // Sends a message over the TCP connection.
    std::function<void(TIPString)> SendToServer;
    // The dispatcher: the code and the message after it.
    std::function<void(unsigned char, TIPString)> Dispatch;
    std::function<bool()> IsOnline;
    // Bytes of every datagram taken.
    std::function<void(qint64)> OnTraffic;
    // A line for the system log.
    std::function<void(const AnsiString&)> Log;

    // Datagrams dropped since the last line about them.
    int DroppedCount() const { return FDropped; }

private:
    void ReadDatagrams();
    // The reason a part of the datagram was dropped; empty when all of it was taken.
    AnsiString HandleDatagram(AnsiString data);
    bool FromServer(const QHostAddress& sender) const;
    // Counts a datagram not taken (in whole or in part) and logs the count when a minute has passed
    // since the last line.
    void Drop(const QHostAddress& sender, const AnsiString& reason);

    QUdpSocket* FSocket;
    QList<QHostAddress> FServer;
    int FDropped = 0;
    TDateTime FLastDropLine = 0; // application clock; 0 before the first line
};
