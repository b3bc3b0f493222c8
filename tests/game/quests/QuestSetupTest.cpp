// A new quest's choices by kind: whether it can start, what it is about, and
// when it is refused.
#include <memory>

#include "game/actors/FactionSystem.h"
#include "game/actors/Vendor.h"
#include "game/defs/MonsterArchetype.h"
#include "tests/game/quests/QuestFixture.h"
#include "tests/game/quests/QuestHelpers.h"

namespace {

// A game quest that hunts the monster, so no other quest may choose it.
Quest* hunt(const char* monsterName)
{
    auto* quest = new Quest();
    quest->init(5, 1, gDatabase->findEntry("QuestUniqueSighting"), gGame->getTime(), 0);
    quest->setTarget(gGameDefinitions->findMonsterType(monsterName));
    gGame->addQuest(quest);
    return quest;
}

} // namespace

class QuestSetupTest : public QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        gGame->createLevelData();
    }
    static void createTownNpcs()
    {
        ReportCapture quiet;
        gGame->createTownNpcs();
    }
};

TEST_F(QuestSetupTest, CanStartTestsItsConditionsInOrder)
{
    struct Case {
        const char* definition;
        int playerLevel; // -1: no player
        bool starts;
    };
    const Case cases[] = {
        {"TestMinLevel", -1, false},         // MinLevel 10 above quest level 5
        {"TestMinGameTime", -1, false},      // the clock at 0 s
        {"TestNeedsApothecary", -1, false},  // no town NPCs
        {"TestNeedsDestination", -1, false}, // no second quest level without a world level
        {"TestHigherLevel", 5, false},       // a player at the quest level
        {"TestHigherLevel", 4, true},        // every player below it
        {"QuestBellAtTheGate", -1, true},    // no condition at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        Entity* player = c.playerLevel >= 0 ? addAt(1, 100.0f, 100.0f, new QuestPlayer(c.playerLevel)) : nullptr;
        auto quest = startedQuest(c.definition);
        ASSERT_TRUE(quest->isActive());
        EXPECT_EQ(quest->canStart(), c.starts);
        EXPECT_EQ(quest->invalid, !c.starts);
        if (player)
            gGame->deleteEntity(player, true);
    }
    createTownNpcs();
    EXPECT_TRUE(startedQuest("TestNeedsApothecary")->canStart());
    gGame->getNpcByType(kNpcTypeApothecary)->kill();
    EXPECT_FALSE(startedQuest("TestNeedsApothecary")->canStart());
}

TEST_F(QuestSetupTest, DefaultLevelReplacesTheQuestLevel)
{
    // The sample world's lowest monster level is 1 (a neighbour level's), which adds nothing.
    ASSERT_EQ(gWorld->getLowestMonsterLevel(), 1);
    EXPECT_EQ(startedQuest("TestDefaultLevel", 9)->level, 3);
    EXPECT_EQ(startedQuest("QuestBellAtTheGate", 9)->level, 9);

    // Any other lowest level is added to the default one.
    World::destroyWorld();
    World::createWorld();
    gWorld->setSizeEntryIndex(-1);
    gWorld->setSeed(kSeed);
    const int champion = 1;
    ASSERT_TRUE(gWorld->create("TestAdventureMoor", champion));
    const int lowest = gGameDefinitions->getDifficultyMonsterLevelStart(champion);
    ASSERT_GT(lowest, 1);
    ASSERT_EQ(gWorld->getLowestMonsterLevel(), lowest);
    EXPECT_EQ(startedQuest("TestDefaultLevel", 9)->level, 3 + lowest);
    EXPECT_EQ(startedQuest("QuestBellAtTheGate", 9)->level, 9);
}

TEST_F(QuestSetupTest, DuplicatesAreRefusedUnlessAllowed)
{
    Quest* first = gGame->createQuest(entry("TestLevelItem"), nullptr, 5);
    ASSERT_NE(first, nullptr);
    // The same item quest on the same level says the same thing.
    auto again = startedQuest("TestLevelItem", first->level, first->seed);
    EXPECT_TRUE(again->invalid);
    EXPECT_TRUE(first->isDuplicateOf(again.get()));
    // Another definition, or one that allows duplicates, is not refused.
    EXPECT_FALSE(startedQuest("TestLevelItemAgain", first->level, first->seed)->invalid);
    EXPECT_FALSE(startedQuest("TestLevelItemAllowed", first->level, first->seed)->invalid);
    // A finished quest is no duplicate.
    first->completeGoals();
    EXPECT_FALSE(startedQuest("TestLevelItem", first->level, first->seed)->invalid);
    EXPECT_FALSE(first->isDuplicateOf(first));
}

TEST_F(QuestSetupTest, AGroupOfTwoNeedsFourFreeUniqueKinds)
{
    // At level 3 four unique kinds are in range; the factions tolerate each other here.
    for (int a = 0; a < gFactionSystem->getNumFactions(); ++a)
        for (int b = 0; b < gFactionSystem->getNumFactions(); ++b)
            gFactionSystem->setReputation(a, b, 100.0f);
    auto source = startedQuest("QuestUniqueSighting", 3);
    source->setTarget(monster("GreyWolf"));
    struct Case {
        bool blockOne;
        bool withSource;
        bool valid;
    };
    const Case cases[] = {{false, false, true}, {false, true, true}, {true, false, false}, {true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.blockOne << c.withSource);
        Quest* blocker = c.blockOne ? hunt("HollowTam") : nullptr;
        auto band = startedQuest("TestBand", 3, kQuestSeed, c.withSource ? source.get() : nullptr);
        EXPECT_EQ(band->invalid, !c.valid);
        if (c.valid) {
            ASSERT_EQ(band->goals.count(), 2);
            EXPECT_NE(band->goals[0].monsterType, band->goals[1].monsterType);
            for (const QuestGoal& goal : band->goals) {
                EXPECT_EQ(goal.required, 1);
                EXPECT_EQ(goal.rarity, kMonsterRarityUnique);
            }
            if (c.withSource) {
                EXPECT_EQ(band->goals[0].monsterType, monster("GreyWolf"));
            }
        }
        if (blocker)
            gGame->deleteQuest(blocker->gameQuestIndex);
    }
}

TEST_F(QuestSetupTest, KindsRefusedForTheirOwnReasons)
{
    // Meeting of one group reads a second goal that is not there.
    EXPECT_TRUE(startedQuest("TestMeetingOfOne")->invalid);
    // The Escort's two levels coincide without a world level.
    {
        auto escort = startedQuest("TestSetupEscort", 5);
        EXPECT_EQ(escort->invalid, escort->getQuestLevelA(false) == escort->getQuestLevelB(false));
    }
    // A War made from a war takes its reputation as 0, below MaxDislikeReputation.
    auto war = startedQuest("TestSetupWar", 5);
    // Only the barrow dead and their court like each other enough for a war to break out.
    for (uint32_t seed = 1; war->invalid && seed < 4000; ++seed)
        war = startedQuest("TestSetupWar", 5, seed);
    ASSERT_FALSE(war->invalid) << "some seed makes a war";
    ASSERT_EQ(war->goals.count(), 2);
    const int fA = gFactionSystem->getFactionIndex(war->getTarget(0)->getFactionName());
    const int fB = gFactionSystem->getFactionIndex(war->getTarget(1)->getFactionName());
    EXPECT_NE(fA, fB);
    EXPECT_TRUE(gFactionSystem->isAtWar(fA, fB));
    EXPECT_TRUE(gFactionSystem->isAtWar(fB, fA));
    ASSERT_GT(gFactionSystem->getMaxDislikeReputation(), 0.0f);
    for (uint32_t seed = 1; seed < 8; ++seed)
        EXPECT_TRUE(startedQuest("TestSetupWar", 5, seed, war.get())->invalid);
}

TEST_F(QuestSetupTest, AThiefNeedsAVendorWithStockThatIsNeitherKidnappedNorPetrified)
{
    EXPECT_TRUE(startedQuest("TestSetupThief")->invalid) << "no town NPCs";
    createTownNpcs();
    Entity* player = addAt(1, 100.0f, 100.0f, new QuestPlayer(5));
    EXPECT_FALSE(startedQuest("TestSetupThief")->invalid);

    // Every vendor the thief may rob is held by an open kidnapping.
    Array<Quest*> holds;
    for (NpcType type : {kNpcTypeVendorBasic, kNpcTypeVendorWeapon, kNpcTypeVendorArmor, kNpcTypeGambler}) {
        Actor* npc = gGame->getNpcByType(type);
        if (!npc)
            continue;
        auto* hold = new Quest();
        hold->init(5, 1, entry("TestKidnapping"), gGame->getTime(), 0);
        hold->actor = npc;
        hold->targetCount = 1;
        gGame->addQuest(hold);
        holds.push_back(hold);
    }
    ASSERT_FALSE(holds.empty());
    EXPECT_TRUE(startedQuest("TestSetupThief")->invalid);
    gGame->deleteEntity(player, true);
}

TEST_F(QuestSetupTest, KidnappingIsImpossibleWhileAPlayerIsInTown)
{
    createTownNpcs();
    Entity* player = addAt(1, 100.0f, 100.0f, new QuestPlayer(5));
    // A seed whose NPC may be kidnapped (not the Steward) and whose kidnapper exists.
    uint32_t seed = 1;
    auto away = startedQuest("TestKidnapping", 5, seed);
    for (; away->invalid && seed < 64; away = startedQuest("TestKidnapping", 5, ++seed)) {}
    ASSERT_FALSE(away->invalid);
    ASSERT_NE(away->getTarget(0), nullptr);
    EXPECT_TRUE(away->getTarget(0)->archetype->canKidnap);
    EXPECT_NE(away->getTarget(0)->rarity, kMonsterRarityNormal);
    EXPECT_EQ(away->actor.get(), gGame->getNpc(away->npcIndex));
    EXPECT_NE(gGame->getNpc(away->npcIndex)->getNpcType(), kNpcTypeSteward);
    away.reset();

    player->setPosition(Position(0, Vector2(100.0f, 100.0f)));
    EXPECT_TRUE(startedQuest("TestKidnapping", 5, seed)->invalid);
    gGame->deleteEntity(player, true);
}

TEST_F(QuestSetupTest, SyncToLevelMovesTheQuestByNewSeeds)
{
    int levelIndex = findLevel([](const Level& l) { return l.index > 0 && l.monsterLevel >= 3; });
    ASSERT_GE(levelIndex, 0);
    auto never = startedQuest("TestSpottedNoSync");
    EXPECT_FALSE(never->syncToLevel(levelIndex));
    EXPECT_FALSE(never->syncToLevel(-1));
    auto synced = startedQuest("TestSpottedSync");
    ASSERT_TRUE(synced->syncToLevel(levelIndex));
    EXPECT_EQ(synced->level, gWorld->getLevelMonsterLevel(levelIndex));
    EXPECT_EQ(synced->getQuestLevelA(false), levelIndex);
}
