#include "connection/Synchronizer.h"

#include "connection/IPString.h"
#include "connection/MsgCodes.h"
#include "connection/WireHost.h"
#include "platform/Clock.h"

#include <climits>

TSynchronizer* Synchronizer = nullptr;

TSynchronizer::TSynchronizer()
{
    Timer.setInterval(PingIntervalMs);
    // A coarse timer may fire 5 % off: the server expects its pings every ten seconds.
    Timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Timer, &QTimer::timeout, [this] { SendPing(); });
}

TSynchronizer::~TSynchronizer() = default;

qint64 TSynchronizer::NowMs() const
{
    return (Clock ? *Clock : AppClock()).TickMs();
}

void TSynchronizer::Start()
{
    Received = 0;
    Lost = 0;
    PingSeq = 0;
    PingMs = 0;
    PingOutstanding = false;
    Status = "Online";
    Timer.start();
}

void TSynchronizer::Stop()
{
    Timer.stop();
    PingOutstanding = false;
}

void TSynchronizer::CountMessage(unsigned char sequence)
{
    if (Received < INT_MAX)
        ++Received;
    // An empty or broken payload reads its sequence as 255, which the cycle never reaches: without this
    // the gap count below would never end.
    if (sequence >= SequenceCycle)
        return;
    while (sequence != Expected) {
        if (Lost < INT_MAX)
            ++Lost;
        Expected = NextSequence(Expected);
    }
    Expected = NextSequence(Expected);
}

void TSynchronizer::SendPing()
{
    PingSeq = NextSequence(PingSeq);
    PingSentMs = NowMs();
    PingOutstanding = true;
    TIPString ping;
    ping.AddByte(MsgPing);
    ping.AddByte(PingSeq);
    ping.AddInt(PingMs);
    ping.AddInt(Received);
    ping.AddInt(Lost);
    if (Host)
        Host->SendToServer(ping);
}

void TSynchronizer::OnPingReply(unsigned char sequence)
{
    // Only the answer to the ping sent last on this connection: a message 9 that comes before the first
    // ping (its sequence 0 is where the count starts again) or a second answer would time nothing.
    if (!PingOutstanding || sequence != PingSeq)
        return;
    PingOutstanding = false;
    qint64 sample = NowMs() - PingSentMs;
    if (sample < 0)
        sample = 0;
    if (sample > INT_MAX)
        sample = INT_MAX;
    // 0.15 * sample + 0.85 * ping time, truncated; in integers so that 168 does not come out as 167.
    if (PingMs == 0)
        PingMs = static_cast<int>(sample);
    else
        PingMs = static_cast<int>((15 * sample + 85 * static_cast<qint64>(PingMs)) / 100);
    if (Host && Host->IsOnline()) {
        Status = QByteArray::number(PingMs) + "ms";
        Host->RepaintStatus();
    }
}
