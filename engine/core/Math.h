// Angles, compass directions, the placement grid, rotations and small geometry.
// Angles are degrees throughout; everything is single precision.
#pragma once

#include "engine/core/String.h"
#include "engine/core/Vector.h"

class TokenParser;

// Directions run clockwise from +y:
//   0 (0, 1)  1 (1, 1)  2 (1, 0)  3 (1, -1)  4 (0, -1)  5 (-1, -1)  6 (-1, 0)  7 (-1, 1)

// The placement grid that positions snap to. Start-up sets it from the game
// definitions; until then every size is 0 and snapping leaves values alone.
struct PlacementGrid {
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    float halfCellWidth = 0.0f;
    float halfCellHeight = 0.0f;
    float offset = 0.0f; // the same for both axes
};

// Nine floats, row-major; the rows are the rotated x, y and z axes.
// The default constructor leaves the elements unset.
struct Matrix3x3 {
    float m[3][3];

    Matrix3x3() = default;

    float trace() const { return m[0][0] + m[1][1] + m[2][2]; }
    Matrix3x3 operator*(const Matrix3x3& b) const;
    // M v: component i is row i . v
    Vector3 transform(const Vector3& v) const;
    // transpose(M) v: component i is column i . v
    Vector3 transformTransposed(const Vector3& v) const;
    void transpose();
    void orthonormalize();
    // Copies the rows into the vectors given; null ones are skipped.
    void getVectors(Vector3* row0, Vector3* row1, Vector3* row2) const;
    void setFromAngles(float yaw, float pitch, float roll);
    void setFromDirection(Direction d);
};

// Sixteen floats, row-major. The default constructor leaves the elements unset.
struct Matrix4x4 {
    float m[4][4];

    Matrix4x4() = default;
    // The four vectors are the four rows.
    Matrix4x4(const Vector4& row0, const Vector4& row1, const Vector4& row2, const Vector4& row3);
    // The rotation with (0, 0, 0, 1) as the last row and column.
    Matrix4x4& operator=(const Matrix3x3& rotation);
};

// The points p with normal . p = distance.
struct Plane {
    Vector3 normal;
    float distance = 0.0f;

    // normal = normalised u x v, through point.
    void buildFromVectors(const Vector3& u, const Vector3& v, const Vector3& point);
    void buildFromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3);
};

struct Bounds2 {
    Vector2 minimum;
    Vector2 maximum;

    void initBounds(const Vector2& point)
    {
        minimum = point;
        maximum = point;
    }
    // Touching boxes overlap.
    static bool overlaps(const Bounds2& a, const Bounds2& b);
};

namespace Math {

constexpr float kPi = 3.1415927f;
constexpr float kDegreesToRadians = 2.0f * kPi / 360.0f;
constexpr float kRadiansToDegrees = 180.0f / kPi;

void setPlacementGrid(float cellWidth, float cellHeight, float offset);
const PlacementGrid& getPlacementGrid();

Direction nextDirection(Direction d);
Direction previousDirection(Direction d);
Direction oppositeDirection(Direction d);
// The unit grid step, (1, 1) for 1 (not normalised); (0, 0) outside 0-7.
Vector2 directionToVector2(Direction d);
Vector3 directionToVector3(Direction d);
// One placement-grid cell in the direction; (0, 0) outside 0-7.
Vector2 directionToGridStep(Direction d);
// 90, 45, 0, -45, -90, -135, 180, 135; 0 outside 0-7.
float directionToAngle(Direction d);
// Moves integer grid coordinates one step; values outside 0-7 change nothing.
void stepInDirection(Direction d, int& x, int& y);
Direction angleToDirection(float degrees);
// The same angle in (-180, 180].
float wrapAngle(float degrees);

// (yaw, pitch, 0): yaw in [0, 360); pitch is the negated elevation taken in [0, 360).
// Straight up or down gives yaw 0 and pitch -90 or -270.
Vector3 vectorToAngles(const Vector3& v);
Vector3 anglesToVector(float yaw, float pitch);
// Turns the yaw of angles towards the target's by at most step the shorter way;
// pitch and roll come from the target.
Vector3 turnTowards(const Vector3& angles, const Vector3& target, float step);

// With clamp: value limited to [min, max]. Without: wrapped by max into the range,
// which must start at 0 (0 otherwise); values inside [min, max] are kept as they are.
int forceRange(int min, int max, bool clamp, int value);
float forceRange(float min, float max, bool clamp, float value);
// The nearest integer to base^exponent, saturated to the int range.
int pow(int base, int exponent);

void transpose4x4(Matrix4x4& matrix);
// out = a b; out may be a or b.
void multiply4x4(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b);

// Quaternions are (x, y, z, w).
Matrix3x3 quaternionToMatrix(const Vector4& q);
Vector4 matrixToQuaternion(const Matrix3x3& m);
Vector4 quaternionMultiply(const Vector4& a, const Vector4& b);
Vector4 quaternionSlerp(const Vector4& a, const Vector4& b, float t);

bool rectsOverlap(const Vector2& aMin, const Vector2& aMax, const Vector2& bMin, const Vector2& bMax);
float distanceToSegment(const Vector2& a, const Vector2& b, const Vector2& p);
bool isNearSegment(const Vector2& a, const Vector2& b, const Vector2& p, float distance);

} // namespace Math

// Two floats (x, y) from the current line of the parser; a missing number reads as 0.
Vector2 parseVector2(TokenParser& parser);
Vector2 parseVector2(const String& text);

// Draws from the given random stream.
Direction randomDirection(int stream = 0);
// Components uniform in [-1, 1), then normalised.
Vector2 randomUnitVector2(int stream = 0);
Vector3 randomUnitVector3(int stream = 0);
