/*
 * Pins down the fixed name arrays, the functions that look up a value by name or a name by value,
 * and the conversion between damage types and resistance stats. The order test joins each array
 * into one string and compares it with a literal list, using small helpers for the numbered runs.
 * The lookup tests wrap their calls in a ReportCapture, so that both the returned default and the
 * reported line are checked. Adding, removing or moving a value changes the numbers behind it,
 * which is why the lists are written out in full.
 */
#include <gtest/gtest.h>

#include <functional>

#include "game/enums/NameTables.h"
#include "tests/support/ReportCapture.h"

namespace {

// Reads names[0] to names[count - 1] with no check of its own, so count must not exceed the length
// of the array. An entry left empty shows up as an extra space in the result.
String joined(const String* names, int count)
{
    String out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += names[i];
    }
    return out;
}

// Builds " Skill1 Skill2 ... Skill60" with a space in front of each name. The result can follow
// "Spirit" directly, and the text after it has to bring its own leading space, as " Defense" does.
String skillRange()
{
    String out;
    for (int i = 1; i <= 60; ++i)
        out.appendFormat(" Skill%d", i);
    return out;
}

// Gives eight names with a leading space each, for example " StashBag1" to " StashBag8". The
// pieces joined around it need no trailing space, but the next one must start with a space, as "
// Loot" does.
String numbered(const char* prefix)
{
    String out;
    for (int i = 1; i <= 8; ++i)
        out.appendFormat(" %s%d", prefix, i);
    return out;
}

} // namespace

// Saves and messages store the numbers: every table keeps this exact order.
TEST(NameTables, ValueOrderIsFixed)
{
    struct Case {
        // Only used in the failure message, to tell which of the arrays differs.
        const char* table;
        const String* names;
        int count;
        // A String and not a plain literal, because the lists with numbered runs are put together
        // with + at run time.
        String expected;
    } cases[] = {
        {"CharacterStat", gCharacterStatNames, kCharacterStatCount,
         "BaseStrength BaseDexterity BaseVitality BaseIntelligence BaseSpirit Strength Dexterity Vitality "
         "Intelligence Spirit" +
             skillRange() +
             " Defense Block Parry Deflection Dodge Evade Attack AttackSpeed Armor ArmorPiercing Power MaxPower "
             "MaxHealth PowerRising Level Xp XpNeeded XpDebt MinDamage MaxDamage HealthRegen PowerRegen Class "
             "AttributePointsLeft SkillPointsLeft Movement Money ResistancePhysical ResistanceFire ResistanceCold "
             "ResistancePoison ResistanceLightning ResistanceMagic ExtraMoney ItemsChance MagicChance "
             "LightIntensity Size LastSkillRaised DisarmTrap SecretsFound SpecificSecrets Score Lives Num None"},
        {"InventoryGroupIndex", gInventoryGroupIndexNames, kInventoryGroupIndexCount,
         "Main Equipment Bag1 Bag2 Bag3 Bag4 Stash" + numbered("StashBag") + " Loot" + numbered("LootBag") +
             " House Bookshelf Backup"},
        {"EquipedLocation", gEquipedLocationNames, kEquipedLocationCount,
         "Head Neck Shoulders Back Chest Wrists Hands Waist Legs Feet Ring1 Ring2 Jewelry1 Jewelry2 HandPrimary "
         "HandSecondary Ranged None"},
        {"ItemType", gItemTypeNames, kItemTypeCount,
         "Head Neck Shoulders Back Chest Wrists Hands Waist Legs Feet Ring Jewelry HandPrimary HandSecondary "
         "HandEither HandBoth Ranged Bag Tome Guard Relic TreasureMap Food Drink Other"},
        {"ItemSlotType", gItemSlotTypeNames, kItemSlotTypeCount,
         "Head Neck Shoulders Back Chest Wrists Hands Waist Legs Feet Ring Jewelry HandPrimary HandSecondary "
         "Ranged Bag Guard Relic Tome General Key Powerup None"},
        {"StatusEffectType", gStatusEffectTypeNames, kStatusEffectTypeCount,
         "Normal Combine OnlyOne OnePerInflicter OnlyOneExact OnlyOneKeepOld Cancel"},
        {"StatusType", gStatusTypeNames, kStatusTypeCount, "Normal Distracted"},
        {"SimpleEvent", gSimpleEventNames, kSimpleEventCount,
         "None Move UseSkill SkillFinished PathFindingFailed PathFindingSuccess AttackSuccessful Hit "
         "DamageOverTime Attacked"},
        {"MonsterRarity", gMonsterRarityNames, kMonsterRarityCount,
         "Normal Common Uncommon Rare VeryRare Unique Legend Boss"},
        {"TimedAction", gTimedActionNames, kTimedActionCount,
         "None UsingSkill IdentifyingItem OpeningChest OpeningStash OpeningDeadBody CreatingGate Resurrecting"},
        {"ItemRequirement", gItemRequirementNames, kItemRequirementCount,
         "None Health Mana Faith ArmorCloth ArmorLeather ArmorMail ArmorPlate WeaponDagger WeaponAxe WeaponSword "
         "WeaponSwordTwoHanded WeaponMace WeaponStaff Shield Cape"},
        {"MagicRequirement", gMagicRequirementNames, kMagicRequirementCount, "None Weapon Armor Relic PowerRegenClass"},
        {"DamageType", gDamageTypeNames, kDamageTypeCount, "Physical Fire Cold Poison Lightning Magic"},
        {"ActorBehavior", gActorBehaviorNames, kActorBehaviorCount,
         "Sleep Idle Melee ReturnHome Ranged Approach Retreat Suicide Teleport Spawner RaiseDead DestroyCorpse "
         "EatCorpse FollowLeader AvoidLeader TeleportToLeader TeleportRaid UseSkill Pray LifestoneRegen Adventure "
         "Jump"},
        {"SkillType", gSkillTypeNames, kSkillTypeCount,
         "Dot DirectDamage Situational Finish Heal Buff Debuff Stealth Simple"},
        {"CharacterFunStat", gCharacterFunStatNames, kCharacterFunStatCount,
         "Kills Deaths KillsPerDeath GoldFound TimePlayedMilliSeconds TimePlayedDays MaxDamageDealt "
         "MaxDamageTaken StrongestMonsterDefeated StrongestMonsterDefeatedInfo ToughestBattleWon "
         "ToughestBattleWonInfo StrongestMonsterKilledBy StrongestMonsterKilledByInfo WeakestMonsterKilledBy "
         "WeakestMonsterKilledByInfo QuestsSolved MaxDamageDealtAtOnce MaxHealthHealed RaidsOffensiveWon "
         "RaidsOffensiveTotal RaidsDefensiveWon RaidsDefensiveTotal DestroyedByMonsters BestTrapDisarmed "
         "GemsFound TotalDamageTaken PowerupsUsed BonusScores"},
        {"CovenantStat", gCovenantStatNames, kCovenantStatCount,
         "GuardCosts Free1 Free2 AbsoluteInfluence MaxNPCs MaxLifeStone People Items LifeStone House Money "
         "InfluenceAdventure InfluenceCompetition InfluenceWorld InfluenceTransferred"},
        {"CovenantFunStat", gCovenantFunStatNames, kCovenantFunStatCount,
         "WorldsConquered WorldsLost WorldsAbandoned WorldsAllyWin"},
        {"StatType", gStatTypeNames, kStatTypeCount,
         "Normal Fun Covenant CovenantFun PlayerCovenant GlobalNormal GlobalFun GlobalOther Other"},
        {"StatOtherIndex", gStatOtherIndexNames, kStatOtherIndexCount,
         "Health MaxHealth Power MaxPower TimedEvent MaxTimedEvent CovenantHealth CovenantMaxHealth Dps "
         "EquipmentWorth InventoryWorth CovenantPower CovenantMaxPower"},
        {"ModelType", gModelTypeNames, kModelTypeCount, "2d 3d"},
        {"EntityState", gEntityStateNames, kEntityStateCount,
         "Block Parry Deflection Dodge Evade CriticalHit Hit MinorDistraction DecentDistraction MajorDistraction "
         "Stealthed EnemyBlock EnemyParry EnemyDeflection EnemyDodge EnemyEvade EnemyCriticalHit EnemyHit "
         "EnemyMinorDistraction EnemyDecentDistraction EnemyMajorDistraction EnemyStealthed HasEnemies"},
        {"CovenantDifficultyLevel", gCovenantDifficultyLevelNames, kCovenantDifficultyLevelCount,
         "Easy Average Hard VeryHard"},
        {"WorldDifficultyLevel", gWorldDifficultyLevelNames, kWorldDifficultyLevelCount,
         "Normal Champion Elite Legendary"},
        {"AvoidanceType", gAvoidanceTypeNames, kAvoidanceTypeCount, "Miss Block Parry Deflection Dodge Evade"},
        {"DynamicStat", gDynamicStatNames, kDynamicStatCount,
         "CriticalHit CrushingBlow StunningBlow DeepWounds ExtraDamage HealthChange TotalTime "
         "ExtraPowerGainChance PowerGainMult HateChange GeneralPower CastTime CriticalHeal HealingHate SkillDamage "
         "PowerNeeded PowerRegen HealthRegen MagicCriticalHit MagicCrushingBlow Attack ScoreKillMult "
         "ScoreItemMult EscapeNotice ItemHealMult ItemPowerGainMult"},
        {"SpeakerType", gSpeakerTypeNames, kSpeakerTypeCount,
         "Dolby HeadPhones Mono Quad Stereo Surround Dts Prologic2 Prologic2Interior"},
        {"ItemRarity", gItemRarityNames, kItemRarityCount, "Normal Common Uncommon Rare VeryRare Set Unique Artifact"},
        {"AnimationPriority", gAnimationPriorityNames, kAnimationPriorityCount,
         "None Override Idle IdleHidden IdleSound Movement ClientSideIdle ClientSideIdleStealth ClientSideMovement "
         "Attak SpecialAttackStart SpecialAttack Dead Dying ServerControlled HighestPriority"},
    };
    // One expectation covers both order and size: a count that is too small cuts the string short,
    // and a moved name changes it in the middle.
    for (const Case& c : cases)
        EXPECT_EQ(joined(c.names, c.count), c.expected) << c.table;
    // A few numbers other formats spell out.
    EXPECT_EQ(kCharacterStatSkill1, 10);
    EXPECT_EQ(kCharacterStatSkill60, 69);
    // The six resistances occupy 97 to 102 in the order of the damage types; the conversions
    // tested at the end of the file rely on this block staying together.
    EXPECT_EQ(kCharacterStatResistancePhysical, 97);
    // Num is an entry with a name of its own, and None follows it at 115. It is therefore not the
    // size of the table, which is kCharacterStatCount.
    EXPECT_EQ(kCharacterStatNum, 114);
    // Main, Equipment, four bags and Stash take 0 to 6, the stash bags 7 to 14, Loot 15, the loot
    // bags 16 to 23, then House 24, Bookshelf 25 and Backup 26.
    EXPECT_EQ(kInventoryGroupIndexBackup, 26);
}

TEST(NameTables, ByNameLookupsIgnoreCase)
{
    // Created before the first lookup so that the count at the end covers them all; a name that is
    // found must not report anything.
    ReportCapture capture;
    EXPECT_EQ(characterStatFromName("strength"), kCharacterStatStrength);
    // "Num" is looked up like an ordinary stat name and gives 114, not the None that unknown names
    // give.
    EXPECT_EQ(characterStatFromName("Num"), kCharacterStatNum);
    EXPECT_EQ(characterStatFromName("SKILL60"), kCharacterStatSkill60);
    EXPECT_EQ(equipedLocationFromName("handprimary"), kEquipedLocationHandPrimary);
    EXPECT_EQ(damageTypeFromName("FIRE"), kDamageTypeFire);
    // The stored name is "2d". The default for this table is 3d, so a failed match would give a
    // different value and could not pass by chance.
    EXPECT_EQ(modelTypeFromName("2D"), kModelType2d);
    EXPECT_EQ(inventoryGroupIndexFromName("lootbag8"), kInventoryGroupIndexLootBag8);
    EXPECT_EQ(capture.count(), 0u);
}

// Goes through the lookup functions with one name that no table holds and with an empty one. For
// each it expects the default of that table and exactly one error line.
TEST(NameTables, UnknownNamesGiveTheDefaultAndOneErrorLine)
{
    struct Case {
        // Serves both as the label in failure messages and as the word expected in the error text,
        // so it must be spelled as the lookup reports it.
        const char* table;
        // The functions return different enum types; std::function converts each result to int,
        // which lets them share one array.
        std::function<int(const String&)> lookup;
        // The default isn't always the first value: ItemType falls back to Other, its last entry,
        // and SkillType, ModelType and EntityState to the entry numbered 1. Callers that meet an
        // unknown name depend on these choices.
        int expected;
    } cases[] = {
        {"CharacterStat", characterStatFromName, kCharacterStatNone},
        {"InventoryGroupIndex", inventoryGroupIndexFromName, kInventoryGroupIndexMain},
        {"EquipedLocation", equipedLocationFromName, kEquipedLocationNone},
        {"ItemType", itemTypeFromName, kItemTypeOther},
        {"ItemSlotType", itemSlotTypeFromName, kItemSlotTypeNone},
        {"StatusEffectType", statusEffectTypeFromName, kStatusEffectTypeNormal},
        {"StatusType", statusTypeFromName, kStatusTypeNormal},
        {"SimpleEvent", simpleEventFromName, kSimpleEventNone},
        {"MonsterRarity", monsterRarityFromName, kMonsterRarityNormal},
        {"TimedAction", timedActionFromName, kTimedActionNone},
        {"ItemRequirement", itemRequirementFromName, kItemRequirementNone},
        {"MagicRequirement", magicRequirementFromName, kMagicRequirementNone},
        {"DamageType", damageTypeFromName, kDamageTypePhysical},
        {"ActorBehavior", actorBehaviorFromName, kActorBehaviorSleep},
        {"SkillType", skillTypeFromName, kSkillTypeDirectDamage},
        {"CharacterFunStat", characterFunStatFromName, kCharacterFunStatKills},
        {"CovenantStat", covenantStatFromName, kCovenantStatGuardCosts},
        {"CovenantFunStat", covenantFunStatFromName, kCovenantFunStatWorldsConquered},
        {"StatType", statTypeFromName, kStatTypeNormal},
        {"StatOtherIndex", statOtherIndexFromName, kStatOtherIndexHealth},
        {"ModelType", modelTypeFromName, kModelType3d},
        {"EntityState", entityStateFromName, kEntityStateParry},
        {"CovenantDifficultyLevel", covenantDifficultyLevelFromName, kCovenantDifficultyLevelEasy},
        {"WorldDifficultyLevel", worldDifficultyLevelFromName, kWorldDifficultyLevelNormal},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the errors of one table out of the comparison for the
        // next.
        ReportCapture capture;
        // "Nonesuch" begins with "None", a real name in several tables, so a lookup that accepted
        // a matching start would return None without reporting an error.
        EXPECT_EQ(c.lookup("Nonesuch"), c.expected) << c.table;
        // Comparing with a list of one line also catches an error that is reported twice.
        EXPECT_EQ(capture.errors(), std::vector<String>{String::format("Unknown %s name Nonesuch\n", c.table)});
        // The fixed tables have no quiet-if-empty form: an empty name is unknown too.
        capture.clear();
        // The empty name gives the same default as the unknown one, and its report has nothing
        // between "name " and the line end.
        EXPECT_EQ(c.lookup(""), c.expected) << c.table;
        EXPECT_EQ(capture.errors(), std::vector<String>{String::format("Unknown %s name \n", c.table)});
    }
}

// Covers the way from value to name: the plain form, the form in $$ marks and values outside the
// table.
TEST(NameTables, ValueAccessors)
{
    EXPECT_EQ(itemTypeName(kItemTypeTreasureMap), "TreasureMap");
    // A bare number works as an argument here. Counting from Dolby at 0, the value 4 is Stereo.
    EXPECT_EQ(speakerTypeName(4), "Stereo");
    EXPECT_EQ(avoidanceTypeName(kAvoidanceTypeEvade), "Evade");
    EXPECT_EQ(characterStatName(kCharacterStatXp), "Xp");
    // With true as second argument the same name comes back between $$ marks, the form the game's
    // texts use for words to be translated.
    EXPECT_EQ(characterStatName(kCharacterStatXp, true), "$$Xp$$");
    EXPECT_EQ(itemRarityName(kItemRarityArtifact, true), "$$Artifact$$");
    EXPECT_EQ(dynamicStatName(kDynamicStatItemPowerGainMult), "ItemPowerGainMult");
    // Values from saves and messages may be damaged: out of range reads as no name.
    EXPECT_EQ(itemTypeName(kItemTypeCount), "");
    EXPECT_EQ(damageTypeName(-1), "");
    // The marks must not be put around a missing name: the result is empty and not "$$$$".
    EXPECT_EQ(entityStateName(kEntityStateCount, true), "");
    EXPECT_EQ(covenantFunStatName(-5), "");
}

// The conversion is an offset in both directions: the resistance stat is 97 plus the damage type,
// for types 0 to 5 and stats 97 to 102. Reordering either enum without the other would pair the
// wrong ones.
TEST(NameTables, ResistanceStatsMatchDamageTypes)
{
    ReportCapture capture;
    // Written as a number to check the offset itself: 100 - 97 = 3, which is Poison.
    EXPECT_EQ(statToDamageType(static_cast<CharacterStat>(100)), kDamageTypePoison);
    EXPECT_EQ(statToDamageType(kCharacterStatResistancePhysical), kDamageTypePhysical);
    // The upper end of the block: 97 + 5 = 102, the magic resistance.
    EXPECT_EQ(damageTypeToStat(kDamageTypeMagic), kCharacterStatResistanceMagic);
    EXPECT_EQ(damageTypeToStat(kDamageTypePhysical), kCharacterStatResistancePhysical);
    // Checked before the failing calls, so that the errors compared at the end come from those
    // alone.
    EXPECT_EQ(capture.count(), 0u);

    // Out of range input falls back to the physical entry and is reported. Adding the offset
    // unchecked would give 96, which is Money.
    EXPECT_EQ(damageTypeToStat(static_cast<DamageType>(-1)), kCharacterStatResistancePhysical);
    // The first type past the end, 6, would otherwise land on 103, ExtraMoney.
    EXPECT_EQ(damageTypeToStat(kDamageTypeCount), kCharacterStatResistancePhysical);
    // Money at 96 and ExtraMoney at 103 are the direct neighbors of the resistance block, so these
    // two calls test both of its edges.
    EXPECT_EQ(statToDamageType(kCharacterStatMoney), kDamageTypePhysical);
    EXPECT_EQ(statToDamageType(kCharacterStatExtraMoney), kDamageTypePhysical);
    // Four failing calls give four lines in call order, each with the rejected number. Unlike the
    // messages for unknown names, these have no newline at the end.
    EXPECT_EQ(capture.errors(),
              (std::vector<String>{"Can't convert DamageType -1 to a stat", "Can't convert DamageType 6 to a stat",
                                   "Can't convert Stat 96 to a DamageType", "Can't convert Stat 103 to a DamageType"}));
}
