#include "connection/UdpChannel.h"

#include "connection/FrameCoder.h"
#include "connection/MsgCodes.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {

// The frame coder is stateless; the global one may not exist yet in a test.
const TFrameCoder& Coder()
{
    static const TFrameCoder own;
    return FrameCoder ? *FrameCoder : own;
}

} // namespace

TUdpChannel::TUdpChannel(QObject* parent) : QObject(parent), FSocket(new QUdpSocket(this))
{
    connect(FSocket, &QUdpSocket::readyRead, this, &TUdpChannel::ReadDatagrams);
}

TUdpChannel::~TUdpChannel() = default;

bool TUdpChannel::Listen(quint16 port)
{
    if (FSocket->state() == QAbstractSocket::BoundState && FSocket->localPort() == port)
        return true;
    FSocket->close();
    FPending.clear();
    return FSocket->bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
}

void TUdpChannel::Close()
{
    FSocket->close();
    FPending.clear();
}

quint16 TUdpChannel::Port() const
{
    return FSocket->state() == QAbstractSocket::BoundState ? FSocket->localPort() : 0;
}

void TUdpChannel::SetServer(const QList<QHostAddress>& addresses)
{
    FServer = addresses;
}

bool TUdpChannel::RoutedOverUdp(unsigned char code)
{
    // One row per code the server sends this way; everything else (a close, positions, addresses that
    // are opened later) comes only over the connection.
    static constexpr unsigned char Routed[] = {MsgUdpProbe, MsgChartCandles, MsgQuoteBatch, MsgPriceBatch};
    for (unsigned char c : Routed)
        if (c == code)
            return true;
    return false;
}

TIPString TUdpChannel::ProbeAnswer()
{
    TIPString answer;
    answer.AddByte(MsgUdpProbe);
    return answer;
}

bool TUdpChannel::FromServer(const QHostAddress& sender) const
{
    for (const QHostAddress& server : FServer)
        if (server.isEqual(sender, QHostAddress::TolerantConversion))
            return true;
    return false;
}

void TUdpChannel::ReadDatagrams()
{
    while (FSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = FSocket->receiveDatagram(MaxDatagram + 1);
        const QByteArray data = datagram.data();
        if (data.isEmpty() || data.size() > MaxDatagram || !FromServer(datagram.senderAddress()))
            continue;
        if (OnTraffic)
            OnTraffic(data.size());
        HandleDatagram(data);
    }
}

void TUdpChannel::HandleDatagram(AnsiString data)
{
    TIPString message;
    while (!data.isEmpty()) {
        if (!Coder().DecodeFrame(data, FPending, message))
            return;
        if (message.IsEmpty())
            continue;
        const unsigned char code = message.ReadByte();
        if (code == MsgUdpProbe) {
            // Answered whatever the state; the rest of the datagram is dropped.
            if (SendToServer)
                SendToServer(ProbeAnswer());
            return;
        }
        if (!IsOnline || !IsOnline())
            return;
        if (!RoutedOverUdp(code))
            continue;
        if (Dispatch)
            Dispatch(code, message);
    }
}
