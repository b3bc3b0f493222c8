// The batch on the real context, against the plainest GL doing the same
// drawing, in the same run (the figure is the counter "ratio"):
//   BM_FlushLitBatch: flushBatch of 10,000 vertices with Vertex colours under
//   18 lights, against the same light queries in a hand-written loop and one
//   raw glDrawElements (goal: at most 1.3x).
//   BM_DrawImages: 500 drawImage calls (one flush each) against the same quads
//   in raw immediate mode (goal: at most 2x). Its "calls_ratio" is the flush's
//   own GL calls for each quad sent raw against the same baseline: what the
//   driver alone makes of the one-draw-per-image pattern.
// Each side ends with glFinish, so what the driver does is counted.
#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "bench/render/gl/GLBench.h"
#include "engine/core/Position.h"
#include "engine/database/Database.h"
#include "platform/host/GLContext.h"
#include "render/LightingSystem.h"
#include "render/shaders/Shader.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "render/textures/TextureResource.h"
#include "render/textures/TgaImage.h"

namespace {

using Clock = std::chrono::steady_clock;

// The lights of a busy frame: 16 torches over the batch, the player's light and the ambient light.
void addLights()
{
    const char* entry = "LightingSystem\n{\n    falloffMultiplier 2.0\n}\n";
    Database::create();
    gDatabase->beginSubDatabase("bench.gdb", -1, -1);
    gDatabase->readEntries(entry, static_cast<int>(std::strlen(entry)));
    LightingSystem::create();
    gLightingSystem->init();
    Database::destroy();
    gLightingSystem->setMaxLights(16);
    for (int i = 0; i < 16; ++i) {
        const float x = -0.9f + 0.12f * static_cast<float>(i);
        const float y = (i % 2 ? 0.5f : -0.5f);
        gLightingSystem->addLight(Position(-1, Vector2(x, y)), Color(1.0f, 0.7f, 0.4f), 0.15f, Light::kPoint);
    }
    gLightingSystem->addLight(Position(-1, Vector2(0, 0)), Color(1, 1, 1), 0.3f, Light::kPlayer);
    gLightingSystem->addLight(Position(-1, Vector2(0, 0)), Color(0.2f, 0.2f, 0.25f), 0.0f, Light::kAmbient);
}

void BM_FlushLitBatch(benchmark::State& state)
{
    GLBenchSetup setup;
    if (!setup.ready()) {
        state.SkipWithError("no display");
        return;
    }
    GraphicsSystem& graphics = *setup.graphics;
    addLights();
    Shader shader;
    shader.cullEnabled = false;
    auto* stage = new ShaderStage;
    stage->colorGen = kColorGenVertex;
    stage->colorMode = getStageColorMode(stage->colorGen, stage->alphaGen, false);
    shader.stages.push_back(stage);

    graphics.acquireContext(false);
    graphics.begin2D();
    graphics.bindShader(&shader);
    // 50 x 50 quads over the screen: 10,000 vertices.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            graphics.addScreenQuad(Vector2(12.8f * x, 9.6f * y), Vector2(12.8f * x + 12.0f, 9.6f * y + 9.0f),
                                   Color(1, 1, 1), 1.0f);
    const VertexBatch& batch = graphics.getBatch();
    std::vector<PackedRGBAColor> colors(batch.positions.size());

    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        graphics.flushBatch(nullptr, false);
        glFinish();
        const auto t1 = Clock::now();
        for (size_t i = 0; i < batch.positions.size(); ++i) {
            const Vector3& p = batch.positions[i];
            colors[i] = gLightingSystem->getLightAt(Position(-1, Vector2(p.x, p.y))).toPackedRGBA(0.0f);
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, batch.positions.data());
        glColorPointer(3, GL_UNSIGNED_BYTE, 4, colors.data());
        glDrawElements(GL_TRIANGLES, batch.indices.count(), GL_UNSIGNED_INT, batch.indices.data());
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glFinish();
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    graphics.releaseContext();
    LightingSystem::destroy();
    setRatio(state, subject, baseline);
}
BENCHMARK(BM_FlushLitBatch)->Unit(benchmark::kMicrosecond);

// A 32 x 32 RGBA picture as a TGA file.
std::vector<uint8_t> pictureTga()
{
    TgaHeader header;
    header.imageType = 2;
    header.width = 32;
    header.height = 32;
    header.pixelDepth = 32;
    std::vector<uint8_t> file;
    header.write(file);
    for (int i = 0; i < 32 * 32; ++i) {
        file.push_back(static_cast<uint8_t>(i * 7));
        file.push_back(static_cast<uint8_t>(i * 3));
        file.push_back(static_cast<uint8_t>(i));
        file.push_back(static_cast<uint8_t>(255 - i % 200));
    }
    return file;
}

// The shader service goes after the resources its shaders are.
struct ShaderService {
    ShaderService() { ShaderSystem::create(); }
    ~ShaderService() { ShaderSystem::destroy(); }
};

void BM_DrawImages(benchmark::State& state)
{
    ShaderService shaders;
    GLBenchSetup setup;
    if (!setup.ready()) {
        state.SkipWithError("no display");
        return;
    }
    GraphicsSystem& graphics = *setup.graphics;
    const std::vector<uint8_t> tga = pictureTga();
    setup.root.write("app/Assets/Textures/picture.tga", std::string(tga.begin(), tga.end()));
    gShaderSystem->init();
    ResourceHandle image;
    gShaderSystem->requestShader("Textures/picture.tga", image, kShaderKindInterface);
    const int texture = graphics.getShaderTextureId(image);
    if (texture < 0) {
        state.SkipWithError("the picture did not load");
        return;
    }

    const auto lockArrays = reinterpret_cast<void (*)(GLint, GLsizei)>(host::getGLProcAddress("glLockArraysEXT"));
    const auto unlockArrays = reinterpret_cast<void (*)()>(host::getGLProcAddress("glUnlockArraysEXT"));
    // Each image's corners as its flush has them.
    std::vector<Vector3> quads;
    for (int i = 0; i < 500; ++i) {
        const float x = static_cast<float>(i % 25) * 25.0f;
        const float y = static_cast<float>(i / 25) * 24.0f;
        graphics.bindShader(nullptr);
        graphics.addScreenQuad(Vector2(x, y), Vector2(x + 24.0f, y + 23.0f), Color(1, 1, 1), 1.0f);
        quads.insert(quads.end(), graphics.getBatch().positions.begin(), graphics.getBatch().positions.end());
    }
    graphics.acquireContext(false);
    graphics.begin2D();
    graphics.set2DRenderState();
    Clock::duration subject{}, baseline{}, calls{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 500; ++i) {
            const float x = static_cast<float>(i % 25) * 25.0f;
            const float y = static_cast<float>(i / 25) * 24.0f;
            graphics.drawImage(image, x, y, x + 24.0f, y + 23.0f, Color(1, 1, 1), 1.0f, false, false, false, false);
        }
        glFinish();
        const auto t1 = Clock::now();
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        for (int i = 0; i < 500; ++i) {
            const Vector2 p =
                GraphicsSystem::screenToDevice(static_cast<float>(i % 25) * 25.0f, static_cast<float>(i / 25) * 24.0f);
            const Vector2 q = GraphicsSystem::screenToDevice(static_cast<float>(i % 25) * 25.0f + 24.0f,
                                                             static_cast<float>(i / 25) * 24.0f + 23.0f);
            glBegin(GL_QUADS);
            glColor4f(1, 1, 1, 1);
            glTexCoord2f(0, 1);
            glVertex3f(p.x, p.y, 0);
            glTexCoord2f(1, 1);
            glVertex3f(q.x, p.y, 0);
            glTexCoord2f(1, 0);
            glVertex3f(q.x, q.y, 0);
            glTexCoord2f(0, 0);
            glVertex3f(p.x, q.y, 0);
            glEnd();
        }
        glFinish();
        const auto t2 = Clock::now();
        // The flush's own GL calls for each quad, sent raw: what the driver alone makes of them.
        for (int i = 0; i < 500; ++i) {
            const VertexBatch& b = graphics.getBatch();
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(3, GL_FLOAT, 0, &quads[static_cast<size_t>(i) * 4]);
            if (lockArrays)
                lockArrays(0, 4);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, b.texCoords.data());
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, b.colors.data());
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, b.indices.data());
            if (unlockArrays)
                unlockArrays();
            glDisableClientState(GL_COLOR_ARRAY);
            glDisableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glFinish();
        const auto t3 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
        calls += t3 - t2;
    }
    graphics.releaseContext();
    image = ResourceHandle();
    setRatio(state, subject, baseline);
    state.counters["calls_ratio"] =
        std::chrono::duration<double>(calls).count() / std::chrono::duration<double>(baseline).count();
}
BENCHMARK(BM_DrawImages)->Unit(benchmark::kMicrosecond);

} // namespace
