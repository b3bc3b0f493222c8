// The server game over the sample adventure's World built from fixed seeds, with
// one level record per level: what the spatial queries run on.
#pragma once

#include <set>

#include "game/actors/Sentient.h"
#include "tests/game/server/GameFixture.h"
#include "tests/game/world/MapWorldFixture.h"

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

class GameWorldTest : public GameTest, public LevelGround {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (HasFatalFailure())
            return;
        prepareServices();
        if (HasFatalFailure())
            return;
        makeWorld(&Game::onLevelActivated, &Game::onLevelDeactivated);
        if (HasFatalFailure())
            return;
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

    template <class T = QueryEntity>
    static T* addQuery(int level, float x, float y, float radius = 0.0f)
    {
        auto* e = new T();
        e->setRadius(radius);
        addAt(level, x, y, e);
        return e;
    }
};

// The same with the levels' map (the map's fixture's levels and shaders).
class PlayWorldTest : public GameWorldTest {
protected:
    void prepareServices() override { openLevelMap(tmp.path() / "app/Assets"); }
    void releaseServices() override { closeLevelMap(); }
};
