/*
 * Builds the levels of an adventure from its database entry and a seed, then answers questions
 * about them by index. A build picks a size, loads the sections, lets them place levels on a
 * temporary grid, joins neighbours, narrows area borders to single openings, and then hands out
 * seeds, gates and monster levels. These steps draw from one random stream, so their order is part
 * of what a seed yields. Secret levels are appended afterwards from a seed of their own. Levels
 * are owned here and known by their place in the level list, while areas are either owned by their
 * section or, when secret, by the world.
 */
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/ItemBase.h"
#include "game/defs/MonsterType.h"
#include "game/world/Area.h"
#include "game/world/Section.h"

World* gWorld = nullptr;

namespace {

// The play stream gives a new seed when none was set, the world stream drives the build and the
// secret stream the secret levels. Because secret levels draw from their own stream, adding them
// does not shift the world's draws.
constexpr int kPlayStream = 0;
constexpr int kWorldStream = 1;
constexpr int kSecretStream = 3;

// The slots go round the eight neighbours in a ring, so the slot four further on is the opposite
// one: slot 3 is (1, 0) and slot 7 is (-1, 0). connectLevels relies on this, so the two tables
// must change together.
constexpr int kOffsetX[kConnectedLevelCount] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kOffsetY[kConnectedLevelCount] = {1, 1, 1, 0, -1, -1, -1, 0};

// Offsets of a single step have a slot; the same cell (0, 0) or a step of two such as (2, 0) gives
// none.
int directionOfOffset(int dx, int dy)
{
    for (int d = 0; d < kConnectedLevelCount; ++d)
        if (kOffsetX[d] == dx && kOffsetY[d] == dy)
            return d;
    return kConnectedLevelNone;
}

// The engine's positions cross level borders through the world's layout.
class WorldLevelLayout : public LevelLayout {
public:
    int getConnectedLevel(int level, int side) const override
    {
        return gWorld ? gWorld->getConnectedLevel(level, side) : -1;
    }
    // The caller's order decides which side wins when the other level fills more than one slot.
    int findSideOf(int level, int other, const int (&order)[8]) const override
    {
        const Level* l = gWorld ? gWorld->getLevel(level) : nullptr;
        if (!l)
            return -1;
        // The slots read in place; a level of fewer slots answers each alone.
        const Array<int>& slots = l->connectedLevels;
        if (slots.size() < 8) {
            for (int side : order)
                if (l->getConnectedLevel(side) == other)
                    return side;
            return -1;
        }
        // Reading without a bounds test needs at least eight slots, tested above, and sides from 0
        // to 7 in the order.
        const int* joined = slots.data();
        for (int side : order)
            if (joined[side] == other)
                return side;
        return -1;
    }
    void getLevelGridPosition(int level, int& column, int& row, int& layer) const override
    {
        if (gWorld)
            gWorld->getLevelGridPosition(level, column, row, layer);
    }
};

// Handed to the item definitions as a function, so they can ask for the world's values without
// holding a pointer to it. Without a created world they get the defaults of the record.
ItemWorldInfo itemWorldInfo()
{
    ItemWorldInfo info;
    if (gWorld && gWorld->isCreated()) {
        info.difficulty = gWorld->getDifficulty();
        info.lowestMonsterLevel = gWorld->getLowestMonsterLevel();
    }
    return info;
}

int worldDifficulty() { return gWorld ? gWorld->getDifficulty() : 0; }

// An edge outside the level's list is ignored, so callers need not test it first.
void setEdge(Level* level, int edge, LevelEdgeType type)
{
    if (level->edgeTypes.validIndex(edge))
        level->edgeTypes[static_cast<size_t>(edge)] = type;
}

void setEdgePosition(Level* level, int edge, int position)
{
    if (level->edgePositions.validIndex(edge))
        level->edgePositions[static_cast<size_t>(edge)] = position;
}

} // namespace

// ---------------------------------------------------------------------------
// Life

World::World() { reset(); }

World::~World() { reset(); }

// A second call changes nothing. The hooks are set once the world exists, and destroyWorld takes
// them back.
void World::createWorld()
{
    if (gWorld)
        return;
    gWorld = new World();
    gWorld->listenersEnabled_ = true;
    LevelLayout::install(new WorldLevelLayout());
    gGateWorld = gWorld;
    ItemBase::setWorldSource(&itemWorldInfo);
    MonsterType::setWorldDifficultySource(&worldDifficulty);
}

void World::destroyWorld()
{
    if (!gWorld)
        return;
    // Listeners are silenced first, so nothing raised while the levels are torn down reaches them.
    gWorld->listenersEnabled_ = false;
    // Another layout may have been installed since; it is left alone, and so is a null one, for
    // which the cast gives null.
    if (dynamic_cast<WorldLevelLayout*>(gLevelLayout))
        LevelLayout::destroy();
    if (gGateWorld == gWorld)
        gGateWorld = nullptr;
    // gWorld still points at the world while its destructor runs, so the sources are detached
    // before the delete; otherwise a definition could ask a world that is half gone.
    ItemBase::setWorldSource(nullptr);
    MonsterType::setWorldDifficultySource(nullptr);
    delete gWorld;
    gWorld = nullptr;
}

// The loop walks the level list itself, so a level's update must not add or remove levels.
void World::update()
{
    for (Level* level : levels_)
        if (level->needsUpdate())
            level->update();
}

// ---------------------------------------------------------------------------
// Build

void World::reset()
{
    // The levels go with their requests; the records that held them go first.
    playerLevels_.deleteMembers();
    levels_.deleteMembers();
    sections_.deleteMembers();
    potentialConnections_.clear();
    worldSizes_.clear();
    secretAreas_.deleteMembers();
    secretTotal_ = 0.0f;
    // This list borrows its pointers: the sections and the secret list have already deleted the
    // areas, so it is cleared, not deleted.
    areas_.clear();
    numSecretLevels_ = 0;
    firstSecretLevel_ = 0;
    levelCountAfterSecrets_ = 0;
    secretLevelsAdded_ = false;
    // The choice made from the size list is dropped, but the size entry, the seeds and the name
    // are kept, because they are the input of the next create.
    selectedSize_ = -1;
    highestMonsterLevel_ = 0;
    lowestMonsterLevel_ = 0;
    deletePlacementGrid();
    Area::fillGeneratorNames();
    created_ = false;
    difficulty_ = 0;
}

void World::setName(const String& name)
{
    name_ = name;
    if (gUserVarSystem)
        gUserVarSystem->setString("WorldName", name);
}

// Starts from an empty world each time. The created flag is already up while build runs and is
// taken down again if build fails.
bool World::create(const String& name, int difficulty)
{
    reset();
    // A seed of 0 means that none was chosen. The drawn one is kept, so another create without a
    // new seed builds from the same one.
    if (seed_ == 0)
        seed_ = RandomSystem::randomRaw(kPlayStream);
    // Seeding directly before the build lets the draws start from the same point for the same
    // seed, whatever was drawn earlier.
    RandomSystem::seedStream(kWorldStream, seed_);
    created_ = true;
    setName(name);
    if (build(name, difficulty))
        return true;
    deletePlacementGrid();
    created_ = false;
    return false;
}

bool World::build(const String& name, int difficulty)
{
    DatabaseEntry* adventure = gDatabase ? gDatabase->findEntry(name) : nullptr;
    // An unknown name falls back to the entry "World", and the name is changed with it, so that
    // the world carries the name of what was really built.
    if (!adventure && gDatabase) {
        adventure = gDatabase->findEntry("World");
        if (adventure)
            setName("World");
    }
    if (!adventure) {
        if (gPlatformSystem)
            gPlatformSystem->criticalError("Invalid Adventure!\n");
        reportError("Invalid Adventure!\n");
        return false;
    }

    static const DatabaseKey kWorldSize("WorldSize");
    static const DatabaseKey kName("Name");
    static const DatabaseKey kWidth("Width");
    static const DatabaseKey kHeight("Height");
    static const DatabaseKey kSectionLevelDepth("SectionLevelDepth");
    static const DatabaseKey kSectionMinLevelsMult("SectionMinLevelsMult");
    Array<String> names;
    adventure->getStringValues(kWorldSize, names);
    // Names without an entry are skipped, so a place in the size list need not match the place in
    // the adventure's list; the entry index kept in each record identifies it.
    for (const String& sizeName : names)
        if (const DatabaseEntry* e = gDatabase->findEntry(sizeName)) {
            WorldSize size;
            size.name = e->getString(kName);
            size.entryIndex = e->getIndex();
            size.width = e->getInt(kWidth);
            size.height = e->getInt(kHeight);
            size.sectionLevelDepth = std::clamp(e->getInt(kSectionLevelDepth), 0, kMaxGridSize);
            const float mult = e->getFloat(kSectionMinLevelsMult);
            // A clamp lets a value that is not a number through, hence the test first. It and
            // infinity become 0, while 250 becomes 100.
            size.sectionMinLevelsMult = std::isfinite(mult) ? std::clamp(mult, 0.0f, 100.0f) : 0.0f;
            worldSizes_.push_back(size);
        }

    // The client names the size by its entry; a new world takes "Standard".
    String wanted = "Standard";
    // A requested index without an entry turns the search off, so the build fails instead of
    // quietly taking the standard size.
    bool selectable = true;
    if (sizeEntryIndex_ != -1) {
        const DatabaseEntry* e = gDatabase->getEntry(sizeEntryIndex_);
        selectable = e != nullptr;
        if (e)
            wanted = e->getString(kName);
    }
    // The first size of the wanted name wins. Its entry index is stored, so that rebuildIfChanged
    // can later compare a request with the size in use.
    for (int i = 0; selectable && i < worldSizes_.count(); ++i)
        if (worldSizes_[static_cast<size_t>(i)].name == wanted) {
            selectedSize_ = i;
            sizeEntryIndex_ = worldSizes_[static_cast<size_t>(i)].entryIndex;
            break;
        }
    if (selectedSize_ == -1) {
        reportError("No world size selected for %s", name_.c_str());
        return false;
    }
    createPlacementGrid(worldSizes_[static_cast<size_t>(selectedSize_)]);

    static const DatabaseKey kNumSecretLevels("NumSecretLevels");
    static const DatabaseKey kSecret("Secret");
    static const DatabaseKey kSection("Section");
    secretTotal_ = 0.0f;
    numSecretLevels_ = std::clamp(adventure->getInt(kNumSecretLevels), 0, kMaxLevels);
    adventure->getStringValues(kSecret, names);
    for (const String& areaName : names) {
        DatabaseEntry* e = areaName.empty() ? nullptr : gDatabase->findEntry(areaName);
        if (!e)
            continue;
        // Secret areas are registered before a section is loaded, so they take the lowest area
        // indices, from 0 on.
        Area* area = new Area();
        area->load(e);
        registerArea(area);
        secretAreas_.push_back(area);
        // The sum is the upper end of the draw in pickSecretArea, so it must cover the same areas
        // as the list.
        secretTotal_ += area->spawnChance;
    }
    adventure->getStringValues(kSection, names);
    for (const String& sectionName : names)
        if (DatabaseEntry* e = gDatabase->findEntry(sectionName)) {
            Section* section = new Section(*this, sections_.count());
            // The section is in the list before it loads, so it is owned from the start and its
            // index equals its place.
            sections_.push_back(section);
            section->load(e);
        }

    // Every section is loaded before the first one places anything. They share the grid and the
    // stream, so their order decides who gets which cells and draws.
    for (Section* section : sections_)
        section->placeLevels();
    // Joining needs all levels in place, and it collects the border pairs that the next step
    // narrows.
    joinGridNeighbours();
    resolveBottlenecks();
    // Each level takes one draw in index order, so a level more or less shifts the seeds of those
    // after it.
    for (Level* level : levels_)
        level->seed = RandomSystem::randomRaw(kWorldStream);
    for (Section* section : sections_)
        section->placeGates();

    difficulty_ = difficulty;
    int start = gGameDefinitions ? gGameDefinitions->getDifficultyMonsterLevelStart(difficulty) : 0;
    // The bound keeps a wild value in the definitions from overflowing the sums below.
    start = std::clamp(start, -kMaxMonsterLevelSpan, kMaxMonsterLevelSpan);
    for (Section* section : sections_) {
        // The sections stack: if the first starts at 1 and adds 5 levels from its depth, the
        // second starts at 6.
        section->assignMonsterLevels(start);
        // Each term is bounded, and so is their sum over a world's sections.
        start = saturatingInt(static_cast<int64_t>(start) + section->getMonsterLevelsFromDepth());
    }
    // Monster levels of 3 and 7 give a lowest of 3 and a highest of 7. Without levels the starting
    // values 0 and 100 remain. Secret levels come later and are not counted.
    highestMonsterLevel_ = 0;
    lowestMonsterLevel_ = 100;
    for (const Level* level : levels_) {
        highestMonsterLevel_ = std::max(highestMonsterLevel_, level->monsterLevel);
        lowestMonsterLevel_ = std::min(lowestMonsterLevel_, level->monsterLevel);
    }
    readAdventureKeys(*adventure);
    // The grid serves the build alone; from here on a lookup by cell answers null, and levels are
    // reached by index or through their connections.
    deletePlacementGrid();
    return true;
}

// The values are taken as the entry gives them, without bounds, unlike the sizes and counts that
// steer the build.
void World::readAdventureKeys(const DatabaseEntry& e)
{
    static const DatabaseKey kTextFile("TextFile");
    static const DatabaseKey kBeginningQuest("BeginningQuest");
    static const DatabaseKey kPlayerStatusEffect("PlayerStatusEffect");
    static const DatabaseKey kUnlockOnWin("UnlockOnWin");
    static const DatabaseKey kPlayerLives("PlayerLives");
    static const DatabaseKey kNumSecrets("NumSecrets");
    static const DatabaseKey kGreatTimeInSeconds("GreatTimeInSeconds");
    static const DatabaseKey kGreatTimeScoreMult("GreatTimeScoreMult");
    static const DatabaseKey kGoodTimeInSeconds("GoodTimeInSeconds");
    static const DatabaseKey kGoodTimeScoreMult("GoodTimeScoreMult");
    static const DatabaseKey kEpilogText("EpilogText");
    static const DatabaseKey kMusicName("MusicName");
    textFile_ = e.getString(kTextFile);
    e.getStringValues(kBeginningQuest, beginningQuests_);
    e.getStringValues(kPlayerStatusEffect, playerStatusEffects_);
    e.getStringValues(kUnlockOnWin, unlocksOnWin_);
    playerLives_ = e.getInt(kPlayerLives);
    numSecrets_ = e.getInt(kNumSecrets);
    greatTimeInSeconds_ = e.getInt(kGreatTimeInSeconds);
    greatTimeScoreMult_ = e.getFloat(kGreatTimeScoreMult);
    goodTimeInSeconds_ = e.getInt(kGoodTimeInSeconds);
    goodTimeScoreMult_ = e.getFloat(kGoodTimeScoreMult);
    epilogText_ = e.getString(kEpilogText);
    musicName_ = e.getString(kMusicName);
}

// True means the world fits the request, whether it was already there or has just been rebuilt. A
// seed of 0 makes create draw a new one. The difficulty is passed by value, so it survives the
// reset that clears the member.
bool World::rebuildIfChanged(int sizeEntryIndex, uint32_t seed, const String& name)
{
    if (created_ && sizeEntryIndex == sizeEntryIndex_ && seed == seed_ && name == name_)
        return true;
    sizeEntryIndex_ = sizeEntryIndex;
    seed_ = seed;
    return create(name, difficulty_);
}

// Stores the seed without building; it takes effect with the next create.
void World::setSeed(uint32_t seed)
{
    if (created_ && seed == seed_)
        return;
    seed_ = seed;
}

void World::setSecretSeed(uint32_t seed)
{
    // A rebuilt world has lost its secret levels; the same seed brings them back.
    if (seed == secretSeed_ && secretLevelsAdded_)
        return;
    secretSeed_ = seed;
    // The secret levels go behind the levels already there, so the world has to be built before
    // this is called.
    addSecretLevels();
}

// Replaces an earlier grid. A size out of bounds is cut and reported, not refused, so a negative
// width leaves a grid without cells.
void World::createPlacementGrid(const WorldSize& size)
{
    deletePlacementGrid();
    const int width = std::clamp(size.width, 0, kMaxGridSize);
    const int height = std::clamp(size.height, 0, kMaxGridSize);
    if (width != size.width || height != size.height)
        reportWarning("World size %s of %d x %d levels is cut to %d x %d\n", size.name.c_str(), size.width, size.height,
                      width, height);
    grid_ = new TempWorldData();
    grid_->width = width;
    grid_->height = height;
    // Both factors are widened before the multiplication, so the product is not computed in int.
    grid_->cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), nullptr);
    // In the edge lists -1 marks a row without levels; addLevel writes -2 once the levels reach
    // the grid's border on that side.
    grid_->leftEdges.assign(static_cast<size_t>(height), -1);
    grid_->rightEdges.assign(static_cast<size_t>(height), -1);
    grid_->mainLefts.assign(static_cast<size_t>(height), -1);
    grid_->mainRights.assign(static_cast<size_t>(height), -1);
}

void World::deletePlacementGrid()
{
    delete grid_;
    grid_ = nullptr;
}

// Null until a build has selected a size, since the index is -1 before that.
const WorldSize* World::getSelectedSize() const
{
    return worldSizes_.validIndex(selectedSize_) ? &worldSizes_[static_cast<size_t>(selectedSize_)] : nullptr;
}

// ---------------------------------------------------------------------------
// Placement grid

int World::getRowLeftEdge(int row) const
{
    // The answer is the first column left of the row's levels, or -2 when they touch the border.
    // An empty row, or one outside the grid, answers the middle column.
    if (!grid_ || !grid_->leftEdges.validIndex(row))
        return grid_ ? grid_->width / 2 : 0;
    const int edge = grid_->leftEdges[static_cast<size_t>(row)];
    return edge == -1 ? grid_->width / 2 : edge;
}

// Mirrors the left edge. An empty row gives the middle for both, so a walk from left + 1 up to
// right visits nothing.
int World::getRowRightEdge(int row) const
{
    if (!grid_ || !grid_->rightEdges.validIndex(row))
        return grid_ ? grid_->width / 2 : 0;
    const int edge = grid_->rightEdges[static_cast<size_t>(row)];
    return edge == -1 ? grid_->width / 2 : edge;
}

// Row -1 stands for the row before the first and answers the middle column, which gives the first
// main path something to line up with. A row without a main path answers -1.
int World::getRowMainLeft(int row) const
{
    if (!grid_)
        return 0;
    if (row == -1)
        return grid_->width / 2;
    return grid_->mainLefts.validIndex(row) ? grid_->mainLefts[static_cast<size_t>(row)] : -1;
}

int World::getRowMainRight(int row) const
{
    if (!grid_)
        return 0;
    if (row == -1)
        return grid_->width / 2;
    return grid_->mainRights.validIndex(row) ? grid_->mainRights[static_cast<size_t>(row)] : -1;
}

// Cells lie row by row: with a width of 10, cell (3, 2) is entry 23. Outside the grid the answer
// is null, so callers may ask for neighbours past the border.
Level* World::getGridLevel(int x, int y) const
{
    if (!grid_ || x < 0 || y < 0 || x >= grid_->width || y >= grid_->height)
        return nullptr;
    return grid_->cells[static_cast<size_t>(y) * static_cast<size_t>(grid_->width) + static_cast<size_t>(x)];
}

// The world owns the level from here on. Its index must equal the length of the list before the
// call, since levels are looked up by their place.
void World::appendLevel(Level* level) { levels_.push_back(level); }

// Off the grid, or outside its bounds, the level is just appended and takes no cell. With a null
// level the edges still move but nothing is appended.
void World::addLevel(int x, int y, Level* level, bool mainPath, bool offGrid)
{
    if (!offGrid && grid_ && x >= 0 && y >= 0 && x < grid_->width && y < grid_->height) {
        const size_t row = static_cast<size_t>(y);
        grid_->usedRows = std::max(grid_->usedRows, y + 1);
        // The edges hold the column just outside the outermost levels. With a width of 10, a level
        // at column 4 sets them to 3 and 5; one at column 0 then turns the left edge into -2,
        // which stays, as nothing can lie further out.
        int& left = grid_->leftEdges[row];
        if (left != -2 && (left == -1 || x <= left))
            left = x - 1 < 0 ? -2 : x - 1;
        int& right = grid_->rightEdges[row];
        if (right != -2 && (right == -1 || x >= right))
            right = x + 1 >= grid_->width ? -2 : x + 1;
        // Unlike the edges, these hold the outermost main path columns themselves, not the ones
        // beside them.
        if (mainPath) {
            int& mainLeft = grid_->mainLefts[row];
            if (mainLeft == -1 || x < mainLeft)
                mainLeft = x;
            int& mainRight = grid_->mainRights[row];
            if (mainRight == -1 || x > mainRight)
                mainRight = x;
        }
        grid_->cells[row * static_cast<size_t>(grid_->width) + static_cast<size_t>(x)] = level;
    }
    if (level)
        appendLevel(level);
}

// Hangs a level below another through a pair of point connectors, one on each side, and then lets
// the section attach more to the new level.
void World::addLevelUnder(Level* parent, Level* level, Section* section)
{
    if (!parent || !level)
        return;
    appendLevel(level);
    // Both counts are read before either connector is added, as each side is given the other's
    // count: with 2 on the parent and 0 on the new level, the parent's connector carries 0 and the
    // level's carries 2.
    const int parentConnectors = parent->getNumPointConnectors();
    const int levelConnectors = level->getNumPointConnectors();
    parent->addPointConnector(parent->getRandomOpenPosition(), level->index, levelConnectors, true);
    level->addPointConnector(level->getRandomOpenPosition(), parent->index, parentConnectors, false);
    level->isDungeon = true;
    level->parentLevel = parent;
    // This can lead back here for deeper levels, so the level's connectors, dungeon mark and
    // parent are set first.
    if (section)
        section->addAttachedLevels(level);
}

// The index is the area's place in the list, which the gate lookups by area number depend on.
void World::registerArea(Area* area)
{
    area->setIndex(areas_.count());
    areas_.push_back(area);
}

// ---------------------------------------------------------------------------
// Joining

int World::getDirection(const Level* a, const Level* b)
{
    // The slot in which b lies as seen from a; none when they share a cell or are more than one
    // step apart.
    return directionOfOffset(b->gridX - a->gridX, b->gridY - a->gridY);
}

// Diagonal neighbours touch at a corner and share no edge, so they answer none.
int World::edgeOfDirection(int direction)
{
    switch (direction) {
    case kConnectedLevelNorth: return kBlockEdgeTop;
    case kConnectedLevelWest: return kBlockEdgeLeft;
    case kConnectedLevelEast: return kBlockEdgeRight;
    case kConnectedLevelSouth: return kBlockEdgeBottom;
    default: return kBlockEdgeNone;
    }
}

int World::oppositeEdge(int edge)
{
    if (edge < 0 || edge >= kBlockEdgeCount)
        return kBlockEdgeNone;
    return oppositeBlockEdge(static_cast<BlockEdge>(edge));
}

int World::directionOfEdge(int edge)
{
    switch (edge) {
    case kBlockEdgeLeft: return kConnectedLevelWest;
    case kBlockEdgeRight: return kConnectedLevelEast;
    case kBlockEdgeBottom: return kConnectedLevelSouth;
    default: return kConnectedLevelNorth;
    }
}

// An invalid slot gives no offset at all, the same as staying in place.
void World::getSlotOffset(int slot, int& dx, int& dy)
{
    const bool valid = slot >= 0 && slot < kConnectedLevelCount;
    dx = valid ? kOffsetX[slot] : 0;
    dy = valid ? kOffsetY[slot] : 0;
}

// Adds two steps and looks for the slot of the sum: slots 1 and 3 are (0, 1) and (1, 0), which
// make (1, 1), slot 2. Opposite slots cancel out and give none, as do sums that reach two cells
// away.
int World::combineDirections(int d1, int d2)
{
    if (d1 < 0 || d2 < 0 || d1 >= kConnectedLevelCount || d2 >= kConnectedLevelCount)
        return kConnectedLevelNone;
    const int dx = kOffsetX[d1] + kOffsetX[d2];
    const int dy = kOffsetY[d1] + kOffsetY[d2];
    return directionOfOffset(dx, dy);
}

// A pair counts once in either order. joinGridNeighbours meets two levels of a row from both
// sides, and a double entry would give that pair twice the chance of becoming the opening.
void World::addPotentialConnection(Level* a, Level* b)
{
    for (const PotentialConnection& c : potentialConnections_)
        if ((c.a == a && c.b == b) || (c.a == b && c.b == a))
            return;
    potentialConnections_.push_back({a, b});
}

// Links two adjacent levels both ways and sets the kind of the edge between them. Calling it again
// for a linked pair changes the edge alone, which is how resolveBottlenecks closes and opens
// borders. Null levels and levels that are not adjacent are ignored.
void World::connectLevels(Level* a, Level* b, int kind)
{
    if (!a || !b)
        return;
    const int d = getDirection(a, b);
    if (d == kConnectedLevelNone)
        return;
    // A neighbour level can share a cell with a grid level; the link made first
    // stays, so every slot is answered by the level it names.
    const int back = (d + 4) % kConnectedLevelCount;
    const int held = a->getConnectedLevel(d);
    const int heldBack = b->getConnectedLevel(back);
    // Both slots are tested before either is written, so a refused link leaves no half behind.
    if ((held != -1 && held != b->index) || (heldBack != -1 && heldBack != a->index))
        return;
    a->setConnectedLevel(d, b);
    b->setConnectedLevel(back, a);
    const int edgeA = edgeOfDirection(d);
    // Diagonal neighbours know each other through their slots, but they have no edge to set.
    if (edgeA == kBlockEdgeNone)
        return;
    const int edgeB = oppositeEdge(edgeA);
    auto setBoth = [&](LevelEdgeType type) {
        setEdge(a, edgeA, type);
        setEdge(b, edgeB, type);
    };
    // Levels of the same area are open to each other, whatever kind was asked for.
    if (a->area == b->area || kind == kLevelEdgeOpen) {
        setBoth(kLevelEdgeOpen);
    } else if (kind == kLevelEdgeAreaBorder) {
        setBoth(kLevelEdgeAreaBorder);
        // The border is provisional; the pair is kept so that one of its kind can be turned into
        // the opening between the two areas.
        addPotentialConnection(a, b);
    } else if (kind == kLevelEdgeBottleneck) {
        setBoth(kLevelEdgeBottleneck);
        // The first level's area file has its openings at block 3, whichever of
        // the two levels asks.
        const int blocks = gGameDefinitions ? gGameDefinitions->getBlocksPerLevelX() : 0;
        // With 8 blocks the draw runs from 0 to 5 and the position from 1 to 6, which keeps the
        // opening off the two corner blocks. A pair with level 0 makes no draw.
        const int position = a->index == 0 || b->index == 0 ? 3 : RandomSystem::randomInt(blocks - 2, kWorldStream) + 1;
        // Both levels store the same position, or the opening of one would face a wall of the
        // other.
        setEdgePosition(a, edgeA, position);
        setEdgePosition(b, edgeB, position);
        if (a->area && b->area) {
            a->area->addConnectedArea(b->area);
            b->area->addConnectedArea(a->area);
        }
    } else {
        setBoth(kLevelEdgeClosed);
    }
}

void World::joinGridNeighbours()
{
    if (grid_) {
        for (int y = 0; y < grid_->usedRows; ++y) {
            // The edges lie outside the levels, so the walk runs between them: levels at 4 and 5
            // have edges 3 and 6. An edge of -2 extends the walk to the border.
            const int left = getRowLeftEdge(y);
            const int right = getRowRightEdge(y);
            const int end = right == -2 ? grid_->width : right;
            for (int x = left == -2 ? 0 : left + 1; x < end; ++x) {
                Level* level = getGridLevel(x, y);
                if (!level)
                    continue;
                // Five of the eight neighbours are enough. The three in row y - 1 were joined when
                // that row was walked, because a link is written on both sides.
                connectLevels(level, getGridLevel(x - 1, y), kLevelEdgeAreaBorder);
                connectLevels(level, getGridLevel(x - 1, y + 1), kLevelEdgeAreaBorder);
                connectLevels(level, getGridLevel(x, y + 1), kLevelEdgeAreaBorder);
                connectLevels(level, getGridLevel(x + 1, y + 1), kLevelEdgeAreaBorder);
                connectLevels(level, getGridLevel(x + 1, y), kLevelEdgeAreaBorder);
            }
        }
    }
    // Every change fills an empty slot, so the passes end.
    for (bool changed = true; changed;) {
        changed = false;
        // A link made in one pass can give a level a neighbour that leads to another link, so the
        // passes repeat until one changes nothing.
        for (Level* level : levels_)
            if (level->connectNeighboursOfNeighbours())
                changed = true;
    }
}

// Leaves a single opening between two areas that accept each other. Every border pair between them
// is gathered, one is drawn, all are closed and the drawn one is made the bottleneck: of three
// pairs with k = 1, the second opens and the other two stay closed.
void World::resolveBottlenecks()
{
    for (int i = 0; i < potentialConnections_.count(); ++i) {
        const PotentialConnection pair = potentialConnections_[static_cast<size_t>(i)];
        const Area* a = pair.a->area;
        const Area* b = pair.b->area;
        // Both areas have to agree; otherwise their edges keep the plain border kind.
        if (!a || !b || !a->canConnectTo(b) || !b->canConnectTo(a))
            continue;
        Array<PotentialConnection> between;
        for (const PotentialConnection& c : potentialConnections_)
            if ((c.a->area == a && c.b->area == b) || (c.a->area == b && c.b->area == a))
                between.push_back(c);
        // The list holds at least the pair the search started from, so the draw has something to
        // choose from.
        const int k = RandomSystem::randomInt(between.count(), kWorldStream);
        // Closing comes first, as it covers the drawn pair too; the other way round, the opening
        // would be shut again.
        for (const PotentialConnection& c : between)
            connectLevels(c.a, c.b, kLevelEdgeClosed);
        const PotentialConnection& chosen = between[static_cast<size_t>(k)];
        connectLevels(chosen.a, chosen.b, kLevelEdgeBottleneck);
    }
}

// ---------------------------------------------------------------------------
// Secret levels

void World::addSecretLevels()
{
    secretLevelsAdded_ = true;
    RandomSystem::seedStream(kSecretStream, secretSeed_);
    // Secret levels fill the indices from here up to the count taken after the loop. With 40
    // levels and 3 secret ones they are 40 to 42 and that count is 43; a treasure level would then
    // be 43, outside the range.
    firstSecretLevel_ = levels_.count();
    for (int i = 0; i < numSecretLevels_ && levels_.count() < kMaxLevels; ++i)
        if (Area* area = pickSecretArea())
            createSecretLevel(area);
    levelCountAfterSecrets_ = levels_.count();
    if (Area* treasure = findSecretArea("$$FennicksTreasure$$"))
        createSecretLevel(treasure);
}

// Draws by weight: chances of 1 and 3 make a total of 4, so a draw of 0.5 takes the first area and
// 2.0 the second. The strict comparison keeps an area of chance 0 from being taken. Without areas,
// or with a total of 0, the answer is null and that secret level is left out.
Area* World::pickSecretArea()
{
    const float r = RandomSystem::randomScaled(secretTotal_, kSecretStream);
    float sum = 0.0f;
    for (Area* area : secretAreas_) {
        sum += area->spawnChance;
        if (sum > r)
            return area;
    }
    return nullptr;
}

// The level gets no grid cell and no links to neighbours. Its area is marked in use, yet
// pickSecretArea does not look at that mark, so one area can supply several secret levels.
Level* World::createSecretLevel(Area* area)
{
    if (!area)
        return nullptr;
    Level* level = new Level();
    // Taken before the append, so the index is the place the level is about to get.
    level->index = levels_.count();
    level->area = area;
    level->setMonsterLevel(1);
    level->seed = RandomSystem::randomRaw(kSecretStream);
    appendLevel(level);
    area->addLevel(level);
    area->setInUse();
    return level;
}

// Case does not matter, and the first match in load order wins.
Area* World::findSecretArea(const String& name) const
{
    for (Area* area : secretAreas_)
        if (area->name.compareNoCase(name) == 0)
            return area;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Level access

int World::getConnectedLevel(int i, int direction) const
{
    // -1 covers both an unknown level and an empty slot, so callers can follow links without
    // testing the level first.
    const Level* level = getLevel(i);
    return level ? level->getConnectedLevel(direction) : -1;
}

void World::getLevelGridPosition(int i, int& x, int& y, int& depth) const
{
    const Level* level = getLevel(i);
    if (!level) {
        x = y = 0;
        return;
    }
    x = level->gridX;
    y = level->gridY;
    depth = level->depth;
}

// An unknown level counts as monster level 1, the same value secret levels start with.
int World::getLevelMonsterLevel(int i) const
{
    const Level* level = getLevel(i);
    return level ? level->monsterLevel : 1;
}

String World::getLevelName(int i) const
{
    const Level* level = getLevel(i);
    return level ? level->getName() : String();
}

int World::getSectionHighestMonsterLevel(int i) const
{
    const Section* section = getSection(i);
    return section ? section->getHighestMonsterLevel() : 0;
}

// Level -1 in the result marks a section that is unknown, has no end area, or whose end area
// received no levels.
Position World::getSectionEndPosition(int i) const
{
    const Section* section = getSection(i);
    const Area* end = section ? section->getEndArea() : nullptr;
    if (!end || end->getLevels().empty())
        return Position(-1, Vector2());
    return end->getDefaultPosition();
}

// An area can span several levels; the one with the lowest index is returned.
Level* World::findLevelOfAreaEntry(const DatabaseEntry* entry) const
{
    for (Level* level : levels_)
        if (level->area && level->area->getEntry() == entry)
            return level;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Level listeners

void World::addLevelListener(LevelListener onLoaded, LevelListener onUnloaded, bool view)
{
    // A game made anew registers the same pair again; it is called once.
    Array<LevelListener>& loaded = view ? viewLoadedListeners_ : loadedListeners_;
    // The two lists grow together, so the same index in both names one registered pair. Either
    // half may be null, which is why the notify methods test each listener.
    Array<LevelListener>& unloaded = view ? viewUnloadedListeners_ : unloadedListeners_;
    for (size_t i = 0; i < loaded.size() && i < unloaded.size(); ++i)
        if (loaded[i] == onLoaded && unloaded[i] == onUnloaded)
            return;
    loaded.push_back(onLoaded);
    unloaded.push_back(onUnloaded);
}

// The general listeners hear of every load, and before the view ones, which are called in addition
// when a view is wanted.
void World::notifyLevelLoaded(int level, bool viewWanted)
{
    if (!listenersEnabled_)
        return;
    for (LevelListener listener : loadedListeners_)
        if (listener)
            listener(level);
    if (viewWanted)
        for (LevelListener listener : viewLoadedListeners_)
            if (listener)
                listener(level);
}

void World::notifyLevelUnloaded(int level, bool view)
{
    if (!listenersEnabled_)
        return;
    // Unlike loading, an unload reaches one list or the other, so the view and the level itself
    // are reported by separate calls.
    for (LevelListener listener : view ? viewUnloadedListeners_ : unloadedListeners_)
        if (listener)
            listener(level);
}

// ---------------------------------------------------------------------------
// The gate lists' view

bool World::isGateLevel(int level) const
{
    // The gate lists work with plain indices; from here on -1, or false for this test, stands for
    // anything that does not exist.
    const Level* l = getLevel(level);
    return l && l->hasGatePosition;
}

int World::getSectionFirstArea(int section) const
{
    const Section* s = getSection(section);
    const Area* first = s ? s->getFirstArea() : nullptr;
    return first ? first->getIndex() : -1;
}

int World::getAreaSection(int area) const
{
    const Area* a = areas_.validIndex(area) ? areas_[static_cast<size_t>(area)] : nullptr;
    // An area that belongs to no section answers -1, just like an index outside the list.
    return a && a->getSection() ? a->getSection()->getIndex() : -1;
}

int World::getAreaGateLevel(int area) const
{
    const Area* a = areas_.validIndex(area) ? areas_[static_cast<size_t>(area)] : nullptr;
    return a ? a->getGateLevelIndex() : -1;
}

int World::getLevelArea(int level) const
{
    const Level* l = getLevel(level);
    return l && l->area ? l->area->getIndex() : -1;
}
