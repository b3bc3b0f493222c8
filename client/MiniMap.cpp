/*
 * Draws the map in the corner of the game screen: a square of ground tiles around the camera,
 * darkened where unexplored, with blips on top. The tiles are painted into a texel buffer in
 * memory, which draw() copies to a texture, and update() repaints that buffer only when something
 * it shows has changed. Tile textures and smoothed exploration values are cached per level, since
 * one window can cross several levels. draw() sets the camera, the zoom scale and the offset
 * first, because the fill, the blip positions and the hover test all read them.
 */
#include "client/MiniMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/GameClient.h"
#include "engine/core/Math.h"
#include "engine/diag/MemorySystem.h"
#include "engine/loc/Translation.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/defs/ShaderDefinition.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "render/textures/TextureResource.h"
#include "ui/UISystem.h"
#include "ui/input/InputSystem.h"

MiniMap* gMiniMap = nullptr;

namespace {

// Four bytes a texel, matching the GL_RGBA format used for the upload.
constexpr size_t kTexelBytes = static_cast<size_t>(MiniMap::kTextureSize) * MiniMap::kTextureSize * 4;
constexpr uint8_t kBlackTexel[4] = {0, 0, 0, 255};

// Writes one texel darkened by the explored factor e: 1 or more copies it, 0 or less gives opaque
// black, and between them the colours are scaled and cut to whole numbers, so 200 at 0.5 becomes
// 100. Alpha is kept in the scaled case.
inline void putTexel(uint8_t* out, const uint8_t* in, float e)
{
    if (e >= 1.0f) {
        std::memcpy(out, in, 4);
    } else if (e <= 0.0f) {
        out[0] = out[1] = out[2] = 0;
        out[3] = 255;
    } else {
        out[0] = static_cast<uint8_t>(static_cast<float>(in[0]) * e);
        out[1] = static_cast<uint8_t>(static_cast<float>(in[1]) * e);
        out[2] = static_cast<uint8_t>(static_cast<float>(in[2]) * e);
        out[3] = in[3];
    }
}

} // namespace

void MiniMap::create()
{
    if (!gMiniMap)
        gMiniMap = new MiniMap;
}

void MiniMap::destroy()
{
    delete gMiniMap;
    gMiniMap = nullptr;
}

MiniMap::MiniMap() = default;

// Clears the global pointer when it refers to this object, so deleting the map directly leaves no
// dangling gMiniMap.
MiniMap::~MiniMap()
{
    if (texels_)
        MemorySystem::free(texels_);
    if (texture_ != -1 && gGraphicsSystem)
        gGraphicsSystem->releaseTextureId(texture_);
    blips_.clear();
    if (gMiniMap == this)
        gMiniMap = nullptr;
}

void MiniMap::init()
{
    on_.registerVar("miniMapOn", "1");
    zoomVar_.registerVar("miniMapZoom", "8");
    alpha_.registerVar("miniMapAlpha", "0.5");
    size_.registerVar("miniMapSize", "128.0");
    location_.registerVar("miniMapLocation", "1");
    if (gShaderSystem)
        gShaderSystem->requestShader("MiniMapMask", mask_, kShaderKindInterface);
    if (!texels_)
        texels_ = static_cast<uint8_t*>(MemorySystem::allocate(kTexelBytes, kMemoryGraphics));
    // All bytes 255 make the buffer opaque white until the first fill.
    if (texels_)
        std::memset(texels_, 255, kTexelBytes);
    recreateTexture();
}

void MiniMap::recreateTexture()
{
    if (!gGraphicsSystem || !texels_)
        return;
    // The texture is created once here at full size; draw() then only replaces its texels.
    // Clearing levelMips_ makes the next fill look up the tile textures again instead of using
    // kept pointers.
    texture_ = gGraphicsSystem->uploadTexture(texels_, kTextureSize, kTextureSize, GL_RGBA, 1);
    levelMips_.clear();
}

bool MiniMap::isVisible() const { return gUISystem && gUISystem->isDrawUI() && on_.isValid() && on_.getBool(); }

// The output arguments are written only when there is a text to show; on false they keep what the
// caller put there.
bool MiniMap::getHoverText(String& text, Vector2& position, Vector2& size, float& alpha) const
{
    if (hoverText_.empty())
        return false;
    text = hoverText_;
    position = hoverPosition_;
    size = hoverSize_;
    alpha = 1.0f;
    return true;
}

// ---------------------------------------------------------------- the window

void MiniMap::readZoom()
{
    // Any other value counts as 8.
    const int wanted = zoomVar_.isValid() ? zoomVar_.getInt() : 8;
    zoom_ = (wanted == 8 || wanted == 16 || wanted == 32) ? wanted : 8;
    // The zoom sets how many tiles the window spans. With a texture 128 texels wide, zoom 8 gives
    // 32 tiles of 4 texels, 16 gives 64 of 2 and 32 gives 128 of 1, the three sizes the mip choice
    // knows.
    windowTiles_ = zoom_ * 4;
    texelsPerTile_ = kTextureSize / windowTiles_;
}

void MiniMap::update()
{
    if (gGraphicsSystem)
        camera_ = gGraphicsSystem->getCameraTarget();
    readZoom();
    if (!gWorld)
        return;
    // The window is filled again when what it shows changed: the camera's
    // cell or level, the zoom, or the explored record (a whole refill every
    // frame costs far more than the frame can spare).
    int cx = 0, cy = 0;
    gWorld->getGridCell(camera_, cx, cy);
    const uint32_t changes = gWorldMap ? gWorldMap->getChangeCount() : 0;
    // A map object that came, went, moved or changed its shader fills the window again.
    markedNow_.clear();
    if (gGameClient)
        gGameClient->collectMapShaderTiles(markedNow_);
    // The four-iterator form of std::equal also compares lengths, so a mark added or removed
    // counts as a change. The order counts too: the same marks collected in another order cause a
    // refill.
    const bool sameMarks = std::equal(markedNow_.begin(), markedNow_.end(), marked_.begin(), marked_.end(),
                                      [](const GameClient::MapShaderTile& a, const GameClient::MapShaderTile& b) {
                                          return a.level == b.level && a.x == b.x && a.y == b.y && a.shader == b.shader;
                                      });
    if (windowValid_ && sameMarks && cx == filledCellX_ && cy == filledCellY_ && camera_.level == filledLevel_ &&
        zoom_ == filledZoom_ && changes == filledChanges_)
        return;
    updateWindow(camera_);
}

// Fills the whole window around the given camera, whether or not anything changed. While the map
// is switched off, or without texels or a world, it returns before touching the remembered state,
// so update() tries again later.
void MiniMap::updateWindow(const Position& camera)
{
    readZoom();
    camera_ = camera;
    if (!texels_ || !gWorld || (on_.isValid() && !on_.getBool()))
        return;
    int cx = 0, cy = 0;
    gWorld->getGridCell(camera, cx, cy);
    offsetU_ = offsetV_ = 0;
    // The origin is the grid cell of the window's lowest column and row, counted from the camera's
    // level. With 32 tiles and the camera in cell 50 it is 50 - 16 - 1 = 33, so the window covers
    // cells 33 to 64 and the camera's cell is column 17.
    originX_ = cx - windowTiles_ / 2 - 1;
    originY_ = cy - windowTiles_ / 2 - 1;
    // Must come before startFill(), which reads the neighbours to fetch the explored state around
    // the camera's level.
    WorldMap::getNeighbourLevels(camera.level, neighbours_);
    startFill();
    for (int row = 0; row < windowTiles_; ++row)
        fillRow(row);
    // The few tiles under map objects, over the plain fill.
    marked_.clear();
    if (gGameClient)
        gGameClient->collectMapShaderTiles(marked_);
    // Map objects mostly share a few shaders: each one's texture is looked up once a fill.
    int lastShader = -2;
    const uint8_t* lastMip = nullptr;
    for (const GameClient::MapShaderTile& tile : marked_) {
        if (tile.shader != lastShader) {
            lastShader = tile.shader;
            lastMip = markedMip(tile);
        }
        const uint8_t* mip = lastMip;
        // The address of the mip is passed, not the mip itself, so a mark whose texture isn't
        // there still counts as a mark and paints black instead of the tile below it.
        forWindowTiles(tile, [this, mip](int column, int row) { fillPlainTile(column, row, &mip); });
    }
    // Remembers what this fill showed; update() compares against these values to skip the next
    // one.
    windowValid_ = true;
    filledCellX_ = cx;
    filledCellY_ = cy;
    filledLevel_ = camera.level;
    filledZoom_ = zoom_;
    filledChanges_ = gWorldMap ? gWorldMap->getChangeCount() : 0;
}

// Returns a table of one mip pointer per tile, indexed x + y * n, or null when the level can't be
// looked up. A null entry means no shader or no texture yet and is painted black. The caller must
// have a world and pass a level of 0 or more, since the level indexes the cache.
const uint8_t* const* MiniMap::levelMips(int level)
{
    // The map shaders of map-marking entities come first once the client
    // knows them; until then the level's own tile shaders decide.
    Level* record = gWorld->getLevel(level);
    const int n = gWorldMap ? gWorldMap->getLevelSize() : 0;
    if (!record || n <= 0 || !gGraphicsSystem)
        return nullptr;
    if (static_cast<size_t>(level) >= levelMips_.size())
        levelMips_.resize(static_cast<size_t>(level) + 1);
    LevelMips& cached = levelMips_[static_cast<size_t>(level)];
    // The address of the loaded data stands for the level's content: when it differs from the kept
    // one, the table is built again.
    const void* identity = record->loadedData;
    // The texel size is part of the match because the table points at mips of one size, and a
    // change of zoom needs another.
    if (cached.complete && cached.record == identity && cached.texelsPerTile == texelsPerTile_)
        return cached.mips.data();
    cached.record = identity;
    cached.texelsPerTile = texelsPerTile_;
    // A level not loaded yet is looked at again at the next fill.
    cached.complete = identity != nullptr;
    cached.mips.assign(static_cast<size_t>(n) * static_cast<size_t>(n), nullptr);
    cached.shaders.clear();
    // The tiles share a few shaders: each one's texture is looked up once.
    std::vector<std::pair<int, const uint8_t*>> byShader;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const ResourceHandle shader = record->getTileShader(x, y);
            const int index = shader.getIndex();
            if (index < 0)
                continue;
            auto found =
                std::find_if(byShader.begin(), byShader.end(), [index](const auto& e) { return e.first == index; });
            if (found == byShader.end()) {
                const TextureResource* texture = gGraphicsSystem->getShaderTexture(shader);
                // The mip is as wide as a tile's block in the buffer, so its texels are copied one
                // to one without scaling.
                const uint8_t* mip = !texture              ? nullptr
                                     : texelsPerTile_ == 4 ? texture->getMip4()
                                     : texelsPerTile_ == 2 ? texture->getMip2()
                                                           : texture->getMip1();
                // A texture still loading is looked for again at the next fill.
                if (!mip)
                    cached.complete = false;
                cached.shaders.push_back(shader);
                byShader.emplace_back(index, mip);
                found = byShader.end() - 1;
            }
            cached.mips[static_cast<size_t>(x + y * n)] = found->second;
        }
    return cached.mips.data();
}

const uint8_t* MiniMap::markedMip(const GameClient::MapShaderTile& tile) const
{
    const TextureResource* texture = gGraphicsSystem ? gGraphicsSystem->getShaderTexture(tile.getShader()) : nullptr;
    if (!texture)
        return nullptr;
    return texelsPerTile_ == 4 ? texture->getMip4() : texelsPerTile_ == 2 ? texture->getMip2() : texture->getMip1();
}

// Calls visit with the window column and row of each place the tile appears in, and not at all
// when it lies outside the window or the level's bounds.
template <class Visit>
void MiniMap::forWindowTiles(const GameClient::MapShaderTile& tile, Visit visit) const
{
    const int n = gWorldMap ? gWorldMap->getLevelSize() : 0;
    if (tile.x < 0 || tile.y < 0 || tile.x >= n || tile.y >= n)
        return;
    // The regions around the camera's level the tile's level fills (a small world may wrap into several).
    for (int k = 0; k < 9; ++k) {
        if (neighbours_[k] != tile.level)
            continue;
        // The nine neighbours are stored row by row with the camera's level at index 4, so k % 3
        // gives the shift in x and k / 3 the shift in y. With levels of 100 tiles, tile 95 of the
        // level at k = 3 has grid x 95 - 100 = -5.
        const int gridX = tile.x + (k % 3 == 0 ? -n : (k % 3 == 2 ? n : 0));
        const int gridY = tile.y + (k / 3 == 0 ? -n : (k / 3 == 2 ? n : 0));
        const int column = gridX - originX_;
        // Rows run against grid y, because row 0 is the top of the map: with 32 tiles and origin
        // 10, grid y 41 lands in row 0 and grid y 10 in row 31.
        const int row = windowTiles_ - 1 - (gridY - originY_);
        if (column >= 0 && row >= 0 && column < windowTiles_ && row < windowTiles_)
            visit(column, row);
    }
}

// Nine slots are enough for the nine neighbouring levels; they are taken from the front, and -1
// marks a free one. Callers check gWorldMap first, as it is used here without a test.
const float* MiniMap::smoothedLevel(int level)
{
    // The few levels a fill reaches, each brought up to date once.
    for (int k = 0; k < 9; ++k) {
        if (smoothedLevel_[k] == level)
            return smoothedValues_[k];
        if (smoothedLevel_[k] == -1) {
            smoothedLevel_[k] = level;
            smoothedValues_[k] = gWorldMap->getSmoothedLevel(level);
            return smoothedValues_[k];
        }
    }
    // With all slots taken by other levels the map is asked directly and nothing is kept.
    return gWorldMap->getSmoothedLevel(level);
}

// Forgets the smoothed values of the last fill and fetches the explored state anew. Without this a
// fill would go on using pointers taken before the record changed.
void MiniMap::startFill()
{
    for (int& k : smoothedLevel_)
        k = -1;
    if (gWorldMap)
        explored_ = gWorldMap->getNeighbourhood(camera_.level, neighbours_);
}

// Repaints a single window cell, with the mark on it if there is one. It relies on the origin,
// neighbours and marks left by the last updateWindow().
void MiniMap::fillTile(int column, int row)
{
    startFill();
    if (marked_.empty()) {
        fillPlainTile(column, row);
        return;
    }
    bool done = false;
    for (const GameClient::MapShaderTile& tile : marked_)
        forWindowTiles(tile, [&](int c, int r) {
            // Several marks, or one level appearing in several regions, can hit the same cell; the
            // first hit is painted and the rest are passed over.
            if (done || c != column || r != row)
                return;
            const uint8_t* mip = markedMip(tile);
            fillPlainTile(column, row, &mip);
            done = true;
        });
    if (!done)
        fillPlainTile(column, row);
}

// A null marked means no map object is here and the level's own tile is used; otherwise *marked is
// the texture to paint, and it may itself be null for black.
void MiniMap::fillPlainTile(int column, int row, const uint8_t* const* marked)
{
    const int gridX = originX_ + column;
    const int gridY = originY_ + (windowTiles_ - 1 - row);
    const int n = gWorldMap ? gWorldMap->getLevelSize() : 0;
    int level = camera_.level, x = gridX, y = gridY;
    // Grid coordinates from 0 to n - 1 lie in the camera's level. Others are turned into a
    // neighbouring level and a tile within it, while gridX and gridY stay relative to the camera's
    // level.
    if (gridX < 0 || gridY < 0 || gridX >= n || gridY >= n)
        WorldMap::mapNeighbourTile(neighbours_, gridX, gridY, level, x, y);
    const uint8_t* const* mips =
        !marked && level >= 0 && x >= 0 && y >= 0 && x < n && y < n ? levelMips(level) : nullptr;
    const uint8_t* mip = marked ? *marked : mips ? mips[x + y * n] : nullptr;
    // Inside a level its kept smoothed values serve; on its edges the neighbours are read.
    float e = 0.0f;
    if (mip && gWorldMap) {
        const float* smoothed = x > 0 && y > 0 && x < n - 1 && y < n - 1 ? smoothedLevel(level) : nullptr;
        // The explored state around the camera is addressed by grid coordinates, the kept values
        // of one level by that level's own x and y; mixing the two would read another tile.
        e = smoothed ? smoothed[x + y * n] : explored_.smoothed(gridX, gridY);
    }
    putBlock(column, row, mip, e);
}

// Paints one tile as a block of t by t texels, reading the mip row by row. A null mip gives opaque
// black whatever e is.
void MiniMap::putBlock(int column, int row, const uint8_t* mip, float e)
{
    const int t = texelsPerTile_;
    if (t == 1) {
        putTexel(texels_ + (static_cast<size_t>(row) * kTextureSize + static_cast<size_t>(column)) * 4,
                 mip ? mip : kBlackTexel, mip ? e : 1.0f);
        return;
    }
    for (int j = 0; j < t; ++j) {
        uint8_t* out =
            texels_ + (static_cast<size_t>(row * t + j) * kTextureSize + static_cast<size_t>(column * t)) * 4;
        for (int i = 0; i < t; ++i, out += 4)
            putTexel(out, mip ? mip + (j * t + i) * 4 : kBlackTexel, mip ? e : 1.0f);
    }
}

// Paints one row of the window like fillPlainTile without marks, but level by level instead of
// tile by tile. updateWindow() paints the marks afterwards, since this would overwrite them.
void MiniMap::fillRow(int row)
{
    // The row crosses at most a few levels: each run of tiles inside one
    // level takes that level's tables once.
    const int n = gWorldMap ? gWorldMap->getLevelSize() : 0;
    const int gridY = originY_ + (windowTiles_ - 1 - row);
    // This address fits one texel per tile only; for larger tiles putBlock() works out its own.
    uint8_t* const line = texels_ + static_cast<size_t>(row) * kTextureSize * 4;
    int column = 0;
    while (column < windowTiles_) {
        const int gridX = originX_ + column;
        int level = camera_.level, x = gridX, y = gridY;
        if (gridX < 0 || gridY < 0 || gridX >= n || gridY >= n)
            WorldMap::mapNeighbourTile(neighbours_, gridX, gridY, level, x, y);
        // The blank stretch is at least one tile long, so the loop moves on in each case. With no
        // level at x = 98 of 100, two tiles are blackened and the next pass starts at the
        // neighbour's edge.
        if (level < 0 || x < 0 || y < 0 || x >= n || y >= n) {
            // Beyond the world: black up to the next level's edge.
            const int blank = x >= 0 && x < n ? std::min(windowTiles_ - column, n - x) : 1;
            if (texelsPerTile_ == 1) {
                uint8_t* out = line + static_cast<size_t>(column) * 4;
                for (int k = 0; k < blank; ++k, out += 4)
                    std::memcpy(out, kBlackTexel, 4);
            } else {
                for (int k = 0; k < blank; ++k)
                    putBlock(column + k, row, nullptr, 0.0f);
            }
            column += blank;
            continue;
        }
        // The run ends at the level's edge or the window's. With 100 tiles a level, x = 90 at
        // column 0 gives a run of 10, and column 10 then starts in the next level at x = 0.
        const int run = std::min(windowTiles_ - column, n - x);
        const uint8_t* const* mips = levelMips(level);
        // Inside a level without a map nothing is explored.
        const bool rowInside = gWorldMap && y > 0 && y < n - 1;
        const bool mapped = gWorldMap && gWorldMap->findLevelMap(level);
        const float* smoothed = rowInside && mapped ? smoothedLevel(level) : nullptr;
        const uint8_t* const* rowMips = mips ? mips + static_cast<size_t>(y) * n : nullptr;
        const float* rowSmoothed = smoothed ? smoothed + static_cast<size_t>(y) * n : nullptr;
        // The tiles on the level's edges read across them; those inside take the kept values.
        const int end = x + run;
        // Splits the run into edge tiles and inner ones. For n = 100, a run from 90 to 100 has
        // inner tiles 90 to 98 and leaves 99 to the edge loop; a run from 0 to 32 leaves tile 0 to
        // it. On a level's first or last row both bounds equal end, so every tile goes through
        // edge.
        const int innerFrom = rowInside ? std::min(std::max(x, 1), end) : end;
        const int innerTo = rowInside ? std::max(std::min(end, n - 1), innerFrom) : end;
        const auto edge = [&](int xi) {
            const uint8_t* mip = rowMips ? rowMips[xi] : nullptr;
            const float e = mip ? explored_.smoothed(gridX + (xi - x), gridY) : 0.0f;
            putBlock(column + (xi - x), row, mip, e);
        };
        for (int xi = x; xi < innerFrom; ++xi)
            edge(xi);
        // With one texel per tile the inner stretch is contiguous in the buffer and is written
        // straight through, without a putBlock() call for each tile.
        if (texelsPerTile_ == 1)
            fillInnerTexels(line + static_cast<size_t>(column + (innerFrom - x)) * 4, rowMips, rowSmoothed, innerFrom,
                            innerTo);
        else
            for (int xi = innerFrom; xi < innerTo; ++xi)
                putBlock(column + (xi - x), row, rowMips ? rowMips[xi] : nullptr,
                         rowMips && rowMips[xi] && rowSmoothed ? rowSmoothed[xi] : 0.0f);
        for (int xi = innerTo; xi < end; ++xi)
            edge(xi);
        column += run;
    }
}

// Expects out at the texel of tile from, and one texel per tile; both tables are indexed by the
// tile's x within the level.
void MiniMap::fillInnerTexels(uint8_t* out, const uint8_t* const* rowMips, const float* rowSmoothed, int from, int to)
{
    if (!rowMips || !rowSmoothed) {
        // Nothing explored, or no ground: all black.
        for (int xi = from; xi < to; ++xi, out += 4)
            std::memcpy(out, kBlackTexel, 4);
        return;
    }
    for (int xi = from; xi < to; ++xi, out += 4) {
        const uint8_t* mip = rowMips[xi];
        putTexel(out, mip ? mip : kBlackTexel, mip ? rowSmoothed[xi] : 1.0f);
    }
}

// ---------------------------------------------------------------- blips

Vector2 MiniMap::getBlipCentre(const MapBlip& blip) const
{
    // The blip is first expressed in the camera's level, as positions of different levels can't be
    // subtracted directly.
    Position d = blip.position;
    if (d.level != camera_.level)
        d.convertToLevel(camera_.level);
    const float k = zoomScale_;
    const float z = static_cast<float>(std::max(zoom_, 1));
    const float s =
        gGraphicsSystem && gGraphicsSystem->getHeightFactor() > 0.0f ? gGraphicsSystem->getHeightFactor() : 1.0f;
    // The camera's cell isn't the window's middle one: of 32 tiles it is column 17, whose centre
    // is at 17.5, or 1.5 tiles past 16. For a map of 128 with 4 texels a tile, half is 64 + 6 =
    // 70.
    const float half = mapSize_ / 2.0f + 1.5f * static_cast<float>(texelsPerTile_);
    const float scale = mapSize_ / 128.0f;
    // The distance shrinks with the map's zoom and grows with its size: 160 units at zoom 8 on a
    // map of 128 give 0.9 * 20 = 18 before the height factor. The factor k turns map units into
    // ground units; offset_ is in ground units already, hence its division by k.
    const float x = camera_.x + k * (offset_.x / k + half + 0.9f * ((d.x - camera_.x) / z * scale) / s);
    const float y = camera_.y + k * (offset_.y / k + half + 0.9f * ((d.y - camera_.y) / z * scale) / s);
    return Vector2(x, y);
}

Vector2 MiniMap::getBlipScreenPosition(const MapBlip& blip) const
{
    const Vector2 centre = getBlipCentre(blip);
    return gClientSystem ? gClientSystem->worldToScreenFrom(Position(camera_.level, centre), camera_, true) : Vector2();
}

// Keeps the blip if it lies within a square around the camera, measured after dividing by the
// zoom, so a larger zoom value reaches further. Returns false when it is dropped.
bool MiniMap::addBlip(const MapBlip& blip)
{
    Position d = blip.position;
    if (d.level != camera_.level)
        d.convertToLevel(camera_.level);
    const float z = static_cast<float>(std::max(zoom_, 1));
    const float dx = (d.x - camera_.x) / z;
    const float dy = (d.y - camera_.y) / z;
    if (dx < -kBlipReach || dx > kBlipReach || dy < -kBlipReach || dy > kBlipReach)
        return false;
    // The blip is stored with its own level; getBlipCentre() converts it again when drawing.
    blips_.push_back(blip);
    return true;
}

void MiniMap::addConnectionBlips()
{
    Array<MapBlip> found;
    WorldMap::collectConnectionBlips(found, 0.5f);
    for (const MapBlip& blip : found)
        addBlip(blip);
}

void MiniMap::addEntityBlip(const EntityClient& entity, int index)
{
    MapBlip blip;
    blip.position = entity.getPosition();
    entity.getMapColor(blip.color);
    blip.kind = kMapBlipEntity;
    blip.size = 4.0f;
    blip.text = entity.getHoverText(true, true, true);
    blip.index = index;
    addBlip(blip);
}

void MiniMap::addEntityBlips()
{
    if (!gGameClient)
        return;
    // The local player is added without asking isShownOnMap(), which decides for the entities in
    // the slots.
    if (const PlayerClient* player = gGameClient->getPlayer())
        addEntityBlip(*player, gGameClient->getLocalEntityNumber());
    for (int i = 0; i < GameClient::kEntitySlots; ++i)
        if (const EntityClient* e = gGameClient->getEntity(i); e && e->isShownOnMap(false))
            addEntityBlip(*e, i);
}

void MiniMap::addPartyBlips()
{
    Array<MapBlip> found;
    WorldMap::collectOtherPlayerBlips(found);
    for (const MapBlip& blip : found)
        addBlip(blip);
}

// Compares the mouse with the blips' screen positions. hovered_ is an index into blips_, so it
// holds until the list is next rebuilt; position and size are refreshed only on a hit, and the
// text tells whether they count.
void MiniMap::updateHover(const Vector2& mouse)
{
    const MapHover hover = hoverNearestBlip(blips_, mouse, [this](const MapBlip& blip, Vector2& at) {
        at = getBlipScreenPosition(blip);
        return true;
    });
    hovered_ = hover.blip;
    hoverText_ = hover.text;
    if (hovered_ >= 0) {
        hoverPosition_ = hover.position;
        hoverSize_ = hover.size;
    }
}

void MiniMap::drawBlip(const MapBlip& blip) const
{
    ResourceHandle* marker = gGraphicsSystem->getStandardResource(4);
    const int texture = marker ? gGraphicsSystem->getShaderTextureId(*marker) : -1;
    const Vector2 c = getBlipCentre(blip);
    // Half the blip's side, scaled by the camera's zoom so that it keeps its size on screen: size
    // 4 at a scale of 1.5 gives 3 units to each side.
    const float h = blip.size * 0.5f * zoomScale_;
    gGraphicsSystem->drawTextureQuad(texture, c.x - h, c.y - h, c.x + h, c.y + h, blip.color, 1.0f, GL_CLAMP_TO_EDGE,
                                     0.0f, 0.0f, 1.0f, 1.0f, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// ---------------------------------------------------------------- drawing

void MiniMap::placeOnScreen()
{
    mapSize_ = size_.isValid() ? size_.getFloat() : 128.0f;
    const float w = gGraphicsSystem->getWidescreenScale();
    // On wider screens the map moves right by 69 units for each whole step of the scale, rounded:
    // a scale of 1.5 gives 34.5, rounded to 35, so x is 520.
    const Vector2 screen(485.0f + std::floor((w - 1.0f) * 69.0f + 0.5f), 66.0f);
    // Around the camera the map is drawn for.
    const Position ground = gClientSystem
                                ? gClientSystem->screenToWorldFrom(static_cast<int>(screen.x),
                                                                   static_cast<int>(screen.y), camera_, true, false)
                                : Position();
    Position at(ground);
    if (at.level != camera_.level)
        at.convertToLevel(camera_.level);
    // Kept as a distance from the camera, which draw() and getBlipCentre() add back to the
    // camera's position.
    offset_ = Vector2(at.x - camera_.x, at.y - camera_.y);
}

void MiniMap::draw()
{
    if (!gGraphicsSystem || !gGameClient || !gGameClient->isInGame() || gGameClient->getCurrentLevel() == -1 ||
        !isVisible() || texture_ == -1)
        return;
    GraphicsSystem& g = *gGraphicsSystem;
    GLStateCache& state = g.getStateCache();
    // The mask writes 2 into the stencil where the map is to show.
    g.begin2D();
    g.set2DRenderState();
    if (gUISystem) {
        const UISystem::Settings& s = gUISystem->getSettings();
        g.drawImage(mask_, s.miniMapMaskPosition.x, s.miniMapMaskPosition.y,
                    s.miniMapMaskPosition.x + s.miniMapMaskSize.x, s.miniMapMaskPosition.y + s.miniMapMaskSize.y,
                    Color(0), 1.0f, false, false, false, false);
    }

    // Must be set before the blips are placed, since getBlipCentre() and drawBlip() scale by it.
    zoomScale_ = g.getZoom();
    g.setGameCamera(zoomScale_, false);
    g.set2DRenderState();
    g.loadCameraMatrix();
    // Only pixels where the mask left a 2 are drawn, and the keep operations leave the stencil
    // unchanged, so the map and the blips after it are cut to the same shape.
    state.setStencil(true, GL_EQUAL, 2, true);
    state.setStencilOp(GL_KEEP, GL_KEEP, GL_KEEP, true);

    // Taken once before placing and filling, so both work from the same camera.
    camera_ = g.getCameraTarget();
    placeOnScreen();
    update();
    g.bindGLTexture(texture_);
    // The buffer is copied on each draw, also when update() found nothing to refill.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kTextureSize, kTextureSize, GL_RGBA, GL_UNSIGNED_BYTE, texels_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    const float x0 = camera_.x + offset_.x;
    const float y0 = camera_.y + offset_.y;
    const float side = mapSize_ * zoomScale_;
    const float u = static_cast<float>(offsetU_) / 127.0f;
    const float v = static_cast<float>(offsetV_) / 127.0f;
    const float alpha = alpha_.isValid() ? alpha_.getFloat() : 0.5f;
    // The v coordinates run from 1 at the bottom to 0 at the top, because the buffer's first row
    // holds the highest grid y. GL_REPEAT lets shifted coordinates beyond 1 wrap around.
    g.drawTextureQuad(texture_, x0, y0, x0 + side, y0 + side, Color(0), alpha, GL_REPEAT, u, 1.0f + v, 1.0f + u, v,
                      GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The blips are gathered anew for each draw, before updateHover() picks an index from them.
    blips_.clear();
    addEntityBlips();
    addConnectionBlips();
    addPartyBlips();
    int mx = 0, my = 0;
    if (gInputSystem)
        gInputSystem->getMousePosition(mx, my);
    updateHover(Vector2(static_cast<float>(mx), static_cast<float>(my)));
    for (const MapBlip& blip : blips_)
        drawBlip(blip);
    // Turns the stencil test off again, so that what is drawn later isn't cut to the map's shape.
    state.setStencil(false, GL_ALWAYS, 0, true);
}
