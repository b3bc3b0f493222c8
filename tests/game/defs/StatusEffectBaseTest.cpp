/*
 * Checks status effects from loading through to their end: values by level, matching, weakening,
 * damage over time, multipliers and worth in points. Most tests build effects from named fixture
 * entries, and some set the fields of a bare effect by hand. An effect is loaded for one level and
 * then changed on its own, while its entry is shared with other effects. Once ended, an effect
 * stops matching, shielding and multiplying.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CreatureDefsFixture.h"
#include "game/defs/StatusEffectBase.h"

namespace {

// Every effect derives from the base entry, which names the four enumerated keys
// so that they are never reported as unknown.

class StatusEffectTest : public CreatureDefsTest {
protected:
    // The base fixture is set up first; the entries that the tests name come from the "effects"
    // fixture.
    void SetUp() override
    {
        CreatureDefsTest::SetUp();
        defineFixture("effects");
    }
    // Gives a new effect on each call, owned by the caller, so two effects of the same entry can
    // be changed and compared independently.
    static std::unique_ptr<StatusEffectBase> effect(const char* name, int level = 1)
    {
        auto e = std::make_unique<StatusEffectBase>();
        e->loadWithLevel(entry(name), level);
        return e;
    }
};

} // namespace

TEST_F(StatusEffectTest, PerLevelValuesAndPercentageKeys)
{
    EXPECT_EQ(capture.count(), 0u);
    auto one = effect("Burn", 1);
    EXPECT_EQ(one->name, "$$Burn$$");
    EXPECT_EQ(one->perLevelEntry, entry("BurnPerLevel"));
    EXPECT_FLOAT_EQ(one->totalTime, 10.0f);
    EXPECT_FLOAT_EQ(one->healthChange, -5.0f);
    EXPECT_EQ(one->strength, 10);
    EXPECT_EQ(one->damageType, kDamageTypeFire);
    EXPECT_FLOAT_EQ(one->healthChangePercent, 0.25f);
    EXPECT_FLOAT_EQ(one->powerChangePercent, 0.1f);
    EXPECT_FLOAT_EQ(one->lifeSteal, 0.1f);
    // Stat multipliers are whole thousandths, so 500 stands for 0.5.
    EXPECT_EQ(one->statMult.get(kCharacterStatMaxHealth), 500);
    EXPECT_EQ(one->statChange.get(kCharacterStatStrength), 3);
    EXPECT_EQ(one->statChange.getCount(), StatusEffectBase::kStatCount);
    EXPECT_EQ(one->dynamicStatMult.count(), kDynamicStatCount);

    // Level 3 adds two steps of the PerLevel entry to the per-level keys only.
    auto three = effect("Burn", 3);
    EXPECT_EQ(three->level, 3);
    EXPECT_FLOAT_EQ(three->totalTime, 14.0f);
    EXPECT_FLOAT_EQ(three->healthChange, -7.0f);
    EXPECT_EQ(three->strength, 16);
    EXPECT_EQ(three->remainingStrength, 16);
    EXPECT_FLOAT_EQ(three->tickTime, 2.0f);
    EXPECT_EQ(three->getInt("Strength"), 16);
    EXPECT_FLOAT_EQ(three->getFloat("TotalTime"), 14.0f);
    EXPECT_EQ(three->getInt("Absent"), 0);
    // Without a PerLevel entry the level changes nothing.
    auto plain = effect("Scorch", 3);
    EXPECT_EQ(plain->perLevelEntry, nullptr);
    EXPECT_FLOAT_EQ(plain->totalTime, 0.0f);

    // Loading the same entry at another level reads it again.
    three->loadWithLevel(entry("Burn"), 1);
    EXPECT_FLOAT_EQ(three->totalTime, 10.0f);
    auto perLevel = effect("BurnPerLevel");
    // Here the steps come from another effect, loaded from the PerLevel entry: 10 + (3 - 1) x 2 =
    // 14. Level 1 or a null step leaves the effect's own time.
    EXPECT_FLOAT_EQ(one->getTotalTime(perLevel.get(), 3), 14.0f);
    EXPECT_FLOAT_EQ(one->getTotalTime(perLevel.get(), 1), 10.0f);
    EXPECT_FLOAT_EQ(one->getTotalTime(nullptr, 3), 10.0f);
}

// While the aura is off, its distance and effect stay at 0 and null. With the aura on, the effect
// is held as its entry, not as a loaded effect.
TEST_F(StatusEffectTest, AuraAndSuccessKeysNeedTheirSwitches)
{
    auto burn = effect("Burn");
    EXPECT_FALSE(burn->aura);
    EXPECT_FLOAT_EQ(burn->auraDistance, 0.0f);
    EXPECT_EQ(burn->auraStatusEffect, nullptr);
    EXPECT_EQ(burn->successEndEffect, nullptr);
    auto kindle = effect("Kindle");
    EXPECT_TRUE(kindle->aura);
    EXPECT_FLOAT_EQ(kindle->auraDistance, 8.0f);
    EXPECT_EQ(kindle->auraStatusEffect, entry("Burn"));
    EXPECT_TRUE(kindle->checkSuccess);
    EXPECT_EQ(kindle->successEndEffect, nullptr);
    EXPECT_EQ(capture.count(), 0u);

    // An entry read over an aura keeps none of it.
    kindle->loadWithLevel(entry("Scorch"), 1);
    EXPECT_FLOAT_EQ(kindle->auraDistance, 0.0f);
    EXPECT_EQ(kindle->auraStatusEffect, nullptr);
}

TEST_F(StatusEffectTest, UnknownNamesAreReportedAndTakeTheDefaults)
{
    auto odd = effect("Oddity");
    // The states are a bit mask; the unknown name adds no bit and does not disturb the one for
    // Parry.
    EXPECT_EQ(odd->entityStates, 1u << kEntityStateParry);
    EXPECT_EQ(odd->damageType, kDamageTypePhysical);
    EXPECT_EQ(odd->effectType, kStatusEffectTypeNormal);
    // The whole list is compared, so the order in which the names are read matters as well as the
    // number of reports.
    EXPECT_EQ(capture.errors(),
              (std::vector<String>{"Unknown DamageType name Acid\n", "Unknown StatusEffectType name \n",
                                   "Unknown StatusType name \n", "Unknown SimpleEvent name \n",
                                   "Unknown EntityState name Sideways\n"}));
}

// Matching is not symmetric, since the effect being asked applies its own rule. Burn accepts
// others of its group, Scorch among them, while Scorch accepts only effects read from its own
// entry. An ended effect on either side, a null or a different group name prevents a match.
TEST_F(StatusEffectTest, OnlyOneExactMatchesItsOwnEntryOnly)
{
    auto burn = effect("Burn");
    auto otherBurn = effect("Burn", 2);
    auto scorch = effect("Scorch");
    auto otherScorch = effect("Scorch");
    auto kindle = effect("Kindle");
    EXPECT_TRUE(burn->matchesGroup(kindle.get()));
    EXPECT_TRUE(burn->matchesGroup(scorch.get()));
    EXPECT_TRUE(burn->matchesGroup(otherBurn.get()));
    EXPECT_FALSE(scorch->matchesGroup(burn.get()));
    EXPECT_TRUE(scorch->matchesGroup(otherScorch.get()));
    EXPECT_FALSE(scorch->matchesGroup(nullptr));
    otherScorch->ended = true;
    EXPECT_FALSE(scorch->matchesGroup(otherScorch.get()));
    EXPECT_FALSE(otherScorch->matchesGroup(scorch.get()));
    kindle->groupName = "fire";
    EXPECT_FALSE(burn->matchesGroup(kindle.get()));
}

TEST_F(StatusEffectTest, StrengthScalesDurationAndWeakens)
{
    StatusEffectBase e;
    e.strengthEffectEasy = 1.5f;
    e.strengthEffectHard = 0.5f;
    // Equal levels give 1. Above the holder's level, each level adds 1.5 - 1 = 0.5, so two levels
    // give 2.
    EXPECT_FLOAT_EQ(e.getStrengthEffect(5.0f, 5), 1.0f);
    EXPECT_FLOAT_EQ(e.getStrengthEffect(7.0f, 5), 2.0f);
    // Below the holder's level: (1 - (1 - 1.5) x 0.5) x 0.5^(5 - 4).
    EXPECT_FLOAT_EQ(e.getStrengthEffect(3.5f, 5), 0.625f);
    // At exactly 3 the first factor is the full 1.5 and the power is 5 - 3 = 2, which gives 0.375.
    EXPECT_FLOAT_EQ(e.getStrengthEffect(3.0f, 5), 1.5f * 0.25f);

    auto burn = effect("Burn");
    EXPECT_FLOAT_EQ(burn->scaleByStrength(8.0f), 8.0f);
    // The result is the strength actually removed. Durations then scale with what is left: 10 x 6
    // / 10 = 6.
    EXPECT_EQ(burn->weaken(4), 4);
    EXPECT_EQ(burn->remainingStrength, 6);
    EXPECT_FLOAT_EQ(burn->scaleByStrength(10.0f), 6.0f);
    // Weakening is measured from full strength: 3 leaves more than is left.
    EXPECT_EQ(burn->weaken(3), 0);
    EXPECT_EQ(burn->remainingStrength, 6);
    EXPECT_FALSE(burn->ended);
    // Only the remaining 6 can be removed, however large the request; reaching 0 ends the effect.
    EXPECT_EQ(burn->weaken(15), 6);
    EXPECT_EQ(burn->remainingStrength, 0);
    EXPECT_TRUE(burn->ended);
    // The lowest integer has no positive counterpart, so a negative amount has to be handled
    // without negating it.
    EXPECT_EQ(burn->weaken(INT32_MIN), 0);

    // Strength was not set here, and the result is a plain 0 even though some strength remains.
    StatusEffectBase weak;
    weak.remainingStrength = 1;
    EXPECT_FLOAT_EQ(weak.scaleByStrength(5.0f), 0.0f);
}

// The level follows the damage that is left, rounded up. After the first step -5 / -2.33 is 2.14,
// so the level stays 3; after the second -2 / -1.67 is 1.2, which gives 2. Taking away more than
// is left ends the effect.
TEST_F(StatusEffectTest, DamageOverTimeShrinksWithItsLevel)
{
    auto burn = effect("Burn", 3);
    ASSERT_FLOAT_EQ(burn->healthChange, -7.0f);
    burn->reduceHealthChange(2.0f);
    EXPECT_FLOAT_EQ(burn->healthChange, -5.0f);
    EXPECT_EQ(burn->level, 3); // ceil(-5 / (-7 / 3))
    // The unit is taken afresh each time: ceil(-2 / (-5 / 3)).
    burn->reduceHealthChange(3.0f);
    EXPECT_EQ(burn->level, 2);
    EXPECT_FALSE(burn->ended);
    burn->reduceHealthChange(5.0f);
    EXPECT_TRUE(burn->ended);
    // Healing is left alone.
    StatusEffectBase heal;
    heal.healthChange = 4.0f;
    heal.level = 2;
    heal.reduceHealthChange(10.0f);
    EXPECT_FLOAT_EQ(heal.healthChange, 4.0f);
    EXPECT_FALSE(heal.ended);
}

TEST_F(StatusEffectTest, ShieldsStatesAndMultipliers)
{
    auto scorch = effect("Scorch");
    EXPECT_FALSE(scorch->allowsDamage());
    EXPECT_TRUE(scorch->isDistraction());
    scorch->ended = true;
    EXPECT_TRUE(scorch->allowsDamage());
    EXPECT_TRUE(effect("Burn")->allowsDamage());
    EXPECT_FALSE(effect("Burn")->isDistraction());

    StatusEffectBase e;
    // 250 thousandths of MaxDamage add to the physical multiplier, 0.25 + 0.5 = 0.75, but not to
    // the cold one. A damage type out of range gives 0.
    e.statMult.set(kCharacterStatMaxDamage, 250);
    e.damageMult[kDamageTypePhysical] = 0.5f;
    e.damageMult[kDamageTypeCold] = 0.2f;
    e.dynamicStatMult[kDynamicStatMagicCrushingBlow] = 0.1f;
    e.dynamicStatChange[kDynamicStatAttack] = 3.0f;
    EXPECT_FLOAT_EQ(e.getDamageMult(kDamageTypePhysical), 0.75f);
    EXPECT_FLOAT_EQ(e.getDamageMult(kDamageTypeCold), 0.2f);
    EXPECT_FLOAT_EQ(e.getDamageMult(kDamageTypeCount), 0.0f);
    EXPECT_FLOAT_EQ(e.getDamageMult(-1), 0.0f);
    // The magic variant alone is enough to count as boosting crushing blows.
    EXPECT_TRUE(e.boostsCrushingBlow());
    EXPECT_FALSE(e.boostsCritical());
    EXPECT_FALSE(e.boostsDeepWounds());
    // Of these four calls only the first adds its 3 to the 1. The flag set to true selects no
    // change here, and an index out of range is ignored instead of read.
    float sum = 1.0f;
    e.addDynamicStatChange(false, kDynamicStatAttack, sum);
    e.addDynamicStatChange(true, kDynamicStatAttack, sum);
    e.addDynamicStatChange(false, kDynamicStatCount, sum);
    e.addDynamicStatChange(false, -3, sum);
    EXPECT_FLOAT_EQ(sum, 4.0f);
    EXPECT_FLOAT_EQ(e.getDynamicStatMult(kDynamicStatMagicCrushingBlow), 0.1f);
    EXPECT_FLOAT_EQ(e.getDefendingDynamicStatMult(99), 0.0f);
    e.ended = true;
    EXPECT_FLOAT_EQ(e.getDamageMult(kDamageTypeCold), 0.0f);
    EXPECT_FLOAT_EQ(e.getDynamicStatMult(kDynamicStatMagicCrushingBlow), 0.0f);
    e.addDefendingDynamicStatChange(false, kDynamicStatAttack, sum);
    EXPECT_FLOAT_EQ(sum, 4.0f);
}

TEST_F(StatusEffectTest, PointsValue)
{
    auto burn = effect("Burn");
    // 5 ticks of -5 health at 2 a point, plus 10 / 60 minutes of 3 strength at 10 a point.
    EXPECT_FLOAT_EQ(burn->getPointsValue(), -5.0f * 2.0f * 5.0f + 10.0f / 60.0f * 30.0f);
    StatusEffectBase e;
    e.totalTime = 120.0f;
    e.statChange.set(kCharacterStatResistanceCold, 4);
    e.statChange.set(kCharacterStatMagicChance, 2);
    e.statChange.set(kCharacterStatArmor, 100);
    // Over 2 minutes, 4 cold resistance count 12 a minute and 2 magic chance count 10, together
    // 44. The 100 armor adds nothing.
    EXPECT_FLOAT_EQ(e.getPointsValue(), 2.0f * 12.0f + 2.0f * 10.0f);
}

// Effects of one entry share what was read of it: a change to one effect stays
// its own, each level keeps its values, and a changed entry is read afresh.
TEST_F(StatusEffectTest, EffectsOfOneEntryReadAlikeUntilTheEntryChanges)
{
    // Changes the effect through its methods and by writing its fields directly; neither may reach
    // what the next effect of this entry and level receives.
    auto first = effect("Burn", 3);
    first->weaken(4);
    first->reduceHealthChange(2.0f);
    first->statChange.set(kCharacterStatStrength, 40);
    first->dynamicStatMult[0] = 9.0f;

    auto second = effect("Burn", 3);
    EXPECT_EQ(second->remainingStrength, 16);
    EXPECT_FLOAT_EQ(second->healthChange, -7.0f);
    EXPECT_EQ(second->statChange.get(kCharacterStatStrength), 3);
    EXPECT_FLOAT_EQ(second->dynamicStatMult[0], 0.0f);
    EXPECT_EQ(effect("Burn", 1)->strength, 10);
    EXPECT_EQ(effect("Burn", 2)->strength, 13);

    // An effect read again at another level takes that level's values.
    second->loadWithLevel(entry("Burn"), 1);
    EXPECT_EQ(second->strength, 10);
    EXPECT_FLOAT_EQ(second->totalTime, 10.0f);

    EXPECT_FLOAT_EQ(second->alpha, 1.0f);
    // Adding a key to the entry must make values read earlier for level 3 invalid. If they were
    // used again, the alpha would still be 1. The strength of 16 shows that the fresh reading
    // applies the level steps again.
    entry("Burn")->addKeyValue("Alpha", "0.5");
    EXPECT_FLOAT_EQ(effect("Burn", 3)->alpha, 0.5f);
    EXPECT_EQ(effect("Burn", 3)->strength, 16);
}
