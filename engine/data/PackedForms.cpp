/*
 * Writes and reads directions, 2D and 3D vectors and positions as runs of plain stream values. The
 * calls pass nothing but values and widths, so each reader must ask for the same kinds in the same
 * order as its writer. Positions are built on the 2D vector pair.
 */
#include "engine/data/PackedForms.h"

#include "engine/data/PackedData.h"

void writePackedDirection(PackedData& stream, Direction d, bool tracked)
{
    stream.writeUInt(static_cast<uint32_t>(d), 3, tracked);
}

Direction readPackedDirection(PackedData& stream)
{
    uint32_t d = stream.readUInt(3);
    if (d > 7) {
        // The caller still gets a usable direction, so only the stream's bad state tells it that
        // the read failed.
        stream.markBad("direction out of range");
        return 0;
    }
    return static_cast<Direction>(d);
}

void writePackedVector2(PackedData& stream, const Vector2& v, bool tracked)
{
    stream.writeFloat(v.x, tracked);
    stream.writeFloat(v.y, tracked);
}

Vector2 readPackedVector2(PackedData& stream)
{
    Vector2 v;
    v.x = stream.readFloat();
    v.y = stream.readFloat();
    return v;
}

void writePackedVector3(PackedData& stream, const Vector3& v, bool tracked)
{
    stream.writeFloat(v.x, tracked);
    stream.writeFloat(v.y, tracked);
    stream.writeFloat(v.z, tracked);
}

Vector3 readPackedVector3(PackedData& stream)
{
    Vector3 v;
    v.x = stream.readFloat();
    v.y = stream.readFloat();
    v.z = stream.readFloat();
    return v;
}

void writePackedPosition(PackedData& stream, const Position& p, bool tracked)
{
    stream.writeInt(p.level, 32, tracked);
    writePackedVector2(stream, p.toVector2(), tracked);
}

Position readPackedPosition(PackedData& stream)
{
    // Read in a statement of its own, because C++ does not fix the order in which constructor
    // arguments are evaluated.
    int32_t level = stream.readInt(32);
    return Position(level, readPackedVector2(stream));
}
