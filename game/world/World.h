// The levels of the current adventure, laid out as sections of a grid and built
// deterministically from the adventure's entry and two seeds: the world seed on
// random stream 1 for the layout, the secret-level seed on stream 3 for the
// secret levels. Server and client build the same world from the same values.
// One World exists from start-up to shutdown; it answers every question about
// levels by level index and tells listeners when levels load and unload.
#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/core/Time.h"
#include "engine/resources/Resource.h"
#include "game/defs/GateInfoList.h"
#include "game/world/Level.h"

class Area;
class DatabaseEntry;
class MonsterType;
class Quest;
class Section;

// Who keeps which levels loaded: a player (its entity number), the local view
// (-1) or an anchor (-2, -3, ...). The neighbourhood around the centre level
// holds a load request of the requester's number.
struct PlayerLevelInfo {
    int currentLevel = -1;
    // -1 while no neighbourhood is held.
    int centreLevel = -1;
    int requester = -1;
};

// One world size an adventure offers.
struct WorldSize {
    String name;
    // The database index of its entry.
    int entryIndex = -1;
    int width = 0;
    int height = 0;
    // Grid rows per section.
    int sectionLevelDepth = 0;
    float sectionMinLevelsMult = 0.0f;
};

// Two levels that touch on the grid but belong to different areas.
struct PotentialConnection {
    Level* a = nullptr;
    Level* b = nullptr;
};

// The placement grid, present only while the world builds. Row edges: the column
// just outside the row's occupied cells, -2 where they reach the grid border, -1
// for an empty row; the main-path bounds are the outermost main-path columns.
struct TempWorldData {
    int width = 0;
    int height = 0;
    int usedRows = 0;
    // Row-major: cell (x, y) at y * width + x.
    Array<Level*> cells;
    Array<int> leftEdges;
    Array<int> rightEdges;
    Array<int> mainLefts;
    Array<int> mainRights;
};

class World final : public GateWorld {
public:
    // World sizes larger than this in either direction are cut to it.
    static constexpr int kMaxGridSize = 256;
    // Levels hung off the grid (chains, dungeons, neighbours, secret levels)
    // stop at this many levels in the world.
    static constexpr int kMaxLevels = 65536;
    // How far a section's or a difficulty's data may move monster levels.
    static constexpr int kMaxMonsterLevelSpan = 10000;
    static constexpr int kNoDirection = kConnectedLevelNone;
    static constexpr int kNoEdge = kBlockEdgeNone;

    using LevelListener = void (*)(int level);

    // ----- Life -----

    // Makes the one World when there is none and installs it as the engine's
    // level layout, the gate lists' world and the items' and monsters' world.
    static void createWorld();
    static void destroyWorld();
    // Start-up, once the World exists: the area-file processor.
    void init();
    // "ara": area files read by the loader thread into AreaResources.
    static void registerAreaFileProcessor();
    // The file's bytes read into a new AreaResource, which does not keep them.
    static Resource* createAreaResource(const String& name, void* data, uint32_t size, int loadArgument);
    // Once per frame: every level whose generation or resources are due.
    void update();

    // ----- Build -----

    // Builds the world of the adventure. False when it could not be laid out
    // (no world size to select); callers refuse to start then.
    bool create(const String& name, int difficulty);
    // Builds again unless the world is built from the same three values.
    bool rebuildIfChanged(int sizeEntryIndex, uint32_t seed, const String& name);
    void setSeed(uint32_t seed);
    void clearSeed() { seed_ = 0; }
    // A new secret-level seed adds the secret levels; so does the first seed
    // given to a build that has none yet.
    void setSecretSeed(uint32_t seed);
    void reset();
    void setName(const String& name);

    void createPlacementGrid(const WorldSize& size);
    void deletePlacementGrid();
    void connectLevels(Level* a, Level* b, int kind);
    void addPotentialConnection(Level* a, Level* b);
    void joinGridNeighbours();
    void resolveBottlenecks();
    void addSecretLevels();
    Area* pickSecretArea();
    Level* createSecretLevel(Area* area);
    Area* findSecretArea(const String& name) const;

    // ----- Directions -----

    // The ConnectedLevelType from a's grid cell to b's, kNoDirection when they do not touch.
    static int getDirection(const Level* a, const Level* b);
    static int edgeOfDirection(int direction);
    static int oppositeEdge(int edge);
    static int directionOfEdge(int edge);
    static int combineDirections(int d1, int d2);
    // The grid offset of a ConnectedLevelType slot; (0, 0) for none.
    static void getSlotOffset(int slot, int& dx, int& dy);

    // ----- Placement grid (during a build) -----

    int getRowLeftEdge(int row) const;
    int getRowRightEdge(int row) const;
    int getRowMainLeft(int row) const;
    int getRowMainRight(int row) const;
    Level* getGridLevel(int x, int y) const;
    int getUsedRows() const { return grid_ ? grid_->usedRows : 0; }
    int getGridWidth() const { return grid_ ? grid_->width : 0; }
    int getGridHeight() const { return grid_ ? grid_->height : 0; }
    const WorldSize* getSelectedSize() const;
    // Puts a new level on the grid (unless offGrid) and into the world.
    void addLevel(int x, int y, Level* level, bool mainPath, bool offGrid);
    // Hangs a new level under the parent, joined by a connector each way.
    void addLevelUnder(Level* parent, Level* level, Section* section);
    // Gives a new Area record its world number.
    void registerArea(Area* area);

    // ----- Level access -----

    Level* getLevel(int i) const { return levels_.validIndex(i) ? levels_[static_cast<size_t>(i)] : nullptr; }
    int getLevelCount() const { return levels_.count(); }
    bool isValidLevel(int i) const { return levels_.validIndex(i); }
    int getConnectedLevel(int i, int direction) const override;
    // For an invalid index x and y are 0 and depth is not written.
    void getLevelGridPosition(int i, int& x, int& y, int& depth) const;
    int getLevelMonsterLevel(int i) const;
    String getLevelName(int i) const override;
    String getPositionLevelName(const Position& position) const { return getLevelName(position.level); }
    Section* getSection(int i) const { return sections_.validIndex(i) ? sections_[static_cast<size_t>(i)] : nullptr; }
    int getNumSections() const override { return sections_.count(); }
    int getSectionHighestMonsterLevel(int i) const;
    Position getSectionEndPosition(int i) const;
    // Where the boss of a section waits: the level of the section's end area; -1
    // for a section the world does not have.
    int getBossLevel(int section) const { return getSectionEndPosition(section).level; }
    Level* findLevelOfAreaEntry(const DatabaseEntry* entry) const;

    // ----- Per-level forwarding (neutral answers for an invalid index) -----

    bool isDungeonLevel(int i) const;
    bool isLevelLoaded(int i) const;
    Level* getRootLevel(int i) const;
    int getDownLevel(int i) const;
    Position getGatePosition(int i) const;
    Position getRandomOpenPosition(int i) const;
    Position getRandomPositionInBlock(int i, int column, int row) const;
    Vector2 getLevelStartPosition(int i, const String& suffix) const;
    bool isBlockReachable(int i, int column, int row) const;
    bool isBlockEmpty(int i, int column, int row) const;
    bool isBlockPositionAllowed(int i, int column, int row) const;
    int getNumMonstersForBlock(int i, int blockPosition, bool force) const;
    int getNumChestsForBlock(int i, int blockPosition) const;
    int getNumTrapsForBlock(int i) const;
    MonsterType* pickSpawnMonsterType(int i, int& outMonsterLevel) const;
    DatabaseEntry* pickChestEntry(int i) const;
    DatabaseEntry* pickTrapEntry(int i) const;
    float getRarityChance(int i, int rarity, bool night) const;
    float getNpcSpawnChance(int i) const;
    bool usesMonsterType(const MonsterType* type, int i) const;
    void addMonsterType(int i, MonsterType* type);
    void addQuestMonster(MonsterType* type, int i, float weightMult, const Quest* quest);
    void removeQuestSpawns(int i, const Quest* quest);
    bool trapsAllowed(int i) const;
    bool canBePurged(int i) const;
    bool isSecretLevel(int i) const;
    bool uniqueMonstersAllowed(int i) const;
    String getTreasureMapChestName(int i) const;
    String getLevelTextFile(int i) const;
    float getColorTransitionTime(int i) const;
    Color getSunColor(int i, float timeOfDay) const;
    // A new reference to the area's DefaultMapShader.
    ResourceHandle getLevelMapShader(int i) const;
    String getLevelSoundFileName(int i) const;
    // The area's MusicName, else the adventure's.
    String getLevelMusicName(int i) const;

    // "ObjectGate" for the gates players and raids make (kind 1), else the lower
    // level's area names it.
    String getGateName(int upperLevel, int lowerLevel, bool down, int gateKind) const;

    // The levels of the given monster level (else those whose range holds it)
    // that have monsters, in index order; fraction picks one of them.
    Level* findLevelByMonsterLevel(int monsterLevel, float fraction, bool skipDungeons) const;
    // The adventure's lives changed by the difficulty, at least 1.
    int getPlayerLives() const;

    // ----- Tiles and cells across level borders -----

    // A tile up to one level outside level i, in the level that holds it (-1 for
    // none) and that level's coordinates.
    void getNeighbourTile(int i, int x, int y, int& outLevel, int& outX, int& outY) const;
    // The same for collision cells.
    void getNeighbourCell(int i, int x, int y, int& outLevel, int& outX, int& outY) const;
    // The position's tile column and row.
    void getGridCell(const Position& position, int& x, int& y) const;
    // Of a block position index.
    static void getBlockColumnRow(int blockIndex, int& column, int& row);

    // A tile of a level and the object on it (waiting for the level's file);
    // invalid levels answer null and release the model handle.
    Tile* getTile(int i, int x, int y) const;
    void getObjectCache(int i, int x, int y, ResourceHandle& model, LevelObjectCache*& cache) const;
    // The same for a tile up to one level outside level i.
    Tile* getTileAt(int i, int x, int y, ResourceHandle& model, LevelObjectCache*& cache) const;
    // A new reference; where no level lies, level i's default shader when
    // fallback is set, else none.
    ResourceHandle getTileShaderAt(int i, int x, int y, bool fallback) const;
    ResourceHandle getMapShaderAt(int i, int x, int y, bool alreadyMapped) const;
    // The position's collision cell blocks movement (or sight); so does a
    // position on no level or a cell in no level.
    bool isBlockedAt(const Position& position) const;
    bool isSolidAt(const Position& position) const;
    // A blocked cell within radius of the position (the grid points of the
    // square, corners only when the radius reaches them), nearest rings first.
    bool isAreaBlocked(const Position& position, float radius) const;

    // ----- Who keeps which levels loaded -----

    // The requester's neighbourhood around the level; a requester already
    // recorded moves to the new one, which is requested before the old goes.
    void addPlayer(int requester, int level);
    // An anchor (-2, -3, ...) keeps the level's neighbourhood loaded, once per level.
    void keepLevelActive(int level);
    // Records the requester's level and moves its neighbourhood once it is a
    // level's width or height from the middle of the centre level; centre, when
    // given, receives the centre level (-1 without a record).
    void updatePlayerPosition(int requester, const Position& position, int* centre);
    // The new centre and its eight neighbours are requested, then the old ones released.
    void moveActiveCentre(PlayerLevelInfo& record, int newCentre);
    // One load request of the requester on the level, and with withConnected on
    // every level its point connectors lead to.
    void requestLevel(int i, int requester, bool withConnected);
    void releaseLevel(int i, int requester, bool withConnected);
    // Null when the requester has none.
    const PlayerLevelInfo* getPlayerLevelInfo(int requester) const;
    int getNumPlayerLevelInfos() const { return static_cast<int>(playerLevels_.size()); }

    // ----- Time goals -----

    bool isGreatTime(const Time& time) const;
    bool isGoodTime(const Time& time) const;
    float getTimeScoreMult(const Time& time) const;
    // The current time and both goals, each goal green when met and red otherwise.
    void getTimeGoalsText(const Time& current, String& out) const;

    // ----- Level listeners -----

    void addLevelListener(LevelListener onLoaded, LevelListener onUnloaded, bool view);
    void notifyLevelLoaded(int level, bool viewWanted);
    void notifyLevelUnloaded(int level, bool view);

    // ----- The ground detail -----

    // The graphics setting the levels' tiles follow (0 low, 1 normal, 2 high):
    // the program sets it, a game without graphics keeps high. Each level's
    // applyGroundDetail puts a change in place.
    static constexpr int kDefaultGroundDetail = 2;
    void setGroundDetail(int detail) { groundDetail_ = detail; }
    int getGroundDetail() const { return groundDetail_; }

    // ----- The build's values -----

    bool isCreated() const { return created_; }
    uint32_t getSeed() const { return seed_; }
    uint32_t getSecretSeed() const { return secretSeed_; }
    const String& getName() const { return name_; }
    int getDifficulty() const { return difficulty_; }
    int getDifficultyLevel() const override { return difficulty_; }
    int getSizeEntryIndex() const { return sizeEntryIndex_; }
    void setSizeEntryIndex(int index) { sizeEntryIndex_ = index; }
    int getSelectedSizeIndex() const { return selectedSize_; }
    const Array<WorldSize>& getWorldSizes() const { return worldSizes_; }
    int getHighestMonsterLevel() const { return highestMonsterLevel_; }
    int getLowestMonsterLevel() const { return lowestMonsterLevel_; }
    int getNumSecretLevels() const { return numSecretLevels_; }
    int getFirstSecretLevel() const { return firstSecretLevel_; }
    int getLevelCountAfterSecretLevels() const { return levelCountAfterSecrets_; }
    // The treasure level appended after the secret levels; -1 without one.
    int getTreasureLevel() const
    {
        return secretLevelsAdded_ && levelCountAfterSecrets_ < levels_.count() ? levelCountAfterSecrets_ : -1;
    }
    const Array<Area*>& getSecretAreas() const { return secretAreas_; }
    float getSecretAreaTotal() const { return secretTotal_; }
    const Array<PotentialConnection>& getPotentialConnections() const { return potentialConnections_; }

    // The adventure's goals and rewards.
    const String& getTextFile() const { return textFile_; }
    const String& getEpilogText() const { return epilogText_; }
    const String& getMusicName() const { return musicName_; }
    int getNumBeginningQuests() const { return beginningQuests_.count(); }
    String getBeginningQuest(int i) const { return textAt(beginningQuests_, i); }
    int getNumPlayerStatusEffects() const { return playerStatusEffects_.count(); }
    String getPlayerStatusEffect(int i) const { return textAt(playerStatusEffects_, i); }
    int getNumUnlocksOnWin() const { return unlocksOnWin_.count(); }
    String getUnlockOnWin(int i) const { return textAt(unlocksOnWin_, i); }
    // PlayerLives as the adventure gives it, before the difficulty changes it.
    int getAdventurePlayerLives() const { return playerLives_; }
    int getNumSecrets() const { return numSecrets_; }
    int getGreatTimeInSeconds() const { return greatTimeInSeconds_; }
    float getGreatTimeScoreMult() const { return greatTimeScoreMult_; }
    int getGoodTimeInSeconds() const { return goodTimeInSeconds_; }
    float getGoodTimeScoreMult() const { return goodTimeScoreMult_; }

    // ----- The gate lists' view -----

    int getNumLevels() const override { return levels_.count(); }
    bool isGateLevel(int level) const override;
    int getSectionFirstArea(int section) const override;
    int getAreaSection(int area) const override;
    int getAreaGateLevel(int area) const override;
    int getLevelArea(int level) const override;

private:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    bool build(const String& name, int difficulty);
    void readAdventureKeys(const DatabaseEntry& adventure);
    void appendLevel(Level* level);
    static String textAt(const Array<String>& list, int i)
    {
        return list.validIndex(i) ? list[static_cast<size_t>(i)] : String();
    }

    bool created_ = false;
    int groundDetail_ = kDefaultGroundDetail;
    uint32_t seed_ = 0;
    uint32_t secretSeed_ = 0;
    bool secretLevelsAdded_ = false;
    String name_;
    String epilogText_;
    Array<Level*> levels_;
    Array<Section*> sections_;
    Array<PotentialConnection> potentialConnections_;
    Array<WorldSize> worldSizes_;
    int selectedSize_ = -1;
    int sizeEntryIndex_ = -1;
    TempWorldData* grid_ = nullptr;
    int numSecretLevels_ = 0;
    Array<Area*> secretAreas_;
    float secretTotal_ = 0.0f;
    int firstSecretLevel_ = 0;
    int levelCountAfterSecrets_ = 0;
    int difficulty_ = 0;
    int highestMonsterLevel_ = 0;
    int lowestMonsterLevel_ = 0;
    // Every Area record of the build, by its world number; not owned.
    Array<Area*> areas_;

    String textFile_;
    Array<String> beginningQuests_;
    Array<String> playerStatusEffects_;
    Array<String> unlocksOnWin_;
    int playerLives_ = 0;
    int numSecrets_ = 0;
    int greatTimeInSeconds_ = 0;
    float greatTimeScoreMult_ = 0.0f;
    int goodTimeInSeconds_ = 0;
    float goodTimeScoreMult_ = 0.0f;
    String musicName_;

    // By requester number; owned.
    AssociativeUniqueMap<int, PlayerLevelInfo*> playerLevels_;

    Array<LevelListener> loadedListeners_;
    Array<LevelListener> unloadedListeners_;
    Array<LevelListener> viewLoadedListeners_;
    Array<LevelListener> viewUnloadedListeners_;
    bool listenersEnabled_ = false;
};

extern World* gWorld;
