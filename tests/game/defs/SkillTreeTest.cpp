/*
 * Checks how skill trees keep their skills, how a tree position maps to a stat, and how a skill's
 * level and price follow from stats or bought points. The definitions are loaded from short texts,
 * then looked up by name and asked directly. Skills with a StatReq take their level from that
 * stat, while the others take it from the points in their slot. Wrong positions, an absent owner
 * and extreme costs have fixed results too.
 */
#include <gtest/gtest.h>

#include <climits>

#include "SkillDefsFixture.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/SkillTree.h"

// A skill's index in the tree decides its slot, so an unknown name has to leave a null in its
// place; dropping it would move the skills behind it to other slots.
TEST_F(SkillDefsTest, TreesKeepThePositionsOfUnknownSkills)
{
    loadSkills(R"(
Slash { Base SkillRoot }
Parry { Base SkillRoot }
TreeBase { Type SkillTree BaseOnly 1 Skill Parry }
Blades { Base TreeBase Name "$$Blades$$" Skill Slash Skill Nothing Skill Parry StartingSkills 1 }
Empty { Type SkillTree }
ClassFencer { Type Class Name Fencer SkillTree Blades SkillTree Missing SkillTree Empty }
)");
    // Neither the unknown skill nor the unknown tree is reported as an error.
    EXPECT_EQ(capture.count(), 0u);
    const SkillTree* blades = gGameDefinitions->findSkillTree("Blades");
    ASSERT_NE(blades, nullptr);
    EXPECT_EQ(blades->name, "$$Blades$$");
    EXPECT_EQ(blades->startingSkills, 1);
    // The entry's own values, then the base's.
    ASSERT_EQ(blades->getNumSkills(), 4);
    EXPECT_EQ(blades->getSkill(0), skill("Slash"));
    EXPECT_EQ(blades->getSkill(1), nullptr);
    EXPECT_EQ(blades->getSkill(2), skill("Parry"));
    EXPECT_EQ(blades->getSkill(3), skill("Parry"));
    // Out of range also gives null, so a null alone does not tell an unknown skill from the end of
    // the tree.
    EXPECT_EQ(blades->getSkill(4), nullptr);
    EXPECT_EQ(blades->getSkill(-1), nullptr);
    EXPECT_EQ(gGameDefinitions->findSkillTree("blades"), nullptr); // names compare exactly
    // A BaseOnly entry hands its values to Blades but is not a tree that can be found.
    EXPECT_EQ(gGameDefinitions->findSkillTree("TreeBase"), nullptr);

    // A class keeps the trees it names that exist, in order.
    const CharacterClass* fencer = gGameDefinitions->findCharacterClass("Fencer");
    // Unlike skills in a tree, a missing tree leaves no gap: the third name, Empty, moves up to
    // index 1. A tree without skills still counts.
    ASSERT_EQ(fencer->getSkillTreeCount(), 2);
    EXPECT_EQ(fencer->getSkillTree(0), blades);
    EXPECT_EQ(fencer->getSkillTree(1), gGameDefinitions->findSkillTree("Empty"));
}

// Four trees of 15 positions follow one another: tree 2, index 5 is 2 x 15 + 5 = 35 stats after
// the first slot. Index 15 of tree 0 must give 0, because plain addition would land on the first
// slot of tree 1.
TEST(SkillSlots, EachTreePositionHasItsOwnStat)
{
    struct Case {
        int tree;
        int index;
        int stat;
    } cases[] = {
        {0, 0, kCharacterStatSkill1},
        {2, 5, 45},
        {3, 14, kCharacterStatSkill60},
        {1, 3, 28},
        {4, 0, 0},
        {0, 15, 0},
        {-1, -1, 0},
        {0, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getSkillSlotStat(c.tree, c.index), c.stat) << c.tree << " " << c.index;
}

TEST_F(SkillDefsTest, LevelsOfStatDrivenSkills)
{
    loadSkills(R"(
StepFive { Base SkillRoot PointsReq 5 }
StepNone { Base SkillRoot PointsReq 0 }
Sense { Base SkillRoot StatReq Intelligence PointsReq 20 PerLevel StepFive MaxSkillLevel 10 }
Once { Base SkillRoot StatReq Intelligence PointsReq 20 }
SameStep { Base SkillRoot StatReq Intelligence PointsReq 20 PerLevel StepNone }
Uncapped { Base SkillRoot StatReq Intelligence PointsReq 20 PerLevel StepFive }
Basic { Base SkillRoot StatReq Intelligence PointsReq 20 PerLevel StepFive BasicSkill 1 }
Free { Base SkillRoot StatReq Intelligence PerLevel StepFive }
)");
    // The level is 1 + (value - PointsReq) / step in whole numbers, and 0 below PointsReq. For
    // Sense 24 gives 1 + 4 / 5 = 1 and 25 gives 2; 100 gives 17, cut to its limit of 10. Without a
    // PerLevel entry the level stays at 1, and a step of 0 counts as PointsReq itself, so 60 gives
    // 1 + 40 / 20 = 3. Without PointsReq the level is 0.
    struct Case {
        const char* skill;
        int value;
        int level;
    } cases[] = {
        {"Sense", 19, 0},      {"Sense", 20, 1},  {"Sense", 24, 1},    {"Sense", 25, 2},
        {"Sense", 100, 10},    {"Once", 100, 1},  {"SameStep", 45, 2}, {"SameStep", 60, 3},
        {"Uncapped", 100, 17}, {"Basic", 100, 1}, {"Basic", 19, 0},    {"Free", 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skill(c.skill)->getLevelFromStatValue(c.value), c.level) << c.skill << " " << c.value;

    // Level n needs PointsReq + (n - 1) x the step.
    Stats stats;
    stats.resize(kSkillStatCount);
    stats.set(kCharacterStatIntelligence, 27);
    const SkillDefinition* sense = skill("Sense");
    // The second argument is the level already held, and the answer is for the one after it. From
    // level 2, level 3 needs 20 + 2 x 5 = 30, which is 3 more than 27. A surplus gives 0, not a
    // negative number.
    EXPECT_EQ(sense->getMissingStatPoints(stats, 0), 0);
    EXPECT_EQ(sense->getMissingStatPoints(stats, 2), 3);
    EXPECT_EQ(skill("Once")->getMissingStatPoints(stats, 2), 0);
    EXPECT_EQ(sense->getLevelFromStats(stats, kCharacterStatSkill1), 2);
    EXPECT_EQ(sense->getCostForLevel(4), 0);
}

TEST_F(SkillDefsTest, LevelsAndPricesOfSkillsBoughtWithPoints)
{
    loadSkills(R"(
Cut { Base SkillRoot BaseCost 2 CostIncreasePerLevel 1 MaxSkillLevel 3 }
Knack { Base SkillRoot BasicSkill 1 }
)");
    const SkillDefinition* cut = skill("Cut");
    // The argument is again the level held: from 0 the first point costs BaseCost, and each level
    // held adds 1.
    EXPECT_EQ(cut->getCostForLevel(0), 2);
    EXPECT_EQ(cut->getCostForLevel(3), 5); // the fourth point, and the refund of lowering from 4
    EXPECT_EQ(SkillDefinition::calculateSkillLevel(2, 1, 9), 3);

    TestEntity owner;
    owner.stats.set(kCharacterStatBaseStrength, 12);
    owner.stats.set(kCharacterStatSkill36, 7);
    // The slot's points, even above MaxSkillLevel.
    EXPECT_EQ(cut->getLevelForOwner(&owner, kCharacterStatSkill36), 7);
    EXPECT_EQ(cut->getLevelFromStats(owner.stats, kCharacterStatSkill36), 7);
    // Without a slot the skill is not learnt; BaseStrength is no slot.
    EXPECT_EQ(cut->getLevelForOwner(&owner, 0), 0);
    EXPECT_EQ(cut->getLevelFromStats(owner.stats, 0), 0);
    EXPECT_EQ(cut->getLevelForOwner(nullptr, kCharacterStatSkill36), 0);
    EXPECT_EQ(skill("Knack")->getLevelFromStats(owner.stats, 0), 1);
    EXPECT_EQ(skill("Knack")->getMaxLevel(), 1);
    EXPECT_EQ(cut->getMaxLevel(), 3);
}

// Each level costs the increment more than the one before, and levels are counted while the points
// last. With 1, 1 and 10 points, 1 + 2 + 3 + 4 uses up all 10 for 4 levels; with 5, 0 and 12, two
// levels leave 2 points unused. The INT_MIN and INT_MAX rows have sums beyond the range of int,
// which must not upset the count.
TEST(CalculateSkillLevel, CountsLevelsAndAlwaysEnds)
{
    struct Case {
        int first;
        int increment;
        int points;
        int levels;
    } cases[] = {
        {2, 1, 9, 3},
        {1, 1, 10, 4},
        {3, 1, 2, 0},
        {5, 0, 12, 2},
        {0, 1, 0, 1},
        {-2, 1, 0, 5}, // -2 -1 0 1 2: the first levels add to the budget
        // Costs that never rise above 0 buy levels without end: the count stops.
        {0, 0, 0, SkillDefinition::kMaxAffordableLevels},
        {-1, -1, 5, SkillDefinition::kMaxAffordableLevels},
        {4, -1, 10, SkillDefinition::kMaxAffordableLevels},
        {INT_MIN, 1, INT_MAX, SkillDefinition::kMaxAffordableLevels},
        {INT_MAX, INT_MAX, INT_MAX, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkillDefinition::calculateSkillLevel(c.first, c.increment, c.points), c.levels)
            << c.first << " " << c.increment << " " << c.points;
}
