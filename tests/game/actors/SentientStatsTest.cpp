// A creature's numbers: which stats each phase computes, what equipment,
// skills and status effects add, damage, modifiers, power, experience and levels.
#include "engine/core/RandomSystem.h"
#include "game/defs/DamageList.h"
#include "tests/game/actors/CreatureFixture.h"

namespace {

class SentientStatsTest : public CreatureTest {
protected:
    // TestFixedPowerClass and TestNoPowerClass differ from ClassWarden only in MaxPower, and
    // TestSpeedyClass only in BaseSpeed. TestHobble holds its bearer and also adds 50 to Movement,
    // so a test can see which of the two wins.
    std::string extraDatabase() const override
    {
        return R"(
TestFixedPowerClass { Base ClassWarden MaxPower 5 }
TestNoPowerClass { Base ClassWarden MaxPower 0 }
TestPowerless { Base ClassMonsterGeneric }
TestAmulet { Type Item ItemType Neck }
TestBlade { Type Item ItemType HandPrimary MinDamageBase 2 MaxDamageBase 3 Speed 1.2 }
TestPlate { Type Item ItemType Chest ArmorBase 10 DefenseBase 4 }
TestLampPassive { Base SkillDefaults BasicSkill 1 Passive 1 StatChangeLightIntensity 150
                  StatChangeStrength 2 StatMultMaxHealth 0.5 StatChangeMinDamage 1 StatChangeMaxDamage 2 }
TestRagePassive { Base SkillDefaults BasicSkill 1 Passive 1 DamagePerExtraRage 0.5 Power 10
                  DynamicStatChangeExtraDamage 1 DynamicStatMultPowerGainMult 1 }
TestStrike { Base SkillDefaults BasicSkill 1 DynamicStatChangeExtraDamage 3 DamageMultPhysical 1 }
TestHobble { Base EffectBase Name "x" CantMove 1 StatChangeMovement 50 }
TestSpeedyClass { Base ClassWarden BaseSpeed 120 }
)";
    }
};

// An amulet of Strength 3 and MaxPower 7 (what magic modifiers give).
Item* strongAmulet()
{
    Item* item = CreatureTest::newItem("TestAmulet");
    // The values go straight into the item's stat changes, since TestAmulet has none of its own. A
    // creature wearing it shows them after its next updateStats.
    item->statChanges.set(kCharacterStatStrength, 3);
    item->statChanges.set(kCharacterStatMaxPower, 7);
    return item;
}

// A creature whose size, hooks and simple defence a test chooses.
class TestSized : public TestCreature {
public:
    float getBaseSize() const override { return size; }
    bool hasSimpleDefenseOnly() const override { return simpleDefense; }
    float size = 1.0f;
    bool simpleDefense = false;
};

} // namespace

TEST_F(SentientStatsTest, TheFactorRuleOfSummedMultipliers)
{
    struct Case {
        float s;
        float factor;
    };
    // A sum s of 0 or more gives 1 + s, and a negative one gives 1 / (1 - s). So -1 halves the
    // value instead of wiping it out, and no sum can turn a value negative.
    for (const Case c : {Case{0.0f, 1.0f}, Case{0.5f, 1.5f}, Case{-1.0f, 0.5f}, Case{-0.5f, 1.0f / 1.5f}})
        EXPECT_FLOAT_EQ(gGameDefinitions->getBonusMult(c.s, false), c.factor) << c.s;
    // A multiplier of -0.4 on Movement through a status effect: 120 / 1.4, rounded up.
    auto* s = makeCreature<TestCreature>("TestSpeedyClass");
    EXPECT_EQ(s->getStat(kCharacterStatMovement), 120);
    s->giveEffect("Rimebind");
    s->updateStats(false);
    EXPECT_EQ(s->getStat(kCharacterStatMovement), 86);
    delete s;
}

TEST_F(SentientStatsTest, WhichStatsEachPhaseRecomputes)
{
    Sentient fixed;
    fixed.setClass(classIndex("TestFixedPowerClass"), false);
    Sentient derived;
    derived.setClass(classIndex("ClassHexer"), false);
    for (int phase = 0; phase < kStatCalcPhaseCount; ++phase) {
        const auto p = static_cast<StatCalcPhase>(phase);
        for (int stat = 0; stat < 116; ++stat) {
            const auto s = static_cast<CharacterStat>(stat);
            // These stats are stored or counted rather than derived, such as the level,
            // experience, current power and unspent points. Recomputing them in a phase would
            // overwrite the creature's progress.
            const bool never = stat < 5 || (stat >= 10 && stat <= 69) || stat >= 114 || s == kCharacterStatPower ||
                               s == kCharacterStatLevel || s == kCharacterStatXp || s == kCharacterStatXpNeeded ||
                               s == kCharacterStatClass || s == kCharacterStatAttributePointsLeft ||
                               s == kCharacterStatSkillPointsLeft;
            const bool attribute = stat >= 5 && stat <= 9;
            // Phase 0 computes only the five attributes, 5 to 9, so that phase 1 can derive the
            // other stats from finished attributes. Later phases go over both groups.
            const bool expected = !never && (phase == 0 ? attribute : phase == 1 ? !attribute : true);
            EXPECT_EQ(derived.isStatRecomputed(s, p), expected) << stat << " in " << phase;
            // A class with a fixed MaxPower differs from the derived one in that single stat,
            // which no phase may touch.
            EXPECT_EQ(fixed.isStatRecomputed(s, p), expected && s != kCharacterStatMaxPower) << stat << " in " << phase;
        }
    }
}

TEST_F(SentientStatsTest, MaxPowerOfTheClassFixedZeroOrDerived)
{
    struct Case {
        const char* classEntry;
        int maxPower;
    };
    // The amulet adds 7 to MaxPower, which a fixed value of 1 or more ignores.
    for (const Case c : {Case{"TestFixedPowerClass", 5}, Case{"TestNoPowerClass", 7}, Case{"ClassHexer", 86 + 7}}) {
        SCOPED_TRACE(c.classEntry);
        Sentient* s = makeCreature(c.classEntry);
        ASSERT_EQ(s->placeItem(strongAmulet(), kInventoryGroupIndexEquipment), 0);
        s->updateStats(true);
        EXPECT_EQ(s->getStat(kCharacterStatMaxPower), c.maxPower);
        delete s;
    }
}

TEST_F(SentientStatsTest, LightSizeAndAttackSpeed)
{
    auto* s = makeCreature<TestSized>("ClassWarden");
    s->size = 1.5f;
    // The light stat stops at 100, so the 150 given here is cut, and getLight reports the cut
    // value too.
    s->setLightIntensity(150.0f);
    Color blue(0.0f, 0.0f, 1.0f);
    s->setLightColor(blue);
    s->updateStats(false);
    EXPECT_EQ(s->getStat(kCharacterStatLightIntensity), 100);
    Color light;
    float intensity = 0.0f;
    s->getLight(light, intensity);
    EXPECT_FLOAT_EQ(intensity, 100.0f);
    EXPECT_FLOAT_EQ(light.b, 1.0f);
    // The size stat holds hundredths: 1.5 becomes 150, and the scale is read back from it as 1.5.
    EXPECT_EQ(s->getStat(kCharacterStatSize), 150);
    EXPECT_FLOAT_EQ(s->getScale(), 1.5f);
    s->size = 1.0f;
    s->updateStats(false);
    EXPECT_EQ(s->getScale(), 1.0f);
    EXPECT_EQ(s->getStat(kCharacterStatAttackSpeed), 1500);
    ASSERT_EQ(s->placeItem(newItem("TestBlade"), kInventoryGroupIndexEquipment), 0);
    s->updateStats(false);
    // The attack speed stat holds thousandths, so the blade's Speed of 1.2 gives 1200 in place of
    // the bare-handed 1500.
    EXPECT_EQ(s->getStat(kCharacterStatAttackSpeed), 1200);
    delete s;
}

TEST_F(SentientStatsTest, TheFiveDefencesShareOneValue)
{
    auto* s = makeCreature<TestSized>("ClassWarden", 10);
    for (CharacterStat a :
         {kCharacterStatBlock, kCharacterStatParry, kCharacterStatDeflection, kCharacterStatDodge, kCharacterStatEvade})
        EXPECT_EQ(s->getStat(a), 2) << "ceil(28 x 0.05)";
    // The hook is read during updateStats, so the five values drop to 0 only after the next call.
    s->simpleDefense = true;
    s->updateStats(false);
    for (CharacterStat a :
         {kCharacterStatBlock, kCharacterStatParry, kCharacterStatDeflection, kCharacterStatDodge, kCharacterStatEvade})
        EXPECT_EQ(s->getStat(a), 0);
    delete s;
}

TEST_F(SentientStatsTest, EquipmentAddsItsStatsInTheirPhases)
{
    Sentient* s = makeCreature("ClassWarden", 10);
    ASSERT_EQ(s->placeItem(strongAmulet(), kInventoryGroupIndexEquipment), 0);
    Item* plate = newItem("TestPlate");
    // This bonus sits on the plate itself and is already part of getArmor, so the creature must
    // not add the 2 a second time.
    plate->statChanges.set(kCharacterStatArmor, 2);
    ASSERT_EQ(s->placeItem(plate, kInventoryGroupIndexEquipment), 0);
    s->updateStats(false);
    EXPECT_EQ(s->getStat(kCharacterStatStrength), 35) << "32 and the amulet's 3, in phase 0";
    // The amulet raises only the computed Strength. The base value stays as it was, which is what
    // lets the bonus vanish again when the amulet is gone.
    EXPECT_EQ(s->getStat(kCharacterStatBaseStrength), 32);
    EXPECT_EQ(s->getStat(kCharacterStatArmor), plate->getArmor()) << "the plate's armour with its own bonus";
    EXPECT_EQ(s->getStat(kCharacterStatDefense), 28 + plate->getDefense());
    EXPECT_EQ(s->getStat(kCharacterStatAttack), 38) << "Dexterity is not Strength";
    // sumStat takes a starting value and a phase and returns the start plus what the equipment
    // adds: 10 + 3 = 13 here. For Armor, phase 0 adds the plain stat change of 2, while phase 1
    // adds the plate's whole armour.
    EXPECT_EQ(s->getOwnInventory()->sumStat(kCharacterStatStrength, 10, 0), 13);
    EXPECT_EQ(s->getOwnInventory()->sumStat(kCharacterStatArmor, 0, 1), plate->getArmor());
    EXPECT_EQ(s->getOwnInventory()->sumStat(kCharacterStatArmor, 0, 0), 2);
    EXPECT_EQ(s->getOwnInventory()->sumStat(kCharacterStatArmor, 5, 3), 5) << "later phases add nothing";
    // Taken off, the stats go back.
    s->getOwnInventory()->deleteItem(kInventoryGroupIndexEquipment, kEquipedLocationNeck);
    // Nothing is subtracted for the missing amulet: the stats are computed afresh from the base
    // values and what is still worn.
    s->updateStats(false);
    EXPECT_EQ(s->getStat(kCharacterStatStrength), 32);
    delete s;
}

TEST_F(SentientStatsTest, PassiveSkillsAddStatsMultipliersAndDamage)
{
    Sentient* s = makeCreature("ClassWarden", 10);
    ASSERT_NE(s->addSkill("TestLampPassive"), nullptr);
    s->updateStats(true);
    // The base of 32 plus the skill's 2. The damage below uses this raised value.
    EXPECT_EQ(s->getStat(kCharacterStatStrength), 34);
    // 32 Vitality x 6 + 40, then x 1.5.
    EXPECT_EQ(s->getStat(kCharacterStatMaxHealth), 348);
    // The plain maximum would be 32 x 6 + 40 = 232. Current health has followed the maximum up to
    // 348.
    EXPECT_EQ(s->getHealth(), 348);
    EXPECT_EQ(s->getStat(kCharacterStatLightIntensity), 100);
    // Base 1..4 plus the skill's 1..2, times 1 + 34 x 0.02.
    EXPECT_EQ(s->getStat(kCharacterStatMinDamage), 3);
    EXPECT_EQ(s->getStat(kCharacterStatMaxDamage), 10);
    delete s;
}

TEST_F(SentientStatsTest, StatusEffectsAddTheirStatsAndHoldTheMover)
{
    auto* s = makeCreature<TestCreature>("TestSpeedyClass", 10);
    s->giveEffect("WardingPresence");
    s->updateStats(false);
    EXPECT_EQ(s->getStat(kCharacterStatArmor), 25);
    EXPECT_EQ(s->getStat(kCharacterStatResistanceFire), 8 + 10);
    EXPECT_EQ(s->getStat(kCharacterStatResistanceCold), 8);
    StatusEffectBase* hobble = s->giveEffect("TestHobble");
    s->updateStats(false);
    // Being held wins over the bonus: the effect's own 50 is not left over as movement.
    EXPECT_EQ(s->getStat(kCharacterStatMovement), 0);
    // Only the mark is set and the effect is not removed, so updateStats itself has to skip
    // effects that have ended.
    hobble->ended = true;
    s->updateStats(false);
    EXPECT_EQ(s->getStat(kCharacterStatMovement), 120) << "an ended effect gives nothing";
    // A set effect needs its set.
    s->giveEffect("MarchWardenPair");
    s->updateStats(false);
    // The creature does not have the set, so its Vitality stays at the level 10 value.
    EXPECT_EQ(s->getStat(kCharacterStatVitality), 32);
    EXPECT_TRUE(s->canUseSkills(true));
    s->giveEffect("Rimebind");
    // Rimebind brings the distracted status. It stops skills only when the argument is true, so
    // the same creature gets two different answers.
    EXPECT_TRUE(s->canUseSkills(false));
    EXPECT_FALSE(s->canUseSkills(true));
    EXPECT_TRUE(s->checkStatus(kStatusTypeDistracted));
    delete s;
}

TEST_F(SentientStatsTest, DamageOfABlowWithASkill)
{
    auto* s = makeCreature<TestCreature>("ClassWarden");
    Skill* strike = s->addSkill("TestStrike");
    ASSERT_NE(strike, nullptr);
    DamageList plain;
    // With no skill the base of 1 to 4 is multiplied by 1 + 14 x 0.02 = 1.28. That gives 1.28 and
    // 5.12, cut to 1 and 5.
    s->computeDamage(nullptr, plain);
    int lo = 0, hi = 0;
    plain.getRange(kDamageTypePhysical, lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 5);
    // The skill doubles physical damage once more (1 + 0.28 + 1), then adds 3.
    DamageList skilled;
    s->computeDamage(strike, skilled);
    skilled.getRange(kDamageTypePhysical, lo, hi);
    // The factor becomes 2.28, so 1 to 4 turns into 2.28 to 9.12. These are cut to 2 and 9 and the
    // 3 is added afterwards, so the flat bonus is not multiplied.
    EXPECT_EQ(lo, 2 + 3);
    EXPECT_EQ(hi, 9 + 3);
    // The physical damage multiplier of a status effect shrinks it.
    s->giveEffect("HexMark");
    DamageList marked;
    s->computeDamage(nullptr, marked);
    marked.getRange(kDamageTypePhysical, lo, hi);
    // The effect's -0.2 joins the sum of multipliers rather than scaling the result: 4 x 1.08 =
    // 4.32, cut to 4.
    EXPECT_EQ(hi, 4) << "4 x (1 + 0.28 - 0.2)";
    s->setEntityFlag(0x8, true);
    DamageList deadly;
    s->computeDamage(nullptr, deadly);
    deadly.getRange(kDamageTypePhysical, lo, hi);
    // HexMark still applies, so without the flag the low end would be 1 x 1.08, cut to 1. The flag
    // lifts it to 100001.
    EXPECT_EQ(lo, 100001);
    delete s;
}

TEST_F(SentientStatsTest, CombatModifiersRunTheirThreePhases)
{
    auto* s = makeCreature<TestCreature>("ClassHexer", 10);
    // The base values of the table.
    EXPECT_FLOAT_EQ(s->getModifierBase(kDynamicStatCrushingBlow), 2.0f);
    EXPECT_FLOAT_EQ(s->getModifierBase(kDynamicStatPowerGainMult), 1.0f);
    EXPECT_FLOAT_EQ(s->getModifierBase(kDynamicStatHateChange), 0.0f);
    // 31 and 33 are attributes of a level 10 hexer, so this base rises with levels: 0.5 + 1.55 +
    // 0.66 = 2.71.
    EXPECT_NEAR(s->getModifierBase(kDynamicStatPowerRegen), 0.5f + 31 * 0.05f + 33 * 0.02f, 1e-5f);
    EXPECT_NEAR(s->getModifierBase(kDynamicStatCriticalHeal), 33 * 0.2f + 5.0f, 1e-5f);
    // Keen Mind multiplies the critical chance of every skill and none.
    Skill* bolt = s->getSkill(0, 0);
    ASSERT_NE(bolt, nullptr);
    EXPECT_NEAR(s->getModifier(kDynamicStatCriticalHit, bolt, nullptr), 11.6f * 1.15f, 1e-4f);
    int whole = 10;
    // applyModifier works on the caller's value instead of the table's base: 10 x 1.15 = 11.5. The
    // whole-number form drops the fraction.
    s->applyModifier(kDynamicStatCriticalHit, nullptr, nullptr, whole);
    EXPECT_EQ(whole, 11) << "11.5 truncated";
    float defended = 3.0f;
    // The multiplier of Keen Mind belongs to the attacking side, so a value passed through the
    // defending side comes back unchanged.
    s->applyDefendingModifier(kDynamicStatCriticalHit, defended);
    EXPECT_FLOAT_EQ(defended, 3.0f);
    // Rage beyond the rage skill's cost adds to ExtraDamage.
    s->addSkill("TestRagePassive");
    s->getStats()->set(kCharacterStatPower, 30);
    // The skill costs 10 of the 30 power, and each of the 20 left over adds 0.5. With the skill's
    // flat 1 that makes 11.
    EXPECT_FLOAT_EQ(s->getModifier(kDynamicStatExtraDamage, nullptr, nullptr), 1.0f + 20 * 0.5f);
    // The base is 1 and the skill's multiplier is 1, so the factor rule 1 + s doubles it.
    EXPECT_FLOAT_EQ(s->getModifier(kDynamicStatPowerGainMult, nullptr, nullptr), 2.0f);
    delete s;
}

TEST_F(SentientStatsTest, PowerGainsAreCappedAndMultiplied)
{
    Sentient* s = makeCreature("ClassWarden");
    EXPECT_EQ(s->getStat(kCharacterStatPower), 0);
    s->gainPower(10.0f);
    EXPECT_EQ(s->getStat(kCharacterStatPower), 10);
    // Power is held between 0 and the maximum of 100, so neither a gain of 500 nor a loss of 500
    // carries over.
    s->addPower(500);
    EXPECT_EQ(s->getStat(kCharacterStatPower), 100);
    s->addPower(-500);
    EXPECT_EQ(s->getStat(kCharacterStatPower), 0);
    s->addSkill("TestRagePassive");
    s->gainPower(10.0f);
    EXPECT_EQ(s->getStat(kCharacterStatPower), 20) << "the gain multiplier of 2";
    // Hits give power by the class's keys, times the weapon's attack time.
    s->getStats()->set(kCharacterStatPower, 0);
    ASSERT_EQ(s->placeItem(newItem("TestBlade"), kInventoryGroupIndexEquipment), 0);
    s->onSuccessfulHit(10, nullptr, true, true, false, false, false);
    const int power = s->getStat(kCharacterStatPower);
    // The fraction of 19.2 can be rounded either way, so both whole numbers are accepted.
    EXPECT_TRUE(power == 19 || power == 20) << "(4 + 4) x 1.2 x 2 = 19.2: " << power;
    delete s;
}

TEST_F(SentientStatsTest, RisingPowerDecaysOnceItsWindowHasPassed)
{
    Sentient* s = new Sentient();
    EXPECT_EQ(s->getStat(kCharacterStatPowerRising), 1);
    // The creature now belongs to the running game, which steps it, so this test does not delete
    // it as those using makeCreature do.
    addCreature("ClassWarden", 0, 0, 1, s);
    EXPECT_EQ(s->getStat(kCharacterStatPowerRising), 0) << "its first step found no window open";
    s->getStats()->set(kCharacterStatPower, 50);
    // Out of combat the warden's resolve drains by 2 and decays by 1 a tick.
    s->regenerate();
    EXPECT_EQ(s->getStat(kCharacterStatPower), 47);
    // A kill gives 10 power, from 47 to 57, and opens the window during which the decay of 1 is
    // left out.
    s->onKill(nullptr);
    EXPECT_EQ(s->getStat(kCharacterStatPowerRising), 1);
    EXPECT_EQ(s->getStat(kCharacterStatPower), 57);
    s->regenerate();
    EXPECT_EQ(s->getStat(kCharacterStatPower), 55) << "rising: the drain only";
    // The 3 s window is 60 steps of 0.05 s. After 59 it is still open and two more take it past
    // the end, so the test does not depend on what happens at exactly 60.
    steps(59);
    EXPECT_EQ(s->getStat(kCharacterStatPowerRising), 1);
    steps(2);
    EXPECT_EQ(s->getStat(kCharacterStatPowerRising), 0) << "the 3 s window ran out";
    s->getStats()->set(kCharacterStatPower, 1);
    // Drain and decay together would take 3 from the 1 that is left.
    s->regenerate();
    EXPECT_EQ(s->getStat(kCharacterStatPower), 0) << "never below 0";
}

TEST_F(SentientStatsTest, ManaRefillsAndHealthRegenerates)
{
    Sentient* s = addCreature("ClassHexer", 0, 0, 10);
    s->getStats()->set(kCharacterStatPower, 0);
    s->setHealth(10);
    s->regenerate();
    // PowerRegen 0 + (0.5 + 31 x 0.05 + 33 x 0.02 = 2.71) rounds to 2 or 3, then the class's 1.
    const int power = s->getStat(kCharacterStatPower);
    EXPECT_TRUE(power == 3 || power == 4) << power;
    // A gain of 0.01 a tick is less than one point, so most ticks add nothing and now and then one
    // adds a whole point.
    EXPECT_TRUE(s->getHealth() == 10 || s->getHealth() == 11) << "HealthRegen 1 is 0.01 a tick";
    s->setHealth(0);
    const int before = s->getStat(kCharacterStatPower);
    s->regenerate();
    EXPECT_EQ(s->getStat(kCharacterStatPower), before) << "the dead regenerate nothing";
}

TEST_F(SentientStatsTest, ExperienceLevelsUpAndStopsAtTheLastLevel)
{
    Sentient* s = makeCreature("ClassWarden");
    // 120 for level 2, 192 for 3, 279 for 4: 600 at equal levels is 3 levels and 9.
    EXPECT_EQ(s->addXp(1, 0, 6.0f), 600);
    EXPECT_EQ(s->getStat(kCharacterStatLevel), 4);
    EXPECT_EQ(s->getStat(kCharacterStatXp), 600 - 120 - 192 - 279);
    EXPECT_EQ(s->getStat(kCharacterStatXpNeeded), 376);
    EXPECT_EQ(s->getHealth(), s->getMaxHealth());
    // A higher level gives more, a lower one less; secrets and discoveries scale.
    EXPECT_EQ(s->addXp(5, 0, 1.0f), 110);
    EXPECT_EQ(s->addXp(2, 0, 1.0f), 72) << "100 x 0.85 x 0.85, two levels down";
    EXPECT_EQ(s->addXp(4, 1, 1.0f), 35) << "a secret, 0.35 of it";
    EXPECT_EQ(s->addXp(4, 3, 1.0f), 20) << "a level discovered";
    delete s;
}

TEST_F(SentientStatsTest, TheLastLevelKeepsOnlyWhatFitsBelowTheNext)
{
    Sentient* s = makeCreature("ClassMonsterGeneric");
    while (s->getStat(kCharacterStatLevel) < 99)
        s->levelUp();
    const int needed = s->getStat(kCharacterStatXpNeeded);
    ASSERT_EQ(needed, 69786);
    // At 99: one level up to 100, then whole multiples of the level-100 need go.
    s->addXp(99, 2, (3.0f * needed + 50.0f) / 100.0f);
    EXPECT_EQ(s->getStat(kCharacterStatLevel), 100);
    EXPECT_EQ(s->getStat(kCharacterStatXp), 50);
    s->addXp(100, 2, 5.0f * needed / 100.0f);
    EXPECT_EQ(s->getStat(kCharacterStatLevel), 100);
    // Experience ends one point short of the need, so canLevelUp stays false at the last level. A
    // direct call to levelUp changes nothing either.
    EXPECT_EQ(s->getStat(kCharacterStatXp), needed - 1);
    EXPECT_FALSE(s->canLevelUp());
    s->levelUp();
    EXPECT_EQ(s->getStat(kCharacterStatLevel), 100);
    delete s;
}

TEST_F(SentientStatsTest, ExperienceThatPaysDebtCountsHalf)
{
    struct Case {
        int debt;
        int gain;
        int result;
        int debtLeft;
    };
    // Points that pay debt count half, rounded up, and the rest count in full. With a debt of 40
    // and a gain of 60, 40 points clear the debt and count as 20, and the other 20 are added to
    // make 40. With 7 and 3, half of 3 is 1.5 and becomes 2.
    for (const Case c :
         {Case{100, 60, 30, 40}, Case{40, 60, 40, 0}, Case{0, 60, 60, 0}, Case{61, 61, 31, 0}, Case{7, 3, 2, 4}}) {
        Sentient s;
        s.getStats()->set(kCharacterStatXpDebt, c.debt);
        EXPECT_EQ(s.payXpDebt(c.gain), c.result) << c.debt << " " << c.gain;
        EXPECT_EQ(s.getStat(kCharacterStatXpDebt), c.debtLeft);
    }
    Sentient* s = makeCreature("ClassWarden");
    // XpDebtPerDeath 0.1 of 120, at most XpNeeded.
    EXPECT_EQ(s->addXpDebt(), 12);
    for (int i = 0; i < 12; ++i)
        s->addXpDebt();
    EXPECT_EQ(s->getStat(kCharacterStatXpDebt), 120);
    EXPECT_EQ(s->addXpDebt(), 0);
    // Taking off more than is owed leaves 0 and not a negative debt.
    s->reduceXpDebt(150);
    EXPECT_EQ(s->getStat(kCharacterStatXpDebt), 0);
    delete s;
}

TEST_F(SentientStatsTest, LevelsRaiseAttributesUpToTheirMaximum)
{
    Sentient* s = makeCreature("ClassWarden");
    // The warden gains 2 in an attribute per level, so 249 would become 251 and is held at 250.
    // Vitality is far from the limit and goes from 14 to 16.
    s->getStats()->set(kCharacterStatBaseStrength, 249);
    s->levelUp();
    EXPECT_EQ(s->getStat(kCharacterStatBaseStrength), 250);
    EXPECT_EQ(s->getStat(kCharacterStatBaseVitality), 16);
    // The hexer's mana fills on a new level; the warden's resolve does not.
    Sentient* h = makeCreature("ClassHexer");
    h->getStats()->set(kCharacterStatPower, 3);
    h->levelUp();
    EXPECT_EQ(h->getStat(kCharacterStatPower), h->getStat(kCharacterStatMaxPower));
    delete h;
    delete s;
}

TEST_F(SentientStatsTest, MoneyStopsAtTheMaximum)
{
    Sentient s;
    s.addMoney(99999990);
    s.addMoney(50);
    EXPECT_EQ(s.getStat(kCharacterStatMoney), 99999999);
    // The sum would be larger than a 32-bit int can hold, so the limit has to be applied without
    // letting the addition wrap round to a negative amount.
    s.addMoney(INT32_MAX);
    EXPECT_EQ(s.getStat(kCharacterStatMoney), 99999999);
    s.addMoney(-200000000);
    EXPECT_EQ(s.getStat(kCharacterStatMoney), 0);
}

namespace {

// A database whose experience table would make every level free.
class FreeLevelsTest : public CreatureTest {
protected:
    // The entry replaces the experience base for the whole fixture, which is why this test has a
    // class of its own.
    std::string extraDatabase() const override
    {
        return "TestFreeLevels overrides GameSystem { BaseXpNeededEachLevel 0 }\n";
    }
};

} // namespace

TEST_F(FreeLevelsTest, ALevelCostsAtLeastOnePoint)
{
    // The table really gives 0 here, while the creature's stat below says 1. With a need of 0,
    // paying for a level would use up no points and levelling could go on without end.
    ASSERT_EQ(gGameDefinitions->getXpNeeded(5), 0);
    Sentient* s = makeCreature("ClassWarden");
    EXPECT_EQ(s->getStat(kCharacterStatXpNeeded), 1);
    // 100 x 0.5 = 50 points at one point a level buy 50 levels, from 1 to 51.
    s->addXp(1, 2, 0.5f);
    EXPECT_EQ(s->getStat(kCharacterStatLevel), 51);
    s->addXp(1, 2, 2e7f);
    EXPECT_EQ(s->getStat(kCharacterStatLevel), 100);
    // With a need of 1 only 0 fits below the next level, so nothing of the huge gain is kept.
    EXPECT_EQ(s->getStat(kCharacterStatXp), 0);
    delete s;
}
