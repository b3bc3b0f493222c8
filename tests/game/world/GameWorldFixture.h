// The server game over the sample adventure's World built from fixed seeds, with
// one level record per level: what the spatial queries and the path finder run on.
#pragma once

#include <set>

#include "game/world/Level.h"
#include "game/world/World.h"
#include "tests/game/world/GameFixture.h"

// An entity whose relations the test sets: the kinds the query flags tell apart.
class QueryEntity : public Entity {
public:
    bool isSentient() const override { return sentient; }
    bool isAlly(Entity* other) const override { return allies.count(other) != 0; }
    bool canAttack(Entity* other) const override { return attackable.count(other) != 0; }
    // The hostility test names its target as a skill entity.
    bool canAttack(const SkillEntity* other) const override
    {
        return hostileTo.count(dynamic_cast<const Entity*>(other)) != 0;
    }
    NetworkObjectType getNetworkObjectType() const override { return kind; }

    bool sentient = false;
    NetworkObjectType kind = kNetworkObjectTypeEntity;
    std::set<const Entity*> allies;
    std::set<const Entity*> attackable;
    std::set<const Entity*> hostileTo;
};

class GameWorldTest : public GameTest {
protected:
    static constexpr uint32_t kWorldSeed = 20240611u;

    void SetUp() override
    {
        GameTest::SetUp();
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
        GameTest::TearDown();
    }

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
    static QueryEntity* addQuery(int level, float x, float y, float radius = 0.0f)
    {
        auto* e = new QueryEntity();
        e->setRadius(radius);
        addAt(level, x, y, e);
        return e;
    }
};
