/*
 * Loads small skill records from inline text and checks the SkillDefinition objects made from
 * them: values by level, keys that depend on other keys, enumeration names, range and facing, the
 * checks before use, and the damage handed to an execution. The usual path is loadSkills, which
 * puts the SkillRoot entry in front of the text, then a lookup by name, then calls with a level or
 * with test entities. The fixture's capture holds what loading reported. The order of records
 * matters, since PerLevel and Skill references to a record further down are dropped.
 */
#include <gtest/gtest.h>

#include "SkillDefsFixture.h"
#include "game/defs/DamageList.h"
#include "game/defs/SkillBase.h"

namespace {

// StrikePerLevel stands before Strike because a PerLevel name must already be known when it is
// read. Early breaks that rule on purpose by naming Late, which follows it.
const char* const kLevelled = R"(
StrikePerLevel
{
    Base          SkillRoot
    Power         3
    ReuseTime     0.5
    StatMultStrength 0.1
    StatChangeDefense 2
    DamageMultFire 0.2
    DynamicStatMultCriticalHit 0.05
    DynamicStatChangeDeepWounds 1
    Heal          4
}
Strike
{
    Base          SkillRoot
    PerLevel      StrikePerLevel
    Power         10
    ReuseTime     2
    StatMultStrength 0.25
    StatMultLives -0.0005
    StatChangeDefense 5
    DamageMultFire 0.5
    DynamicStatMultCriticalHit 0.1
    DynamicStatChangeDeepWounds 3
    Heal          20
    HealPercent   0.25
}
Flat
{
    Base          SkillRoot
    Power         10
    StatMultStrength 0.25
}
Early
{
    Base          SkillRoot
    PerLevel      Late
    Power         10
}
Late
{
    Base          SkillRoot
    Power         3
}
)";

} // namespace

TEST_F(SkillDefsTest, PerLevelValuesGrowFromTheSecondLevel)
{
    loadSkills(kLevelled);
    // Covers Early as well: its PerLevel name is dropped without a report.
    EXPECT_EQ(capture.count(), 0u);
    const SkillDefinition* strike = skill("Strike");
    ASSERT_EQ(strike->perLevel, skill("StrikePerLevel"));
    struct Case {
        int level;
        int power;
        float reuse;
        float strengthMult;
        int defense;
        float fire;
        float critical;
        float deepWounds;
    } cases[] = {
        // Level 0, a skill not learnt, reads the record's own values, but a
        // stat multiplier of 1.
        {0, 10, 2.0f, 1.0f, 5, 0.5f, 0.1f, 3.0f},
        {1, 10, 2.0f, 0.25f, 5, 0.5f, 0.1f, 3.0f},
        {3, 16, 3.0f, 0.45f, 9, 0.9f, 0.2f, 5.0f},
    };
    // The per-level record is added level - 1 times. At level 3 that is twice: power 10 + 2 * 3 =
    // 16, reuse time 2 + 2 * 0.5 = 3, Strength multiplier 0.25 + 2 * 0.1 = 0.45, Defense 5 + 2 * 2
    // = 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(strike->getPowerNeeded(c.level), c.power);
        EXPECT_FLOAT_EQ(strike->getReuseTime(c.level), c.reuse);
        EXPECT_FLOAT_EQ(strike->getStatMult(c.level, kCharacterStatStrength), c.strengthMult);
        EXPECT_EQ(strike->getStatChange(c.level, kCharacterStatDefense), c.defense);
        EXPECT_FLOAT_EQ(strike->getDamageMult(kDamageTypeFire, c.level), c.fire);
        EXPECT_FLOAT_EQ(strike->getDynamicStatMult(c.level, kDynamicStatCriticalHit), c.critical);
        EXPECT_FLOAT_EQ(strike->getDynamicStatChange(c.level, kDynamicStatDeepWounds), c.deepWounds);
    }
    // Thousandths, truncated toward zero.
    EXPECT_EQ(strike->statMult.get(kCharacterStatStrength), 250);
    // The record's -0.0005 is -0.5 thousandths, which truncates to 0; rounding down would have
    // given -1.
    EXPECT_EQ(strike->statMult.get(kCharacterStatLives), 0);
    // The list covers the full range of stats, although the record names just two of them.
    EXPECT_EQ(strike->statMult.getCount(), kSkillStatCount);

    // Without a per-level record every level reads the same.
    const SkillDefinition* flat = skill("Flat");
    for (int level : {0, 1, 3, 50})
        EXPECT_EQ(flat->getPowerNeeded(level), 10) << level;
    // The multiplier of 1 at level 0 needs no per-level record: a skill not learnt leaves the stat
    // unscaled.
    EXPECT_FLOAT_EQ(flat->getStatMult(0, kCharacterStatStrength), 1.0f);
    EXPECT_FLOAT_EQ(flat->getStatMult(3, kCharacterStatStrength), 0.25f);

    // A per-level entry later in flat order is not found.
    EXPECT_EQ(skill("Early")->perLevel, nullptr);
    // Had Late been joined, level 3 would read 10 + 2 * 3 = 16.
    EXPECT_EQ(skill("Early")->getPowerNeeded(3), 10);

    // Heal grows per level; the share of the target's health does not.
    TestEntity target;
    // An uneven number, to show the share being cut to a whole one: 0.25 * 101 = 25.25 gives 25.
    target.maxHealth = 101;
    // 20 + 2 * 4 = 28. Without a target the share of health is left out and the flat part remains.
    EXPECT_EQ(strike->getHeal(nullptr, 3), 28);
    EXPECT_EQ(strike->getHeal(&target, 3), 28 + 25);
}

TEST_F(SkillDefsTest, PerLevelSumsSaturateInsteadOfWrapping)
{
    loadSkills(R"(
Huge { Base SkillRoot Power 2000000000 }
Big { Base SkillRoot PerLevel Huge Power 2000000000 MinDamage -5 }
)");
    // 2000000000 + 2 * 2000000000 is far above what 32 bits hold, so the sum stops at the top. A
    // negative level turns the growth round, and the sum stops at the bottom instead.
    EXPECT_EQ(skill("Big")->getPowerNeeded(3), INT32_MAX);
    EXPECT_EQ(skill("Big")->getPowerNeeded(-3), INT32_MIN);
}

TEST_F(SkillDefsTest, DamageMultAllOverridesEveryType)
{
    // The values for single types are there to be ignored. If they counted, All would read 0.9 for
    // Fire and 2 for Cold at level 1, and the 5 of the per-level record would show in Cold at
    // level 2.
    loadSkills(R"(
AllPerLevel { Base SkillRoot DamageMultAll 0.1 DamageMultCold 5 }
All { Base SkillRoot PerLevel AllPerLevel DamageMultAll 0.5 DamageMultFire 0.9 DamageMultCold 2 }
Some { Base SkillRoot PerLevel AllPerLevel DamageMultCold 0.3 }
)");
    const SkillDefinition* all = skill("All");
    // Level 2 adds the per-level DamageMultAll once: 0.5 + 0.1 = 0.6.
    for (int t = 0; t < kDamageTypeCount; ++t) {
        EXPECT_FLOAT_EQ(all->getDamageMult(t, 1), 0.5f) << t;
        EXPECT_FLOAT_EQ(all->getDamageMult(t, 2), 0.6f) << t;
    }
    // The record's own DamageMultAll decides, not the per-level record's.
    const SkillDefinition* some = skill("Some");
    // Some has no DamageMultAll of its own, so the types are read one by one: Cold is 0.3 + 5 =
    // 5.3, and Fire, which neither record sets, is 0. The per-level record's DamageMultAll of 0.1
    // is not used.
    EXPECT_FLOAT_EQ(some->getDamageMult(kDamageTypeCold, 2), 5.3f);
    EXPECT_FLOAT_EQ(some->getDamageMult(kDamageTypeFire, 2), 0.0f);
    // One past the last type reads as 0 and not as whatever lies behind the table.
    EXPECT_FLOAT_EQ(some->getDamageMult(kDamageTypeCount, 2), 0.0f);
}

TEST_F(SkillDefsTest, KeysReadOnlyWhenTheirSwitchIsSet)
{
    // Plain sets the explosion and monster keys without a switch and must keep the defaults.
    // Explosion turns on the first group; a monster count, either MaxMonstersToSpawn as in Summon
    // or MonstersToSpawn as in Called, turns on the monster keys tested with it.
    loadSkills(R"(
Goblin { Type Actor }
Plain { Base SkillRoot ExplosionDamage 50 ExplosionRange 3 ExplosionDamageType Fire
        MonsterType Goblin MinMonsterRarity Rare }
Boom { Base SkillRoot Explosion 1 ExplosionDamage 50 ExplosionRange 3 ExplosionDamageType Fire }
Summon { Base SkillRoot MaxMonstersToSpawn 2 MonsterType Goblin MonsterArchetype Nobody }
Called { Base SkillRoot MonstersToSpawn 1 MinMonsterRarity Rare }
)");
    const SkillDefinition* plain = skill("Plain");
    EXPECT_EQ(plain->getExplosionDamage(1), 0);
    EXPECT_FLOAT_EQ(plain->getExplosionRange(1), 0.0f);
    EXPECT_EQ(plain->explosionDamageType, kDamageTypePhysical);
    EXPECT_EQ(plain->monsterType, nullptr);
    EXPECT_EQ(plain->minMonsterRarity, kMonsterRarityNormal);
    const SkillDefinition* boom = skill("Boom");
    EXPECT_EQ(boom->getExplosionDamage(1), 50);
    EXPECT_EQ(boom->explosionDamageType, kDamageTypeFire);
    EXPECT_EQ(skill("Summon")->monsterType, entry("Goblin"));
    // A name that matches no entry leaves the pointer null.
    EXPECT_EQ(skill("Summon")->monsterArchetype, nullptr);
    EXPECT_EQ(skill("Summon")->minMonsterRarity, kMonsterRarityNormal);
    EXPECT_EQ(skill("Called")->minMonsterRarity, kMonsterRarityRare);
}

TEST_F(SkillDefsTest, EnumerationKeysAndTheirReports)
{
    // Without the base entry every enumeration key is missing: each reports the
    // empty name except the two requirement keys, which are looked for first.
    load(R"(
Bare { Type Skill }
Named { Type Skill RequiredEnemyStatus Distracted EnemyEvent Hit SkillType Heal StatReq Level
        UpgradeItemType Ring ProjDamageType Cold DamageType Poison WeaponType WeaponAxe
        ItemRequirement Shield }
)");
    // The seven come from Bare, one for each enumeration key that SkillRoot would have supplied.
    // Named gives a valid name for each key and adds none. This is why the test calls load and not
    // loadSkills.
    EXPECT_EQ(capture.errors().size(), 7u);
    for (const String& line : capture.errors())
        EXPECT_EQ(line.find("Unknown "), 0u) << line;
    // A key that is missing still leaves a usable value, the default of its table.
    const SkillDefinition* bare = skill("Bare");
    EXPECT_EQ(bare->statReq, kCharacterStatNone);
    EXPECT_EQ(bare->skillType, kSkillTypeDirectDamage);
    EXPECT_EQ(bare->upgradeItemType, kItemTypeOther);
    EXPECT_EQ(bare->weaponType, kItemRequirementNone);
    const SkillDefinition* named = skill("Named");
    EXPECT_EQ(named->requiredEnemyStatus, kStatusTypeDistracted);
    EXPECT_EQ(named->enemyEvent, kSimpleEventHit);
    EXPECT_EQ(named->skillType, kSkillTypeHeal);
    EXPECT_EQ(named->statReq, kCharacterStatLevel);
    EXPECT_EQ(named->upgradeItemType, kItemTypeRing);
    EXPECT_EQ(named->projDamageType, kDamageTypeCold);
    EXPECT_EQ(named->damageType, kDamageTypePoison);
    EXPECT_EQ(named->weaponType, kItemRequirementWeaponAxe);
    EXPECT_TRUE(named->hasItemRequirement(kItemRequirementShield));
}

TEST_F(SkillDefsTest, RequiredEntityStates)
{
    // A state key may be repeated, and each use sets one more bit: Riposte has two for the one-of
    // mask.
    loadSkills(R"(
StateBase { Base SkillRoot BaseOnly 1 RequiredEntityState-All Hit }
Riposte { Base StateBase RequiredEntityState-One Block RequiredEntityState-One Sideways
          RequiredEntityState-All Stealthed }
)");
    // The unknown name is reported and sets its table's default, Parry.
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_NE(capture.errors()[0].find("Sideways"), String::npos);
    const SkillDefinition* riposte = skill("Riposte");
    EXPECT_EQ(riposte->requiredEntityStateOne, (1u << kEntityStateBlock) | (1u << kEntityStateParry));
    // The base's values join the entry's own.
    EXPECT_EQ(riposte->requiredEntityStateAll, (1u << kEntityStateStealthed) | (1u << kEntityStateHit));
    const uint32_t all = (1u << kEntityStateStealthed) | (1u << kEntityStateHit);
    // One bit from the one-of mask is enough, while the all-of mask must be covered in full.
    // States beyond those asked for do no harm, as Dodge shows in the second row. The shifts in
    // the rows bind tighter than the |, so they need no parentheses.
    struct Case {
        uint32_t mask;
        bool meets;
    } cases[] = {
        {all | 1u << kEntityStateParry, true},
        {all | 1u << kEntityStateBlock | 1u << kEntityStateDodge, true},
        {all, false},                                             // none of the one-of states
        {1u << kEntityStateParry | 1u << kEntityStateHit, false}, // not all of the all-of states
        {0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(riposte->meetsEntityStateRequirements(c.mask), c.meets) << c.mask;
}

TEST_F(SkillDefsTest, RangeAndTheRelaxedRangeAtTheirBounds)
{
    loadSkills(R"(
Shot { Base SkillRoot MinRange 32 MaxRange 160 }
Anywhere { Base SkillRoot }
)");
    const SkillDefinition* shot = skill("Shot");
    TestEntity user(0, 0);
    user.radius = 4;
    // Both ends of the range belong to it: 32 and 160 pass, 31.9 and 160.5 fail. The narrower test
    // passes at 40 and 120, which equal 1.25 times the minimum and 0.75 times the maximum, and
    // fails at 32 and 120.5. A target can thus be in range without being well in range.
    struct Case {
        float distance; // radii subtracted
        bool inRange;
        bool wellInRange;
    } cases[] = {
        {31.9f, false, false}, {32, true, false},  {40, true, true},       {120, true, true},
        {120.5f, true, false}, {160, true, false}, {160.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Range is measured between the edges of the two entities, so both radii are added back.
        // For a distance of 32 the centres stand 32 + 4 + 6 = 42 apart.
        TestEntity target(0, c.distance + 4 + 6);
        target.radius = 6;
        EXPECT_EQ(shot->isTargetInRange(&user, &target), c.inRange);
        EXPECT_EQ(shot->isWellInRange(&user, &target), c.wellInRange);
    }
    TestEntity far(0, 100000);
    // Without MaxRange there is no upper limit for either test.
    EXPECT_TRUE(skill("Anywhere")->isTargetInRange(&user, &far));
    EXPECT_TRUE(skill("Anywhere")->isWellInRange(&user, &far));
    // A missing entity fails even for the skill without a limit; one call lacks the target, the
    // other the user.
    EXPECT_FALSE(skill("Anywhere")->isTargetInRange(&user, nullptr));
    EXPECT_FALSE(skill("Anywhere")->isWellInRange(nullptr, &far));
}

TEST_F(SkillDefsTest, TheConeInFrontOfTheUser)
{
    // The degrees are the full width of the cone, so 90 reaches 45 to either side: 40 is inside
    // and 50 is outside.
    loadSkills(R"(
Cleave { Base SkillRoot LineOfSightDegrees 90 }
Around { Base SkillRoot }
)");
    const SkillDefinition* cleave = skill("Cleave");
    struct Case {
        Direction facing;
        float degrees; // clockwise from +y
        bool inside;
    } cases[] = {
        {0, 40, true},
        {0, -40, true},
        {0, 50, false},
        {0, -50, false},
        {0, 180, false},
        // Facing 2 is +x, 90 degrees round.
        {2, 90 + 40, true},
        {2, 90 - 50, false},
    };
    // The target stands 100 away in each row and Cleave sets no range, so the angle alone decides.
    // The last row puts the target at 40 degrees, inside the cone for facing 0 but outside it for
    // facing 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.facing << " " << c.degrees);
        TestEntity user(0, 0, c.facing);
        TestEntity target = entityAt(100, c.degrees);
        EXPECT_EQ(cleave->isTargetInRange(&user, &target), c.inside);
    }
    TestEntity user(0, 0, 0);
    TestEntity behind = entityAt(100, 180);
    // Without LineOfSightDegrees even a target straight behind the user counts.
    EXPECT_TRUE(skill("Around")->isTargetInRange(&user, &behind));
}

TEST_F(SkillDefsTest, UseCheckRulesInOrder)
{
    // Bash covers the rules of a skill that needs an enemy, Rally those of one that needs just a
    // target because of CombatOnly. Rally's MaxRange of 10 is there to be passed over: its last
    // row succeeds with a target 500 away.
    loadSkills(R"(
Bash { Base SkillRoot Power 5 NeedsEnemy 1 MaxRange 50 RequiredEntityState-One Block }
Rally { Base SkillRoot CombatOnly 1 RequiredEntityState-All Hit MaxRange 10 }
)");
    const SkillDefinition* bash = skill("Bash");
    const SkillDefinition* rally = skill("Rally");
    const uint32_t block = 1u << kEntityStateBlock;
    const uint32_t hit = 1u << kEntityStateHit;
    TestEntity user(0, 0);
    TestEntity near(0, 20);
    TestEntity far(0, 500);
    // Stands exactly where near does, so range can't be the reason for its refusal.
    TestEntity immune(0, 20);
    Stats stats;
    stats.resize(kSkillStatCount);
    stats.set(kCharacterStatPower, 5);
    struct Case {
        const SkillDefinition* skill;
        int power;
        const TestEntity* target;
        bool attackable;
        uint32_t mask;
        SkillUseResult result;
    } cases[] = {
        {bash, 4, &near, true, block, kSkillUseNotEnoughPower},
        {bash, 4, nullptr, true, 0, kSkillUseNotEnoughPower}, // power is checked first
        {bash, 5, nullptr, true, block, kSkillUseNeedsEnemy},
        {bash, 5, &immune, false, block, kSkillUseNeedsEnemy},
        {bash, 5, &near, true, 0, kSkillUseMissingState},
        {bash, 5, &far, true, block, kSkillUseOutOfRange},
        {bash, 5, &near, true, block, kSkillUseOk},
        {rally, 0, nullptr, true, hit, kSkillUseNeedsTarget},
        {rally, 0, &near, true, 0, kSkillUseMissingState},
        // Without NeedsEnemy the range is not checked here.
        {rally, 0, &far, true, hit, kSkillUseOk},
    };
    // The rows have no names, so the trace gives the number of the row, counted from 0.
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        // Power is checked against the stats passed in, not against the user's own, which the test
        // leaves alone.
        stats.set(kCharacterStatPower, c.power);
        // Set on the user, because canAttack is asked of the attacker and TestEntity answers it
        // without looking at the target.
        user.attackable = c.attackable;
        EXPECT_EQ(c.skill->checkUse(&user, stats, c.target, c.mask, 1), c.result);
    }
}

TEST_F(SkillDefsTest, EnhancedSkillsAndEffects)
{
    // Of Focus's three skills just Firebolt stays: Nothing doesn't exist and Later stands further
    // down. Of its two effects Burn stays and Gone is unknown.
    loadSkills(R"(
Burn { Type StatusEffect }
Chill { Type StatusEffect }
Firebolt { Base SkillRoot }
Everything { Base SkillRoot }
Focus { Base SkillRoot Skill Firebolt Skill Nothing Skill Later EnhanceStatusEffect Burn EnhanceStatusEffect Gone }
Later { Base SkillRoot }
)");
    const SkillDefinition* focus = skill("Focus");
    // Unknown names and skills made later are dropped.
    ASSERT_EQ(focus->enhancedSkills.count(), 1);
    ASSERT_EQ(focus->enhancedStatusEffects.count(), 1);
    // Skills with nothing but a definition are enough here.
    struct TestSkill : SkillBase {};
    TestSkill firebolt, later;
    firebolt.setDefinition(skill("Firebolt"));
    later.setDefinition(skill("Later"));
    EXPECT_TRUE(focus->enhances(&firebolt, nullptr));
    EXPECT_FALSE(focus->enhances(&later, nullptr));
    // A match in either list is enough: Later is not among the enhanced skills, but Burn is among
    // the effects.
    EXPECT_TRUE(focus->enhances(&later, entry("Burn")));
    EXPECT_FALSE(focus->enhances(nullptr, entry("Chill")));
    // Once a list has entries, passing neither a skill nor an effect matches nothing.
    EXPECT_FALSE(focus->enhances(nullptr, nullptr));
    // With both lists empty a skill enhances everything, even nothing.
    EXPECT_TRUE(skill("Everything")->enhances(nullptr, nullptr));
}

TEST_F(SkillDefsTest, DamageAssembledForTheSkillsExecution)
{
    loadSkills(R"(
BoltPerLevel { Base SkillRoot ProjMinDamage 1 ProjMaxDamage 2 MinDamage 10 StatChangeMaxDamage 3 }
Bolt { Base SkillRoot PerLevel BoltPerLevel ProjMinDamage 4 ProjMaxDamage 6 ProjDamageType Lightning
       ProjRadiusMinDamage 1 ProjRadiusMaxDamage 2 StatChangeMinDamage 1 StatChangeMaxDamage 2 }
Hammer { Base SkillRoot MaxDamage 3 DamageType Fire ProjMaxDamage 9 ProjDamageType Cold }
Plain { Base SkillRoot ProjMaxDamage 0 }
)");
    // At level 2 the per-level record is added once. The projectile does 4 + 1 = 5 to 6 + 2 = 8.
    // The radius damage of 1 to 2 has no growth and takes the projectile's type, so both land in
    // the same Lightning range and add up.
    const SkillDefinition* bolt = skill("Bolt");
    DamageList damage;
    bolt->addProjectileDamage(2, damage);
    bolt->addRadiusDamage(2, damage);
    int min = 0, max = 0;
    damage.getRange(kDamageTypeLightning, min, max);
    EXPECT_EQ(min, 5 + 1);
    EXPECT_EQ(max, 8 + 2);
    DamageList direct;
    bolt->addDirectDamage(2, direct);
    direct.getRange(kDamageTypePhysical, min, max);
    // Bolt itself has no MinDamage; the 10 is one step of the per-level record on top of 0.
    EXPECT_EQ(min, 10);
    DamageList stat;
    // With 0 as the second argument not even an empty entry is added. With 1 the range is 1 to 2 +
    // 3 = 5, as only the maximum grows with the level.
    bolt->addStatDamage(2, 0, stat);
    EXPECT_EQ(stat.size(), 0);
    bolt->addStatDamage(2, 1, stat);
    stat.getRange(kDamageTypePhysical, min, max);
    EXPECT_EQ(min, 1);
    EXPECT_EQ(max, 5);
    // Starts at 1 to show that the call adds to the sum and does not overwrite it: Bolt has no
    // change for this stat, so the 1 stays.
    float sum = 1.0f;
    bolt->addDynamicStatChange(1, true, kDynamicStatCriticalHit, sum);
    EXPECT_FLOAT_EQ(sum, 1.0f);

    // Direct damage decides first: Hammer has both kinds and reports Fire. Bolt has no MaxDamage,
    // so its projectile's type is used, and Plain, which does no damage, falls back to Physical.
    EXPECT_EQ(bolt->getDamageType(), kDamageTypeLightning);
    EXPECT_EQ(skill("Hammer")->getDamageType(), kDamageTypeFire);
    EXPECT_EQ(skill("Plain")->getDamageType(), kDamageTypePhysical);
}
