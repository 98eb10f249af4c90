// The road of server bytes without the window: reads of any size are cut into frames, each frame's
// sequence byte goes to the heartbeat and its code through the dispatcher's table to handlers that read
// the fields of their row; reply and push parts go through the request queue, whose completed messages
// come back through the table.
#include "connection/FrameCoder.h"
#include "connection/MsgCodes.h"
#include "connection/MsgReceiver.h"
#include "connection/Synchronizer.h"
#include "connection/WireHost.h"
#include "platform/Clock.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {

class TFuzzHandlers;

// Runs `read` while the message has bytes and each read consumes some.
template <class F>
void ReadAll(TIPString& m, F read)
{
    int left = m.Length();
    while (left > 0) {
        read();
        const int now = m.Length();
        if (now >= left)
            break;
        left = now;
    }
}

class TFuzzHost : public TWireHost
{
public:
    TFuzzHandlers* Handlers = nullptr;
    int Depth = 0;
    void SendToServer(TIPString message) override { (void)message.AsString(); }
    void ProcessMessage(unsigned char code, TIPString message) override;
    bool IsOnline() const override { return true; }
    void ShowConnectionText(const AnsiString&) override {}
    void RepaintStatus() override {}
};

class TFuzzHandlers : public TMsgHandlers
{
public:
    TMsgReceiver Receiver;
    TSynchronizer Sync;
    TManualClock Clock;

    bool IsOnline() const override { return Online; }
    void AddSysLog(const AnsiString&) override {}
    bool Online = true;

    void HandleLoginAccepted(unsigned char, TIPString& m) override
    {
        m.ReadString();
        m.ReadDateTime();
        ReadAll(m, [&] { m.ReadBlock(); });
    }
    void HandleLoginRefused(unsigned char, TIPString&) override {}
    void HandleServerClose(unsigned char, TIPString&) override { Online = false; }
    void HandleSessionReady(unsigned char, TIPString&) override { Online = true; }
    void HandleWebPageUrl(unsigned char, TIPString& m) override { m.ReadString(); }
    void HandlePing(unsigned char, TIPString& m) override { Sync.OnPingReply(m.ReadByte()); }
    void HandleChartCandles(unsigned char, TIPString& m) override
    {
        ReadAll(m, [&] {
            m.ReadByte();
            m.ReadByte();
            m.ReadByte();
            m.ReadDateTime();
            for (int i = 0; i < 4; ++i)
                m.ReadCurr();
            m.ReadInt();
        });
    }
    void HandleUnusedText(unsigned char, TIPString& m) override { m.ReadString(); }
    void HandleAlarmContacts(unsigned char, TIPString& m) override
    {
        m.ReadString();
        m.ReadString();
    }
    void HandleReportTexts(unsigned char, TIPString& m) override
    {
        for (int i = 0; i < 5; ++i)
            m.ReadString();
    }
    void HandleHelpUrl(unsigned char, TIPString& m) override { m.ReadString(); }
    void HandleQuoteBatch(unsigned char, TIPString& m) override
    {
        m.ReadDateTime();
        ReadAll(m, [&] {
            m.ReadByte();
            m.ReadByte();
            m.ReadCurr();
            m.ReadCurr();
        });
    }
    void HandlePriceBatch(unsigned char c, TIPString& m) override { HandleQuoteBatch(c, m); }
    void HandleSymbolTables(unsigned char, TIPString& m) override { ReadAll(m, [&] { m.ReadString(); }); }
    void HandleOptionSymbols(unsigned char, TIPString& m) override { ReadAll(m, [&] { m.ReadString(); }); }
    void HandleServerDate(unsigned char, TIPString& m) override { m.ReadDateTime(); }
    void HandleHistory(unsigned char, TIPString& m) override
    {
        m.ReadInt();
        ReadAll(m, [&] { m.ReadDateTime(); });
    }
    void HandleServerClock(unsigned char, TIPString& m) override { m.ReadDateTime(); }
    void HandleServerHourOffset(unsigned char, TIPString& m) override { m.ReadInt(); }
    void HandleChatEcho(unsigned char, TIPString&) override {}
    void HandleAdminChat(unsigned char, TIPString& m) override { m.ReadString(); }
    void HandlePushPart(unsigned char code, TIPString& m) override { Receiver.OnPushPart(code, m); }
    void HandleReplyPart(unsigned char, TIPString& m) override { Receiver.OnReplyPart(m); }
    void HandleSyncOrders(unsigned char, TIPString& m) override { Records(m); }
    void HandleActiveOrders(unsigned char, TIPString& m) override { Records(m); }
    void HandleOrderStatistic(unsigned char, TIPString& m) override { Records(m); }
    void HandleSessionFlags(unsigned char, TIPString& m) override { ReadAll(m, [&] { m.ReadByte(); }); }
    void HandleSyncPositions(unsigned char, TIPString& m) override
    {
        m.ReadCurr();
        m.ReadCurr();
        Records(m);
    }
    void HandleTradeReport(unsigned char, TIPString& m) override { Records(m); }
    void HandleLockMode(unsigned char, TIPString& m) override { m.ReadByte(); }
    void HandleTrades(unsigned char, TIPString& m) override { Records(m); }
    void HandleNewsHeadlines(unsigned char, TIPString& m) override { Records(m); }
    void HandleNewsBody(unsigned char, TIPString& m) override { Records(m); }
    void HandleNewsSections(unsigned char, TIPString& m) override { Records(m); }
    void HandleHolidays(unsigned char, TIPString& m) override { Records(m); }
    void HandleLinkTree(unsigned char, TIPString& m) override
    {
        ReadAll(m, [&] {
            m.ReadInt();
            m.ReadInt();
            m.ReadString();
            m.ReadString();
        });
    }
    void HandleWebHost(unsigned char, TIPString& m) override { m.ReadString(); }
    void HandleAccountOps(unsigned char, TIPString& m) override { Records(m); }
    void HandleSyncAlarms(unsigned char, TIPString& m) override { Records(m); }
    void HandleOptionTable(unsigned char, TIPString& m) override
    {
        m.ReadString();
        Records(m);
    }
    void HandleOptionCounts(unsigned char, TIPString& m) override { ReadAll(m, [&] { m.ReadInt(); }); }
    void HandlePointValues(unsigned char, TIPString& m) override { ReadAll(m, [&] { m.ReadCurr(); }); }
    void HandleOptionFlags(unsigned char, TIPString& m) override { ReadAll(m, [&] { m.ReadByte(); }); }
    void HandleTraderLogins(unsigned char, TIPString& m) override { Records(m); }
    void HandleTraderRoomHistory(unsigned char, TIPString& m) override { Records(m); }
    void HandleTraderPrivateHistory(unsigned char, TIPString& m) override { Records(m); }
    void HandleTraderIdentity(unsigned char, TIPString& m) override
    {
        m.ReadInt();
        m.ReadString();
        m.ReadString();
    }
    void HandleTraderMessage(unsigned char, TIPString& m) override { Records(m); }
    void HandleTraderProfile(unsigned char, TIPString& m) override { Records(m); }
    void HandleAltMarketCaptions(unsigned char, TIPString& m) override { m.ReadByte(); }

private:
    // Records of the later stores: a mix of every field kind until the message ends.
    static void Records(TIPString& m)
    {
        ReadAll(m, [&] {
            m.ReadInt();
            m.ReadString();
            m.ReadCurr();
            m.ReadDateTime();
            m.ReadByte();
            m.ReadBlock();
        });
    }
};

void TFuzzHost::ProcessMessage(unsigned char code, TIPString message)
{
    // Replies nested in replies re-enter the dispatcher; the real server cannot nest without end.
    if (Depth >= 4)
        return;
    ++Depth;
    DispatchMessage(*Handlers, code, message);
    --Depth;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static TFuzzHandlers handlers;
    static TFuzzHost host;
    static bool wired = false;
    if (!wired) {
        wired = true;
        host.Handlers = &handlers;
        handlers.Receiver.SetHost(&host);
        handlers.Receiver.TickTimer().stop();
        handlers.Sync.SetHost(&host);
        handlers.Sync.SetClock(&handlers.Clock);
    }
    // A fresh queue for each input, with one request in flight whose id the corpus knows (1).
    handlers.Receiver.ClearQueue();
    handlers.Receiver.SetRequestCounter(0);
    TIPString request;
    request.AddByte(58);
    handlers.Receiver.AddRequest(39, {}, request);

    // The first byte sets the size of the reads the stream is cut into.
    const int step = 1 + data[0] % 97;
    const TFrameCoder coder;
    AnsiString pending;
    for (std::size_t at = 1; at < size; at += step) {
        AnsiString read(reinterpret_cast<const char*>(data + at), static_cast<int>(qMin<std::size_t>(step, size - at)));
        coder.DecodeAll(read, pending, [&](TIPString& frame) {
            handlers.Sync.CountMessage(frame.ReadByte());
            const unsigned char code = frame.ReadByte();
            host.ProcessMessage(code, frame);
        });
        handlers.Receiver.OnTimer();
    }
    return 0;
}
