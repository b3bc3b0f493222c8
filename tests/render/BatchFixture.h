// The batch, its generators and the lighting on the graphics service without
// a display: GL calls go to the recording table (RecordingGL.h), the clock
// is a TestTimer whose seconds the test sets, and the lighting system is the
// real one. Shaders are built by hand, stage by stage.
//
//   TEST_F(BatchTest, Something)
//   {
//       Shader& shader = makeShader(1);
//       shader.stages[0]->colorGen = kColorGenVertex;
//       graphics->bindShader(&shader);
//       graphics->addScreenQuad(...);
//       graphics->flushBatch(nullptr, false);
//       EXPECT_EQ(recording::calls(), ...);
//   }
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <cstring>

#include "engine/commands/CommandSystem.h"
#include "engine/database/Database.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/EntityBase.h"
#include "render/LightingSystem.h"
#include "render/RenderClient.h"
#include "render/RenderEntity.h"
#include "render/RenderSurface.h"
#include "render/shaders/Shader.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "tests/render/RecordingGL.h"
#include "tests/render/StageSetup.h"
#include "tests/support/TestGraphicsSystem.h"
#include "tests/support/TestPlatformSystem.h"

// A client whose answers the test sets.
class ScriptedClient : public RenderClient {
public:
    bool isPaused() const override { return paused; }
    Position getPlayerPosition() const override { return player; }
    bool paused = false;
    Position player;
};

// A client entity as the renderer sees one: it may hang on another.
class LitEntity : public EntityBase, public RenderEntity {
public:
    EntityBase* getLinkedEntity() const override { return linked; }
    EntityBase* linked = nullptr;
};

// A surface that counts its ends.
class CountingSurface : public RenderSurface {
public:
    void draw(bool) override {}
    void end() override { ++ends; }
    int ends = 0;
};

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformSystem::install(new TestPlatformSystem);
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        timer = installClockAt(0.0f);
        graphics = new TestGraphicsSystem;
        GraphicsSystem::install(graphics);
        graphics->init();
        graphics->setGLEntryPoints(&recording::table());
        recording::calls().clear();
        LightingSystem::create();
        loadLighting(kSampleLighting);
        gLightingSystem->init();
        gLightingSystem->setMaxLights(16);
    }
    // The sample's "LightingSystem" entry.
    static constexpr const char* kSampleLighting =
        "LightingSystem\n{\n    falloffMultiplier 2.0\n    TopSphereColorMult 0.5\n"
        "    BottomSphereColorMult 0.5\n    AmbientSphereColorMult 0.3\n    DirectSphereColorMult 0.7\n}\n";
    // The lighting's settings from a database of the entries given.
    static void loadLighting(const char* entries)
    {
        Database::create();
        gDatabase->beginSubDatabase("lighting.gdb", -1, -1);
        gDatabase->readEntries(entries, static_cast<int>(std::strlen(entries)));
        gLightingSystem->load();
        Database::destroy();
    }
    void TearDown() override
    {
        shaders.clear();
        LightingSystem::destroy();
        GraphicsSystem::destroy();
        TimerSystem::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        PlatformSystem::destroy();
    }

    // The clock's seconds past the minute (from a clock at the full minute).
    void setSeconds(float seconds) { timer = installClockAt(seconds); }
    static void set(const char* name, const char* value) { gUserVarSystem->setString(name, value); }

    // A shader of plain stages (Identity colour and alpha, no blending), held by the test.
    Shader& makeShader(int stageCount)
    {
        shaders.push_back(std::make_unique<Shader>());
        Shader& shader = *shaders.back();
        for (int i = 0; i < stageCount; ++i) {
            auto* stage = new ShaderStage;
            stage->colorMode = getStageColorMode(stage->colorGen, stage->alphaGen, false);
            shader.stages.push_back(stage);
        }
        return shader;
    }

    // Vertices at the points (no indices): what the generators read.
    void setPositions(const std::vector<Vector3>& points)
    {
        VertexBatch& b = graphics->getBatch();
        b.positions.assign(points.begin(), points.end());
    }
    // n quads side by side on the screen, 2n triangles.
    void addQuads(int n)
    {
        for (int i = 0; i < n; ++i)
            graphics->addScreenQuad(Vector2(10.0f * i, 0.0f), Vector2(10.0f * i + 8.0f, 8.0f), Color(1, 1, 1), 1.0f);
    }
    const Array<PackedRGBAColor>& colors() const { return graphics->getBatch().colors; }

    // The recorded calls that begin with the text.
    static std::vector<std::string> callsStartingWith(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : recording::calls())
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }

    TestTimer* timer = nullptr;
    TestGraphicsSystem* graphics = nullptr;
    std::vector<std::unique_ptr<Shader>> shaders;
};

// Packed colours compared as (r, g, b, a) bytes.
inline std::vector<int> bytes(PackedRGBAColor c) { return {c.red(), c.green(), c.blue(), c.alpha()}; }
