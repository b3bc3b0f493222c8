// Four AI covenants of a new world left to themselves for half an hour of game
// time, with a player standing off the town level: they keep their heroes and
// lifestones, pay their upkeep, move their relations and send parties out and
// home; the same seeds give the same records.
#include <string>
#include <vector>

#include "game/actors/ActorCovenant.h"
#include "game/actors/Recruit.h"
#include "tests/game/actors/CovenantSoakFixture.h"

namespace {

// Plays a seeded world through and boils it down to an Outcome held by value. The test calls run
// twice with one seed, and each call builds its world afresh through startWorld, so whatever is to
// be compared must be copied out before the next call clears the game.
class CovenantSoak : public CovenantSoakWorld {
protected:
    struct Outcome {
        std::vector<std::string> records;
        int adventures = 0;
        int homecomings = 0;
        bool relationsMoved = false;
        bool upkeepPaid = false;
        std::vector<String> errors;
    };

    Outcome run(uint32_t seed)
    {
        Outcome out;
        ReportCapture capture;
        if (!startWorld(seed))
            return out;
        // A covenant found in a state other than 0 after the first step already counts as a
        // change.
        std::vector<int> lastState(4, 0);
        std::vector<std::vector<float>> start(4);
        std::vector<int> crystals(4, 0);
        for (int i = 0; i < 4; ++i)
            if (Covenant* c = game->getCovenant(i)) {
                for (int j = 0; j < 4; ++j)
                    start[i].push_back(c->getRelation(j));
                crystals[i] = c->getMoney();
            }
        // Half an hour in quarter-second steps.
        const float dt = 0.25f;
        // 1800 s / 0.25 s makes 7200 updates. The covenants are looked up again after each one, so
        // no pointer is held across an update.
        for (int step = 0; step < static_cast<int>(1800.0f / dt); ++step) {
            game->update(dt);
            for (int i = 0; i < 4; ++i)
                if (auto* c = dynamic_cast<ActorCovenant*>(game->getCovenant(i))) {
                    const int state = c->getAdventureState();
                    // Changes of state are counted, not steps: a covenant that stays out for 400
                    // steps adds one adventure.
                    if (state != lastState[i]) {
                        out.adventures += state == kAdventureStateAdventuring ? 1 : 0;
                        out.homecomings += state == kAdventureStateBack ? 1 : 0;
                        lastState[i] = state;
                    }
                }
        }
        for (int i = 0; i < 4; ++i) {
            Covenant* c = game->getCovenant(i);
            if (!c)
                continue;
            for (int j = 0; j < 4; ++j)
                out.relationsMoved = out.relationsMoved || c->getRelation(j) != start[i][static_cast<size_t>(j)];
            // A change either way will do, since income and upkeep both pass through the money.
            out.upkeepPaid = out.upkeepPaid || c->getMoney() != crystals[i];
            out.records.push_back(recordOf(c));
        }
        out.errors = errorsOf(capture);
        return out;
    }
};

TEST_F(CovenantSoak, FourCovenantsLiveHalfAnHourAndRepeatWithTheSameSeeds)
{
    const Outcome first = run(4242u);
    ASSERT_EQ(game->getNumCovenants(), 4);
    expectNoErrors(first.errors);
    for (int i = 0; i < 4; ++i) {
        auto* c = dynamic_cast<ActorCovenant*>(game->getCovenant(i));
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(c->getDefinitionName());
        EXPECT_FALSE(c->isEliminated());
        ASSERT_NE(c->getHero(), nullptr);
        EXPECT_GE(c->countRecruits(), 2);
        EXPECT_GT(c->getMaxHealth(), 0);
        // The sum lets either kind of progress pass: level 5 with 1 experience point gives 6.
        EXPECT_GT(c->getHero()->getStat(kCharacterStatXp) + c->getHero()->getStat(kCharacterStatLevel), 5);
    }
    EXPECT_GT(first.adventures, 0);
    EXPECT_GT(first.homecomings, 0);
    EXPECT_TRUE(first.relationsMoved);
    EXPECT_TRUE(first.upkeepPaid);

    // This run clears the first world, so only the copies in first may be used from here on.
    const Outcome second = run(4242u);
    EXPECT_EQ(first.records, second.records);
}

} // namespace
