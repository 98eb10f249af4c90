#include "platform/Codepage.h"

#include <gtest/gtest.h>

// Every byte of windows-1251 but the unassigned 0x98 comes back as itself.
TEST(Codepage, EveryAssignedByteRoundTrips)
{
    AnsiString all;
    for (int b = 0; b < 256; ++b)
        if (b != 0x98)
            all.append(static_cast<char>(b));
    const QString text = AnsiToQt(all);
    ASSERT_EQ(text.size(), all.size());
    EXPECT_EQ(QtToAnsi(text), all);
}

TEST(Codepage, KnownLettersAndWhatHasNoByte)
{
    EXPECT_EQ(AnsiToQt("\xC0\xFF\xA8\xB8\x88"), QString::fromUtf8("Аяё€").insert(2, QChar(0x0401)));
    EXPECT_EQ(QtToAnsi(QString::fromUtf8("Привет, мир")), AnsiString("\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0"));
    // No byte for these: a question mark each; the unassigned byte reads as the replacement character.
    EXPECT_EQ(QtToAnsi(QString::fromUtf8("a\xE4\xB8\xAD\xC3\xA9")), AnsiString("a??"));
    EXPECT_EQ(AnsiToQt("\x98"), QString(QChar(0xFFFD)));
    EXPECT_EQ(QtToAnsi(QString(QChar(0xFFFD))), AnsiString("?"));
}
