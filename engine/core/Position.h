// Places in the world: a level index and coordinates from that level's corner.
// Positions on different levels are compared after re-expressing one of them in
// the other's frame, and a position that leaves its level moves into the neighbour.
#pragma once

#include "engine/core/Vector.h"

// The level layout of the current world, installed by the world (the engine does
// not know the world). Sides: 0 (-x, +y), 1 +y, 2 (+x, +y), 3 +x, 4 (+x, -y), 5 -y,
// 6 (-x, -y), 7 -x; unlike Direction they start at the upper-left corner.
//
// The layout is only asked about levels 0 and above; a level below 0 is no level.
// With no layout installed no level has neighbours (-1) and no level is placed on
// the world map, so positions on two different levels are always far apart.
// The level size is separate: start-up sets it from the game definitions. While it
// is not positive, positions neither wrap nor clamp.
class LevelLayout {
public:
    virtual ~LevelLayout() = default;

    // The level joined to level on that side; -1 when none or level is not valid.
    virtual int getConnectedLevel(int level, int side) const = 0;
    // The first of the sides, in the order given, on which other is joined to
    // level; -1 when none. By default getConnectedLevel for each; a conversion
    // between levels asks it once.
    virtual int findSideOf(int level, int other, const int (&order)[8]) const;
    // The level's column, row and layer on the world map; -1 in column or row when the
    // level is not placed. Each value starts as -1, so what is left unset reads as -1.
    virtual void getLevelGridPosition(int level, int& column, int& row, int& layer) const = 0;

    // Takes ownership; deletes a previous layout.
    static void install(LevelLayout* layout);
    static void destroy();

    static void setLevelSize(float width, float height);
    static float getLevelWidth();
    static float getLevelHeight();
};

extern LevelLayout* gLevelLayout;

struct Position3;

// A default Position is on level -1 at (0, 0) and not valid.
// Copying from another position marks the copy valid whatever the source's flag;
// assignment and moves keep the flag.
struct Position {
    int32_t level = -1;
    float x = 0.0f;
    float y = 0.0f;
    bool valid = false;

    Position() = default;
    Position(int32_t level_, const Vector2& v) : level(level_), x(v.x), y(v.y), valid(true) {}
    Position(const Position& o) : level(o.level), x(o.x), y(o.y), valid(true) {}
    Position(const Position3& o);
    Position(Position&&) = default;
    Position& operator=(const Position&) = default;
    Position& operator=(Position&&) = default;

    Vector2 toVector2() const { return {x, y}; }

    // Re-expresses x, y in the frame of the target level; the level field stays.
    void convertToLevel(int32_t target);
    // What convertToLevel adds to the coordinates of a point of level from to
    // give them in target's frame; nothing for the same level.
    static Vector2 getConversionOffset(int32_t from, int32_t target);
    // A valid position outside its level moves one step into the neighbour there
    // (level -1 when there is none).
    void wrapToLevel();
    void snapToGrid();
    void clampToLevel();

    float getDistanceTo(const Position& other) const;
    // a - b for two positions on different levels (operator- below).
    static Vector2 differenceAcrossLevels(const Position& a, const Position& b);
    bool isWithinBox(const Position& other, const Vector2& halfExtent) const;
    bool isWithinSquare(const Position& other, float distance) const;

    // Adds and wraps.
    Position& operator+=(const Vector2& v);

    // Distance from p to the segment a-b, measured in a's level.
    static float distanceToSegment(const Position& a, const Position& b, const Position& p);
};

// A Position with a height. It wraps only once strictly past the far edges, so a
// point exactly on the far edge stays on its level.
struct Position3 {
    int32_t level = -1;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool valid = false;

    Position3() = default;
    Position3(int32_t level_, const Vector3& v) : level(level_), x(v.x), y(v.y), z(v.z), valid(true) {}
    Position3(const Position3& o) : level(o.level), x(o.x), y(o.y), z(o.z), valid(true) {}
    Position3(const Position& o) : level(o.level), x(o.x), y(o.y), z(0.0f), valid(true) {}
    Position3(Position3&&) = default;
    Position3& operator=(const Position3&) = default;
    Position3& operator=(Position3&&) = default;

    Vector3 toVector3() const { return {x, y, z}; }

    // As Position::convertToLevel, but a level that is not a neighbour is always
    // placed five levels off, without asking the world map.
    void convertToLevel(int32_t target);
    void wrapToLevel();

    Position3& operator+=(const Vector3& v);
};

inline Position::Position(const Position3& o) : level(o.level), x(o.x), y(o.y), valid(true) {}

// a - b with b converted into a's level. Most pairs share a level, and the
// step asks for thousands of them, so that case stays inline.
inline Vector2 operator-(const Position& a, const Position& b)
{
    return a.level == b.level ? Vector2(a.x - b.x, a.y - b.y) : Position::differenceAcrossLevels(a, b);
}
inline float Position::getDistanceTo(const Position& other) const { return (*this - other).length(); }
Vector3 operator-(const Position3& a, const Position3& b);
// Moves and wraps; the result keeps the source's valid flag.
Position operator+(const Position& p, const Vector2& v);
Position3 operator+(const Position3& p, const Vector3& v);

namespace Math {
bool isNearSegment(const Position& a, const Position& b, const Position& p, float distance);
}

// One segment of a trail: two ends and a fade value.
struct Line3d {
    Position3 start;
    Position3 end;
    float alpha = 1.0f;

    // Both ends valid on level -1 at the origin.
    Line3d() : start(-1, Vector3()), end(-1, Vector3()) {}
    // Ends back to level -1 at the origin, alpha 1; the valid flags stay.
    void clear();
};
