// What the server's items, the client's items and every item on the ground or
// in an inventory share: the values of the item's definition, what makes one
// instance differ from another of the same definition (magic modifiers, rolled
// base values, stack count, identification, the bag it lies in, a guard), and
// the rules every side needs (slots, requirements, values, prices, tooltips and
// the item's stream form).
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/Stats.h"
#include "engine/core/String.h"
#include "engine/objects/SimpleData.h"
#include "game/defs/ItemValueKind.h"
#include "game/enums/GameEnums.h"
#include "game/enums/NameTables.h"

class ItemOwner;
class MonsterArchetype;
class PackedData;
class StatusEffectBase;

// One magic modifier on an item: its definition and where each of its rolled
// values lies between the low and the high end (0 to 1).
struct ItemModifier {
    DatabaseEntry* modifier = nullptr;
    float quality = 0.0f;

    bool operator==(const ItemModifier& other) const { return modifier == other.modifier && quality == other.quality; }
};

// What an item's stream holds: enough to rebuild the item.
struct ItemStreamRecord {
    // Null for an unknown name or index.
    DatabaseEntry* definition = nullptr;
    bool identified = false;
    // Without the modifiers this database does not know.
    Array<ItemModifier> modifiers;
    int32_t armor = 0;
    int32_t defense = 0;
    int32_t minDamage = 0;
    int32_t maxDamage = 0;
    int32_t count = 1;
    DatabaseEntry* guardMonster = nullptr;
    bool broken = false;
};

// What the current world tells items: its difficulty level and the lowest
// monster level of its levels.
struct ItemWorldInfo {
    int difficulty = 0;
    int lowestMonsterLevel = 1;
};

// The money and the spare crystals per tax period of the covenant looking at an item.
struct CovenantFunds {
    int32_t money = 0;
    int32_t spareCrystals = 0;
};

// The arguments of an item's tooltip besides the item and its viewer.
struct ItemDescriptionContext {
    // The viewer's covenant; null when there is none.
    const CovenantFunds* covenant = nullptr;
    // Offered in a vendor's slot.
    bool forSale = false;
    // A gambler's offer.
    bool gamble = false;
    // The vendor's buy-back slot.
    bool repurchase = false;
    // A vendor is open, so the viewer could sell the item.
    bool selling = false;
    // No action hints, always the value (character exports).
    bool summary = false;
    // The tome already stands on the viewer's bookshelf.
    bool onBookshelf = false;
    // The loot on show belongs to someone else.
    bool foreignLoot = false;
    bool showSellValue = false;
    bool showHints = false;
};

// The name of an ItemValueKind; empty outside the table.
const String& itemValueKindName(int kind);

// 0 below 1; else a uniform integer in [max(1, floor(0.8 v)), ceil(1.2 v)] from stream 0.
int randomizeAround(int value);
// A quality for a modifier that was given none: below 0.5 two times in three.
float randomModifierQuality();
// The paired slot of Ring1, Jewelry1 and HandPrimary; None for every other.
EquipedLocation pairedEquipLocation(EquipedLocation location);

class ItemBase : public SafeClass {
public:
    // BaseStrength .. Lives.
    static constexpr int kStatCount = kCharacterStatLives + 1;
    static constexpr int kAttributeRequirementCount = 5;
    // A stream naming more modifiers than this is damaged.
    static constexpr int kMaxStreamModifiers = 64;

    using WorldSource = ItemWorldInfo (*)();
    // Installed by the world; unset there is no world (difficulty 0, lowest level 1).
    static void setWorldSource(WorldSource source);
    static ItemWorldInfo getWorldInfo();

    ItemBase();
    ~ItemBase() override;
    // Items own their status effects; copies go through copyFrom.
    ItemBase(const ItemBase&) = delete;
    ItemBase& operator=(const ItemBase&) = delete;

    // ----- Definition -----

    // Reads every key of an Item entry; a null entry changes nothing. Does not
    // reset first: callers that change an item's definition reset before.
    void readDefinition(DatabaseEntry* entry) override;
    virtual bool hasRightClickAction() const;
    // The factor on the value as a price.
    virtual float getPriceMult() const;
    // Once on a newly made item: rolls the base values around their definition's.
    virtual void finishCreation();
    virtual void reset();

    // The base values of an entry at this item's level.
    void readBaseStats(const DatabaseEntry* entry, int& armorOut, int& defenseOut, float& speedOut, int& minDamageOut,
                       int& maxDamageOut) const;
    // A MonsterType entry also finds its archetype.
    void setGuardMonster(DatabaseEntry* entry);
    void deleteUseEffects();
    void clearCachedValues();
    void setBroken(bool value);
    void setInventoryGroup(InventoryGroupIndex group) { inventoryGroup = group; }

    // ----- Queries -----

    int getStat(int stat) const { return statChanges.get(stat); }
    float getCovenantMultiplier(int type) const;
    String getAttackSound(int type) const;
    EquipedLocation getEquipLocation() const;
    bool isWeapon() const;
    bool isArmor() const;
    bool isShield() const { return itemRequirement == kItemRequirementShield; }
    bool isStack() const { return maxStack >= 2 && count > 1; }
    bool isInStashOrLoot() const;
    bool isEquipmentInContainerBag() const;
    bool isTradeWorthy() const;
    bool needsIdentification() const;
    bool hasOnlyPrefixes() const { return suffixCount == 0 && prefixCount > 0; }
    bool hasOnlySuffixes() const { return prefixCount == 0 && suffixCount > 0; }
    bool canBeUsedFromInventory() const { return canBeUsed && !useOnPickup; }
    bool hasGuardMonster() const { return guardMonster != nullptr; }
    bool hasUseEffectName() const { return !useEffectName.empty(); }
    bool hasKeyNames() const { return !keyNames.empty(); }
    bool matchesKeyName(const String& key) const;
    // Set, Unique and Artifact items: the entry they are based on (Artifact: two steps up).
    DatabaseEntry* getBaseItemEntry() const;
    float getUseEffectTime() const;
    // How many set items the bonus effect needs; 0 for any other effect.
    int getSetBonusItemCount(const StatusEffectBase* effect) const;
    String getBasicTypeText() const;
    bool isSetUniqueOrArtifact() const;

    // ----- Placement -----

    bool fitsSlotType(int slotType) const;
    bool meetsRequirements(ItemOwner* owner, bool allowUnidentified) const;
    bool canPlaceInSlot(int slotType, ItemOwner* owner, int group, int index) const;
    bool canPlaceAt(int group, int index, ItemOwner* owner) const;

    static int32_t packTwo16(int a, int b);
    static void unpackTwo16(int32_t value, int& a, int& b);

    // ----- Magic modifiers -----

    // Quality below 0 asks for a random one; force passes over ModifiersAllowed.
    bool addMagicModifier(DatabaseEntry* modifier, float quality, bool force);
    bool allowsMagicRequirement(int requirement) const;
    void updateRarityFromModifiers();
    // Adds the bonuses of every modifier; apply once, on a fresh definition.
    void applyMagicModifiers();
    static float readModifierValue(const DatabaseEntry* modifier, const String& key, int level, float defaultBase,
                                   float defaultPerLevel);
    static int rollModifierInt(int value, float quality);
    static float rollModifierFloat(float value, float quality);
    static float rollCovenantFactor(float multiplier, float quality);

    // ----- Stream -----

    void write(PackedData& stream, bool withNames) const;
    // Reads the fields of one item without applying them (also to skip an item).
    static void readRecord(PackedData& stream, bool withNames, int version, ItemStreamRecord& out);
    // Brings the item into the state read. False when the item is to be dropped:
    // the stream failed or named an unknown definition (reported once).
    [[nodiscard]] bool read(PackedData& stream, bool withNames, int version);
    bool apply(const ItemStreamRecord& record);
    bool differsFromStream(int definitionIndex, const Array<ItemModifier>& list, int armorValue, int defenseValue,
                           int minPhysical, int maxPhysical) const;
    void rebuild(int definitionIndex, const Array<ItemModifier>& list, int armorValue, int defenseValue,
                 int minPhysical, int maxPhysical);
    // Through a stream without names; false when the other has no definition.
    bool copyFrom(const ItemBase& other);

    // ----- Combat values -----

    int getArmor() const;
    int getDefense() const;
    float getSpeed() const;
    // DamageType 0..5, or 7 for the sum of all.
    int getMinDamage(int type) const;
    int getMaxDamage(int type) const;
    float getDps() const;
    float getTimeOnGround() const;

    // ----- Values and prices -----

    int getValue(bool withCount);
    void computeValue();
    float getBaseStatValue(float dps, int armorValue, int defenseValue) const;
    int getGamblePrice();
    int getGuardLevel() const;
    int computeGuardValue();
    void computeGuardUpkeep();
    int getGuardUpkeep();
    // floor(value x sell percent) of the value without the count.
    int getSellPrice();

    // ----- Texts -----

    // Appends the tooltip to text.
    void getDescription(ItemOwner* owner, const ItemDescriptionContext& context, String& text);
    String getDisplayName(bool withColor) const;

    // ----- Fields -----

    Stats statChanges;
    Array<ItemModifier> modifiers;
    String onUseSkillName;
    String name;
    String description;
    String qualityName;
    String baseName;
    bool canBeUsed = false;
    String textureName;
    int32_t size = 0;
    int32_t itemLevel = 0;
    int32_t levelRequirement = 1;
    float modifierLevelRequirement = 0.0f;
    ItemRequirement itemRequirement = kItemRequirementNone;
    std::array<int32_t, kAttributeRequirementCount> statRequirements{};
    ItemType itemType = kItemTypeOther;
    ItemRarity rarity = kItemRarityNormal;
    DatabaseEntry* setEntry = nullptr;
    int32_t partialBonusCount = 0;
    StatusEffectBase* partialBonusEffect = nullptr;
    int32_t partialBonusCount2 = 0;
    StatusEffectBase* partialBonusEffect2 = nullptr;
    int32_t setItemCount = 0;
    StatusEffectBase* fullBonusEffect = nullptr;
    String prefixName;
    String suffixName;
    int32_t armor = 0;
    int32_t defense = 0;
    InventoryGroupIndex inventoryGroup = kInventoryGroupIndexMain;
    bool identified = false;
    bool alwaysIdentified = false;
    int32_t suffixCount = 0;
    int32_t prefixCount = 0;
    String statusEffectName;
    StatusEffectBase* useEffect = nullptr;
    StatusEffectBase* useEffectPerLevel = nullptr;
    int32_t minHealthGain = 0;
    int32_t maxHealthGain = 0;
    int32_t minPowerGain = 0;
    int32_t maxPowerGain = 0;
    float healthGainPercent = 0.0f;
    float powerGainPercent = 0.0f;
    bool modifiersAllowed = true;
    bool teleportHome = false;
    std::array<int32_t, kDamageTypeCount> minDamage{};
    std::array<int32_t, kDamageTypeCount> maxDamage{};
    float damageMult = 0.0f;
    float minDamageMult = 0.0f;
    float maxDamageMult = 0.0f;
    float armorMult = 0.0f;
    Array<MagicRequirement> magicRequirements;
    int32_t cachedValue = -1;
    int32_t cachedGuardUpkeep = -1;
    int32_t count = 1;
    String dropSoundName;
    bool statusEffectUseLevel = false;
    float speed = 5.0f;
    float weaponSpeed = 0.0f;
    int32_t maxStack = 1;
    ItemTimer itemTimer = kItemTimerNone;
    float itemTimerTime = 0.0f;
    std::array<String, kAttackSoundTypeCount> attackSounds;
    String textFile;
    bool alwaysMagic = false;
    bool noDrop = false;
    bool noStash = false;
    DatabaseEntry* guardMonster = nullptr;
    MonsterArchetype* guardArchetype = nullptr;
    bool broken = false;
    bool canForceUse = false;
    float valueMult = 0.0f;
    Array<float> covenantMultipliers;
    Color color;
    int32_t forcedItemSlot = -1;
    bool canSpawnOnVendor = true;
    String useEffectName;
    float useEffectTime = 0.0f;
    String useSoundName;
    String disappearSoundName;
    bool useOnPickup = false;
    bool useStatChanges = false;
    DatabaseEntry* nextItemInCycle = nullptr;
    Array<String> keyNames;
    bool gem = false;
    float spawnChance = 0.0f;
    bool randomDirection = false;
    bool disappear = false;
    bool fadeOnPickup = false;
    float timeOnGround = 0.0f;
    String pickupText;
    bool onlySpawnFromKills = false;

private:
    void deleteSetEffects();
    void readUseEffect();
    void appendGambleOffer(ItemOwner* owner, String& text);
    void appendUnidentified(const ItemDescriptionContext& context, String& text) const;
    void appendGuardLines(String& text) const;
    void appendCombatLines(String& text) const;
    void appendBonusLines(String& text) const;
    void appendSetLines(ItemOwner* owner, String& text) const;
    void appendRequirementLines(ItemOwner* owner, const Stats& stats, String& text) const;
    void appendHints(const ItemDescriptionContext& context, String& text) const;
    void appendValueLines(ItemOwner* owner, const ItemDescriptionContext& context, String& text);
};
