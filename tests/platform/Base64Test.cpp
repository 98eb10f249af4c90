#include "platform/Base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64, EncodesStandardAlphabetWithPadding)
{
    const struct { const char* Name; AnsiString Plain; AnsiString Coded; } cases[] = {
        {"Empty", "", ""},
        {"OneByteTwoPads", "f", "Zg=="},
        {"TwoBytesOnePad", "fo", "Zm8="},
        {"WholeGroup", "foo", "Zm9v"},
        {"UserColonPassword", "proxyuser:pa55", "cHJveHl1c2VyOnBhNTU="},
        // windows-1251 bytes above 127 count as unsigned
        {"CyrillicBytes", AnsiString("\xCF\xE0\xF0\xEE\xEB\xFC"), "z+Dw7uv8"},
        {"HighBitsGiveSlashAndPlus", AnsiString("\xFF\xFF\xFE"), "///+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Base64Encode(c.Plain), c.Coded);
        EXPECT_EQ(Base64Encode(c.Plain), c.Plain.toBase64());
        EXPECT_EQ(Base64Decode(c.Coded), c.Plain);
    }
}

TEST(Base64, DecodesLenientlyLikeOldSettingsNeedIt)
{
    EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy"), "foobar");      // foreign characters skipped
    EXPECT_EQ(Base64Decode("Zg==Zm9v"), "f");               // padding ends the decoding
    EXPECT_EQ(Base64Decode("Zm8=Zm9v"), "fo");
    EXPECT_EQ(Base64Decode("Zm9vYg"), "foo");               // a short last group is dropped
    EXPECT_EQ(Base64Decode("===="), "");                    // no bytes out of padding alone
    EXPECT_EQ(Base64Index(64 + 1), 'B');
}

} // namespace
