#include <gtest/gtest.h>

#include "engine/core/String.h"

TEST(StringHash, CaseBlindSumOfSignedBytes)
{
    EXPECT_EQ(String("").getHash(), 0u);
    EXPECT_EQ(String("Sword").getHash(), String("sword").getHash());
    EXPECT_EQ(String("SWORD").getHash(), String("sword").getHash());
    EXPECT_EQ(String("ab").getHash(), String("ba").getHash());
    EXPECT_NE(String("ab").compareNoCase("ba"), 0);
    EXPECT_EQ(String("\xC8").getHash(), static_cast<uint32_t>(-56));
}
