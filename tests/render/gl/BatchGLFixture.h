// The batch flush and the flat drawing on the real graphics system over the
// staged sample assets (TextureFixture.h's StagedAssetsTest), with the
// lighting system loaded from the sample's "LightingSystem" entry and a clock
// whose seconds the test sets. A 640 x 480 window, so the virtual screen maps
// one to one onto pixels.
#pragma once

#include <GL/gl.h>

#include <memory>
#include <vector>

#include "render/LightingSystem.h"
#include "render/RenderSurface.h"
#include "tests/render/StageSetup.h"
#include "tests/render/gl/TextureFixture.h"

class BatchGLTest : public StagedAssetsTest {
protected:
    void SetUp() override
    {
        StagedAssetsTest::SetUp();
        timer = installClockAt(0.0f);
        LightingSystem::create();
        gLightingSystem->init();
        openDisplay(640, 480);
    }
    void TearDown() override
    {
        shaders.clear();
        LightingSystem::destroy();
        TimerSystem::destroy();
        StagedAssetsTest::TearDown();
    }

    // The clock's seconds past the minute.
    void setSeconds(float seconds) { timer = installClockAt(seconds); }

    // The built-in shader's handle, loaded.
    const ResourceHandle& builtIn(int index)
    {
        const ResourceHandle& handle = *graphics->getBuiltInShader(index);
        EXPECT_TRUE(graphics->getShader(handle)) << GraphicsSystem::getBuiltInShaderKey(index);
        return handle;
    }
    // A shader of plain stages (Identity, no blending, clamped to the edge) over the
    // white sample texture, built by hand and held by the test.
    Shader& makeShader(int stageCount)
    {
        const Shader* white = graphics->getShader(builtIn(GraphicsSystem::kShaderWhite));
        shaders.push_back(std::make_unique<Shader>());
        Shader& shader = *shaders.back();
        shader.cullEnabled = false;
        for (int i = 0; i < stageCount; ++i) {
            auto* stage = new ShaderStage;
            stage->texture = white->getStageTexture(0);
            // GL_CLAMP would blend the border colour into the edges of the stretched texture.
            stage->clampU = kClampToEdge;
            stage->clampV = kClampToEdge;
            stage->colorMode = getStageColorMode(stage->colorGen, stage->alphaGen, false);
            shader.stages.push_back(stage);
        }
        return shader;
    }

    // The back buffer cleared to the colour, flat drawing set up.
    void clearScreen(float r, float g, float b)
    {
        graphics->setClearColor(r, g, b, 1.0f);
        graphics->getStateCache().setDepthWrite(true, false);
        graphics->clearBuffers();
        graphics->begin2D();
        graphics->set2DRenderState();
    }
    // One pixel of the back buffer at a point of the virtual screen (y down).
    std::vector<int> pixel(int x, int y) const
    {
        uint8_t rgb[3] = {0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, graphics->getHeight() - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return {rgb[0], rgb[1], rgb[2]};
    }
    float depth(int x, int y) const
    {
        float value = -1.0f;
        glReadPixels(x, graphics->getHeight() - 1 - y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
        return value;
    }

    TestTimer* timer = nullptr;
    std::vector<std::unique_ptr<Shader>> shaders;
};

// Each channel within the tolerance.
inline ::testing::AssertionResult near(const std::vector<int>& actual, const std::vector<int>& expected,
                                       int tolerance = 2)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") against (" << expected[0] << ", "
                   << expected[1] << ", " << expected[2] << ")";
    return ::testing::AssertionSuccess();
}
