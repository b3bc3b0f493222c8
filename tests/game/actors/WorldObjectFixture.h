// The world's objects on an opened-up level 0 of the sample world: creatures
// whose attack relations a test sets, a source that counts what its
// projectiles report, and helpers to place them by grid cell.
#pragma once

#include <string>
#include <vector>

#include "game/actors/Door.h"
#include "game/actors/Gate.h"
#include "game/actors/Projectile.h"
#include "game/actors/Trap.h"
#include "tests/game/server/GameWorldFixture.h"

// A creature that keeps the running damage totals its hits report.
class Shooter : public QueryCreature {
public:
    void raiseRecord(int total) override { records.push_back(total); }
    std::vector<int> records;
};

class WorldObjectTest : public PlayWorldTest {
protected:
    void SetUp() override
    {
        PlayWorldTest::SetUp();
        if (!HasFatalFailure())
            field = &openField(0);
    }

    static Position cell(int cx, int cy) { return cellCentre(0, cx, cy); }
    template <class T>
    static T* place(T* entity, int cx, int cy)
    {
        const Position p = cell(cx, cy);
        addAt(0, p.x, p.y, entity);
        entity->setMovePosition(p);
        return entity;
    }
    // A living creature of 10 health, radius 4.
    template <class T = QueryCreature>
    static T* creature(int cx, int cy, int health = 10)
    {
        auto* c = new T();
        c->setRadius(4.0f);
        c->setMaxHealth(10);
        c->setHealth(health);
        return place(c, cx, cy);
    }
    static Projectile* fire(const char* name, Entity* source, Entity* target, const Position& aim = Position(),
                            const DamageList& damage = DamageList())
    {
        return Entity::createProjectile(name, damage, false, false, source, target, aim, nullptr, 1, 0.0f, DamageList(),
                                        nullptr);
    }
    // The game's entities of the kind, in table order.
    template <class T>
    static std::vector<T*> all(NetworkObjectType kind)
    {
        std::vector<T*> out;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (Entity* e = gGame->getEntity(i); e && e->getNetworkObjectType() == kind)
                out.push_back(static_cast<T*>(e));
        return out;
    }
    static int countModel(const char* model)
    {
        int n = 0;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (Entity* e = gGame->getEntity(i); e && e->getModelName().compareNoCase(model) == 0)
                ++n;
        return n;
    }
    Level* field = nullptr;
};
