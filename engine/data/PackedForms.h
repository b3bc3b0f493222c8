// Stream forms of directions, vectors and positions.
#pragma once

#include "engine/core/Position.h"
#include "engine/core/Vector.h"

class PackedData;

// An unsigned 3-bit integer. A stored value above 7 (possible only in the byte
// encoding) fails the read and gives direction 0.
void writePackedDirection(PackedData& stream, Direction d, bool tracked = false);
Direction readPackedDirection(PackedData& stream);

// The components as floats.
void writePackedVector2(PackedData& stream, const Vector2& v, bool tracked = false);
Vector2 readPackedVector2(PackedData& stream);
void writePackedVector3(PackedData& stream, const Vector3& v, bool tracked = false);
Vector3 readPackedVector3(PackedData& stream);

// The level as a signed 32-bit integer, then x and y as floats; a read position is valid.
void writePackedPosition(PackedData& stream, const Position& p, bool tracked = false);
Position readPackedPosition(PackedData& stream);
