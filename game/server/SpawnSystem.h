// The server's maker of random content: magic items with their rarities and
// modifiers, the loot of monsters and chests, and (with the monsters) the
// enchantments and objects of a level. Its tuning comes from the "SpawnSystem"
// entry; weighted pools of candidates by level are built once from every Item,
// MagicModifier, MonsterEnhancement and Trap entry of the database.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "game/defs/EntityBase.h"
#include "game/enums/NameTables.h"

class Actor;
class Chest;
class DatabaseEntry;
class Entity;
class MonsterType;
class Item;
class ModelResource;
class ItemBase;
class Sentient;
class TrapGround;

// One weighted candidate of a pool.
struct SpawnInfo {
    DatabaseEntry* entry = nullptr;
    float chance = 0.0f;
    int minLevel = 1;
    int maxLevel = 1;
};

// Candidates with level ranges, and per level the sum of the chances of the
// candidates whose range holds it. Levels are always clamped to 1..105.
class SpawnPool {
public:
    static constexpr int kMaxLevel = 105;

    static int clampLevel(int level) { return level < 1 ? 1 : (level > kMaxLevel ? kMaxLevel : level); }

    // The maximum is clamped to 1..105, then the minimum to 1..maximum.
    void add(DatabaseEntry* entry, float chance, int minLevel, int maxLevel);
    // A candidate for the level drawn by weight on stream 0; null when the
    // level's weights add up to nothing.
    DatabaseEntry* pick(int level) const;
    float getChanceSum(int level) const { return sums_[static_cast<size_t>(clampLevel(level))]; }
    int count() const { return infos_.count(); }
    const SpawnInfo& at(int i) const { return infos_[static_cast<size_t>(i)]; }
    void clear();

private:
    Array<SpawnInfo> infos_;
    // Index 0 holds nothing.
    std::array<float, kMaxLevel + 1> sums_{};
};

class SpawnSystem {
public:
    enum PoolIndex : int {
        kPoolBaseItems,
        kPoolSetItems,
        kPoolUniqueItems,
        kPoolArtifacts,
        kPoolPrefixes,
        kPoolSuffixes,
        kPoolMinorEnhancements,
        kPoolEnhancements,
        kPoolMajorEnhancements,
        kPoolNpcEnhancements,
        kPoolTraps,
        kPoolCount,
    };
    // Item levels stop here (pools go to 105).
    static constexpr int kMaxItemLevel = 100;
    // The most modifiers a random item gets.
    static constexpr int kMaxModifiers = 4;
    static constexpr float kUniqueSpawnSoundRange = 150.0f;

    // What a killed monster of one rarity drops.
    struct MonsterLoot {
        float itemChance = 0.0f;
        int minItems = 0;
        int maxItems = 0;
        int increasedMagicChance = 0;
        int levelIncrease = 0;
        // Attached at "origin" of a monster of the rarity.
        String effectModel;
    };

    static void create();
    static void destroy();

    // Reads the entry, builds the pools and registers the console commands.
    // Without the entry every setting stays 0 and every pool empty.
    void loadSettings();
    void loadSpawnPools();

    // ----- Items -----

    // A new item not yet in the world, or null. A negative spread, chance or
    // levels-above means the settings' default.
    Item* createRandomItem(int baseLevel, int magicBonus, int minSpread, int maxSpread, float aboveBaseChance,
                           int maxAboveBase, DatabaseEntry* fixedEntry, ItemRarity minRarity);
    // An item level in 1..100.
    int pickItemLevel(int baseLevel, int minSpread, int maxSpread, ItemRarity rarity, float aboveBaseChance,
                      int maxAboveBase) const;
    // The climb from the minimum rarity, each step's chance raised by the bonus.
    ItemRarity rollItemRarity(int magicBonus, ItemRarity minRarity) const;
    // The chances of each rarity's climb after the bonus is spread over them.
    void getEffectiveRarityChances(int magicBonus, std::array<float, kItemRarityCount>& out) const;
    // A prefix or a suffix (the kind the item lacks); null when none fits the level.
    DatabaseEntry* pickMagicModifier(const ItemBase* item, int baseLevel) const;
    // An item of the entry with its modifiers applied, guarded by the monster
    // type when one is given, lying for ever where it falls near the position;
    // null without an entry or a spot.
    Item* createItem(DatabaseEntry* entry, const Position& position, DatabaseEntry* guardMonster, bool wideSearch);
    // A random item of the entry, placed on the ground near the position; null
    // when none is made or placed.
    Item* dropRandomItem(DatabaseEntry* entry, const Position& position);
    // The base item derived from the entry with the highest minimum level not
    // above the level, its modifiers applied; null when none.
    Item* createItemOfBase(int level, DatabaseEntry* baseEntry);
    // The minimum plus one for each further item an even draw (raised by the
    // extra chance) allows.
    int rollItemCount(int minimum, int maximum, int extraItemsChance) const;
    // Loot: nothing unless a draw allows it, then each item into the receiver
    // (when there is one and it does not fall into the world) or onto the ground.
    void dropLoot(float chance, int minimum, int maximum, int level, int extraItemsChance, int magicBonus,
                  float inWorldChance, const Position& position, Sentient* receiver, Entity* source);
    void dropLootItem(int level, int magicBonus, const Position& position, Sentient* receiver, Entity* source);
    // An opened chest's random loot onto the ground, the opener's bonuses added
    // to the chest's.
    void dropChestLoot(Chest* chest, int extraItemsChance, int magicBonus);
    // A new chest for the level, not yet in the game: of the entry (without
    // one the level's pick; none: null) at the chest level (0: an item level
    // drawn around the level's monster level), its placement drawn.
    Chest* createChest(int levelIndex, DatabaseEntry* entry, int chestLevel);

    // A guard for sale at monster levels lo..hi: a random type that can be a
    // guard there and a random item entry of ItemType Guard; false when either
    // is missing.
    bool pickGuardType(int lo, int hi, MonsterType*& type, DatabaseEntry*& itemEntry) const;

    // ----- Level blocks -----

    // What the block's layout and counts hold is placed once: true when done
    // (or nothing is to be done), false to be asked again later (no player
    // yet, or the level is not loaded).
    bool populateBlock(int level, int blockIndex, bool force);
    // The entity a tile's model names (its entry's ObjectType), facing the
    // spawn tag; null for a model that names none or a kind placed elsewhere.
    Entity* placeObjectFromModel(int level, int tileX, int tileY, const ResourceHandle& model, int spawnTag);
    // The same for an object saved at a position with its model's file name.
    Entity* placeObjectAt(const Position& position, int spawnTag, const String& modelFile);
    // The same with the model requested already (as requestObjectModel does).
    Entity* placeObjectAt(const Position& position, int spawnTag, const ResourceHandle& model);
    // The model of a saved object, requested as placeObjectAt requests it.
    static void requestObjectModel(const String& modelFile, ResourceHandle& model);
    // A model many objects are placed with (a loaded world's), taken and
    // looked at once.
    struct ObjectModel {
        HeldModel held;
        const ModelResource* resource = nullptr;
        // The entry its ObjectType names, while the database stands.
        DatabaseEntry* entry = nullptr;
        uint64_t revision = 0;

        void hold(const ResourceHandle& model);
        // The same for a resource fetched already.
        void hold(const ResourceHandle& model, const ModelResource* fetched);
        bool isStale() const;

    private:
        void take(const ModelResource* fetched);
    };
    static void holdObjectModel(const String& modelFile, ObjectModel& model);
    Entity* placeObjectAt(const Position& position, int spawnTag, const ObjectModel& model);
    // The model a save names, looked up as outside input: false, with nothing
    // requested for the clients, for a name that is no model file the assets hold.
    static bool holdSavedModel(const String& modelFile, ObjectModel& model);
    // Whether a load makes the entity again from its saved model: the model
    // names an entry of a kind of object that placeObjectAt makes.
    static bool canMakeAgainFromModel(const Entity* entity);
    // An object of the class the model's kind makes, outside the game, that a
    // saved record is read into when its object could not be placed (a plain
    // entity, which reads nothing, when the kind keeps no record).
    Entity* newRecordReader(const ObjectModel& model);

    // A random chest of the position's level at the free spot nearest it.
    Chest* spawnChest(const Position& position);
    // A random ground trap of the level, built, not yet in the game; null
    // when the level has no trap entry.
    TrapGround* createGroundTrap(int levelIndex, int level);
    // Level -1: the level's monster level.
    TrapGround* spawnGroundTrap(const Position& position, int level);
    // The chest nearest the position within the layout-item radius that takes
    // the entry as content; false when none does.
    static bool putIntoNearbyChest(DatabaseEntry* entry, const Position& position);

    // How far a created object may be moved from its spot: as many rings as a
    // block is wide in placement cells.
    static int getPlacementRings();

    // ----- Monsters -----

    // A monster of the type (its unique or legend version when the rarity asks
    // and it has one, else a lower rarity), set up at the level with its rarity
    // enhancement and enchantments, not yet in the game; null without a type.
    Actor* createMonster(const MonsterType* type, MonsterRarity rarity, int level, bool keepModel, bool noEnchantments);
    // The type's own rarity, or a rolled one when it is Normal.
    Actor* createMonsterOfType(const MonsterType* type, int level, int levelIndex, bool keepModel,
                               MonsterRarity minRarity);
    // The climb from the minimum rarity by the level's day or night chances.
    MonsterRarity rollMonsterRarity(int levelIndex, const MonsterType* type, MonsterRarity minRarity) const;
    // A monster of one of the level's types, or a wandering recruit by the
    // level's NPC spawn chance times the multiplier; null when none is made.
    Actor* createRandomMonster(int levelIndex, float recruitMult, bool keepModel, MonsterRarity minRarity);
    // One of the four kinds of recruit, drawn by a uniform float, of a type
    // fitting the level; null when none fits.
    Actor* createPotentialRecruit(int level, MonsterRarity rarity, bool noEnchantments);
    // The character a covenant's recruit record copies (made by the
    // potential-recruit maker at the level, Normal, without enchantments).
    Actor* createRecruitMonster(int classValue, int level);
    // A recruit record's monster made anew: the type of that database entry at
    // the level (Normal, without enchantments); null when the entry names none.
    Actor* makeRecruitMonster(int monsterTypeEntry, int level);
    // A random monster of the position's level placed near it; null when none
    // is made or it may not stand there.
    Actor* spawnRandomMonster(const Position& position, MonsterRarity minRarity);
    // No living monster of the same archetype within the archetype's
    // MinDistanceFromSameType (when that is at least a tile).
    bool canSpawnMonsterAt(Actor* monster, const Position& position) const;
    // Into the game at the free spot nearest the position; a monster that finds
    // no slot is deleted and false is answered.
    bool placeMonster(Actor* monster, const Position& position, const MonsterType* type);
    Actor* spawnMonsterOfArchetype(const Position& position, const String& archetype, int level);
    // Level -1: the type's minimum level.
    Actor* spawnMonsterOfType(const Position& position, const MonsterType* type, int level, MonsterRarity minRarity);
    // Null for an entry that is no monster type.
    Actor* spawnMonsterByEntry(const Position& position, DatabaseEntry* typeEntry, int level);
    // An ordinary spawnable type of the level range, uniformly; null when none.
    const MonsterType* pickRandomMonsterType(int minLevel, int maxLevel) const;
    // The loot of a killed monster into its corpse or, by the in-world chance,
    // onto the ground; then the quest item its archetype may drop.
    void dropMonsterLoot(Actor* monster, float inWorldChance, int extraItemsChance, int magicBonus);
    void dropQuestItem(Actor* monster);

    // ----- Monster enchantments -----

    // The pool of a non-player character, else by rarity: the minor one for
    // Common and Uncommon, else one of the three by the two chances; then a
    // pick of it at the level.
    DatabaseEntry* pickEnchantment(MonsterRarity rarity, bool nonPlayerCharacter, int level) const;
    // The trap pool's pick for the level.
    DatabaseEntry* pickTrapEntry(int level) const { return getPool(kPoolTraps).pick(level); }

    // A plain new item of the entry: set up, and its modifiers applied when asked.
    static Item* newItem(DatabaseEntry* entry, bool applyModifiers);

    // ----- Settings -----

    const SpawnPool& getPool(int pool) const { return pools_[static_cast<size_t>(pool)]; }
    int getItemRarityChance(int rarity) const;
    float getLevelSpreadMult(int rarity) const;
    const MonsterLoot& getMonsterLoot(int rarity) const;
    int getMonsterEnchantmentNormalChance() const { return monsterEnchantmentNormalChance_; }
    int getMonsterEnchantmentMajorChance() const { return monsterEnchantmentMajorChance_; }
    int getMinLevelSpread() const { return minLevelSpread_; }
    int getMaxLevelSpread() const { return maxLevelSpread_; }
    int getMinItemDropLevelSpread() const { return minItemDropLevelSpread_; }
    int getMaxItemDropLevelSpread() const { return maxItemDropLevelSpread_; }
    int getMaxItemDropLevelAboveBase() const { return maxItemDropLevelAboveBase_; }
    float getItemDropAboveBaseLevel() const { return itemDropAboveBaseLevel_; }
    int getMinModifierLevelSpread() const { return minModifierLevelSpread_; }
    int getMaxModifierLevelSpread() const { return maxModifierLevelSpread_; }
    int getMaxNormalItemLevel() const { return maxNormalItemLevel_; }
    // MinLevelSpread plus the spread's growth towards MaxNormalItemLevel.
    int getLevelSpread(int minSpread, int maxSpread, int level) const;

private:
    SpawnSystem() = default;

    // placeObjectFromModel's work, for a model looked at already.
    Entity* placeObject(int level, int tileX, int tileY, const ObjectModel& model, int spawnTag);

    void readSettings(const DatabaseEntry& e);
    static void registerCommands();

    std::array<int, kItemRarityCount> itemRarityChance_{};
    std::array<float, kItemRarityCount> levelSpreadMult_{};
    std::array<SpawnPool, kPoolCount> pools_;
    int monsterEnchantmentNormalChance_ = 0;
    int monsterEnchantmentMajorChance_ = 0;
    std::array<MonsterLoot, kMonsterRarityCount> monsterLoot_;
    int minLevelSpread_ = 0;
    int maxLevelSpread_ = 0;
    int minItemDropLevelSpread_ = 0;
    int maxItemDropLevelSpread_ = 0;
    int maxItemDropLevelAboveBase_ = 0;
    float itemDropAboveBaseLevel_ = 0.0f;
    int minModifierLevelSpread_ = 0;
    int maxModifierLevelSpread_ = 0;
    // A divisor: at least 1 once read.
    int maxNormalItemLevel_ = 0;
};

extern SpawnSystem* gSpawnSystem;
