// "ChatLog.dat" read as bytes: whole records are found wherever they lie, whatever damage lies between
// them, and only a torn tail is marked to be cut.
#include "newschat/ChatLogFile.h"

#include "connection/IPString.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct TLog
{
    QByteArray Bytes;
    std::vector<qsizetype> Ends; // where each record ends
    std::vector<AnsiString> Texts;
};

TLog MakeLog(int count, int textBytes = 160, bool plain = false)
{
    TLog log;
    for (int i = 0; i < count; ++i) {
        TIPString r;
        r.AddString("demo");
        r.AddByte(static_cast<unsigned char>(i % 2));
        r.AddDateTime(EncodeDateTime(2026, 12, 14, 10, i, 0));
        r.AddString("Navy");
        // A length of more than one byte and a text of every kind of byte but zero, or a plain one.
        AnsiString text = "line " + AnsiString::number(i) + " ";
        for (int b = 1; b < textBytes; ++b)
            text += plain ? static_cast<char>('a' + (b + i) % 26) : static_cast<char>((b * 7 + i) % 255 + 1);
        r.AddString(text);
        log.Bytes += r.Body();
        log.Ends.push_back(log.Bytes.size());
        log.Texts.push_back(text);
    }
    return log;
}

std::vector<AnsiString> Texts(const QByteArray& bytes, TChatLogScan* scan = nullptr)
{
    std::vector<AnsiString> texts;
    const TChatLogScan s = ScanChatLog(bytes, [&texts](const TChatLogEntry& e) {
        texts.push_back(e.Text);
    });
    if (scan)
        *scan = s;
    return texts;
}

TEST(ChatLogFile, ACutAnywhereKeepsTheRecordsBeforeItAndMarksOnlyTheTornTail)
{
    const TLog log = MakeLog(4);
    for (qsizetype cut = 0; cut <= log.Bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        size_t whole = 0;
        while (whole < log.Ends.size() && log.Ends[whole] <= cut)
            ++whole;
        TChatLogScan scan;
        const std::vector<AnsiString> texts = Texts(log.Bytes.left(cut), &scan);
        ASSERT_EQ(texts, std::vector<AnsiString>(log.Texts.begin(), log.Texts.begin() + qsizetype(whole)));
        const qsizetype lastEnd = whole ? log.Ends[whole - 1] : 0;
        EXPECT_EQ(scan.KeepEnd, lastEnd);
        EXPECT_EQ(scan.Damaged, cut != lastEnd);
        EXPECT_EQ(scan.DamageEnd, cut != lastEnd ? cut : 0);
    }
}

TEST(ChatLogFile, DamageInsideTheLogLosesNoRecordBehindIt)
{
    const TLog log = MakeLog(4);
    const auto recordOf = [&log](qsizetype at) {
        size_t r = 0;
        while (log.Ends[r] <= at)
            ++r;
        return r;
    };
    // A byte of another value in a length can make its record take in the next ones, which no reader can
    // tell; a zero byte is never written, so its record is the only one lost from sight.
    for (const bool zero : {true, false}) {
        for (qsizetype at = 0; at < log.Bytes.size(); ++at) {
            SCOPED_TRACE((zero ? "a zero byte at " : "a byte of another value at ") + std::to_string(at));
            QByteArray bytes = log.Bytes;
            bytes[at] = zero ? '\0' : static_cast<char>(bytes[at] ^ 0x5A);
            TChatLogScan scan;
            const std::vector<AnsiString> texts = Texts(bytes, &scan);
            // Only damage in the last record's fields can make it look torn; no other record is ever cut.
            const size_t hit = recordOf(at);
            if (hit + 1 < log.Ends.size())
                EXPECT_EQ(scan.KeepEnd, log.Bytes.size());
            else
                EXPECT_GE(scan.KeepEnd, log.Ends[hit - 1]);
            if (!zero)
                continue;
            // Every other record, in order.
            std::vector<AnsiString> others;
            for (size_t r = 0; r < log.Texts.size(); ++r)
                if (r != hit)
                    others.push_back(log.Texts[r]);
            size_t next = 0;
            for (const AnsiString& text : texts)
                if (next < others.size() && text == others[next])
                    ++next;
            ASSERT_EQ(next, others.size()) << texts.size() << " records read";
            EXPECT_EQ(texts.size(), others.size());
            EXPECT_TRUE(scan.Damaged);
        }
    }
}

TEST(ChatLogFile, RecordsAppendedBehindATornOneAreRead)
{
    // What older terminals left: a long line torn inside its text by a crash, and the next run's shorter
    // lines right behind it. (Torn a few bytes short of its end, a line would take in the next one as its
    // rest: no reader can tell those bytes from text.)
    const TLog log = MakeLog(1, 1000, true);
    const TLog next = MakeLog(3, 160, true);
    const QByteArray behind = next.Bytes.mid(next.Ends[0]);
    ASSERT_LT(behind.size(), 500);
    const qsizetype text = log.Bytes.indexOf(TIP::EncodeString(log.Texts[0]));
    ASSERT_GT(text, 0);
    for (qsizetype torn = text + 4; torn < log.Bytes.size() - 500; ++torn) {
        SCOPED_TRACE(torn);
        const QByteArray bytes = next.Bytes.left(next.Ends[0]) + log.Bytes.left(torn) + behind;
        TChatLogScan scan;
        const std::vector<AnsiString> texts = Texts(bytes, &scan);
        EXPECT_EQ(texts, (std::vector<AnsiString> {next.Texts[0], next.Texts[1], next.Texts[2]}));
        EXPECT_TRUE(scan.Damaged);
        EXPECT_EQ(scan.Records, 3);
        EXPECT_EQ(scan.KeepEnd, bytes.size());
        EXPECT_EQ(scan.DamageEnd, next.Ends[0] + torn);
    }
}

TEST(ChatLogFile, ARecordTornAFewBytesShortHidesNoWholeRecordBehindIt)
{
    // Torn short, a record's text takes in the next record's first bytes (its login, date and colour) as
    // letters; read so, the next record could not be found.
    for (const bool plain : {true, false}) {
        const TLog log = MakeLog(4, 160, plain);
        for (const qsizetype missing : {1, 3, 6, 20, 35, 100}) {
            for (size_t torn = 0; torn + 1 < log.Ends.size(); ++torn) {
                SCOPED_TRACE(std::string(plain ? "plain" : "every byte") + ", record " + std::to_string(torn)
                             + " torn " + std::to_string(missing) + " bytes short");
                QByteArray bytes = log.Bytes;
                bytes.remove(log.Ends[torn] - missing, missing);
                TChatLogScan scan;
                const std::vector<AnsiString> texts = Texts(bytes, &scan);
                std::vector<AnsiString> whole = log.Texts;
                whole.erase(whole.begin() + qsizetype(torn));
                EXPECT_EQ(texts, whole);
                EXPECT_TRUE(scan.Damaged);
                EXPECT_EQ(scan.KeepEnd, bytes.size());
                // The damage ends where the next whole record starts.
                EXPECT_EQ(scan.DamageEnd, log.Ends[torn] - missing);
            }
        }
    }
}

TEST(ChatLogFile, OtherBytesAroundWholeRecordsLeaveThemReadable)
{
    const TLog log = MakeLog(2);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        QByteArray junk(300, Qt::Uninitialized);
        for (char& b : junk)
            b = static_cast<char>(random() % 256);
        // Junk at the start, between the records and as the tail.
        const QByteArray bytes = junk + log.Bytes.left(log.Ends[0]) + junk + log.Bytes.mid(log.Ends[0]) + junk;
        TChatLogScan scan;
        const std::vector<AnsiString> texts = Texts(bytes, &scan);
        EXPECT_TRUE(scan.Damaged);
        EXPECT_EQ(texts, log.Texts);
        EXPECT_GE(scan.KeepEnd, bytes.size() - junk.size());
        // A record appended after the cut reads back last.
        const QByteArray appended = bytes.left(scan.KeepEnd) + log.Bytes.left(log.Ends[0]);
        EXPECT_EQ(Texts(appended).back(), log.Texts[0]);
    }
}

} // namespace
