/*
 * Lays out one band of rows in the world's level grid and sets the monster levels in it. Loading
 * turns the data into areas, placement puts blocks of levels along a main path, beside it and into
 * the holes left between, and each placed block may hang further levels and a dungeon off its last
 * level. The band's first and last row, the level count and the counts of unused areas are shared
 * by these steps. Monster levels and gates work on what placement left behind, so they come after
 * it.
 */
#include "game/world/Section.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "game/world/World.h"

namespace {

// Every draw in this code uses this one stream, so adding, dropping or reordering a draw changes
// all the draws after it and with them the layout.
constexpr int kWorldStream = 1;

} // namespace

Section::Section(World& world, int index) : world_(world), index_(index) {}

// The start, end, area and dungeon pointers only borrow from this list, which holds each area that
// loadArea made, attached ones included.
Section::~Section() { ownedAreas_.deleteMembers(); }

void Section::load(DatabaseEntry* entry)
{
    if (!entry)
        return;
    static const DatabaseKey kMonsterLevelsFromDepth("MonsterLevelsFromDepth");
    static const DatabaseKey kMonsterLevelsFromWidth("MonsterLevelsFromWidth");
    static const DatabaseKey kStartArea("StartArea");
    static const DatabaseKey kEndArea("EndArea");
    static const DatabaseKey kArea("Area");
    static const DatabaseKey kDungeon("Dungeon");
    static const DatabaseKey kMinLevels("MinLevels");
    static const DatabaseKey kNeedExtraStartArea("NeedExtraStartArea");

    // Data: bounded when read, so the sums of the build stay within range.
    monsterLevelsFromDepth_ =
        std::clamp(entry->getInt(kMonsterLevelsFromDepth), -World::kMaxMonsterLevelSpan, World::kMaxMonsterLevelSpan);
    const float fromWidth = entry->getFloat(kMonsterLevelsFromWidth);
    // A clamp alone would let a NaN through into every monster level, so anything not finite
    // becomes 0.
    monsterLevelsFromWidth_ = std::isfinite(fromWidth) ? std::clamp(fromWidth, -100.0f, 100.0f) : 0.0f;
    startArea_ = loadArea(entry->getString(kStartArea));
    if (startArea_)
        startArea_->setStartOrEnd();
    endArea_ = loadArea(entry->getString(kEndArea));
    if (endArea_)
        endArea_->setStartOrEnd();
    Array<String> names;
    entry->getStringValues(kArea, names);
    // Names without an entry are skipped. A name listed twice gives two separate areas, so it can
    // be placed twice.
    for (const String& name : names)
        if (Area* area = loadArea(name))
            areas_.push_back(area);
    entry->getStringValues(kDungeon, names);
    for (const String& name : names)
        if (Area* area = loadArea(name))
            dungeons_.push_back(area);
    // These counts must match the areas of each list not yet in use, as pickUnusedArea draws its
    // index from them.
    unusedAreas_ = areas_.count();
    unusedDungeons_ = dungeons_.count();
    minLevels_ = std::clamp(entry->getInt(kMinLevels), 0, World::kMaxLevels);
    needExtraStartArea_ = entry->getBool(kNeedExtraStartArea);
}

// Makes a new area on every call, even for a name loaded before. The section owns it and the world
// is told of it; an empty name, no database or an unknown entry gives null, which callers take as
// "no such area".
Area* Section::loadArea(const String& name)
{
    if (name.empty() || !gDatabase)
        return nullptr;
    DatabaseEntry* entry = gDatabase->findEntry(name);
    if (!entry)
        return nullptr;
    Area* area = new Area();
    area->setSection(this);
    area->load(entry);
    ownedAreas_.push_back(area);
    world_.registerArea(area);
    return area;
}

int Section::getTargetLevelCount() const
{
    const WorldSize* size = world_.getSelectedSize();
    const float mult = size ? size->sectionMinLevelsMult : 0.0f;
    // Rounded up: 10 levels at a multiplier of 0.25 give 2.5, so 3. Without a selected size the
    // target is 0 and no side blocks are placed.
    return saturatingInt(std::ceil(static_cast<double>(minLevels_) * static_cast<double>(mult)));
}

Level* Section::createLevel(Area* area, int x, int y, int depth)
{
    Level* level = new Level();
    // The index is the world's level count at this moment, so callers hand the level to the world
    // before they create the next one.
    level->index = world_.getLevelCount();
    level->area = area;
    level->section = this;
    level->gridX = x;
    level->gridY = y;
    level->depth = depth;
    return level;
}

// ---------------------------------------------------------------------------
// Placement

Area* Section::pickUnusedArea(bool dungeon)
{
    Array<Area*>& list = dungeon ? dungeons_ : areas_;
    int& unused = dungeon ? unusedDungeons_ : unusedAreas_;
    if (unused <= 0)
        return nullptr;
    // Picks the r-th area not in use. With A in use, B, C and D unused and r = 1, B lowers r to 0
    // and C is taken.
    int r = RandomSystem::randomInt(unused, kWorldStream);
    for (Area* area : list) {
        if (area->isInUse())
            continue;
        if (r-- == 0) {
            // Marked at the draw and not at the placement, so an area that finds no room is not
            // drawn again and the loops in placeLevels come to an end.
            area->setInUse();
            --unused;
            return area;
        }
    }
    return nullptr;
}

// Places a block whole or not at all: every cell is checked before the first level is created.
// False means no area or no room.
bool Section::placeArea(Area* area, int w, int h, int x0, int y0, bool mainPath)
{
    if (!area)
        return false;
    // Compared without sums, so sizes from data cannot overflow them.
    bool fits =
        w <= 0 || h <= 0 || (x0 >= 0 && y0 >= 0 && w <= world_.getGridWidth() - x0 && h <= world_.getGridHeight() - y0);
    for (int y = y0; fits && w > 0 && y < y0 + h; ++y)
        for (int x = x0; fits && x < x0 + w; ++x)
            fits = !world_.getGridLevel(x, y);
    if (!fits) {
        area->setInUse();
        reportDeveloper("%s does not fit at (%d, %d) with %d x %d levels; it is left out\n", area->name.c_str(), x0, y0,
                        w, h);
        return false;
    }
    // For example, 3 rows from row 4 in a grid of 6 rows move the last row to 5. The sum is 64-bit
    // because the size of an empty block was not checked above.
    if (w <= 0 || h <= 0) {
        // An empty block still takes its rows, as far as the grid has them.
        const int64_t end = std::min<int64_t>(int64_t{y0} + h - 1, world_.getGridHeight() - 1);
        if (h > 0 && end > lastRow_)
            lastRow_ = static_cast<int>(end);
        return true;
    }
    Level* last = nullptr;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            Level* level = createLevel(area, x, y, 0);
            world_.addLevel(x, y, level, mainPath, false);
            area->addLevel(level);
            area->setInUse();
            ++levelCount_;
            last = level;
        }
        lastRow_ = std::max(lastRow_, y);
    }
    // Only the last level, in the block's highest column and row, gets attachments. They wait
    // until the block is complete, as a neighbour hung earlier could take a cell the block still
    // needs.
    if (last) {
        addAttachedLevels(last);
        addDungeon(last);
    }
    return true;
}

void Section::pickMainPathPosition(int w, int& x, int& y)
{
    // A block wider than the grid cannot be placed; the draw stays the same.
    w = std::clamp(w, 0, world_.getGridWidth() + 1);
    const int left = world_.getRowMainLeft(lastRow_);
    int right = world_.getRowMainRight(lastRow_);
    if (right + w - 1 >= world_.getGridWidth())
        right = world_.getGridWidth() - w;
    // The range makes the block share at least one column with the main path of the last row. With
    // left 4, right 6 and width 3, x runs from 2 (columns 2 to 4) to 6 (columns 6 to 8); in a grid
    // 8 wide it stops at 5.
    x = RandomSystem::randomIntRange(std::max(0, left - w + 1), right, kWorldStream);
    y = lastRow_ + 1;
}

void Section::placeLevels()
{
    firstRow_ = world_.getUsedRows();
    // The band starts out empty. The first block is thereby lined up with the main path of the row
    // before the band.
    lastRow_ = firstRow_ - 1;
    const WorldSize* size = world_.getSelectedSize();
    const int depth = size ? size->sectionLevelDepth : 0;
    int x = 0, y = 0;

    int startHeight = 0;
    if (startArea_) {
        int w = 0;
        startArea_->pickSize(w, startHeight);
        pickMainPathPosition(w, x, y);
        placeArea(startArea_, w, startHeight, x, y, true);
    }
    int endWidth = 0, endHeight = 0;
    // The end area's size is drawn before the middle is filled, so that its rows can be held back,
    // though it is placed after it.
    if (endArea_)
        endArea_->pickSize(endWidth, endHeight);

    // The middle of the main path, cut to the rows the band has left.
    int64_t remaining = int64_t{depth} - startHeight - endHeight;
    // With a depth of 12, a start of 2 rows and an end of 3, 7 rows remain: an area 4 high leaves
    // 3, and a next one 5 high is cut to 3. Rows are used up even when the block did not fit, and
    // each turn takes an area from the pool, so the loop ends.
    while (remaining > 0) {
        Area* area = pickUnusedArea(false);
        if (!area)
            break;
        int w = 0, h = 0;
        area->pickSize(w, h);
        h = static_cast<int>(std::min<int64_t>(h, remaining));
        pickMainPathPosition(w, x, y);
        placeArea(area, w, h, x, y, true);
        remaining -= h;
    }
    if (endArea_) {
        pickMainPathPosition(endWidth, x, y);
        placeArea(endArea_, endWidth, endHeight, x, y, true);
    }

    // Side blocks until the section has its levels.
    for (bool first = true; levelCount_ < getTargetLevelCount(); first = false) {
        Area* area = pickUnusedArea(false);
        if (!area)
            break;
        int w = 0, h = 0;
        area->pickSize(w, h);
        // The first side block goes to the band's first row, at its left or right edge with equal
        // chance, without a search for a free spot; placeArea still checks that it fits.
        if (needExtraStartArea_ && first) {
            y = firstRow_;
            x = RandomSystem::randomScaled(1.0f, kWorldStream) < 0.5f ? world_.getRowLeftEdge(firstRow_)
                                                                      : world_.getRowRightEdge(firstRow_);
        } else if (!findSideSpot(w, h, x, y)) {
            // The area stays marked as used, so the next turn tries another one.
            continue;
        }
        placeArea(area, w, h, x, y, false);
    }

    // Holes between the main path and the row edges take whole areas.
    int holeCells = countHoleCells();
    while (holeCells != 0 && unusedAreas_ > 0) {
        Area* area = pickUnusedArea(false);
        if (!area)
            break;
        int w = 0, h = 0;
        // The hole sets the block's size here; the area's own size is not drawn.
        if (!findHole(x, y, w, h))
            break;
        placeArea(area, w, h, x, y, false);
        // Neighbours attached to the block may fill hole cells too, so the count can stay above
        // what is left; findHole then fails and ends the loop.
        holeCells -= w * h;
    }
}

bool Section::isCellFree(int x, int y) const
{
    // The grid bounds are tested before the level lookup, and rows outside the band count as not
    // free even when they are empty.
    return x >= 0 && y >= 0 && x < world_.getGridWidth() && y < world_.getGridHeight() && y >= firstRow_ &&
           y <= lastRow_ && !world_.getGridLevel(x, y);
}

bool Section::findSideSpot(int w, int h, int& outX, int& outY)
{
    // No block larger than the grid is free anywhere.
    if (w > world_.getGridWidth() || h > world_.getGridHeight())
        return false;
    w = std::max(w, 0);
    h = std::max(h, 0);
    auto blockFree = [this, w, h](int x0, int y0) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (!isCellFree(x, y))
                    return false;
        return true;
    };
    Array<std::pair<int, int>> candidates;
    // Each starting row offers at most two spots, the nearest free one on either side of the main
    // path, and one of all the spots is drawn. With the main path starting at column 6 and a width
    // of 2, the left side tries columns 4 and 5 first.
    for (int row = firstRow_; row <= lastRow_ - h + 1; ++row) {
        for (int c = world_.getRowMainLeft(row) - 1; c >= world_.getRowLeftEdge(row); --c)
            if (blockFree(c - w + 1, row)) {
                candidates.emplace_back(c - w + 1, row);
                break;
            }
        for (int x = world_.getRowMainRight(row) + 1; x <= world_.getRowRightEdge(row); ++x)
            if (blockFree(x, row)) {
                candidates.emplace_back(x, row);
                break;
            }
    }
    if (candidates.empty())
        return false;
    const auto& chosen = candidates[static_cast<size_t>(RandomSystem::randomInt(candidates.count(), kWorldStream))];
    outX = chosen.first;
    outY = chosen.second;
    return true;
}

bool Section::isHoleCell(int x, int y) const
{
    if (!isCellFree(x, y))
        return false;
    // Strictly between edge and main path: with a left edge of 1 and a main path from 5, columns 2
    // to 4 can be holes.
    return (world_.getRowLeftEdge(y) < x && x < world_.getRowMainLeft(y)) ||
           (world_.getRowMainRight(y) < x && x < world_.getRowRightEdge(y));
}

int Section::countHoleCells() const
{
    int count = 0;
    for (int y = firstRow_; y <= lastRow_; ++y)
        for (int x = world_.getRowLeftEdge(y) + 1; x < world_.getRowRightEdge(y); ++x)
            if (isHoleCell(x, y))
                ++count;
    return count;
}

bool Section::findHole(int& x, int& y, int& w, int& h) const
{
    for (int row = firstRow_; row <= lastRow_; ++row)
        for (int column = world_.getRowLeftEdge(row) + 1; column < world_.getRowRightEdge(row); ++column)
            if (isHoleCell(column, row)) {
                x = column;
                y = row;
                growHole(x, y, w, h);
                return true;
            }
    return false;
}

// Widens and heightens the block in turn by one cell until neither works. A hole 3 wide and 2 high
// goes from 1 x 1 to 2 x 2, then to 3 x 2; one more round in which both fail ends it.
void Section::growHole(int x, int y, int& w, int& h) const
{
    auto allHoles = [this, x, y](int width, int height) {
        for (int row = y; row < y + height; ++row)
            for (int column = x; column < x + width; ++column)
                if (!isHoleCell(column, row))
                    return false;
        return true;
    };
    w = h = 1;
    for (;;) {
        bool widthGrew = true;
        if (!allHoles(++w, h)) {
            --w;
            widthGrew = false;
        }
        if (allHoles(w, ++h))
            continue;
        --h;
        if (!widthGrew)
            return;
    }
}

// ---------------------------------------------------------------------------
// Levels hung off the grid

bool Section::mayAttach(bool deeper)
{
    // The nesting limit matters only to calls that recurse: an area naming itself as its eastern
    // neighbour would otherwise nest on until the grid or the level limit stopped it.
    const bool nestingLeft = !deeper || attachNesting_ < kMaxAttachNesting;
    if (nestingLeft && world_.getLevelCount() < World::kMaxLevels)
        return true;
    if (!attachLimitReported_) {
        attachLimitReported_ = true;
        reportWarning("The areas of section %d attach levels %s; no more are attached\n", index_,
                      nestingLeft ? "beyond the world's level limit" : "more than 16 deep");
    }
    return false;
}

// Hangs up to n levels, each under the one before, so below a parent of depth 0 they get depths 1,
// 2, 3. Returns the deepest, or null if none was added. These levels do not count towards the
// section's target.
Level* Section::addChain(Area* area, Level* parent, int n, bool onParentCell)
{
    Level* last = nullptr;
    for (int i = 0; i < n; ++i) {
        if (!mayAttach(false))
            break;
        // Off the parent's cell both coordinates are -1, which also keeps addNeighbourLevel from
        // giving such a level neighbours: one step in a single direction leaves the other
        // coordinate negative.
        Level* level =
            createLevel(area, onParentCell ? parent->gridX : -1, onParentCell ? parent->gridY : -1, parent->depth + 1);
        world_.addLevelUnder(parent, level, this);
        area->addLevel(level);
        area->setInUse();
        parent = level;
        last = level;
    }
    return last;
}

void Section::addAttachedLevels(Level* level)
{
    if (!level || !level->area || !mayAttach(true))
        return;
    const Area* area = level->area;
    // Counts the recursion through addNeighbourLevel, so it must be lowered again on every way out
    // below.
    ++attachNesting_;
    if (Area* down = loadArea(area->areaDown)) {
        const int n = RandomSystem::randomIntRange(down->minDepth, down->maxDepth, kWorldStream);
        addChain(down, level, n, true);
    }
    // North is +y. The order decides the order of draws, and which side's attachments claim a
    // contested cell first.
    addNeighbourLevel(area->areaNorth, level, 0, 1);
    addNeighbourLevel(area->areaSouth, level, 0, -1);
    addNeighbourLevel(area->areaWest, level, -1, 0);
    addNeighbourLevel(area->areaEast, level, 1, 0);
    --attachNesting_;
}

void Section::addNeighbourLevel(const String& name, Level* level, int dx, int dy)
{
    if (name.empty() || !level || (dx == 0 && dy == 0))
        return;
    const int nx = level->gridX + dx;
    const int ny = level->gridY + dy;
    if (nx < 0 || ny < 0 || nx >= world_.getGridWidth() || ny >= world_.getGridHeight() || !mayAttach(false))
        return;
    // Two levels on one cell would claim the same neighbours.
    if (world_.getGridLevel(nx, ny)) {
        reportDeveloper("%s beside level %d would cover a level at (%d, %d); it is left out\n", name.c_str(),
                        level->index, nx, ny);
        return;
    }
    // Loaded only once the cell is known to be free, so that a rejected neighbour leaves no unused
    // area behind in the section and the world.
    Area* area = loadArea(name);
    if (!area)
        return;
    Level* neighbour = createLevel(area, nx, ny, 0);
    world_.addLevel(nx, ny, neighbour, false, true);
    world_.connectLevels(level, neighbour, kLevelEdgeOpen);
    area->addLevel(neighbour);
    area->setInUse();
    ++levelCount_;
    addAttachedLevels(neighbour);
    addDungeon(neighbour);
}

void Section::addDungeon(Level* level)
{
    if (!level || !level->area)
        return;
    // Written as a negated "less than" so that a NaN chance gives no dungeon. The draw is made
    // even when no dungeon is left.
    if (!(RandomSystem::randomScaled(1.0f, kWorldStream) < level->area->dungeonChance))
        return;
    Area* dungeon = pickUnusedArea(true);
    if (!dungeon)
        return;
    const int n = RandomSystem::randomIntRange(dungeon->minDepth, dungeon->maxDepth, kWorldStream);
    // Every level of the chain has had its own attached levels as it was hung.
    addChain(dungeon, level, n, false);
}

// ---------------------------------------------------------------------------
// Monster levels and gates

void Section::assignMonsterLevels(int start)
{
    baseMonsterLevel_ = highestMonsterLevel_ = start;
    const WorldSize* size = world_.getSelectedSize();
    const int depth = size ? size->sectionLevelDepth : 0;
    // A size without rows per section spreads nothing over the rows.
    const float perRow = depth > 0 ? static_cast<float>(monsterLevelsFromDepth_) / static_cast<float>(depth) : 0.0f;
    const int width = world_.getGridWidth();
    for (int y = firstRow_; y <= lastRow_; ++y) {
        const int left = world_.getRowLeftEdge(y);
        const int right = world_.getRowRightEdge(y);
        // The edges are columns just outside the walk; -2 stands for no edge, and the walk then
        // runs to the grid's border.
        const int endColumn = right == -2 ? width : right;
        for (int x = left == -2 ? 0 : left + 1; x < endColumn; ++x) {
            Level* level = world_.getGridLevel(x, y);
            if (!level)
                continue;
            // For example, start 10, a grid 9 wide, column 7, 0.5 per column, 3 rows into the band
            // and 0.5 per row: 3 * 0.5 + 10 + 3 * 0.5 = 13. Levels linked below it then get 14, 15
            // and so on.
            const float m = static_cast<float>(std::abs(x - width / 2)) * monsterLevelsFromWidth_ +
                            static_cast<float>(start) + static_cast<float>(y - firstRow_) * perRow;
            level->setMonsterLevel(saturatingInt(static_cast<double>(m)));
            propagateMonsterLevel(level, m, -1);
            // Only levels on the grid raise the highest level; those reached by
            // propagateMonsterLevel do not.
            if (m > static_cast<float>(highestMonsterLevel_))
                highestMonsterLevel_ = saturatingInt(static_cast<double>(m));
        }
    }
}

void Section::propagateMonsterLevel(Level* level, float monsterLevel, int cameFrom)
{
    if (!level)
        return;
    // Chains can be long: a walk with its own stack, in the order of a recursion.
    struct Step {
        Level* level;
        int next;
        int cameFrom;
        int connector;
    };
    Array<Step> stack;
    // Each step holds the value for the levels linked to its own level, one more than that level
    // has.
    stack.push_back({level, saturatingInt(static_cast<double>(monsterLevel) + 1.0), cameFrom, 0});
    while (!stack.empty()) {
        Step& step = stack.back();
        if (step.connector >= step.level->getNumPointConnectors()) {
            stack.pop_back();
            continue;
        }
        // The connector is advanced before the push below, which may move the stack's storage and
        // leave the reference to this step dangling.
        const int farIndex = step.level->pointConnectors[static_cast<size_t>(step.connector++)].connectedLevel;
        // Skipping the level it came from is all that stops the walk from turning back. No visited
        // levels are kept, so the point connectors must not form a loop.
        if (farIndex == step.cameFrom)
            continue;
        Level* far = world_.getLevel(farIndex);
        if (!far)
            continue;
        far->setMonsterLevel(step.next);
        const Step deeper{far, saturatingInt(static_cast<double>(step.next) + 1.0), step.level->index, 0};
        stack.push_back(deeper);
    }
}

void Section::placeGates()
{
    // Of the listed areas only those in use are asked, while the start and end areas are asked
    // whenever they exist. Dungeons and attached areas are not asked here.
    for (Area* area : areas_)
        if (area->isInUse())
            area->placeGate();
    if (startArea_)
        startArea_->placeGate();
    if (endArea_)
        endArea_->placeGate();
}
