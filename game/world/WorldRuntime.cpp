// The World while a game runs: answers by level index, tiles and cells across
// level borders, and the adventure's time goals.
#include <algorithm>
#include <cmath>

#include "engine/core/ColorSystem.h"
#include "engine/loc/Translation.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Area.h"
#include "game/world/World.h"

namespace {

// The gates that players and raids make.
constexpr int kGateKindPlayer = 1;

// Sums days, hours and minutes as minutes before the seconds come in: 1 day 2 h 3 min 4.5 s is
// 1563 minutes, so 93784.5 seconds.
float timeInSeconds(const Time& t)
{
    return static_cast<float>((t.days * 24 + t.hours) * 60 + t.minutes) * 60.0f + t.seconds;
}

String clockText(const Time& t) { return t.toString(true, 0.0f); }

Time secondsAsTime(int seconds)
{
    Time t;
    t.setSeconds(static_cast<float>(seconds));
    return t;
}

// The slot of level i's neighbour that holds a point (x, y) of a grid w x h
// cells or tiles, and the point in that neighbour's frame; -2 for the level itself.
int neighbourSlot(int x, int y, int w, int h, int& outX, int& outY)
{
    // With w = 0, as when no game definitions are set, no column counts as inside: a negative x
    // falls west and the rest fall east.
    const int column = x < 0 ? 0 : (x < w ? 1 : 2);
    const int row = y < 0 ? 0 : (y < h ? 1 : 2);
    // Rows from the bottom, columns from the left.
    static constexpr int kSlots[3][3] = {
        {kConnectedLevelSouthWest, kConnectedLevelSouth, kConnectedLevelSouthEast},
        {kConnectedLevelWest, -2, kConnectedLevelEast},
        {kConnectedLevelNorthWest, kConnectedLevelNorth, kConnectedLevelNorthEast},
    };
    // Shifts by one level size at most. With w = 64, x = -1 becomes 63 in the western neighbour
    // and x = 64 becomes 0 in the eastern one, but x = -70 becomes -6 and still lies outside.
    outX = x + (column == 0 ? w : 0) - (column == 2 ? w : 0);
    outY = y + (row == 0 ? h : 0) - (row == 2 ? h : 0);
    return kSlots[row][column];
}

} // namespace

// ---------------------------------------------------------------------------
// Per-level forwarding

#define GV_WORLD_LEVEL_VALUE(Type, name, none, expression) \
    Type World::name const \
    { \
        const Level* level = getLevel(i); \
        return level ? (expression) : (none); \
    }
// An index without a level gets the third argument as its answer, and the expression runs only
// once the level is found. Among the yes-or-no answers only isBlockEmpty says true for a missing
// level.
GV_WORLD_LEVEL_VALUE(bool, isDungeonLevel(int i), false, level->isDungeon)
GV_WORLD_LEVEL_VALUE(bool, isLevelLoaded(int i), false, level->isGenerated())
GV_WORLD_LEVEL_VALUE(int, getDownLevel(int i), -1, level->getDownLevel())
GV_WORLD_LEVEL_VALUE(Position, getGatePosition(int i), Position(-1, Vector2()), level->gatePosition)
GV_WORLD_LEVEL_VALUE(Position, getRandomOpenPosition(int i), Position(-1, Vector2()), level->getRandomOpenPosition())
GV_WORLD_LEVEL_VALUE(Position, getRandomPositionInBlock(int i, int column, int row), Position(-1, Vector2()),
                     level->getRandomPositionInBlock(column, row))
GV_WORLD_LEVEL_VALUE(Vector2, getLevelStartPosition(int i, const String& suffix), Vector2(),
                     level->getStartPosition(suffix))
GV_WORLD_LEVEL_VALUE(bool, isBlockReachable(int i, int column, int row), false, level->isBlockReachable(column, row))
GV_WORLD_LEVEL_VALUE(bool, isBlockEmpty(int i, int column, int row), true, level->isBlockEmpty(column, row))
GV_WORLD_LEVEL_VALUE(bool, isBlockPositionAllowed(int i, int column, int row), false,
                     level->isBlockPositionAllowed(column, row))
GV_WORLD_LEVEL_VALUE(int, getNumMonstersForBlock(int i, int blockPosition, bool force), 0,
                     level->getNumMonstersForBlock(blockPosition, force))
GV_WORLD_LEVEL_VALUE(int, getNumChestsForBlock(int i, int blockPosition), 0, level->getNumChestsForBlock(blockPosition))
GV_WORLD_LEVEL_VALUE(int, getNumTrapsForBlock(int i), 0, level->getNumTrapsForBlock())
GV_WORLD_LEVEL_VALUE(DatabaseEntry*, pickChestEntry(int i), nullptr, level->pickChestEntry())
GV_WORLD_LEVEL_VALUE(DatabaseEntry*, pickTrapEntry(int i), nullptr, level->pickTrapEntry())
GV_WORLD_LEVEL_VALUE(float, getRarityChance(int i, int rarity, bool night), 0.0f, level->getRarityChance(rarity, night))
GV_WORLD_LEVEL_VALUE(float, getNpcSpawnChance(int i), 0.0f, level->getNpcSpawnChance())
GV_WORLD_LEVEL_VALUE(bool, usesMonsterType(const MonsterType* type, int i), false, type && level->usesMonsterType(type))
GV_WORLD_LEVEL_VALUE(bool, trapsAllowed(int i), false, level->trapsAllowed())
GV_WORLD_LEVEL_VALUE(bool, canBePurged(int i), false, level->canBePurged())
GV_WORLD_LEVEL_VALUE(bool, isSecretLevel(int i), false, level->isSecretLevel())
GV_WORLD_LEVEL_VALUE(bool, uniqueMonstersAllowed(int i), false, level->uniqueMonstersAllowed())
GV_WORLD_LEVEL_VALUE(String, getTreasureMapChestName(int i), String(), level->getTreasureMapChestName())
GV_WORLD_LEVEL_VALUE(String, getLevelTextFile(int i), String(), level->getTextFile())
GV_WORLD_LEVEL_VALUE(float, getColorTransitionTime(int i), 0.0f, level->getColorTransitionTime())
GV_WORLD_LEVEL_VALUE(Color, getSunColor(int i, float timeOfDay), Color(), level->getSunColor(timeOfDay))
GV_WORLD_LEVEL_VALUE(String, getLevelSoundFileName(int i), String(), level->getSoundFileName())
#undef GV_WORLD_LEVEL_VALUE

Level* World::getRootLevel(int i) const
{
    Level* level = getLevel(i);
    return level ? level->getRootLevel() : nullptr;
}

// Without a level outMonsterLevel keeps the caller's value, so it means something only when the
// result is not null.
MonsterType* World::pickSpawnMonsterType(int i, int& outMonsterLevel) const
{
    const Level* level = getLevel(i);
    return level ? level->pickSpawnMonsterType(outMonsterLevel) : nullptr;
}

void World::addMonsterType(int i, MonsterType* type)
{
    if (Level* level = getLevel(i))
        level->addMonsterType(type);
}

void World::addQuestMonster(MonsterType* type, int i, float weightMult, const Quest* quest)
{
    Level* level = getLevel(i);
    if (level && type)
        level->addQuestMonster(type, weightMult, quest);
}

void World::removeQuestSpawns(int i, const Quest* quest)
{
    if (Level* level = getLevel(i))
        level->removeQuestSpawns(quest);
}

ResourceHandle World::getLevelMapShader(int i) const
{
    const Level* level = getLevel(i);
    return level && level->area ? level->area->defaultMapShader : ResourceHandle();
}

String World::getLevelMusicName(int i) const
{
    const Level* level = getLevel(i);
    // A missing level and a level that names no music both end in the world's own music.
    const String music = level ? level->getMusicName() : String();
    return music.empty() ? musicName_ : music;
}

String World::getGateName(int upperLevel, int lowerLevel, bool down, int gateKind) const
{
    // A player's gate is named before any lookup, so neither level has to exist for it. The lower
    // level of the pair names the other gates, in both directions.
    if (gateKind == kGateKindPlayer)
        return "ObjectGate";
    const Level* lower = getLevel(lowerLevel);
    return lower ? lower->getGateName(upperLevel, down) : String();
}

// Gathers the levels that match monsterLevel exactly and those whose range merely includes it,
// then lets fraction choose one from the better list.
Level* World::findLevelByMonsterLevel(int monsterLevel, float fraction, bool skipDungeons) const
{
    Array<Level*> exact;
    Array<Level*> range;
    for (Level* level : levels_) {
        // Having a parent level is what counts as a dungeon here, not the isDungeon flag.
        if (!level->hasMonsters() || (skipDungeons && level->parentLevel))
            continue;
        if (level->monsterLevel == monsterLevel)
            exact.push_back(level);
        if (level->getMinMonsterLevel() <= monsterLevel && monsterLevel <= level->getMaxMonsterLevel())
            range.push_back(level);
    }
    // The range matches serve only when no level matches exactly; the two lists are never mixed.
    const Array<Level*>& chosen = exact.empty() ? range : exact;
    if (chosen.empty())
        return nullptr;
    // Three candidates and a fraction of 0.5 give floor(1.5) = 1, the second one. A fraction of 1
    // gives 3, which the clamp below brings back to 2, the last.
    const float pick = std::floor(static_cast<float>(chosen.count()) * fraction);
    // A NaN fraction compares false both ways and takes the first.
    const int index = pick >= static_cast<float>(chosen.count() - 1) ? chosen.count() - 1
                                                                     : (pick > 0.0f ? static_cast<int>(pick) : 0);
    return chosen[static_cast<size_t>(index)];
}

int World::getPlayerLives() const
{
    const int change = gGameDefinitions ? gGameDefinitions->getDifficultyLivesChange(difficulty_) : 0;
    // A hard difficulty can take lives away but not the last one: 2 lives with a change of -3
    // still give 1.
    return std::max(1, playerLives_ + change);
}

// ---------------------------------------------------------------------------
// Tiles and cells across level borders

void World::getNeighbourTile(int i, int x, int y, int& outLevel, int& outX, int& outY) const
{
    const int w = gGameDefinitions ? gGameDefinitions->getLevelTileWidth() : 0;
    const int h = gGameDefinitions ? gGameDefinitions->getLevelTileHeight() : 0;
    const int slot = neighbourSlot(x, y, w, h, outX, outY);
    // The slot -2 is no direction and must not reach getConnectedLevel. The level itself is
    // checked instead, so a bad index comes out as -1.
    outLevel = slot == -2 ? (isValidLevel(i) ? i : -1) : getConnectedLevel(i, slot);
}

// The same mapping as getNeighbourTile, but counted in cells; the two grids have their own sizes,
// so coordinates of one must not be passed to the other.
void World::getNeighbourCell(int i, int x, int y, int& outLevel, int& outX, int& outY) const
{
    const int w = gGameDefinitions ? gGameDefinitions->getLevelCellWidth() : 0;
    const int h = gGameDefinitions ? gGameDefinitions->getLevelCellHeight() : 0;
    const int slot = neighbourSlot(x, y, w, h, outX, outY);
    outLevel = slot == -2 ? (isValidLevel(i) ? i : -1) : getConnectedLevel(i, slot);
}

void World::getGridCell(const Position& position, int& x, int& y) const
{
    const float tile = gGameDefinitions ? gGameDefinitions->getTileSize() : 0.0f;
    // Written as a negated comparison so that a NaN tile size is turned away along with zero and
    // negative ones, before the divisions below.
    if (!(tile > 0.0f)) {
        x = y = 0;
        return;
    }
    // Floor, not a plain cast, keeps positions left of or below the origin apart from tile 0: with
    // a tile size of 4, x = -1 gives -0.25 and so tile -1, where a cast would give 0.
    x = static_cast<int>(std::floor(position.x / tile));
    y = static_cast<int>(std::floor(position.y / tile));
}

void World::getBlockColumnRow(int blockIndex, int& column, int& row)
{
    const int across = gGameDefinitions ? gGameDefinitions->getBlocksPerLevelX() : 0;
    if (across <= 0) {
        column = row = 0;
        return;
    }
    // Blocks are numbered row by row: with 4 across, index 6 is column 2 of row 1. The index
    // itself is not range checked.
    column = blockIndex % across;
    row = blockIndex / across;
}

// ---------------------------------------------------------------------------
// Time goals

bool World::isGreatTime(const Time& time) const
{
    // The comparison is strict, so a time exactly on the goal misses it.
    return static_cast<float>(greatTimeInSeconds_) > timeInSeconds(time);
}

bool World::isGoodTime(const Time& time) const { return static_cast<float>(goodTimeInSeconds_) > timeInSeconds(time); }

float World::getTimeScoreMult(const Time& time) const
{
    // The great goal has to be tested first, as a time that beats it usually beats the good one
    // too. With goals of 600 and 900 seconds, 500 earns the great multiplier, 700 the good one and
    // 900 just 1.
    if (isGreatTime(time))
        return greatTimeScoreMult_;
    if (isGoodTime(time))
        return goodTimeScoreMult_;
    return 1.0f;
}

void World::getTimeGoalsText(const Time& current, String& out) const
{
    // Assignment, not appending: whatever out held before is lost.
    out = Translation::makeToken("CurrentTime", "%s", clockText(current).c_str());
    out += "\n\n";
    // Green while the current time still beats the goal, red once it does not. The pop after the
    // goal ends the colour so that it does not run into the next line.
    out += ColorSystem::getColorCode(isGreatTime(current) ? kColorGreen : kColorRed);
    out += Translation::makeToken("GreatTime", "%s", clockText(secondsAsTime(greatTimeInSeconds_)).c_str());
    out += ColorSystem::getColorCode(kColorPop);
    out += "\n";
    out += ColorSystem::getColorCode(isGoodTime(current) ? kColorGreen : kColorRed);
    out += Translation::makeToken("GoodTime", "%s", clockText(secondsAsTime(goodTimeInSeconds_)).c_str());
    out += ColorSystem::getColorCode(kColorPop);
}

// ---------------------------------------------------------------------------
// Tiles and cells of the levels

Tile* World::getTile(int i, int x, int y) const
{
    Level* level = getLevel(i);
    return level ? level->getTile(x, y) : nullptr;
}

void World::getObjectCache(int i, int x, int y, ResourceHandle& model, LevelObjectCache*& cache) const
{
    // Cleared before the lookup, so the caller gets a null cache and an empty model when there is
    // no level.
    cache = nullptr;
    Level* level = getLevel(i);
    if (!level) {
        model = ResourceHandle();
        return;
    }
    level->getObjectCache(x, y, model, cache);
}

Tile* World::getTileAt(int i, int x, int y, ResourceHandle& model, LevelObjectCache*& cache) const
{
    int level = -1, mx = 0, my = 0;
    // A point off the known levels comes back with level -1, and the two calls below then give
    // their own answers for a missing level: an empty model, a null cache and a null tile.
    getNeighbourTile(i, x, y, level, mx, my);
    getObjectCache(level, mx, my, model, cache);
    return getTile(level, mx, my);
}

ResourceHandle World::getTileShaderAt(int i, int x, int y, bool fallback) const
{
    int level = -1, mx = 0, my = 0;
    getNeighbourTile(i, x, y, level, mx, my);
    if (Level* mapped = getLevel(level))
        return mapped->getTileShader(mx, my);
    // The fallback is the default shader of the level that asked, not of a neighbour, since this
    // point has no level of its own.
    const Level* own = getLevel(i);
    return fallback && own && own->area ? own->area->defaultShader : ResourceHandle();
}

ResourceHandle World::getMapShaderAt(int i, int x, int y, bool alreadyMapped) const
{
    // Starts from the caller's own values, which stand as they are when the caller has already
    // mapped the point into its level.
    int level = i, mx = x, my = y;
    if (!alreadyMapped)
        getNeighbourTile(i, x, y, level, mx, my);
    Level* mapped = getLevel(level);
    return mapped ? mapped->getMapShader(mx, my) : ResourceHandle();
}

namespace {

// The level and cell of a position, mapped into the neighbour that holds the
// cell; null when there is none.
Level* cellOf(const World& world, const Position& position, int& cx, int& cy)
{
    if (!gGameDefinitions || !world.isValidLevel(position.level))
        return nullptr;
    const Vector2& grid = gGameDefinitions->getGridSizeVector();
    const Vector2& offset = gGameDefinitions->getGridOffsetVector();
    // Both grid steps must be above zero, as the coordinates are worked out from them; NaN fails
    // this test too.
    if (!(grid.x > 0.0f) || !(grid.y > 0.0f))
        return nullptr;
    int x = 0, y = 0;
    // A coordinate that cannot be turned into a cell ends the search, so x and y are never used
    // half set.
    if (!Level::toCellCoordinate(position.x, offset.x, grid.x, x) ||
        !Level::toCellCoordinate(position.y, offset.y, grid.y, y))
        return nullptr;
    int level = -1;
    world.getNeighbourCell(position.level, x, y, level, cx, cy);
    return world.getLevel(level);
}

} // namespace

bool World::isBlockedAt(const Position& position) const
{
    int cx = 0, cy = 0;
    Level* level = cellOf(*this, position, cx, cy);
    // No level counts as blocked, so nothing can walk off the edge of the world.
    return !level || level->isCellBlocked(cx, cy);
}

bool World::isSolidAt(const Position& position) const
{
    int cx = 0, cy = 0;
    Level* level = cellOf(*this, position, cx, cy);
    // Asks about sight where isBlockedAt asks about movement; a place without a level stops sight
    // as well.
    return !level || level->isCellSightBlocked(cx, cy);
}

// Samples points one grid step apart in square rings around the position and stops at the first
// blocked one.
bool World::isAreaBlocked(const Position& position, float radius) const
{
    if (!(radius >= 0.0f) || !gGameDefinitions)
        return false;
    const float g = gGameDefinitions->getGridSize();
    if (!(g > 0.0f))
        return isBlockedAt(position);
    const float rings = std::floor(radius / g);
    // More rings than a level holds cells would test the same cells again and again.
    const int k = rings < 1024.0f ? static_cast<int>(rings) : 1024;
    // The corners of the outermost ring lie sqrt(2) * k * g away. With g = 1 and a radius of 2.5,
    // k is 2 and the corners at 2.83 are left out; a radius of 2.9 tests them. Only these four
    // points are dropped: at radius 4 the point (4, 3) is tested though it lies 5 away.
    const bool skipCorners = k > 0 && radius < std::sqrt(2.0f) * static_cast<float>(k) * g;
    for (int ring = 0; ring <= k; ++ring)
        for (int b = -ring; b <= ring; ++b)
            for (int a = -ring; a <= ring; ++a) {
                // Inner points were covered by the smaller rings, so only the edge of this square
                // is tested: 1 point for ring 0, then 8, then 16.
                if (a != -ring && a != ring && b != -ring && b != ring)
                    continue;
                if (skipCorners && (a == k || a == -k) && (b == k || b == -k))
                    continue;
                if (isBlockedAt(position + Vector2(static_cast<float>(a) * g, static_cast<float>(b) * g)))
                    return true;
            }
    return false;
}

// ---------------------------------------------------------------------------
// Who keeps which levels loaded

void World::requestLevel(int i, int requester, bool withConnected)
{
    Level* level = getLevel(i);
    if (!level)
        return;
    // Connected levels are requested without their own connections, which stops the spread after
    // one step even where two levels point at each other.
    level->addLoadRequest(requester);
    if (withConnected)
        for (const LevelPointConnector& c : level->pointConnectors)
            requestLevel(c.connectedLevel, requester, false);
}

void World::releaseLevel(int i, int requester, bool withConnected)
{
    Level* level = getLevel(i);
    if (!level)
        return;
    // Mirrors requestLevel call for call, so a release must use the same requester and
    // withConnected as the request it takes back.
    level->removeLoadRequest(requester);
    if (withConnected)
        for (const LevelPointConnector& c : level->pointConnectors)
            releaseLevel(c.connectedLevel, requester, false);
}

void World::moveActiveCentre(PlayerLevelInfo& record, int newCentre)
{
    const int old = record.centreLevel;
    // An unchanged centre must stop here, or its levels would be requested and released for
    // nothing.
    if (newCentre == old)
        return;
    const int r = record.requester;
    // The new neighbourhood is requested before the old one is released, so a level in both is not
    // left without a request in between. A centre of -1 means none: moving from it only requests,
    // moving to it only releases.
    if (newCentre != -1) {
        requestLevel(newCentre, r, true);
        for (int d = 0; d < kConnectedLevelCount; ++d)
            requestLevel(getConnectedLevel(newCentre, d), r, true);
    }
    if (old != -1) {
        // Walks the same directions with the same flags as the requests did, so each request made
        // on arrival meets one release.
        for (int d = 0; d < kConnectedLevelCount; ++d)
            releaseLevel(getConnectedLevel(old, d), r, true);
        releaseLevel(old, r, true);
    }
    record.centreLevel = newCentre;
}

void World::addPlayer(int requester, int level)
{
    // The record starts without a centre, so the move below only requests and has nothing to
    // release.
    auto* record = new PlayerLevelInfo{level, -1, requester};
    moveActiveCentre(*record, level);
    // A new requester gets a null slot here. The reference stays good through the moves below
    // because they do not touch the map.
    PlayerLevelInfo*& slot = playerLevels_[requester];
    // A requester recorded before gives up its old neighbourhood, now that the
    // new one holds what both share.
    if (PlayerLevelInfo* previous = slot) {
        moveActiveCentre(*previous, -1);
        delete previous;
    }
    slot = record;
}

void World::keepLevelActive(int level)
{
    if (!created_)
        return;
    // Anchors count from -2 down: -1 is the local view's, which moves.
    int requester = -2;
    // Walks the anchors from -2 down to the first free number. If -2 holds level 4 and -3 holds
    // level 7, asking for 7 returns at -3, while asking for 9 stops at -4 and is added there.
    // Anchors must stay without gaps, since a gap would end the search early.
    for (auto it = playerLevels_.find(requester); it != playerLevels_.end(); it = playerLevels_.find(--requester))
        if (it->second->currentLevel == level)
            return;
    addPlayer(requester, level);
}

void World::updatePlayerPosition(int requester, const Position& position, int* centre)
{
    // Set first, so that a position without a level or an unknown requester leaves -1 in the
    // caller's variable.
    if (centre)
        *centre = -1;
    if (position.level == -1)
        return;
    auto it = playerLevels_.find(requester);
    if (it == playerLevels_.end())
        return;
    PlayerLevelInfo& record = *it->second;
    record.currentLevel = position.level;
    if (record.centreLevel == -1) {
        moveActiveCentre(record, position.level);
    } else {
        const Vector2 size = gGameDefinitions ? gGameDefinitions->getLevelSize() : Vector2();
        // Measures from the middle of the centre level, not from its border, so the centre lags
        // behind the player. In a level 100 wide with its middle at 50, a player at 149 is already
        // next door but keeps the old centre; at 150 it moves. Pacing across a border therefore
        // does not reload levels again and again.
        const Vector2 d = position - Position(record.centreLevel, size * 0.5f);
        if (d.x >= size.x || -size.x >= d.x || d.y >= size.y || -size.y >= d.y)
            moveActiveCentre(record, position.level);
    }
    if (centre)
        *centre = record.centreLevel;
}

const PlayerLevelInfo* World::getPlayerLevelInfo(int requester) const
{
    // The record stays owned by the map, and addPlayer deletes it when the same requester is added
    // again, so callers should not hold on to the pointer.
    auto it = playerLevels_.find(requester);
    return it == playerLevels_.end() ? nullptr : it->second;
}
