// Quests in the server game on the sample content: the game of GameTest, the
// sample world built from fixed seeds, the name generator, and the test's own
// quest definitions (tests/fixtures/quests/quests.gdb) beside the sample ones.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/RandomSystem.h"
#include "engine/data/PackedData.h"
#include "engine/loc/Translation.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/defs/NameGenerator.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/SpawnSystem.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "tests/game/defs/SampleFixture.h"
#include "tests/game/quests/QuestHelpers.h"
#include "tests/game/server/GameFixture.h"

class QuestTest : public GameTest, protected QuestTools {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        NameGenerator::create();
        World::createWorld();
        gWorld->setSizeEntryIndex(-1);
        gWorld->setSeed(kSeed);
        ASSERT_TRUE(gWorld->create("World", 0));
        gWorld->setSecretSeed(kSeed + 1);
        // The kinds' set-up spawns what their quests are about.
        SpawnSystem::create();
        gSpawnSystem->loadSettings();
    }
    void TearDown() override
    {
        Translation::destroy();
        // The game's quests go before the world they name.
        Game::destroy();
        SpawnSystem::destroy();
        World::destroyWorld();
        NameGenerator::destroy();
        GameTest::TearDown();
    }

    std::string extraDatabase() const override { return questTestDatabase(); }

    // A game quest as the server starts one: level, seed, the game clock.
    static Quest* startQuest(const char* definition, int level = 5, uint32_t seed = kQuestSeed)
    {
        Quest* quest = new Quest();
        quest->start(level, seed, entry(definition), gGame->getTime(), 0, nullptr);
        return quest;
    }
    // The same with a target monster, set up again for it (the kinds' own
    // set-up chooses it in the running game).
    static Quest* startQuestOn(const char* definition, const char* target, int level = 5, uint32_t seed = kQuestSeed)
    {
        Quest* quest = startQuest(definition, level, seed);
        quest->setTarget(monster(target));
        // The target given stands in for one the set-up may not have found.
        quest->invalid = false;
        quest->setupTargets();
        return quest;
    }

    // The translations of every file the English layout names.
    void loadTranslations() const { SampleFixture::loadTranslationsFrom(tmp); }
    static std::string shown(const String& text) { return gTranslation->translate(text).toString(); }
};
