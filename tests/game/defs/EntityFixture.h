// Entities on the staged sample models, loaded through the real resource
// system and model processors, with game definitions for the grid size.
//
// The figure's animations: 0 idle (20 frames, 10 fps), 1 walk (16 frames,
// 16 fps, matchMoveSpeed), 2 attack (12 frames, 20 fps, matchAttackSpeed),
// 3 death (20 frames, 15 fps). The crate blocks sight and has one "idle".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "game/defs/EntityBase.h"
#include "game/defs/GameDefinitions.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSystem.h"
#include "tests/engine/ResourceFixture.h"

constexpr int kIdle = 0;
constexpr int kWalk = 1;
constexpr int kAttack = 2;
constexpr int kDeath = 3;

struct AnimationEvent {
    int animation;
    int kind;
    int frame;
    bool operator==(const AnimationEvent& o) const
    {
        return animation == o.animation && kind == o.kind && frame == o.frame;
    }
};

inline std::ostream& operator<<(std::ostream& out, const AnimationEvent& e)
{
    return out << "{" << e.animation << ", " << e.kind << ", " << e.frame << "}";
}

// What a server or client entity adds: a model loaded through the resource
// system, stats, a move speed, and the animation events it is told.
class ModelEntity : public EntityBase {
public:
    void requestModel(const String& path, ResourceHandle& handle) override
    {
        ++requests;
        gResourceSystem->request(path, handle);
    }
    int getStat(CharacterStat stat) const override { return stat == kCharacterStatAttackSpeed ? attackSpeed : 0; }
    float getMoveSpeed() const override { return moveSpeed; }
    bool canAnimate() const override { return animate; }
    void onAnimationEvent(int animation, int kind, int frame) override { events.push_back({animation, kind, frame}); }
    bool hearsAnimationEvents() const override { return true; }

    // The figure, loaded, with its first events already taken.
    void useFigure()
    {
        setModel("Figure/figure.mdl");
        ASSERT_TRUE(getModel());
        events.clear();
    }

    // The animation started (forced) and run for a while, its events taken.
    void runFor(int animation, int priority, int loopValue, float seconds)
    {
        ASSERT_TRUE(playAnimation(animation, priority, loopValue, true, false));
        advanceAnimation(seconds);
        events.clear();
    }

    int requests = 0;
    int attackSpeed = 0;
    float moveSpeed = 0.0f;
    bool animate = true;
    std::vector<AnimationEvent> events;
};

class EntityTest : public ResourceTest {
protected:
    static constexpr float kGridSize = 16.0f;

    void SetUp() override
    {
        ResourceTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path staged = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/Models";
        ASSERT_TRUE(fs::is_directory(staged)) << "build the stage target first";
        fs::create_directories(tmp.path() / "app/Assets/Models");
        fs::copy(staged, tmp.path() / "app/Assets/Models", fs::copy_options::recursive);
        ModelSystem::create();
        gModelSystem->registerLoaders();

        Database::create();
        RandomSystem::create();
        const std::string text = "GameSystem {\n TileSize 32\n GridSize 16\n LevelTileWidth 64\n"
                                 " LevelTileHeight 48\n BlockTileWidth 16\n BlockTileHeight 16\n}\n";
        gDatabase->beginSubDatabase("system.gdb", 0, -1);
        gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
        GameDefinitions::create();
    }
    void TearDown() override
    {
        GameDefinitions::destroy();
        RandomSystem::destroy();
        Database::destroy();
        ResourceTest::TearDown();
        ModelSystem::destroy();
    }
};
