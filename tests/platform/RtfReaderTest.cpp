// The chat log is read back from the RTF the terminal wrote, and from RTF that other editors write.
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"

#include <gtest/gtest.h>

// Each text goes through TextToRtf and back through RtfToText, so every character the writer
// escapes, such as braces, backslash, tab and non-ASCII letters, must be undone exactly, and a
// blank line must come back as an empty line.
TEST(RtfReader, TextWrittenByTheTerminalReadsBackUnchanged)
{
    const QString cases[] = {
        QStringLiteral("plain"),
        QStringLiteral("first\nsecond\n\nfourth"),
        QStringLiteral("braces { } and \\ backslash"),
        QStringLiteral("Привет, мир! Ёё"),
        QStringLiteral("tab\there"),
        QStringLiteral("demo[13.12.2026|10:15:00]: Где мой ордер?\nAdmin[13.12.2026|10:15:03]: Исполнен."),
        QStringLiteral("€ and 漢 keep their Unicode"),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(RtfToText(TextToRtf(text)), text);
    }
}

TEST(RtfReader, ReadsCodePageBytesUnicodeAndSkipsDestinations)
{
    struct TCase
    {
        const char* Name;
        QByteArray Rtf;
        QString Text;
    } cases[] = {
        {"windows-1251 bytes", "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Courier;}}\\f0 \\'cf\\'f0\\'e8\\par x}",
         QStringLiteral("При\nx")},
        {"windows-1252 bytes", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}", QStringLiteral("café")},
        {"unicode with a two-byte fallback", "{\\rtf1\\uc2\\u1046\\'c6\\'c6z}", QStringLiteral("Жz")},
        {"negative unicode value", "{\\rtf1\\u-3913?}", QString(QChar(char16_t(0xF0B7)))},
        {"starred destination and colour table",
         "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator Editor 1.0;}hello\\line world}",
         QStringLiteral("hello\nworld")},
        {"control symbols", "{\\rtf1 a\\{b\\}c\\\\d\\~e}", QStringLiteral("a{b}c\\d") + QChar(0xA0) + QStringLiteral("e")},
        {"cut short in a hex escape", "{\\rtf1 ok\\'c", QStringLiteral("ok")},
        {"not RTF at all", "\xcf\xf0\xe8\xe2\xe5\xf2", QStringLiteral("Привет")},
        {"empty file", "", QString()},
    };
    // A group opened by \* or by \colortbl adds nothing to the text, \line and \par both give a
    // newline, and a hex escape cut off by the end of input is dropped while the text before it
    // stays.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RtfToText(c.Rtf), c.Text);
    }
}
