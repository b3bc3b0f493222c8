// The world map: the exploration record of every level (one texel a tile,
// its alpha the explored value), which the mini map and the explored-area
// pass read, saved per character in "chars/<name>.map".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"

class EntityClient;
class PackedData;
class UIMenu;
class UIScrollBar;

// One marker on a map.
enum MapBlipKind {
    kMapBlipEntity = 0,
    kMapBlipGate = 1,
    kMapBlipCovenant = 2,
    kMapBlipConnection = 3,
    kMapBlipTownGate = 4,
};

// The map colour of the local player's own entity (green).
constexpr int kLocalPlayerColor = 2;

struct MapBlip {
    Position position;
    Color color;
    int kind = kMapBlipEntity;
    // In pixels of the map.
    float size = 4.0f;
    // The tooltip; translation tokens allowed.
    String text;
    // What a click acts on (entity, gate or covenant number); -1 for none.
    int index = -1;
};

// What the mouse hovers on a map: the blip nearest it within
// kMapHoverDistance pixels (the first of equals), grown four times, with its
// tooltip and the 8 x 8 square around it.
constexpr float kMapHoverDistance = 10.0f;
struct MapHover {
    int blip = -1;
    String text;
    Vector2 position;
    Vector2 size;
};
// screenOf (blip, out) gives a blip's place on the screen, false to pass it over.
template <class ScreenOf>
MapHover hoverNearestBlip(Array<MapBlip>& blips, const Vector2& mouse, ScreenOf screenOf)
{
    MapHover hover;
    float best = kMapHoverDistance;
    Vector2 at;
    for (int i = 0; i < blips.count(); ++i) {
        Vector2 p;
        if (!screenOf(blips[static_cast<size_t>(i)], p))
            continue;
        const float d = (p - mouse).length();
        if (d < best) {
            best = d;
            hover.blip = i;
            at = p;
        }
    }
    if (hover.blip < 0)
        return hover;
    MapBlip& blip = blips[static_cast<size_t>(hover.blip)];
    blip.size *= 4.0f;
    hover.text = blip.text;
    hover.position = Vector2(at.x - 4.0f, at.y - 4.0f);
    hover.size = Vector2(8.0f, 8.0f);
    return hover;
}

// One level's exploration record.
class LevelMap {
public:
    explicit LevelMap(int n) : texels(static_cast<size_t>(n) * static_cast<size_t>(n), 0u) {}
    ~LevelMap();
    LevelMap(const LevelMap&) = delete;
    LevelMap& operator=(const LevelMap&) = delete;

    // Tile (x, y) at x + y * n: R, G, B the ground colour, A the explored value
    // (255 explored, 254 explored under a map-marking entity).
    std::vector<uint32_t> texels;
    // The level's picture; made when first drawn, -1 until then.
    int glTexture = -1;
    // Invalid until a town gate of the level is seen.
    Position levelPosition;
    // By point-connector index.
    Array<Position> gatePositions;
    // Grows with every change of the texels that the map itself makes.
    uint32_t version = 0;
    // The smoothed explored value of each tile for the version smoothedVersion
    // (tiles on the edges read their neighbours live).
    std::vector<float> smoothed;
    uint32_t smoothedVersion = ~0u;
};

// a / 255 for every explored alpha a, as a single read divides it.
inline constexpr auto kExploredFraction = [] {
    std::array<float, 256> t{};
    for (int a = 0; a < 256; ++a)
        t[static_cast<size_t>(a)] = static_cast<float>(a) / 255.0f;
    return t;
}();

// The smoothed explored value of a tile: (3 e0 + e1 + e2 + e3) / 6 over the
// tile and its neighbours towards the side its odd coordinates give, 1 from
// 0.95. Four alphas read inside one level, or four single reads.
inline float smoothedOfAlphas(int a0, int a1, int a2, int a3)
{
    const float e = (3.0f * static_cast<float>(a0) + static_cast<float>(a1 + a2 + a3)) / (6.0f * 255.0f);
    return e >= 0.95f ? 1.0f : e;
}
inline float smoothedOfReads(float e0, float e1, float e2, float e3)
{
    const float e = (3.0f * e0 + e1 + e2 + e3) / 6.0f;
    return e >= 0.95f ? 1.0f : e;
}

// The smoothed value of tile (x, y) of a level's n x n record. A level is
// named by a handle: remap (handle, x, y, handle', x', y') moves a tile
// beyond its edges into the neighbour (false where it may not), texelsOf
// (handle) gives its record or null. A tile beyond the edges whose three
// neighbours lie beyond the same edges reads all four from inside the one
// neighbouring level.
template <class Remap, class TexelsOf>
float smoothedExploredOf(int n, int level, int x, int y, Remap remap, TexelsOf texelsOf)
{
    const int sx = (x & 1) ? 1 : -1;
    const int sy = (y & 1) ? 1 : -1;
    const auto inside = [n](int v) { return v >= 0 && v < n; };
    const auto shift = [n](int v) { return v < 0 ? n : (v >= n ? -n : 0); };
    if ((!inside(x) || !inside(y)) && shift(x) == shift(x + sx) && shift(y) == shift(y + sy)) {
        int mapped = -1, mx = 0, my = 0;
        if (remap(level, x, y, mapped, mx, my) && mx - x == shift(x) && my - y == shift(y) && inside(mx) &&
            inside(mx + sx) && inside(my) && inside(my + sy)) {
            level = mapped;
            x = mx;
            y = my;
        }
    }
    // Inside the level the four texels are read straight from its record.
    if (x >= 1 && y >= 1 && x < n - 1 && y < n - 1) {
        const uint32_t* t = texelsOf(level);
        if (!t)
            return 0.0f;
        return smoothedOfAlphas(static_cast<int>(t[x + y * n] >> 24), static_cast<int>(t[x + sx + y * n] >> 24),
                                static_cast<int>(t[x + (y + sy) * n] >> 24),
                                static_cast<int>(t[x + sx + (y + sy) * n] >> 24));
    }
    float e[4];
    for (int k = 0; k < 4; ++k) {
        int l = level, rx = x + (k & 1 ? sx : 0), ry = y + (k & 2 ? sy : 0);
        if (!inside(rx) || !inside(ry))
            remap(level, rx, ry, l, rx, ry);
        const uint32_t* t = inside(rx) && inside(ry) ? texelsOf(l) : nullptr;
        e[k] = t ? kExploredFraction[t[rx + ry * n] >> 24] : 0.0f;
    }
    return smoothedOfReads(e[0], e[1], e[2], e[3]);
}

// Which of the nine regions around a level of width x height tiles (by row:
// below, inside, above, then column) a tile lies in, and its place there.
inline int neighbourRegion(int width, int height, int x, int y, int& outX, int& outY)
{
    const int column = x < 0 ? 0 : (x < width ? 1 : 2);
    const int row = y < 0 ? 0 : (y < height ? 1 : 2);
    outX = x + (column == 0 ? width : 0) - (column == 2 ? width : 0);
    outY = y + (row == 0 ? height : 0) - (row == 2 ? height : 0);
    return row * 3 + column;
}

// A level's record and those of the nine regions around it, looked up once
// for the reads of a window around the level.
struct ExploredNeighbourhood {
    int n = 0;
    // The level tile width and height the table maps with.
    int width = 0;
    int height = 0;
    // The regions' records in the table's order, then the level's own.
    const uint32_t* texels[10] = {};

    // Equal to WorldMap::getSmoothedExplored (level, x, y, false).
    float smoothed(int x, int y) const;
};

class WorldMap {
public:
    static constexpr int kSaveVersion = 51;
    // Files from this version on carry the level and gate positions.
    static constexpr int kFirstVersionWithPositions = 35;
    // A first word this large is a world identity: the file has no version.
    static constexpr int kFirstUnversionedWord = 100001;
    static constexpr int kMaxGatePositions = 64;
    // Exploration reaches this far around the player, fully within kExploreFull.
    static constexpr float kExploreRange = 300.0f;
    static constexpr float kExploreFull = 200.0f;

    static void create();
    static void destroy();
    WorldMap();
    virtual ~WorldMap();
    WorldMap(const WorldMap&) = delete;
    WorldMap& operator=(const WorldMap&) = delete;

    // The user variables, the tiles along a level's side and "clearMap".
    void init();

    // drawWorldMap is registered and not 0.
    bool isShown() const;
    // The menu and its scroll bars (again after the interface loads its menus).
    void findWidgets();
    UIMenu* getMenu() const { return menu_; }
    void resetScroll();
    bool isDragging() const { return dragging_; }
    // The local player is choosing a gate to travel to (action 14).
    static bool isChoosingGate();
    // The tooltip of the hovered marker, else the menu's own.
    bool getHoverText(String& text, Vector2& position, Vector2& size, float& alpha) const;
    // The mouse on the map: button 0 drags it; another button, while the
    // player chooses a gate, sends the hovered gate's travel request and
    // closes the map. False when the map is not shown.
    virtual bool click(int button, bool pressed, int x, int y);

    // The layout: each level a square of 256 units around the player's place.
    Vector2 levelToMapPoint(int level, float x, float y, bool centre) const;
    bool isLevelShown(int level) const;
    bool isSingleLevel() const { return singleLevel_; }
    // The town gate's place of the level when seen, else the world's default.
    Position getLevelPosition(int level) const;
    // The connector's recorded gate when seen, else the connector's own place.
    Position getGatePosition(int level, int connector) const;
    // The open map over a cleared screen, under the context lock.
    void draw();
    const Array<MapBlip>& getBlips() const { return blips_; }
    int getHovered() const { return hovered_; }
    // The blip's point on the 640 x 480 screen, as the last draw laid it out.
    Vector2 getBlipScreenPosition(const MapBlip& blip) const;
    // The nearest blip on a shown level below 10 pixels from the mouse grows
    // four times and gives the tooltip; the first of equally near ones wins.
    void updateHover(const Vector2& mouse);
    // A blip of the entity in its map colour with the index given.
    void addEntityBlip(const EntityClient& entity, int index);
    // Every entity the world map marks (the strict form), its number as the index.
    void addEntityBlips();

    // What both maps show: a blip for the middle of each level side that
    // leads on, once its edge tile is explored above the threshold ...
    static void collectConnectionBlips(Array<MapBlip>& out, float threshold);
    // ... and the other players of a network game the client holds no entity of.
    static void collectOtherPlayerBlips(Array<MapBlip>& out);

    // The world's identity; a different one empties the map.
    void syncWithWorld();
    bool hasWorldIdentity() const { return worldSizeId_ != -1; }
    int getWorldSizeId() const { return worldSizeId_; }
    uint32_t getWorldSeed() const { return worldSeed_; }
    // Every level map deleted, the scroll state reset, the identity forgotten.
    void reset();

    // The tiles along a level's side.
    int getLevelSize() const { return n_; }
    void setLevelSize(int n) { n_ = n; }

    // Each frame before drawing: the identity, then the exploration around the
    // player while the client game runs.
    void update();
    // One exploration step around the player's position (level -1: nothing).
    void explore(const Position& player);

    // Every texel of the level's map recomputed as fully explored.
    void revealLevel(int level);
    // A gate's position from its destination: a town gate (-1, -2) on a level
    // above 0 gives the level's position, a destination of 1 or more the
    // position of the connector that leads there.
    void recordGate(const Position& gate, int destination);
    // Every texel of the level set to 0 ("clearMap").
    void clearLevel(int level);

    // 0 .. 1; without exact a tile outside the level is moved into its neighbour.
    float getExplored(int level, int x, int y, bool exact) const;
    float getSmoothedExplored(int level, int x, int y, bool exact) const;
    // The records around a level for many reads: with a table of its
    // neighbours (getNeighbourLevels) a tile beyond its edges is mapped
    // without asking the world, as getSmoothedExplored (level, ..., false)
    // maps it.
    ExploredNeighbourhood getNeighbourhood(int level, const int neighbours[9]) const;
    // The level a tile of each of the nine regions around and inside the
    // level lies in, by region row (below, inside, above) then column.
    static void getNeighbourLevels(int level, int out[9]);
    // The tile mapped through such a table as World::getNeighbourTile maps it.
    static void mapNeighbourTile(const int neighbours[9], int x, int y, int& outLevel, int& outX, int& outY);
    // The smoothed explored value of each tile inside the level (x + y * n),
    // brought up to date with the level's texels; null without a map. The
    // values on the level's edges are not kept there.
    const float* getSmoothedLevel(int level);
    // The level's texels, null without a map.
    const uint32_t* getLevelTexels(int level) const;
    // Null when missing and not create (or the index is negative).
    LevelMap* getLevelMap(int level, bool create);
    const LevelMap* findLevelMap(int level) const;
    int getLevelMapCount() const;

    // The texel of the tile recomputed with the explored value; 255 reads 254
    // under a map object.
    void updateTexel(int level, int x, int y, int value);
    // The ground colour of the tile from its shader's 1 x 1 level (a map
    // object's shader over the tile first), alpha 0.
    uint32_t sampleTileColor(int level, int x, int y) const;

    // Grows with every change of a texel, a level map or the identity.
    uint32_t getChangeCount() const { return changes_; }

    // The level maps uploaded again after a graphics restart.
    void recreateTextures();

    // "chars/<name>.map" in the user folder. Saving: false (reported, the old
    // file kept) when the write fails; nothing for an empty name. Loading:
    // false for a missing file (the map unchanged) or a damaged one (reported;
    // the level maps read before the damage stay).
    bool save(const String& characterName) const;
    bool load(const String& characterName);
    // The whole stream as save writes it.
    void write(PackedData& stream) const;
    // Reads a stream as load does; what names the file in the error line.
    bool read(PackedData& stream, const String& what);
    // The file of a character: its name reduced to the file-name part, the dots removed.
    static String getFileName(const String& characterName);

private:
    static bool dragHook(int button, bool down, int x, int y);
    void readScrollOffsets();
    void addBlips();
    void addGateBlips(bool choosing);
    void addCovenantBlips(bool choosing);
    void drawCovenantLegend();
    void updateExtents(int depth);
    void drawBlip(const MapBlip& blip) const;
    // The texel written, the tile colours cached for the current step.
    void writeTexel(int level, int x, int y, int value);
    // The tiles map objects colour, looked up again for each step.
    void refreshMarked();
    bool findMarked(int level, int x, int y, uint32_t& color) const;
    static void clearMapCommand(const Array<String>& args);

    int worldSizeId_ = -1;
    uint32_t worldSeed_ = 0;
    Array<std::unique_ptr<LevelMap>> levels_;
    UserVarRef drawWorldMap_;
    UserVarRef showZoneNames_;
    int n_ = 0;
    bool recentre_ = true;
    int verticalExtent_ = 0;
    int horizontalExtent_ = 0;
    int hovered_ = -1;
    UIMenu* menu_ = nullptr;
    UIScrollBar* verticalBar_ = nullptr;
    UIScrollBar* horizontalBar_ = nullptr;
    int level0X_ = 0, level0Y_ = 0, level0Depth_ = 0;
    int scrollH_ = 0, scrollV_ = 0;
    ResourceHandle markerShader_, covenantShader_, legendBoxShader_, legendFont_;
    Array<MapBlip> blips_;
    String tooltip_;
    Vector2 tooltipPosition_, tooltipSize_;
    bool dragging_ = false;
    Vector2 dragFrom_;
    bool singleLevel_ = false;
    Position player_;
    // Counts every change of the texels, so that a reader sees when to look again.
    uint32_t changes_ = 0;
    // By level: each tile's ground colour, made again when the level's
    // record changes or a texture was still loading.
    struct LevelColors {
        const void* record = nullptr;
        bool complete = false;
        std::vector<uint32_t> colors;
    };
    const uint32_t* levelColors(int level) const;
    mutable std::vector<LevelColors> colorCache_;
    // Sorted by key: the level, y and x of a tile under a map object, and the
    // colour of that object's shader.
    std::vector<std::pair<uint64_t, uint32_t>> marked_;
    // An exploration step's column places and tiles.
    std::vector<float> columnX_;
    std::vector<int> columnTile_;
};

inline float ExploredNeighbourhood::smoothed(int x, int y) const
{
    if (width != n || height != n) {
        // The handles are the regions, the level's own last; once moved into
        // a neighbour every read lies inside it.
        return smoothedExploredOf(
            n, 9, x, y,
            [this](int from, int tx, int ty, int& region, int& outX, int& outY) {
                if (from != 9)
                    return false;
                region = neighbourRegion(width, height, tx, ty, outX, outY);
                return true;
            },
            [this](int region) { return texels[region]; });
    }
    // Regions as large as the level: a tile is moved into a neighbour exactly
    // when its four reads lie in that one region, and a tile inside its own
    // level takes its four from there exactly when they all lie inside it.
    const int sx = (x & 1) ? 1 : -1;
    const int sy = (y & 1) ? 1 : -1;
    int region[4], rx[4], ry[4];
    bool inside = true;
    for (int k = 0; k < 4; ++k) {
        const int px = x + (k & 1 ? sx : 0), py = y + (k & 2 ? sy : 0);
        if (px >= 0 && py >= 0 && px < n && py < n) {
            region[k] = 9;
            rx[k] = px;
            ry[k] = py;
        } else {
            region[k] = neighbourRegion(n, n, px, py, rx[k], ry[k]);
        }
        inside = inside && rx[k] >= 0 && ry[k] >= 0 && rx[k] < n && ry[k] < n;
    }
    if (inside && region[1] == region[0] && region[2] == region[0] && region[3] == region[0]) {
        const uint32_t* t = texels[region[0]];
        if (!t)
            return 0.0f;
        return smoothedOfAlphas(
            static_cast<int>(t[rx[0] + ry[0] * n] >> 24), static_cast<int>(t[rx[1] + ry[1] * n] >> 24),
            static_cast<int>(t[rx[2] + ry[2] * n] >> 24), static_cast<int>(t[rx[3] + ry[3] * n] >> 24));
    }
    float e[4];
    for (int k = 0; k < 4; ++k) {
        const uint32_t* t = texels[region[k]];
        const bool in = rx[k] >= 0 && ry[k] >= 0 && rx[k] < n && ry[k] < n;
        e[k] = t && in ? kExploredFraction[t[rx[k] + ry[k] * n] >> 24] : 0.0f;
    }
    return smoothedOfReads(e[0], e[1], e[2], e[3]);
}

extern WorldMap* gWorldMap;
