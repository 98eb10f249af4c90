#include "connection/UdpChannel.h"

#include "connection/FrameCoder.h"
#include "connection/MsgCodes.h"
#include "platform/Clock.h"
#include "platform/OwnText.h"
#include "platform/Codepage.h"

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
    // Both families: a server reached over IPv6 sends from its IPv6 address. A machine without IPv6
    // still hears IPv4.
    const auto mode = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
    return FSocket->bind(QHostAddress::Any, port, mode) || FSocket->bind(QHostAddress::AnyIPv4, port, mode);
}

void TUdpChannel::Close()
{
    FSocket->close();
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

void TUdpChannel::Drop(const QHostAddress& sender, const AnsiString& reason)
{
    ++FDropped;
    const TDateTime now = AppClock().Now();
    constexpr TDateTime OneMinute = 1.0 / (24 * 60);
    if (FLastDropLine != 0 && now - FLastDropLine < OneMinute)
        return;
    FLastDropLine = now;
    if (Log)
        Log(QtToAnsi(OwnText(1000, "UDP side channel: %1 datagram(s) dropped, the last from %2: %3")
                         .arg(FDropped)
                         .arg(sender.toString(), AnsiToQt(reason))));
    FDropped = 0;
}

void TUdpChannel::ReadDatagrams()
{
    while (FSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = FSocket->receiveDatagram(MaxDatagram + 1);
        const QByteArray data = datagram.data();
        const QHostAddress sender = datagram.senderAddress();
        if (!FromServer(sender)) {
            Drop(sender, QtToAnsi(OwnText(1001, "not the server's address")));
            continue;
        }
        if (data.isEmpty() || data.size() > MaxDatagram) {
            Drop(sender, QtToAnsi(data.isEmpty() ? OwnText(1002, "empty")
                                                 : OwnText(1003, "longer than %1 bytes").arg(MaxDatagram)));
            continue;
        }
        if (OnTraffic)
            OnTraffic(data.size());
        const AnsiString reason = HandleDatagram(data);
        if (!reason.isEmpty())
            Drop(sender, reason);
    }
}

AnsiString TUdpChannel::HandleDatagram(AnsiString data)
{
    TIPString message;
    AnsiString dropped;
    // A datagram stands alone: what of it is not a whole frame goes with it and never waits for the next.
    AnsiString pending;
    while (!data.isEmpty()) {
        if (!Coder().DecodeFrame(data, pending, message))
            return !pending.isEmpty() || !data.isEmpty() ? QtToAnsi(OwnText(1004, "not a whole frame")) : dropped;
        if (message.IsEmpty())
            continue;
        const unsigned char code = message.ReadByte();
        if (code == MsgUdpProbe) {
            // Answered whatever the state; the rest of the datagram is dropped.
            if (SendToServer)
                SendToServer(ProbeAnswer());
            return dropped;
        }
        if (!IsOnline || !IsOnline())
            return QtToAnsi(OwnText(1005, "message %1 while not online").arg(code));
        if (!RoutedOverUdp(code)) {
            dropped = QtToAnsi(OwnText(1006, "message %1 is not taken over UDP").arg(code));
            continue;
        }
        if (Dispatch)
            Dispatch(code, message);
    }
    return dropped;
}
