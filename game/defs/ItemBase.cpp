/*
 * Turns a database entry into an item and answers what that item is, where it fits and who may use
 * it. readDefinition fills the fields in a fixed order, since levels, effects, rarity and base
 * stats each build on values read earlier; finishCreation then varies the main stats by chance.
 * The item owns its use and set effects, which reset, a new read and the destructor delete. The
 * placement checks run from canPlaceAt through canPlaceInSlot to meetsRequirements and
 * fitsSlotType, and InventoryBase::canPlace relies on them.
 */
#include "game/defs/ItemBase.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EnumLookup.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/InventoryBase.h"
#include "game/defs/ItemOwner.h"
#include "game/defs/KeyFamily.h"
#include "game/defs/StatusEffectBase.h"

using namespace entry_read;

// The fields read straight from a key of the entry.
// clang-format off
#define GV_ITEM_KEYS(X) \
    X(Text, textureName, TextureName) \
    X(Color, color, Color) \
    X(Text, dropSoundName, DropSoundName) \
    X(Text, name, Name) \
    X(Text, description, Desc) \
    X(Text, qualityName, QualityName) \
    X(Int, itemLevel, ItemLevel) \
    X(Bool, canBeUsed, CanBeUsed) \
    X(Text, statusEffectName, StatusEffect) \
    X(Bool, statusEffectUseLevel, StatusEffectUseLevel) \
    X(Float, healthGainPercent, HealthGainPercent) \
    X(Float, powerGainPercent, PowerGainPercent) \
    X(Float, modifierLevelRequirement, ModifierLevelRequirement) \
    X(Bool, modifiersAllowed, ModifiersAllowed) \
    X(Int, size, Size) \
    X(Bool, teleportHome, TeleportHome) \
    X(Bool, alwaysMagic, AlwaysMagic) \
    X(Int, maxStack, MaxStack) \
    X(Float, itemTimerTime, ItemTimerTime) \
    X(Text, textFile, TextFile) \
    X(Bool, noDrop, NoDrop) \
    X(Bool, noStash, NoStash) \
    X(Bool, canForceUse, CanForceUse) \
    X(Float, valueMult, ValueMult) \
    X(Bool, alwaysIdentified, AlwaysIdentified) \
    X(Bool, canSpawnOnVendor, CanSpawnOnVendor) \
    X(Text, useEffectName, UseEffectName) \
    X(Float, useEffectTime, UseEffectTime) \
    X(Text, useSoundName, UseSoundName) \
    X(Text, disappearSoundName, DisappearSoundName) \
    X(Bool, useOnPickup, UseOnPickup) \
    X(Bool, useStatChanges, UseStatChanges) \
    X(Text, onUseSkillName, OnUseSkill) \
    X(Entry, nextItemInCycle, NextItemInCycle) \
    X(Texts, keyNames, KeyName) \
    X(Bool, gem, Gem) \
    X(Float, spawnChance, SpawnChance) \
    X(Bool, randomDirection, RandomDirection) \
    X(Bool, disappear, Disappear) \
    X(Bool, fadeOnPickup, FadeOnPickup) \
    X(Float, timeOnGround, TimeOnGround) \
    X(Text, pickupText, PickupText) \
    X(Bool, onlySpawnFromKills, OnlySpawnFromKills)
// clang-format on

namespace {

// Shared by all items. While it is null, getWorldInfo returns a default-constructed ItemWorldInfo.
ItemBase::WorldSource gItemWorldSource = nullptr;

// The five attributes Strength .. Spirit follow the five base attributes.
constexpr int kFirstAttribute = kCharacterStatStrength;

// Keys of the reads that are more than one key's value.
struct ItemKeys {
    DatabaseKey name{"Name"}, itemType{"ItemType"}, minHealthGainBase{"MinHealthGainBase"},
        maxHealthGainBase{"MaxHealthGainBase"}, minHealthGainPerLevel{"MinHealthGainPerLevel"},
        maxHealthGainPerLevel{"MaxHealthGainPerLevel"}, minPowerGainBase{"MinPowerGainBase"},
        maxPowerGainBase{"MaxPowerGainBase"}, minPowerGainPerLevel{"MinPowerGainPerLevel"},
        maxPowerGainPerLevel{"MaxPowerGainPerLevel"}, itemRequirement{"ItemRequirement"},
        levelRequirement{"LevelRequirement"}, levelRequirementDiff{"LevelRequirementDiff"}, minLevel{"MinLevel"},
        unique{"Unique"}, artifact{"Artifact"}, set{"Set"}, magicRequirement{"MagicRequirement"},
        magicModifier{"MagicModifier"}, itemTimer{"ItemTimer"};
    // Base stats.
    DatabaseKey autoCalculateArmor{"AutoCalculateArmor"}, armorPerLevel{"ArmorPerLevel"}, armorBase{"ArmorBase"},
        defensePerLevel{"DefensePerLevel"}, defenseBase{"DefenseBase"}, speed{"Speed"},
        minDamagePerLevel{"MinDamagePerLevel"}, minDamageBase{"MinDamageBase"}, maxDamagePerLevel{"MaxDamagePerLevel"},
        maxDamageBase{"MaxDamageBase"};
    // Set entries.
    DatabaseKey partialBonusCount{"PartialBonusCount"}, partialBonusEffect{"PartialBonusStatusEffect"},
        partialBonusCount2{"PartialBonusCount2"}, partialBonusEffect2{"PartialBonusStatusEffect2"}, setItem{"Item"},
        fullBonusEffect{"FullBonusStatusEffect"};
    DatabaseKey archetype{"Archetype"};
    // The name table is entered at the first attribute, so index 0 here is the same attribute as
    // index 0 of statRequirements. meetsRequirements counts on that order.
    KeyFamily requirementBase{"", gCharacterStatNames + kFirstAttribute, ItemBase::kAttributeRequirementCount,
                              "ReqBase"};
    KeyFamily requirementPerLevel{"", gCharacterStatNames + kFirstAttribute, ItemBase::kAttributeRequirementCount,
                                  "ReqPerLevel"};
    KeyFamily attackSound{"AttackSound", gAttackSoundTypeTable};
};

const ItemKeys& keys()
{
    // Built at the first call and not at program start, because the key families use name tables
    // defined elsewhere that might not be constructed by then.
    static const ItemKeys k;
    return k;
}

// Reported only for a name that is there and unknown: most items leave these keys out.
template <class E, int N>
E lookupName(const String& name, const String (&names)[N], E defaultValue, const char* enumName)
{
    return static_cast<E>(enumNameToNum(name, names, N, defaultValue, enumName, name.empty()));
}

// Rounds down and not towards zero, so -1.5 becomes -2.
int floorToInt(float value) { return saturatingInt(std::floor(value)); }

StatusEffectBase* loadEffect(const String& entryName, int level)
{
    // Without a database, a name or a matching entry there is no effect and the result is null.
    // Otherwise the caller owns the new object and has to delete it.
    DatabaseEntry* e = gDatabase && !entryName.empty() ? gDatabase->findEntry(entryName) : nullptr;
    if (!e)
        return nullptr;
    StatusEffectBase* effect = new StatusEffectBase();
    effect->loadWithLevel(e, level);
    return effect;
}

} // namespace

const String& itemValueKindName(int kind)
{
    // The result is a reference, so the answer for a kind outside the table has to be an object
    // that outlives the call.
    static const String none;
    return kind >= 0 && kind < kItemValueKindCount ? gItemValueKindNames[kind] : none;
}

void ItemBase::setWorldSource(WorldSource source) { gItemWorldSource = source; }

ItemWorldInfo ItemBase::getWorldInfo() { return gItemWorldSource ? gItemWorldSource() : ItemWorldInfo(); }

// Picks a number within about a fifth of the value, with the limits rounded outwards: 7 gives the
// limits 5 and 9. The lower limit is at least 1, so a value of 1 has the limits 1 and 2. Values
// below 1 give 0, so a stat the item lacks stays absent.
int randomizeAround(int value)
{
    if (value < 1)
        return 0;
    const float v = static_cast<float>(value);
    const int lo = std::max(1, floorToInt(v - 0.2f * v));
    const int hi = saturatingInt(std::ceil(v + 0.2f * v));
    return RandomSystem::randomIntRange(lo, hi, 0);
}

// Goes one way only: the first ring, jewelry or hand location leads to the second, while the
// second itself gives kEquipedLocationNone.
EquipedLocation pairedEquipLocation(EquipedLocation location)
{
    switch (location) {
    case kEquipedLocationRing1: return kEquipedLocationRing2;
    case kEquipedLocationJewelry1: return kEquipedLocationJewelry2;
    case kEquipedLocationHandPrimary: return kEquipedLocationHandSecondary;
    default: return kEquipedLocationNone;
    }
}

// ---------------------------------------------------------------------------
// Life cycle

ItemBase::ItemBase()
{
    // Sized before reset, which only overwrites the elements that are there. reset also deletes
    // the effects, so their pointers must already be null at this point.
    statChanges.resize(kStatCount);
    covenantMultipliers.assign(kCovenantMultiplierTypeCount, 1.0f);
    ItemBase::reset();
}

ItemBase::~ItemBase()
{
    deleteUseEffects();
    deleteSetEffects();
}

void ItemBase::reset()
{
    armor = 0;
    defense = 0;
    minDamage.fill(0);
    maxDamage.fill(0);
    itemType = kItemTypeOther;
    canBeUsed = false;
    modifiers.clear();
    suffixCount = 0;
    prefixCount = 0;
    rarity = kItemRarityNormal;
    identified = false;
    alwaysIdentified = false;
    levelRequirement = 1;
    prefixName.clear();
    suffixName.clear();
    healthGainPercent = 0.0f;
    powerGainPercent = 0.0f;
    itemRequirement = kItemRequirementNone;
    size = 0;
    minHealthGain = 0;
    maxHealthGain = 0;
    minPowerGain = 0;
    maxPowerGain = 0;
    statChanges.fill(0);
    damageMult = 0.0f;
    minDamageMult = 0.0f;
    maxDamageMult = 0.0f;
    armorMult = 0.0f;
    weaponSpeed = 0.0f;
    modifiersAllowed = true;
    teleportHome = false;
    count = 1;
    statusEffectUseLevel = false;
    // Deleting also sets the pointers to null, so a later reset, a new read or the destructor does
    // not free the same effect twice.
    deleteUseEffects();
    speed = 5.0f;
    maxStack = 1;
    setEntry = nullptr;
    partialBonusCount = 0;
    partialBonusCount2 = 0;
    setItemCount = 0;
    deleteSetEffects();
    alwaysMagic = false;
    noDrop = false;
    guardMonster = nullptr;
    guardArchetype = nullptr;
    broken = false;
    canForceUse = false;
    std::fill(covenantMultipliers.begin(), covenantMultipliers.end(), 1.0f);
    canSpawnOnVendor = true;
    timeOnGround = 0.0f;
    clearCachedValues();
}

void ItemBase::deleteUseEffects()
{
    delete useEffect;
    useEffect = nullptr;
    delete useEffectPerLevel;
    useEffectPerLevel = nullptr;
}

void ItemBase::deleteSetEffects()
{
    delete partialBonusEffect;
    partialBonusEffect = nullptr;
    delete partialBonusEffect2;
    partialBonusEffect2 = nullptr;
    delete fullBonusEffect;
    fullBonusEffect = nullptr;
}

void ItemBase::clearCachedValues()
{
    // -1 marks both values as not worked out. Code that changes something they depend on has to
    // call this, as setBroken and InventoryBase::stackInto do.
    cachedValue = -1;
    cachedGuardUpkeep = -1;
}

void ItemBase::setBroken(bool value)
{
    broken = value;
    clearCachedValues();
}

void ItemBase::setGuardMonster(DatabaseEntry* entry)
{
    guardMonster = entry;
    // Cleared first, so that an entry of another type, or null, does not leave the archetype of
    // the previous monster behind.
    guardArchetype = nullptr;
    if (entry && entry->getType() == kDatabaseEntryTypeMonsterType && gGameDefinitions)
        guardArchetype = gGameDefinitions->findMonsterArchetype(entry->getString(keys().archetype));
}

// Meant to run once, after readDefinition has set the plain stats. Each run varies the current
// values: an armor of 10 may become 12, and a second run could then take it up to 15. Of the
// damage types only physical is varied.
void ItemBase::finishCreation()
{
    armor = randomizeAround(armor);
    defense = randomizeAround(defense);
    minDamage[kDamageTypePhysical] = randomizeAround(minDamage[kDamageTypePhysical]);
    maxDamage[kDamageTypePhysical] = randomizeAround(maxDamage[kDamageTypePhysical]);
}

// ---------------------------------------------------------------------------
// Reading a definition

void ItemBase::readDefinition(DatabaseEntry* entry)
{
    if (!entry)
        return;
    const ItemKeys& k = keys();
    const DatabaseEntry& e = *entry;
    // These plain fields have to come first. The steps below use itemLevel for everything that
    // grows with level, statusEffectName for the use effect and name for baseName.
    GV_ITEM_KEYS(GV_ENTRY_READ_ROW)
    // Most items have no fixed place: an absent key is none (-1), not place 0.
    static const DatabaseKey forcedSlotKey("ForcedItemSlot");
    forcedItemSlot = e.getInt(forcedSlotKey, -1);

    // Must be known before readBaseStats, which looks up the armor share by item type.
    itemType = lookupName(readText(e, k.itemType), gItemTypeNames, kItemTypeOther, "ItemType");
    readUseEffect();

    const float level = static_cast<float>(itemLevel);
    // Base plus level times the per-level value, rounded down: base 10 and 2.5 per level at item
    // level 5 make 22.5, so 22.
    minHealthGain = floorToInt(readFloat(e, k.minHealthGainBase) + level * readFloat(e, k.minHealthGainPerLevel));
    maxHealthGain = floorToInt(readFloat(e, k.maxHealthGainBase) + level * readFloat(e, k.maxHealthGainPerLevel));
    minPowerGain = floorToInt(readFloat(e, k.minPowerGainBase) + level * readFloat(e, k.minPowerGainPerLevel));
    maxPowerGain = floorToInt(readFloat(e, k.maxPowerGainBase) + level * readFloat(e, k.maxPowerGainPerLevel));
    itemRequirement =
        lookupName(readText(e, k.itemRequirement), gItemRequirementNames, kItemRequirementNone, "ItemRequirement");
    for (int i = 0; i < kAttributeRequirementCount; ++i)
        statRequirements[static_cast<size_t>(i)] =
            floorToInt(level * readFloat(e, k.requirementPerLevel[i]) + readFloat(e, k.requirementBase[i]));
    // The LevelRequirement key is only a switch. When on, the requirement follows the item level:
    // level 20 with a difference of -3 gives 17, and level 2 with -5 would give -3 and is raised
    // to 0. The sum is made in double, so large values do not overflow an int. When off, MinLevel
    // is used.
    if (readBool(e, k.levelRequirement))
        levelRequirement = saturatingInt(static_cast<double>(itemLevel) + readInt(e, k.levelRequirementDiff));
    else
        levelRequirement = readInt(e, k.minLevel);
    levelRequirement = std::max(levelRequirement, 0);
    if (readBool(e, k.unique))
        rarity = kItemRarityUnique;
    // Comes after Unique, so an entry with both keys set ends up as an artifact.
    if (readBool(e, k.artifact))
        rarity = kItemRarityArtifact;
    readSet(entry);
    for (const String& requirement : readTexts(e, k.magicRequirement))
        magicRequirements.push_back(
            lookupName(requirement, gMagicRequirementNames, kMagicRequirementNone, "MagicRequirement"));
    for (DatabaseEntry* modifier : readEntries(e, k.magicModifier))
        addMagicModifier(modifier, 0.5f, true);
    itemTimer = gItemTimerTable.nameToNum(readText(e, k.itemTimer));
    for (int i = 0; i < kAttackSoundTypeCount; ++i)
        attackSounds[static_cast<size_t>(i)] = readText(e, k.attackSound[i]);

    // The item's own name stands unless it is a set, unique or artifact item with a base entry to
    // take the name from. This has to follow readSet, which may still change the rarity.
    // getBaseItemEntry starts from getDefinition, not from the entry passed in here.
    baseName = name;
    if (isSetUniqueOrArtifact())
        if (const DatabaseEntry* base = getBaseItemEntry())
            baseName = readText(*base, k.name);
    // The results go straight into the item's own members; this works because readBaseStats reads
    // none of the fields it is given to fill.
    readBaseStats(entry, armor, defense, speed, minDamage[kDamageTypePhysical], maxDamage[kDamageTypePhysical]);
}

void ItemBase::readUseEffect()
{
    deleteUseEffects();
    // The level is the item's own only when statusEffectUseLevel is set, otherwise 1. The
    // per-level effect named by the loaded one is always read at level 1.
    useEffect = loadEffect(statusEffectName, statusEffectUseLevel ? itemLevel : 1);
    if (useEffect && useEffect->perLevelEntry) {
        useEffectPerLevel = new StatusEffectBase();
        useEffectPerLevel->loadWithLevel(useEffect->perLevelEntry, 1);
    }
}

// The set's own entry holds the bonuses; Unique and Artifact were read before,
// so a set item is Set whatever they say.
void ItemBase::readSet(DatabaseEntry* entry)
{
    const ItemKeys& k = keys();
    // Done before the check for a set, so an item read again with an entry outside any set keeps
    // no bonus effects of the old one.
    deleteSetEffects();
    setEntry = readEntry(*entry, k.set);
    if (!setEntry)
        return;
    const DatabaseEntry& s = *setEntry;
    partialBonusCount = readInt(s, k.partialBonusCount);
    partialBonusEffect = loadEffect(readText(s, k.partialBonusEffect), 1);
    partialBonusCount2 = readInt(s, k.partialBonusCount2);
    partialBonusEffect2 = loadEffect(readText(s, k.partialBonusEffect2), 1);
    // The number of items listed in the set's entry; getSetBonusItemCount returns it as the count
    // for the full bonus.
    setItemCount = readTexts(s, k.setItem).count();
    fullBonusEffect = loadEffect(readText(s, k.fullBonusEffect), 1);
    rarity = kItemRaritySet;
}

// Writes only to its output parameters, so the stats of any entry can be worked out at this item's
// level without changing the item. A null entry gives zeros.
void ItemBase::readBaseStats(const DatabaseEntry* entry, int& armorOut, int& defenseOut, float& speedOut,
                             int& minDamageOut, int& maxDamageOut) const
{
    armorOut = defenseOut = minDamageOut = maxDamageOut = 0;
    speedOut = 0.0f;
    if (!entry)
        return;
    const ItemKeys& k = keys();
    const DatabaseEntry& e = *entry;
    const float level = static_cast<float>(itemLevel);
    // Balanced armor is a share of what the item's requirement gives at this level, rounded up: a
    // share of 0.2 at level 10, with 4 per level and a base of 6, is 0.2 * 46 = 9.2, so 10.
    // Without the game definitions it is 0. Armor from the entry's own keys is rounded down
    // instead.
    if (readBool(e, k.autoCalculateArmor)) {
        const float percent = gGameDefinitions ? gGameDefinitions->getBalanceArmorPiecePercent(itemType) : 0.0f;
        const float base = gGameDefinitions ? gGameDefinitions->getBalanceBase(itemRequirement) : 0.0f;
        const float perLevel = gGameDefinitions ? gGameDefinitions->getBalancePerLevel(itemRequirement) : 0.0f;
        armorOut = saturatingInt(std::ceil(percent * (level * perLevel + base)));
    } else {
        armorOut = saturatingInt(std::floor(level * readFloat(e, k.armorPerLevel) + readFloat(e, k.armorBase)));
    }
    defenseOut = floorToInt(level * readFloat(e, k.defensePerLevel) + readFloat(e, k.defenseBase));
    // Read before the damage, which is multiplied by it: 1.5 per level and a base of 3 at level 10
    // make 18, and a speed of 2.5 turns that into 45. An entry whose speed is 0 therefore has no
    // damage.
    speedOut = readFloat(e, k.speed);
    minDamageOut = floorToInt((level * readFloat(e, k.minDamagePerLevel) + readFloat(e, k.minDamageBase)) * speedOut);
    maxDamageOut = floorToInt((level * readFloat(e, k.maxDamagePerLevel) + readFloat(e, k.maxDamageBase)) * speedOut);
}

// ---------------------------------------------------------------------------
// Queries

float ItemBase::getCovenantMultiplier(int type) const
{
    // A type outside the array gives 1, which leaves whatever it multiplies unchanged.
    return covenantMultipliers.validIndex(type) ? covenantMultipliers[static_cast<size_t>(type)] : 1.0f;
}

String ItemBase::getAttackSound(int type) const
{
    return type >= 0 && type < kAttackSoundTypeCount ? attackSounds[static_cast<size_t>(type)] : String();
}

EquipedLocation ItemBase::getEquipLocation() const
{
    return gGameDefinitions ? gGameDefinitions->getEquipLocationOfType(itemType) : kEquipedLocationNone;
}

bool ItemBase::isWeapon() const
{
    // Tests a range of the enum, so a new weapon requirement counts as a weapon only if its number
    // lies between the dagger's and the staff's.
    return itemRequirement >= kItemRequirementWeaponDagger && itemRequirement <= kItemRequirementWeaponStaff;
}

bool ItemBase::isArmor() const
{
    // The cape is named separately because it is not part of the range from cloth to plate.
    return (itemRequirement >= kItemRequirementArmorCloth && itemRequirement <= kItemRequirementArmorPlate) ||
           itemRequirement == kItemRequirementCape;
}

bool ItemBase::isInStashOrLoot() const
{
    // inventoryGroup is set by InventoryBag::setItem when the item enters a bag and is not cleared
    // when it leaves, so the answer is about the last bag the item was put in.
    return inventoryGroup == kInventoryGroupIndexStash || inventoryGroup == kInventoryGroupIndexLoot;
}

bool ItemBase::isEquipmentInContainerBag() const
{
    const bool inContainer =
        (inventoryGroup >= kInventoryGroupIndexBag1 && inventoryGroup <= kInventoryGroupIndexBag4) ||
        (inventoryGroup >= kInventoryGroupIndexStashBag1 && inventoryGroup <= kInventoryGroupIndexStashBag8);
    // The types listed here are not treated as equipment; every other type, including one added
    // later, counts as equipment once it lies in a carried or stash bag.
    switch (itemType) {
    case kItemTypeTome:
    case kItemTypeRelic:
    case kItemTypeTreasureMap:
    case kItemTypeFood:
    case kItemTypeDrink:
    case kItemTypeOther: return false;
    default: return inContainer;
    }
}

bool ItemBase::isTradeWorthy() const
{
    // noDrop decides first, so even a relic or chest that may not be dropped is not worth trading.
    // Types not listed below need a rarity above normal.
    if (noDrop)
        return false;
    switch (itemType) {
    case kItemTypeRelic:
    case kItemTypeChest:
    case kItemTypeHandPrimary:
    case kItemTypeHandSecondary: return true;
    default: return rarity > kItemRarityNormal;
    }
}

bool ItemBase::needsIdentification() const
{
    // Only an item with at least one prefix or suffix has something to identify; a plain item
    // never asks for it, even with identified still false.
    return !identified && !alwaysIdentified && (prefixCount > 0 || suffixCount > 0);
}

bool ItemBase::matchesKeyName(const String& key) const
{
    for (const String& k : keyNames)
        if (k.compareNoCase(key) == 0)
            return true;
    return false;
}

bool ItemBase::isSetUniqueOrArtifact() const
{
    return rarity == kItemRaritySet || rarity == kItemRarityUnique || rarity == kItemRarityArtifact;
}

DatabaseEntry* ItemBase::getBaseItemEntry() const
{
    DatabaseEntry* e = getDefinition();
    if (!e || !isSetUniqueOrArtifact())
        return e;
    // A set or unique item is one step away from its base item, an artifact two. The result is
    // null when the chain of bases ends earlier.
    e = e->getBase();
    if (e && rarity == kItemRarityArtifact)
        e = e->getBase();
    return e;
}

// An absent, zero or negative time falls back to 5, so callers get a positive number.
float ItemBase::getUseEffectTime() const { return useEffectTime > 0.0f ? useEffectTime : 5.0f; }

int ItemBase::getSetBonusItemCount(const StatusEffectBase* effect) const
{
    if (!effect)
        return 0;
    // Compares definitions and not pointers, so another copy of the same effect is recognised too.
    // An effect that is none of the set's bonuses gives 0.
    const DatabaseEntry* d = effect->getDefinition();
    if (partialBonusEffect && d == partialBonusEffect->getDefinition())
        return partialBonusCount;
    if (partialBonusEffect2 && d == partialBonusEffect2->getDefinition())
        return partialBonusCount2;
    if (fullBonusEffect && d == fullBonusEffect->getDefinition())
        return setItemCount;
    return 0;
}

String ItemBase::getBasicTypeText() const
{
    switch (itemRequirement) {
    case kItemRequirementArmorCloth: return "$$BasicTypeClothArmor$$";
    case kItemRequirementArmorLeather: return "$$BasicTypeLeatherArmor$$";
    case kItemRequirementArmorMail: return "$$BasicTypeMailArmor$$";
    case kItemRequirementArmorPlate: return "$$BasicTypePlateArmor$$";
    case kItemRequirementWeaponDagger: return "$$BasicTypeDagger$$";
    case kItemRequirementWeaponAxe: return "$$BasicTypeAxe$$";
    case kItemRequirementWeaponSword: return "$$BasicTypeSword$$";
    case kItemRequirementWeaponSwordTwoHanded: return "$$BasicTypeSwordTwoHanded$$";
    case kItemRequirementWeaponMace: return "$$BasicTypeMace$$";
    case kItemRequirementWeaponStaff: return "$$BasicTypeStaff$$";
    case kItemRequirementShield: return "$$BasicTypeShield$$";
    default: return String();
    }
}

bool ItemBase::hasRightClickAction() const
{
    return isInStashOrLoot() || needsIdentification() || isEquipmentInContainerBag() || canBeUsed;
}

float ItemBase::getPriceMult() const { return 1.0f; }

// ---------------------------------------------------------------------------
// Placement

bool ItemBase::fitsSlotType(int slotType) const
{
    // From head to jewelry the slot types and item types share their numbers, so they can be
    // compared directly. The two enums have to stay aligned over that range.
    if (slotType >= kItemSlotTypeHead && slotType <= kItemSlotTypeJewelry)
        return itemType == slotType;
    switch (slotType) {
    case kItemSlotTypeHandPrimary:
        // An either-hand item fits both hands, but a two-handed one only the primary.
        // InventoryBase::getHandConflict then sees to it that the secondary hand is cleared.
        return itemType == kItemTypeHandPrimary || itemType == kItemTypeHandEither || itemType == kItemTypeHandBoth;
    case kItemSlotTypeHandSecondary: return itemType == kItemTypeHandSecondary || itemType == kItemTypeHandEither;
    case kItemSlotTypeRanged: return itemType == kItemTypeRanged;
    case kItemSlotTypeBag: return itemType == kItemTypeBag;
    case kItemSlotTypeGuard: return itemType == kItemTypeGuard;
    case kItemSlotTypeRelic: return itemType == kItemTypeRelic;
    case kItemSlotTypeTome: return itemType == kItemTypeTome;
    case kItemSlotTypeGeneral: return true;
    default: return false;
    }
}

bool ItemBase::meetsRequirements(ItemOwner* owner, bool allowUnidentified) const
{
    const Stats* stats = owner ? owner->getStats() : nullptr;
    if (!stats || !owner->canUseItemRequirement(itemRequirement))
        return false;
    // Stops before the level and attribute checks, but after the owner's right to use this kind of
    // item, which holds for unidentified items as well.
    if (allowUnidentified && needsIdentification())
        return true;
    if (stats->get(kCharacterStatLevel) < levelRequirement)
        return false;
    for (int i = 0; i < kAttributeRequirementCount; ++i)
        if (stats->get(kFirstAttribute + i) < statRequirements[static_cast<size_t>(i)])
            return false;
    return true;
}

bool ItemBase::canPlaceInSlot(int slotType, ItemOwner* owner, int group, int index) const
{
    // General slots come first and need no owner, so an inventory whose getOwner returns null can
    // still store items.
    if (slotType == kItemSlotTypeGeneral)
        return true;
    if (!owner || !owner->getStats() || slotType == kItemSlotTypeNone)
        return false;
    if (!owner->canUseItemSlot(static_cast<ItemSlotType>(slotType)) || !meetsRequirements(owner, false))
        return false;
    // An item that is not a bag may still go onto a bag slot when the bag lying there has room,
    // since it can then go inside. The requirements above have to be met in this case too.
    if (slotType == kItemSlotTypeBag && itemType != kItemTypeBag) {
        const ItemBase* holder = owner->getItem(group, index);
        if (holder && holder->itemType == kItemTypeBag &&
            owner->hasFreeSlot(InventoryBase::getContainerBag(group, index)))
            return true;
    }
    return fitsSlotType(slotType);
}

bool ItemBase::canPlaceAt(int group, int index, ItemOwner* owner) const
{
    // Stays General for every group but Equipment and for an index outside the equipment
    // locations, so in those cases canPlaceInSlot accepts the item at once.
    int slotType = kItemSlotTypeGeneral;
    if (group == kInventoryGroupIndexEquipment && index >= 0 && index < kEquipedLocationCount) {
        switch (index) {
        case kEquipedLocationRing1:
        case kEquipedLocationRing2: slotType = kItemSlotTypeRing; break;
        case kEquipedLocationJewelry1:
        case kEquipedLocationJewelry2: slotType = kItemSlotTypeJewelry; break;
        case kEquipedLocationHandPrimary: slotType = kItemSlotTypeHandPrimary; break;
        case kEquipedLocationHandSecondary: slotType = kItemSlotTypeHandSecondary; break;
        case kEquipedLocationRanged: slotType = kItemSlotTypeRanged; break;
        case kEquipedLocationNone: slotType = kItemSlotTypeNone; break;
        default:
            // Head .. Feet share their numbers.
            slotType = index;
            break;
        }
    }
    return canPlaceInSlot(slotType, owner, group, index);
}

// Puts a in the low half and b in the high half: a = 3 and b = 2 give 0x00020003, which is 131075.
// Only the low 16 bits of each survive. The work is done unsigned, so that a large b can be
// shifted into the top bit.
int32_t ItemBase::packTwo16(int a, int b)
{
    const uint32_t word = (static_cast<uint32_t>(a) & 0xffffu) | (static_cast<uint32_t>(b) & 0xffffu) << 16;
    return static_cast<int32_t>(word);
}

void ItemBase::unpackTwo16(int32_t value, int& a, int& b)
{
    const uint32_t word = static_cast<uint32_t>(value);
    // Both halves come back as 0 to 65535, so a negative number does not survive the round trip: a
    // packed -1 is read as 65535.
    a = static_cast<int>(word & 0xffffu);
    b = static_cast<int>(word >> 16);
}
