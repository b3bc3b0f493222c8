// The GL state cache through a table of entry points that records each call
// instead of making it: what is skipped, what is sent, what is stored.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/GLStateCache.h"
#include "tests/render/RecordingGL.h"

namespace {

// Runs a new cache against the recording table for each test. A test calls the setters, then
// compares the text of what got through with sent(), which also empties the record for the next
// comparison. The getters show what the cache stored, which can differ from what GL was sent.
class GLStateCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record is shared by all users of the table, so calls left by an earlier test must go
        // first.
        recording::calls().clear();
        cache.setEntryPoints(&recording::table());
    }
    // What reached GL since the last look.
    std::vector<std::string> sent()
    {
        // Copied before the clear, because calls() hands out the record itself.
        std::vector<std::string> out = recording::calls();
        recording::calls().clear();
        return out;
    }

    GLStateCache cache;
};

using Calls = std::vector<std::string>;

TEST_F(GLStateCacheTest, ARepeatedValueIsSkippedAndAChangedOneSent)
{
    // The last argument of these setters is the force flag; with false, a value the cache already
    // holds is not sent.
    cache.setDepthTest(true, false);
    cache.setDepthTest(true, false);
    cache.setDepthWrite(true, false);
    cache.setDepthWrite(true, false);
    cache.setColorWrite(true, false); // the cache starts with colour writes on
    cache.setDepthFunc(GL_LEQUAL, false);
    cache.setDepthFunc(GL_LEQUAL, false);
    cache.setDepthTest(false, false);
    // Eight calls went in and four come out. The colour write is among those skipped, since it
    // matches the starting state.
    EXPECT_EQ(sent(), (Calls{"enable DEPTH_TEST", "depthMask 1", "depthFunc 0x203", "disable DEPTH_TEST"}));
    EXPECT_FALSE(cache.isDepthTestEnabled());
    EXPECT_TRUE(cache.isDepthWriteEnabled());
    EXPECT_EQ(cache.getDepthFunc(), static_cast<GLenum>(GL_LEQUAL));
}

TEST_F(GLStateCacheTest, ADisabledStateKeepsTheValuesItWasGiven)
{
    // Off after off is skipped whatever the factors; on after off is sent.
    cache.setBlend(false, GL_ONE, GL_ONE, false);
    cache.setBlend(false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false);
    EXPECT_TRUE(sent().empty());
    cache.setBlend(true, GL_ONE, GL_ONE, false);
    EXPECT_EQ(sent(), (Calls{"enable BLEND", "blendFunc 0x1 0x1"}));
    cache.setBlend(true, GL_ONE, GL_ONE, false);
    EXPECT_TRUE(sent().empty());
    // Turning blending off sends no blendFunc, but the new factors are stored all the same.
    cache.setBlend(false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false);
    EXPECT_EQ(sent(), (Calls{"disable BLEND"}));
    EXPECT_EQ(cache.getBlendSource(), static_cast<GLenum>(GL_SRC_ALPHA)) << "stored though GL did not need it";
    EXPECT_EQ(cache.getBlendDestination(), static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));

    // Front after back, both culled: sent again.
    cache.setCull(true, GL_BACK, false);
    // Enable and face are compared as one state, so a new face sends the enable again too.
    cache.setCull(true, GL_FRONT, false);
    cache.setCull(false, GL_BACK, false);
    cache.setCull(false, GL_FRONT, false);
    EXPECT_EQ(sent(),
              (Calls{"enable CULL_FACE", "cullFace 0x405", "enable CULL_FACE", "cullFace 0x404", "disable CULL_FACE"}));
    // The face comes from the call that turned culling off. The one after it, off again with
    // GL_FRONT, was skipped whole and stored nothing.
    EXPECT_EQ(cache.getCullFace(), static_cast<GLenum>(GL_BACK));

    cache.setAlphaTest(false, GL_GREATER, 0.5f, false);
    EXPECT_TRUE(sent().empty());
    cache.setAlphaTest(true, GL_GREATER, 0.5f, false);
    cache.setAlphaTest(true, GL_GREATER, 0.5f, false);
    // A new reference alone is enough to send both calls again.
    cache.setAlphaTest(true, GL_GREATER, 0.25f, false);
    EXPECT_EQ(sent(), (Calls{"enable ALPHA_TEST", "alphaFunc 0x204 0.5", "enable ALPHA_TEST", "alphaFunc 0x204 0.25"}));
}

TEST_F(GLStateCacheTest, AReferenceThatIsNoNumberIsAlwaysSent)
{
    const float nan = std::nanf("");
    cache.setAlphaTest(true, GL_GREATER, nan, false);
    cache.setAlphaTest(true, GL_GREATER, nan, false);
    // NaN is unequal even to itself, so the second call looks like a change: two calls with an
    // enable and an alphaFunc each make four.
    EXPECT_EQ(sent().size(), 4u);
    EXPECT_TRUE(std::isnan(cache.getAlphaReference()));
}

TEST_F(GLStateCacheTest, StencilActionsWaitForTheStencilTest)
{
    // Off at construction: the actions change nothing, not even the cache.
    cache.setStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE, false);
    EXPECT_TRUE(sent().empty());
    // Nothing may be stored here. If the cache took GL_REPLACE without sending it, a later request
    // for it would be skipped while GL still had GL_KEEP.
    EXPECT_EQ(cache.getStencilPass(), static_cast<GLenum>(GL_KEEP));

    cache.setStencil(true, GL_EQUAL, 1, false);
    EXPECT_EQ(sent(), (Calls{"enable STENCIL_TEST", "stencilFunc 0x202 1 0xffffffff"}));
    cache.setStencilOp(GL_KEEP, GL_KEEP, GL_KEEP, false); // what the cache holds
    EXPECT_TRUE(sent().empty());
    // One changed action sends all three, as glStencilOp takes them together.
    cache.setStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE, false);
    EXPECT_EQ(sent(), (Calls{"stencilOp 0x1e00 0x1e00 0x1e01"}));
    cache.setStencil(true, GL_EQUAL, 2, false);
    // Switching the test off sends the disable alone; the function and reference given with it
    // don't reach GL.
    cache.setStencil(false, GL_ALWAYS, 0, false);
    EXPECT_EQ(sent(), (Calls{"enable STENCIL_TEST", "stencilFunc 0x202 2 0xffffffff", "disable STENCIL_TEST"}));
    // Forced, the actions reach GL with the test off.
    cache.setStencilOp(GL_KEEP, GL_KEEP, GL_KEEP, true);
    EXPECT_EQ(sent(), (Calls{"stencilOp 0x1e00 0x1e00 0x1e00"}));
}

// In GL, wrap and filter belong to the bound texture, not to the context. After another texture is
// bound, equal values in the cache say nothing about it, so skipping would leave it with its own
// settings.
TEST_F(GLStateCacheTest, WrapAndFilterAlwaysReachGL)
{
    cache.setTextureWrap(GL_REPEAT, GL_REPEAT);
    cache.setTextureWrap(GL_REPEAT, GL_REPEAT);
    cache.setTextureFilter(GL_LINEAR, GL_LINEAR);
    cache.setTextureFilter(GL_LINEAR, GL_LINEAR);
    EXPECT_EQ(sent(),
              (Calls{"texParameteri 0x2802 0x2901", "texParameteri 0x2803 0x2901", "texParameteri 0x2802 0x2901",
                     "texParameteri 0x2803 0x2901", "texParameteri 0x2801 0x2601", "texParameteri 0x2800 0x2601",
                     "texParameteri 0x2801 0x2601", "texParameteri 0x2800 0x2601"}));
    // The value is stored even though it is not used to skip calls.
    EXPECT_EQ(cache.getWrapS(), static_cast<GLenum>(GL_REPEAT));
}

TEST_F(GLStateCacheTest, AForcedPassSendsEveryCall)
{
    // Values the cache already holds, each sent once more.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass repeats what the first has just stored, so only the force flag can let
        // it through. A state forced off sends its disable without the function or factors, so
        // these zeros don't reach GL, except in depthFunc, which has no enable of its own.
        cache.setCull(false, 0, true);
        cache.setDepthTest(false, true);
        cache.setDepthWrite(false, true);
        cache.setColorWrite(true, true);
        cache.setDepthFunc(0, true);
        cache.setBlend(false, 0, 0, true);
        cache.setAlphaTest(false, 0, 0.0f, true);
        cache.setStencil(false, GL_ALWAYS, 0, true);
        cache.setStencilOp(GL_KEEP, GL_KEEP, GL_KEEP, true);
        EXPECT_EQ(sent(), (Calls{"disable CULL_FACE", "disable DEPTH_TEST", "depthMask 0", "colorMask 1 1 1 1",
                                 "depthFunc 0x0", "disable BLEND", "disable ALPHA_TEST", "disable STENCIL_TEST",
                                 "stencilOp 0x1e00 0x1e00 0x1e00"}));
    }
}

} // namespace
