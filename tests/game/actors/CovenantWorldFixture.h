// AI covenants set up on the sample World with its spawn system running.
#pragma once

#include <algorithm>

#include "game/actors/ActorCovenant.h"
#include "game/actors/Recruit.h"
#include "game/defs/CovenantDefinition.h"
#include "tests/game/server/SpawnWorldFixture.h"

class CovenantWorld : public SpawnWorldTest {
protected:
    // The covenant of the kind at a fraction of level 0, set up at the level.
    ActorCovenant* make(const char* kind, float fx, float fy, int level = 5, int difficulty = 1)
    {
        auto* covenant = new ActorCovenant();
        game->addCovenant(covenant);
        covenant->setDefinitionIndex(gGameDefinitions->getCovenantDefinitionIndex(kind));
        const Vector2 size = gGameDefinitions->getLevelSize();
        covenant->setup(level, difficulty, Position(0, Vector2(fx * size.x, fy * size.y)));
        covenant->recalculateFromMembers();
        return covenant;
    }
    void relationsForAll()
    {
        for (int i = 0; i < game->getNumCovenants(); ++i)
            if (auto* c = dynamic_cast<ActorCovenant*>(game->getCovenant(i)))
                c->initRelations();
    }
    int countCommandsWith(const char* text, int player) const
    {
        return static_cast<int>(std::count_if(link.commands.begin(), link.commands.end(), [&](const auto& c) {
            return c.player == player && c.text.find(text) != std::string::npos;
        }));
    }
    // A monster of the type at the level, standing in the game at the spot.
    static Actor* addMonster(const char* typeName, int level, const Position& at)
    {
        Actor* monster = gSpawnSystem->createMonster(type(typeName), kMonsterRarityNormal, level, false, true);
        EXPECT_NE(monster, nullptr) << typeName;
        if (monster)
            addAt(at.level, at.x, at.y, monster);
        return monster;
    }
    static Actor* member(Covenant* c, bool hero)
    {
        for (int i = 0; i < c->getRecruitSlotCount(); ++i)
            if (Recruit* r = c->getRecruit(i); r && r->isHero() == hero && r->getActor())
                return r->getActor();
        return nullptr;
    }
    // The covenant's definition, for a test to tune.
    static CovenantDefinition& tuning(const Covenant* c)
    {
        return *const_cast<CovenantDefinition*>(c->getDefinition());
    }
};

// The same with the town open everywhere, so the members find their spots.
class CovenantTown : public CovenantWorld {
protected:
    void SetUp() override
    {
        CovenantWorld::SetUp();
        if (!HasFatalFailure())
            openField(0);
    }
};
