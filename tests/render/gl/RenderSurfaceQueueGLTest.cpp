// The surface queue over the sample's tile shaders, with the GL calls of its
// flushes recorded: tiles of one shader drawn as one batch, a shader on its
// own time flushed per surface, what queues nothing (a shader not loaded, no
// blended record, a blended tile outside the view), the kept normals, and
// pools that stop growing after the first frame.
#include <optional>
#include <string>
#include <vector>

#include "game/world/Level.h"
#include "render/RenderSurface.h"
#include "tests/render/RecordingGL.h"
#include "tests/render/gl/BatchGLFixture.h"

namespace {

class QueueGLTest : public BatchGLTest {
protected:
    void SetUp() override
    {
        BatchGLTest::SetUp();
        grass = handle("tiles/grass");
        dirt = handle("tiles/dirt");
        ASSERT_TRUE(graphics->getShader(grass) && graphics->getShader(dirt));
        // Their textures upload on the loader thread through the state cache: all
        // of them first, then the context held while the test draws, as a frame holds it.
        gResourceSystem->waitForAllLoads();
        hold.emplace(*graphics);
        // The camera on (0, 0) of level 0, so the blended tiles have planes to cull against.
        const Position3 target(0, Vector3(0, 0, 0));
        graphics->setCamera(target, Position3(0, graphics->getViewOffset()), 1.0f);
        graphics->clearRenderSurfaces();
        graphics->setGLEntryPoints(&recording::table());
        recording::calls().clear();
        recording::otherThreadCalls() = 0;
    }
    void TearDown() override
    {
        graphics->setGLEntryPoints(nullptr);
        EXPECT_EQ(recording::otherThreadCalls(), 0) << "GL calls of another thread went through the recording";
        hold.reset();
        BatchGLTest::TearDown();
    }
    ResourceHandle handle(const char* name)
    {
        handles.emplace_back();
        gShaderSystem->requestShader(name, handles.back());
        return handles.back();
    }
    void tile(const ResourceHandle& shader, float x, float y)
    {
        graphics->addTile(Vector3(x, y, 0), Vector3(x + 32, y + 32, 0), shader, false, false, Color(1, 1, 1), 1.0f);
    }
    // The draw calls recorded, one per stage of each flushed batch.
    static std::vector<std::string> draws()
    {
        std::vector<std::string> out;
        for (const std::string& call : recording::calls())
            if (call.rfind("drawElements", 0) == 0)
                out.push_back(call);
        return out;
    }

    std::optional<ContextHold> hold;
    ResourceHandle grass;
    ResourceHandle dirt;
};

TEST_F(QueueGLTest, TilesOfOneShaderAreOneBatchAndAShaderOnItsOwnTimeFlushesEach)
{
    tile(grass, 0, 0);
    tile(dirt, 32, 0);
    tile(grass, 64, 0);
    tile(grass, 96, 0);
    ASSERT_EQ(graphics->getDrawList().size(), 4u);
    graphics->drawRenderSurfaces();
    // Three grass quads in one draw (18 indices), the dirt in another, in the order of their shader ids.
    std::vector<std::string> expected = {"drawElements 0x4 18 0x1405", "drawElements 0x4 6 0x1405"};
    if (graphics->getShader(dirt)->id < graphics->getShader(grass)->id)
        std::swap(expected[0], expected[1]);
    EXPECT_EQ(draws(), expected);

    graphics->getShader(grass)->useShaderTime = true;
    recording::calls().clear();
    graphics->clearRenderSurfaces();
    tile(grass, 0, 0);
    tile(grass, 32, 0);
    graphics->drawRenderSurfaces();
    graphics->getShader(grass)->useShaderTime = false;
    EXPECT_EQ(draws(), (std::vector<std::string>{"drawElements 0x4 6 0x1405", "drawElements 0x4 6 0x1405"}));
}

TEST_F(QueueGLTest, WhatCannotBeDrawnQueuesNothing)
{
    tile(ResourceHandle(), 0, 0);
    graphics->addBlendedTile(Vector3(0, 0, 0), Vector3(32, 32, 0), nullptr, false);
    Tile unloaded;
    graphics->addBlendedTile(Vector3(0, 0, 0), Vector3(32, 32, 0), &unloaded, false);
    Tile record;
    record.shader = grass;
    for (Array<unsigned char>& weights : record.cornerWeights)
        weights = {255};
    // Far beyond the screen's right edge at zoom 1.
    graphics->addBlendedTile(Vector3(3000, 3000, 0), Vector3(3032, 3032, 0), &record, false);
    EXPECT_TRUE(graphics->getDrawList().empty());
    graphics->addBlendedTile(Vector3(0, 0, 0), Vector3(32, 32, 0), &record, false);
    EXPECT_EQ(graphics->getDrawList().size(), 1u) << "a blended tile in view";
    set("r_CullTiles", "0");
    graphics->addBlendedTile(Vector3(3000, 3000, 0), Vector3(3032, 3032, 0), &record, false);
    EXPECT_EQ(graphics->getDrawList().size(), 2u) << "culling off";
    graphics->drawRenderSurfaces();
    EXPECT_EQ(draws(), (std::vector<std::string>{"drawElements 0x4 12 0x1405"}));
    EXPECT_EQ(graphics->getBatch().stageAlphas[0].size(), 8u) << "the corners' alphas of both";
}

TEST_F(QueueGLTest, NormalsAreKeptOnlyWhenShown)
{
    tile(grass, 0, 0);
    graphics->drawRenderSurfaces();
    EXPECT_TRUE(graphics->getBatch().normals.empty());
    set("showNormals", "1");
    graphics->clearRenderSurfaces();
    tile(grass, 0, 0);
    graphics->drawRenderSurfaces();
    EXPECT_EQ(graphics->getBatch().normals.size(), 4u);
}

TEST_F(QueueGLTest, ThePoolsStopGrowingAfterTheFirstFrame)
{
    for (int frame = 0; frame < 3; ++frame) {
        graphics->clearRenderSurfaces();
        for (int i = 0; i < 5; ++i)
            tile(i % 2 ? grass : dirt, 32.0f * static_cast<float>(i), 0);
        graphics->drawRenderSurfaces();
        EXPECT_EQ(graphics->getTilePoolSize(), 5) << "frame " << frame;
        EXPECT_EQ(graphics->getDrawList().size(), 5u);
    }
    graphics->clearRenderSurfaces();
    tile(grass, 0, 0);
    EXPECT_EQ(graphics->getTilePoolSize(), 5) << "fewer reuse what is there";
}

} // namespace
