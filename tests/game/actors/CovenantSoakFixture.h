// The four AI covenants of a new sample world left to themselves, with a
// player standing off the town level: the start every soak shares and what
// it compares between two runs of one seed.
#pragma once

#include <string>
#include <vector>

#include "engine/data/PackedData.h"
#include "game/actors/Covenant.h"
#include "tests/game/server/SpawnWorldFixture.h"

class CovenantSoakWorld : public SpawnWorldTest {
protected:
    // Every model loaded up front: the loader thread must not decide when a figure starts playing.
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        if (!HasFatalFailure())
            preloadModels(models);
    }
    void TearDown() override
    {
        for (ResourceHandle& handle : models)
            gResourceSystem->release(handle);
        SpawnWorldTest::TearDown();
    }

    // A new world of four AI covenants from the seed, the first wild level
    // loaded and an invulnerable player at its centre; null when the game does
    // not start.
    Player* startWorld(uint32_t seed)
    {
        game->clear();
        for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
            RandomSystem::seedStream(stream, seed);
        if (!game->startGame(false, 5, 1, 0, 4, "World", String()))
            return nullptr;
        loadLevel(1);
        gResourceSystem->waitForAllLoads();
        const Vector2 centre = gGameDefinitions->getLevelSize() * 0.5f;
        Player* player = addPlayer(1, centre.x, centre.y, 5);
        player->setEntityFlag(Entity::kFlagInvulnerable, true);
        return player;
    }

    static std::string recordOf(Covenant* c)
    {
        PackedData record;
        c->writePackedData(record);
        return std::string(record.getData(), static_cast<size_t>(record.getSize()));
    }

    // The run's error lines, but for the levels the sample does not ship.
    static std::vector<String> errorsOf(const ReportCapture& capture)
    {
        std::vector<String> out;
        for (const String& line : capture.errors())
            if (line.rfind("Couldn't find Levels/", 0) != 0)
                out.push_back(line);
        return out;
    }

    static void expectNoErrors(const std::vector<String>& errors)
    {
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? String() : errors[0]);
    }

    std::vector<ResourceHandle> models;
};
