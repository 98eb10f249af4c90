#include "connection/IPString.h"
#include "connection/IPRecordBytes.h"

#include "platform/DateTime.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>
#include <random>

namespace {

// Hex digits with optional blanks between bytes.
AnsiString Hex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

std::string ToHex(const AnsiString& bytes)
{
    return bytes.toHex(' ').toUpper().toStdString();
}

TIPString Message(const char* hex)
{
    return TIPString(Hex(hex));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Field encodings

TEST(IPStringEncoding, ByteFields)
{
    struct Case { unsigned value; const char* hex; unsigned readsBack; };
    const Case cases[] = {
        {9, "0A", 9}, {0, "01", 0}, {255, "01", 0}, {254, "FF", 254}, {1, "02", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TIPString m;
        m.AddByte(static_cast<unsigned char>(c.value));
        EXPECT_EQ(ToHex(m.AsString()), ToHex(Hex(c.hex)));
        EXPECT_EQ(m.ReadByte(), c.readsBack);
        EXPECT_TRUE(m.IsEmpty());
    }
}

TEST(IPStringEncoding, IntFields)
{
    struct Case { qint64 value; const char* hex; };
    const Case cases[] = {
        {0, "0101"},
        {5, "0151"},
        {300, "023101"},
        {1234, "022244"},
        {-7, "FF0171"},
        {-1, "FF0111"},
        {std::numeric_limits<qint64>::max(), "0A 91 23 34 28 31 87 46 78 86 71"},
        {10, "0102"},     // even digit count: no padding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const AnsiString expected = Hex(c.hex);
        TIPString m;
        m.AddInt(c.value);
        EXPECT_EQ(ToHex(m.Body()), ToHex(expected));
        EXPECT_EQ(ToHex(TIP::EncodeInt(c.value)), ToHex(expected));
        EXPECT_EQ(m.ReadInt(), c.value);
        EXPECT_TRUE(m.IsEmpty());
    }
}

TEST(IPStringEncoding, LowestIntStillRoundTrips)
{
    // Not a carried value, but its encoding must neither overflow nor produce a zero byte.
    TIPString m;
    m.AddInt(std::numeric_limits<qint64>::min());
    EXPECT_EQ(m.AsString().size(), m.Length());
    EXPECT_EQ(m.ReadInt(), std::numeric_limits<qint64>::min());
}

TEST(IPStringEncoding, CurrFields)
{
    struct Case { Currency value; const char* hex; };
    const Case cases[] = {
        {15000, "02115B"},           // 1.5
        {-122500, "FF0311A353"},     // -12.25
        {1000000, "021101"},         // 100
        {1, "03A10111"},             // 0.0001
        {0, "0101"},
        {-1, "FF03A10111"},          // -0.0001
        {12340, "03112B44"},         // 1.234: text 01.234, pairs 01 .2 34
        {500, "02A151"},             // 0.05: the zero after the point stays
        {101000, "02021B"},          // 10.1: text 10.1, no padding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TIPString m;
        m.AddCurr(c.value);
        EXPECT_EQ(ToHex(m.Body()), ToHex(Hex(c.hex)));
        EXPECT_EQ(m.ReadCurr(), c.value);
        EXPECT_TRUE(m.IsEmpty());
    }
}

TEST(IPStringEncoding, CurrExtremesRoundTrip)
{
    for (Currency v : {std::numeric_limits<Currency>::max(), -std::numeric_limits<Currency>::max(), Currency(10000),
                       Currency(-99990000), Currency(123456789012345)}) {
        SCOPED_TRACE(v);
        TIPString m;
        m.AddCurr(v);
        EXPECT_LE(m.Length(), 12);
        EXPECT_EQ(m.ReadCurr(), v);
    }
}

// Numbers as a peer may write them, read by the inline reader and the full one alike: the text is the
// characters in reading order ('.' the point, 'x' a code out of range), followed by a byte field 7 that
// must still be read in step. Each is read once in a short message and once behind 60 Byte fields, where
// the body is too long to be held inside the message.
TEST(IPStringEncoding, PackedTextsReadInStep)
{
    constexpr int LongPrefix = 60;
    const auto packed = [](bool negative, const std::string& text, bool behindPrefix) {
        AnsiString body;
        if (behindPrefix)
            body.fill(static_cast<char>(2), LongPrefix);
        if (negative)
            body.append(static_cast<char>(0xFF));
        body.append(static_cast<char>(text.size() / 2));
        const auto code = [](char c) { return c == '.' ? 10 : c == 'x' ? 11 : c - '0'; };
        for (size_t i = 0; i + 1 < text.size(); i += 2)
            body.append(static_cast<char>(code(text[i]) + 1 + 16 * code(text[i + 1])));
        body.append(static_cast<char>(8));
        return TIPString(body);
    };
    struct Case { bool negative; const char* text; Currency curr; qint64 integer; };
    const Case cases[] = {
        {false, "012.3456", 123456, 0},           // plain price; a point in an Int reads as 0
        {true, "012.3456", -123456, 0},
        {false, "01.23456", 12346, 0},            // a fifth fraction digit rounds
        {false, "1.234549", 12345, 0},            // a sixth is dropped
        {false, "1.2.34", 0, 0},                  // a second point
        {false, ".5", 5000, 0},                   // no whole digit
        {false, "5.", 50000, 0},
        {false, "x1", 0, 0},                      // a code out of range
        {false, "0281474976710655", 2814749767106550000, 281474976710655},
        {false, "0281474976710656", 2814749767106560000, 281474976710656},
        {false, "922337203685477580", 0, 922337203685477580},    // too large once scaled
        {false, "09223372036854775807", 0, std::numeric_limits<qint64>::max()},
        {true, "09223372036854775808", 0, std::numeric_limits<qint64>::min()},
        {false, "18446744073709551616", 0, 0},    // beyond 64 bits
        {false, "99999999999999", 999999999999990000, 99999999999999},              // 7 pairs
        {false, "123456789.1234", 1234567891234, 0},
        {false, "01234567890.1234", 12345678901234, 0},                             // 8 pairs
        {true, "0.0001", -1, 0},
        {false, "00.00015", 2, 0},                // a fifth digit behind a point that comes first
        {false, "123.", 1230000, 0},              // a point with nothing after it
        {false, "1.2.", 0, 0},
        {false, "x.12", 0, 0},
        {false, "12.x", 0, 0},
    };
    for (const Case& c : cases) {
        for (const bool behindPrefix : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + (behindPrefix ? " in a long body" : ""));
            const auto skipPrefix = [&](TIPString& m) {
                for (int i = 0; behindPrefix && i < LongPrefix; ++i)
                    ASSERT_EQ(m.ReadByte(), 1);
            };
            TIPString asCurr = packed(c.negative, c.text, behindPrefix);
            skipPrefix(asCurr);
            EXPECT_EQ(asCurr.ReadCurr(), c.curr);
            EXPECT_EQ(asCurr.ReadByte(), 7);
            TIPString asInt = packed(c.negative, c.text, behindPrefix);
            skipPrefix(asInt);
            EXPECT_EQ(asInt.ReadInt(), c.integer);
            EXPECT_EQ(asInt.ReadByte(), 7);
        }
    }
    // A text longer than the body gives 0 and takes what is left.
    TIPString cut(Hex("03 22 44"));
    EXPECT_EQ(cut.ReadCurr(), 0);
    EXPECT_TRUE(cut.IsEmpty());
}

TEST(IPStringEncoding, StringFields)
{
    struct Case { AnsiString text; const char* hex; };
    const Case cases[] = {
        {"abc", "01319E9D9C"},
        {"", "0101"},
        {AnsiString(1, '\xFF'), "0111FF"},
        {AnsiString("\x01\x7F\xFE", 3), "0131FE8001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        TIPString m;
        m.AddString(c.text);
        EXPECT_EQ(ToHex(m.Body()), ToHex(Hex(c.hex)));
        EXPECT_EQ(ToHex(m.ReadString()), ToHex(c.text));
        EXPECT_TRUE(m.IsEmpty());
    }
}

TEST(IPStringEncoding, StringStopsAtZeroByte)
{
    TIPString m;
    m.AddString(AnsiString("ab\0cd", 5));
    EXPECT_EQ(m.ReadString(), "ab");
    EXPECT_TRUE(m.IsEmpty());
}

TEST(IPStringEncoding, DateTimeField)
{
    TIPString m;
    m.AddDateTime(EncodeDateTime(2024, 3, 5, 14, 30, 59, 400));
    EXPECT_EQ(ToHex(m.Body()), ToHex(Hex("7E04060F1F3C")));
    EXPECT_DOUBLE_EQ(m.ReadDateTime(), EncodeDateTime(2024, 3, 5, 14, 30, 59));
}

TEST(IPStringEncoding, BlockNestsAMessage)
{
    TIPString inner;
    inner.AddByte(9);
    TIPString block = inner.MakeBlock();
    EXPECT_EQ(ToHex(block.Body()), ToHex(Hex("01110A")));
    EXPECT_EQ(ToHex(inner.Body()), ToHex(Hex("01110A")));

    TIPString outer;
    outer.AddByte(1);
    outer += block;
    outer.AddByte(2);
    EXPECT_EQ(outer.ReadByte(), 1);
    TIPString back = outer.ReadBlock();
    EXPECT_EQ(back.ReadByte(), 9);
    EXPECT_TRUE(back.IsEmpty());
    EXPECT_EQ(outer.ReadByte(), 2);
    EXPECT_EQ(ToHex(TIP::EncodeBlock(Hex("0A"))), ToHex(Hex("01110A")));
}

TEST(IPStringEncoding, MakeBlockOnEmptyMessage)
{
    TIPString empty;
    TIPString block = empty.MakeBlock();
    EXPECT_EQ(ToHex(block.Body()), ToHex(Hex("0101")));
    TIPString back = block.ReadBlock();
    EXPECT_TRUE(back.IsEmpty());
    EXPECT_TRUE(block.IsEmpty());
}

TEST(IPStringEncoding, MixedFieldsHoldNoZeroByte)
{
    std::mt19937_64 rng(7);
    TIPString m;
    for (int i = 0; i < 300; ++i) {
        m.AddByte(static_cast<unsigned char>(rng()));
        m.AddInt(static_cast<qint64>(rng()) >> (rng() % 63));
        m.AddCurr(-static_cast<Currency>(rng() % 100000000000));
        AnsiString text;
        for (int k = 0; k < int(rng() % 8); ++k)
            text.append(static_cast<char>(1 + rng() % 255));
        m.AddString(text);
        m.AddDateTime(EncodeDateTime(1899 + int(rng() % 255), 1 + int(rng() % 12), 1 + int(rng() % 28),
                                     int(rng() % 24), int(rng() % 60), int(rng() % 60)));
    }
    EXPECT_EQ(m.Body().indexOf('\0'), -1);
    EXPECT_EQ(m.AsString().size(), m.Length());
}

// ---------------------------------------------------------------------------------------------------------
// Dates

TEST(IPStringDateTime, InvalidBytesReadAsZero)
{
    struct Case { const char* name; const char* hex; };
    const Case cases[] = {
        {"month 0", "7E01060F1F3C"},
        {"month 13", "7E0E060F1F3C"},
        {"day 0", "7E04010F1F3C"},
        {"hour 24", "7E0406191F3C"},
        {"minute 60", "7E04060F3D3C"},
        {"second 60", "7E04060F1F3D"},
        {"30 February", "7E031F0F1F3C"},
        {"29 February 2023", "7D031E010101"},
        {"31 April", "7E0520010101"},
        {"day 32", "7E0221010101"},
        // Bytes of 0x80 and above whose low seven bits would be in range.
        {"month byte 0x82", "7E82060F1F3C"},
        {"day byte 0x86", "7E04860F1F3C"},
        {"hour byte 0x8F", "7E04068F1F3C"},
        {"minute byte 0x9F", "7E04060F9F3C"},
        {"second byte 0xBC", "7E04060F1FBC"},
        {"cut short", "7E04060F1F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIPString m = Message(c.hex);
        TDateTime t = -1;
        EXPECT_FALSE(m.ReadDateTimeChecked(t));
        EXPECT_EQ(t, 0.0);
        TIPString again = Message(c.hex);
        EXPECT_EQ(again.ReadDateTime(), 0.0);
        EXPECT_TRUE(again.IsEmpty());
    }
}

TEST(IPStringDateTime, YearByteIsUnsigned)
{
    struct Case { const char* hex; int year; };
    const Case cases[] = {
        {"800202010101", 2026},    // signed reading would give 1899
        {"FF0202010101", 2153},
        {"010202010101", 1899},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        TIPString m = Message(c.hex);
        TDateTime t = 0;
        ASSERT_TRUE(m.ReadDateTimeChecked(t));
        EXPECT_EQ(DecodeDateTime(t).Year, c.year);
    }
    // The earliest year travels as byte 1.
    TIPString m;
    m.AddDateTime(EncodeDateTime(1899, 12, 31, 0, 0, 0));
    EXPECT_EQ(static_cast<unsigned char>(m.Body()[0]), 1);
    EXPECT_EQ(DecodeDateTime(m.ReadDateTime()).Year, 1899);
}

TEST(IPStringDateTime, AnySixBytesReadAsTheCalendarSays)
{
    // Six bytes of any value but zero: read as a date exactly when the calendar holds it, and then as the
    // very value EncodeDateTime gives; the months' ends, the leap days and the year bytes all come up.
    std::mt19937 rng(33);
    int valid = 0;
    for (int i = 0; i < 40000; ++i) {
        unsigned char b[6];
        b[0] = static_cast<unsigned char>(1 + rng() % 255);
        b[1] = static_cast<unsigned char>(1 + rng() % 14);
        b[2] = static_cast<unsigned char>(1 + rng() % 33);
        b[3] = static_cast<unsigned char>(1 + rng() % 26);
        b[4] = static_cast<unsigned char>(1 + rng() % 62);
        b[5] = static_cast<unsigned char>(1 + rng() % 62);
        const int year = 1898 + b[0];
        const int month = b[1] - 1, day = b[2] - 1, hour = b[3] - 1, minute = b[4] - 1, second = b[5] - 1;
        SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + " "
                     + std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second));
        TIPString m(AnsiString(reinterpret_cast<const char*>(b), 6));
        TDateTime t = -1;
        const bool calendar = IsValidDateParts(year, month, day, hour, minute, second);
        ASSERT_EQ(m.ReadDateTimeChecked(t), calendar);
        ASSERT_EQ(t, calendar ? EncodeDateTime(year, month, day, hour, minute, second) : 0.0);
        valid += calendar;
    }
    EXPECT_GT(valid, 10000);
}

TEST(IPStringDateTime, DatesBeforeTheEpochKeepTheirDay)
{
    // Before 30 December 1899 the whole part is the date and the fraction the time counted away from it;
    // adding the time to the date would move such a value to the next day.
    for (const TDateTime t : {EncodeDateTime(1899, 6, 2, 12, 0, 0), EncodeDateTime(1899, 12, 29, 23, 59, 59),
                              EncodeDateTime(1899, 1, 1, 0, 0, 1), EncodeDateTime(1899, 12, 30, 6, 0, 0)}) {
        SCOPED_TRACE(t);
        TIPString m;
        m.AddDateTime(t);
        EXPECT_DOUBLE_EQ(m.ReadDateTime(), t);
    }
    const TDateParts p = DecodeDateTime(Message("0107030D0101").ReadDateTime()); // 2 June 1899 12:00
    EXPECT_EQ(p.Month, 6);
    EXPECT_EQ(p.Day, 2);
    EXPECT_EQ(p.Hour, 12);
}

TEST(IPStringDateTime, YearsBeyondTheRangeAreClampedNotZero)
{
    TIPString m;
    m.AddDateTime(EncodeDateTime(2200, 6, 1, 0, 0, 0));
    m.AddDateTime(EncodeDateTime(2153, 12, 31, 23, 59, 59));
    EXPECT_EQ(m.Body().indexOf('\0'), -1);
    EXPECT_EQ(DecodeDateTime(m.ReadDateTime()).Year, 2153);
    const TDateParts last = DecodeDateTime(m.ReadDateTime());
    EXPECT_EQ(last.Year, 2153);
    EXPECT_EQ(last.Second, 59);
}

// ---------------------------------------------------------------------------------------------------------
// Reading past the end and malformed fields

TEST(IPStringReading, PastTheEnd)
{
    TIPString empty;
    EXPECT_EQ(empty.ReadByte(), 255);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.ReadInt(), 0);
    EXPECT_EQ(empty.ReadCurr(), 0);
    EXPECT_EQ(empty.ReadDateTime(), 0.0);
    EXPECT_TRUE(empty.ReadBlock().IsEmpty());

    struct Case { const char* name; const char* hex; };
    const Case truncated[] = {
        {"Int missing pairs", "0A9123"}, {"sign only", "FF"}, {"count above 10", "0B1111111111111111111111"},
        {"point in an Int", "02115B"}, {"nibble 0", "0110"}, {"nibble above point", "01C1"},
    };
    for (const Case& c : truncated) {
        SCOPED_TRACE(c.name);
        TIPString m(Hex(c.hex));
        EXPECT_EQ(m.ReadInt(), 0);
        EXPECT_TRUE(m.IsEmpty());
    }
    EXPECT_EQ(Message("FF02A1").ReadCurr(), 0);

    TIPString block = Message("0151 0A0B"); // length 5, two bytes left
    TIPString cut = block.ReadBlock();
    EXPECT_EQ(ToHex(cut.Body()), ToHex(Hex("0A0B")));
    EXPECT_TRUE(block.IsEmpty());
}

// A file's reader asks after each record whether every field of it came whole: the mark is set by every
// read that found no whole field, stays until Clear, and travels with copies and moves.
TEST(IPStringReading, FailedReadIsMarkedUntilClear)
{
    TIPString whole;
    whole.AddByte(7);
    whole.AddInt(-123456);
    whole.AddCurr(12345678);
    whole.AddDateTime(EncodeDateTime(2026, 12, 15, 1, 2, 3));
    whole.AddString("text");
    {
        TIPString m = whole;
        m.ReadByte();
        m.ReadInt();
        m.ReadCurr();
        m.ReadDateTime();
        m.ReadString();
        EXPECT_TRUE(m.IsEmpty());
        EXPECT_FALSE(m.ReadFailed()) << "fields read as written";
    }
    struct Case
    {
        const char* Name;
        const char* Hex;
        std::function<void(TIPString&)> Read;
    } cases[] = {
        {"Byte past the end", "", [](TIPString& m) { m.ReadByte(); }},
        {"Int past the end", "", [](TIPString& m) { m.ReadInt(); }},
        {"Int missing pairs", "0A9123", [](TIPString& m) { m.ReadInt(); }},
        {"sign only", "FF", [](TIPString& m) { m.ReadInt(); }},
        {"point in an Int", "02115B", [](TIPString& m) { m.ReadInt(); }},
        {"nibble 0", "0110", [](TIPString& m) { m.ReadCurr(); }},
        {"DateTime cut", "7E0C0F02", [](TIPString& m) { m.ReadDateTime(); }},
        {"String past the end", "01419E9D9C", [](TIPString& m) { EXPECT_THROW(m.ReadString(), EIPStringError); }},
        {"String length past the end", "", [](TIPString& m) { m.ReadString(); }},
        {"Block cut", "0151 0A0B", [](TIPString& m) { m.ReadBlock(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIPString m(Hex(c.Hex));
        c.Read(m);
        EXPECT_TRUE(m.ReadFailed());
        TIPString copy = m;
        EXPECT_TRUE(copy.ReadFailed());
        TIPString moved = std::move(copy);
        EXPECT_TRUE(moved.ReadFailed());
        moved.Clear();
        EXPECT_FALSE(moved.ReadFailed());
    }
    // A new body from a file starts unmarked.
    TTempHome home;
    const QString file = home.File("m.dat");
    ASSERT_TRUE(whole.SaveToFile(file));
    TIPString loaded;
    loaded.ReadByte();
    ASSERT_TRUE(loaded.ReadFailed());
    ASSERT_TRUE(loaded.LoadFromFile(file));
    EXPECT_FALSE(loaded.ReadFailed());
}

TEST(IPStringReading, StringPastTheEndThrows)
{
    TIPString longer = Message("01419E9D9C"); // length 4, three bytes
    EXPECT_THROW(longer.ReadString(), EIPStringError);
    TIPString negative = Message("FF01419E");
    EXPECT_THROW(negative.ReadString(), EIPStringError);
}

TEST(IPStringReading, CompactsAfterTwoThousandBytes)
{
    // 1500 Ints of two bytes each: 3000 bytes, every read multi-byte.
    TIPString m;
    for (int i = 0; i < 1500; ++i)
        m.AddInt(i % 10);
    ASSERT_EQ(m.Length(), 3000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(m.ReadInt(), i % 10);
    EXPECT_EQ(m.Position(), 2000); // at 2000 exactly nothing is erased yet
    EXPECT_EQ(m.Body().size(), 3000);
    // Int 0 of field 1000 taken as two Bytes: one-byte steps never compact.
    EXPECT_EQ(m.ReadByte(), 0);
    EXPECT_EQ(m.ReadByte(), 0);
    EXPECT_EQ(m.Position(), 2002);
    EXPECT_EQ(m.Body().size(), 3000);
    EXPECT_EQ(m.ReadInt(), 1);
    EXPECT_EQ(m.Position(), 0);
    EXPECT_EQ(m.Body().size(), 996);
    EXPECT_EQ(m.ReadInt(), 2);

    // 2001 bytes through multi-byte reads: a String of 1998 bytes (Int 3 bytes) then nothing left over 2000.
    TIPString s;
    s.AddString(AnsiString(1998, 'x')); // 3 + 1998 = 2001 bytes
    for (int i = 0; i < 999; ++i)
        s.AddByte(static_cast<unsigned char>(i % 200));
    ASSERT_EQ(s.Length(), 3000);
    EXPECT_EQ(s.ReadString().size(), 1998);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(s.Body().size(), 999);
    EXPECT_EQ(s.Length(), 999);
    EXPECT_EQ(s.ReadByte(), 0);
    EXPECT_EQ(s.ReadByte(), 1);
}

// A record's bytes come out as the body held them wherever its reads pass the 2,000 bytes after which a
// read erases what was read: records much shorter than that, about as long, and longer than it in one
// String. Its fields read right across it, and the reads still erase, so a long body read record by
// record stays bounded.
TEST(IPStringReading, ARecordsBytesStayWholeAcrossTheErasing)
{
    struct TCase
    {
        const char* Name;
        int Records;
        int TextLength;
    } cases[] = {
        {"short records", 400, 6},
        {"records of 1,990 bytes", 6, 1975},
        {"records longer than 2,000 bytes", 5, 2500},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<AnsiString> records;
        AnsiString all;
        for (int i = 0; i < c.Records; ++i) {
            TIPString r;
            r.AddByte(static_cast<unsigned char>(i % 250));
            r.AddString(AnsiString(c.TextLength, static_cast<char>('A' + i % 26)));
            r.AddCurr(1010000 + i);
            r.AddDateTime(EncodeDateTime(2026, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60));
            records.push_back(r.Body());
            all += r.Body();
        }
        TIPString body(all);
        for (int i = 0; i < c.Records; ++i) {
            const AnsiString bytes = ReadRecordBytes(body, [&](TIPString& b) {
                EXPECT_EQ(b.ReadByte(), i % 250);
                EXPECT_EQ(b.ReadString(), AnsiString(c.TextLength, static_cast<char>('A' + i % 26)));
                EXPECT_EQ(b.ReadCurr(), 1010000 + i);
                EXPECT_EQ(b.ReadDateTime(), EncodeDateTime(2026, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60));
            });
            const bool whole = bytes == records[static_cast<std::size_t>(i)];
            EXPECT_TRUE(whole) << "record " << i << " came out as " << ToHex(bytes.left(40));
            EXPECT_LE(body.Position(), TIPCursor::CompactThreshold) << "what was read is erased";
            if (!whole)
                break;
        }
        EXPECT_TRUE(body.IsEmpty());
    }
}

TEST(IPStringReading, CopyKeepsTheReadPosition)
{
    TIPString m;
    m.AddByte(1);
    m.AddByte(2);
    m.ReadByte();
    TIPString copy(m);
    EXPECT_EQ(copy.ReadByte(), 2);
    TIPString assigned;
    assigned = m;
    TIPString& same = assigned;
    assigned = same;
    EXPECT_EQ(assigned.Position(), 1);
    EXPECT_EQ(assigned.ReadByte(), 2);
    EXPECT_EQ(m.ReadByte(), 2); // the original reads on independently
    TIPString moved(std::move(copy));
    EXPECT_TRUE(moved.IsEmpty());
}

// Short messages are held apart from long ones; at every length a copy, a move and an assignment read the
// same bytes from the same position and stay independent of the message they came from.
TEST(IPStringReading, CopiesAndMovesStayApartAtEveryLength)
{
    for (const int length : {1, 2, 43, 44, 45, 46, 200}) {
        SCOPED_TRACE(length);
        AnsiString body;
        for (int i = 0; i < length; ++i)
            body.append(static_cast<char>(1 + i % 200));
        TIPString source(body);
        source.ReadByte();

        TIPString copy(source);
        TIPString assigned;
        assigned.AddString("old body");
        assigned = source;
        TIPString fromText(body);
        fromText = TIPString(body);
        fromText.ReadByte();
        for (TIPString* m : {&copy, &assigned, &fromText}) {
            EXPECT_EQ(m->Position(), 1);
            EXPECT_EQ(m->Length(), length - 1);
            EXPECT_EQ(m->Body(), body);
        }

        // Writing to and reading from a copy leaves the source as it was.
        copy.AddByte(7);
        EXPECT_EQ(copy.ReadByte(), length > 1 ? 1 : 7);
        EXPECT_EQ(source.Body(), body);
        EXPECT_EQ(source.Length(), length - 1);

        TIPString moved(std::move(assigned));
        EXPECT_TRUE(assigned.IsEmpty());
        EXPECT_EQ(assigned.Body().size(), 0);
        TIPString moveAssigned;
        moveAssigned.AddInt(12345);
        moveAssigned = std::move(moved);
        EXPECT_TRUE(moved.IsEmpty());
        EXPECT_EQ(moveAssigned.Position(), 1);
        EXPECT_EQ(moveAssigned.AsString(), body.mid(1));

        // A block read out of a message is a message of its own.
        TIPString outer;
        outer.AddInt(5);
        outer += TIPString(body).MakeBlock();
        EXPECT_EQ(outer.ReadInt(), 5);
        TIPString inner = outer.ReadBlock();
        EXPECT_TRUE(outer.IsEmpty());
        EXPECT_EQ(inner.Body(), body);
        inner.AddByte(9);
        EXPECT_EQ(inner.Length(), length + 1);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Whole-body operations

TEST(IPStringBody, AppendAndConcatenateTakeOnlyUnreadBytes)
{
    TIPString a = Message("0A0B");
    TIPString b = Message("0C0D0E");
    b.ReadByte();
    a += b;
    EXPECT_EQ(ToHex(a.AsString()), ToHex(Hex("0A0B0D0E")));
    EXPECT_EQ(b.Position(), 1);
    EXPECT_EQ(b.Length(), 2);

    TIPString c = Message("0102");
    c.ReadByte();
    const TIPString sum = c + b;
    EXPECT_EQ(ToHex(sum.Body()), ToHex(Hex("020D0E")));
    EXPECT_EQ(sum.Position(), 0);
    EXPECT_EQ(c.Length(), 1);
    EXPECT_EQ(b.Length(), 2);

    TIPString self = Message("0102");
    self += self;
    EXPECT_EQ(ToHex(self.AsString()), ToHex(Hex("01020102")));
}

TEST(IPStringBody, TextConstructorCopyAndDelete)
{
    EXPECT_EQ(ToHex(TIPString(AnsiString("\x05\x06\0\x07", 4)).Body()), ToHex(Hex("0506")));

    TIPString m = Message("0102030405");
    m.ReadByte();
    EXPECT_EQ(ToHex(m.Copy(2, 2)), ToHex(Hex("0304")));
    EXPECT_EQ(ToHex(m.Copy(3, 100)), ToHex(Hex("0405")));
    EXPECT_TRUE(m.Copy(5, 1).isEmpty()); // one past the end is allowed
    EXPECT_THROW(m.Copy(6, 1), EIPStringError);
    m.Delete(2, 2);
    EXPECT_EQ(ToHex(m.AsString()), ToHex(Hex("0205")));
    m.Delete(2, 10);
    EXPECT_EQ(ToHex(m.AsString()), ToHex(Hex("02")));
    EXPECT_THROW(m.Delete(3, 1), EIPStringError);
    m.Clear();
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(m.Position(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Data files

TEST(IPStringFile, SaveAppendAndLoad)
{
    TTempHome home;
    const QString path = home.File("data.dat");

    TIPString empty;
    EXPECT_TRUE(empty.SaveToFile(path));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFile(path).size(), 0);
    TIPString loaded = Message("0A");
    EXPECT_FALSE(loaded.LoadFromFile(path));
    EXPECT_TRUE(loaded.IsEmpty());

    // An empty file that was just loaded can be replaced at once.
    TIPString m = Message("0A0B0C");
    m.ReadByte();
    EXPECT_TRUE(m.SaveToFile(path));
    EXPECT_EQ(m.Length(), 2);
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(ToHex(loaded.AsString()), ToHex(Hex("0B0C")));

    const QString log = home.File("log.dat");
    EXPECT_TRUE(Message("0102").AppendToFile(log));
    EXPECT_TRUE(Message("0304").AppendToFile(log));
    ASSERT_TRUE(loaded.LoadFromFile(log));
    EXPECT_EQ(ToHex(loaded.AsString()), ToHex(Hex("01020304")));

    EXPECT_FALSE(loaded.LoadFromFile(home.File("missing.dat")));
    EXPECT_TRUE(loaded.IsEmpty());
}

TEST(IPStringFile, ZeroByteCutsTheLoadedBody)
{
    struct Case { const char* name; AnsiString bytes; const char* body; };
    const Case cases[] = {
        {"fifth byte zero", AnsiString("\x01\x02\x03\x04\x00\x05\x06", 7), "01020304"},
        // The file is not empty, so the load succeeds with nothing to read.
        {"first byte zero", AnsiString("\x00\x05\x06", 3), ""},
    };
    TTempHome home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.File("damaged.dat");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        TIPString m = Message("0A0B");
        m.ReadByte();
        ASSERT_TRUE(m.LoadFromFile(path));
        EXPECT_EQ(ToHex(m.AsString()), ToHex(Hex(c.body)));
        EXPECT_EQ(m.Position(), 0);
    }
    // A folder cannot be read as a file.
    TIPString m = Message("0A");
    EXPECT_FALSE(m.LoadFromFile(home.Path()));
    EXPECT_TRUE(m.IsEmpty());
}

TEST(IPStringFile, UnwritableTargetReportsFailure)
{
    TTempHome home;
    const QString path = home.File("no-such-folder/data.dat");
    TIPString m = Message("0A");
    EXPECT_FALSE(m.SaveToFile(path));
    EXPECT_FALSE(m.AppendToFile(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(m.Length(), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Random and truncated input

namespace {
enum class TField { Byte, Int, Curr, String, DateTime, Block };

// Runs every reader in a fixed rotation; malformed strings throw and the loop goes on with the next reader.
void ReadEverything(TIPString m, unsigned seed)
{
    unsigned step = seed;
    for (int guard = 0; guard < 1000 && !m.IsEmpty(); ++guard) {
        try {
            switch (step++ % 7) {
            case 0: m.ReadByte(); break;
            case 1: m.ReadInt(); break;
            case 2: m.ReadCurr(); break;
            case 3: m.ReadString(); break;
            case 4: m.ReadDateTime(); break;
            case 5: ReadEverything(m.ReadBlock(), step); break;
            case 6: { TDateTime t; m.ReadDateTimeChecked(t); break; }
            }
        } catch (const EIPStringError&) {
            m.ReadByte(); // skip a byte so that the loop moves on
        }
    }
}
} // namespace

TEST(IPStringRandom, RoundTripOfRandomFields)
{
    std::mt19937_64 rng(20240305);
    for (int iteration = 0; iteration < 200; ++iteration) {
        std::vector<TField> kinds;
        std::vector<qint64> ints;
        std::vector<AnsiString> texts;
        TIPString m;
        const int count = 1 + int(rng() % 40);
        for (int i = 0; i < count; ++i) {
            const auto kind = static_cast<TField>(rng() % 6);
            kinds.push_back(kind);
            qint64 v = static_cast<qint64>(rng()) >> (rng() % 64);
            if (v == std::numeric_limits<qint64>::min())
                v = 0;
            AnsiString text;
            const int len = int(rng() % 12);
            for (int k = 0; k < len; ++k)
                text.append(static_cast<char>(1 + rng() % 255));
            switch (kind) {
            case TField::Byte: v &= 0xFF; if (v == 255) v = 0; m.AddByte(static_cast<unsigned char>(v)); break;
            case TField::Int: m.AddInt(v); break;
            case TField::Curr: m.AddCurr(v); break;
            case TField::String: m.AddString(text); break;
            case TField::DateTime:
                v = int(rng() % 60000) + 2;
                m.AddDateTime(static_cast<TDateTime>(v));
                break;
            case TField::Block: { TIPString inner; inner.AddString(text); m += inner.MakeBlock(); break; }
            }
            ints.push_back(v);
            texts.push_back(text);
        }
        ASSERT_EQ(m.Body().indexOf('\0'), -1);

        // The full message reads back exactly.
        TIPString r = m;
        for (size_t i = 0; i < kinds.size(); ++i) {
            SCOPED_TRACE(i);
            switch (kinds[i]) {
            case TField::Byte: ASSERT_EQ(r.ReadByte(), ints[i]); break;
            case TField::Int: ASSERT_EQ(r.ReadInt(), ints[i]); break;
            case TField::Curr: ASSERT_EQ(r.ReadCurr(), ints[i]); break;
            case TField::String: ASSERT_EQ(r.ReadString(), texts[i]); break;
            case TField::DateTime: ASSERT_EQ(r.ReadDateTime(), static_cast<TDateTime>(ints[i])); break;
            case TField::Block: ASSERT_EQ(r.ReadBlock().ReadString(), texts[i]); break;
            }
        }
        EXPECT_TRUE(r.IsEmpty());

        // Every cut of it reads without touching memory beyond the body.
        const AnsiString body = m.AsString();
        const int cut = int(rng() % (body.size() + 1));
        ReadEverything(TIPString(body.left(cut)), unsigned(rng()));
    }
}

TEST(IPStringRandom, RandomBodiesNeverReadOutside)
{
    std::mt19937 rng(1251);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        AnsiString body;
        const int len = int(rng() % 48);
        for (int i = 0; i < len; ++i)
            body.append(static_cast<char>(1 + rng() % 255));
        TIPString m(body);
        ReadEverything(m, rng());
        // A failed string read leaves the position inside the body.
        TIPString once(body);
        try {
            once.ReadString();
        } catch (const EIPStringError&) {
        }
        EXPECT_LE(once.Position(), body.size());
    }
}
