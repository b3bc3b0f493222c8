/*
 * Reads area records from entry text and checks what they hold and what they draw from it: chest,
 * trap and monster lists, colours, start positions, counts per block and monster types. A test
 * first hands its entries to define, then loads an area by name and compares it with lookups by
 * name in the same global definitions, so the text has to be in place before the lookups. Monster
 * tests go one step further: chooseMonsterTypes must run before chosen types, quest monsters or
 * spawn picks mean anything. CountsPerBlock fills its areas by hand instead.
 */
#include <memory>

#include "game/defs/MonsterType.h"
#include "tests/game/world/WorldFixture.h"

namespace {

class AreaDefinitionTest : public WorldTextTest {
protected:
    // Looks the name up at the moment of the call, so types that a test adds through define are
    // found as well.
    static MonsterType* type(const char* name) { return gGameDefinitions->findMonsterType(name); }
    // Keeps the order of the names, so comparing with a chosen list also checks the order in which
    // types were chosen.
    static Array<MonsterType*> types(std::initializer_list<const char*> names)
    {
        Array<MonsterType*> out;
        for (const char* n : names)
            out.push_back(type(n));
        return out;
    }
    // One area record read from its entry; the test owns it.
    std::unique_ptr<Area> area(const char* name) { return std::unique_ptr<Area>(loadArea(name)); }
};

TEST_F(AreaDefinitionTest, AnEntryWithoutKeysReadsAsNothingAndReportsTheGenerator)
{
    define("Bare { Type Area }\n");
    // The capture must exist before the area is loaded, because the report is made while the entry
    // is read.
    ReportCapture capture;
    const auto a = area("Bare");
    EXPECT_EQ(capture.errors(), std::vector<String>{"Unknown RandomGenerator name \n"});
    EXPECT_EQ(a->randomLevelGenerator, kRandomLevelGeneratorNormal);
    EXPECT_TRUE(a->name.empty());
    EXPECT_EQ(a->minWidth + a->maxWidth + a->minHeight + a->maxHeight + a->minDepth + a->maxDepth, 0);
    EXPECT_FALSE(a->hasMonsters());
    EXPECT_EQ(a->getNumMonstersForBlock(false), 0);
    EXPECT_EQ(a->getNumChestsForBlock(false), 0);
    EXPECT_EQ(a->pickChestEntry(), nullptr);
    EXPECT_EQ(a->pickTrapEntry(), nullptr);
    EXPECT_TRUE(a->getMonsterSpawns().empty());
    // Choosing with no monsters to choose from still counts as done, and a pick afterwards gives
    // null instead of a type.
    a->chooseMonsterTypes(5);
    EXPECT_TRUE(a->areTypesChosen());
    EXPECT_EQ(a->pickSpawnMonsterType(), nullptr);
    EXPECT_TRUE(a->getDayColor().isBlack());
    EXPECT_TRUE(a->getNightColor().isBlack());
    EXPECT_TRUE(a->entranceGateName.empty() && a->downGateName.empty() && a->upGateName.empty());
    EXPECT_EQ(a->getStartPosition(""), Vector2());
    // Levels have a floor of 1: level -4 with no offset would otherwise stay at -4.
    EXPECT_EQ(a->getMinMonsterLevel(-4), 1);
    EXPECT_EQ(a->getDefaultPosition().level, -1);
}

TEST_F(AreaDefinitionTest, ListsFollowTheirChainsAndNamesFindTheirEntries)
{
    // Full stands on AreaBase, so its lists can come from two entries. Missing, Nowhere and Nobody
    // name no entry at all, and BaseChests gives no chest of its own.
    define("ChestA { Type Chest SpawnChance 2 }\n"
           "ChestB { Type Chest SpawnChance 0.5 }\n"
           "TrapA { Type Trap SpawnChance 1 }\n"
           "TrapB { Type Trap SpawnChance 3 }\n"
           "AreaBase { Type Area ChestSpawn ChestA TrapSpawn TrapA MonsterSpawn Wolves }\n"
           "Full { Base AreaBase Name \"$$Full$$\" ChestSpawn ChestB ChestSpawn Missing TrapSpawn TrapB\n"
           "  TrapSpawn Nowhere MonsterSpawn dead MonsterSpawn Never MonsterSpawn Nobody\n"
           "  DaySunColor \"1 0.5 0.25\" DaySunIntensity 2 NightSunColor \"0.5 0.5 1\" NightSunIntensity 0.5\n"
           "  RandomLevelGenerator cave MonsterChanceRare 0.25 MonsterNightChanceBoss 0.5 QuestItem ChestA\n"
           "  StartPosition \"100 200\" StartPositionGate \"5 6\" MinMonsterLevelOffset -2 MaxMonsterLevelOffset 3 }\n"
           "BaseChests { Base AreaBase }\n");
    ReportCapture capture;
    const auto a = area("Full");
    // Names that lead to no entry are dropped without a report.
    EXPECT_EQ(capture.count(), 0u) << capture.joined();
    EXPECT_EQ(a->name, "$$Full$$");
    EXPECT_EQ(a->randomLevelGenerator, kRandomLevelGeneratorCave);
    // Chests from the nearest entry that names some, traps from the whole chain.
    ASSERT_EQ(a->getChestSpawns().count(), 1);
    EXPECT_EQ(a->getChestSpawns()[0].entry, entry("ChestB"));
    ASSERT_EQ(a->getTrapSpawns().count(), 2);
    // The area's own trap comes first, then that of its base; Nowhere leaves no gap between them.
    EXPECT_EQ(a->getTrapSpawns()[0].entry, entry("TrapB"));
    EXPECT_EQ(a->getTrapSpawns()[1].entry, entry("TrapA"));
    EXPECT_FLOAT_EQ(a->getTrapSpawns()[0].spawnChance, 3.0f);
    const auto inherited = area("BaseChests");
    ASSERT_EQ(inherited->getChestSpawns().count(), 1);
    EXPECT_EQ(inherited->getChestSpawns()[0].entry, entry("ChestA"));
    // "dead" is the entry Dead; Never never starts to spawn; Nobody is nothing.
    ASSERT_EQ(a->getMonsterSpawns().count(), 2);
    EXPECT_EQ(a->getMonsterSpawns()[0], gGameDefinitions->findMonsterArchetype("Dead"));
    EXPECT_EQ(a->getMonsterSpawns()[1], gGameDefinitions->findMonsterArchetype("Wolves"));
    // The colour is multiplied by its intensity and not cut off at 1: 1, 0.5, 0.25 times 2 gives
    // 2, 1, 0.5. By night 0.5, 0.5, 1 times 0.5 gives 0.25, 0.25, 0.5.
    EXPECT_EQ(a->getDayColor(), Color(2.0f, 1.0f, 0.5f));
    EXPECT_EQ(a->getNightColor(), Color(0.25f, 0.25f, 0.5f));
    EXPECT_FLOAT_EQ(a->getRarityChance(kMonsterRarityRare, false), 0.25f);
    // The second argument asks for the night chance. Only the night key is set for bosses, so the
    // same question by day gives 0.
    EXPECT_FLOAT_EQ(a->getRarityChance(kMonsterRarityBoss, true), 0.5f);
    EXPECT_FLOAT_EQ(a->getRarityChance(kMonsterRarityBoss, false), 0.0f);
    // The count is no rarity itself and must give 0.
    EXPECT_FLOAT_EQ(a->getRarityChance(kMonsterRarityCount, true), 0.0f);
    EXPECT_EQ(a->questItem, entry("ChestA"));
    EXPECT_EQ(a->getStartPosition(""), Vector2(100.0f, 200.0f));
    // Whatever follows "StartPosition" in the key is the name to ask for; the plain key answers to
    // the empty name, and an unknown name gives the zero vector.
    EXPECT_EQ(a->getStartPosition("Gate"), Vector2(5.0f, 6.0f));
    EXPECT_EQ(a->getStartPosition("Missing"), Vector2());
    // The offsets are added to the given level: 2 - 2 = 0 is raised to 1, and 2 + 3 = 5.
    EXPECT_EQ(a->getMinMonsterLevel(2), 1);
    EXPECT_EQ(a->getMaxMonsterLevel(2), 5);
    // The only chest weighs everything.
    EXPECT_EQ(a->pickChestEntry(), entry("ChestB"));
}

TEST_F(AreaDefinitionTest, CountsPerBlockRollTheChanceUnlessForced)
{
    define("");
    struct Case {
        float chance;
        bool force;
        int expected;
    };
    // The third and fourth cases tell force apart from chance: with chance 0 nothing comes by
    // itself, yet force still gives the full 2.
    const Case cases[] = {{1.0f, false, 2}, {1.0f, true, 2}, {0.0f, false, 0}, {0.0f, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chance " << c.chance << " force " << c.force);
        Area a;
        a.monsterChancePerBlock = a.chestChancePerBlock = a.trapChancePerBlock = c.chance;
        // Equal minimum and maximum pin the count to 2, so only the chance roll can change the
        // result.
        a.minMonstersPerBlock = a.maxMonstersPerBlock = 2;
        a.minChestsPerBlock = a.maxChestsPerBlock = 2;
        a.minTrapsPerBlock = a.maxTrapsPerBlock = 2;
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(a.getNumMonstersForBlock(c.force), c.expected);
            ASSERT_EQ(a.getNumChestsForBlock(c.force), c.expected);
            // The trap count takes no force argument, so it is compared only where the expected
            // number comes from the chance alone.
            if (!c.force) {
                ASSERT_EQ(a.getNumTrapsForBlock(), c.expected);
            }
        }
    }
}

TEST_F(AreaDefinitionTest, MonsterTypesComeFromNormalTypesInTheirRangesOnce)
{
    define("Lonely { Type MonsterArchetype InitChance 1 SpawnChance 1 }\n"
           "Hermit { Type MonsterType Archetype Lonely MinLevel 1 MaxLevel 30 Rarity Normal }\n"
           // Wolves in range; Lonely only desired, so nothing of it.
           "Woods { Type Area MonsterSpawn Wolves DesiredMonsterSpawn Lonely NumMonsterTypesToUse 5\n"
           "  RandomLevelGenerator Normal MinMonsterLevelOffset 0 MaxMonsterLevelOffset 0 }\n"
           // Desired in both lists: the desired range reaches the ghouls.
           "Crypt { Type Area MonsterSpawn Dead DesiredMonsterSpawn Dead NumMonsterTypesToUse 5 DesiredChanceMult 2\n"
           "  RandomLevelGenerator Normal MinDesiredMonsterLevelOffset 7 MaxDesiredMonsterLevelOffset 7 }\n"
           "Field { Type Area MonsterSpawn Dead NumMonsterTypesToUse 5 RandomLevelGenerator Normal }\n");
    const auto woods = area("Woods");
    // Five types are wanted but only one candidate is there; choosing has to stop when the
    // candidates run out instead of repeating one.
    woods->chooseMonsterTypes(1);
    // The pup stands for its parent; choosing the wolf brings its pup along.
    EXPECT_EQ(woods->getCandidateTypes(), types({"Wolf"}));
    EXPECT_EQ(woods->getChosenTypes(), types({"Wolf", "Pup"}));
    EXPECT_FLOAT_EQ(woods->getChosenTotal(), 4.0f);
    EXPECT_TRUE(woods->usesMonsterType(type("Pup")));
    // Hermit's levels 1 to 30 include level 1, so it is the archetype missing from MonsterSpawn
    // that keeps it out.
    EXPECT_FALSE(woods->usesMonsterType(type("Hermit")));
    EXPECT_FALSE(woods->usesMonsterType(nullptr));
    // Only the first call chooses.
    woods->chooseMonsterTypes(9);
    EXPECT_EQ(woods->getChosenTypes(), types({"Wolf", "Pup"}));

    const auto crypt = area("Crypt");
    crypt->chooseMonsterTypes(1);
    // Level 1 plus the desired offset 7 makes 8, which reaches the ghouls. Field has the same
    // spawn list without the desired part and ends up with the skeleton alone.
    EXPECT_EQ(crypt->getChosenTypes().count(), 2);
    EXPECT_TRUE(crypt->usesMonsterType(type("Ghoul")));
    const auto field = area("Field");
    field->chooseMonsterTypes(1);
    EXPECT_EQ(field->getChosenTypes(), types({"Skeleton"}));
    // Rare types are never chosen, not even by hand.
    field->addMonsterType(type("Alpha"));
    EXPECT_EQ(field->getChosenTypes(), types({"Skeleton"}));
}

TEST_F(AreaDefinitionTest, ACandidateWithoutInitialChanceIsNeverDrawn)
{
    // Shade's own archetype is not in the spawn list. It becomes a candidate only as the parent of
    // Stray, which stands for its parent as the pup does.
    define("Shade { Type MonsterType Archetype Never MinLevel 1 MaxLevel 9 Rarity Normal }\n"
           "Stray { Type MonsterType Archetype Wolves MinLevel 1 MaxLevel 9 Rarity Normal ParentMonsterType Shade }\n"
           "Woods { Type Area MonsterSpawn Wolves NumMonsterTypesToUse 1 RandomLevelGenerator Normal }\n");
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // Each round draws from a new seed, and a failure prints the seed so that the round can be
        // repeated.
        RandomSystem::seedStream(0, seed);
        const auto woods = area("Woods");
        woods->chooseMonsterTypes(2);
        // Shade must really be among the candidates, or its absence from the chosen types would
        // prove nothing.
        ASSERT_EQ(woods->getCandidateTypes().find(type("Shade")) >= 0, true);
        ASSERT_EQ(woods->getChosenTypes().find(type("Shade")), -1) << seed;
        ASSERT_EQ(woods->getChosenTypes().count(), 2) << seed; // the wolf and its pup
    }
}

TEST_F(AreaDefinitionTest, QuestSpawnsAreKeptOncePerQuestAndFreedRecordsReused)
{
    define("Woods { Type Area MonsterSpawn Wolves NumMonsterTypesToUse 1 RandomLevelGenerator Normal }\n");
    const auto woods = area("Woods");
    woods->chooseMonsterTypes(1);
    // The quest pointers are mere keys: the addresses of two locals, different from each other.
    // There is no Quest behind them, so they may be compared but not read through.
    const Quest* first = reinterpret_cast<const Quest*>(&woods);
    const Quest* second = reinterpret_cast<const Quest*>(&first);
    // Not a type of the area: nothing.
    woods->addQuestMonster(type("Skeleton"), 2.0f, first);
    EXPECT_TRUE(woods->getQuestSpawns().empty());
    // The pup goes in as its parent, which brings the pup along.
    woods->addQuestMonster(type("Pup"), 1.5f, first);
    woods->addQuestMonster(type("Pup"), 1.5f, first);
    // Adding the same type for the same quest again leaves two records, not four.
    ASSERT_EQ(woods->getQuestSpawns().count(), 2);
    EXPECT_EQ(woods->getQuestSpawns()[0].type, type("Wolf"));
    EXPECT_EQ(woods->getQuestSpawns()[1].type, type("Pup"));
    // The wolf and its pup weigh 4 together, and the quest multiplies by 1.5: 4 * 1.5 = 6.
    EXPECT_FLOAT_EQ(woods->getQuestTotal(), 6.0f);

    woods->removeQuestSpawns(first);
    // Removing empties the records but keeps their places, so code walking this list must expect a
    // null type.
    EXPECT_EQ(woods->getQuestSpawns().count(), 2);
    EXPECT_FLOAT_EQ(woods->getQuestTotal(), 0.0f);
    EXPECT_EQ(woods->getQuestSpawns()[0].type, nullptr);

    // Unlike addQuestMonster, this call takes a type that the area did not choose. It fills the
    // first emptied record, so the count stays at 2.
    woods->addQuestSpawn(type("Skeleton"), 1.0f, second);
    ASSERT_EQ(woods->getQuestSpawns().count(), 2);
    EXPECT_EQ(woods->getQuestSpawns()[0].type, type("Skeleton"));
    EXPECT_EQ(woods->getQuestSpawns()[0].quest, second);
    EXPECT_FLOAT_EQ(woods->getQuestTotal(), 1.0f);

    // Chosen weights 4 and a quest weight of 1: draws land on every type.
    bool sawQuestType = false, sawChosen = false;
    // The quest type holds 1 of 5 parts of the weight, so 200 draws that all miss it are
    // practically impossible.
    for (int i = 0; i < 200; ++i) {
        const MonsterType* t = woods->pickSpawnMonsterType();
        sawQuestType = sawQuestType || t == type("Skeleton");
        sawChosen = sawChosen || t == type("Wolf") || t == type("Pup");
        ASSERT_NE(t, nullptr);
    }
    EXPECT_TRUE(sawQuestType && sawChosen);
}

} // namespace
