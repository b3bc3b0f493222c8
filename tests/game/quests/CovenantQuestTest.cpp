// The AI covenants' quest slots on the sample world: a new Recruit quest is
// copied into each of them, their members' kills reach the copy, and the
// slots empty when the quest goes.
#include <memory>
#include <vector>

#include "game/actors/ActorCovenant.h"
#include "game/actors/Recruit.h"
#include "game/defs/MonsterType.h"
#include "tests/game/quests/QuestWorldFixture.h"

namespace {

// Checks how a game quest and the quest slots of two AI covenants stay in step. Set-up puts two
// covenants on level 0, and makeQuest supplies a game quest of the wanted kind. The tests then act
// on that game quest or on a covenant's member and read the outcome from the covenant's own slot,
// which holds a separate copy with its own progress. The last test leaves the slots aside and
// follows how an open attack or siege quest changes a covenant's adventure type and state. Base
// set-up has to succeed first, because what follows uses the game and its definitions.
class CovenantQuestTest : public QuestWorldTest {
protected:
    void SetUp() override
    {
        QuestWorldTest::SetUp();
        // A failed ASSERT in the base set-up only returns from that function, so without this
        // check the code below would run on a world that may not exist.
        if (HasFatalFailure())
            return;
        ReportCapture quiet;
        const Vector2 size = gGameDefinitions->getLevelSize();
        // The covenants stand apart at the same height: the first at 0.25 of the level's width,
        // the second at 0.75.
        float x = 0.25f;
        for (const char* kind : {"Stoneguild", "Thornwardens"}) {
            auto* covenant = new ActorCovenant();
            game->addCovenant(covenant);
            covenant->setDefinitionIndex(gGameDefinitions->getCovenantDefinitionIndex(kind));
            covenant->setup(5, 1, Position(0, Vector2(x * size.x, 0.3f * size.y)));
            covenant->recalculateFromMembers();
            covenants.push_back(covenant);
            x += 0.5f;
        }
    }
    // The game quest of the kind, from the first seed that makes one.
    static Quest* makeQuest(QuestType type)
    {
        // Creation can give null for a seed, so up to 39 seeds are tried, each restarting stream 0
        // so that the result is repeatable. If none works the caller gets null and has to assert
        // on it.
        for (uint32_t seed = 1; seed < 40; ++seed) {
            RandomSystem::seedStream(0, seed);
            if (Quest* quest = gGame->createQuestFromDefinition(type, nullptr, 5))
                return quest;
        }
        return nullptr;
    }
    std::vector<ActorCovenant*> covenants;
};

} // namespace

TEST_F(CovenantQuestTest, EveryCovenantCopiesANewRecruitQuestAndLetsGoWhenItEnds)
{
    auto* player = static_cast<QuestPlayer*>(addAt(0, 300.0f, 300.0f, new QuestPlayer(5)));
    // The quest leaves the game as it is deleted, or as a player solves it.
    for (const bool solved : {false, true}) {
        SCOPED_TRACE(solved ? "solved" : "deleted");
        Quest* quest = makeQuest(kQuestTypeRecruit);
        ASSERT_NE(quest, nullptr);
        ASSERT_NE(quest->actor.get(), nullptr);
        // Counted before tryQuestRecruit runs, so the comparison after the loop shows that
        // weighing the recruit added nobody.
        const int recruitsBefore = covenants[0]->countRecruits();
        for (ActorCovenant* covenant : covenants) {
            const Quest* copy = covenant->getQuest();
            ASSERT_TRUE(copy->isActive());
            EXPECT_TRUE(copy->heldCopy);
            EXPECT_EQ(copy->getDefinitionEntry(), quest->getDefinitionEntry());
            // Offered while it was being made, the copy still finds its game quest.
            EXPECT_EQ(copy->gameQuestIndex, quest->gameQuestIndex);
            EXPECT_EQ(copy->getGameQuest(), quest);
            EXPECT_EQ(copy->getQuestActor(), quest->actor.get());
            // No covenant kind is drawn to any class: the recruit is weighed and left.
            covenant->tryQuestRecruit();
            EXPECT_FALSE(covenant->isPursuingQuestRecruit());
            EXPECT_EQ(covenant->getQuestNpcNumber(), 0);
            EXPECT_TRUE(covenant->canUseQuestLevel(quest->getQuestLevelA(false)));
        }
        EXPECT_EQ(covenants[0]->countRecruits(), recruitsBefore);
        if (solved) {
            quest->solve(player);
            for (ActorCovenant* covenant : covenants)
                EXPECT_FALSE(covenant->getQuest()->isActive()) << "solving empties the slots at once";
        }
        // Runs in both rounds. In the solved round the slots are empty already and have to stay
        // so, while in the other round this deletion is what empties them.
        gGame->deleteQuest(quest->gameQuestIndex);
        for (ActorCovenant* covenant : covenants) {
            EXPECT_FALSE(covenant->getQuest()->isActive());
            // Tried once more with an empty slot: the call has to cope with a quest that is no
            // longer active.
            covenant->tryQuestRecruit();
        }
    }
}

TEST_F(CovenantQuestTest, AMembersKillReachesTheHeldQuestWhileItHoldsOne)
{
    addAt(1, 200.0f, 200.0f, new QuestPlayer(5));
    Quest* quest = makeQuest(kQuestTypeKillMonsters);
    ASSERT_NE(quest, nullptr);
    const MonsterType* prey = quest->getTarget(0);
    ASSERT_NE(prey, nullptr);
    ActorCovenant* covenant = covenants[0];
    // The kill quest is offered by hand here, whereas the Recruit quest of the test above is found
    // in the slots without such a call.
    gGame->offerQuestToAiCovenants(quest);
    ASSERT_TRUE(covenant->getQuest()->isActive());
    // Reports the kill straight to the killer, so no fight or damage is involved, then removes the
    // victim. The ASSERT inside leaves only the lambda, not the whole test.
    auto killOne = [prey](Sentient* killer) {
        Actor* victim = gSpawnSystem->createMonster(prey, kMonsterRarityNormal, 5, false, true);
        ASSERT_NE(victim, nullptr);
        addAt(1, 400.0f, 400.0f, victim);
        killer->onKill(victim);
        gGame->deleteEntity(victim, true);
    };
    Sentient* hero = covenant->getHero();
    ASSERT_NE(hero, nullptr);
    killOne(hero);
    // One kill gives three separate counts: 1 in the hero's covenant, 0 in the other covenant and
    // 0 in the game quest.
    EXPECT_EQ(covenant->getQuest()->progress, 1);
    EXPECT_EQ(covenants[1]->getQuest()->progress, 0) << "another covenant's member made no kill";
    EXPECT_EQ(quest->progress, 0) << "the game quest counts its own";
    // A town NPC is no covenant's member.
    ASSERT_GT(gGame->getNumNpcs(), 0);
    killOne(gGame->getNpc(0));
    EXPECT_EQ(covenant->getQuest()->progress, 1);
    // After the reset the same hero kills again. Progress has to read 0 rather than 2, so an empty
    // slot neither keeps the old count nor starts a new one.
    covenant->resetQuest();
    killOne(hero);
    EXPECT_FALSE(covenant->getQuest()->isActive());
    EXPECT_EQ(covenant->getQuest()->progress, 0);
}

TEST_F(CovenantQuestTest, AnOpenTownAttackOrSiegeCallsTheCovenantHomeToDefend)
{
    addAt(0, 300.0f, 300.0f, new QuestPlayer(5));
    // The type is what getAdventureType gives once the quest is open, and the state is what the
    // party reaches after it has come back.
    struct Case {
        const char* definition;
        int type;
        int state;
    };
    const Case cases[] = {
        {"EventRaidersAtTheGate", kAdventureTypeDefendTownAttack, kAdventureStateDefendingTownAttack},
        {"EventBarrowSiege", kAdventureTypeDefendSiege, kAdventureStateDefendingSiege},
    };
    ActorCovenant* covenant = covenants[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        // Stopping the timer stands in for waiting until it runs out, so the next call chooses
        // afresh. With no attack or siege open yet, that choice is the plain adventure.
        covenant->getAdventureTypeTimer().stop();
        EXPECT_EQ(covenant->getAdventureType(), kAdventureTypeAdventure);
        covenant->startAdventure();
        ASSERT_EQ(covenant->getAdventureState(), kAdventureStateAdventuring);

        auto* quest = new Quest();
        quest->start(5, kQuestSeed, gDatabase->findEntry(c.definition), gGame->getTime(), 0, nullptr);
        ASSERT_FALSE(quest->invalid);
        gGame->addQuest(quest);
        // The type is chosen again only once its timer has run.
        EXPECT_EQ(covenant->getAdventureType(), kAdventureTypeAdventure);
        covenant->getAdventureTypeTimer().stop();
        EXPECT_EQ(covenant->getAdventureType(), c.type);
        if (c.type == kAdventureTypeDefendTownAttack) {
            // A battle simulated while the town is attacked brings the party home instead.
            covenant->simulateBattles();
            EXPECT_EQ(covenant->getAdventureState(), kAdventureStateBack);
        } else {
            covenant->updateAdventure();
            EXPECT_EQ(covenant->getAdventureState(), kAdventureStateBack);
        }
        // Defending takes two steps: the party is first brought to the Back state, and only this
        // further update moves it on to the defending state.
        covenant->updateAdventure();
        EXPECT_EQ(covenant->getAdventureState(), c.state);
        for (int i = 0; i < covenant->getRecruitSlotCount(); ++i) {
            if (Recruit* r = covenant->getRecruit(i)) {
                EXPECT_EQ(r->getAdventureLevel(false), 0) << "everyone defends the town";
            }
        }

        // The quest goes before the timer is stopped, so the new choice no longer finds the
        // danger. This also clears the way for the next case, which expects a plain adventure at
        // its start.
        gGame->deleteQuest(quest->gameQuestIndex);
        covenant->getAdventureTypeTimer().stop();
        covenant->updateAdventure();
        EXPECT_EQ(covenant->getAdventureState(), kAdventureStateBack) << "the danger gone, the party stands down";
    }
}
