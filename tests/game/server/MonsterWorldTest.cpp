// A headless server game on the sample adventure from fixed seeds: a player
// entering a wild level finds the blocks around it peopled, the monsters of
// the wilds and of the barrows meet and fight, the fallen drop their loot,
// fade and free their slots, the kills count with the factions, a purged
// level is peopled again on return, and the same seeds play the same game.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "game/actors/Covenant.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/ItemGround.h"
#include "game/world/Area.h"
#include "tests/game/server/SpawnWorldFixture.h"

namespace {

class MonsterWorldTest : public SpawnWorldTest {
protected:
    struct Outcome {
        uint64_t digest = 1469598103934665603ull;
        int level = -1;
        int placed = 0;
        bool bothFactions = false;
        bool foughtEachOther = false;
        int killsAcross = 0;
        // The most items seen lying on the level at once.
        int groundItems = 0;
        int gone = 0;
        float reputationLost = 0.0f;
        int covenants = 0;
        // The most quests open at once.
        int quests = 0;
    };

    static void mix(Outcome& o, int64_t value)
    {
        o.digest ^= static_cast<uint64_t>(value);
        o.digest *= 1099511628211ull;
    }
    // A seed whose monsters of both sides meet within the run, among the chests
    // and ground traps of their blocks.
    static constexpr uint32_t kPlaySeed = 42;
    static void reseed()
    {
        for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
            RandomSystem::seedStream(stream, kPlaySeed);
    }
    void preloadModels() { SpawnWorldTest::preloadModels(models); }
    void TearDown() override
    {
        for (ResourceHandle& handle : models)
            gResourceSystem->release(handle);
        SpawnWorldTest::TearDown();
    }
    // The first level whose chosen monster types stand in both the wilds and the barrows.
    static int findContestedLevel()
    {
        for (int i = 1; i < gWorld->getLevelCount(); ++i) {
            std::set<std::string> factions;
            for (const MonsterType* t : gWorld->getLevel(i)->area->getChosenTypes())
                factions.insert(t->getFactionName().c_str());
            if (factions.count("Wilds") && factions.count("Barrows"))
                return i;
        }
        return -1;
    }
    static int countGroundItems(int level)
    {
        int n = 0;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (auto* ground = dynamic_cast<ItemGround*>(gGame->getEntity(i)))
                n += ground->getPosition().level == level ? 1 : 0;
        return n;
    }
    // The world's AI covenants pay upkeep and trade on their own periods, and
    // quests come and go: a period carried over from an earlier game shows here.
    static void mixCovenantsAndQuests(Outcome& o)
    {
        o.covenants = gGame->getNumCovenants();
        for (int c = 0; c < gGame->getNumCovenants(); ++c)
            if (const Covenant* covenant = gGame->getCovenant(c)) {
                mix(o, static_cast<int64_t>(covenant->getPosition().x));
                mix(o, static_cast<int64_t>(covenant->getPosition().y));
                mix(o, covenant->getMoney());
                mix(o, covenant->getInfluence());
            }
        o.quests = std::max(o.quests, gGame->getNumQuests());
        mix(o, gGame->getNumQuests());
    }
    static std::string factionOf(const Actor* a) { return a->getMonsterType()->getFactionName().c_str(); }

    Outcome play(int steps)
    {
        Outcome o;
        reseed();
        EXPECT_TRUE(game->startGame(false, 0, 0, 0, 0, "World", String()));
        o.level = findContestedLevel();
        if (o.level < 1)
            return o;
        loadLevel(o.level);
        gResourceSystem->waitForAllLoads();
        // Whom both sides hate, and who takes no harm.
        const Vector2 centre = gGameDefinitions->getLevelSize() * 0.5f;
        Player* player = addPlayer(o.level, centre.x, centre.y, 5);
        player->setEntityFlag(Entity::kFlagInvulnerable, true);
        game->update(0.05f);
        // The fight has its own seed, whatever the quests opened in that first step drew.
        reseed();

        std::map<int, SafePtr<Actor>> watched;
        std::set<std::string> factions;
        for (Actor* m : monstersOn(o.level)) {
            watched[m->getEntityNumber()] = m;
            factions.insert(factionOf(m));
            mix(o, m->getMonsterType()->typeIndex);
            mix(o, m->getRarity());
            mix(o, static_cast<int64_t>(m->getPosition().x * 16.0f));
            mix(o, static_cast<int64_t>(m->getPosition().y * 16.0f));
        }
        o.placed = static_cast<int>(watched.size());
        o.bothFactions = factions.size() == 2;
        const int wilds = gFactionSystem->getFactionIndex("Wilds");
        const int barrows = gFactionSystem->getFactionIndex("Barrows");
        auto standing = [&] {
            return gFactionSystem->getFaction(wilds)->getReputation(barrows) +
                   gFactionSystem->getFaction(barrows)->getReputation(wilds);
        };
        const float before = standing();
        std::set<int> dead;
        for (int step = 0; step < steps; ++step) {
            game->update(0.05f);
            // Loot left on the ground lies there a while.
            if (step % 20 == 0) {
                o.groundItems = std::max(o.groundItems, countGroundItems(o.level));
                mixCovenantsAndQuests(o);
            }
            for (auto& [number, monster] : watched) {
                if (!monster) {
                    mix(o, -number);
                    continue;
                }
                mix(o, monster->getHealth());
                const auto* enemy = dynamic_cast<const Actor*>(monster->getEnemy());
                if (enemy && monster->isAlive() && factionOf(enemy) != factionOf(monster))
                    o.foughtEachOther = true;
                if (monster->isDead() && dead.insert(number).second) {
                    const auto* killer = dynamic_cast<const Actor*>(monster->getKiller());
                    if (killer && factionOf(killer) != factionOf(monster))
                        ++o.killsAcross;
                }
            }
        }
        for (auto& [number, monster] : watched)
            o.gone += !monster && dead.count(number) ? 1 : 0;
        o.reputationLost = before - standing();
        mix(o, o.groundItems);
        return o;
    }

    std::vector<ResourceHandle> models;
};

} // namespace

TEST_F(MonsterWorldTest, MonstersOfHostileFactionsMeetFightDropLootAndFadeTheSameWayEachTime)
{
    preloadModels();
    const Outcome first = play(4000);
    ASSERT_GT(first.level, 0) << "a level of both factions";
    EXPECT_GE(first.placed, 4) << "the nine blocks around the player";
    EXPECT_TRUE(first.bothFactions);
    EXPECT_TRUE(first.foughtEachOther);
    EXPECT_GT(first.killsAcross, 0);
    EXPECT_GT(first.groundItems, 0) << "loot of the fallen";
    EXPECT_GT(first.gone, 0) << "corpses fade and free their slots";
    EXPECT_GT(first.reputationLost, 0.0f) << "kills count with the factions";
    EXPECT_GT(first.covenants, 0) << "the world's AI covenants";
    EXPECT_GT(first.quests, 0);

    // However many games ran before, and wherever the last one stopped.
    game->clear();
    const Outcome second = play(4000);
    EXPECT_EQ(second.digest, first.digest);
    EXPECT_EQ(second.killsAcross, first.killsAcross);
    game->clear();
    play(1500);
    game->clear();
    EXPECT_EQ(play(4000).digest, first.digest);
}

TEST_F(MonsterWorldTest, APurgedLevelIsPeopledAgainWhenAPlayerComesBack)
{
    reseed();
    ASSERT_TRUE(game->startGame(false, 0, 0, 0, 0, "World", String()));
    const int level = wildLevel();
    loadLevel(level);
    const Vector2 centre = gGameDefinitions->getLevelSize() * 0.5f;
    Player* player = addPlayer(level, centre.x, centre.y, 5);
    game->update(0.05f);
    const size_t peopled = monstersOn(level).size();
    ASSERT_GT(peopled, 0u);
    // The player leaves; the level is emptied.
    auto moveTo = [player](const Position& at) {
        player->setPosition(at);
        player->setMovePosition(at);
    };
    moveTo(Position(0, gGameDefinitions->getLevelSize() * 0.5f));
    Game::onLevelDeactivated(level);
    game->purgeLevel(level);
    steps(1);
    EXPECT_TRUE(monstersOn(level).empty());
    EXPECT_EQ(game->getLevelData(level)->spawnedBlockCount, 0);
    // Back again, the blocks around it fill anew.
    moveTo(Position(level, centre));
    steps(1);
    EXPECT_EQ(game->getLevelData(level)->spawnedBlockCount, 9);
    EXPECT_FALSE(monstersOn(level).empty());
}
