// The smiley names: the named block and the empty tail.
#include "texts/SmileyNames.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

// The first SmileyCount names must be non-empty and distinct, while every index from SmileyCount
// up to 99 must still hold a valid pointer, each to an empty string.
TEST(SmileyNames, NamedBlockThenEmptyTail)
{
    EXPECT_STREQ(SmileyNames[0], "happy");
    EXPECT_STREQ(SmileyNames[29], "disappointed");
    EXPECT_STREQ(SmileyNames[40], "old man");
    EXPECT_STREQ(SmileyNames[46], "alien");
    std::set<std::string> distinct;
    for (int i = 0; i < 100; ++i) {
        ASSERT_NE(SmileyNames[i], nullptr) << i;
        if (i < SmileyCount) {
            EXPECT_GT(std::strlen(SmileyNames[i]), 0u) << i;
            distinct.insert(SmileyNames[i]);
        } else {
            EXPECT_STREQ(SmileyNames[i], "") << i;
        }
    }
    // The set drops repeats, so its size equals SmileyCount only when no two named entries share a
    // name.
    EXPECT_EQ(distinct.size(), size_t(SmileyCount));
}
