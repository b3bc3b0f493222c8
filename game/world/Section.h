// A band of consecutive rows of the world grid, built from a set of areas: a
// main path (start area, middle areas, end area) running down the band, side
// blocks beside it until the section has enough levels, and areas poured into
// the holes that remain. Placing a block can hang chains and dungeons under it
// and neighbour levels beside it. The section owns every Area record it makes.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"

class Area;
class DatabaseEntry;
class Level;
class World;

class Section {
public:
    // Attached levels (chains, dungeons, neighbours) nest at most this deep, so
    // areas that lead back to themselves end.
    static constexpr int kMaxAttachNesting = 16;

    Section(World& world, int index);
    ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    void load(DatabaseEntry* entry);
    // A new record of the named area, owned by the section; null for an empty
    // name or one that no entry has.
    Area* loadArea(const String& name);

    void placeLevels();
    void assignMonsterLevels(int startLevel);
    void propagateMonsterLevel(Level* level, float monsterLevel, int cameFrom);
    void placeGates();

    // ----- Placement steps -----

    // The r-th area not in use of the list (stream 1), marked in use; null when none is left.
    Area* pickUnusedArea(bool dungeon);
    // Levels of the area over w x h cells from (x0, y0). A block that would leave
    // the grid or cover an occupied cell is refused: false, the area stays in use.
    bool placeArea(Area* area, int w, int h, int x0, int y0, bool mainPath);
    // A column sharing at least one column with the main path of the last row.
    void pickMainPathPosition(int w, int& x, int& y);
    bool isCellFree(int x, int y) const;
    bool findSideSpot(int w, int h, int& x, int& y);
    bool isHoleCell(int x, int y) const;
    int countHoleCells() const;
    bool findHole(int& x, int& y, int& w, int& h) const;
    void growHole(int x, int y, int& w, int& h) const;
    void addAttachedLevels(Level* level);
    void addNeighbourLevel(const String& name, Level* level, int dx, int dy);
    void addDungeon(Level* level);

    // ----- Values -----

    int getIndex() const { return index_; }
    int getTargetLevelCount() const;
    Area* getStartArea() const { return startArea_; }
    Area* getEndArea() const { return endArea_; }
    // The first area of the section's chain of gate areas.
    Area* getFirstArea() const { return startArea_; }
    int getMonsterLevelsFromDepth() const { return monsterLevelsFromDepth_; }
    float getMonsterLevelsFromWidth() const { return monsterLevelsFromWidth_; }
    int getBaseMonsterLevel() const { return baseMonsterLevel_; }
    int getHighestMonsterLevel() const { return highestMonsterLevel_; }
    int getMinLevels() const { return minLevels_; }
    bool needsExtraStartArea() const { return needExtraStartArea_; }
    int getLevelCount() const { return levelCount_; }
    int getFirstRow() const { return firstRow_; }
    int getLastRow() const { return lastRow_; }
    const Array<Area*>& getAreas() const { return areas_; }
    const Array<Area*>& getDungeons() const { return dungeons_; }

private:
    Level* createLevel(Area* area, int x, int y, int depth);
    // Hangs n levels of the area under the level, each under the one before;
    // the last level made, or null.
    Level* addChain(Area* area, Level* parent, int n, bool onParentCell);
    // Room for one more attached level within the world's level limit, and with
    // deeper for one more nesting. Reports once per section when there is none.
    bool mayAttach(bool deeper);

    World& world_;
    int index_ = -1;
    int levelCount_ = 0;
    int firstRow_ = 0;
    int lastRow_ = -1;
    Area* startArea_ = nullptr;
    Area* endArea_ = nullptr;
    Array<Area*> areas_;
    int unusedAreas_ = 0;
    Array<Area*> dungeons_;
    int unusedDungeons_ = 0;
    int monsterLevelsFromDepth_ = 0;
    float monsterLevelsFromWidth_ = 0.0f;
    int baseMonsterLevel_ = 0;
    int highestMonsterLevel_ = 0;
    int minLevels_ = 0;
    bool needExtraStartArea_ = false;
    // Every record the section made, for deletion.
    Array<Area*> ownedAreas_;
    int attachNesting_ = 0;
    bool attachLimitReported_ = false;
};
