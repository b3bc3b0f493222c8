// World events that act on the covenants at once: crystals and influence
// found or lost, a guard breaking free.
#include <memory>

#include "game/actors/Actor.h"
#include "game/actors/Item.h"
#include "game/actors/Vendor.h"
#include "game/quests/Quest.h"
#include "tests/game/quests/QuestHelpers.h"
#include "tests/game/server/CovenantGameFixture.h"

namespace {

// Starts world events on a game with five covenants and checks what each event did to them. An
// event acts while it is being started, so a test sets the holdings, clears the recorded messages,
// starts the event and compares the covenants before and after. The seed decides which covenant or
// guard post is picked, and the tests therefore run through a range of seeds and work out the
// choice from what changed. Holdings and messages carry over between rounds, which is why they are
// set again each time.
class QuestCovenantEventsTest : public CovenantGameTest {
protected:
    std::string extraDatabase() const override { return questTestDatabase(); }

    // Each covenant's crystals, in list order.
    std::vector<int> crystals()
    {
        std::vector<int> out;
        for (SampleCovenant* c : covenants)
            out.push_back(c->getMoney());
        return out;
    }
    // Writes the money stat directly, without any of the game's ways of earning or paying. The
    // values are matched to the covenants by position, so there may not be more of them than
    // covenants.
    void setCrystals(const std::vector<int>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            covenants[i]->getStats().set(kCovenantStatMoney, values[i]);
    }
};

} // namespace

TEST_F(QuestCovenantEventsTest, CrystalsFoundRoundToNearestAndCrystalsLostRoundUpToWhatIsHeld)
{
    struct Case {
        const char* definition;
        std::vector<int> before;
        // The change of the covenant that was chosen, by its holdings before.
        int changeOfFew;
        int changeOfMany;
    };
    // Average 10 (52 / 5): a quarter is 2.5, found as 3, lost as 3 but never
    // more than a covenant holds.
    const Case cases[] = {
        {"TestCrystalGain", {1, 1, 1, 1, 48}, 3, 3},
        {"TestCrystalLoss", {1, 1, 1, 1, 48}, -1, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        // Holdings are put back for each seed, because the event of the round before has changed
        // one of them and would shift the average.
        for (uint32_t seed = 1; seed < 16; ++seed) {
            setCrystals(c.before);
            clearRecords();
            auto event = startedQuest(c.definition, 5, seed);
            EXPECT_FALSE(event->invalid);
            const std::vector<int> after = crystals();
            // Holds the index of the covenant that changed, or -1 while none has been found. A
            // second change finds it already set and fails the check.
            int changed = -1;
            for (size_t i = 0; i < after.size(); ++i)
                if (after[i] != c.before[i]) {
                    EXPECT_EQ(changed, -1) << "one covenant only";
                    changed = static_cast<int>(i);
                }
            // Stops the test before -1 is turned into an index below.
            ASSERT_NE(changed, -1);
            const int delta = after[static_cast<size_t>(changed)] - c.before[static_cast<size_t>(changed)];
            // The few are the covenants holding 1. They gain the full 3 but lose only the 1 they
            // have, while the holder of 48 gains or loses 3.
            EXPECT_EQ(delta, c.before[static_cast<size_t>(changed)] == 1 ? c.changeOfFew : c.changeOfMany);
            EXPECT_GE(after[static_cast<size_t>(changed)], 0);
            // back() needs at least one message, so an empty list has to end the test here.
            ASSERT_FALSE(messages().empty());
            EXPECT_NE(messages().back().find(event->type == kQuestTypeCrystalGain ? "QuestAnnounceCrystalGain"
                                                                                  : "QuestAnnounceCrystalLoss"),
                      std::string::npos);
        }
    }
}

TEST_F(QuestCovenantEventsTest, WithoutAnActiveCovenantNothingHappensAndTheEventStands)
{
    setCrystals({5, 5, 5, 5, 5});
    // Eliminating every covenant leaves the event nobody to choose. It still counts as a valid
    // quest, but moves no crystals and announces nothing.
    for (SampleCovenant* c : covenants)
        c->setEliminated(true);
    clearRecords();
    for (const char* definition : {"TestCrystalGain", "TestCrystalLoss"}) {
        auto event = startedQuest(definition);
        EXPECT_FALSE(event->invalid);
    }
    EXPECT_EQ(crystals(), (std::vector<int>{5, 5, 5, 5, 5}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(QuestCovenantEventsTest, InfluenceMovesByAQuarterOfTheAverageButNeverMoreThanIsHeld)
{
    // Average 8 (40 / 5): a quarter is 2, and a covenant holding none has none to give or lose.
    const std::vector<int> before = {0, 0, 0, 0, 40};
    for (const char* definition : {"TestInfluenceGain", "TestInfluenceLoss"}) {
        SCOPED_TRACE(definition);
        const bool gain = std::string(definition) == "TestInfluenceGain";
        bool sawEmpty = false;
        bool sawHolder = false;
        for (uint32_t seed = 1; seed < 24; ++seed) {
            for (size_t i = 0; i < before.size(); ++i) {
                // Influence is made up of parts, so they are cleared before one part is given the
                // wanted total. Otherwise the change from the last round would still be counted.
                covenants[i]->getInfluenceParts().clear();
                covenants[i]->getInfluenceParts().add(kCovenantInfluenceComponentTransferred, before[i]);
            }
            clearRecords();
            auto event = startedQuest(definition, 5, seed);
            EXPECT_FALSE(event->invalid);
            int changed = -1;
            for (size_t i = 0; i < before.size(); ++i)
                if (covenants[i]->getInfluence() != before[i]) {
                    EXPECT_EQ(changed, -1) << "one covenant only";
                    changed = static_cast<int>(i);
                }
            // A covenant with 0 was picked: the quarter of 2 is cut to the 0 it holds, so nothing
            // moves. This is an expected outcome and not a failure.
            if (changed == -1) {
                sawEmpty = true;
                EXPECT_TRUE(messages().empty()) << "nothing moved, nothing told";
                continue;
            }
            sawHolder = true;
            ASSERT_EQ(changed, kPlayerCovenant) << "only the holder of 40 can move any";
            // The average of 8 gives a step of 2, taking the holder from 40 to 42 or to 38.
            EXPECT_EQ(covenants[4]->getInfluence(), gain ? 42 : 38);
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_NE(messages().back().find(gain ? "QuestAnnounceInfluenceGain" : "QuestAnnounceInfluenceLoss"),
                      std::string::npos);
            EXPECT_NE(messages().back().find(covenant(kPlayerCovenant).getName().c_str()), std::string::npos);
        }
        // Both outcomes have to turn up within the 23 seeds, or one of the branches above would
        // never have been checked.
        EXPECT_TRUE(sawEmpty);
        EXPECT_TRUE(sawHolder);
    }
}

// The event picks a post first and frees whoever stands there, so a pick may also hit an empty
// post. Guards are placed on some posts only, to make both results possible.
TEST_F(QuestCovenantEventsTest, AGuardBreaksFreeOnlyFromASlotThatHoldsOne)
{
    std::unique_ptr<Item> item(Vendor::makeGuardItem(5));
    ASSERT_NE(item, nullptr);
    // Every covenant guards its first two posts only.
    for (SampleCovenant* c : covenants)
        for (int slot = 0; slot < 2; ++slot)
            ASSERT_NE(c->spawnGuard(item.get(), slot), nullptr);
    bool sawFree = false;
    bool sawEmptyPost = false;
    for (uint32_t seed = 1; seed < 24; ++seed) {
        // A snapshot of every post before the event, covenant after covenant, with null for the
        // empty ones. It is taken anew for each seed because the posts are refilled in between.
        std::vector<Actor*> guards;
        for (SampleCovenant* c : covenants)
            for (int slot = 0; slot < Covenant::kNumGuardSlots; ++slot)
                guards.push_back(c->getGuard(slot));
        clearRecords();
        auto event = startedQuest("TestGuardBreaksFree", 5, seed);
        EXPECT_FALSE(event->invalid);
        int freed = -1;
        for (size_t i = 0; i < guards.size(); ++i) {
            // Turns the flat index back into covenant and post. If a covenant had 4 posts, index 9
            // would be covenant 2, post 1.
            const int c = static_cast<int>(i) / Covenant::kNumGuardSlots;
            const int slot = static_cast<int>(i) % Covenant::kNumGuardSlots;
            if (covenants[static_cast<size_t>(c)]->getGuard(slot) != guards[i]) {
                EXPECT_EQ(freed, -1) << "one guard only";
                freed = static_cast<int>(i);
            }
        }
        if (freed == -1) {
            sawEmptyPost = true;
            EXPECT_TRUE(messages().empty());
            continue;
        }
        sawFree = true;
        Actor* guard = guards[static_cast<size_t>(freed)];
        // Also guards the lines below: a post that was empty before and changed would give a null
        // guard here.
        ASSERT_NE(guard, nullptr) << "an empty post frees nobody";
        // The guard is still there to be asked after leaving its post. It lives on without a
        // covenant and no longer counts as a guard.
        EXPECT_EQ(guard->getCovenantIndex(), -1);
        EXPECT_FALSE(guard->isGuard());
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_NE(messages().back().find("QuestAnnounceGuardBreaksFree"), std::string::npos);
        // The freed guard's post is taken again for the next round.
        const int c = freed / Covenant::kNumGuardSlots;
        ASSERT_NE(covenants[static_cast<size_t>(c)]->spawnGuard(item.get(), freed % Covenant::kNumGuardSlots), nullptr);
    }
    // As with influence, the seeds have to reach both a taken and an empty post for the test to
    // mean anything.
    EXPECT_TRUE(sawFree);
    EXPECT_TRUE(sawEmptyPost);
}
