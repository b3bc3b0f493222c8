// Everything the game's rules read from the database and never change: the
// definition lists, the constants of the "GameSystem" entry and the rule
// formulas built on them. Created once right after the database has loaded,
// read-only afterwards (server and client read it without locks), destroyed at
// shutdown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/ColorType.h"
#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/database/Database.h"
#include "game/defs/DefinitionList.h"
#include "game/defs/GameSystemKeys.h"
#include "game/defs/ItemValueKind.h"
#include "game/enums/GameEnums.h"
#include "game/enums/NameTables.h"

class Attachment;
class CharacterClass;
class CovenantBase;
class CovenantDefinition;
class CovenantTrait;
class InventoryBase;
class ItemBase;
class MonsterArchetype;
class MonsterBaseInfo;
class MonsterType;
class NpcChat;
class PackedData;
class QuestDefinition;
class SkillDefinition;
class SkillTree;
class Stats;
class Time;

// The first five CharacterStat values, the base attributes.
constexpr int kBaseAttributeCount = 5;

class GameDefinitions {
public:
    // The experience table holds one value per level: MaxLevel is limited so
    // that a damaged entry cannot size it without bound.
    static constexpr int kMaxLevelLimit = 10000;
    // Save files from this version on name definition records; older ones and
    // network messages number them.
    static constexpr int kFirstNamedRefVersion = 38;

    // The start position of a level's area (the world answers it; (0, 0) for a
    // level it does not have).
    using LevelStartPositionSource = Vector2 (*)(int level, const String& name);

    // Sets the global pointer before loading: loaders read values back through it.
    static void create();
    static void destroy();
    // Installed by the world; unset, every level's start position is (0, 0).
    static void setLevelStartPositionSource(LevelStartPositionSource source);

    GameDefinitions();
    ~GameDefinitions();
    GameDefinitions(const GameDefinitions&) = delete;
    GameDefinitions& operator=(const GameDefinitions&) = delete;

    // Every list and value, in an order where each step finds what it reads.
    void loadAll();
    void createQualityVariants();
    // The variant named item + "-" + the quality text, when the item has that
    // text; false when the database had no slot for it.
    bool addQualityVariant(DatabaseEntry* item, const DatabaseKey& qualityKey, int levelChange);

    // Skill definitions, in flat order; null outside the list.
    SkillDefinition* getSkillDefinition(int index) const;
    int getNumSkillDefinitions() const { return skillDefinitions_.count(); }
    // The first record whose entry has exactly this name (case counts); -1 or null.
    int getSkillIndex(const String& name) const;
    SkillDefinition* findSkillDefinition(const String& name) const;

    // Skill trees, by entry name (exact).
    SkillTree* findSkillTree(const String& name) const;
    int getNumSkillTrees() const { return skillTrees_.count(); }

    // Character classes: the list position is the class index.
    int getNumCharacterClasses() const { return characterClasses_.count(); }
    // Null outside the list.
    CharacterClass* getCharacterClass(int index) const;
    // By the name of the class's entry, case-blind.
    CharacterClass* findCharacterClassByEntryName(const String& name) const;
    // 0 when none.
    int getCharacterClassIndexByEntryName(const String& name) const;
    // By the class's display name, case-blind.
    CharacterClass* findCharacterClass(const String& name) const;
    // 0 when none.
    int getCharacterClassIndex(const String& name) const;
    // The class of entry "ClassMonsterGeneric"; 0 when none.
    int getGenericMonsterClassIndex() const;
    // The display name, with every "$$" removed when strip is set; empty outside the list.
    String getCharacterClassName(int index, bool strip) const;
    // The class's entry name with every "Class" removed (ClassWarrior gives Warrior).
    String getMonsterClassName(int index) const;

    // Covenant definitions by list index; null for an index outside the list
    // (indices arrive in messages and saves).
    int getNumCovenantDefinitions() const { return covenantDefinitions_.count(); }
    CovenantDefinition* getCovenantDefinition(int index) const;
    // The index of the definition of that entry name (exact), -1 when none.
    int getCovenantDefinitionIndex(const String& name) const;

    // Covenant traits by list index (null outside the list) and by entry name
    // (exact; null when none).
    int getNumCovenantTraits() const { return covenantTraits_.count(); }
    CovenantTrait* getCovenantTrait(int index) const;
    CovenantTrait* findCovenantTrait(const String& name) const;

    // Attachments, by entry name (exact).
    Attachment* findAttachment(const String& name) const;
    int getNumAttachments() const { return attachments_.count(); }

    // NPC chats, all of them and by entry name (exact; null when none).
    int getNumNpcChats() const { return npcChats_.count(); }
    const Array<NpcChat*>& getNpcChats() const { return npcChats_.records(); }
    NpcChat* findNpcChat(const String& name) const;

    // Monster records. The base info of a class; null outside the class list.
    MonsterBaseInfo* getMonsterBaseInfo(int classIndex) const;
    int getNumMonsterTypes() const { return monsterTypes_.count(); }
    // Null outside the list.
    MonsterType* getMonsterType(int index) const;
    // The type whose entry is the database's entry of that index.
    MonsterType* getMonsterTypeByEntry(int databaseIndex) const;
    // By the type's entry name, case-blind.
    MonsterType* findMonsterType(const String& name) const;
    // Null outside the list.
    MonsterArchetype* getMonsterArchetype(int index) const;
    int getNumMonsterArchetypes() const { return monsterArchetypes_.count(); }
    // By the archetype's name (exact).
    MonsterArchetype* findMonsterArchetype(const String& name) const;
    // Monster types for a level, in list order. A mode filters by rarity: 0 leaves
    // out Unique and Legend types, 5 takes only Unique ones, 6 only Legend ones,
    // any other value takes all. Only types that may spawn are counted.
    int countMonsterTypesForLevel(int level, int mode) const;
    // The n-th of those, from 0; null when there are n or fewer.
    MonsterType* getMonsterTypeForLevel(int level, int n, int mode) const;
    // Flags for collectMonsterTypes.
    enum : int {
        kCollectGuards = 2,
        kCollectUnique = 4,
        kCollectLegend = 8,
        kCollectUniqueOrLegend = 16,
        kCollectBosses = 32,
    };
    // Every type whose level range overlaps [minLevel, maxLevel] and that passes
    // each flag that is set.
    void collectMonsterTypes(int flags, Array<MonsterType*>& out, int minLevel, int maxLevel) const;
    // Null when no archetype has that name.
    MonsterType* getRandomMonsterTypeOfArchetype(const String& archetypeName, int level) const;
    // A monster type by its entry's name in save files (from version 38), by its
    // list index (-1 for none) in older files and on the wire.
    void writeMonsterTypeRef(const MonsterType* type, bool byName, PackedData& stream) const;
    MonsterType* readMonsterTypeRef(PackedData& stream, bool byName, int fileVersion) const;

    const DatabaseEntry* getGameSystemEntry() const { return gameSystem_; }
    // The text of any key of the GameSystem entry; empty without the entry.
    String getGameSystemText(const String& key) const;

    int getNumQuestDefinitions() const { return questDefinitions_.count(); }
    // The first definition in list order of that kind; null when none.
    QuestDefinition* getQuestDefinitionOfType(QuestType type) const;
    QuestDefinition* getQuestDefinitionOfEntry(const DatabaseEntry* entry) const;
    float getTotalQuestChance() const { return totalQuestChance_; }
    float getTotalEventChance() const { return totalEventChance_; }
    // The entry of a definition drawn by its RandomQuestChance (stream 0); null
    // when there are no definitions or every chance is 0.
    DatabaseEntry* pickRandomQuestEntry() const;
    // The same with RandomEventChance.
    DatabaseEntry* pickRandomEventEntry() const;

    // References to database entries in packed streams: by name in save files
    // (from version 38), by database index in older files and on the wire.
    void writeEntryRef(int databaseIndex, bool byName, PackedData& stream) const;
    DatabaseEntry* readEntryRef(PackedData& stream, bool byName, int fileVersion) const;

    // ----- GameSystem values -----

    using ValueInt = int32_t;
    using ValueFloat = float;
    using ValueBool = bool;
    using ValueText = String;
    using ReturnInt = int32_t;
    using ReturnFloat = float;
    using ReturnBool = bool;
    using ReturnText = const String&;

    // get + key, e.g. getInventorySize(), getUsesSaveGames(), getVersion().
#define GV_GAME_SYSTEM_GETTER(kind, Key) \
    Return##kind get##Key() const { return m##Key; }
    GV_GAME_SYSTEM_SCALARS(GV_GAME_SYSTEM_GETTER)
#undef GV_GAME_SYSTEM_GETTER

    // get + family name (enumeration value), e.g. getXpMultMonster(kMonsterRarityRare).
#define GV_GAME_SYSTEM_FAMILY_GETTER(kind, Name, prefix, Source, suffix) \
    Return##kind get##Name(int value) const { return valueAt(m##Name, value); }
    GV_GAME_SYSTEM_FAMILIES(GV_GAME_SYSTEM_FAMILY_GETTER)
#undef GV_GAME_SYSTEM_FAMILY_GETTER

    // Share of the armour balance carried by an ItemType (the key's value x 0.01).
    float getBalanceArmorPiecePercent(int itemType) const { return valueAt(mBalanceArmorPiecePercent, itemType); }
    ColorType getItemColor(int itemRarity) const { return valueAt(mItemColors, itemRarity); }
    const String& getItemColorCode(int itemRarity) const { return valueAt(mItemColorCodes, itemRarity); }
    const String& getMonsterColor(int monsterRarity) const { return valueAt(mMonsterColorCodes, monsterRarity); }
    ColorType getTreatyColor(int treaty) const { return valueAt(mTreatyColors, treaty); }
    ColorType getTradeRouteColor(int size) const { return valueAt(mTradeRouteColors, size); }
    // The font file of a FontType; value 0's for one out of range.
    String getFontName(int fontType) const;

    // Element n of the experience table (MaxLevel + 1 values, element 0 is 1).
    const Array<float>& getXpMultEachLevel() const { return mXpMultEachLevel; }
    // Element i of DeathScoreMult; 1 outside the list.
    float getDeathScoreMult(int i) const;
    const Array<Vector2>& getUseHintOffsets() const { return mUseHintOffsets; }
    const Vector2& getDrawDistance() const { return mDrawDistance; }
    // A uniformly chosen text of the list (stream 0); empty when the list is.
    String getRandomWonGameText() const;
    String getRandomLostGameText() const;

    // Geometry derived from the tile and grid sizes.
    const Vector2& getTileSizeVector() const { return mTileSizeVector; }
    const Vector2& getGridSizeVector() const { return mGridSizeVector; }
    const Vector2& getHalfGridSizeVector() const { return mHalfGridSizeVector; }
    const Vector2& getGridOffsetVector() const { return mGridOffsetVector; }
    int getCellsPerTile() const { return mCellsPerTile; }
    int getLevelCellWidth() const { return mLevelCellWidth; }
    int getLevelCellHeight() const { return mLevelCellHeight; }
    int getBlockCellWidth() const { return mBlockCellWidth; }
    int getBlockCellHeight() const { return mBlockCellHeight; }
    int getBlocksPerLevelX() const { return mBlocksPerLevelX; }
    int getBlocksPerLevelY() const { return mBlocksPerLevelY; }
    // In world units.
    const Vector2& getLevelSize() const { return mLevelSize; }
    const Vector2& getHalfLevelSize() const { return mHalfLevelSize; }
    const Vector2& getBlockSize() const { return mBlockSize; }

    // StartPosition and TownCenterPosition as read: fractions of the level.
    const Vector2& getStartFraction() const { return mStartPosition; }
    const Vector2& getTownCenterFraction() const { return mTownCenterPosition; }
    void getStartTile(int& x, int& y) const;
    void getTownCenterTile(int& x, int& y) const;

    // ----- Rule formulas -----

    // Levels, goals and experience.
    float getGoalMult(int levelA, int levelB) const;
    float getGoalPercent(int levelA, int levelB) const;
    int getXpNeeded(int level) const;
    int getTaxes(int value) const;
    int getSkillPointsForLevel(int level) const;
    int getTotalSkillPoints(int level) const;

    // Kills, stored in values i and i + 1: the monster type's entry index, then
    // the victim's level, the extra levels and the killer's level, a byte each.
    void recordKill(const DatabaseEntry* monsterTypeEntry, int victimLevel, int extraLevels, int killerLevel,
                    Stats& stats, int i) const;
    // archetypeXpMult: the XpMult of the monster type's archetype.
    int getKillValue(int killerLevel, int victimLevel, int extraLevels, float archetypeXpMult) const;

    int getKillValue(int killerLevel, int victimLevel, int extraLevels, const MonsterType* type) const;
    // The kill stored at values i and i + 1; 0 when it names no monster type. The
    // killer's level counts only when useKillerLevel is set (1 otherwise).
    int getStatKillValue(const Stats& stats, int i, bool useKillerLevel) const;

    // Combat.
    float getHitChance(int attack, int defense) const;
    float getDamagePerSecond(const Stats* stats) const;
    float getDisarmTrapChance(int trapLevel, int disarmSkill) const;
    float getBonusMult(float x, bool minusOne) const
    {
        const float mult = x >= 0.0f ? x + 1.0f : 1.0f / (1.0f - x);
        return minusOne ? mult - 1.0f : mult;
    }

    // The share of damage a resistance keeps off, against the generic monster
    // class's average damage at the level; 1 at most.
    float getResistanceFactor(float resistance, int level) const;

    AttackSoundType getAttackSoundType(bool hit, bool critical, bool crushing, bool deepWounds, int avoidance) const;

    // Items, prices and money.
    float getPointsValue(int valueKind, float points) const;
    float getPointsValue(int valueKind, int points) const;
    float getPriceIncreaseMult(float rawValue) const;
    float getArmorValueMult(int itemRequirement) const;
    float getSellPercent(int price) const;
    float getAverageMoney(int level) const;
    String getItemNameColorCode(int itemRarity, int itemType) const;
    EquipedLocation getEquipLocationOfType(int itemType) const;
    // 0 for no item and one that needs no identification.
    int getIdentifyCost(ItemBase* item) const;
    // Every bag but the borrowed ones.
    int getIdentifyAllCost(InventoryBase* inventory) const;

    // Covenants, trade routes and rumours.
    int getTradeRouteValue(int baseTaxes, int size, const Time& age) const;
    int getTradeRoutePayoffCost(int size) const;
    float getInfluenceMult(int kind) const;
    int getRumorCost(int planning, int level) const;
    int rollRumorFailure() const;

    // Time of day.
    bool isNight(float timeOfDay) const;
    Color getDaylightColor(float timeOfDay, const Color& day, const Color& night) const;

    // Positions.
    Position getStartPosition() const;
    Position getTownCenterPosition() const;
    int getNumTownGatePositions() const { return mTownGatePositions.count(); }
    // The town centre for any index without a gate position.
    Position getTownGatePosition(int i) const;
    // Level -1 when the kind has no position.
    Position getNpcPosition(int npcType) const;
    bool hasNpcPosition(int npcType) const;
    SimpleDirection getNpcDirection(int npcType) const;
    static int offsetIndex(int base, int n) { return n == -1 ? -1 : base + n; }

    // Coloured texts with translation tokens.
    String getTreatyText(int treaty) const;
    String getTreatyDescription(int treaty) const;
    String getTradeRouteText(int size) const;
    String getTradeRouteDescription(int size) const;

    // The covenant's name in its colour: a player's name as it stands (made
    // safe), any other as a translation key. Empty for no covenant.
    String getCovenantLabel(const CovenantBase* covenant) const;
    String getCovenantShortLabel(const CovenantBase* covenant) const;

private:
    template <class T, size_t N>
    static const T& valueAt(const std::array<T, N>& values, int i)
    {
        static const T none{};
        return i >= 0 && static_cast<size_t>(i) < N ? values[static_cast<size_t>(i)] : none;
    }

    void loadGameSystem();
    // One base info per class, the archetypes, the types, then the types' link pass.
    void loadMonsters();
    void readGameSystemValues(const DatabaseEntry& e);
    void deriveGeometry();
    void loadQuestDefinitions();
    DatabaseEntry* pickWeighted(float total, float QuestDefinition::*chance) const;

    DatabaseEntry* gameSystem_ = nullptr;

    DefinitionList<SkillDefinition> skillDefinitions_;
    DefinitionList<SkillTree> skillTrees_;
    // Each class holds its list position, its class index.
    DefinitionList<CharacterClass> characterClasses_;
    // Found once: the rules ask for it with every resistance.
    int genericMonsterClassIndex_ = 0;
    DefinitionList<CovenantDefinition> covenantDefinitions_;
    // Each trait holds its own index in the list.
    DefinitionList<CovenantTrait> covenantTraits_;
    DefinitionList<Attachment> attachments_;
    DefinitionList<NpcChat> npcChats_;
    // One base info per character class, in class order.
    DefinitionList<MonsterBaseInfo> monsterBaseInfos_;
    DefinitionList<MonsterArchetype> monsterArchetypes_;
    // Only the types whose archetype was found; each holds its list position.
    DefinitionList<MonsterType> monsterTypes_;
    DefinitionList<QuestDefinition> questDefinitions_;

#define GV_GAME_SYSTEM_MEMBER(kind, Key) Value##kind m##Key{};
    GV_GAME_SYSTEM_SCALARS(GV_GAME_SYSTEM_MEMBER)
#undef GV_GAME_SYSTEM_MEMBER
#define GV_GAME_SYSTEM_FAMILY_MEMBER(kind, Name, prefix, Source, suffix) \
    std::array<Value##kind, k##Source##Count> m##Name{};
    GV_GAME_SYSTEM_FAMILIES(GV_GAME_SYSTEM_FAMILY_MEMBER)
#undef GV_GAME_SYSTEM_FAMILY_MEMBER

    Array<String> mFontNames;
    Array<float> mXpMultEachLevel;
    std::array<float, kItemTypeCount> mBalanceArmorPiecePercent{};
    std::array<String, kItemRarityCount> mItemColorCodes;
    std::array<ColorType, kItemRarityCount> mItemColors{};
    std::array<String, kMonsterRarityCount> mMonsterColorCodes;
    std::array<ColorType, kCovenantTreatyCount> mTreatyColors{};
    std::array<ColorType, kTradeRouteCount> mTradeRouteColors{};

    Vector2 mTileSizeVector;
    Vector2 mGridSizeVector;
    Vector2 mHalfGridSizeVector;
    Vector2 mGridOffsetVector;
    int mCellsPerTile = 0;
    int mLevelCellWidth = 0;
    int mLevelCellHeight = 0;
    int mBlockCellWidth = 0;
    int mBlockCellHeight = 0;
    int mBlocksPerLevelX = 0;
    int mBlocksPerLevelY = 0;
    Vector2 mLevelSize;
    Vector2 mHalfLevelSize;
    Vector2 mBlockSize;

    bool qualityVariantsCreated_ = false;
    float totalQuestChance_ = 0.0f;
    float totalEventChance_ = 0.0f;

    Vector2 mStartPosition;
    Vector2 mTownCenterPosition;
    int mStartTileX = 0;
    int mStartTileY = 0;
    int mTownCenterTileX = 0;
    int mTownCenterTileY = 0;
    Array<Position> mTownGatePositions;
    Array<Position> mNpcPositions;
    Array<SimpleDirection> mNpcDirections;
    Array<Vector2> mUseHintOffsets;
    Vector2 mDrawDistance;
    Array<String> mWonGameTexts;
    Array<String> mLostGameTexts;
    Array<float> mDeathScoreMult;
};

extern GameDefinitions* gGameDefinitions;
