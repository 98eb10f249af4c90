#pragma once
// TSynchronizer: the connection's health figures. Counts the TCP messages and the gaps in their
// sequence numbers, sends a ping (message 9) every 10 seconds and smooths the time until the server
// echoes it. Created once by the main window at start-up, reachable through the global `Synchronizer`.
#include "platform/Types.h"

#include <QTimer>

class TClock;
class TWireHost;

class TSynchronizer
{
public:
    static constexpr int PingIntervalMs = 10000;
    // Sequence numbers run 0..254; 255 cannot travel in a Byte field.
    static constexpr int SequenceCycle = 255;

    TSynchronizer();
    ~TSynchronizer();
    TSynchronizer(const TSynchronizer&) = delete;
    TSynchronizer& operator=(const TSynchronizer&) = delete;

    void SetHost(TWireHost* host) { Host = host; }
    // nullptr: the application clock.
    void SetClock(TClock* clock) { Clock = clock; }

    void Start();
    void Stop();
    void CountMessage(unsigned char sequence);
    void OnPingReply(unsigned char sequence);
    AnsiString GetStatusText() const { return Status; }
    // The timer's tick.
    void SendPing();

    QTimer& PingTimer() { return Timer; }
    unsigned char ExpectedSequence() const { return Expected; }
    int LostCount() const { return Lost; }
    int ReceivedCount() const { return Received; }
    unsigned char PingSequence() const { return PingSeq; }
    int PingTime() const { return PingMs; }

private:
    qint64 NowMs() const;
    static unsigned char NextSequence(unsigned char s) { return s >= SequenceCycle - 1 ? 0 : s + 1; }

    QTimer Timer;
    unsigned char Expected = 0;
    int Lost = 0;
    int Received = 0;
    AnsiString Status;
    unsigned char PingSeq = 0;
    qint64 PingSentMs = 0;
    bool PingOutstanding = false; // a ping of this connection waits for its answer
    int PingMs = 0;
    TWireHost* Host = nullptr;
    TClock* Clock = nullptr;
};

extern TSynchronizer* Synchronizer;
