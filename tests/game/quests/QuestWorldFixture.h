// Quests on the sample world with its levels' maps: the staged area files, the
// spawn system, the town loaded and peopled, and the quest tests' own
// definitions beside the sample ones.
#pragma once

#include <fstream>
#include <sstream>

#include "game/actors/FactionSystem.h"
#include "game/defs/NameGenerator.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/SpawnSystem.h"
#include "game/world/PathFinder.h"
#include "tests/game/quests/QuestHelpers.h"
#include "tests/game/server/GameWorldFixture.h"

class QuestWorldTest : public PlayWorldTest, protected QuestTools {
protected:
    void SetUp() override
    {
        NameGenerator::create();
        PlayWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        PathFinder::create();
        SpawnSystem::create();
        gSpawnSystem->loadSettings();
        game->setRunning(true);
        loadLevel(0);
        ReportCapture quiet;
        game->createTownNpcs();
    }
    void TearDown() override
    {
        // The game's quests and entities go before the services they use.
        Game::destroy();
        SpawnSystem::destroy();
        PathFinder::destroy();
        PlayWorldTest::TearDown();
        NameGenerator::destroy();
    }
    std::string extraDatabase() const override { return questTestDatabase(); }

    // Every faction tolerates every other, so a band may mix them.
    static void makeFactionsFriends()
    {
        for (int a = 0; a < gFactionSystem->getNumFactions(); ++a)
            for (int b = 0; b < gFactionSystem->getNumFactions(); ++b)
                gFactionSystem->setReputation(a, b, 100.0f);
    }
};
