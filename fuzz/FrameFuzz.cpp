// The road of server bytes without the window: reads of any size are cut into frames, each frame's
// sequence byte goes to the heartbeat and its code through the dispatcher's table to handlers that read
// the fields of their row; reply and push parts go through the request queue, whose completed messages
// come back through the table.
#include "connection/FrameCoder.h"
#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "connection/MsgReceiver.h"
#include "connection/Synchronizer.h"
#include "connection/WireHost.h"
#include "platform/Clock.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Declared ahead because TFuzzHost keeps a pointer to it and its ProcessMessage is defined only
// after the class.
class TFuzzHandlers;

// Runs `read` while the message has bytes and each read consumes some.
template <class F>
void ReadAll(TIPString& m, F read)
{
    // The loop stops as soon as a read leaves as many bytes as before. For example, with 10 bytes
    // left, a read that takes 4 continues at 6, and a read that takes none ends the loop, so
    // truncated input cannot spin.
    int left = m.Length();
    while (left > 0) {
        read();
        const int now = m.Length();
        if (now >= left)
            break;
        left = now;
    }
}

// A wire host that serialises what is sent and drops it, reports itself always online, ignores
// status and log output, and feeds completed messages back into the dispatcher.
class TFuzzHost : public TWireHost
{
public:
    // This is set once by the first LLVMFuzzerTestOneInput call, before any message can arrive.
    TFuzzHandlers* Handlers = nullptr;
    // Raised around each frame dispatch and each nested ProcessMessage, so nesting counts from the
    // frame.
    int Depth = 0;
    // AsString runs the encoding of every outgoing message, and its result is thrown away.
    void SendToServer(TIPString message) override { (void)message.AsString(); }
    void ProcessMessage(unsigned char code, TIPString message) override;
    bool IsOnline() const override { return true; }
    void ShowConnectionText(const AnsiString&) override {}
    void RepaintStatus() override {}
    void AddSysLog(const AnsiString& text) override { (void)text; }
};

class TFuzzHandlers
{
public:
    TFuzzHandlers()
    {
        // The dispatcher asks Online, which codes 6 and 7 switch, and passes each frame's sequence
        // byte to the synchroniser.
        Dispatcher.IsOnline = [this] { return Online; };
        Dispatcher.OnSequence = [this](unsigned char sequence) { Sync.CountMessage(sequence); };
        using THandler = void (TFuzzHandlers::*)(unsigned char, TIPString&);
        // The code lists are vectors: an initializer_list in an aggregate would not outlive its initialiser.
        const std::pair<std::vector<unsigned char>, THandler> rows[] = {
            {{1}, &TFuzzHandlers::HandleLoginAccepted}, {{2, 3, 4, 5}, &TFuzzHandlers::HandleLoginRefused},
            {{6}, &TFuzzHandlers::HandleServerClose}, {{7}, &TFuzzHandlers::HandleSessionReady},
            {{8}, &TFuzzHandlers::HandleWebPageUrl}, {{9}, &TFuzzHandlers::HandlePing},
            {{10}, &TFuzzHandlers::HandleChartCandles}, {{11, 13, 90}, &TFuzzHandlers::HandleUnusedText},
            {{12}, &TFuzzHandlers::HandleAlarmContacts}, {{14}, &TFuzzHandlers::HandleReportTexts},
            {{15}, &TFuzzHandlers::HandleHelpUrl}, {{16}, &TFuzzHandlers::HandleQuoteBatch},
            {{17}, &TFuzzHandlers::HandlePriceBatch}, {{18}, &TFuzzHandlers::HandleSymbolTables},
            {{19}, &TFuzzHandlers::HandleOptionSymbols}, {{22}, &TFuzzHandlers::HandleServerDate},
            {{24, 28}, &TFuzzHandlers::HandleHistory}, {{27}, &TFuzzHandlers::HandleServerClock},
            {{29}, &TFuzzHandlers::HandleServerHourOffset}, {{32}, &TFuzzHandlers::HandleChatEcho},
            {{33, 35}, &TFuzzHandlers::HandleAdminChat}, {{37, 38}, &TFuzzHandlers::HandlePushPart},
            {{39}, &TFuzzHandlers::HandleReplyPart}, {{40}, &TFuzzHandlers::HandleSyncOrders},
            {{41}, &TFuzzHandlers::HandleActiveOrders}, {{42}, &TFuzzHandlers::HandleOrderStatistic},
            {{43}, &TFuzzHandlers::HandleSessionFlags}, {{48}, &TFuzzHandlers::HandleSyncPositions},
            {{50, 52}, &TFuzzHandlers::HandleTradeReport}, {{51}, &TFuzzHandlers::HandleLockMode},
            {{58}, &TFuzzHandlers::HandleTrades}, {{64}, &TFuzzHandlers::HandleNewsHeadlines},
            {{65}, &TFuzzHandlers::HandleNewsBody}, {{66}, &TFuzzHandlers::HandleNewsSections},
            {{69}, &TFuzzHandlers::HandleHolidays}, {{70}, &TFuzzHandlers::HandleLinkTree},
            {{71}, &TFuzzHandlers::HandleWebHost}, {{82, 83}, &TFuzzHandlers::HandleAccountOps},
            {{88}, &TFuzzHandlers::HandleSyncAlarms}, {{96}, &TFuzzHandlers::HandleOptionTable},
            {{97}, &TFuzzHandlers::HandleOptionCounts}, {{98}, &TFuzzHandlers::HandlePointValues},
            {{99}, &TFuzzHandlers::HandleOptionFlags}, {{104}, &TFuzzHandlers::HandleTraderLogins},
            {{105}, &TFuzzHandlers::HandleTraderRoomHistory}, {{106}, &TFuzzHandlers::HandleTraderPrivateHistory},
            {{107}, &TFuzzHandlers::HandleTraderIdentity}, {{108, 109, 110}, &TFuzzHandlers::HandleTraderMessage},
            {{112}, &TFuzzHandlers::HandleTraderProfile}, {{113}, &TFuzzHandlers::HandleAltMarketCaptions},
        };
        // Every code of a row gets its own lambda over the same member pointer; for example, codes
        // 2 to 5 all reach HandleLoginRefused.
        for (const auto& [codes, handler] : rows)
            for (unsigned char code : codes)
                Dispatcher.Register(code, [self = this, h = handler](unsigned char c, TIPString& m) { (self->*h)(c, m); });
    }

    TMsgDispatcher Dispatcher;
    TMsgReceiver Receiver;
    TSynchronizer Sync;
    // This clock is handed to Sync once the handlers are wired.
    TManualClock Clock;

    // It starts online, so the first frames of an input are dispatched as in a live session.
    bool Online = true;

    void HandleLoginAccepted(unsigned char, TIPString& m)
    {
        m.ReadString();
        m.ReadDateTime();
        // After a string and a time, blocks are read until the message ends.
        ReadAll(m, [&] { m.ReadBlock(); });
    }
    void HandleLoginRefused(unsigned char, TIPString&) {}
    void HandleServerClose(unsigned char, TIPString&) { Online = false; }
    void HandleSessionReady(unsigned char, TIPString&) { Online = true; }
    void HandleWebPageUrl(unsigned char, TIPString& m) { m.ReadString(); }
    // The ping reply's byte goes to the synchroniser.
    void HandlePing(unsigned char, TIPString& m) { Sync.OnPingReply(m.ReadByte()); }
    void HandleChartCandles(unsigned char, TIPString& m)
    {
        // Each candle row holds three bytes, a time, four prices and an int.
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
    void HandleUnusedText(unsigned char, TIPString& m) { m.ReadString(); }
    void HandleAlarmContacts(unsigned char, TIPString& m)
    {
        m.ReadString();
        m.ReadString();
    }
    void HandleReportTexts(unsigned char, TIPString& m)
    {
        for (int i = 0; i < 5; ++i)
            m.ReadString();
    }
    void HandleHelpUrl(unsigned char, TIPString& m) { m.ReadString(); }
    void HandleQuoteBatch(unsigned char, TIPString& m)
    {
        m.ReadDateTime();
        // After one time, each item holds two bytes and two prices.
        ReadAll(m, [&] {
            m.ReadByte();
            m.ReadByte();
            m.ReadCurr();
            m.ReadCurr();
        });
    }
    // Code 17 is read with the same layout as code 16.
    void HandlePriceBatch(unsigned char c, TIPString& m) { HandleQuoteBatch(c, m); }
    void HandleSymbolTables(unsigned char, TIPString& m) { ReadAll(m, [&] { m.ReadString(); }); }
    void HandleOptionSymbols(unsigned char, TIPString& m) { ReadAll(m, [&] { m.ReadString(); }); }
    void HandleServerDate(unsigned char, TIPString& m) { m.ReadDateTime(); }
    void HandleHistory(unsigned char, TIPString& m)
    {
        m.ReadInt();
        ReadAll(m, [&] { m.ReadDateTime(); });
    }
    void HandleServerClock(unsigned char, TIPString& m) { m.ReadDateTime(); }
    void HandleServerHourOffset(unsigned char, TIPString& m) { m.ReadInt(); }
    void HandleChatEcho(unsigned char, TIPString&) {}
    void HandleAdminChat(unsigned char, TIPString& m) { m.ReadString(); }
    // Push parts keep their code (37 or 38) for the receiver; reply parts (39) go in without it.
    void HandlePushPart(unsigned char code, TIPString& m) { Receiver.OnPushPart(code, m); }
    void HandleReplyPart(unsigned char, TIPString& m) { Receiver.OnReplyPart(m); }
    void HandleSyncOrders(unsigned char, TIPString& m) { Records(m); }
    void HandleActiveOrders(unsigned char, TIPString& m) { Records(m); }
    void HandleOrderStatistic(unsigned char, TIPString& m) { Records(m); }
    void HandleSessionFlags(unsigned char, TIPString& m) { ReadAll(m, [&] { m.ReadByte(); }); }
    void HandleSyncPositions(unsigned char, TIPString& m)
    {
        // Two currency fields come before the records.
        m.ReadCurr();
        m.ReadCurr();
        Records(m);
    }
    void HandleTradeReport(unsigned char, TIPString& m) { Records(m); }
    void HandleLockMode(unsigned char, TIPString& m) { m.ReadByte(); }
    void HandleTrades(unsigned char, TIPString& m) { Records(m); }
    void HandleNewsHeadlines(unsigned char, TIPString& m) { Records(m); }
    void HandleNewsBody(unsigned char, TIPString& m) { Records(m); }
    void HandleNewsSections(unsigned char, TIPString& m) { Records(m); }
    void HandleHolidays(unsigned char, TIPString& m) { Records(m); }
    void HandleLinkTree(unsigned char, TIPString& m)
    {
        ReadAll(m, [&] {
            m.ReadInt();
            m.ReadInt();
            m.ReadString();
            m.ReadString();
        });
    }
    void HandleWebHost(unsigned char, TIPString& m) { m.ReadString(); }
    void HandleAccountOps(unsigned char, TIPString& m) { Records(m); }
    void HandleSyncAlarms(unsigned char, TIPString& m) { Records(m); }
    void HandleOptionTable(unsigned char, TIPString& m)
    {
        m.ReadString();
        Records(m);
    }
    void HandleOptionCounts(unsigned char, TIPString& m) { ReadAll(m, [&] { m.ReadInt(); }); }
    void HandlePointValues(unsigned char, TIPString& m) { ReadAll(m, [&] { m.ReadCurr(); }); }
    void HandleOptionFlags(unsigned char, TIPString& m) { ReadAll(m, [&] { m.ReadByte(); }); }
    void HandleTraderLogins(unsigned char, TIPString& m) { Records(m); }
    void HandleTraderRoomHistory(unsigned char, TIPString& m) { Records(m); }
    void HandleTraderPrivateHistory(unsigned char, TIPString& m) { Records(m); }
    void HandleTraderIdentity(unsigned char, TIPString& m)
    {
        m.ReadInt();
        m.ReadString();
        m.ReadString();
    }
    void HandleTraderMessage(unsigned char, TIPString& m) { Records(m); }
    void HandleTraderProfile(unsigned char, TIPString& m) { Records(m); }
    void HandleAltMarketCaptions(unsigned char, TIPString& m) { m.ReadByte(); }

private:
    // Records of the later stores: a mix of every field kind until the message ends.
    static void Records(TIPString& m)
    {
        // Each round reads one field of every kind, so any byte layout is exercised until ReadAll
        // stops.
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
    // Counting the frame's own level, nested calls run at depths 1, 2 and 3; a fourth nesting
    // returns unread.
    ++Depth;
    Handlers->Dispatcher.Dispatch(code, message);
    --Depth;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // This is static so that the application outlives every input; it exists before any Qt object
    // of the handlers is built.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty input has no first byte to set the read size.
    if (size == 0)
        return 0;
    // The handlers, host and clock are shared by all inputs; only the wiring below runs once.
    static TFuzzHandlers handlers;
    static TFuzzHost host;
    static bool wired = false;
    if (!wired) {
        wired = true;
        host.Handlers = &handlers;
        handlers.Receiver.SetHost(&host);
        // With the timer stopped, the queue advances only through the OnTimer call after each
        // read.
        handlers.Receiver.TickTimer().stop();
        handlers.Sync.SetHost(&host);
        handlers.Sync.SetClock(&handlers.Clock);
    }
    // A fresh queue for each input, with one request in flight whose id the corpus knows (1).
    handlers.Receiver.ClearQueue();
    handlers.Receiver.SetRequestCounter(0);
    TIPString request;
    // The request's body is the single byte 58, the code that HandleTrades is registered for.
    request.AddByte(58);
    handlers.Receiver.AddRequest(39, {}, request);

    // The first byte sets the size of the reads the stream is cut into.
    const int step = 1 + data[0] % 97;
    const TFrameCoder coder;
    // Starting empty for each input, this carries a partial frame from one read to the next.
    AnsiString pending;
    for (std::size_t at = 1; at < size; at += step) {
        // Data is cut from offset 1, and the last read is shorter; for example, size 20 with step
        // 7 gives reads of 7, 7 and 5 bytes.
        AnsiString read(reinterpret_cast<const char*>(data + at), static_cast<int>(qMin<std::size_t>(step, size - at)));
        coder.DecodeAll(read, pending, [&](TIPString& frame) {
            // The depth is raised here too, so replies completed inside a frame count this level.
            ++host.Depth;
            handlers.Dispatcher.DispatchFrame(frame);
            --host.Depth;
        });
        // The queue gets one tick per read, in place of its stopped timer.
        handlers.Receiver.OnTimer();
    }
    return 0;
}
