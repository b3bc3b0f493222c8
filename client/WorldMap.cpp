/*
 * Keeps one picture per level of what the player has explored: each texel holds the tile's colour
 * in its low 24 bits and how well it is explored, 0 to 255, in its alpha. update first drops the
 * maps of another world, then matches the menu to the drawWorldMap variable and explores around
 * the player. Colours come from the tiles marked by map objects and otherwise from a per-level
 * cache of shader colours. Changes to texels raise changes_ and the level's version, by which
 * derived data such as the smoothed values knows it is stale. init must run before maps are made
 * or loaded, because it sets the side length n_.
 */
#include "client/WorldMap.h"

#include <algorithm>
#include <cmath>

#include "client/GameClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "engine/files/FileSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "render/GraphicsSystem.h"
#include "render/textures/TextureResource.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/input/InputSystem.h"

WorldMap* gWorldMap = nullptr;

namespace {

constexpr uint32_t kAlphaMask = 0xff000000u;

// Replaces only the alpha byte; values outside 0 to 255 are clamped, so they cannot spill into the
// colour.
uint32_t withAlpha(uint32_t texel, int alpha)
{
    return (texel & ~kAlphaMask) | (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24);
}

int alphaOf(uint32_t texel) { return static_cast<int>(texel >> 24); }

float tileSize() { return gGameDefinitions ? gGameDefinitions->getTileSize() : 0.0f; }

} // namespace

LevelMap::~LevelMap()
{
    // The level map owns its texture id; -1 means that no texture was made.
    if (glTexture != -1 && gGraphicsSystem)
        gGraphicsSystem->releaseTextureId(glTexture);
}

void WorldMap::create()
{
    if (!gWorldMap)
        gWorldMap = new WorldMap;
}

void WorldMap::destroy()
{
    delete gWorldMap;
    gWorldMap = nullptr;
}

WorldMap::WorldMap() = default;

WorldMap::~WorldMap()
{
    if (gWorldMap == this)
        gWorldMap = nullptr;
}

void WorldMap::init()
{
    drawWorldMap_.registerVar("drawWorldMap", "0");
    showZoneNames_.registerVar("wm_showZoneNames", "1");
    // Taken once: the size of every level map and the layout of the saved file depend on it. While
    // it is 0, getLevelMap makes nothing.
    if (gGameDefinitions)
        n_ = std::max(0, gGameDefinitions->getLevelTileWidth());
    findWidgets();
    if (gCommandSystem)
        gCommandSystem->registerCommand("clearMap", &WorldMap::clearMapCommand, "", "", "Clears the current map", false,
                                        0);
}

bool WorldMap::isShown() const { return drawWorldMap_.isValid() && drawWorldMap_.getInt() != 0; }

void WorldMap::reset()
{
    levels_.clear();
    colorCache_.clear();
    ++changes_;
    worldSizeId_ = -1;
    worldSeed_ = 0;
    verticalExtent_ = horizontalExtent_ = 0;
    recentre_ = true;
    hovered_ = -1;
}

void WorldMap::syncWithWorld()
{
    if (!gWorld || !gWorld->isCreated())
        return;
    const int id = gWorld->getSizeEntryIndex();
    const uint32_t seed = gWorld->getSeed();
    // The size entry and the seed together identify a world. read stores both from the file, so a
    // loaded map survives this check only in the world it was saved from.
    if (id == worldSizeId_ && seed == worldSeed_)
        return;
    // reset also wipes the identity, so the new one has to be stored after it.
    reset();
    worldSizeId_ = id;
    worldSeed_ = seed;
}

// The returned map stays owned by levels_. Growing the array moves only the owning pointers, so a
// LevelMap* obtained earlier stays good until reset, which explore relies on while it adds
// neighbours.
LevelMap* WorldMap::getLevelMap(int level, bool create)
{
    if (level < 0 || n_ <= 0)
        return nullptr;
    if (!levels_.validIndex(level)) {
        if (!create)
            return nullptr;
        levels_.resize(static_cast<size_t>(level) + 1);
    }
    std::unique_ptr<LevelMap>& slot = levels_[static_cast<size_t>(level)];
    if (!slot && create)
        slot = std::make_unique<LevelMap>(n_);
    return slot.get();
}

const LevelMap* WorldMap::findLevelMap(int level) const
{
    return levels_.validIndex(level) ? levels_[static_cast<size_t>(level)].get() : nullptr;
}

int WorldMap::getLevelMapCount() const
{
    return static_cast<int>(std::count_if(levels_.begin(), levels_.end(), [](const auto& m) { return m != nullptr; }));
}

const uint32_t* WorldMap::getLevelTexels(int level) const
{
    const LevelMap* map = findLevelMap(level);
    return map && !map->texels.empty() ? map->texels.data() : nullptr;
}

// ---------------------------------------------------------------- exploration

void WorldMap::update()
{
    syncWithWorld();
    if (!hasWorldIdentity())
        return;
    if (menu_ && gUISystem) {
        // The variable leads and the menu follows: it is pushed or popped only when the two
        // disagree. While the map is hidden, recentre_ stays set, ready for the next opening.
        if (isShown() && !menu_->isShown()) {
            gUISystem->pushMenu(menu_);
        } else if (!isShown()) {
            if (menu_->isShown())
                gUISystem->popMenu(menu_);
            recentre_ = true;
        }
    } else if (!isShown()) {
        recentre_ = true;
    }
    if (!gGameClient || !gGameClient->isGameStarted())
        return;
    const Position player = gGameClient->getLocalPlayerPosition();
    if (player.level < 0)
        return;
    // A drag goes on by feeding the current mouse position to click on each update. If the map is
    // hidden during the drag, the drag ends here and the mouse hook is released with it.
    if (dragging_) {
        if (isShown()) {
            int x = 0, y = 0;
            if (gInputSystem)
                gInputSystem->getMousePosition(x, y);
            click(0, true, x, y);
        } else {
            dragging_ = false;
            if (gClientSystem)
                gClientSystem->clearMouseButtonHook();
        }
    }
    explore(player);
}

// Samples a square of points one tile apart around the player's cell and raises the alpha of the
// tiles they hit. Distances are measured from the player's exact position, not from the cell's
// centre, so the edge of the explored area shifts within a tile.
void WorldMap::explore(const Position& player)
{
    const float c = tileSize();
    // Written as a negated comparison so that a tile size that is not a number is refused too,
    // before it is divided by.
    if (!gWorld || player.level < 0 || !(c > 0.0f) || n_ <= 0)
        return;
    int cellX = 0, cellY = 0;
    gWorld->getGridCell(player, cellX, cellY);
    const float centreX = static_cast<float>(cellX) * c + c / 2.0f;
    const float centreY = static_cast<float>(cellY) * c + c / 2.0f;
    // gGameDefinitions needs no test here: a tile size above 0 can only have come from it.
    const Vector2 side = gGameDefinitions->getLevelSize();
    // A range of eight tiles gives 16 steps, hence 17 points on a row, which is why the loops
    // include the last step.
    const int steps = static_cast<int>(2.0f * kExploreRange / c);
    const bool sight = gGameClient != nullptr;
    // The player's own level is looked up once; points beyond its edges are
    // wrapped into their neighbours one by one.
    refreshMarked();
    // Null while the player's level is not loaded; points inside it are then skipped, but those
    // beyond its edges can still reach loaded neighbours.
    LevelMap* own = gWorld->isLevelLoaded(player.level) ? getLevelMap(player.level, true) : nullptr;
    const uint32_t* ownColors = own ? levelColors(player.level) : nullptr;
    // The columns' places and tiles are the same on every row.
    columnX_.resize(static_cast<size_t>(steps) + 1);
    columnTile_.resize(static_cast<size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const float x = centreX - kExploreRange + static_cast<float>(i) * c;
        columnX_[static_cast<size_t>(i)] = x;
        columnTile_[static_cast<size_t>(i)] = static_cast<int>(std::floor(x / c));
    }
    for (int j = 0; j <= steps; ++j) {
        const float y = centreY - kExploreRange + static_cast<float>(j) * c;
        const float dy = y - player.y;
        const bool rowInside = y >= 0.0f && y < side.y;
        const int rowTile = static_cast<int>(std::floor(y / c));
        for (int i = 0; i <= steps; ++i) {
            Position point;
            point.level = player.level;
            point.x = columnX_[static_cast<size_t>(i)];
            point.y = y;
            point.valid = true;
            const float dx = point.x - player.x;
            LevelMap* map = own;
            const uint32_t* colors = ownColors;
            int tx = columnTile_[static_cast<size_t>(i)], ty = rowTile;
            if (!(rowInside && point.x >= 0.0f && point.x < side.x)) {
                // Changes the point's level and coordinates, so the tile must be computed again
                // and the player's level colours no longer apply.
                point.wrapToLevel();
                if (point.level < 0 || !gWorld->isLevelLoaded(point.level))
                    continue;
                map = getLevelMap(point.level, true);
                colors = nullptr;
                tx = static_cast<int>(std::floor(point.x / c));
                ty = static_cast<int>(std::floor(point.y / c));
            } else if (!map) {
                continue;
            }
            if (tx < 0 || ty < 0 || tx >= n_ || ty >= n_)
                continue;
            uint32_t& texel = map->texels[static_cast<size_t>(tx + ty * n_)];
            const int stored = alphaOf(texel);
            // Fully explored tiles need no further work. writeTexel stops at 254 under map objects
            // so that those tiles are not skipped here.
            if (stored >= 255)
                continue;
            const float d = std::sqrt(dx * dx + dy * dy);
            int v = 0;
            if (d <= kExploreFull)
                v = 255;
            else if (d < kExploreRange)
                v = static_cast<int>(255.0f * (1.0f - (d - kExploreFull) / (kExploreRange - kExploreFull)));
            if (v > 0 && sight && !gGameClient->isPositionVisible(point))
                v = 0;
            // Exploring only ever raises a texel, so ground seen once does not fade when the
            // player walks away or loses sight of it.
            if (v <= stored)
                continue;
            // Without marked tiles the colour can be taken straight from the array. No comparison
            // is needed before counting the change, since the new alpha is known to be higher.
            if (colors && marked_.empty()) {
                texel = withAlpha(colors[tx + ty * n_], v);
                ++changes_;
                ++map->version;
            } else {
                writeTexel(point.level, tx, ty, v);
            }
        }
    }
}

// Returns n_ * n_ colours with alpha 0, or null without a world, graphics or the level. The array
// belongs to the cache, and an incomplete one is filled again on each call.
const uint32_t* WorldMap::levelColors(int level) const
{
    // The map shaders of map-marking entities come first once the client
    // knows them; until then the level's own tile shaders decide.
    Level* record = gWorld && gGraphicsSystem ? gWorld->getLevel(level) : nullptr;
    if (!record || n_ <= 0)
        return nullptr;
    if (static_cast<size_t>(level) >= colorCache_.size())
        colorCache_.resize(static_cast<size_t>(level) + 1);
    LevelColors& cached = colorCache_[static_cast<size_t>(level)];
    const void* identity = record->loadedData;
    // The loadedData pointer stands for the level's content: when it differs from the cached one,
    // the colours are rebuilt.
    if (cached.complete && cached.record == identity)
        return cached.colors.data();
    cached.record = identity;
    // A level not loaded yet, or a texture still loading, is looked at again.
    cached.complete = identity != nullptr;
    cached.colors.assign(static_cast<size_t>(n_) * static_cast<size_t>(n_), 0u);
    // The tiles share a few shaders: each one's texture is looked up once.
    std::vector<std::pair<int, uint32_t>> byShader;
    for (int y = 0; y < n_; ++y)
        for (int x = 0; x < n_; ++x) {
            const ResourceHandle shader = record->getTileShader(x, y);
            const int index = shader.getIndex();
            if (index < 0)
                continue;
            auto found =
                std::find_if(byShader.begin(), byShader.end(), [index](const auto& e) { return e.first == index; });
            if (found == byShader.end()) {
                const TextureResource* texture = gGraphicsSystem->getShaderTexture(shader);
                const uint8_t* mip = texture ? texture->getMip1() : nullptr;
                // One missing texture leaves its tiles at colour 0 and the whole level incomplete,
                // so the next call tries again.
                if (!mip)
                    cached.complete = false;
                // Packs the first three bytes with the first one lowest: 0x10, 0x20, 0x30 become
                // 0x302010.
                const uint32_t color = !mip ? 0u
                                            : static_cast<uint32_t>(mip[0]) | static_cast<uint32_t>(mip[1]) << 8 |
                                                  static_cast<uint32_t>(mip[2]) << 16;
                byShader.emplace_back(index, color);
                found = byShader.end() - 1;
            }
            cached.colors[static_cast<size_t>(x + y * n_)] = found->second;
        }
    return cached.colors.data();
}

namespace {

// Packs level, row and column into one sortable number with 20 bits for each coordinate: level 2,
// x 3, y 1 gives 2 << 40 | 1 << 20 | 3. Coordinates have to be within the level, as the masks
// would fold others onto wrong tiles.
uint64_t markedKey(int level, int x, int y)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(level)) << 40 |
           static_cast<uint64_t>(static_cast<uint32_t>(y) & 0xfffff) << 20 |
           (static_cast<uint64_t>(static_cast<uint32_t>(x)) & 0xfffff);
}

} // namespace

// Rebuilds the list of tiles under map objects from the client's current state. findMarked sees
// only this snapshot, so explore, updateTexel and revealLevel call it before they write.
void WorldMap::refreshMarked()
{
    marked_.clear();
    if (!gGameClient)
        return;
    Array<GameClient::MapShaderTile> tiles;
    gGameClient->collectMapShaderTiles(tiles);
    // Map objects mostly share a few shaders: each one's colour is looked up once.
    int lastShader = -2;
    uint32_t color = 0;
    for (const GameClient::MapShaderTile& tile : tiles) {
        if (tile.x < 0 || tile.y < 0 || tile.x >= n_ || tile.y >= n_)
            continue;
        if (tile.shader != lastShader) {
            lastShader = tile.shader;
            const TextureResource* texture =
                gGraphicsSystem ? gGraphicsSystem->getShaderTexture(tile.getShader()) : nullptr;
            const uint8_t* mip = texture ? texture->getMip1() : nullptr;
            color = !mip ? 0u
                         : static_cast<uint32_t>(mip[0]) | static_cast<uint32_t>(mip[1]) << 8 |
                               static_cast<uint32_t>(mip[2]) << 16;
        }
        marked_.emplace_back(markedKey(tile.level, tile.x, tile.y), color);
    }
    // findMarked searches by halves and needs this order.
    std::sort(marked_.begin(), marked_.end());
}

bool WorldMap::findMarked(int level, int x, int y, uint32_t& color) const
{
    if (marked_.empty())
        return false;
    const uint64_t key = markedKey(level, x, y);
    // Searching with colour 0 lands on the first pair of the key. When several objects share a
    // tile, the lowest colour value wins, whatever order they were collected in.
    const auto found = std::lower_bound(marked_.begin(), marked_.end(), std::make_pair(key, 0u));
    if (found == marked_.end() || found->first != key)
        return false;
    color = found->second;
    return true;
}

// A map object's colour wins over the ground's; a tile outside the level or without a known colour
// gives 0.
uint32_t WorldMap::sampleTileColor(int level, int x, int y) const
{
    if (x < 0 || y < 0 || x >= n_ || y >= n_)
        return 0;
    uint32_t marked = 0;
    if (findMarked(level, x, y, marked))
        return marked;
    const uint32_t* colors = levelColors(level);
    return colors ? colors[x + y * n_] : 0u;
}

// For a single texel. Loops over many tiles refresh the marks once and call writeTexel themselves.
void WorldMap::updateTexel(int level, int x, int y, int value)
{
    refreshMarked();
    writeTexel(level, x, y, value);
}

// Sets the alpha to the value given, even a lower one; the rule that exploration only grows lives
// in explore. The marks must be fresh.
void WorldMap::writeTexel(int level, int x, int y, int value)
{
    LevelMap* map = getLevelMap(level, true);
    if (!map || x < 0 || y < 0 || x >= n_ || y >= n_)
        return;
    uint32_t color = 0;
    // Explored ground under a map object keeps being looked at, so that it follows the object.
    if (findMarked(level, x, y, color)) {
        if (value == 255)
            value = 254;
    } else {
        color = sampleTileColor(level, x, y);
    }
    uint32_t& texel = map->texels[static_cast<size_t>(x + y * n_)];
    const uint32_t now = withAlpha(color, value);
    // An unchanged texel leaves the counters alone, so revisiting tiles under a resting object
    // does not make the smoothed values stale.
    if (texel != now) {
        texel = now;
        ++changes_;
        ++map->version;
    }
}

void WorldMap::revealLevel(int level)
{
    if (!hasWorldIdentity() || level == -1)
        return;
    // Only a level that already has a map is revealed; none is created for it.
    if (!findLevelMap(level))
        return;
    refreshMarked();
    for (int y = 0; y < n_; ++y)
        for (int x = 0; x < n_; ++x)
            writeTexel(level, x, y, 255);
}

void WorldMap::clearLevel(int level)
{
    if (LevelMap* map = getLevelMap(level, false)) {
        // Clears colour and exploration alike but keeps the level's recorded gate positions.
        std::fill(map->texels.begin(), map->texels.end(), 0u);
        ++changes_;
        ++map->version;
    }
}

void WorldMap::clearMapCommand(const Array<String>&)
{
    if (!gWorldMap || !gWorld || !gWorld->isCreated() || !gGameClient)
        return;
    const int level = gGameClient->getCurrentLevel();
    if (level != -1)
        gWorldMap->clearLevel(level);
}

// Files a gate's position by its destination. -1 and -2 set the level's own position, except on
// level 0; 0 and lower values are ignored. A positive destination is matched against the level's
// point connectors, and the first one leading there decides the slot.
void WorldMap::recordGate(const Position& gate, int destination)
{
    if (destination == 0 || gate.level < 0)
        return;
    if (destination < 0) {
        if (destination >= -2 && gate.level > 0)
            if (LevelMap* map = getLevelMap(gate.level, true))
                map->levelPosition = gate;
        return;
    }
    const Level* level = gWorld ? gWorld->getLevel(gate.level) : nullptr;
    if (!level)
        return;
    for (int i = 0; i < level->getNumPointConnectors() && i < kMaxGatePositions; ++i) {
        Position at;
        int connected = -1, connector = -1;
        if (!level->getPointConnector(i, at, connected, connector) || connected != destination)
            continue;
        LevelMap* map = getLevelMap(gate.level, true);
        if (!map)
            return;
        // The slot is the connector's index, so a match at connector 2 may leave slots 0 and 1
        // holding default positions until their own gates are recorded.
        if (map->gatePositions.count() <= i)
            map->gatePositions.resize(static_cast<size_t>(i) + 1);
        map->gatePositions[static_cast<size_t>(i)] = gate;
        return;
    }
}

float WorldMap::getExplored(int level, int x, int y, bool exact) const
{
    // Unless exact is asked for, a tile beyond the edge is looked up in the neighbouring level;
    // with exact it counts as unexplored.
    if (!exact && gWorld && (x < 0 || y < 0 || x >= n_ || y >= n_)) {
        int outLevel = -1, outX = 0, outY = 0;
        gWorld->getNeighbourTile(level, x, y, outLevel, outX, outY);
        level = outLevel;
        x = outX;
        y = outY;
    }
    const LevelMap* map = findLevelMap(level);
    if (!map || x < 0 || y < 0 || x >= n_ || y >= n_)
        return 0.0f;
    return static_cast<float>(alphaOf(map->texels[static_cast<size_t>(x + y * n_)])) / 255.0f;
}

const float* WorldMap::getSmoothedLevel(int level)
{
    LevelMap* map = getLevelMap(level, false);
    if (!map || map->texels.empty())
        return nullptr;
    // The version moves with the texels, so the smoothing is redone only after a change.
    if (map->smoothedVersion == map->version && !map->smoothed.empty())
        return map->smoothed.data();
    map->smoothed.assign(map->texels.size(), 0.0f);
    // The outermost tiles keep 0: with exact set, smoothing does not reach into the neighbouring
    // levels. The returned array belongs to the level map.
    for (int y = 1; y < n_ - 1; ++y)
        for (int x = 1; x < n_ - 1; ++x)
            map->smoothed[static_cast<size_t>(x + y * n_)] = getSmoothedExplored(level, x, y, true);
    map->smoothedVersion = map->version;
    return map->smoothed.data();
}

// Fills a 3 by 3 table row by row by asking for one tile past each edge: row 1, column 2 asks for
// tile (w, 0) and lands in out[5]. Without a world every slot is -1.
void WorldMap::getNeighbourLevels(int level, int out[9])
{
    const int w = gGameDefinitions ? gGameDefinitions->getLevelTileWidth() : 0;
    const int h = gGameDefinitions ? gGameDefinitions->getLevelTileHeight() : 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            int x = 0, y = 0;
            if (gWorld)
                gWorld->getNeighbourTile(level, column == 0 ? -1 : (column == 1 ? 0 : w),
                                         row == 0 ? -1 : (row == 1 ? 0 : h), out[row * 3 + column], x, y);
            else
                out[row * 3 + column] = -1;
        }
}

// Answers from the table made by getNeighbourLevels instead of asking the world again, so the
// table must belong to the same level that x and y are relative to.
void WorldMap::mapNeighbourTile(const int neighbours[9], int x, int y, int& outLevel, int& outX, int& outY)
{
    const int w = gGameDefinitions ? gGameDefinitions->getLevelTileWidth() : 0;
    const int h = gGameDefinitions ? gGameDefinitions->getLevelTileHeight() : 0;
    outLevel = neighbours[neighbourRegion(w, h, x, y, outX, outY)];
}

// Hands the shared smoothing two functions, one that moves a tile into its neighbouring level and
// one that fetches a level's texels. The first returns false when exact is set or no world exists.
float WorldMap::getSmoothedExplored(int level, int x, int y, bool exact) const
{
    return smoothedExploredOf(
        n_, level, x, y,
        [exact](int l, int tx, int ty, int& outLevel, int& outX, int& outY) {
            if (exact || !gWorld)
                return false;
            gWorld->getNeighbourTile(l, tx, ty, outLevel, outX, outY);
            return true;
        },
        [this](int l) { return getLevelTexels(l); });
}

ExploredNeighbourhood WorldMap::getNeighbourhood(int level, const int neighbours[9]) const
{
    ExploredNeighbourhood h;
    h.n = n_;
    h.width = gGameDefinitions ? gGameDefinitions->getLevelTileWidth() : 0;
    h.height = gGameDefinitions ? gGameDefinitions->getLevelTileHeight() : 0;
    for (int k = 0; k < 9; ++k)
        h.texels[k] = getLevelTexels(neighbours[k]);
    // The tenth slot is the level itself. All ten are borrowed pointers, null for levels without a
    // map, and do not outlast a reset or a read.
    h.texels[9] = getLevelTexels(level);
    return h;
}

void WorldMap::recreateTextures()
{
    // The pictures are made again from the texels when next drawn.
    colorCache_.clear();
    for (auto& map : levels_)
        if (map)
            map->glTexture = -1;
}

// ---------------------------------------------------------------- the file

String WorldMap::getFileName(const String& characterName)
{
    String stem = FileSystem::stripDirectories(characterName);
    FileSystem::removeExtension(stem);
    // Removes the dots left after the extension is gone: "dir/my.hero.sav" becomes "myhero". If
    // nothing remains, the result is empty, and save and load refuse it.
    stem.erase(std::remove(stem.begin(), stem.end(), '.'), stem.end());
    if (stem.empty())
        return String();
    return FileSystem::buildPath("chars", stem, "map", false);
}

// Writes the version, the world's identity and then each existing level behind a true bit, with a
// false bit as the end. Levels carry their index, so gaps survive. The texel count is not stored:
// the reader must have the same n_.
void WorldMap::write(PackedData& stream) const
{
    stream.writeInt(kSaveVersion, 32);
    stream.writeInt(worldSizeId_, 32);
    stream.writeUInt(worldSeed_, 32);
    for (int level = 0; level < levels_.count(); ++level) {
        const LevelMap* map = levels_[static_cast<size_t>(level)].get();
        if (!map || map->texels.empty())
            continue;
        stream.writeBool(true);
        stream.writeInt(level, 32);
        for (uint32_t texel : map->texels)
            stream.writeUInt(texel, 32);
        writePackedPosition(stream, map->levelPosition);
        stream.writeInt(map->gatePositions.count(), 32);
        for (const Position& gate : map->gatePositions)
            writePackedPosition(stream, gate);
    }
    stream.writeBool(false);
}

bool WorldMap::read(PackedData& stream, const String& what)
{
    stream.setQuiet(true);
    const int32_t first = stream.readInt(32);
    int version = 0;
    int32_t id = first;
    // Files without a version begin directly with the world's id. A first word from
    // kFirstUnversionedWord up is therefore that id, and the version stays 0.
    if (first < kFirstUnversionedWord) {
        version = first;
        id = stream.readInt(32);
    }
    const uint32_t seed = stream.readUInt(32);
    if (stream.isBad()) {
        reportError("The explored map %s is damaged: it ends before its world.\n", what.c_str());
        return false;
    }
    // The old map is given up only once the header has been read whole; until then a failure
    // leaves it as it was.
    reset();
    worldSizeId_ = id;
    worldSeed_ = seed;
    const bool positions = version >= kFirstVersionWithPositions;
    // Bounds the index from the file before getLevelMap grows the array to it. Without a created
    // world's level count, the general limit serves.
    const int levelLimit =
        gWorld && gWorld->getLevelCount() > 0 ? gWorld->getLevelCount() : GameDefinitions::kMaxLevelLimit;
    const int texelCount = n_ * n_;
    const char* fault = nullptr;
    while (!fault) {
        const bool more = stream.readBool();
        if (stream.isBad()) {
            fault = "it ends before its last level";
            break;
        }
        if (!more)
            break;
        const int32_t level = stream.readInt(32);
        if (stream.isBad() || level < 0 || level >= levelLimit) {
            fault = "a level the world does not have";
            break;
        }
        // Tested before the texels are allocated and read; it also refuses every level while n_ is
        // still 0.
        if (texelCount <= 0 || !stream.checkReadCount(texelCount, 32, 4)) {
            fault = "a level's texels run past its end";
            break;
        }
        // Read whole before the level map takes them, so a damaged level changes nothing.
        std::vector<uint32_t> texels(static_cast<size_t>(texelCount));
        for (uint32_t& texel : texels)
            texel = stream.readUInt(32);
        Position levelPosition;
        Array<Position> gates;
        if (positions) {
            levelPosition = readPackedPosition(stream);
            levelPosition.valid = levelPosition.level >= 0;
            const int32_t count = stream.readInt(32);
            if (stream.isBad() || count < 0 || count > kMaxGatePositions || !stream.checkReadCount(count, 96, 12)) {
                fault = "a gate count beyond its bytes";
                break;
            }
            for (int g = 0; g < count; ++g) {
                gates.push_back(readPackedPosition(stream));
                gates.back().valid = gates.back().level >= 0;
            }
        }
        if (stream.isBad()) {
            fault = "a level's positions run past its end";
            break;
        }
        // Cannot be null here: the level is not negative, and a texel count above 0 means n_ is
        // set. A level stored twice keeps its later texels.
        LevelMap* map = getLevelMap(level, true);
        map->texels = std::move(texels);
        ++map->version;
        if (positions) {
            map->levelPosition = levelPosition;
            map->gatePositions = std::move(gates);
        }
    }
    // Counted after a fault too, since the reset and the levels read before it have already
    // changed the map.
    ++changes_;
    if (fault) {
        reportError("The explored map %s is damaged (%s); the levels before it are kept.\n", what.c_str(), fault);
        return false;
    }
    return true;
}

bool WorldMap::save(const String& characterName) const
{
    const String file = getFileName(characterName);
    if (file.empty() || !gFileSystem)
        return false;
    PackedData stream;
    // The stream is built whole in memory first, so the file is replaced in a single write.
    write(stream);
    if (!gFileSystem->writeFileAtomic(file, kDirUser, stream.getData(), stream.getSize())) {
        reportError("The explored map %s could not be written; the old file is kept.\n", file.c_str());
        return false;
    }
    return true;
}

// A missing file returns false without a message. A false after damage does not mean an unchanged
// map: read may already have replaced it with the levels before the fault.
bool WorldMap::load(const String& characterName)
{
    const String file = getFileName(characterName);
    if (file.empty() || !gFileSystem || !gFileSystem->fileExists(file, kDirUser))
        return false;
    std::vector<char> data;
    if (!gFileSystem->readFile(file, data, kDirUser) || data.empty()) {
        reportError("The explored map %s could not be read.\n", file.c_str());
        return false;
    }
    PackedData stream;
    stream.writeBytes(data.data(), static_cast<int>(data.size()));
    // Writing left the stream at its end; reading has to start from the first byte.
    stream.rewind();
    return read(stream, file);
}
