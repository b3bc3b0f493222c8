/*
 * Checks how an item takes its fields from database text and how it answers questions about slots,
 * requirements, bags and effects. Most tests build an item by entry name with make or magic, then
 * compare its fields with numbers worked out from the entry's keys. Tests that need other data add
 * entries with readMore before they make the item, because the fields are filled when the item is
 * made. Each test gets its own database and definitions from the fixture, so added entries and
 * changed items do not reach the next test. Error counts come from the fixture's capture and are
 * exact, so one more reported line fails the test.
 */
#include <set>

#include "game/defs/MonsterArchetype.h"
#include "game/defs/StatusEffectBase.h"
#include "tests/game/defs/ItemsFixture.h"

namespace {

using ItemDefinitionTest = ItemsTest;

// The streamed loadErrors.front() is evaluated only when the expectation fails, so it is not
// called on an empty list.
TEST_F(ItemDefinitionTest, TheTestItemsLoadWithoutComplaint) { EXPECT_TRUE(loadErrors.empty()) << loadErrors.front(); }

TEST_F(ItemDefinitionTest, AWeaponReadsItsKeysAtItsLevel)
{
    auto sword = make("ShortSword");
    EXPECT_EQ(sword->name, "$$ShortSword$$");
    EXPECT_EQ(sword->baseName, "$$ShortSword$$");
    EXPECT_EQ(sword->description, "$$ShortSwordDesc$$");
    EXPECT_EQ(sword->itemType, kItemTypeHandPrimary);
    EXPECT_EQ(sword->itemRequirement, kItemRequirementWeaponSword);
    EXPECT_TRUE(sword->isWeapon());
    EXPECT_FALSE(sword->isArmor());
    EXPECT_EQ(sword->itemLevel, 4);
    // Speed is the number of seconds one attack takes, which is why the per-second damage keys are
    // multiplied by it below.
    EXPECT_FLOAT_EQ(sword->speed, 2.0f);
    // Damage keys are per second: (4 x 0.5 + 3) x 2 and (4 x 1 + 5) x 2.
    EXPECT_EQ(sword->minDamage[kDamageTypePhysical], 10);
    EXPECT_EQ(sword->maxDamage[kDamageTypePhysical], 18);
    // Strength grows with the item level: 4 x 1 + 10 = 14. At level 9 the same keys give 19, as a
    // later test shows.
    EXPECT_EQ(sword->statRequirements[0], 14);
    EXPECT_EQ(sword->statRequirements[1], 0);
    EXPECT_EQ(sword->levelRequirement, 2);
    EXPECT_EQ(sword->magicRequirements, (Array<MagicRequirement>{kMagicRequirementWeapon}));
    EXPECT_EQ(sword->getAttackSound(kAttackSoundTypeNormalHit), "swordHit");
    // A sound type outside the known ones gives an empty string, so callers need no range check of
    // their own.
    EXPECT_EQ(sword->getAttackSound(99), "");
    EXPECT_TRUE(sword->matchesKeyName("BLADE"));
    EXPECT_FALSE(sword->matchesKeyName("Hilt"));
    EXPECT_TRUE(sword->modifiersAllowed);
    EXPECT_FLOAT_EQ(sword->valueMult, 1.0f);
    EXPECT_EQ(sword->getEquipLocation(), kEquipedLocationHandPrimary);
    EXPECT_EQ(sword->getBasicTypeText(), "$$BasicTypeSword$$");
    EXPECT_TRUE(sword->isTradeWorthy());
}

TEST_F(ItemDefinitionTest, LevelRequirementsNeverGoBelowZero)
{
    EXPECT_EQ(make("LateBloomer")->levelRequirement, 0);
    // MinLevel absent: 0, not the reset value 1.
    EXPECT_EQ(make("Buckler")->levelRequirement, 0);
}

// Damage per hit is the per-second value times the speed, so a missing speed makes both ends 0.
// getDps has to return a plain 0 here: dividing 0 by 0 would give NaN, which fails the comparison.
TEST_F(ItemDefinitionTest, WithoutSpeedAWeaponDoesNoPhysicalDamage)
{
    auto paper = make("PaperSword");
    EXPECT_EQ(paper->minDamage[kDamageTypePhysical], 0);
    EXPECT_EQ(paper->maxDamage[kDamageTypePhysical], 0);
    EXPECT_FLOAT_EQ(paper->getDps(), 0.0f);
}

// For the helm the share is 0.12 x 15 = 1.8, and rounding up makes it 2 where truncation would
// leave 1.
TEST_F(ItemDefinitionTest, AutomaticArmourFollowsThePiecesShare)
{
    // ceil(0.12 x (5 x 2 + 5)).
    EXPECT_EQ(make("PlateHelm")->armor, 2);
    // Ranged and later types carry no share of a set.
    EXPECT_EQ(make("Longbow")->armor, 0);
    EXPECT_EQ(make("Buckler")->armor, 6);
}

TEST_F(ItemDefinitionTest, SetUniqueAndArtifactRarityAndBaseNames)
{
    auto helm = make("WardenHelm");
    EXPECT_EQ(helm->rarity, kItemRaritySet);
    EXPECT_EQ(helm->setEntry, entry("WardensWatch"));
    EXPECT_EQ(helm->setItemCount, 2);
    EXPECT_EQ(helm->partialBonusCount, 2);
    ASSERT_NE(helm->partialBonusEffect, nullptr);
    ASSERT_NE(helm->fullBonusEffect, nullptr);
    EXPECT_EQ(helm->partialBonusEffect2, nullptr);
    // The effect is looked up by pointer: the partial bonus answers with its piece count, the full
    // bonus with the size of the set, and null with 0.
    EXPECT_EQ(helm->getSetBonusItemCount(helm->partialBonusEffect), 2);
    EXPECT_EQ(helm->getSetBonusItemCount(helm->fullBonusEffect), 2);
    EXPECT_EQ(helm->getSetBonusItemCount(nullptr), 0);
    EXPECT_EQ(helm->baseName, "$$IronHelm$$");
    EXPECT_EQ(helm->getBaseItemEntry(), entry("BaseHelm"));

    auto crown = make("LoneCrown");
    EXPECT_EQ(crown->rarity, kItemRarityUnique);
    EXPECT_EQ(crown->setEntry, nullptr);
    EXPECT_EQ(crown->baseName, "$$IronHelm$$");

    // An artifact also takes its base name from the item it is based on, while its own rarity
    // stays.
    auto relic = make("RelicCrown");
    EXPECT_EQ(relic->rarity, kItemRarityArtifact);
    EXPECT_EQ(relic->getBaseItemEntry(), entry("BaseHelm"));
    EXPECT_EQ(relic->baseName, "$$IronHelm$$");

    // An item that is not based on another one is its own base, so callers get an entry either
    // way.
    EXPECT_EQ(make("ShortSword")->getBaseItemEntry(), entry("ShortSword"));
}

TEST_F(ItemDefinitionTest, AnItemMadeAfterItsEntriesChangedReadsThemAnew)
{
    // Making both items before the change matters: if a definition were kept from the first make,
    // the values checked further down would still be the old ones.
    ASSERT_EQ(make("ShortSword")->itemLevel, 4);
    ASSERT_EQ(make("WardenHelm")->partialBonusCount2, 0);

    // An override met later, and a pair added to the set the item names.
    readMore("Sharper overrides ShortSword\n{\n    ItemLevel 9\n    AttackSoundNormalHit \"sharpHit\"\n}\n");
    // This changes the set's entry and not the helm's, so the helm must follow its set reference
    // again when it is made.
    entry("WardensWatch")->addKeyValue("PartialBonusCount2", "3");
    auto sword = make("ShortSword");
    EXPECT_EQ(sword->itemLevel, 9);
    // (9 x 0.5 + 3) x 2, and 9 x 1 + 10 strength.
    EXPECT_EQ(sword->minDamage[kDamageTypePhysical], 15);
    EXPECT_EQ(sword->statRequirements[0], 19);
    EXPECT_EQ(sword->getAttackSound(kAttackSoundTypeNormalHit), "sharpHit");
    EXPECT_EQ(make("WardenHelm")->partialBonusCount2, 3);
}

TEST_F(ItemDefinitionTest, EveryItemOfADefinitionReportsItsUnknownNames)
{
    readMore("Oddity\n{\n    Type Item\n    ItemType Gadget\n    ItemTimer Lunch\n}\n");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(make("Oddity")->itemType, kItemTypeOther);
    // Two unknown names, Gadget and Lunch, times two items make 4 lines. Reporting once per
    // definition would give 2.
    EXPECT_EQ(capture.errors().size(), 4u);
}

TEST_F(ItemDefinitionTest, QualityVariantsReadTheirQualityAndLevel)
{
    auto worn = make("ShortSword-Worn");
    EXPECT_EQ(worn->qualityName, "Worn");
    EXPECT_EQ(worn->itemLevel, 3);
    // The variant's level feeds the same damage keys: (3 x 0.5 + 3) x 2 = 9, against 10 for the
    // plain sword at level 4.
    EXPECT_EQ(worn->minDamage[kDamageTypePhysical], 9);
    EXPECT_EQ(worn->getDisplayName(true), c(kColorWhite) + "$$Worn$$ $$ShortSword$$" + pop());
    EXPECT_EQ(make("ShortSword-Keen")->itemLevel, 5);
    // Set and unique items get no variants.
    EXPECT_EQ(entry("WardenHelm-Worn"), nullptr);
}

TEST_F(ItemDefinitionTest, RandomizeAroundStaysWithinAFifth)
{
    // Zero and negative input both give 0, so a value the item lacks stays absent after a roll.
    EXPECT_EQ(randomizeAround(0), 0);
    EXPECT_EQ(randomizeAround(-4), 0);
    EXPECT_EQ(randomizeAround(1), 1);
    std::set<int> seen;
    for (int i = 0; i < 500; ++i)
        seen.insert(randomizeAround(10));
    // A fifth of 10 is 2, hence 8 to 12. Comparing whole sets checks that nothing falls outside
    // and also that both ends can be reached; with five outcomes, 500 draws leave practically no
    // chance of missing one.
    EXPECT_EQ(seen, (std::set<int>{8, 9, 10, 11, 12}));
}

TEST_F(ItemDefinitionTest, FinishCreationRollsTheBaseValues)
{
    auto sword = make("ShortSword");
    sword->finishCreation();
    // The definition's 10 may move by 2 either way. For the maximum of 18 a fifth is 3.6, and the
    // bounds allow a whole 4, so 14 to 22.
    EXPECT_GE(sword->minDamage[kDamageTypePhysical], 8);
    EXPECT_LE(sword->minDamage[kDamageTypePhysical], 12);
    EXPECT_GE(sword->maxDamage[kDamageTypePhysical], 14);
    EXPECT_LE(sword->maxDamage[kDamageTypePhysical], 22);
    EXPECT_EQ(sword->armor, 0);
}

TEST_F(ItemDefinitionTest, SlotTypesAcceptTheirItemTypes)
{
    // The pairs show both sides of each rule: a great sword fits only the primary hand, a dagger
    // fits either, and a slot type of none or an unknown 99 takes nothing.
    struct Case {
        const char* item;
        int slot;
        bool fits;
    } cases[] = {
        {"GreatSword", kItemSlotTypeHandPrimary, true},
        {"GreatSword", kItemSlotTypeHandSecondary, false},
        {"Dagger", kItemSlotTypeHandPrimary, true},
        {"Dagger", kItemSlotTypeHandSecondary, true},
        {"Buckler", kItemSlotTypeHandSecondary, true},
        {"Buckler", kItemSlotTypeHandPrimary, false},
        {"PlateHelm", kItemSlotTypeHead, true},
        {"PlateHelm", kItemSlotTypeNeck, false},
        {"SignetRing", kItemSlotTypeRing, true},
        {"Longbow", kItemSlotTypeRanged, true},
        {"Satchel", kItemSlotTypeBag, true},
        {"TomeOfEmbers", kItemSlotTypeTome, true},
        {"GuardContract", kItemSlotTypeGuard, true},
        {"HealthPotion", kItemSlotTypeGeneral, true},
        {"HealthPotion", kItemSlotTypeKey, false},
        {"HealthPotion", kItemSlotTypeNone, false},
        {"HealthPotion", 99, false},
    };
    for (const Case& t : cases)
        EXPECT_EQ(make(t.item)->fitsSlotType(t.slot), t.fits) << t.item << " " << t.slot;
    EXPECT_EQ(pairedEquipLocation(kEquipedLocationRing1), kEquipedLocationRing2);
    EXPECT_EQ(pairedEquipLocation(kEquipedLocationJewelry1), kEquipedLocationJewelry2);
    EXPECT_EQ(pairedEquipLocation(kEquipedLocationHandPrimary), kEquipedLocationHandSecondary);
    // Pairing runs one way, from the first place to the second; asking from the second place gives
    // none.
    EXPECT_EQ(pairedEquipLocation(kEquipedLocationRing2), kEquipedLocationNone);
}

TEST_F(ItemDefinitionTest, RequirementsAskTheOwner)
{
    TestOwner owner;
    auto sword = make("ShortSword");
    EXPECT_FALSE(sword->meetsRequirements(nullptr, false));
    // Strength 12 against 14.
    EXPECT_FALSE(sword->meetsRequirements(&owner, false));
    // Exactly 14 is enough, since a requirement is met by an equal value. From here each step
    // breaks one condition and restores it before the next, so a refusal has a single cause.
    owner.stats.set(kCharacterStatStrength, 14);
    EXPECT_TRUE(sword->meetsRequirements(&owner, false));
    owner.stats.set(kCharacterStatLevel, 1);
    EXPECT_FALSE(sword->meetsRequirements(&owner, false));
    owner.stats.set(kCharacterStatLevel, 10);
    owner.forbidden.insert(kItemRequirementWeaponSword);
    EXPECT_FALSE(sword->meetsRequirements(&owner, false));
    owner.forbidden.clear();
    // An owner that cannot supply stats is refused, even though its strength and level would now
    // be enough.
    owner.hasStats = false;
    EXPECT_FALSE(sword->meetsRequirements(&owner, false));
    owner.hasStats = true;

    // An unidentified item may be placed when only its numbers are not met.
    owner.stats.set(kCharacterStatStrength, 1);
    // The second argument asks for the placing rule. With strength 1 against 14 the unidentified
    // sword passes under it and fails without it.
    auto magicSword = magic("ShortSword", {{"Flaming", 0.5f}});
    EXPECT_TRUE(magicSword->meetsRequirements(&owner, true));
    EXPECT_FALSE(magicSword->meetsRequirements(&owner, false));
    // Strength goes back to 14 because the equipment checks below also ask for the requirements.
    owner.stats.set(kCharacterStatStrength, 14);

    EXPECT_TRUE(sword->canPlaceAt(kInventoryGroupIndexEquipment, kEquipedLocationHandPrimary, &owner));
    EXPECT_FALSE(sword->canPlaceAt(kInventoryGroupIndexEquipment, kEquipedLocationHandSecondary, &owner));
    EXPECT_FALSE(sword->canPlaceAt(kInventoryGroupIndexEquipment, kEquipedLocationHead, &owner));
    EXPECT_FALSE(sword->canPlaceAt(kInventoryGroupIndexEquipment, kEquipedLocationNone, &owner));
    EXPECT_FALSE(sword->canPlaceAt(kInventoryGroupIndexEquipment, kEquipedLocationHandPrimary, nullptr));
    // Outside the equipment group no owner is needed, so null is accepted here though it was
    // refused just above.
    EXPECT_TRUE(sword->canPlaceAt(kInventoryGroupIndexMain, 3, nullptr));
    auto ring = make("SignetRing");
    EXPECT_TRUE(ring->canPlaceAt(kInventoryGroupIndexEquipment, kEquipedLocationRing2, &owner));
}

TEST_F(ItemDefinitionTest, StateQueriesFollowTheBagAndTheFlags)
{
    auto potion = make("HealthPotion");
    EXPECT_TRUE(potion->canBeUsedFromInventory());
    EXPECT_TRUE(potion->hasRightClickAction());
    EXPECT_FALSE(potion->isStack());
    // A stack means more than one piece at present; being stackable is not enough.
    potion->count = 3;
    EXPECT_TRUE(potion->isStack());
    EXPECT_EQ(potion->itemTimer, kItemTimerHealthPotion);

    auto helm = make("PlateHelm");
    EXPECT_FALSE(helm->hasRightClickAction());
    // The right-click action of armour depends on where it lies: the helm gains one only by being
    // moved into a container bag.
    helm->setInventoryGroup(kInventoryGroupIndexBag2);
    EXPECT_TRUE(helm->isEquipmentInContainerBag());
    EXPECT_TRUE(helm->hasRightClickAction());
    helm->setInventoryGroup(kInventoryGroupIndexLoot);
    EXPECT_TRUE(helm->isInStashOrLoot());
    EXPECT_FALSE(helm->isEquipmentInContainerBag());
    auto tome = make("TomeOfEmbers");
    tome->setInventoryGroup(kInventoryGroupIndexStashBag3);
    EXPECT_FALSE(tome->isEquipmentInContainerBag());
    EXPECT_FALSE(make("SignetRing")->isTradeWorthy());
    EXPECT_FALSE(make("HealthPotion")->isTradeWorthy());

    auto sword = magic("ShortSword", {{"Flaming", 0.5f}});
    EXPECT_TRUE(sword->needsIdentification());
    EXPECT_TRUE(sword->hasOnlyPrefixes());
    EXPECT_FALSE(sword->hasOnlySuffixes());
    sword->identified = true;
    EXPECT_FALSE(sword->needsIdentification());

    // The first value goes into the low 16 bits and the second into the high ones. 0xBEEF sets the
    // top bit, so the packed number is negative, and unpacking must return 48879 and not the
    // sign-extended -16657.
    EXPECT_EQ(ItemBase::packTwo16(0x1234, 0xBEEF), static_cast<int32_t>(0xBEEF1234u));
    int a = 0, b = 0;
    ItemBase::unpackTwo16(static_cast<int32_t>(0xBEEF1234u), a, b);
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0xBEEF);
}

TEST_F(ItemDefinitionTest, ReadingADefinitionAgainAppendsItsMagicRequirements)
{
    auto helm = make("PlateHelm");
    // The second read does not clear the list first, so the one requirement from make becomes two.
    // Permission is unaffected by the duplicate.
    helm->readDefinition(entry("PlateHelm"));
    EXPECT_EQ(helm->magicRequirements.count(), 2);
    EXPECT_TRUE(helm->allowsMagicRequirement(kMagicRequirementArmor));
    EXPECT_FALSE(helm->allowsMagicRequirement(kMagicRequirementWeapon));
    EXPECT_TRUE(helm->allowsMagicRequirement(kMagicRequirementNone));
}

TEST_F(ItemDefinitionTest, UnknownNamesGiveTheDefaults)
{
    const std::string text = R"(
Oddity
{
    Type Item
    ItemType Gadget
    ItemRequirement Juggling
    ItemTimer Lunch
    Set NoSuchSet
    NextItemInCycle NoSuchItem
    StatusEffect NoSuchEffect
}
)";
    readMore(text);
    auto odd = make("Oddity");
    EXPECT_EQ(odd->itemType, kItemTypeOther);
    EXPECT_EQ(odd->itemRequirement, kItemRequirementNone);
    EXPECT_EQ(odd->itemTimer, kItemTimerNone);
    // A set name that cannot be found leaves the rarity normal: the key alone does not make a set
    // item.
    EXPECT_EQ(odd->rarity, kItemRarityNormal);
    EXPECT_EQ(odd->nextItemInCycle, nullptr);
    EXPECT_EQ(odd->useEffect, nullptr);
    // One line for each name that is there and unknown.
    EXPECT_EQ(capture.errors().size(), 3u);
}

TEST_F(ItemDefinitionTest, UseEffectsLoadAtTheItemLevelOrAtOne)
{
    // LevelledFlask inherits the level 6 and the effect from EmberFlask and adds only
    // StatusEffectUseLevel, so that key alone accounts for the effect level of 6 instead of 1. The
    // PerLevel name inside the effect's entry is what fills useEffectPerLevel.
    const std::string text = R"(
EmberSurge
{
    Type StatusEffect
    Name "$$EmberSurge$$"
    TotalTime 4
    StatChangeStrength 2
    PerLevel EmberSurgeLevel
}
EmberSurgeLevel
{
    Type StatusEffect
    StatChangeStrength 1
}
EmberFlask
{
    Base BaseItem
    Name "$$EmberFlask$$"
    ItemLevel 6
    StatusEffect EmberSurge
}
LevelledFlask
{
    Base EmberFlask
    StatusEffectUseLevel 1
}
)";
    readMore(text);
    auto flask = make("EmberFlask");
    ASSERT_NE(flask->useEffect, nullptr);
    EXPECT_EQ(flask->useEffect->level, 1);
    ASSERT_NE(flask->useEffectPerLevel, nullptr);
    EXPECT_EQ(flask->useEffectPerLevel->getDefinition(), entry("EmberSurgeLevel"));
    auto levelled = make("LevelledFlask");
    ASSERT_NE(levelled->useEffect, nullptr);
    EXPECT_EQ(levelled->useEffect->level, 6);
    // Reset lets go of every owned effect.
    levelled->reset();
    EXPECT_EQ(levelled->useEffect, nullptr);
    EXPECT_EQ(levelled->useEffectPerLevel, nullptr);
    auto helm = make("WardenHelm");
    helm->reset();
    EXPECT_EQ(helm->partialBonusEffect, nullptr);
    EXPECT_EQ(helm->fullBonusEffect, nullptr);
    EXPECT_EQ(helm->setEntry, nullptr);
}

TEST_F(ItemDefinitionTest, GuardMonstersFindTheirArchetype)
{
    auto guard = make("GuardContract");
    guard->setGuardMonster(entry("TownGuard"));
    EXPECT_TRUE(guard->hasGuardMonster());
    ASSERT_NE(guard->guardArchetype, nullptr);
    EXPECT_EQ(guard->guardArchetype->name, "GuardArchetype");
    // A monster without an archetype still counts as a guard monster, so hasGuardMonster does not
    // promise a guardArchetype. The earlier archetype must also be dropped here, or the guard
    // would keep the one from TownGuard.
    guard->setGuardMonster(entry("LostWanderer"));
    EXPECT_TRUE(guard->hasGuardMonster());
    EXPECT_EQ(guard->guardArchetype, nullptr);
    guard->setGuardMonster(nullptr);
    EXPECT_FALSE(guard->hasGuardMonster());
}

TEST_F(ItemDefinitionTest, TimeOnGroundFallsBackToTheRarityDefault)
{
    auto sword = make("ShortSword");
    EXPECT_FLOAT_EQ(sword->getTimeOnGround(), 60.0f);
    // The default is looked up at each call from the current rarity, so changing the rarity of a
    // finished item moves it from 60 to 120. A time set on the item itself wins over both.
    sword->rarity = kItemRarityUncommon;
    EXPECT_FLOAT_EQ(sword->getTimeOnGround(), 120.0f);
    sword->timeOnGround = 7.0f;
    EXPECT_FLOAT_EQ(sword->getTimeOnGround(), 7.0f);
    EXPECT_FLOAT_EQ(sword->getUseEffectTime(), 5.0f);
}

// A plain TEST without the fixture, as the names need neither database nor definitions. The count
// value lies one past the last kind and gives an empty string, like -1.
TEST(ItemValueKindNames, NameEveryKindAndNothingElse)
{
    EXPECT_EQ(itemValueKindName(kItemValueKindBagSlot), "BagSlot");
    EXPECT_EQ(itemValueKindName(kItemValueKindLightIntensity), "LightIntensity");
    EXPECT_EQ(itemValueKindName(kItemValueKindCount), "");
    EXPECT_EQ(itemValueKindName(-1), "");
}

} // namespace
