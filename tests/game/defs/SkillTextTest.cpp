/*
 * Compares the description and price texts of skills, character by character, with what a small
 * set of skill entries and a character's stats should give. Each test first loads the entries,
 * then puts points in a skill slot and asks the skill for its text. The stats object is shared by
 * the helpers and the tests, so a value set for one call still holds for the next. Level, skill
 * points, money and the slot decide which blocks appear and whether a price line is red or green.
 */
#include <gtest/gtest.h>

#include "SkillDefsFixture.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/Money.h"
#include "game/defs/StatusEffectBase.h"

namespace {

// Colour and font codes as the texts carry them.
const std::string kRed = "^c001", kGreen = "^c002", kGold = "^c061", kBlue = "^c121", kPop = "^c145";
const std::string kFont = "^f007";

// The switch in the first line decides whether texts carry the full details. A skill point is
// priced at 7.5 copper, so an odd number of points gives a fraction that the texts cut off: 1
// point shows 7 and 5 points show 37. The Duelist's PowerName is the word that fills the power
// lines.
std::string systemEntry(bool details)
{
    return std::string("GameSystem { ShowSkillDetails ") + (details ? "1" : "0") + R"(
    ValueEachPointTraining  7.5
    TileSize 32 GridSize 16 LevelTileWidth 64 LevelTileHeight 48 BlockTileWidth 16 BlockTileHeight 16
}
ClassDuelist { Type Class Name Duelist PowerName "$$Rage$$" }
)";
}

// A PerLevel entry holds the step added for each level above the first. Lunge at level 3 therefore
// has power 10 + 2 x 2 = 14, damage 5 + 2 x 3 = 11 to 9 + 2 x 4 = 17 and reuse time 2 + 2 x 0.5 =
// 3. Changing a number here changes the expected strings below.
const char* const kSkills = R"(
LungePerLevel { Base SkillRoot Power 2 MinDamage 3 MaxDamage 4 ReuseTime 0.5 }
Lunge
{
    Base        SkillRoot
    PerLevel    LungePerLevel
    BaseName    "$$Lunge$$"
    Desc        "$$LungeDesc$$"
    NeedsEnemy  1
    MaxRange    160
    Power       10
    MinDamage   5
    MaxDamage   9
    DamageType  Fire
    ReuseTime   2
    StatMultAttack 0.5
    BaseCost    2
    CostIncreasePerLevel 1
    MaxSkillLevel 5
}
Ward
{
    Base        SkillRoot
    BaseName    "$$Ward$$"
    Self        1
    NeedsFriend 1
    Power       6
    Heal        40
    Interrupt   1
    ExtraEnemies 2
    BaseCost    1
}
Instinct
{
    Base        SkillRoot
    BaseName    "$$Instinct$$"
    BasicSkill  1
    DynamicStatChangeExtraPowerGainChance 2.5
    DynamicStatChangeExtraDamage 4
    DamageMultAll -0.5
}
WarCryBurst { Type StatusEffect Name "$$Burst$$" TotalTime 10 StatChangeStrength 3
              DamageType Physical EffectType Normal StatusType Normal RemoveOnEvent None }
WarCryPerLevel { Base SkillRoot }
WarCry
{
    Base        SkillRoot
    PerLevel    WarCryPerLevel
    BaseName    "$$WarCry$$"
    Passive     1
    AllAllies   1
    StatReq     Level
    PointsReq   4
    StatusEffect WarCryBurst
}
Feint
{
    Base        SkillRoot
    BaseName    "$$Feint$$"
    RequiredEntityState-One Parry
    RequiredEntityState-One EnemyMajorDistraction
    RequiredEntityState-One Dodge
    RequiredEntityState-One EnemyDecentDistraction
    RequiredEntityState-All Hit
    RequiredEntityState-All Block
    ShowAttackTime 1
}
Ambush { Base SkillRoot BaseName "$$Ambush$$" RequiredEntityState-One EnemyMinorDistraction
         RequiredEntityState-One EnemyMajorDistraction }
)";

class SkillTextTest : public SkillDefsTest {
protected:
    // The stats need their size before values are set. Level 6, 4 points and 30 copper are the
    // starting state; the last two are exactly the price of Lunge's third level, so those price
    // lines test that having just enough counts as enough. The attack speed of 1250 is shown as
    // 1.25.
    void SetUp() override
    {
        SkillDefsTest::SetUp();
        stats.resize(kSkillStatCount);
        stats.set(kCharacterStatLevel, 6);
        stats.set(kCharacterStatSkillPointsLeft, 4);
        stats.set(kCharacterStatMoney, 30);
        stats.set(kCharacterStatAttackSpeed, 1250);
    }
    // Has to run before describe, because the skills and the class pointer come from the loaded
    // definitions.
    void loadTexts(bool details = true)
    {
        loadSkills(systemEntry(details) + kSkills);
        duelist = gGameDefinitions->findCharacterClass("Duelist");
    }
    // Puts the points in the first slot, replacing what an earlier call left there, and appends
    // the description to a text that is not empty. The leading "kept " in the expected strings
    // proves that existing text survives. With skipMoney the price has no money line.
    std::string describe(const char* name, int points = 0, bool skipMoney = false)
    {
        stats.set(kCharacterStatSkill1, points);
        String text = "kept ";
        skill(name)->getDescriptionText(stats, duelist, kCharacterStatSkill1, skipMoney, text);
        return text;
    }

    const CharacterClass* duelist = nullptr;
    Stats stats;
};

} // namespace

// A learnt skill shows its level in the title, then a block for level 2 and one for level 3.
// Values that grow are worked out for each block, while the attack bonus, which has no step, reads
// +50% in both.
TEST_F(SkillTextTest, ASkillBoughtWithPointsAtLevelTwo)
{
    loadTexts();
    EXPECT_EQ(capture.count(), 0u);
    EXPECT_EQ(describe("Lunge", 2), "kept " + kFont +
                                        "$$Lunge$$ - $$SkillLevel~<2@@>~$$\n"
                                        "\n$$LungeDesc$$\n\n"
                                        "$$TargetCurrentEnemy$$\n"
                                        "$$RangeInFeet~<0@@10@@>~$$\n"
                                        "\n"
                                        "$$AtCurrentSkillLevel$$ (2)\n"
                                        "$$PowerNeededX~<$$Rage$$@@12@@>~$$\n"
                                        "+50% $$Attack$$\n"
                                        "$$SkillXToYDamageType~<8@@13@@$$Fire$$@@>~$$\n"
                                        "$$ReuseTime$$: 2.5 $$Seconds$$\n"
                                        "\n$$AtNextSkillLevel$$ (3)\n"
                                        "$$PowerNeededX~<$$Rage$$@@14@@>~$$\n"
                                        "+50% $$Attack$$\n"
                                        "$$SkillXToYDamageType~<11@@17@@$$Fire$$@@>~$$\n"
                                        "$$ReuseTime$$: 3 $$Seconds$$\n"
                                        "$$MaxSkillLevel$$: 5\n"
                                        // 2 + 2 x 1 points; 4 x 7.5 = 30 copper.
                                        "$$CostForNextPoint$$: " +
                                        kGreen + "\n  $$SkillPoints$$: 4" + kPop + kGreen +
                                        "\n  $$Money$$: " + formatMoneyShort(30) + kPop);
}

// With no points the title has no level and there is no block for a current level. A red line says
// the skill is missing, and the next level is 1. Ward has no PerLevel entry, so its power stands
// once in the header, while the healing stands in the level block.
TEST_F(SkillTextTest, ASkillNotYetLearnt)
{
    loadTexts();
    EXPECT_EQ(describe("Ward", 0, true),
              "kept " + kFont +
                  "$$Ward$$\n\n"
                  "$$PowerNeededX~<$$Rage$$@@6@@>~$$\n"
                  "$$TargetSelfOrFriend$$\n"
                  "\n"
                  "$$HitsXExtraNearbyEnemies~<2@@>~$$\n"
                  "$$InterruptsSpells$$\n" +
                  kRed + "$$DontHaveThisSkill$$\n" + kPop +
                  "\n$$AtNextSkillLevel$$ (1)\n"
                  "$$Healing$$: 40\n"
                  // Without MaxSkillLevel there is no limit line; the recruit's price has no money.
                  "$$CostForNextPoint$$: " +
                  kGreen + "\n  $$SkillPoints$$: 1" + kPop);
    stats.set(kCharacterStatSkill1, 0);
    String withMoney;
    // The same price with skipMoney off, called directly so that only the price text is compared.
    skill("Ward")->appendNextPointCostText(stats, kCharacterStatSkill1, false, withMoney);
    // 7.5 copper, whole part 7.
    EXPECT_EQ(withMoney, "$$CostForNextPoint$$: " + kGreen + "\n  $$SkillPoints$$: 1" + kPop + kGreen +
                             "\n  $$Money$$: " + formatMoneyShort(7) + kPop);
}

// A basic skill has level 1 with an empty slot, and 1 is also its highest level. The gold line
// therefore replaces both the next level block and the price. DamageMultAll -0.5 is shown as -33%,
// which is 1 / 1.5 - 1, and not as -50%.
TEST_F(SkillTextTest, ABasicSkillIsMaxedAtOnce)
{
    loadTexts();
    EXPECT_EQ(describe("Instinct"), "kept " + kFont +
                                        "$$Instinct$$\n\n"
                                        "$$PowerNeededX~<$$Rage$$@@0@@>~$$\n"
                                        "\n"
                                        "$$AtCurrentSkillLevel$$ (1)\n"
                                        "+4 $$ExtraDamage$$\n"
                                        "+2.5% $$ExtraPowerGainChanceFormat~<$$Rage$$@@>~$$\n"
                                        "-33% $$damage$$\n" +
                                        kGold + "\n$$SkillMaxed$$" + kPop);
}

// The level comes from the character's Level stat, not from the slot, which describe leaves at 0.
// Level 5 reaches the required 4, so the skill is at level 1, and the price line names missing
// stat points in place of skill points and money.
TEST_F(SkillTextTest, APassiveStatDrivenSkillWithAStatusEffect)
{
    loadTexts();
    // Must be set before describe and agree with the 5 passed to getDescription below, as the
    // effect's text is asked for at that character level.
    stats.set(kCharacterStatLevel, 5);
    const std::string effect =
        skill("WarCry")->statusEffect->getDescription(skill("WarCry")->statusEffectPerLevel, 1, 5, duelist);
    // The expected effect text comes from the effect itself, so the comparison checks where it is
    // placed. An empty text would let the test pass without any effect shown.
    ASSERT_FALSE(effect.empty());
    EXPECT_EQ(describe("WarCry"),
              "kept " + kFont + "$$WarCry$$ - $$SkillLevel~<1@@>~$$\n\n" + kBlue + "$$PassiveSkill$$\n" + kPop +
                  "$$PowerNeededX~<$$Rage$$@@0@@>~$$\n"
                  "$$TargetAllAllies$$\n"
                  "\n"
                  "$$AtCurrentSkillLevel$$ (1)\n" +
                  effect + "\n$$AtNextSkillLevel$$ (2)\n" +
                  skill("WarCry")->statusEffect->getDescription(skill("WarCry")->statusEffectPerLevel, 2, 5, duelist) +
                  // Level 2 needs 4 + 1 x 0 Levels: already there, still shown.
                  "$$CostForNextPoint$$: " + kRed + "$$XMoreStatRequired~<0@@$$Level$$@@>~$$" + kPop);
}

// Required states are not listed in the order of the entry: Hit before Block comes out as Block,
// Hit. Of several distractions in the "one of" group only the weakest is kept, and it goes last,
// behind "at least". When a single state remains, as for Ambush, the heading is the plain
// "Requires".
TEST_F(SkillTextTest, RequiredStates)
{
    loadTexts();
    const std::string feint = describe("Feint");
    EXPECT_NE(feint.find("$$AttackTime$$: 1.25\n"
                         "$$RequiresOne$$: $$Parry$$, $$Dodge$$,\n  $$or$$ $$AtLeast$$ $$EnemyDecentDistraction$$\n"
                         "$$RequiresAll$$: $$Block$$ $$Hit$$\n"),
              std::string::npos)
        << feint;
    // The major distraction is implied by the minor one.
    EXPECT_NE(describe("Ambush").find("\n$$Requires$$: $$AtLeast$$ $$EnemyMinorDistraction$$\n"), std::string::npos);
}

TEST_F(SkillTextTest, PowerLinesFollowHowThePowerGrows)
{
    loadTexts();
    // Lunge's power grows: shown in each level block, not in the header.
    const std::string lunge = describe("Lunge", 1);
    EXPECT_NE(lunge.find("$$AtCurrentSkillLevel$$ (1)\n$$PowerNeededX~<$$Rage$$@@10@@>~$$"), std::string::npos);
    EXPECT_NE(lunge.find("$$AtNextSkillLevel$$ (2)\n$$PowerNeededX~<$$Rage$$@@12@@>~$$"), std::string::npos);
    // Searches backwards from the start of the level block, so finding nothing means the header
    // holds no power line.
    EXPECT_EQ(lunge.rfind("$$PowerNeededX", lunge.find("$$AtCurrentSkillLevel$$")), std::string::npos);
    // A passive skill whose power grows shows it nowhere.
    String text;
    // Built by hand, without an entry. Its power at level 2 would be 5 + 1 = 6, yet the level
    // effects leave the text empty.
    SkillDefinition passive;
    passive.passive = true;
    passive.power = 5;
    SkillDefinition step;
    step.power = 1;
    passive.perLevel = &step;
    passive.appendLevelEffects(2, stats, duelist, text);
    EXPECT_EQ(text, "");
}

// Power, target, effects and even the red line for an unlearnt skill disappear. The title and the
// price remain.
TEST_F(SkillTextTest, WithoutDetailsOnlyThePriceFollows)
{
    loadTexts(false);
    EXPECT_EQ(describe("Ward", 0, true),
              "kept " + kFont + "$$Ward$$\n\n$$CostForNextPoint$$: " + kGreen + "\n  $$SkillPoints$$: 1" + kPop);
}

// Raising and lowering are priced from the same slot of 3 points. Loading the entries is still
// needed for the hand-made skill, since the 7.5 copper a point comes from the GameSystem entry.
// Each line gets its own colour: too few points turn only the points red, and the money stays
// green.
TEST_F(SkillTextTest, PricesOfRaisingAndLowering)
{
    loadTexts();
    SkillDefinition cut;
    cut.baseCost = 2;
    cut.costIncreasePerLevel = 1;
    stats.set(kCharacterStatSkill1, 3);
    stats.set(kCharacterStatSkillPointsLeft, 4);
    stats.set(kCharacterStatMoney, 89);
    String next;
    cut.appendNextPointCostText(stats, kCharacterStatSkill1, false, next);
    // 5 points (more than the 4 left), 37.5 copper.
    EXPECT_EQ(next, "$$CostForNextPoint$$: " + kRed + "\n  $$SkillPoints$$: 5" + kPop + kGreen +
                        "\n  $$Money$$: " + formatMoneyShort(37) + kPop);
    // Lowering from 3 gives back what the third level cost, 2 + 2 x 1 = 4 points. The regained
    // points are not a price, so their line has no colour.
    String lower;
    cut.appendDecreaseCostText(stats, kCharacterStatSkill1, lower);
    // 4 points back for 3 x floor(4 x 7.5) = 90 copper, more than the 89 at hand.
    EXPECT_EQ(lower, "$$CostToDecrease$$:" + kRed + "\n  $$Money$$: " + formatMoneyShort(90) + kPop +
                         "\n  $$SkillPointsRegained$$: 4");
}
