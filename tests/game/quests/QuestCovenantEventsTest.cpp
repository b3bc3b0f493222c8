// World events that act on the covenants at once: crystals found or lost.
#include "game/quests/Quest.h"
#include "tests/game/quests/QuestHelpers.h"
#include "tests/game/world/CovenantGameFixture.h"

namespace {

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
        for (uint32_t seed = 1; seed < 16; ++seed) {
            setCrystals(c.before);
            clearRecords();
            auto event = startedQuest(c.definition, 5, seed);
            EXPECT_FALSE(event->invalid);
            const std::vector<int> after = crystals();
            int changed = -1;
            for (size_t i = 0; i < after.size(); ++i)
                if (after[i] != c.before[i]) {
                    EXPECT_EQ(changed, -1) << "one covenant only";
                    changed = static_cast<int>(i);
                }
            ASSERT_NE(changed, -1);
            const int delta = after[static_cast<size_t>(changed)] - c.before[static_cast<size_t>(changed)];
            EXPECT_EQ(delta, c.before[static_cast<size_t>(changed)] == 1 ? c.changeOfFew : c.changeOfMany);
            EXPECT_GE(after[static_cast<size_t>(changed)], 0);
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
