// The definition of one kind of level, read from a database entry of type Area:
// its area file, the size of its placements and chains, what spawns in it, its
// light, gates and neighbours. Each placement of an area name is its own record,
// which also keeps what the world build and the spawning give it: its levels,
// the areas it was joined to, its monster types and the spawns quests add.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/resources/Resource.h"
#include "game/enums/NameTables.h"

class DatabaseEntry;
class Level;
class MonsterArchetype;
class MonsterType;
class Quest;
class Section;

enum RandomLevelGenerator : int32_t {
    kRandomLevelGeneratorNormal = 0,
    kRandomLevelGeneratorCave = 1,
    kRandomLevelGeneratorDungeon = 2,
    kRandomLevelGeneratorCount = 3,
};

// A chest or trap entry that may be placed, weighted by its SpawnChance key.
struct SimpleSpawnInfo {
    float spawnChance = 0.0f;
    DatabaseEntry* entry = nullptr;
};

// A monster type a quest adds to an area's spawns. A record without a type is
// free and is reused by the next spawn added.
struct QuestSpawnInfo {
    float weight = 0.0f;
    MonsterType* type = nullptr;
    const Quest* quest = nullptr;
};

class Area {
public:
    Area() = default;
    Area(const Area&) = delete;
    Area& operator=(const Area&) = delete;

    // The "RandomGenerator" table; the world's reset fills it.
    static void fillGeneratorNames();
    static const EnumNames<RandomLevelGenerator>& getGeneratorNames();

    // Reads every key of the entry; lists are emptied first.
    void load(DatabaseEntry* entry);

    // ----- Sizes, counts and chances -----

    // A placement's size in levels (stream 1).
    void pickSize(int& width, int& height) const;
    // Unless forced, a roll against the chance per block; then the count (stream 0).
    int getNumMonstersForBlock(bool force) const;
    int getNumChestsForBlock(bool force) const;
    int getNumTrapsForBlock() const;
    bool hasMonsters() const { return monsterChancePerBlock > 0.0f; }
    float getRarityChance(int rarity, bool night) const;
    int getMinMonsterLevel(int level) const;
    int getMaxMonsterLevel(int level) const;
    // Weighted draws over the entries' SpawnChance (stream 0); null when nothing can be drawn.
    DatabaseEntry* pickChestEntry() const;
    DatabaseEntry* pickTrapEntry() const;

    // ----- Monster types -----

    // The first call chooses the area's types for that monster level; later
    // calls change nothing.
    void chooseMonsterTypes(int monsterLevel);
    // The type of the next spawn among the chosen and the quests' types (stream 0).
    MonsterType* pickSpawnMonsterType() const;
    // The type, or its parent type, is a candidate or a chosen type.
    bool usesMonsterType(const MonsterType* type) const;
    // Normal types only, each once, with their parent and child types.
    void addMonsterType(MonsterType* type);
    // Adds the type (its parent when it has one) as a quest spawn when the area uses it.
    void addQuestMonster(MonsterType* type, float weightMult, const Quest* quest);
    void addQuestSpawn(MonsterType* type, float weightMult, const Quest* quest);
    // Frees every record of the quest; the records stay for reuse.
    void removeQuestSpawns(const Quest* quest);

    // ----- Gates and positions -----

    // Called on the area of the lower of two levels a pair of gates joins.
    // down: the gate on the upper level; DownGateName when that level is of this
    // record, else EntranceGateName. Otherwise the gate on the lower level: UpGateName.
    String getGateName(int upperLevelIndex, bool down) const;
    // One of the area's levels (stream 1) chooses a place for the town gate,
    // when the area is in use and spawns a gate.
    void placeGate();
    Level* getGateLevel() const;
    bool hasGate() const { return getGateLevel() != nullptr; }
    int getGateLevelIndex() const;
    // The centre of the area's first level; level -1 when the area has none.
    Position getDefaultPosition() const;
    // StartPosition, or with a suffix the key "StartPosition" + suffix ((0, 0) when absent).
    Vector2 getStartPosition(const String& suffix) const;

    // ----- Joining -----

    bool isConnectedTo(const Area* other) const { return connectedAreas_.find(other) >= 0; }
    // Not yet joined, and of one section, or a start or end area of its section.
    bool canConnectTo(const Area* other) const;
    void addConnectedArea(const Area* other) { connectedAreas_.push_back(other); }

    // ----- Run-time state -----

    DatabaseEntry* getEntry() const { return entry_; }
    const Array<Level*>& getLevels() const { return levels_; }
    void addLevel(Level* level) { levels_.push_back(level); }
    bool isInUse() const { return inUse_; }
    void setInUse() { inUse_ = true; }
    bool isStartOrEnd() const { return startOrEnd_; }
    void setStartOrEnd() { startOrEnd_ = true; }
    Section* getSection() const { return section_; }
    void setSection(Section* section) { section_ = section; }
    // The world's number of the area record, -1 before the world has it.
    int getIndex() const { return index_; }
    void setIndex(int index) { index_ = index; }

    const Array<MonsterType*>& getCandidateTypes() const { return candidateTypes_; }
    const Array<MonsterType*>& getChosenTypes() const { return chosenTypes_; }
    float getChosenTotal() const { return chosenTotal_; }
    bool areTypesChosen() const { return typesChosen_; }
    const Array<QuestSpawnInfo>& getQuestSpawns() const { return questSpawns_; }
    float getQuestTotal() const { return questTotal_; }
    const Array<SimpleSpawnInfo>& getChestSpawns() const { return chestSpawns_; }
    const Array<SimpleSpawnInfo>& getTrapSpawns() const { return trapSpawns_; }
    const Array<MonsterArchetype*>& getMonsterSpawns() const { return monsterSpawns_; }
    const Array<MonsterArchetype*>& getDesiredMonsterSpawns() const { return desiredMonsterSpawns_; }
    const Color& getDayColor() const { return dayColor_; }
    const Color& getNightColor() const { return nightColor_; }

    // ----- The entry's values -----

    String name;
    String areaFileName;
    String soundFileName;
    int minWidth = 0;
    int maxWidth = 0;
    int minHeight = 0;
    int maxHeight = 0;
    int minDepth = 0;
    int maxDepth = 0;
    int maxBlockWidth = 0;
    int maxBlockHeight = 0;
    int minBlocks = 0;
    float monsterChancePerBlock = 0.0f;
    int minMonstersPerBlock = 0;
    int maxMonstersPerBlock = 0;
    float chestChancePerBlock = 0.0f;
    int minChestsPerBlock = 0;
    int maxChestsPerBlock = 0;
    float trapChancePerBlock = 0.0f;
    int minTrapsPerBlock = 0;
    int maxTrapsPerBlock = 0;
    float questItemChancePerBlock = 0.0f;
    int maxQuestItemsPerBlock = 0;
    DatabaseEntry* questItem = nullptr;
    int numMonsterTypesToUse = 0;
    int minMonsterLevelOffset = 0;
    int maxMonsterLevelOffset = 0;
    int minDesiredMonsterLevelOffset = 0;
    int maxDesiredMonsterLevelOffset = 0;
    float npcSpawnChance = 0.0f;
    float dungeonChance = 0.0f;
    bool spawnGate = false;
    float spawnChance = 0.0f;
    float daySunIntensity = 0.0f;
    float nightSunIntensity = 0.0f;
    float colorTransitionTime = 0.0f;
    float desiredChanceMult = 0.0f;
    RandomLevelGenerator randomLevelGenerator = kRandomLevelGeneratorNormal;
    String defaultShaderName;
    String entranceGateName;
    String downGateName;
    String upGateName;
    String treasureMapChestName;
    float weatherIntensityMult = 0.0f;
    int maxBlockFailures = 0;
    int maxLevelFailures = 0;
    bool playerCanCreateGate = false;
    bool uniqueMonstersAllowed = false;
    bool secretLevel = false;
    String textFile;
    Vector2 startPosition;
    String areaDown;
    String areaNorth;
    String areaSouth;
    String areaWest;
    String areaEast;
    bool canBePurged = false;
    bool autoMap = false;
    bool trapsAllowed = false;
    String musicName;
    String defaultMapShaderName;

    // The shaders of DefaultShader and DefaultMapShader; requested with the
    // shader service, released with the record.
    ResourceHandle defaultShader;
    ResourceHandle defaultMapShader;

private:
    static int countForBlock(bool force, float chance, int minimum, int maximum);
    static DatabaseEntry* pickEntry(const Array<SimpleSpawnInfo>& list, float total);
    bool isDesired(const MonsterArchetype* archetype) const;

    DatabaseEntry* entry_ = nullptr;
    Array<MonsterArchetype*> monsterSpawns_;
    Array<MonsterArchetype*> desiredMonsterSpawns_;
    Array<SimpleSpawnInfo> chestSpawns_;
    Array<SimpleSpawnInfo> trapSpawns_;
    float chestTotal_ = 0.0f;
    float trapTotal_ = 0.0f;
    Color dayColor_;
    Color nightColor_;
    std::array<float, kMonsterRarityCount> dayRarityChances_{};
    std::array<float, kMonsterRarityCount> nightRarityChances_{};

    Array<Level*> levels_;
    bool inUse_ = false;
    bool startOrEnd_ = false;
    Section* section_ = nullptr;
    int index_ = -1;
    Array<const Area*> connectedAreas_;
    Array<MonsterType*> candidateTypes_;
    Array<MonsterType*> chosenTypes_;
    float chosenTotal_ = 0.0f;
    bool typesChosen_ = false;
    Array<QuestSpawnInfo> questSpawns_;
    float questTotal_ = 0.0f;
};
