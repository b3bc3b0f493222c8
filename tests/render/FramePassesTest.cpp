// The passes' arithmetic: the bloom's blur taps and its texture size held and
// written back, and the line-of-sight overlay's grey of a cell.
#include <gtest/gtest.h>

#include "tests/render/BatchFixture.h"

namespace {

TEST(BloomTapsTest, TapsWeighByTheirDistanceAndLightOnesAreLeftOut)
{
    Array<float> weights;
    ASSERT_TRUE(GraphicsSystem::getBloomTaps(2, 1.4f, weights));
    ASSERT_EQ(weights.count(), 5);
    // The defaults: the outer taps weigh nothing, the inner ones 0.21, the centre 0.28.
    EXPECT_NEAR(weights[0], 0.0f, 1e-6f);
    EXPECT_NEAR(weights[1], 0.21f, 1e-6f);
    EXPECT_NEAR(weights[2], 0.28f, 1e-6f);
    EXPECT_NEAR(weights[3], 0.21f, 1e-6f);
    EXPECT_NEAR(weights[4], 0.0f, 1e-6f);
    EXPECT_FALSE(GraphicsSystem::getBloomTaps(0, 1.4f, weights)) << "r_bloomBlur 0 skips the blur";
    EXPECT_TRUE(weights.empty());
    // A centre below 0.01 leaves every tap out, without walking two billion of them.
    EXPECT_FALSE(GraphicsSystem::getBloomTaps(2147483647, 1.4f, weights));
    EXPECT_FALSE(GraphicsSystem::getBloomTaps(100, 1.4f, weights));
}

TEST(SightLevelTest, VisibleExploredAndHiddenCells)
{
    struct Case {
        const char* what;
        float visibility, explored;
        int level;
    };
    const Case cases[] = {
        {"fully visible", 1.0f, 0.0f, 255},       {"hidden, explored", 0.0f, 1.0f, 127},
        {"hidden, unexplored", 0.0f, 0.0f, 0},    {"explored just 0.75 is not", 0.0f, 0.75f, 0},
        {"half seen, explored", 0.5f, 0.8f, 191}, {"beyond 1 held", 3.0f, 0.0f, 255},
        {"below 0 held", -1.0f, 0.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GraphicsSystem::getSightLevel(c.visibility, c.explored), c.level) << c.what;
}

using BloomSizeTest = BatchTest;

TEST_F(BloomSizeTest, TheTextureSizeIsAPowerOfTwoWithinWhatGLTakes)
{
    struct Case {
        const char* given;
        int most;
        int size;
        const char* written;
    };
    const Case cases[] = {
        {"256", 8192, 256, "256"}, {"300", 8192, 512, "512"},          {"0", 8192, 1, "1"},
        {"-5", 8192, 1, "1"},      {"2147483647", 8192, 8192, "8192"}, {"5000", 4096, 4096, "4096"},
    };
    for (const Case& c : cases) {
        set("r_bloomTextureSize", c.given);
        EXPECT_EQ(graphics->holdBloomTextureSize(c.most), c.size) << c.given;
        EXPECT_STREQ(gUserVarSystem->getString("r_bloomTextureSize").c_str(), c.written) << c.given;
    }
}

} // namespace
