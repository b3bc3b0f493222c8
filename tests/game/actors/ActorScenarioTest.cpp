// Monsters of two hostile factions and a stand-in player on a generated sample
// level, headless on the real parts with fixed seeds: they find each other
// and the player, fight, die, fade and free their slots, while a sleeper far
// away never wakes; a second run from the same seeds ends the same.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "game/actors/FactionSystem.h"
#include "tests/game/actors/ActorFixture.h"

namespace {

class ActorScenarioTest : public ActorTest {
protected:
    // A seed whose fighters turn on each other rather than all on the stand-in,
    // which takes no harm, so that the fight ends.
    static constexpr uint32_t kFightSeed = 1;

    bool openFirstLevel() const override { return false; }

    struct Outcome {
        uint64_t digest = 1469598103934665603ull;
        int stepsToQuiet = -1;
        bool foughtEachOther = false;
        bool foughtThePlayer = false;
        bool sleeperWoke = false;
        int entitiesLeft = 0;
        int entitiesAtStart = 0;
        int fallen = 0;
    };

    static void mix(Outcome& o, int64_t value)
    {
        o.digest ^= static_cast<uint64_t>(value);
        o.digest *= 1099511628211ull;
    }

    // A free spot near the point for an actor of the type.
    static Position freeSpot(const Position& near, Entity* mover)
    {
        Position spot;
        EXPECT_TRUE(gGame->findFreePosition(near, 12, spot, mover, false, false, false, 0));
        return spot;
    }

    template <class T = Actor>
    static T* place(const char* typeName, const Position& near, int level = 3)
    {
        T* actor = new T();
        actor->setupMonster(type(typeName), level, false);
        const Position at = freeSpot(near, actor);
        actor->setPosition(at);
        actor->setMovePosition(at);
        gGame->addEntity(actor);
        gResourceSystem->waitForAllLoads();
        return actor;
    }

    Outcome run(const Position& centre, const Position& far)
    {
        Outcome o;
        auto* player = addPlayer<TestFighter>(centre.x, centre.y, 5);
        // The stand-in takes no harm; it strikes back at whatever stands next to it.
        player->setEntityFlag(Entity::kFlagInvulnerable, true);
        Actor* fighters[] = {
            place("GreyWolf", centre + Vector2(-150, -40)),
            place("GreyWolf", centre + Vector2(-170, 20)),
            place("BarrowSkeleton", centre + Vector2(-60, -30)),
            place("BarrowSkeleton", centre + Vector2(-80, 40)),
        };
        Actor* sleeper = place("GreyWolf", far);
        EXPECT_GT(sleeper->getPosition().getDistanceTo(centre), sleeper->getArchetype()->idleDistance);
        int numbers[4];
        for (int i = 0; i < 4; ++i)
            numbers[i] = fighters[i]->getEntityNumber();
        o.entitiesAtStart = game->countEntities();

        for (int step = 0; step < 12000 && o.stepsToQuiet < 0; ++step) {
            game->update(0.05f);
            int standing = 0;
            Actor* nearest = nullptr;
            for (int i = 0; i < 4; ++i) {
                auto* a = dynamic_cast<Actor*>(game->getEntity(numbers[i]));
                if (!a) {
                    mix(o, -1);
                    continue;
                }
                ++standing;
                mix(o, a->getHealth());
                mix(o, static_cast<int64_t>(a->getPosition().x * 16.0f));
                mix(o, static_cast<int64_t>(a->getPosition().y * 16.0f));
                if (a->isDead() || a->isHidden())
                    continue;
                const Entity* enemy = a->getEnemy();
                if (enemy == player)
                    o.foughtThePlayer = true;
                else if (enemy && enemy->isSentient() &&
                         static_cast<const Sentient*>(enemy)->getFactionIndex() != a->getFactionIndex())
                    o.foughtEachOther = true;
                if (!nearest || a->getDistance(player, false) < nearest->getDistance(player, false))
                    nearest = a;
            }
            if (nearest && nearest->getDistance(player, false) < 90.0f && step % 20 == 0) {
                // Held only for the swing: the game deletes what has faded.
                player->enemy = nearest;
                player->attack();
                player->enemy = nullptr;
            }
            if (sleeper->isActive() || sleeper->getCurrentBehavior() || sleeper->getNumEnemies() > 0)
                o.sleeperWoke = true;
            if (standing == 0)
                o.stepsToQuiet = step;
        }
        for (int i = 0; i < 4; ++i)
            if (!game->getEntity(numbers[i]))
                ++o.fallen;
        o.entitiesLeft = game->countEntities();
        return o;
    }
};

} // namespace

TEST_F(ActorScenarioTest, TwoFactionsAndAPlayerFightToTheEndAndTheSleeperSleepsOn)
{
    // Open places of the generated level: the fight at the one nearest the
    // level's middle, the sleeper at the farthest from it.
    const Position middle(0, gGameDefinitions->getLevelSize() * 0.5f);
    Array<Position> open;
    for (int i = 0; i < 32; ++i)
        open.push_back(field->getRandomOpenPosition());
    Position centre = open[0];
    for (const Position& p : open)
        if (p.getDistanceTo(middle) < centre.getDistanceTo(middle))
            centre = p;
    Position far = centre;
    for (const Position& p : open)
        if (p.getDistanceTo(centre) > far.getDistanceTo(centre))
            far = p;

    // Every model is loaded before the first run: the loader thread must not
    // decide when an effect's figure starts playing.
    namespace fs = std::filesystem;
    std::vector<ResourceHandle> models;
    for (const auto& file : fs::recursive_directory_iterator(tmp.path() / "app/Assets"))
        if (file.path().extension() == ".mdl") {
            models.emplace_back();
            gResourceSystem->request(String(fs::relative(file.path(), tmp.path() / "app/Assets").string().c_str()),
                                     models.back());
        }
    gResourceSystem->waitForAllLoads();

    // Both runs start from the seeds.
    auto reseed = [] {
        for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
            RandomSystem::seedStream(stream, kFightSeed);
    };
    reseed();
    const Outcome first = run(centre, far);
    EXPECT_TRUE(first.foughtEachOther);
    EXPECT_TRUE(first.foughtThePlayer);
    EXPECT_FALSE(first.sleeperWoke);
    EXPECT_EQ(first.fallen, 4) << "every fighter died, faded and left its slot";
    EXPECT_GE(first.stepsToQuiet, 0);
    EXPECT_EQ(first.entitiesLeft, 2) << "the player and the sleeper";

    // The same again from the same seeds.
    game->reset();
    gFactionSystem->reset();
    game->createLevelData();
    reseed();
    const Outcome second = run(centre, far);
    EXPECT_EQ(second.stepsToQuiet, first.stepsToQuiet);
    EXPECT_EQ(second.digest, first.digest);
    for (ResourceHandle& handle : models)
        gResourceSystem->release(handle);
}
