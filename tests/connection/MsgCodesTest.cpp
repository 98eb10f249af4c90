/*
 * Tests the table of message codes and the dispatcher that routes server messages to handlers by
 * their one-byte code. The table is checked for unique code-and-direction pairs and for its name
 * lookup. The dispatcher is driven both through TRecordingHandlers, which is expected to answer
 * every incoming table code with a row of that name, and through bare TMsgDispatcher instances.
 * Each case checks the returned TDispatchResult and the effects recorded in captured locals:
 * calls, log lines, sequences and message counts.
 */
#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"

#include "RecordingHandlers.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(MsgCodes, TableHasOneRowPerCodeAndDirection)
{
    int count = 0;
    const TMsgCodeRow* rows = MsgCodeRows(count);
    QSet<int> seen;
    int incoming = 0;
    for (int i = 0; i < count; ++i) {
        const TMsgCodeRow& row = rows[i];
        SCOPED_TRACE(row.Name);
        EXPECT_GE(row.Code, 1);
        EXPECT_LE(row.Code, MaxMsgCode);
        // Packs code and direction into one key: code 10 gives 20 from the server and 21 to it, so
        // a code may appear once per direction but never twice in one.
        const int key = row.Code * 2 + (row.Direction == TMsgDirection::ServerToClient ? 0 : 1);
        EXPECT_FALSE(seen.contains(key));
        seen.insert(key);
        // The bool adds 1 for each server-to-client row, and the table is expected to hold 62 of
        // them.
        incoming += row.Direction == TMsgDirection::ServerToClient;
    }
    EXPECT_EQ(incoming, 62);
    EXPECT_STREQ(MsgCodeName(10, TMsgDirection::ServerToClient), "MsgChartCandles");
    EXPECT_STREQ(MsgCodeName(10, TMsgDirection::ClientToServer), "MsgChartSubscribe");
    // Code 20 has no incoming row, so the lookup yields a null pointer rather than an empty name.
    EXPECT_EQ(MsgCodeName(20, TMsgDirection::ServerToClient), nullptr);
}

TEST(MsgDispatcher, EachCodeReachesItsRowWithItsOwnCopyOfTheMessageAfterTheCode)
{
    TRecordingHandlers handlers;
    handlers.Online = true;
    int count = 0;
    const TMsgCodeRow* rows = MsgCodeRows(count);
    for (int i = 0; i < count; ++i) {
        if (rows[i].Direction != TMsgDirection::ServerToClient)
            continue;
        const unsigned char c = rows[i].Code;
        SCOPED_TRACE(c);
        handlers.Calls.clear();
        TIPString message;
        message.AddByte(c);
        message.AddString("x");
        // ReadByte consumes the code, so the message handed to Dispatch starts at the string, as a
        // received message does once its code is taken.
        const unsigned char code = message.ReadByte();
        EXPECT_EQ(handlers.Dispatcher.Dispatch(code, message), TDispatchResult::Handled);
        ASSERT_EQ(handlers.Calls.size(), 1);
        EXPECT_EQ(handlers.Calls[0].Handler, rows[i].Name);
        EXPECT_EQ(handlers.Calls[0].Code, c);
        // Body holds the bytes the handler received; reading it through a fresh TIPString shows
        // that it began with the string.
        EXPECT_EQ(TIPString(handlers.Calls[0].Body).ReadString(), "x");
        // The caller's message is left as it was: the row had its own copy.
        EXPECT_EQ(message.ReadString(), "x");
    }
}

TEST(MsgDispatcher, CodesWithoutARowDoNothing)
{
    TRecordingHandlers handlers;
    handlers.Online = true;
    // None of these codes has an incoming row; 0 and values above 127 never take one.
    for (int code : {0, 20, 21, 23, 44, 100, 111, 114, 127, 128, 200, 255}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(handlers.Dispatcher.Dispatch(static_cast<unsigned char>(code), TIPString()), TDispatchResult::NoHandler);
    }
    EXPECT_TRUE(handlers.Calls.isEmpty());
    // Unmatched codes also leave no log line.
    EXPECT_TRUE(handlers.Log.isEmpty());
}

TEST(MsgDispatcher, RowsAreRegisteredReplacedAndRemovedByCode)
{
    TMsgDispatcher dispatcher;
    QList<int> seen;
    dispatcher.Register({37, 38}, [&](unsigned char code, TIPString&) { seen.append(code); });
    // Code 20 is recorded as 120, so the record shows which lambda ran.
    dispatcher.Register(20, [&](unsigned char code, TIPString&) { seen.append(100 + code); });
    // Code 0 is an empty block's and codes above 127 arrive negative: they take no row.
    for (int code : {0, 128, 255})
        dispatcher.Register(static_cast<unsigned char>(code), [&](unsigned char, TIPString&) { seen.append(-1); });
    for (int code : {37, 38, 20, 0, 128, 255})
        dispatcher.Dispatch(static_cast<unsigned char>(code), TIPString());
    // Codes 0, 128 and 255 added nothing, so their three registrations took no row.
    EXPECT_EQ(seen, (QList<int> {37, 38, 120}));
    seen.clear();
    // Registering 37 again replaces its row rather than adding a second one.
    dispatcher.Register(37, [&](unsigned char, TIPString&) { seen.append(-37); });
    dispatcher.Unregister(38);
    EXPECT_EQ(dispatcher.Dispatch(37, TIPString()), TDispatchResult::Handled);
    EXPECT_EQ(dispatcher.Dispatch(38, TIPString()), TDispatchResult::NoHandler);
    EXPECT_EQ(seen, QList<int> {-37});
    EXPECT_EQ(dispatcher.Row(38), nullptr);
}

TEST(MsgDispatcher, OnlineOnlyRowsAreDroppedWithoutALogLineOutsideTheSession)
{
    bool online = false;
    QList<AnsiString> log;
    int ran = 0;
    TMsgDispatcher dispatcher;
    dispatcher.IsOnline = [&] { return online; };
    dispatcher.SysLog = [&](const AnsiString& text) { log.append(text); };
    // The third argument is the text given to SysLog when the row runs; true marks the row as
    // online-only.
    dispatcher.Register(48, [&](unsigned char, TIPString&) { ++ran; }, "60: Sync Open Positions", true);
    dispatcher.Register(40, [&](unsigned char, TIPString&) { ++ran; }, "50: Sync Orders");
    // The online-only row is dropped before logging, while row 40 runs and logs even though the
    // session is offline.
    EXPECT_EQ(dispatcher.Dispatch(48, TIPString()), TDispatchResult::NotOnline);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(dispatcher.Dispatch(40, TIPString()), TDispatchResult::Handled);
    EXPECT_EQ(log, QList<AnsiString> {"50: Sync Orders"});
    online = true;
    EXPECT_EQ(dispatcher.Dispatch(48, TIPString()), TDispatchResult::Handled);
    EXPECT_EQ(log, (QList<AnsiString> {"50: Sync Orders", "60: Sync Open Positions"}));
    EXPECT_EQ(ran, 2);
    // Without a session state nothing is online.
    dispatcher.IsOnline = nullptr;
    // A cleared IsOnline counts as offline.
    EXPECT_EQ(dispatcher.Dispatch(48, TIPString()), TDispatchResult::NotOnline);
}

TEST(MsgDispatcher, FrameGivesItsSequenceToTheHeartbeatAndEveryMessageIsASignOfLife)
{
    TMsgDispatcher dispatcher;
    QList<int> sequences;
    int messages = 0;
    AnsiString url;
    dispatcher.OnSequence = [&](unsigned char s) { sequences.append(s); };
    dispatcher.OnMessage = [&] { ++messages; };
    dispatcher.Register(MsgWebPageUrl, [&](unsigned char, TIPString& m) { url = m.ReadString(); });
    TIPString frame;
    // A frame starts with its sequence byte, here 7, followed by the code.
    frame.AddByte(7);
    frame.AddByte(MsgWebPageUrl);
    frame.AddString("http://x");
    EXPECT_EQ(dispatcher.DispatchFrame(frame), TDispatchResult::Handled);
    TIPString unknown;
    unknown.AddByte(8);
    unknown.AddByte(44);
    EXPECT_EQ(dispatcher.DispatchFrame(unknown), TDispatchResult::NoHandler);
    // A reply the request queue completed has no sequence byte of its own.
    EXPECT_EQ(dispatcher.Dispatch(44, TIPString()), TDispatchResult::NoHandler);
    // Only the two frames report a sequence; the bare Dispatch adds none.
    EXPECT_EQ(sequences, (QList<int> {7, 8}));
    // OnMessage ran for both frames and for the bare Dispatch, including the ones that found no
    // handler.
    EXPECT_EQ(messages, 3);
    EXPECT_EQ(url, "http://x");
}

TEST(MsgDispatcher, MessageFailingWhileReadEndsOnlyThatMessage)
{
    TRecordingHandlers handlers;
    int afterRead = 0;
    handlers.Hooks["MsgWebPageUrl"] = [&](unsigned char, TIPString& m) {
        m.ReadString();
        ++afterRead;
    };
    // A string that declares 50 bytes with 3 left.
    TIPString broken;
    // AddInt writes the declared length of 50, and the raw "abc" supplies just 3 bytes, so
    // ReadString fails inside the hook.
    broken.AddInt(50);
    broken += TIPString(AnsiString("abc"));
    // Code 8 reaches the MsgWebPageUrl hook, which fails before its counter, so the result is
    // Malformed.
    EXPECT_EQ(handlers.Dispatcher.Dispatch(8, broken), TDispatchResult::Malformed);
    EXPECT_EQ(afterRead, 0);
    TIPString good;
    good.AddString("http://x");
    // The failed message leaves the dispatcher usable, and the next message is handled.
    EXPECT_EQ(handlers.Dispatcher.Dispatch(8, good), TDispatchResult::Handled);
    EXPECT_EQ(afterRead, 1);
}
