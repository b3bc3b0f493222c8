/*
 * Counts the requests for one level and keeps its loaded data only while something needs it.
 * addLoadRequest() asks for the area file and marks the level pending; update() then waits for the
 * file, generates the map, acquires wanted resources and tells the World. removeLoadRequest()
 * undoes this in steps, the view's resources first and the loaded data last. The position
 * functions test points against the blocks generation has reached, and settle for any point on the
 * level before that. Neighbours are stored as level indices and looked up through the World. The
 * getters at the end forward to the Area, with neutral values when there is none.
 */
#include "game/world/Level.h"

#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/Saturate.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Area.h"
#include "game/world/World.h"

namespace {

// Open positions are drawn from stream 1 and positions inside a block from stream 0, so the two
// kinds of draw do not use up each other's numbers.
constexpr int kWorldStream = 1;
constexpr int kPlayStream = 0;

Vector2 levelSize() { return gGameDefinitions ? gGameDefinitions->getLevelSize() : Vector2(); }

Vector2 blockSize() { return gGameDefinitions ? gGameDefinitions->getBlockSize() : Vector2(); }

// Zero without definitions, which makes the bounds tests below fail, so each position then counts
// as outside the level.
int blocksAcross() { return gGameDefinitions ? gGameDefinitions->getBlocksPerLevelX() : 0; }

int blocksUp() { return gGameDefinitions ? gGameDefinitions->getBlocksPerLevelY() : 0; }

} // namespace

// A new level has no neighbours and all its sides closed until the world build links it.
Level::Level()
    : connectedLevels(kConnectedLevelCount, -1), edgeTypes(kBlockEdgeCount, kLevelEdgeClosed),
      edgePositions(kBlockEdgeCount, -1), gatePosition(-1, Vector2())
{
}

Level::~Level()
{
    // Drops what is left as the requesters would, so the listeners hear of it.
    if (loadedData && loadedData->viewCount != 0) {
        // Setting the count to one lets a single removal act as the last one. With 3 requests, 2
        // of them views, the first call releases the resources and leaves 2 requests; the block
        // below then sets those to 1 and its call deletes the data. The load count is raised to at
        // least 1 because removeLoadRequest() ignores a level without requests.
        loadedData->viewCount = 1;
        loadedData->loadCount = std::max(loadedData->loadCount, 1);
        removeLoadRequest(-1);
    }
    if (loadedData) {
        loadedData->loadCount = 1;
        removeLoadRequest(0);
    }
}

// ---------------------------------------------------------------------------
// Life

namespace {

LevelLoadedData* newLoadedData()
{
    auto* data = new LevelLoadedData;
    const int cells = gGameDefinitions ? saturatingMultiply(gGameDefinitions->getLevelCellWidth(),
                                                            gGameDefinitions->getLevelCellHeight())
                                       : 0;
    // The product saturates instead of overflowing, and a negative size becomes 0, so the
    // conversion to size_t cannot turn it into a huge count. No cell starts out blocked.
    data->collisionCells.assign(static_cast<size_t>(std::max(cells, 0)), false);
    data->sightCells.assign(static_cast<size_t>(std::max(cells, 0)), false);
    data->builtBlocks.assign(static_cast<size_t>(std::max(saturatingMultiply(blocksAcross(), blocksUp()), 0)), false);
    return data;
}

// The area editor's data: shown at once, with nothing to load or acquire.
LevelLoadedData* newEditorData()
{
    // With one load and one view counted, a single removeLoadRequest(-1) is enough to delete this
    // data again.
    LevelLoadedData* data = newLoadedData();
    data->generated = true;
    data->resourcesAcquired = true;
    data->loadCount = 1;
    data->viewCount = 1;
    return data;
}

} // namespace

void Level::addLoadRequest(int requester)
{
    if (!loadedData)
        loadedData = newLoadedData();
    ++loadedData->loadCount;
    // Only a request that finds no valid file handle asks for the file and sends the level through
    // generation; later requesters share the map that is already there.
    if (!loadedData->areaFile.isValid()) {
        if (gResourceSystem && area)
            gResourceSystem->request(area->areaFileName, loadedData->areaFile);
        pending = true;
        loadedData->generated = false;
    }
    // New loaded data already wants its resources, so setting the flag matters when the view
    // returns to a level that other requesters kept loaded after the view had let go.
    if (requester == -1) {
        ++loadedData->viewCount;
        loadedData->resourcesWanted = true;
    }
}

void Level::removeLoadRequest(int requester)
{
    if (!loadedData || loadedData->loadCount <= 0 || (requester == -1 && loadedData->viewCount <= 0))
        return;
    --loadedData->loadCount;
    if (requester == -1) {
        --loadedData->viewCount;
        // The last view is gone, but other requesters may still hold the map. Clearing
        // resourcesWanted keeps needsUpdate() from reporting the level again and update() from
        // acquiring what was just released.
        if (loadedData->resourcesAcquired && loadedData->viewCount <= 0) {
            releaseResources();
            loadedData->resourcesWanted = false;
            if (gWorld)
                gWorld->notifyLevelUnloaded(index, true);
        }
    }
    // The World is told before the data is deleted, so loadedData still exists while the listeners
    // run.
    if (loadedData->loadCount == 0) {
        if (gWorld)
            gWorld->notifyLevelUnloaded(index, false);
        pending = false;
        // Held without a view (a server's level): the area file's count must still go down.
        if (loadedData->resourcesAcquired)
            releaseResources();
        delete loadedData; // releases the area file
        loadedData = nullptr;
    }
}

bool Level::needsUpdate() const
{
    // Two separate reasons: the map is still to be generated, or it is there and a returning view
    // wants resources that are not acquired.
    return pending || (loadedData && loadedData->resourcesWanted && !loadedData->resourcesAcquired);
}

void Level::update()
{
    if (!loadedData)
        return;
    if (pending) {
        // The resource system's wait, which loads on this thread when its loader has stopped;
        // a file that is not there or is no area file leaves the level empty.
        if (!loadedData->editorArea && !getAreaFile())
            reportWarning("Level %d has no area file \"%s\"; its blocks stay empty\n", index,
                          area ? area->areaFileName.c_str() : "");
        generate();
    }
    // Tested after generate(), so a level generated in this call can acquire its resources in the
    // same call.
    if (loadedData->generated && loadedData->resourcesWanted && !loadedData->resourcesAcquired)
        acquireResources();
    // Sent on each call that finds loaded data, even when no work was due, so a caller that wants
    // to avoid repeated notices asks needsUpdate() first.
    if (gWorld)
        gWorld->notifyLevelLoaded(index, loadedData->resourcesWanted);
}

void Level::acquireResources()
{
    if (!loadedData)
        return;
    // The editor's area is the editor's to acquire.
    if (gResourceSystem)
        if (auto* file = dynamic_cast<AreaResource*>(gResourceSystem->getIfFound(loadedData->areaFile)))
            file->acquire();
    // Set even when no area file was found; otherwise needsUpdate() would keep reporting a level
    // whose file is missing.
    loadedData->resourcesAcquired = true;
}

void Level::releaseResources()
{
    if (!loadedData)
        return;
    if (gResourceSystem)
        if (auto* file = dynamic_cast<AreaResource*>(gResourceSystem->getIfFound(loadedData->areaFile)))
            file->release();
    loadedData->resourcesAcquired = false;
}

AreaResource* Level::getAreaFile() const
{
    if (!loadedData)
        return nullptr;
    // The editor's area comes first, so an edited level does not depend on the resource system at
    // all.
    if (loadedData->editorArea)
        return loadedData->editorArea;
    if (!gResourceSystem)
        return nullptr;
    return dynamic_cast<AreaResource*>(gResourceSystem->getIfFound(loadedData->areaFile));
}

int Level::getBlockAt(int blockPosition) const
{
    if (!loadedData || !loadedData->blockGrid.validIndex(blockPosition))
        return -1;
    return loadedData->blockGrid[static_cast<size_t>(blockPosition)];
}

int Level::getNumChestsForBlock(int blockPosition) const
{
    if (!loadedData || !area)
        return 0;
    // A negative position skips the file, and any wait for it, and is counted as an ordinary block
    // without the always-chest flag.
    const AreaResource* file = blockPosition >= 0 ? getAreaFile() : nullptr;
    const AreaBlock* block = file ? file->getBlock(getBlockAt(blockPosition)) : nullptr;
    return area->getNumChestsForBlock(block && block->alwaysHasChest);
}

int Level::getNumMonstersForBlock(int blockPosition, bool force) const
{
    if (!loadedData || !area)
        return 0;
    // A caller's force is enough by itself; the file is looked up, and perhaps waited for, only
    // when the block's own flag has to decide.
    if (!force) {
        const AreaResource* file = getAreaFile();
        const AreaBlock* block = file ? file->getBlock(getBlockAt(blockPosition)) : nullptr;
        force = block && block->alwaysHasMonsters;
    }
    return area->getNumMonstersForBlock(force);
}

// ---------------------------------------------------------------------------
// Area editor views

void Level::setEditorArea(AreaResource* editorArea)
{
    // Showing the same area again lays it out anew, so that changes made in the editor appear,
    // without dropping the tiles here.
    if (loadedData && loadedData->editorArea == editorArea) {
        loadedData->editorFullLevel = true;
        generate();
        return;
    }
    if (!loadedData) {
        loadedData = newEditorData();
        pending = false;
    } else {
        // These tiles were built from what the level showed before and do not fit another area.
        loadedData->tiles.clear();
    }
    loadedData->editorArea = editorArea;
    loadedData->editorFullLevel = true;
    generate();
}

void Level::setEditorBlock(AreaResource* editorArea, int block)
{
    if (!loadedData) {
        loadedData = newEditorData();
        pending = false;
    } else if (loadedData->editorArea != editorArea || loadedData->editorBlock != block) {
        loadedData->tiles.clear();
    }
    loadedData->editorArea = editorArea;
    loadedData->editorBlock = block;
    // Unlike setEditorArea(), this does not call generate(): the view of a single block is
    // described by these fields alone.
    loadedData->editorFullLevel = false;
}

bool Level::isGenerated() const { return loadedData && loadedData->generated; }

// ---------------------------------------------------------------------------
// Structure and identity

void Level::setConnectedLevel(int slot, const Level* other)
{
    if (connectedLevels.validIndex(slot))
        connectedLevels[static_cast<size_t>(slot)] = other ? other->index : -1;
}

bool Level::connectNeighboursOfNeighbours()
{
    // A new link can make further ones possible, so the result tells the caller whether another
    // pass may find more.
    bool changed = false;
    for (int d1 = 0; d1 < kConnectedLevelCount; ++d1)
        for (int d2 = 0; d2 < kConnectedLevelCount; ++d2)
            if (connectThrough(d1, d2, World::combineDirections(d1, d2)))
                changed = true;
    return changed;
}

bool Level::connectThrough(int d1, int d2, int d3)
{
    // A sum of two steps that is no single step, such as north twice, is kConnectedLevelNone (9).
    // It lies outside the eight slots and is refused here. North (0, +1) and then east (+1, 0)
    // gives (+1, +1), the north-east slot.
    if (!gWorld || !connectedLevels.validIndex(d3) || !connectedLevels.validIndex(d1))
        return false;
    // An existing link is never replaced, so the first one made for a slot stands.
    if (connectedLevels[static_cast<size_t>(d3)] != -1)
        return false;
    const Level* n = gWorld->getLevel(connectedLevels[static_cast<size_t>(d1)]);
    if (!n)
        return false;
    Level* m = gWorld->getLevel(n->getConnectedLevel(d2));
    if (!m)
        return false;
    // Only a step across a side has an edge type to pass on, so a diagonal d2 ends here.
    const int edge = World::edgeOfDirection(d2);
    if (edge == kBlockEdgeNone)
        return false;
    gWorld->connectLevels(this, m, n->edgeTypes[static_cast<size_t>(edge)]);
    // A change fills the slot; one that did not would be asked for again forever.
    return connectedLevels[static_cast<size_t>(d3)] != -1;
}

void Level::addPointConnector(const Position& position, int level, int connector, bool leadsDown)
{
    LevelPointConnector c;
    c.position = Position(position);
    c.connectedLevel = level;
    c.connectedConnector = connector;
    c.leadsDown = leadsDown;
    pointConnectors.push_back(c);
}

bool Level::getPointConnector(int i, Position& position, int& level, int& connector) const
{
    const LevelPointConnector* c = getPointConnectorRecord(i);
    if (!c) {
        position = Position(-1, Vector2());
        level = -1;
        connector = -1;
        return false;
    }
    position = c->position;
    level = c->connectedLevel;
    connector = c->connectedConnector;
    return true;
}

int Level::getDownLevel() const
{
    // The order of the list decides: with several downward connectors, the one added first wins.
    for (const LevelPointConnector& c : pointConnectors)
        if (c.leadsDown)
            return c.connectedLevel;
    return -1;
}

Level* Level::getRootLevel()
{
    // The parent links must not form a circle, or this loop would never end.
    Level* level = this;
    while (level->parentLevel)
        level = level->parentLevel;
    return level;
}

String Level::getName() const
{
    if (!area)
        return String();
    // An area "Crypt" at depth 2 gives "Crypt lvl 2". An area without a name stays without one
    // instead of showing the suffix alone.
    if (depth > 0 && !area->name.empty())
        return area->name + String::format(" lvl %d", depth);
    return area->name;
}

void Level::setMonsterLevel(int level)
{
    // The number is kept even without an area. setMonsterLevelValue() stores it without having the
    // area choose its monster types again.
    monsterLevel = level;
    if (area)
        area->chooseMonsterTypes(level);
}

void Level::setRandomGatePosition()
{
    // Before the level is generated this point is only known to lie on the level; it may turn out
    // to be in a block that the walk does not reach.
    gatePosition = getRandomOpenPosition();
    hasGatePosition = true;
}

// ---------------------------------------------------------------------------
// Positions

Position Level::getRandomOpenPosition() const
{
    const Vector2 level = levelSize();
    const Vector2 block = blockSize();
    // An area that uses fewer blocks than the grid narrows the draw: with a limit of 3 blocks,
    // each 10 units wide, x is scaled to 30 instead of the full level width. A limit below 1 means
    // the whole level.
    const float width = area && area->maxBlockWidth >= 1 ? static_cast<float>(area->maxBlockWidth) * block.x : level.x;
    const float height =
        area && area->maxBlockHeight >= 1 ? static_cast<float>(area->maxBlockHeight) * block.y : level.y;
    const bool generated = isGenerated();
    for (int draw = 0; draw < kMaxPositionDraws; ++draw) {
        // Each coordinate is drawn in its own statement because C++ leaves the order of evaluating
        // function arguments open; drawn inside the call, x and y could change places between
        // compilers.
        const float x = RandomSystem::randomScaled(width, kWorldStream);
        const float y = RandomSystem::randomScaled(height, kWorldStream);
        Position p(index, Vector2(x, y));
        p.snapToGrid();
        // Snapping can carry a point near the border onto another level, or off this one; such a
        // draw is discarded.
        if (p.level != index)
            continue;
        if (!generated)
            return p;
        int column = 0, row = 0;
        if (worldToBlock(p.x, p.y, column, row) >= 0 && isBlockReachable(column, row))
            return p;
    }
    // A level whose walk reached almost nothing: the first block it reached, else the middle.
    if (generated) {
        const int across = blocksAcross();
        const BitArray& reached = loadedData->reachableBlocks;
        for (int i = 0; i < reached.count(); ++i)
            if (reached[static_cast<size_t>(i)] && across > 0) {
                reportDeveloper("No open position found on level %d; using block %d\n", index, i);
                // Turns the block index back into a column and row and takes the middle of the
                // block. With 4 blocks across and blocks of 10 by 10 units, index 6 is column 2,
                // row 1, which gives (25, 15) before snapping.
                Position p(index, Vector2((static_cast<float>(i % across) + 0.5f) * block.x,
                                          (static_cast<float>(i / across) + 0.5f) * block.y));
                p.snapToGrid();
                return p;
            }
    }
    reportDeveloper("No open position found on level %d; using its centre\n", index);
    return Position(index, level * 0.5f);
}

Position Level::getRandomPositionInBlock(int column, int row) const
{
    const Vector2 block = blockSize();
    const Vector2 corner(static_cast<float>(column) * block.x, static_cast<float>(row) * block.y);
    for (int draw = 0; draw < kMaxPositionDraws; ++draw) {
        const float x = RandomSystem::randomScaled(block.x, kPlayStream);
        const float y = RandomSystem::randomScaled(block.y, kPlayStream);
        Position p(index, corner + Vector2(x, y));
        p.snapToGrid();
        // Only the level is checked, not whether the walk reached the block; a caller that cares
        // asks isBlockReachable() first.
        if (p.level == index)
            return p;
    }
    // A block outside the level: the nearest point of the level to its middle.
    Position p(index, corner + block * 0.5f);
    p.clampToLevel();
    return p;
}

int Level::worldToBlock(float x, float y, int& column, int& row) const
{
    const Vector2 block = blockSize();
    column = row = -1;
    // Written as a negated comparison so that a NaN block size is refused along with zero and
    // negative ones, before anything is divided by it.
    if (!(block.x > 0.0f) || !(block.y > 0.0f))
        return -1;
    // Rounding down matters left of and below the origin: with blocks of 10 units, x = -5 gives -1
    // and is refused, while a plain cast would give column 0.
    const float fx = std::floor(x / block.x);
    const float fy = std::floor(y / block.y);
    // The range is tested while the values are still floats, because converting NaN or a value too
    // large for an int is undefined. On failure both outputs stay -1.
    if (!(fx >= 0.0f && fx < static_cast<float>(blocksAcross()) && fy >= 0.0f && fy < static_cast<float>(blocksUp())))
        return -1;
    column = static_cast<int>(fx);
    row = static_cast<int>(fy);
    // Block positions run row by row: with 4 blocks across, column 2 of row 1 is 1 * 4 + 2 = 6.
    return row * blocksAcross() + column;
}

bool Level::isBlockReachable(int column, int row) const
{
    if (!isGenerated() || column < 0 || row < 0 || column >= blocksAcross() || row >= blocksUp())
        return false;
    const int i = row * blocksAcross() + column;
    const BitArray& reached = loadedData->reachableBlocks;
    // The reached bits may be fewer than the grid's positions; a position past their end counts as
    // not reached.
    return i < reached.count() && reached[static_cast<size_t>(i)];
}

// ---------------------------------------------------------------------------
// The area's values

int Level::getDefaultShader() const { return area ? area->defaultShader.getIndex() : -1; }

int Level::getDefaultMapShader() const { return area ? area->defaultMapShader.getIndex() : -1; }

// Without an area both monster level bounds are 1, whatever monster level the level itself has.
int Level::getMinMonsterLevel() const { return area ? area->getMinMonsterLevel(monsterLevel) : 1; }

int Level::getMaxMonsterLevel() const { return area ? area->getMaxMonsterLevel(monsterLevel) : 1; }

MonsterType* Level::pickSpawnMonsterType(int& outMonsterLevel) const
{
    // Filled in before the area is asked, so the caller gets the level's monster level even when
    // no type is returned.
    outMonsterLevel = monsterLevel;
    return area ? area->pickSpawnMonsterType() : nullptr;
}

DatabaseEntry* Level::pickChestEntry() const { return area ? area->pickChestEntry() : nullptr; }

DatabaseEntry* Level::pickTrapEntry() const { return area ? area->pickTrapEntry() : nullptr; }

int Level::getNumTrapsForBlock() const { return area ? area->getNumTrapsForBlock() : 0; }

bool Level::hasMonsters() const { return area && area->hasMonsters(); }

bool Level::usesMonsterType(const MonsterType* type) const { return area && area->usesMonsterType(type); }

void Level::addMonsterType(MonsterType* type)
{
    if (area)
        area->addMonsterType(type);
}

void Level::addQuestMonster(MonsterType* type, float weightMult, const Quest* quest)
{
    if (area)
        area->addQuestMonster(type, weightMult, quest);
}

void Level::removeQuestSpawns(const Quest* quest)
{
    if (area)
        area->removeQuestSpawns(quest);
}

float Level::getRarityChance(int rarity, bool night) const
{
    return area ? area->getRarityChance(rarity, night) : 0.0f;
}

String Level::getGateName(int upperLevelIndex, bool down) const
{
    return area ? area->getGateName(upperLevelIndex, down) : String();
}

Vector2 Level::getStartPosition(const String& suffix) const
{
    return area ? area->getStartPosition(suffix) : Vector2();
}

Color Level::getSunColor(float timeOfDay) const
{
    // The daylight colour needs both the area's day and night colours and the definitions that
    // combine them for the time of day, so either one missing gives the default colour.
    if (!area || !gGameDefinitions)
        return Color();
    return gGameDefinitions->getDaylightColor(timeOfDay, area->getDayColor(), area->getNightColor());
}

// Each use below defines one getter that returns the named Area member, or the last argument when
// the level has no area. getNpcSpawnChance(), for example, gives area->npcSpawnChance or 0.0f. A
// new line here also needs its declaration in the class.
#define GV_LEVEL_AREA_VALUE(Type, name, member, none) \
    Type Level::name() const { return area ? area->member : none; }
GV_LEVEL_AREA_VALUE(float, getNpcSpawnChance, npcSpawnChance, 0.0f)
GV_LEVEL_AREA_VALUE(float, getColorTransitionTime, colorTransitionTime, 0.0f)
GV_LEVEL_AREA_VALUE(float, getWeatherIntensityMult, weatherIntensityMult, 0.0f)
GV_LEVEL_AREA_VALUE(DatabaseEntry*, getQuestItem, questItem, nullptr)
GV_LEVEL_AREA_VALUE(String, getTreasureMapChestName, treasureMapChestName, String())
GV_LEVEL_AREA_VALUE(String, getTextFile, textFile, String())
GV_LEVEL_AREA_VALUE(String, getMusicName, musicName, String())
GV_LEVEL_AREA_VALUE(String, getSoundFileName, soundFileName, String())
GV_LEVEL_AREA_VALUE(String, getAreaDown, areaDown, String())
GV_LEVEL_AREA_VALUE(String, getAreaNorth, areaNorth, String())
GV_LEVEL_AREA_VALUE(String, getAreaSouth, areaSouth, String())
GV_LEVEL_AREA_VALUE(String, getAreaWest, areaWest, String())
GV_LEVEL_AREA_VALUE(String, getAreaEast, areaEast, String())
GV_LEVEL_AREA_VALUE(bool, playerCanCreateGate, playerCanCreateGate, false)
GV_LEVEL_AREA_VALUE(bool, uniqueMonstersAllowed, uniqueMonstersAllowed, false)
GV_LEVEL_AREA_VALUE(bool, isSecretLevel, secretLevel, false)
GV_LEVEL_AREA_VALUE(bool, canBePurged, canBePurged, false)
GV_LEVEL_AREA_VALUE(bool, isAutoMap, autoMap, false)
GV_LEVEL_AREA_VALUE(bool, trapsAllowed, trapsAllowed, false)
#undef GV_LEVEL_AREA_VALUE
