// The server game over the sample adventure's World built from fixed seeds, with
// one level record per level: what the spatial queries and the path finder run on.
#pragma once

#include <filesystem>
#include <set>

#include "engine/resources/ResourceSystem.h"
#include "render/shaders/defs/ShaderSystem.h"

#include "game/actors/Sentient.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "tests/game/server/GameFixture.h"

// An entity whose relations the test sets: the kinds the query flags tell apart.
// The creature form is a real sentient, which the faction system reads.
template <class Base>
class QueryObject : public Base {
public:
    bool isAlly(Entity* other) const override { return allies.count(other) != 0; }
    bool canAttack(Entity* other) const override { return attackable.count(other) != 0; }
    // The hostility test names its target as a skill entity.
    bool canAttack(const SkillEntity* other) const override
    {
        return hostileTo.count(dynamic_cast<const Entity*>(other)) != 0;
    }
    NetworkObjectType getNetworkObjectType() const override { return kind; }

    NetworkObjectType kind = kNetworkObjectTypeEntity;
    std::set<const Entity*> allies;
    std::set<const Entity*> attackable;
    std::set<const Entity*> hostileTo;
};
using QueryEntity = QueryObject<Entity>;
using QueryCreature = QueryObject<Sentient>;

class GameWorldTest : public GameTest {
protected:
    static constexpr uint32_t kWorldSeed = 20240611u;

    void SetUp() override
    {
        GameTest::SetUp();
        if (HasFatalFailure())
            return;
        prepareServices();
        if (HasFatalFailure())
            return;
        World::createWorld();
        gWorld->addLevelListener(&Game::onLevelActivated, &Game::onLevelDeactivated, false);
        gWorld->setSeed(kWorldSeed);
        ASSERT_TRUE(gWorld->create("World", 0));
        game->createLevelData();
    }
    void TearDown() override
    {
        Game::destroy();
        World::destroyWorld();
        releaseServices();
        GameTest::TearDown();
    }
    // What the test needs before the World is built, and after it has gone.
    virtual void prepareServices() {}
    virtual void releaseServices() {}

    static float levelWidth() { return gGameDefinitions->getLevelSize().x; }
    static float levelHeight() { return gGameDefinitions->getLevelSize().y; }
    // The first level with a neighbour in that slot, and the neighbour.
    static bool findNeighbours(int slot, int& level, int& neighbour)
    {
        for (level = 0; level < gWorld->getLevelCount(); ++level) {
            neighbour = gWorld->getConnectedLevel(level, slot);
            if (neighbour != -1)
                return true;
        }
        return false;
    }
    template <class T = QueryEntity>
    static T* addQuery(int level, float x, float y, float radius = 0.0f)
    {
        auto* e = new T();
        e->setRadius(radius);
        addAt(level, x, y, e);
        return e;
    }
};

// The same with the levels' map: the staged area files through the loader and
// the shader service on the sample shaders.
class PlayWorldTest : public GameWorldTest {
protected:
    void prepareServices() override
    {
        namespace fs = std::filesystem;
        const fs::path levels = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/Levels";
        ASSERT_TRUE(fs::is_directory(levels)) << "build the stage target first";
        fs::copy(levels, tmp.path() / "app/Assets/Levels", fs::copy_options::recursive);
        ShaderSystem::create();
        gShaderSystem->init();
        World::registerAreaFileProcessor();
    }
    void releaseServices() override
    {
        gResourceSystem->stopLoader();
        ShaderSystem::destroy();
    }

    // The level loaded for a requester and laid out, as the World's frame does it.
    static Level& loadLevel(int index, int requester = 0)
    {
        Level* level = gWorld->getLevel(index);
        level->addLoadRequest(requester);
        gWorld->update();
        return *level;
    }
    // A loaded level whose every block is built and every cell open: the test
    // draws its own walls.
    static Level& openField(int index)
    {
        Level& level = loadLevel(index);
        LevelLoadedData& data = *level.loadedData;
        data.builtBlocks.assign(data.builtBlocks.size(), true);
        data.reachableBlocks.assign(data.builtBlocks.size(), true);
        data.collisionCells.assign(data.collisionCells.size(), false);
        data.sightCells.assign(data.sightCells.size(), false);
        return level;
    }
    static void wall(Level& level, int cx, int cy, bool sight = true)
    {
        const int i = cy * gGameDefinitions->getLevelCellWidth() + cx;
        level.loadedData->collisionCells[static_cast<size_t>(i)] = true;
        if (sight)
            level.loadedData->sightCells[static_cast<size_t>(i)] = true;
    }
    // The world position of a cell's centre.
    static Position cellCentre(int level, int cx, int cy)
    {
        const float g = gGameDefinitions->getGridSize();
        const float o = gGameDefinitions->getGridOffset();
        return Position(level, Vector2(o + g * static_cast<float>(cx), o + g * static_cast<float>(cy)));
    }
};
