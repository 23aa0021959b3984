/*
 * Draws a thousand ids and checks the form of each, with a set whose insert reports an id drawn
 * before.
 */
#include "base/random_id.h"

#include <gtest/gtest.h>

#include <set>

TEST(RandomId, IsThirtyTwoLowercaseHexDigitsAndNeverRepeats) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        auto id = quillory::base::random_id();
        ASSERT_TRUE(id.ok());
        ASSERT_EQ(id->size(), 32u);
        EXPECT_EQ(id->find_first_not_of("0123456789abcdef"), std::string::npos) << *id;
        EXPECT_TRUE(seen.insert(*id).second);
    }
}
