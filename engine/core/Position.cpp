/*
 * Moves points between the frames of joined levels. Conversion looks for the target among the
 * eight neighbours, then for Position on the world map, and otherwise adds a large fixed offset;
 * it changes coordinates but not the level field. Wrapping goes the other way: it finds the side a
 * point has left, shifts the point and switches its level. Both depend on the shared layout and
 * level size, which are set separately.
 */
#include "engine/core/Position.h"

#include "engine/core/Math.h"

LevelLayout* gLevelLayout = nullptr;

namespace {

float gLevelWidth = 0.0f;
float gLevelHeight = 0.0f;

// Where each side's level lies, in level widths and heights.
constexpr int kSideX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
// Indexed by side together with kSideX; the eight pairs cover every step except (0, 0), which the
// search in wrapCoordinates relies on.
constexpr int kSideY[8] = {1, 1, 1, 0, -1, -1, -1, 0};
// The order in which conversion tries the neighbours.
constexpr int kConversionOrder[8] = {1, 5, 7, 3, 0, 2, 6, 4};

bool hasLevelSize() { return gLevelWidth > 0.0f && gLevelHeight > 0.0f; }

int neighbour(int level, int side)
{
    if (!gLevelLayout || level < 0)
        return -1;
    return gLevelLayout->getConnectedLevel(level, side);
}

// Into the frame of the level on that side.
void shiftToSide(int side, float& x, float& y)
{
    x -= static_cast<float>(kSideX[side]) * gLevelWidth;
    y -= static_cast<float>(kSideY[side]) * gLevelHeight;
}

struct MapPlace {
    int column = -1;
    int row = -1;
    int layer = -1;
    bool placed() const { return column != -1 && row != -1; }
};

MapPlace mapPlace(int level)
{
    MapPlace p;
    if (gLevelLayout)
        gLevelLayout->getLevelGridPosition(level, p.column, p.row, p.layer);
    return p;
}

// What re-expressing a point of level from in target's frame adds to its
// coordinates, for two different levels. A level below 0 is no level: it has
// no neighbours and no place on the map, so a missing neighbour (-1) never
// matches it and it always lies far off.
Vector2 conversionOffset(int from, int target, bool useMap, float farLevels)
{
    if (from >= 0 && target >= 0) {
        // The side is seen from the source level. With a width of 100 and the target on side 3
        // (+x), the offset is -100, so x = 105 becomes 5.
        const int side = gLevelLayout ? gLevelLayout->findSideOf(from, target, kConversionOrder) : -1;
        if (side >= 0 && side < 8)
            return {-(static_cast<float>(kSideX[side]) * gLevelWidth),
                    -(static_cast<float>(kSideY[side]) * gLevelHeight)};
        if (useMap && gLevelLayout) {
            const MapPlace own = mapPlace(from);
            const MapPlace other = mapPlace(target);
            // Layers must match, since columns and rows are compared only within one layer. From
            // column 2 to column 4 at width 100, x changes by -200.
            if (own.placed() && other.placed() && own.layer == other.layer)
                return {-(static_cast<float>(other.column - own.column) * gLevelWidth),
                        -(static_cast<float>(other.row - own.row) * gLevelHeight)};
        }
    }
    // The offset has the same signs whichever level is the source, so swapping two unrelated
    // levels does not negate their difference.
    return {farLevels * gLevelWidth, -(farLevels * gLevelHeight)};
}

void convertCoordinates(int from, int target, float& x, float& y, bool useMap, float farLevels)
{
    if (from == target)
        return;
    const Vector2 offset = conversionOffset(from, target, useMap, farLevels);
    x += offset.x;
    y += offset.y;
}

// One step into the neighbour on the side the point has left. A Position3 leaves
// only strictly past the far edges.
void wrapCoordinates(int32_t& level, float& x, float& y, bool strictFarEdge)
{
    // Without a size, nearly any point would count as past an edge and lose its level.
    if (!hasLevelSize())
        return;
    const bool pastRight = strictFarEdge ? x > gLevelWidth : x >= gLevelWidth;
    const bool pastTop = strictFarEdge ? y > gLevelHeight : y >= gLevelHeight;
    const int sx = x < 0.0f ? -1 : (pastRight ? 1 : 0);
    const int sy = y < 0.0f ? -1 : (pastTop ? 1 : 0);
    if (sx == 0 && sy == 0)
        return;
    int side = 0;
    // Ends for any pair but (0, 0), which has already returned.
    while (kSideX[side] != sx || kSideY[side] != sy)
        ++side;
    shiftToSide(side, x, y);
    // The coordinates have shifted even if there is no neighbour and the level becomes -1. Only
    // one step is taken: at width 100, x = 250 ends as 150, still outside.
    level = neighbour(level, side);
}

} // namespace

int LevelLayout::findSideOf(int level, int other, const int (&order)[8]) const
{
    // If the other level is joined on several sides, the earliest in the order wins;
    // kConversionOrder puts straight sides before corners.
    for (int side : order)
        if (getConnectedLevel(level, side) == other)
            return side;
    return -1;
}

void LevelLayout::install(LevelLayout* layout)
{
    // Installing the current layout again must not delete it, or the global would dangle.
    if (gLevelLayout != layout)
        delete gLevelLayout;
    gLevelLayout = layout;
}

void LevelLayout::destroy()
{
    delete gLevelLayout;
    gLevelLayout = nullptr;
}

void LevelLayout::setLevelSize(float width, float height)
{
    gLevelWidth = width;
    gLevelHeight = height;
}

float LevelLayout::getLevelWidth() { return gLevelWidth; }
float LevelLayout::getLevelHeight() { return gLevelHeight; }

// ---- Position ----

void Position::convertToLevel(int32_t target) { convertCoordinates(level, target, x, y, true, 50.0f); }

Vector2 Position::getConversionOffset(int32_t from, int32_t target)
{
    return from == target ? Vector2() : conversionOffset(from, target, true, 50.0f);
}

void Position::wrapToLevel()
{
    if (valid)
        wrapCoordinates(level, x, y, false);
}

void Position::snapToGrid()
{
    Vector2 v(x, y);
    v.snapToGrid();
    x = v.x;
    y = v.y;
    // Snapping can put the point past an edge, so the wrap comes last.
    wrapToLevel();
}

void Position::clampToLevel()
{
    if (!hasLevelSize())
        return;
    if (x < 0.0f)
        x = 0.0f;
    else if (x >= gLevelWidth)
        x = gLevelWidth - 1.0f;
    if (y < 0.0f)
        y = 0.0f;
    else if (y >= gLevelHeight)
        y = gLevelHeight - 1.0f;
}

bool Position::isWithinBox(const Position& other, const Vector2& halfExtent) const
{
    // The subtraction converts other into this position's level, so the box also works across
    // level borders; its edges count as inside.
    const Vector2 d = *this - other;
    return d.x >= -halfExtent.x && d.x <= halfExtent.x && d.y >= -halfExtent.y && d.y <= halfExtent.y;
}

bool Position::isWithinSquare(const Position& other, float distance) const
{
    return isWithinBox(other, Vector2(distance, distance));
}

Position& Position::operator+=(const Vector2& v)
{
    x += v.x;
    y += v.y;
    wrapToLevel();
    return *this;
}

float Position::distanceToSegment(const Position& a, const Position& b, const Position& p)
{
    Position end(b);
    Position point(p);
    // Both points go into a's frame first, since the plain geometry below knows nothing of levels.
    end.convertToLevel(a.level);
    point.convertToLevel(a.level);
    return Math::distanceToSegment(a.toVector2(), end.toVector2(), point.toVector2());
}

Vector2 Position::differenceAcrossLevels(const Position& a, const Position& b)
{
    // Works on copies, leaving b untouched. With width 100, a at x = 95 and b at x = 5 on the
    // level to its right, b becomes 105 and the difference is -10.
    float x = b.x, y = b.y;
    convertCoordinates(b.level, a.level, x, y, true, 50.0f);
    return {a.x - x, a.y - y};
}

Position operator+(const Position& p, const Vector2& v)
{
    Position r(p);
    // The copy constructor has set valid to true, so the source's flag must be restored before the
    // addition, which wraps only valid positions.
    r.valid = p.valid;
    r += v;
    return r;
}

bool Math::isNearSegment(const Position& a, const Position& b, const Position& p, float distance)
{
    // Strict, so a point at exactly the given distance is not near, and a distance of 0 matches
    // nothing.
    return Position::distanceToSegment(a, b, p) < distance;
}

// ---- Position3 ----

void Position3::convertToLevel(int32_t target) { convertCoordinates(level, target, x, y, false, 5.0f); }

void Position3::wrapToLevel()
{
    if (valid)
        wrapCoordinates(level, x, y, true);
}

Position3& Position3::operator+=(const Vector3& v)
{
    x += v.x;
    y += v.y;
    z += v.z;
    wrapToLevel();
    return *this;
}

Vector3 operator-(const Position3& a, const Position3& b)
{
    float x = b.x, y = b.y;
    convertCoordinates(b.level, a.level, x, y, false, 5.0f);
    // Levels differ only in x and y, so heights subtract directly.
    return {a.x - x, a.y - y, a.z - b.z};
}

Position3 operator+(const Position3& p, const Vector3& v)
{
    Position3 r(p);
    // Restored before adding for the same reason as for Position: an invalid point must move
    // without wrapping.
    r.valid = p.valid;
    r += v;
    return r;
}

// ---- Line3d ----

void Line3d::clear()
{
    // Sets the fields one by one because assigning a whole Position3 would overwrite valid too.
    auto reset = [](Position3& p) {
        p.level = -1;
        p.x = p.y = p.z = 0.0f;
    };
    reset(start);
    reset(end);
    alpha = 1.0f;
}
