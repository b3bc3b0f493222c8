/*
 * Does the arithmetic for vectors, matrices, planes, angles, ranges and quaternions. Angles are
 * passed and returned in degrees and become radians only around the trigonometric calls.
 * Directions are the numbers 0 to 7, which index the step and angle tables, and angleToDirection
 * leads back from an angle to such a number. Snapping and grid steps read one shared placement
 * grid, so setPlacementGrid has to run before their results mean anything. The functions at the
 * end build vectors from parsed text and from numbered random streams.
 */
#include "engine/core/Math.h"

#include "engine/core/RandomSystem.h"
#include "engine/core/TokenParser.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

PlacementGrid gPlacementGrid;

// Unit grid steps of the eight directions.
constexpr int kStepX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// Read together with kStepX: 0 is +y, 2 is +x, and the numbers run clockwise when y points up.
// Diagonal steps such as (1, -1) for 3 are longer than 1.
constexpr int kStepY[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// Same order as the steps and within (-180, 180], the range of wrapAngle. These are the centres of
// the sectors in angleToDirection, so the two must change together.
constexpr float kDirectionAngles[8] = {90.0f, 45.0f, 0.0f, -45.0f, -90.0f, -135.0f, 180.0f, 135.0f};

bool isDirection(Direction d) { return d >= 0 && d < 8; }

float degrees(float radians) { return radians * Math::kRadiansToDegrees; }
float radians(float degrees) { return degrees * Math::kDegreesToRadians; }

// Into [0, 360).
float wrapDegrees(float a)
{
    a = std::fmod(a, 360.0f);
    if (a < 0.0f)
        a += 360.0f;
    if (a >= 360.0f) // a tiny negative value rounds up to 360
        a -= 360.0f;
    return a;
}

} // namespace

// ---- vectors ----

float Vector2::normalize()
{
    const float len = length();
    // A zero vector stays zero instead of being divided by 0. The result is the length before
    // scaling, which distanceToSegment relies on.
    if (len > 0.0f) {
        x /= len;
        y /= len;
    }
    return len;
}

float Vector2::getAngle() const
{
    if (x == 0.0f && y == 0.0f)
        return 0.0f;
    float a = degrees(std::atan2(y, x));
    // atan2 gives -180 when x is negative and y is a negative zero; this folds it onto 180, so one
    // heading has one value.
    if (a <= -180.0f)
        a += 360.0f;
    return a;
}

void Vector2::setFromAngle(float a)
{
    x = std::cos(radians(a));
    y = std::sin(radians(a));
}

// Goes through the angle, so the result has length 1 whatever the length was: (3, 0) turned by 90
// becomes about (0, 1).
void Vector2::rotate(float delta) { setFromAngle(getAngle() + delta); }

void Vector2::snapToGrid()
{
    const PlacementGrid& g = gPlacementGrid;
    // A cell size of zero would divide by zero below, so the vector is left as it is.
    if (g.cellWidth == 0.0f || g.cellHeight == 0.0f)
        return;
    // Rounds to the nearest multiple of the cell counted from the offset. With a width of 16 and
    // an offset of 8, x = 30 gives 8 + floor(1.375 + 0.5) * 16 = 24.
    x = g.offset + std::floor((x - g.offset) / g.cellWidth + 0.5f) * g.cellWidth;
    y = g.offset + std::floor((y - g.offset) / g.cellHeight + 0.5f) * g.cellHeight;
}

Direction Vector2::getDirection() const { return Math::angleToDirection(getAngle()); }

float Vector3::normalize()
{
    const float len = length();
    if (len > 0.0f) {
        x /= len;
        y /= len;
        z /= len;
    }
    return len;
}

// ---- matrices ----

Matrix3x3 Matrix3x3::operator*(const Matrix3x3& b) const
{
    Matrix3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
    return r;
}

Vector3 Matrix3x3::transform(const Vector3& v) const
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// Multiplies by the transpose, which for a pure rotation is the inverse, so it undoes transform.
Vector3 Matrix3x3::transformTransposed(const Vector3& v) const
{
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

void Matrix3x3::transpose()
{
    // Starting j above i swaps each pair once; a full loop would swap everything back.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            const float t = m[i][j];
            m[i][j] = m[j][i];
            m[j][i] = t;
        }
}

// Row 0 keeps its direction, row 1 only helps to fix the plane, and row 2 is computed anew from
// the two. Rows 0 and 1 must not be parallel or zero, because their cross product then gives no
// axis.
void Matrix3x3::orthonormalize()
{
    Vector3 r0(m[0][0], m[0][1], m[0][2]);
    Vector3 r1(m[1][0], m[1][1], m[1][2]);
    r0.normalize();
    r1.normalize();
    Vector3 r2 = Vector3::cross(r0, r1);
    r2.normalize();
    r1 = Vector3::cross(r2, r0);
    r1.normalize();
    const Vector3 rows[3] = {r0, r1, r2};
    for (int i = 0; i < 3; ++i) {
        m[i][0] = rows[i].x;
        m[i][1] = rows[i].y;
        m[i][2] = rows[i].z;
    }
}

// A null pointer skips that row.
void Matrix3x3::getVectors(Vector3* row0, Vector3* row1, Vector3* row2) const
{
    Vector3* rows[3] = {row0, row1, row2};
    for (int i = 0; i < 3; ++i)
        if (rows[i])
            *rows[i] = Vector3(m[i][0], m[i][1], m[i][2]);
}

// Row 0 is the same vector as anglesToVector(yaw, pitch), and a positive pitch tips it towards -z.
// Three zero angles give the identity.
void Matrix3x3::setFromAngles(float yaw, float pitch, float roll)
{
    const float sy = std::sin(radians(yaw)), cy = std::cos(radians(yaw));
    const float sp = std::sin(radians(pitch)), cp = std::cos(radians(pitch));
    const float sr = std::sin(radians(roll)), cr = std::cos(radians(roll));
    m[0][0] = cy * cp;
    m[0][1] = sy * cp;
    m[0][2] = -sp;
    m[1][0] = cy * sp * sr - sy * cr;
    m[1][1] = sy * sp * sr + cy * cr;
    m[1][2] = cp * sr;
    m[2][0] = cy * sp * cr + sy * sr;
    m[2][1] = sy * sp * cr - cy * sr;
    m[2][2] = cp * cr;
}

// A number outside 0 to 7 becomes the zero vector, for which vectorToAngles returns a pitch of
// -270, so row 0 then points along -z.
void Matrix3x3::setFromDirection(Direction d)
{
    const Vector3 angles = Math::vectorToAngles(Math::directionToVector3(d));
    setFromAngles(angles.x, angles.y, 0.0f);
}

Matrix4x4::Matrix4x4(const Vector4& row0, const Vector4& row1, const Vector4& row2, const Vector4& row3)
{
    const Vector4* rows[4] = {&row0, &row1, &row2, &row3};
    for (int i = 0; i < 4; ++i) {
        m[i][0] = rows[i]->x;
        m[i][1] = rows[i]->y;
        m[i][2] = rows[i]->z;
        m[i][3] = rows[i]->w;
    }
}

// Sets all sixteen elements, so a translation held before is lost.
Matrix4x4& Matrix4x4::operator=(const Matrix3x3& rotation)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i][j] = rotation.m[i][j];
        m[i][3] = 0.0f;
        m[3][i] = 0.0f;
    }
    m[3][3] = 1.0f;
    return *this;
}

// ---- geometry ----

void Plane::buildFromVectors(const Vector3& u, const Vector3& v, const Vector3& point)
{
    // Points p on the plane satisfy normal.dot(p) == distance. Swapping u and v turns the normal
    // round and changes the sign of the distance.
    normal = Vector3::cross(u, v);
    normal.normalize();
    distance = normal.dot(point);
}

void Plane::buildFromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3)
{
    // The middle point is the shared corner: (1, 0, 0), (0, 0, 0), (0, 1, 0) gives the normal (0,
    // 0, 1).
    buildFromVectors(p1 - p2, p3 - p2, p2);
}

bool Bounds2::overlaps(const Bounds2& a, const Bounds2& b)
{
    return Math::rectsOverlap(a.minimum, a.maximum, b.minimum, b.maximum);
}

namespace Math {

// The half sizes are derived here, so a change of cell size has to come through this function to
// keep them in step.
void setPlacementGrid(float cellWidth, float cellHeight, float offset)
{
    gPlacementGrid.cellWidth = cellWidth;
    gPlacementGrid.cellHeight = cellHeight;
    gPlacementGrid.halfCellWidth = cellWidth / 2.0f;
    gPlacementGrid.halfCellHeight = cellHeight / 2.0f;
    gPlacementGrid.offset = offset;
}

const PlacementGrid& getPlacementGrid() { return gPlacementGrid; }

// ---- directions ----

Direction nextDirection(Direction d) { return d == 7 ? 0 : d + 1; }
Direction previousDirection(Direction d) { return d == 0 ? 7 : d - 1; }
// Four steps are half a turn: 1 becomes 5 and 6 becomes 2. Like the two functions above, it
// expects 0 to 7 and does not check.
Direction oppositeDirection(Direction d) { return (d + 4) % 8; }

Vector2 directionToVector2(Direction d)
{
    if (!isDirection(d))
        return {};
    return {static_cast<float>(kStepX[d]), static_cast<float>(kStepY[d])};
}

Vector3 directionToVector3(Direction d)
{
    const Vector2 v = directionToVector2(d);
    return {v.x, v.y, 0.0f};
}

// With cells of 32 by 16, direction 3 gives (32, -16).
Vector2 directionToGridStep(Direction d)
{
    const Vector2 v = directionToVector2(d);
    return {v.x * gPlacementGrid.cellWidth, v.y * gPlacementGrid.cellHeight};
}

float directionToAngle(Direction d) { return isDirection(d) ? kDirectionAngles[d] : 0.0f; }

void stepInDirection(Direction d, int& x, int& y)
{
    if (!isDirection(d))
        return;
    x += kStepX[d];
    y += kStepY[d];
}

// The result lies in (-180, 180]: 270 gives -90 and -180 gives 180. fmod leaves less than one full
// turn, so a single correction is enough.
float wrapAngle(float angle)
{
    float a = std::fmod(angle, 360.0f);
    if (a > 180.0f)
        a -= 360.0f;
    if (a <= -180.0f)
        a += 360.0f;
    return a;
}

Direction angleToDirection(float angle)
{
    const float a = wrapAngle(angle);

    if (a >= -22.5f && a < 22.5f)
        return 2;
    if (a >= 22.5f && a < 67.5f)
        return 1;
    if (a >= 67.5f && a < 112.5f)
        return 0;
    if (a >= 112.5f && a < 157.5f)
        return 7;
    if (a >= -67.5f && a < -22.5f)
        return 3;
    if (a >= -112.5f && a < -67.5f)
        return 4;
    if (a >= -157.5f && a < -112.5f)
        return 5;
    // What remains is the sector across the seam, from 157.5 up to 180 and below -157.5, which a
    // single range test could not cover.
    return 6;
}

// ---- angles ----

Vector3 vectorToAngles(const Vector3& v)
{
    // A vertical vector has no heading, so yaw is set to 0. The zero vector also lands here and
    // gets -270.
    if (v.x == 0.0f && v.y == 0.0f)
        return {0.0f, v.z > 0.0f ? -90.0f : -270.0f, 0.0f};
    float yaw = degrees(std::atan2(v.y, v.x));
    if (yaw < 0.0f)
        yaw += 360.0f;
    float elevation = degrees(std::atan2(v.z, std::sqrt(v.x * v.x + v.y * v.y)));
    if (elevation < 0.0f)
        elevation += 360.0f;
    // Pitch is the negated elevation, which the -sin in anglesToVector undoes. (1, 0, 1) gives
    // -45, and (1, 0, -1) has elevation 315 and gives -315.
    return {yaw, -elevation, 0.0f};
}

Vector3 anglesToVector(float yaw, float pitch)
{
    const float cp = std::cos(radians(pitch));
    return {std::cos(radians(yaw)) * cp, std::sin(radians(yaw)) * cp, -std::sin(radians(pitch))};
}

Vector3 turnTowards(const Vector3& angles, const Vector3& target, float step)
{
    float yaw = wrapDegrees(angles.x);
    float goal = wrapDegrees(target.x);
    // Shifts the goal by a full turn so that the short way is taken. From 350 towards 10 the goal
    // becomes 370, the difference 20, and a step of 5 leads to 355.
    if (goal - yaw > 180.0f)
        goal -= 360.0f;
    else if (yaw - goal > 180.0f)
        goal += 360.0f;
    const float diff = goal - yaw;
    if (std::fabs(diff) <= step)
        yaw = goal;
    else
        yaw += diff > 0.0f ? step : -step;
    // Only yaw is turned gradually; the other two angles take the target's values at once.
    return {wrapDegrees(yaw), target.y, target.z};
}

// ---- ranges ----

// Both forms: clamp, or wrap by max into a range that must start at 0 (for the
// integer form "not positive" is "below 1").
template <class T, class Wrap>
T forceRangeWith(T min, T max, bool clamp, T value, Wrap wrap)
{
    if (clamp) {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }
    // Wrapping is defined only for a range from 0 to a positive max; anything else gives 0.
    if (min != T(0) || !(max > T(0)))
        return T(0);
    // Both ends belong to the range, so with a max of 360 the value 360 stays, while 361 becomes 1
    // and 720 becomes 0.
    if (value >= min && value <= max)
        return value;
    return wrap(value, max);
}

int forceRange(int min, int max, bool clamp, int value)
{
    return forceRangeWith(min, max, clamp, value, [](int v, int n) {
        // Floor division in 64 bits: v - n * floor(v / n) cannot overflow.
        int64_t q = int64_t{v} / n;
        // Integer division rounds towards zero, so a negative value with a remainder needs one
        // less. For v = -1 and n = 8, q goes from 0 to -1 and the result is 7.
        if (v % n != 0 && v < 0)
            --q;
        return static_cast<int>(int64_t{v} - int64_t{n} * q);
    });
}

float forceRange(float min, float max, bool clamp, float value)
{
    // The floor stays a float so that huge values cannot overflow an integer.
    return forceRangeWith(min, max, clamp, value, [](float v, float n) { return v - n * std::floor(v / n); });
}

int pow(int base, int exponent)
{
    // Rounds to the nearest integer, so a power that comes out slightly below a whole number is
    // not cut down by the cast.
    const double r = std::floor(std::pow(static_cast<double>(base), static_cast<double>(exponent)) + 0.5);
    if (std::isnan(r))
        return 0;
    // Converting a double outside the int range is undefined, so it is limited first; 10 to the
    // power 10 gives INT_MAX.
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

// ---- 4 x 4 ----

void transpose4x4(Matrix4x4& matrix)
{
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const float t = matrix.m[i][j];
            matrix.m[i][j] = matrix.m[j][i];
            matrix.m[j][i] = t;
        }
}

void multiply4x4(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b)
{
    // Built in a local so that out may be the same matrix as a or b.
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    out = r;
}

// ---- quaternions ----

Matrix3x3 quaternionToMatrix(const Vector4& q)
{
    // Expects a unit quaternion. The result suits Matrix3x3::transform: a quarter turn about z
    // takes +x to +y.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix3x3 r;
    r.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    r.m[0][1] = 2.0f * (x * y - z * w);
    r.m[0][2] = 2.0f * (x * z + y * w);
    r.m[1][0] = 2.0f * (x * y + z * w);
    r.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    r.m[1][2] = 2.0f * (y * z - x * w);
    r.m[2][0] = 2.0f * (x * z - y * w);
    r.m[2][1] = 2.0f * (y * z + x * w);
    r.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return r;
}

Vector4 matrixToQuaternion(const Matrix3x3& m)
{
    const float trace = m.trace();
    // A positive trace makes w greater than one half, so the division by s is well conditioned.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        const float w = s * 0.5f;
        s = 0.5f / s;
        return {(m.m[2][1] - m.m[1][2]) * s, (m.m[0][2] - m.m[2][0]) * s, (m.m[1][0] - m.m[0][1]) * s, w};
    }
    constexpr int kNext[3] = {1, 2, 0};
    // Otherwise the largest diagonal element picks the component to compute first, which keeps the
    // divisor away from zero. A half turn about z has the diagonal -1, -1, 1, so i is 2, s is 2
    // and z comes out as 1.
    int i = 0;
    if (m.m[1][1] > m.m[0][0])
        i = 1;
    if (m.m[2][2] > m.m[i][i])
        i = 2;
    const int j = kNext[i];
    const int k = kNext[j];
    float s = std::sqrt(m.m[i][i] - m.m[j][j] - m.m[k][k] + 1.0f);
    float q[3];
    q[i] = s * 0.5f;
    if (s != 0.0f)
        s = 0.5f / s;
    q[j] = (m.m[j][i] + m.m[i][j]) * s;
    q[k] = (m.m[k][i] + m.m[i][k]) * s;
    const float w = (m.m[k][j] - m.m[j][k]) * s;
    return {q[0], q[1], q[2], w};
}

// The order matters: used with transform, the product applies b first and then a.
Vector4 quaternionMultiply(const Vector4& a, const Vector4& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector4 quaternionSlerp(const Vector4& a, const Vector4& b, float t)
{
    Vector4 to = b;
    float cosAngle = a.dot(b);
    // A quaternion and its negative are the same rotation, so flipping b makes the blend take the
    // shorter arc.
    if (cosAngle < 0.0f) {
        cosAngle = -cosAngle;
        to = Vector4(-b.x, -b.y, -b.z, -b.w);
    }
    float wa = 1.0f - t;
    float wb = t;
    // For nearly equal rotations the sine approaches zero, so the plain linear weights are kept
    // instead of dividing by it.
    if (1.0f - cosAngle > 0.001f) {
        const float angle = std::acos(cosAngle);
        const float sinAngle = std::sin(angle);
        wa = std::sin((1.0f - t) * angle) / sinAngle;
        wb = std::sin(t * angle) / sinAngle;
    }
    return {wa * a.x + wb * to.x, wa * a.y + wb * to.y, wa * a.z + wb * to.z, wa * a.w + wb * to.w};
}

// ---- tests ----

bool rectsOverlap(const Vector2& aMin, const Vector2& aMax, const Vector2& bMin, const Vector2& bMax)
{
    // Rectangles that merely touch along an edge or at a corner count as overlapping.
    return !(aMin.x > bMax.x || bMin.x > aMax.x || aMin.y > bMax.y || bMin.y > aMax.y);
}

float distanceToSegment(const Vector2& a, const Vector2& b, const Vector2& p)
{
    Vector2 d = b - a;
    const float segmentLength = d.normalize();
    // With d of length 1, t is the distance along the segment from a. For a = (0, 0), b = (10, 0),
    // the point (4, 3) has t = 4 and distance 3, while (13, 4) lies past b and gets 5. If a equals
    // b, d and t are zero and the last line gives the distance to a.
    const float t = d.dot(p - a);
    if (t < 0.0f)
        return (p - a).length();
    if (t > segmentLength)
        return (p - b).length();
    return (p - (a + d * t)).length();
}

bool isNearSegment(const Vector2& a, const Vector2& b, const Vector2& p, float distance)
{
    return distanceToSegment(a, b, p) < distance;
}

} // namespace Math

Vector2 parseVector2(TokenParser& parser)
{
    const float x = parser.getFloat(false);
    const float y = parser.getFloat(false);
    return {x, y};
}

Vector2 parseVector2(const String& text)
{
    TokenParser parser;
    parser.setText(text.data(), text.length(), false);
    return parseVector2(parser);
}

Direction randomDirection(int stream) { return RandomSystem::randomInt(8, stream); }

Vector2 randomUnitVector2(int stream)
{
    // Drawn in separate statements because the order of evaluation of constructor arguments is not
    // fixed, and the stream's numbers must go to x first.
    const float x = RandomSystem::randomRange(-1.0f, 1.0f, stream);
    const float y = RandomSystem::randomRange(-1.0f, 1.0f, stream);
    Vector2 v(x, y);
    v.normalize();
    return v;
}

Vector3 randomUnitVector3(int stream)
{
    const float x = RandomSystem::randomRange(-1.0f, 1.0f, stream);
    const float y = RandomSystem::randomRange(-1.0f, 1.0f, stream);
    const float z = RandomSystem::randomRange(-1.0f, 1.0f, stream);
    Vector3 v(x, y, z);
    // Should all three draws be zero, the vector stays zero and does not have length 1.
    v.normalize();
    return v;
}
