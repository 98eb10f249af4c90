/*
 * Tests the TCP frame coder. Encode wraps a payload as start byte 0xAD, two length bytes, the
 * payload and end byte 0xAC. Decode cuts one frame at a time off the front of a read. An
 * unfinished frame is kept in a pending string that the caller holds between reads. Malformed
 * bytes are dropped up to the end of the read they came in.
 */
#include "connection/FrameCoder.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

AnsiString Hex(const char* hex)
{
    return AnsiString::fromHex(hex);
}

// Runs the read loop of the TCP handler over a sequence of reads; returns the payloads cut, in order.
QList<AnsiString> CutReads(const QList<AnsiString>& reads, AnsiString& pending)
{
    // Each call makes a fresh coder, so only pending carries over from one call to the next.
    TFrameCoder coder;
    QList<AnsiString> frames;
    // The read is taken by value because DecodeAll consumes the data it is given.
    for (AnsiString data : reads)
        coder.DecodeAll(data, pending, [&](TIPString& m) { frames.append(m.AsString()); });
    return frames;
}

} // namespace

TEST(FrameCoder, EncodeGivesStartLengthPayloadEnd)
{
    TFrameCoder coder;
    EXPECT_EQ(coder.Encode(Hex("0A")), Hex("AD01010AAC"));
    const AnsiString p256(256, 'a');
    // The length bytes as these examples show them: one payload byte gives 01 01, and 256 bytes
    // give 00 02.
    EXPECT_EQ(coder.Encode(p256).left(3), Hex("AD0002"));
    const AnsiString longest(TFrameCoder::MaxPayload, 'a');
    const AnsiString frame = coder.Encode(longest);
    EXPECT_EQ(frame.left(3), Hex("ADFFFF"));
    EXPECT_EQ(frame.size(), TFrameCoder::MaxPayload + 4);
    EXPECT_EQ(static_cast<unsigned char>(frame.back()), 0xAC);
    // One byte more cannot be framed: nothing goes out instead of a frame with a wrapped length.
    EXPECT_TRUE(coder.Encode(AnsiString(TFrameCoder::MaxPayload + 1, 'a')).isEmpty());
}

TEST(FrameCoder, TwoFramesInOneReadComeOutInOrder)
{
    TFrameCoder coder;
    AnsiString data = Hex("AD01010AAC" "AD02013233AC");
    AnsiString pending;
    // Each Decode takes one frame off the front of data, so the second call finds the second
    // frame.
    EXPECT_EQ(coder.Decode(data, pending).AsString(), Hex("0A"));
    EXPECT_EQ(coder.Decode(data, pending).AsString(), Hex("3233"));
    EXPECT_TRUE(data.isEmpty());
    EXPECT_TRUE(pending.isEmpty());
}

TEST(FrameCoder, FrameSplitAfterAnyByteComesWholeWithItsLastByte)
{
    const AnsiString frame = Hex("AD0301313233AC");
    for (int cut = 1; cut < frame.size(); ++cut) {
        SCOPED_TRACE(cut);
        AnsiString pending;
        TFrameCoder coder;
        AnsiString first = frame.left(cut);
        // An unfinished frame gives an empty result and stays whole in pending, start byte
        // included.
        EXPECT_TRUE(coder.Decode(first, pending).IsEmpty());
        EXPECT_EQ(pending, frame.left(cut));
        AnsiString second = frame.mid(cut);
        EXPECT_EQ(coder.Decode(second, pending).AsString(), Hex("313233"));
        EXPECT_TRUE(pending.isEmpty());
    }
    // Every byte in its own read.
    QList<AnsiString> reads;
    // The frame is fed twice, byte by byte, so the second copy must start cleanly after the first
    // one's end byte.
    for (char c : frame + frame)
        reads.append(AnsiString(1, c));
    AnsiString pending;
    EXPECT_EQ(CutReads(reads, pending), (QList<AnsiString> {Hex("313233"), Hex("313233")}));
}

TEST(FrameCoder, HalfFrameAfterAWholeOneStaysPending)
{
    AnsiString pending;
    const QList<AnsiString> frames = CutReads({Hex("AD01010AAC" "AD020132")}, pending);
    EXPECT_EQ(frames, QList<AnsiString> {Hex("0A")});
    EXPECT_EQ(pending, Hex("AD020132"));
    EXPECT_EQ(CutReads({Hex("33AC")}, pending), QList<AnsiString> {Hex("3233")});
}

TEST(FrameCoder, MalformedInputIsDroppedToTheEndOfItsRead)
{
    struct Case
    {
        const char* Name;
        QList<AnsiString> Reads;
        QList<AnsiString> Frames;
    };
    const QList<Case> cases = {
        {"garbage before a frame drops the whole read", {Hex("6162AD01010AAC")}, {}},
        {"the next read that begins with a frame is taken", {Hex("6162AD01010AAC"), Hex("AD01010BAC")}, {Hex("0B")}},
        {"a wrong end byte drops the frame and the rest of the read",
         {Hex("AD01010AAB" "AD01010BAC"), Hex("AD01010CAC")}, {Hex("0C")}},
        {"a wrong end byte on a pending frame clears it", {Hex("AD01"), Hex("010AAB"), Hex("AD01010CAC")}, {Hex("0C")}},
        {"an empty payload does not drop the frames after it", {Hex("AD0001AC" "AD01010AAC")}, {Hex(""), Hex("0A")}},
        {"a truncated body waits for the rest", {Hex("AD05013132")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        AnsiString pending;
        EXPECT_EQ(CutReads(c.Reads, pending), c.Frames);
    }
    // The wrong end byte case through Decode itself: empty result, nothing pending.
    TFrameCoder coder;
    AnsiString data = Hex("AD01010AAB");
    AnsiString pending = Hex("");
    // A wrong end byte gives the same empty result as an unfinished frame; here pending is left
    // empty instead of holding the frame.
    EXPECT_TRUE(coder.Decode(data, pending).IsEmpty());
    EXPECT_TRUE(pending.isEmpty());
    // Only the header was pending. The rest arrives with the wrong end byte AB, so pending is
    // cleared as well.
    AnsiString pendingFrame = Hex("AD0101");
    AnsiString rest = Hex("0AAB");
    EXPECT_TRUE(coder.Decode(rest, pendingFrame).IsEmpty());
    EXPECT_TRUE(pendingFrame.isEmpty());
}

TEST(FrameCoder, OversizedLengthIsHeldOnlyUntilItsEndByte)
{
    // A high length byte of 0x00 reads as 65280 + low byte; the frame is held, then judged by its end.
    AnsiString frame = Hex("ADFF00") + AnsiString(65535, 'x') + Hex("AB");
    AnsiString pending;
    // Length bytes FF 00 read as 65535, which is exactly the number of x bytes. The frame is held
    // across the split at 40000 and then dropped at its AB end byte, so nothing is left pending.
    EXPECT_TRUE(CutReads({frame.left(40000), frame.mid(40000)}, pending).isEmpty());
    EXPECT_TRUE(pending.isEmpty());
}
