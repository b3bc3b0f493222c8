// The stats of each sample class at levels 1, 5 and 10, worked out by hand from
// classes.gdb, skills.gdb and the GameSystem entry: a creature with the class's
// starting attributes, its stats computed with full health, then levelled up.
//
// Warden (Str 14 Dex 10 Vit 14 Int 6 Spi 8; per level 2 1 2 0 1), at level L:
//   MaxHealth  floor(Vit x 6) + 4 L          MaxPower 100 (fixed), Power 0 (PowerStart)
//   Defense    floor(Dex x 1.5)              Block .. Dodge ceil(Defense x 0.05)
//   Attack     floor(Dex x 2)                resistances floor(Spi x 0.5), Physical 0
//   damage     1 .. 4 x (1 + Str x 0.02), truncated
// Hexer (Str 6 Dex 9 Vit 9 Int 15 Spi 13; per level 0 1 1 2 2):
//   MaxHealth  floor(Vit x 4) + 2 L          MaxPower Int x 4 + Spi x 2, filled (PowerStart -1,
//   Defense    Dex                            MaxPowerOnLevelUp)
//   Block ..   ceil(Defense x 0.03)          Attack floor(Dex x 1.5)
//   HealthRegen trunc(Spi x 0.04)            resistances Spi, Physical 0
//   CriticalHit (Int x 0.2 + 5) x (1 + KeenMind): Keen Mind is learnt at Int 20
//   (+0.1) and gains a level every 10 more (+0.05 each).
// Both playable classes move at their BaseSpeed, 160.
// The plain monster class has no attributes: everything 0 but damage 1 .. 4 and
// CriticalHit 5; monsters take their speed from their archetype. XpNeeded: 120 at 1, 120 x 1.6 x 1.45 x 1.35 x 1.3 =
// 488.6 -> 489 at 5, x 1.3 x 1.3 x 1.22 x 1.22 x 1.22 -> 1500 at 10.
#include "tests/game/actors/CreatureFixture.h"

namespace {

struct Golden {
    const char* classEntry;
    int level;
    int attributes[5];
    int maxHealth;
    int maxPower;
    int power;
    int defense;
    int avoidance;
    int attack;
    int xpNeeded;
    int minDamage;
    int maxDamage;
    int healthRegen;
    int resistance;
    float criticalHit;
    int movement;
};

// clang-format off
const Golden kGoldens[] = {
    {"ClassWarden",         1, {14, 10, 14, 6,  8},  88, 100,   0, 15, 1, 20,  120, 1, 5, 0,  4,  5.6f, 160},
    {"ClassWarden",         5, {22, 14, 22, 6, 12}, 152, 100,   0, 21, 2, 28,  489, 1, 5, 0,  6,  5.6f, 160},
    {"ClassWarden",        10, {32, 19, 32, 6, 17}, 232, 100,   0, 28, 2, 38, 1500, 1, 6, 0,  8,  5.6f, 160},
    {"ClassHexer",          1, { 6,  9,  9, 15, 13},  38,  86,  86,  9, 1, 13,  120, 1, 4, 0, 13,  8.0f, 160},
    {"ClassHexer",          5, { 6, 13, 13, 23, 21},  62, 134, 134, 13, 1, 19,  489, 1, 4, 0, 21, 10.56f, 160},
    {"ClassHexer",         10, { 6, 18, 18, 33, 31},  92, 194, 194, 18, 1, 27, 1500, 1, 4, 1, 31, 13.34f, 160},
    {"ClassMonsterGeneric", 1, { 0,  0,  0,  0,  0},   0,   0,   0,  0, 0,  0,  120, 1, 4, 0,  0,  5.0f, 0},
    {"ClassMonsterGeneric", 5, { 0,  0,  0,  0,  0},   0,   0,   0,  0, 0,  0,  489, 1, 4, 0,  0,  5.0f, 0},
    {"ClassMonsterGeneric",10, { 0,  0,  0,  0,  0},   0,   0,   0,  0, 0,  0, 1500, 1, 4, 0,  0,  5.0f, 0},
};
// clang-format on

class CreatureClassGoldenTest : public CreatureTest {};

} // namespace

TEST_F(CreatureClassGoldenTest, EachSampleClassAtLevelsOneFiveAndTen)
{
    for (const Golden& g : kGoldens) {
        SCOPED_TRACE(testing::Message() << g.classEntry << " level " << g.level);
        ReportCapture capture;
        Sentient* s = makeCreature(g.classEntry, g.level);
        EXPECT_TRUE(capture.errors().empty()) << (capture.errors().empty() ? String() : capture.errors().front());
        EXPECT_EQ(stat(s, kCharacterStatLevel), g.level);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(stat(s, static_cast<CharacterStat>(kCharacterStatStrength + i)), g.attributes[i]) << i;
            EXPECT_EQ(stat(s, static_cast<CharacterStat>(kCharacterStatBaseStrength + i)), g.attributes[i]) << i;
        }
        EXPECT_EQ(stat(s, kCharacterStatMaxHealth), g.maxHealth);
        EXPECT_EQ(s->getMaxHealth(), g.maxHealth);
        EXPECT_EQ(s->getHealth(), g.maxHealth);
        EXPECT_EQ(stat(s, kCharacterStatMaxPower), g.maxPower);
        EXPECT_EQ(stat(s, kCharacterStatPower), g.power);
        EXPECT_EQ(stat(s, kCharacterStatDefense), g.defense);
        for (CharacterStat a : {kCharacterStatBlock, kCharacterStatParry, kCharacterStatDeflection, kCharacterStatDodge,
                                kCharacterStatEvade})
            EXPECT_EQ(stat(s, a), g.avoidance) << a;
        EXPECT_EQ(stat(s, kCharacterStatAttack), g.attack);
        EXPECT_EQ(stat(s, kCharacterStatArmor), 0);
        EXPECT_EQ(stat(s, kCharacterStatXpNeeded), g.xpNeeded);
        EXPECT_EQ(stat(s, kCharacterStatMinDamage), g.minDamage);
        EXPECT_EQ(stat(s, kCharacterStatMaxDamage), g.maxDamage);
        EXPECT_EQ(stat(s, kCharacterStatHealthRegen), g.healthRegen);
        EXPECT_EQ(stat(s, kCharacterStatPowerRegen), 0);
        EXPECT_EQ(stat(s, kCharacterStatResistancePhysical), 0);
        for (int r = kCharacterStatResistanceFire; r <= kCharacterStatResistanceMagic; ++r)
            EXPECT_EQ(stat(s, static_cast<CharacterStat>(r)), g.resistance) << r;
        EXPECT_EQ(stat(s, kCharacterStatAttackSpeed), 1500);
        EXPECT_EQ(stat(s, kCharacterStatSize), 100);
        EXPECT_EQ(stat(s, kCharacterStatMovement), g.movement);
        EXPECT_NEAR(s->getModifier(kDynamicStatCriticalHit, nullptr, nullptr), g.criticalHit, 1e-4f);
        EXPECT_FLOAT_EQ(s->getScale(), 1.0f);
        delete s;
    }
}
