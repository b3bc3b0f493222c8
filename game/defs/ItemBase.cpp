/*
 * Turns database entries into the values an item carries, then answers where the item fits, who
 * can use it and which bonuses belong to it. Values that depend on the entries alone are gathered
 * into a kept record; readDefinition copies that record into the item and works out on the spot
 * what needs effects, colours or the game definitions. Order counts: a reused item is reset before
 * it is read again, and finishCreation rolls the base values afterwards. The item deletes its use
 * and set bonus effects itself, while database entries are only pointed to. The world is reached
 * through one function pointer shared by all items.
 */
#include "game/defs/ItemBase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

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

// Shared by all items; while it is null, getWorldInfo answers with a default ItemWorldInfo.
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
    // Looked up in a guard's monster entry by setGuardMonster, not in the item's own entry.
    DatabaseKey archetype{"Archetype"};
    // The names start at Strength, so index 0 to 4 of both requirement families matches the index
    // into statRequirements and the offset meetsRequirements adds to kFirstAttribute.
    KeyFamily requirementBase{"", gCharacterStatNames + kFirstAttribute, ItemBase::kAttributeRequirementCount,
                              "ReqBase"};
    KeyFamily requirementPerLevel{"", gCharacterStatNames + kFirstAttribute, ItemBase::kAttributeRequirementCount,
                                  "ReqPerLevel"};
    KeyFamily attackSound{"AttackSound", gAttackSoundTypeTable};
};

const ItemKeys& keys()
{
    // Built on the first call rather than at program start, because the name tables it draws on
    // live in other source files and C++ does not fix the order in which globals of different
    // files are initialised.
    static const ItemKeys k;
    return k;
}

// Reported only for a name that is there and unknown: most items leave these keys out.
template <class E, int N>
E lookupName(const String& name, const String (&names)[N], E defaultValue, const char* enumName)
{
    return static_cast<E>(enumNameToNum(name, names, N, defaultValue, enumName, name.empty()));
}

// Rounds down before converting, where a plain cast would cut towards zero: -0.5 becomes -1, not
// 0.
int floorToInt(float value) { return saturatingInt(std::floor(value)); }

// Gives null when there is no database, the name is empty or no entry has that name, so callers
// must expect null. Otherwise the caller owns the new effect and has to delete it.
StatusEffectBase* loadEffect(const String& entryName, int level)
{
    DatabaseEntry* e = gDatabase && !entryName.empty() ? gDatabase->findEntry(entryName) : nullptr;
    if (!e)
        return nullptr;
    StatusEffectBase* effect = new StatusEffectBase();
    effect->loadWithLevel(e, level);
    return effect;
}

// A name of a fixed table as an entry gives it: the number of a name the table
// holds, or the text of one it lacks, which each reader looks up again so that
// every item reading it still reports it.
struct TableName {
    // At 0 or above this is the resolved number and text stays empty; -1 means text holds the name
    // to look up again.
    int value = -1;
    String text;

    template <int N>
    void read(const String& name, const String (&names)[N], int defaultValue)
    {
        // This lookup is quiet and uses -1 as its default, so that an unknown name can be told
        // from a known one. An absent ItemType ends with value kItemTypeOther and no text, while a
        // misspelt one keeps value -1 and its text, which resolve then looks up with reporting on.
        value = enumNameToNum(name, names, N, -1, String(), true);
        if (value < 0 && name.empty())
            value = defaultValue;
        if (value < 0)
            text = name;
    }
    template <class E, int N>
    E resolve(const String (&names)[N], E defaultValue, const char* enumName) const
    {
        // A stored number skips the lookup. The other path searches the table again on each call,
        // which is what repeats the report for each item made from the entry.
        return value >= 0 ? static_cast<E>(value) : lookupName(text, names, defaultValue, enumName);
    }
};

// The keys of an item's base values.
struct BaseStatKeys {
    bool autoCalculateArmor = false;
    float armorPerLevel = 0.0f, armorBase = 0.0f, defensePerLevel = 0.0f, defenseBase = 0.0f, speed = 0.0f,
          minDamagePerLevel = 0.0f, minDamageBase = 0.0f, maxDamagePerLevel = 0.0f, maxDamageBase = 0.0f;

    // Only copies keys and computes nothing, so the result can be kept in a record while
    // baseStatsOf runs again for each item with the current balance.
    void read(const DatabaseEntry& e)
    {
        using namespace entry_read;
        const ItemKeys& k = keys();
        autoCalculateArmor = readBool(e, k.autoCalculateArmor);
        armorPerLevel = readFloat(e, k.armorPerLevel);
        armorBase = readFloat(e, k.armorBase);
        defensePerLevel = readFloat(e, k.defensePerLevel);
        defenseBase = readFloat(e, k.defenseBase);
        speed = readFloat(e, k.speed);
        minDamagePerLevel = readFloat(e, k.minDamagePerLevel);
        minDamageBase = readFloat(e, k.minDamageBase);
        maxDamagePerLevel = readFloat(e, k.maxDamagePerLevel);
        maxDamageBase = readFloat(e, k.maxDamageBase);
    }
};

// The balance of armour pieces comes from the definitions, not the entry: worked out on each read.
void baseStatsOf(const BaseStatKeys& v, int itemLevel, ItemType itemType, ItemRequirement itemRequirement,
                 int& armorOut, int& defenseOut, float& speedOut, int& minDamageOut, int& maxDamageOut)
{
    const float level = static_cast<float>(itemLevel);
    // The balance formula ignores the entry's own armour keys and rounds up, while the plain one
    // rounds down. With a piece percent of 0.5, level 10, 3 per level and a base of 5, the armour
    // is 0.5 x 35 = 17.5, so 18. Without game definitions all three factors are 0 and so is the
    // armour.
    if (v.autoCalculateArmor) {
        const float percent = gGameDefinitions ? gGameDefinitions->getBalanceArmorPiecePercent(itemType) : 0.0f;
        const float base = gGameDefinitions ? gGameDefinitions->getBalanceBase(itemRequirement) : 0.0f;
        const float perLevel = gGameDefinitions ? gGameDefinitions->getBalancePerLevel(itemRequirement) : 0.0f;
        armorOut = saturatingInt(std::ceil(percent * (level * perLevel + base)));
    } else {
        armorOut = saturatingInt(std::floor(level * v.armorPerLevel + v.armorBase));
    }
    defenseOut = floorToInt(level * v.defensePerLevel + v.defenseBase);
    speedOut = v.speed;
    // Speed is multiplied in before rounding, so these are damage per hit scaled by the weapon's
    // speed, and a speed of 0 gives 0 damage. Level 10 with 1.5 per level, base 2 and speed 2.5
    // gives 17 x 2.5 = 42.5, so 42.
    minDamageOut = floorToInt((level * v.minDamagePerLevel + v.minDamageBase) * speedOut);
    maxDamageOut = floorToInt((level * v.maxDamagePerLevel + v.maxDamageBase) * speedOut);
}

// What an item takes from its entry, its set's entry and the entries they
// name, read once per entry and kept until the database changes: an item is
// made again from its definition each time a character or a message names it.
// What the colour system and the definitions give is worked out on each read.
struct ItemDefinitionRecord {
    // The same key list declares the fields here, reads them in read and moves them in
    // readDefinition. A new row therefore needs an ItemBase member of the same name and a fitting
    // type.
    GV_ITEM_KEYS(GV_ENTRY_RECORD_FIELD)
    String colorText;
    int32_t forcedItemSlot = -1;
    TableName itemType, itemRequirement, itemTimer;
    int32_t minHealthGain = 0, maxHealthGain = 0, minPowerGain = 0, maxPowerGain = 0;
    std::array<int32_t, ItemBase::kAttributeRequirementCount> statRequirements{};
    int32_t levelRequirement = 0;
    bool unique = false, artifact = false;
    // Points into the database and is not owned; the same holds for magicModifiers and
    // nextItemInCycle.
    DatabaseEntry* setEntry = nullptr;
    int32_t partialBonusCount = 0, partialBonusCount2 = 0, setItemCount = 0;
    String partialBonusEffect, partialBonusEffect2, fullBonusEffect;
    Array<TableName> magicRequirements;
    Array<DatabaseEntry*> magicModifiers;
    std::array<String, kAttackSoundTypeCount> attackSounds;
    BaseStatKeys baseStats;

    void read(const DatabaseEntry& e)
    {
        using namespace entry_read;
        const ItemKeys& k = keys();
        // Has to run first, because it fills itemLevel, which the gains, attribute requirements
        // and level requirement below are computed from.
        GV_ITEM_KEYS(GV_ENTRY_READ_ROW)
        static const DatabaseKey colorKey("Color");
        colorText = e.getString(colorKey);
        // Most items have no fixed place: an absent key is none (-1), not place 0.
        static const DatabaseKey forcedSlotKey("ForcedItemSlot");
        forcedItemSlot = e.getInt(forcedSlotKey, -1);
        itemType.read(readText(e, k.itemType), gItemTypeNames, kItemTypeOther);

        const float level = static_cast<float>(itemLevel);
        // Each gain is base plus level times the per-level key, rounded down once at the end: base
        // 10 with 2.5 per level at level 5 is 22.5, stored as 22.
        minHealthGain = floorToInt(readFloat(e, k.minHealthGainBase) + level * readFloat(e, k.minHealthGainPerLevel));
        maxHealthGain = floorToInt(readFloat(e, k.maxHealthGainBase) + level * readFloat(e, k.maxHealthGainPerLevel));
        minPowerGain = floorToInt(readFloat(e, k.minPowerGainBase) + level * readFloat(e, k.minPowerGainPerLevel));
        maxPowerGain = floorToInt(readFloat(e, k.maxPowerGainBase) + level * readFloat(e, k.maxPowerGainPerLevel));
        itemRequirement.read(readText(e, k.itemRequirement), gItemRequirementNames, kItemRequirementNone);
        for (int i = 0; i < ItemBase::kAttributeRequirementCount; ++i)
            statRequirements[static_cast<size_t>(i)] =
                floorToInt(level * readFloat(e, k.requirementPerLevel[i]) + readFloat(e, k.requirementBase[i]));
        // LevelRequirement is a switch, not a level. When it is on, the requirement follows the
        // item level: level 20 with a difference of -5 needs 15, and level 3 with -5 gives -2,
        // which the clamp below raises to 0. The sum is made in double so that two large integers
        // cannot overflow. When it is off, MinLevel is taken as it is.
        if (readBool(e, k.levelRequirement))
            levelRequirement = saturatingInt(static_cast<double>(itemLevel) + readInt(e, k.levelRequirementDiff));
        else
            levelRequirement = readInt(e, k.minLevel);
        levelRequirement = std::max(levelRequirement, 0);
        unique = readBool(e, k.unique);
        artifact = readBool(e, k.artifact);
        setEntry = readEntry(e, k.set);
        // Without a set the counts stay 0 and the effect names empty, so readDefinition has no
        // bonuses to load.
        if (setEntry) {
            const DatabaseEntry& s = *setEntry;
            partialBonusCount = readInt(s, k.partialBonusCount);
            partialBonusEffect = readText(s, k.partialBonusEffect);
            partialBonusCount2 = readInt(s, k.partialBonusCount2);
            partialBonusEffect2 = readText(s, k.partialBonusEffect2);
            // The number of Item texts in the set's entry is the size of the full set, which
            // getSetBonusItemCount returns for the full bonus.
            setItemCount = readTexts(s, k.setItem).count();
            fullBonusEffect = readText(s, k.fullBonusEffect);
        }
        // Unknown names are kept as text and in their place, so the list is as long as the one in
        // the entry and each unknown name is still reported when an item reads it.
        for (const String& requirement : readTexts(e, k.magicRequirement)) {
            TableName name;
            name.read(requirement, gMagicRequirementNames, kMagicRequirementNone);
            magicRequirements.push_back(name);
        }
        magicModifiers = readEntries(e, k.magicModifier);
        // The timer's name is reported when it is missing too.
        const String timer = readText(e, k.itemTimer);
        // The quiet lookup yields a timer even for a name the table lacks, so the result is turned
        // back into a name and compared, ignoring case. Only a match counts as found; otherwise
        // the text is kept for the reporting lookup in readDefinition.
        const ItemTimer found = gItemTimerTable.nameToNum(timer, true);
        if (gItemTimerTable.numToName(found).compareNoCase(timer) == 0)
            itemTimer.value = found;
        else
            itemTimer.text = timer;
        for (int i = 0; i < kAttackSoundTypeCount; ++i)
            attackSounds[static_cast<size_t>(i)] = readText(e, k.attackSound[i]);
        baseStats.read(e);
    }
};

} // namespace

// Returns a reference, so the empty answer for a kind outside the table has to be a static string
// that outlives the call.
const String& itemValueKindName(int kind)
{
    static const String none;
    return kind >= 0 && kind < kItemValueKindCount ? gItemValueKindNames[kind] : none;
}

// The latest source replaces the one before; passing null goes back to the default world.
void ItemBase::setWorldSource(WorldSource source) { gItemWorldSource = source; }

ItemWorldInfo ItemBase::getWorldInfo() { return gItemWorldSource ? gItemWorldSource() : ItemWorldInfo(); }

int randomizeAround(int value)
{
    // Zero stays zero here; without this test the lower bound of 1 below would give an item armour
    // or damage its definition does not have.
    if (value < 1)
        return 0;
    const float v = static_cast<float>(value);
    // The range is widened to whole numbers at both ends: 7 gives 5.6 to 8.4, so 5 to 9. For 1 the
    // lower end would be 0, and the bound of 1 makes the range 1 to 2, so a value that exists
    // never rolls away to nothing.
    const int lo = std::max(1, floorToInt(v - 0.2f * v));
    const int hi = saturatingInt(std::ceil(v + 0.2f * v));
    return RandomSystem::randomIntRange(lo, hi, 0);
}

// Works in one direction only: Ring1 leads to Ring2, but Ring2 gives None. Callers start from the
// first slot of a pair.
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
    // The sizes are set before reset, which only fills the elements that are already there.
    statChanges.resize(kStatCount);
    covenantMultipliers.assign(kCovenantMultiplierTypeCount, 1.0f);
    // Named with its class because a virtual call in a constructor does not reach a derived class.
    // Fields that a derived reset would set are still untouched after this.
    ItemBase::reset();
}

// Frees only the effects. The set entry, guard entry and guard archetype are borrowed pointers and
// must not be deleted here.
ItemBase::~ItemBase()
{
    deleteUseEffects();
    deleteSetEffects();
}

// Brings an item back to a plain state before another definition is read into it. Fields not
// touched here, such as name and itemLevel, keep their old values until readDefinition overwrites
// them; inventoryGroup is kept too, since it tells where the item lies and not what it is.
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
    // Each pointer is nulled after its delete, because these helpers run repeatedly on one item:
    // in reset, again in readDefinition and finally in the destructor.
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
    // Both go back to -1, the value they start with, so that a figure worked out for the item's
    // earlier state is not kept.
    cachedValue = -1;
    cachedGuardUpkeep = -1;
}

// Change the flag through this method: assigning the field directly would leave the cached value
// and upkeep from before the change.
void ItemBase::setBroken(bool value)
{
    broken = value;
    clearCachedValues();
}

void ItemBase::setGuardMonster(DatabaseEntry* entry)
{
    guardMonster = entry;
    // Cleared first, so that a null entry, an entry of another type or absent game definitions
    // leave no archetype of the previous guard behind.
    guardArchetype = nullptr;
    if (entry && entry->getType() == kDatabaseEntryTypeMonsterType && gGameDefinitions)
        guardArchetype = gGameDefinitions->findMonsterArchetype(entry->getString(keys().archetype));
}

// Each of the four values is rolled on its own and replaced in place, so a second call would roll
// around the already rolled numbers and drift from the definition. Of the damage types only
// physical is rolled, the one readDefinition fills from the base values.
void ItemBase::finishCreation()
{
    armor = randomizeAround(armor);
    defense = randomizeAround(defense);
    minDamage[kDamageTypePhysical] = randomizeAround(minDamage[kDamageTypePhysical]);
    maxDamage[kDamageTypePhysical] = randomizeAround(maxDamage[kDamageTypePhysical]);
}

// ---------------------------------------------------------------------------
// Reading a definition

#define GV_ITEM_RECORD_MOVE(kind, member, key) member = std::move(record.member);

// Fills the item in dependency order: plain keys first, then the use effect, requirements, rarity
// and set, then modifiers, and the base values last.
void ItemBase::readDefinition(DatabaseEntry* entry)
{
    if (!entry)
        return;
    // A copy: an effect or modifier read below may change the database, which drops the kept records.
    ItemDefinitionRecord record = cachedRecord<ItemDefinitionRecord>(*entry);
    // Moving out of the record is fine because it is this call's own copy; the kept one stays
    // whole for the next item.
    GV_ITEM_KEYS(GV_ITEM_RECORD_MOVE)
    color = colorNamed(record.colorText);
    forcedItemSlot = record.forcedItemSlot;

    itemType = record.itemType.resolve(gItemTypeNames, kItemTypeOther, "ItemType");
    // Needs statusEffectName, statusEffectUseLevel and itemLevel, which the moves above have just
    // set.
    readUseEffect();

    minHealthGain = record.minHealthGain;
    maxHealthGain = record.maxHealthGain;
    minPowerGain = record.minPowerGain;
    maxPowerGain = record.maxPowerGain;
    itemRequirement = record.itemRequirement.resolve(gItemRequirementNames, kItemRequirementNone, "ItemRequirement");
    statRequirements = record.statRequirements;
    levelRequirement = record.levelRequirement;
    if (record.unique)
        rarity = kItemRarityUnique;
    // Tested after Unique, so an entry with both flags becomes an Artifact. With neither flag and
    // no set, rarity keeps the value it had, which is Normal after a reset.
    if (record.artifact)
        rarity = kItemRarityArtifact;
    // The set's own entry holds the bonuses; Unique and Artifact were read
    // before, so a set item is Set whatever they say.
    deleteSetEffects();
    setEntry = record.setEntry;
    if (setEntry) {
        partialBonusCount = record.partialBonusCount;
        // Set bonuses are loaded at level 1 whatever the item's level. A bonus the set does not
        // name leaves its pointer null.
        partialBonusEffect = loadEffect(record.partialBonusEffect, 1);
        partialBonusCount2 = record.partialBonusCount2;
        partialBonusEffect2 = loadEffect(record.partialBonusEffect2, 1);
        setItemCount = record.setItemCount;
        fullBonusEffect = loadEffect(record.fullBonusEffect, 1);
        rarity = kItemRaritySet;
    }
    for (const TableName& requirement : record.magicRequirements)
        magicRequirements.push_back(
            requirement.resolve(gMagicRequirementNames, kMagicRequirementNone, "MagicRequirement"));
    // Modifiers from the definition get the fixed middle quality 0.5 instead of a random one, and
    // force lets them in even where ModifiersAllowed is off.
    for (DatabaseEntry* modifier : record.magicModifiers)
        addMagicModifier(modifier, 0.5f, true);
    itemTimer = record.itemTimer.value >= 0 ? static_cast<ItemTimer>(record.itemTimer.value)
                                            : gItemTimerTable.nameToNum(record.itemTimer.text);
    attackSounds = std::move(record.attackSounds);

    // Starts as the item's own name and is replaced only for Set, Unique and Artifact items that
    // have a base entry. It must follow the rarity steps above, since rarity decides whether and
    // how far to climb.
    baseName = name;
    if (isSetUniqueOrArtifact())
        if (const DatabaseEntry* base = getBaseItemEntry())
            baseName = readText(*base, keys().name);
    // Runs after itemType and itemRequirement are resolved, because the armour balance is looked
    // up by both.
    baseStatsOf(record.baseStats, itemLevel, itemType, itemRequirement, armor, defense, speed,
                minDamage[kDamageTypePhysical], maxDamage[kDamageTypePhysical]);
}

void ItemBase::readUseEffect()
{
    deleteUseEffects();
    useEffect = loadEffect(statusEffectName, statusEffectUseLevel ? itemLevel : 1);
    // The per-level effect describes one level's worth, so it is loaded at level 1 and exists only
    // when the main effect names such an entry.
    if (useEffect && useEffect->perLevelEntry) {
        useEffectPerLevel = new StatusEffectBase();
        useEffectPerLevel->loadWithLevel(useEffect->perLevelEntry, 1);
    }
}

// Applies another entry's keys to this item's level, type and requirement, and leaves the item
// unchanged. The entry's own ItemLevel is not used.
void ItemBase::readBaseStats(const DatabaseEntry* entry, int& armorOut, int& defenseOut, float& speedOut,
                             int& minDamageOut, int& maxDamageOut) const
{
    // Cleared before the null test, so a caller without an entry gets zeros and not leftover
    // numbers.
    armorOut = defenseOut = minDamageOut = maxDamageOut = 0;
    speedOut = 0.0f;
    if (!entry)
        return;
    BaseStatKeys values;
    values.read(*entry);
    baseStatsOf(values, itemLevel, itemType, itemRequirement, armorOut, defenseOut, speedOut, minDamageOut,
                maxDamageOut);
}

// ---------------------------------------------------------------------------
// Queries

float ItemBase::getCovenantMultiplier(int type) const
{
    // A type outside the list gets 1, the factor that changes nothing.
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
    // A range test: it relies on the weapon requirements standing together in the enum from dagger
    // to staff, so a value inserted between them counts as a weapon.
    return itemRequirement >= kItemRequirementWeaponDagger && itemRequirement <= kItemRequirementWeaponStaff;
}

bool ItemBase::isArmor() const
{
    // Cloth to plate is a range of neighbouring enum values; the cape lies outside it and is
    // tested by itself. Shields are not armour here and have isShield.
    return (itemRequirement >= kItemRequirementArmorCloth && itemRequirement <= kItemRequirementArmorPlate) ||
           itemRequirement == kItemRequirementCape;
}

bool ItemBase::isInStashOrLoot() const
{
    return inventoryGroup == kInventoryGroupIndexStash || inventoryGroup == kInventoryGroupIndexLoot;
}

bool ItemBase::isEquipmentInContainerBag() const
{
    // True for the four carried bags and the eight stash bags, but not for the main inventory or
    // the stash itself.
    const bool inContainer =
        (inventoryGroup >= kInventoryGroupIndexBag1 && inventoryGroup <= kInventoryGroupIndexBag4) ||
        (inventoryGroup >= kInventoryGroupIndexStashBag1 && inventoryGroup <= kInventoryGroupIndexStashBag8);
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
    // Tested first, so a relic or hand item that cannot be dropped is not worth trading either.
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
    // Modifiers alone do not ask for identification: at least one has to count as a prefix or
    // suffix.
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
    // Set and Unique items stand one step above their base, Artifacts two. Either step can end in
    // null, which callers have to check.
    e = e->getBase();
    if (e && rarity == kItemRarityArtifact)
        e = e->getBase();
    return e;
}

// Zero and negative times, including that of an entry without the key, fall back to 5.
float ItemBase::getUseEffectTime() const { return useEffectTime > 0.0f ? useEffectTime : 5.0f; }

int ItemBase::getSetBonusItemCount(const StatusEffectBase* effect) const
{
    if (!effect)
        return 0;
    // Compares definitions and not pointers, so an effect loaded separately from the same entry is
    // recognised as this item's bonus. When two bonuses share a definition, the first test that
    // matches decides.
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
    // Requirements without a text of their own, capes among them, give an empty string.
    default: return String();
    }
}

bool ItemBase::hasRightClickAction() const
{
    return isInStashOrLoot() || needsIdentification() || isEquipmentInContainerBag() || canBeUsed;
}

// The neutral factor; derived classes override it to shift an item's price.
float ItemBase::getPriceMult() const { return 1.0f; }

// ---------------------------------------------------------------------------
// Placement

bool ItemBase::fitsSlotType(int slotType) const
{
    // From Head to Jewelry the slot types and item types have equal numbers, so one comparison
    // covers them all. Both enums must keep that order in step.
    if (slotType >= kItemSlotTypeHead && slotType <= kItemSlotTypeJewelry)
        return itemType == slotType;
    switch (slotType) {
    case kItemSlotTypeHandPrimary:
        // An item for either hand fits both hand slots, while one that takes both hands goes into
        // the primary slot only.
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
    // No owner or an owner without stats meets nothing, even for an item that has no requirements.
    const Stats* stats = owner ? owner->getStats() : nullptr;
    if (!stats || !owner->canUseItemRequirement(itemRequirement))
        return false;
    // Skips only the level and attribute tests; the owner must already be able to use this kind of
    // item.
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
    // Comes before the owner tests, so a general slot takes any item even when owner is null.
    if (slotType == kItemSlotTypeGeneral)
        return true;
    if (!owner || !owner->getStats() || slotType == kItemSlotTypeNone)
        return false;
    // These tests also hold for dropping an item onto a bag below, so an item its owner cannot use
    // is refused there as well.
    if (!owner->canUseItemSlot(static_cast<ItemSlotType>(slotType)) || !meetsRequirements(owner, false))
        return false;
    // Putting something other than a bag on a bag slot means putting it into the bag that lies
    // there. It is allowed when that slot holds a bag with a free place; otherwise fitsSlotType
    // refuses it.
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
    // Every group but equipment uses this general type, and so does an equipment index out of
    // range; canPlaceInSlot then accepts without further tests.
    int slotType = kItemSlotTypeGeneral;
    if (group == kInventoryGroupIndexEquipment && index >= 0 && index < kEquipedLocationCount) {
        switch (index) {
        // Both slots of a pair ask for the same slot type, so a ring fits either ring slot.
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

int32_t ItemBase::packTwo16(int a, int b)
{
    // The first value takes the low 16 bits and the second the high ones: 3 and 2 give 2 x 65536 +
    // 3 = 131075. Larger values lose their upper bits, so 65537 is stored as 1. The shift is done
    // unsigned because moving a bit into the sign of an int is not well defined in older C++.
    const uint32_t word = (static_cast<uint32_t>(a) & 0xffffu) | (static_cast<uint32_t>(b) & 0xffffu) << 16;
    return static_cast<int32_t>(word);
}

void ItemBase::unpackTwo16(int32_t value, int& a, int& b)
{
    const uint32_t word = static_cast<uint32_t>(value);
    // Both results are in 0 to 65535, without a sign: a -1 given to packTwo16 comes back as 65535.
    a = static_cast<int>(word & 0xffffu);
    b = static_cast<int>(word >> 16);
}
