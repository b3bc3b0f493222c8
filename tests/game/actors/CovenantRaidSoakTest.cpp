// The four AI covenants of a new world left to themselves for an hour and a
// half of game time, with a player standing off the town level: wars turn
// into raids that start and end, guards are bought from the town's guard
// vendor, and what the covenants find lies on their pedestals, on their
// members or in their stashes; the same seeds give the same records.
#include <string>
#include <vector>

#include "engine/data/PackedData.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Item.h"
#include "game/actors/Recruit.h"
#include "tests/game/world/SpawnWorldFixture.h"

namespace {

class CovenantRaidSoak : public SpawnWorldTest {
protected:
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

    struct Outcome {
        std::vector<std::string> records;
        int raidsStarted = 0;
        int raidsEnded = 0;
        int raidsAfterWar = 0;
        int guardsBought = 0;
        int relics = 0;
        int stashed = 0;
        int worn = 0;
        std::vector<String> errors;
    };
    std::vector<ResourceHandle> models;

    static int countHouse(Covenant* c, int from, int to)
    {
        int n = 0;
        for (int s = from; s < to; ++s)
            n += c->getItem(kInventoryGroupIndexHouse, s) ? 1 : 0;
        return n;
    }

    Outcome run(uint32_t seed)
    {
        Outcome out;
        game->clear();
        game->readSettings();
        for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
            RandomSystem::seedStream(stream, seed);
        ReportCapture capture;
        if (!game->startGame(false, 5, 1, 0, 4, "World", String()))
            return out;
        loadLevel(1);
        gResourceSystem->waitForAllLoads();
        const Vector2 centre = gGameDefinitions->getLevelSize() * 0.5f;
        Player* player = addPlayer(1, centre.x, centre.y, 5);
        player->setEntityFlag(Entity::kFlagInvulnerable, true);
        std::vector<int> raiding(4, -1);
        std::vector<int> guards(4, 0);
        for (int i = 0; i < 4; ++i)
            if (Covenant* c = game->getCovenant(i))
                guards[static_cast<size_t>(i)] = countHouse(c, 0, Covenant::kNumGuardSlots);
        // An hour and a half in quarter-second steps.
        const float dt = 0.25f;
        for (int step = 0; step < static_cast<int>(5400.0f / dt); ++step) {
            std::vector<CovenantTreaty> before(4 * 4, kCovenantTreatyPeace);
            for (int i = 0; i < 4; ++i)
                if (Covenant* c = game->getCovenant(i))
                    for (int j = 0; j < 4; ++j)
                        before[static_cast<size_t>(i * 4 + j)] = c->getTreaty(j);
            game->update(dt);
            for (int i = 0; i < 4; ++i) {
                auto* c = dynamic_cast<ActorCovenant*>(game->getCovenant(i));
                if (!c)
                    continue;
                const int now = c->getRaidingCovenant();
                int& was = raiding[static_cast<size_t>(i)];
                if (now >= 0 && was < 0) {
                    ++out.raidsStarted;
                    const CovenantTreaty earlier = before[static_cast<size_t>(i * 4 + now)];
                    out.raidsAfterWar += earlier == kCovenantTreatyWar ? 1 : 0;
                    EXPECT_NE(c->getRaidGate(), nullptr);
                }
                if (now < 0 && was >= 0) {
                    ++out.raidsEnded;
                    EXPECT_EQ(c->getRaidGate(), nullptr);
                }
                was = now;
                const int held = countHouse(c, 0, Covenant::kNumGuardSlots);
                out.guardsBought += std::max(0, held - guards[static_cast<size_t>(i)]);
                guards[static_cast<size_t>(i)] = held;
            }
        }
        for (int i = 0; i < 4; ++i) {
            Covenant* c = game->getCovenant(i);
            if (!c)
                continue;
            out.relics += countHouse(c, Covenant::kFirstRelicSlot, Covenant::kNumHouseSlots);
            for (int s = 0; s < ActorCovenant::kStashSlots; ++s)
                out.stashed += c->getItem(kInventoryGroupIndexStash, s) ? 1 : 0;
            for (int r = 0; r < c->getRecruitSlotCount(); ++r)
                if (Recruit* record = c->getRecruit(r))
                    for (int s = 0; s < kEquipedLocationNone; ++s)
                        out.worn += record->getItem(kInventoryGroupIndexEquipment, s) ? 1 : 0;
            PackedData record;
            c->writePackedData(record);
            out.records.emplace_back(record.getData(), static_cast<size_t>(record.getSize()));
            std::string house;
            for (int s = 0; s < Covenant::kNumHouseSlots; ++s) {
                Item* item = c->getItem(kInventoryGroupIndexHouse, s);
                house += item ? std::to_string(item->getValue(true)) + " " : "- ";
            }
            out.records.push_back(house);
        }
        for (const String& line : capture.errors())
            if (line.rfind("Couldn't find Levels/", 0) != 0)
                out.errors.push_back(line);
        return out;
    }
};

TEST_F(CovenantRaidSoak, WarsTurnIntoRaidsGuardsAreBoughtAndFindsArePlacedTheSameWayEachTime)
{
    const Outcome first = run(2718u);
    ASSERT_EQ(game->getNumCovenants(), 4);
    EXPECT_TRUE(first.errors.empty()) << (first.errors.empty() ? String() : first.errors[0]);
    EXPECT_GT(first.raidsAfterWar, 0) << "a war that turns into a raid";
    EXPECT_GT(first.raidsEnded, 0) << "a raid that ends";
    EXPECT_GT(first.guardsBought, 0);
    EXPECT_GT(first.relics, 0);
    EXPECT_GT(first.worn + first.stashed, 0);
    ASSERT_NE(game->getNpcByType(kNpcTypeVendorGuard), nullptr);
    printf("raids %d/%d afterWar %d guards %d relics %d stashed %d worn %d\n", first.raidsStarted, first.raidsEnded,
           first.raidsAfterWar, first.guardsBought, first.relics, first.stashed, first.worn);

    const Outcome second = run(2718u);
    EXPECT_EQ(first.records, second.records);
}

} // namespace
