// The server game on the sample World with the path finder and the spawn
// system, running: what monsters, town NPCs and populated blocks need.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "game/actors/Actor.h"
#include "game/actors/Player.h"
#include "game/actors/StatusEffect.h"
#include "game/actors/Vendor.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/server/SpawnSystem.h"
#include "game/world/PathFinder.h"
#include "tests/game/actors/CreatureFixture.h"
#include "tests/game/server/GameWorldFixture.h"

class SpawnWorldTest : public PlayWorldTest {
protected:
    void SetUp() override
    {
        PlayWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        PathFinder::create();
        SpawnSystem::create();
        gSpawnSystem->loadSettings();
    }
    void TearDown() override
    {
        game->clear();
        SpawnSystem::destroy();
        PathFinder::destroy();
        PlayWorldTest::TearDown();
    }

    // Every model loaded up front: the loader thread must not decide when a
    // figure starts playing. The handles are released by the caller.
    void preloadModels(std::vector<ResourceHandle>& handles)
    {
        namespace fs = std::filesystem;
        for (const auto& file : fs::recursive_directory_iterator(tmp.path() / "app/Assets"))
            if (file.path().extension() == ".mdl") {
                handles.emplace_back();
                gResourceSystem->request(String(fs::relative(file.path(), tmp.path() / "app/Assets").string().c_str()),
                                         handles.back());
            }
        gResourceSystem->waitForAllLoads();
    }
    static const MonsterType* type(const char* name) { return gGameDefinitions->findMonsterType(name); }
    // A player of the warden class at the level.
    static Player* addPlayer(int level, float x, float y, int characterLevel = 1)
    {
        auto* player = CreatureTest::makeCreature<Player>("ClassWarden", characterLevel, new Player());
        addAt(level, x, y, player);
        return player;
    }
    // The town's basic vendor made, and the player beside it trading with it.
    static Vendor* tradeAtTownVendor(Player* player)
    {
        auto* vendor = dynamic_cast<Vendor*>(gGame->createTownNpc(kNpcTypeVendorBasic));
        if (!vendor)
            return nullptr;
        Position beside = vendor->getPosition();
        beside.x += 20.0f;
        player->teleportTo(beside);
        player->confirmWarp(beside);
        player->setInteraction(Player::kInteractionTrading, vendor->getEntityNumber());
        return vendor;
    }
    // The monsters (no NPCs) standing on the level.
    static std::vector<Actor*> monstersOn(int level)
    {
        std::vector<Actor*> out;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (auto* actor = dynamic_cast<Actor*>(gGame->getEntity(i)))
                if (actor->getPosition().level == level && !actor->isNpc())
                    out.push_back(actor);
        return out;
    }
    // The names of the status effects the creature holds, ended ones too.
    static std::vector<std::string> effectNames(const Sentient* s)
    {
        std::vector<std::string> out;
        for (int i = 0; i < s->getNumStatusEffects(); ++i)
            if (const DatabaseEntry* e = s->getStatusEffect(i)->getDefinition())
                out.push_back(e->getName().c_str());
        return out;
    }
    // The first level beyond the town whose area spawns monsters.
    static int wildLevel()
    {
        for (int i = 1; i < gWorld->getLevelCount(); ++i)
            if (gWorld->getLevel(i)->hasMonsters())
                return i;
        return -1;
    }
};
