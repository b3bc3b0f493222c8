/*
 * Checks the engine's maths: compass directions, vectors, range handling, matrices, quaternions,
 * plane and segment geometry, and random directions. Many tests run a table of inputs and expected
 * results, while others compare two ways to the same result, such as a quaternion product and a
 * matrix product. Results that come out exact are compared with EXPECT_EQ, those with rounding
 * through expectNear() or a tolerance. The placement grid and the random streams are shared state,
 * so the tests that change them use fixtures that reset or recreate it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/TokenParser.h"

namespace {

// An absolute tolerance, meant for values of about unit size such as directions and rotation
// matrices.
constexpr float kTol = 1e-5f;

void expectNear(const Vector2& a, const Vector2& b, float tol = kTol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

void expectNear(const Vector3& a, const Vector3& b, float tol = kTol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expectNear(const Matrix3x3& a, const Matrix3x3& b, float tol = kTol)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "element " << i << "," << j;
}

// Equal as rotations: q and -q are the same rotation.
void expectSameRotation(const Vector4& a, const Vector4& b, float tol = 1e-5f)
{
    // A negative dot product means the two hold opposite signs of the same rotation, so b is
    // flipped before the parts are compared.
    const float sign = a.dot(b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, tol);
    EXPECT_NEAR(a.y, sign * b.y, tol);
    EXPECT_NEAR(a.z, sign * b.z, tol);
    EXPECT_NEAR(a.w, sign * b.w, tol);
}

// Gives x, y, z, w: the unit axis times the sine of half the angle, then the cosine of that half.
// 90 degrees about z uses 45 and gives (0, 0, 0.7071, 0.7071). The axis is taken by value so that
// it can be normalised here. It must not be zero, because normalize() leaves a zero vector as it
// is.
Vector4 axisAngle(Vector3 axis, float degrees)
{
    axis.normalize();
    const float h = degrees * Math::kDegreesToRadians / 2.0f;
    return {axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h)};
}

Matrix3x3 identity()
{
    Matrix3x3 m;
    m.setFromAngles(0.0f, 0.0f, 0.0f);
    return m;
}

// Puts the placement grid back to its start-up state after each test.
class PlacementGridTest : public ::testing::Test {
protected:
    void TearDown() override { Math::setPlacementGrid(0.0f, 0.0f, 0.0f); }
};

class RandomMathTest : public ::testing::Test {
protected:
    void SetUp() override { RandomSystem::create(); }
    void TearDown() override { RandomSystem::destroy(); }
};

} // namespace

TEST(Directions, AngleToDirectionBoundaries)
{
    // Direction 2 is angle 0, and the numbers fall as the angle rises in steps of 45 degrees. An
    // angle halfway between two directions belongs to the one at the larger angle: 22.5 gives 1
    // (at 45) and -22.5 gives 2 (at 0). Full turns drop out, so 765 is 45 and gives 1.
    const struct {
        float angle;
        Direction expected;
    } cases[] = {
        {22.5f, 1},  {-22.5f, 2},  {180.0f, 6}, {-180.0f, 6}, {225.0f, 5},  {200.0f, 6},
        {0.0f, 2},   {67.5f, 0},   {112.5f, 7}, {157.5f, 6},  {-157.5f, 5}, {-157.6f, 6},
        {-67.5f, 3}, {-112.5f, 4}, {765.0f, 1}, {-405.0f, 3}, {359.0f, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Math::angleToDirection(c.angle), c.expected) << "angle " << c.angle;
}

TEST(Directions, AnglesWrapIntoOneTurn)
{
    // The result lies above -180 and up to 180 inclusive, so -180 becomes 180 and 181 becomes
    // -179.
    const float cases[][2] = {{0.0f, 0.0f},     {180.0f, 180.0f},  {-180.0f, 180.0f}, {181.0f, -179.0f},
                              {540.0f, 180.0f}, {-190.0f, 170.0f}, {720.5f, 0.5f},    {-359.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Math::wrapAngle(c[0]), c[1]) << c[0];
}

TEST(Directions, EachDirectionRoundTrips)
{
    for (Direction d = 0; d < 8; ++d) {
        EXPECT_EQ(Math::angleToDirection(Math::directionToAngle(d)), d);
        EXPECT_EQ(Math::directionToVector2(d).getDirection(), d);
        EXPECT_EQ(Math::oppositeDirection(Math::oppositeDirection(d)), d);
        EXPECT_EQ(Math::previousDirection(Math::nextDirection(d)), d);
        // Starting away from the origin shows that the step is added to x and y and does not
        // overwrite them.
        int x = 10, y = 20;
        Math::stepInDirection(d, x, y);
        EXPECT_EQ(Vector2(static_cast<float>(x - 10), static_cast<float>(y - 20)), Math::directionToVector2(d));
        EXPECT_EQ(Math::directionToVector3(d).z, 0.0f);
    }
    // The compass is a ring of eight: 7 is followed by 0, and opposites lie four apart.
    EXPECT_EQ(Math::nextDirection(7), 0);
    EXPECT_EQ(Math::previousDirection(0), 7);
    EXPECT_EQ(Math::oppositeDirection(6), 2);
    EXPECT_EQ(Math::directionToVector2(1), Vector2(1.0f, 1.0f)); // not normalised
}

TEST(Directions, ValuesOutsideTheCompassGiveNothing)
{
    // -1 and 8 are the first values outside on either side, and INT_MAX would show an overflow or
    // a lookup past the end of a table.
    for (Direction d : {8, 9, -1, INT_MAX}) {
        EXPECT_EQ(Math::directionToVector2(d), Vector2()) << d;
        EXPECT_EQ(Math::directionToVector3(d), Vector3()) << d;
        EXPECT_EQ(Math::directionToGridStep(d), Vector2()) << d;
        EXPECT_EQ(Math::directionToAngle(d), 0.0f) << d;
        int x = 3, y = 4;
        Math::stepInDirection(d, x, y);
        EXPECT_EQ(x, 3);
        EXPECT_EQ(y, 4);
    }
}

TEST_F(PlacementGridTest, GridStepsAndSnapping)
{
    Vector2 v(13.0f, -3.0f);
    v.snapToGrid(); // no grid yet
    EXPECT_EQ(v, Vector2(13.0f, -3.0f));
    // Without a grid the cell size is zero, so even a valid direction gives no step.
    EXPECT_EQ(Math::directionToGridStep(1), Vector2());

    Math::setPlacementGrid(16.0f, 8.0f, 4.0f);
    const PlacementGrid& g = Math::getPlacementGrid();
    EXPECT_EQ(g.halfCellWidth, 8.0f);
    EXPECT_EQ(g.halfCellHeight, 4.0f);
    // A grid step is the direction's unit step times the cell size: direction 3 is (1, -1), which
    // gives (16, -8).
    EXPECT_EQ(Math::directionToGridStep(3), Vector2(16.0f, -8.0f));
    EXPECT_EQ(Math::directionToGridStep(6), Vector2(-16.0f, 0.0f));

    // The snap points pass through (4, 4), 16 apart in x and 8 apart in y. In x, 11.9 stays with
    // 4, while 12 is halfway to 20 and moves up. -5 is 7 away from -12 but 9 away from 4, so it
    // goes to -12.
    const struct {
        Vector2 in, out;
    } cases[] = {
        {{4.0f, 4.0f}, {4.0f, 4.0f}},
        {{11.9f, 7.9f}, {4.0f, 4.0f}},
        {{12.0f, 8.0f}, {20.0f, 12.0f}}, // half way rounds up
        {{-5.0f, -1.0f}, {-12.0f, -4.0f}},
    };
    for (const auto& c : cases) {
        Vector2 s = c.in;
        s.snapToGrid();
        EXPECT_EQ(s, c.out) << c.in.x << "," << c.in.y;
    }
}

TEST(Vectors, GetAngle)
{
    // The negative zero matters: atan2 gives -180 for a y of -0 with a negative x, but the result
    // must be 180, as for a plain zero. A zero vector has the angle 0.
    const struct {
        Vector2 v;
        float angle;
    } cases[] = {
        {{0.0f, -1.0f}, -90.0f}, {{-1.0f, 0.0f}, 180.0f}, {{-1.0f, -0.0f}, 180.0f},
        {{0.0f, 0.0f}, 0.0f},    {{1.0f, 1.0f}, 45.0f},   {{-2.0f, -2.0f}, -135.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.v.getAngle(), c.angle) << c.v.x << "," << c.v.y;
}

TEST(Vectors, NormalizeLengthAndRotate)
{
    // normalize() returns the length from before the change. A zero vector must come back
    // unchanged and not be divided by its length.
    Vector2 zero2;
    EXPECT_EQ(zero2.normalize(), 0.0f);
    EXPECT_EQ(zero2, Vector2());
    Vector3 zero3;
    EXPECT_EQ(zero3.normalize(), 0.0f);
    EXPECT_EQ(zero3, Vector3());

    Vector2 v(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.normalize(), 5.0f);
    expectNear(v, Vector2(0.6f, 0.8f));
    Vector3 w(0.0f, 3.0f, 4.0f);
    EXPECT_FLOAT_EQ(w.normalize(), 5.0f);
    EXPECT_FLOAT_EQ(w.length(), 1.0f);

    Vector2 r(2.0f, 0.0f);
    r.rotate(90.0f);
    expectNear(r, Vector2(0.0f, 1.0f)); // unit length whatever the input
    r.setFromAngle(-135.0f);
    EXPECT_EQ(r.getDirection(), 5);
    EXPECT_EQ(Vector2(6.0f, 3.0f) / 3.0f, Vector2(2.0f, 1.0f));

    EXPECT_EQ(Vector3::cross({1, 0, 0}, {0, 1, 0}), Vector3(0, 0, 1));
    EXPECT_EQ(Vector3::lerp({0, 0, 0}, {4, 8, -2}, 0.25f), Vector3(1, 2, -0.5f));
    // Extending a three-part vector sets w to 1, so a translation in a 4x4 matrix applies to it.
    EXPECT_EQ(Vector4(Vector3(1, 2, 3)), Vector4(1, 2, 3, 1));
}

TEST(Vectors, VectorToAngles)
{
    // Yaw runs upwards from 0, so (0, -1, 0) gives 270. Pitch is never positive here: 45 degrees
    // up is -45, and 45 degrees down is -315, which is 45 less a full turn. A zero vector gives
    // the same result as one pointing straight down.
    const struct {
        Vector3 v;
        float yaw, pitch;
    } cases[] = {
        {{0, 0, 1}, 0.0f, -90.0f},  {{1, 0, 1}, 0.0f, -45.0f},  {{0, 0, -1}, 0.0f, -270.0f},
        {{0, 0, 0}, 0.0f, -270.0f}, {{0, -1, 0}, 270.0f, 0.0f}, {{1, 0, -1}, 0.0f, -315.0f},
        {{-1, 1, 0}, 135.0f, 0.0f},
    };
    for (const auto& c : cases) {
        const Vector3 a = Math::vectorToAngles(c.v);
        EXPECT_NEAR(a.x, c.yaw, 1e-4f) << c.v.x << "," << c.v.y << "," << c.v.z;
        EXPECT_NEAR(a.y, c.pitch, 1e-4f) << c.v.x << "," << c.v.y << "," << c.v.z;
        EXPECT_EQ(a.z, 0.0f);
    }
    // The angles point back along the vector, and the matrix's first row is that forward vector.
    for (Vector3 v : {Vector3(1, 2, 3), Vector3(-4, 1, -2), Vector3(0.5f, -3, 0)}) {
        const Vector3 a = Math::vectorToAngles(v);
        // Done after the angles are taken, which do not depend on length, because anglesToVector()
        // returns a unit vector.
        v.normalize();
        expectNear(Math::anglesToVector(a.x, a.y), v);
        Matrix3x3 m;
        m.setFromAngles(a.x, a.y, 0.0f);
        Vector3 forward;
        // Outputs passed as null are skipped, so a caller can ask for one axis only.
        m.getVectors(&forward, nullptr, nullptr);
        expectNear(forward, v);
    }
}

TEST(Vectors, TurnTowardsTakesTheShorterWay)
{
    // Only x moves by the step; y and z take the target's values at once. From 350 to 10 the short
    // way is 20 upwards, so a step of 5 gives 355. From 358 to 3 only 5 degrees remain, so a step
    // of 10 stops at 3. From 720 to 180 both ways are equally long and the angle goes up, to 30.
    const struct {
        float from, to, step, expected;
    } cases[] = {
        {350.0f, 10.0f, 5.0f, 355.0f}, {10.0f, 350.0f, 5.0f, 5.0f},    {358.0f, 3.0f, 10.0f, 3.0f},
        {0.0f, 90.0f, 10.0f, 10.0f},   {-10.0f, 20.0f, 100.0f, 20.0f}, {720.0f, 180.0f, 30.0f, 30.0f},
        {5.0f, 355.0f, 7.0f, 358.0f},
    };
    for (const auto& c : cases) {
        const Vector3 r = Math::turnTowards({c.from, 1.0f, 2.0f}, {c.to, 30.0f, 40.0f}, c.step);
        EXPECT_NEAR(r.x, c.expected, 1e-4f) << c.from << " -> " << c.to;
        EXPECT_EQ(r.y, 30.0f);
        EXPECT_EQ(r.z, 40.0f);
    }
}

TEST(Vectors, ParseVector2)
{
    // Numbers that are not there read as 0.
    EXPECT_EQ(parseVector2(String("1.5 -2")), Vector2(1.5f, -2.0f));
    EXPECT_EQ(parseVector2(String("7")), Vector2(7.0f, 0.0f));
    EXPECT_EQ(parseVector2(String("")), Vector2());

    // Reads from the parser's current line only.
    const String text = "3 4 5\n6 7";
    TokenParser parser;
    parser.setText(text.data(), text.length(), false);
    // The first call takes 3 and 4. The second takes 5 and fills y with 0 instead of going on to
    // the 6, and the third finds the line used up and gives a zero vector.
    EXPECT_EQ(parseVector2(parser), Vector2(3.0f, 4.0f));
    EXPECT_EQ(parseVector2(parser), Vector2(5.0f, 0.0f));
    EXPECT_EQ(parseVector2(parser), Vector2());
}

TEST(Ranges, ForceRange)
{
    // Without clamping, values wrap by the maximum: 370 - 360 = 10, and -25 leaves -5, which plus
    // 10 is 5. The maximum itself is kept, but 720 becomes 0. A maximum of zero or below gives 0,
    // so nothing is divided by zero. INT_MIN leaves -128 after whole turns of 360, hence 232. When
    // clamping with the limits reversed, the minimum wins.
    const struct {
        int min, max;
        bool clamp;
        int value, expected;
    } ints[] = {
        {0, 360, false, 370, 10},      {0, 360, false, -10, 350},     {0, 360, false, 360, 360},
        {5, 360, false, 370, 0},       {0, 10, true, 12, 10},         {0, 10, true, -3, 0},
        {0, 3, false, 4, 1},           {0, 10, false, -25, 5},        {0, 0, false, 5, 0},
        {0, -4, false, 5, 0},          {10, 5, true, 7, 10},          {0, 360, false, 720, 0},
        {0, 360, false, INT_MIN, 232}, {0, 360, false, INT_MAX, 127},
    };
    for (const auto& c : ints)
        EXPECT_EQ(Math::forceRange(c.min, c.max, c.clamp, c.value), c.expected)
            << c.min << " " << c.max << " " << c.clamp << " " << c.value;

    // The same rules for floats, where the remainder keeps its fraction: 0.75 in a range up to 0.5
    // gives 0.25.
    const struct {
        float min, max;
        bool clamp;
        float value, expected;
    } floats[] = {
        {0, 360, false, 370, 10}, {0, 360, false, -10, 350},      {0, 360, false, 360, 360}, {5, 360, false, 370, 0},
        {0, 10, true, 12, 10},    {0, 0.5f, false, 0.75f, 0.25f}, {0, 0, false, 3, 0},       {0, 1, true, -0.5f, 0},
    };
    for (const auto& c : floats)
        EXPECT_FLOAT_EQ(Math::forceRange(c.min, c.max, c.clamp, c.value), c.expected)
            << c.min << " " << c.max << " " << c.clamp << " " << c.value;

    // Huge values wrap without an integer overflow.
    const float big = Math::forceRange(0.0f, 360.0f, false, 1e30f);
    // At this size neighbouring floats are far more than 360 apart, so only the range of the
    // result is checked.
    EXPECT_GE(big, 0.0f);
    EXPECT_LE(big, 360.0f);
}

TEST(Ranges, IntegerPower)
{
    // Any base to the power 0 is 1, including 0. Results that do not fit stop at the int limits
    // and keep their sign: 2 to the 40 gives INT_MAX, and -2 to the 41 gives INT_MIN.
    const struct {
        int base, exponent, expected;
    } cases[] = {
        {2, 10, 1024}, {3, 0, 1},        {-2, 3, -8},       {10, 9, 1000000000}, {0, 0, 1},
        {2, -1, 1},    {2, 40, INT_MAX}, {-2, 41, INT_MIN}, {0, -1, INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Math::pow(c.base, c.exponent), c.expected) << c.base << "^" << c.exponent;
}

TEST(Matrices, RotationsAreOrthonormalAndTransposeInverts)
{
    const float angles[][3] = {{0, 0, 0}, {30, 0, 0}, {45, -20, 10}, {-170, 80, 200}};
    for (const auto& a : angles) {
        Matrix3x3 m;
        m.setFromAngles(a[0], a[1], a[2]);
        Matrix3x3 t = m;
        t.transpose();
        // A matrix times its transpose is the identity exactly when its rows have unit length and
        // are perpendicular, so this checks the whole frame at once.
        expectNear(m * t, identity());
        EXPECT_NEAR((m * t).trace(), 3.0f, kTol);

        const Vector3 v(1.0f, -2.0f, 0.5f);
        // For a rotation the transpose is the inverse, so transforming by it brings the vector
        // back.
        expectNear(m.transformTransposed(m.transform(v)), v);
        expectNear(t.transform(v), m.transformTransposed(v));

        Vector3 r0, r2;
        m.getVectors(&r0, nullptr, &r2);
        // The vectors are copies of the matrix rows, so they must match exactly, without a
        // tolerance.
        EXPECT_EQ(r0, Vector3(m.m[0][0], m.m[0][1], m.m[0][2]));
        EXPECT_EQ(r2, Vector3(m.m[2][0], m.m[2][1], m.m[2][2]));
        expectNear(r0, Math::anglesToVector(a[0], a[1]));
    }
}

TEST(Matrices, ProductAndOrthonormalize)
{
    Matrix3x3 a, b;
    a.setFromAngles(90.0f, 0.0f, 0.0f);
    b.setFromAngles(0.0f, 0.0f, 90.0f);
    const Vector3 v(1.0f, 2.0f, 3.0f);
    // The right-hand matrix acts first. The two quarter turns are about different axes and give
    // another result when swapped, so a reversed product would fail.
    expectNear((a * b).transform(v), a.transform(b.transform(v)));

    // A skewed, scaled frame comes back orthonormal with its first axis kept.
    Matrix3x3 m;
    const float skewed[3][3] = {{2, 0, 0}, {1, 3, 0}, {0, 0, 5}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = skewed[i][j];
    // Row 0 is only scaled to (1, 0, 0). Row 1, (1, 3, 0), must lose its part along row 0, which
    // leaves (0, 3, 0), and is then scaled to (0, 1, 0). Row 2 is only too long.
    m.orthonormalize();
    expectNear(m, identity());
}

TEST(Matrices, FacingADirection)
{
    for (Direction d = 0; d < 8; ++d) {
        Matrix3x3 m;
        m.setFromDirection(d);
        Vector3 forward, up;
        m.getVectors(&forward, nullptr, &up);
        Vector3 expected = Math::directionToVector3(d);
        // Diagonal directions such as (1, 1, 0) have a length of about 1.414, while the matrix row
        // is a unit vector.
        expected.normalize();
        expectNear(forward, expected);
        expectNear(up, Vector3(0.0f, 0.0f, 1.0f));
    }
}

TEST(Matrices, FourByFour)
{
    Matrix3x3 r;
    r.setFromAngles(30.0f, 10.0f, -5.0f);
    Matrix4x4 m;
    // The assignment must also fill the fourth row and column, or values from before would remain
    // in them.
    m = r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(m.m[i][j], r.m[i][j]);
        EXPECT_EQ(m.m[i][3], 0.0f);
        EXPECT_EQ(m.m[3][i], 0.0f);
    }
    EXPECT_EQ(m.m[3][3], 1.0f);

    // The four arguments are rows, so the translation (5, 6, 7) stands in the last column.
    const Matrix4x4 translate({1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}, {0, 0, 0, 1});
    EXPECT_EQ(translate.m[1][3], 6.0f);
    Matrix4x4 expected;
    Math::multiply4x4(expected, translate, m);
    Matrix4x4 inPlace = translate;
    Math::multiply4x4(inPlace, inPlace, m); // the output may be an input
    // Both products do the same arithmetic, so they must match exactly. Writing into an input
    // before it is fully read would show up here.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(inPlace.m[i][j], expected.m[i][j]);
    EXPECT_FLOAT_EQ(expected.m[0][3], 5.0f);
    EXPECT_FLOAT_EQ(expected.m[0][0], r.m[0][0]);

    Matrix4x4 t = translate;
    Math::transpose4x4(t);
    // The 6 moves from row 1, column 3 to row 3, column 1, and its old place takes the 0 that
    // stood there.
    EXPECT_EQ(t.m[3][1], 6.0f);
    EXPECT_EQ(t.m[1][3], 0.0f);
}

TEST(Quaternions, MatrixRoundTrips)
{
    // Covers the positive-trace path and each largest-diagonal path (half turns).
    const Vector4 cases[] = {
        {0, 0, 0, 1},
        axisAngle({0, 0, 1}, 90),
        axisAngle({1, 2, 3}, 40),
        axisAngle({1, 0, 0}, 180),
        axisAngle({0, 1, 0}, 180),
        axisAngle({0, 0, 1}, 180),
        axisAngle({1, 1, 0}, 170),
        axisAngle({-1, 0.2f, 3}, 250),
    };
    for (const Vector4& q : cases) {
        const Matrix3x3 m = Math::quaternionToMatrix(q);
        // The sign may change on the way: 250 degrees has w = cos 125, about -0.57, and the matrix
        // is the same for both signs. At a half turn w is 0, so the other parts cannot be found by
        // dividing by it.
        expectSameRotation(Math::matrixToQuaternion(m), q);
        Matrix3x3 t = m;
        t.transpose();
        expectNear(m * t, identity());
    }
    // A rotation about z by 90 degrees turns +x into +y.
    expectNear(Math::quaternionToMatrix(axisAngle({0, 0, 1}, 90)).transform({1, 0, 0}), Vector3(0, 1, 0));

    // The opposite way round, starting from a matrix. Matrices can be compared directly, as a
    // rotation has only one of them.
    for (const auto& a : {Vector3(20, 30, 40), Vector3(-120, 60, 10), Vector3(180, -45, 90)}) {
        Matrix3x3 m;
        m.setFromAngles(a.x, a.y, a.z);
        expectNear(Math::quaternionToMatrix(Math::matrixToQuaternion(m)), m);
    }
}

TEST(Quaternions, ProductMatchesMatrixProduct)
{
    const Vector4 a = axisAngle({1, 2, 3}, 40);
    const Vector4 b = axisAngle({-2, 0, 1}, 75);
    // Order counts here as it does for matrices: both sides apply b first and then a.
    expectNear(Math::quaternionToMatrix(Math::quaternionMultiply(a, b)),
               Math::quaternionToMatrix(a) * Math::quaternionToMatrix(b));
    expectSameRotation(Math::quaternionMultiply(a, Vector4(0, 0, 0, 1)), a);
}

TEST(Quaternions, Slerp)
{
    const Vector4 q = axisAngle({1, 2, 3}, 40);
    // Equal ends have an angle of zero between them, whose sine cannot be divided by. The result
    // must be q for every t, even for 2, beyond the end.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 2.0f}) {
        const Vector4 r = Math::quaternionSlerp(q, q, t);
        EXPECT_FLOAT_EQ(r.x, q.x);
        EXPECT_FLOAT_EQ(r.y, q.y);
        EXPECT_FLOAT_EQ(r.z, q.z);
        EXPECT_FLOAT_EQ(r.w, q.w);
    }
    const Vector4 identityQ(0, 0, 0, 1);
    const Vector4 quarter = axisAngle({0, 0, 1}, 90);
    expectSameRotation(Math::quaternionSlerp(identityQ, quarter, 0.0f), identityQ);
    expectSameRotation(Math::quaternionSlerp(identityQ, quarter, 1.0f), quarter);
    expectSameRotation(Math::quaternionSlerp(identityQ, quarter, 0.5f), axisAngle({0, 0, 1}, 45));
    // -q is the same rotation: it is negated to take the short way.
    const Vector4 negated(-quarter.x, -quarter.y, -quarter.z, -quarter.w);
    const Vector4 half = Math::quaternionSlerp(identityQ, negated, 0.5f);
    // expectSameRotation() accepts either sign, so this check is needed to show that the second
    // input was flipped and not the first.
    EXPECT_GT(half.w, 0.0f);
    expectSameRotation(half, axisAngle({0, 0, 1}, 45));
}

TEST(Geometry, PlaneThroughPoints)
{
    Plane empty;
    EXPECT_EQ(empty.normal, Vector3());
    EXPECT_EQ(empty.distance, 0.0f);

    const Vector3 p1(0, 0, 5), p2(1, 0, 5), p3(0, 1, 5);
    Plane plane;
    plane.buildFromPoints(p1, p2, p3);
    // The order of the points sets the side: p1 to p2 is +x and p1 to p3 is +y, and the normal is
    // the second crossed with the first, so -z. The distance is the normal times a point on the
    // plane, here -1 * 5 = -5.
    expectNear(plane.normal, Vector3(0, 0, -1));
    EXPECT_FLOAT_EQ(plane.distance, -5.0f);

    // Here the normal is the first vector crossed with the second, so +z, and their lengths do not
    // matter. The third argument is a point on the plane, and its z gives the distance 2.
    plane.buildFromVectors({3, 0, 0}, {0, 2, 0}, {7, 7, 2});
    expectNear(plane.normal, Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(plane.distance, 2.0f);
}

TEST(Geometry, BoundsOverlap)
{
    Bounds2 a;
    EXPECT_EQ(a.minimum, Vector2());
    EXPECT_EQ(a.maximum, Vector2());
    // Shrinks the box to a single point, a starting value that further points could widen.
    a.initBounds({2, 3});
    EXPECT_EQ(a.minimum, Vector2(2, 3));
    EXPECT_EQ(a.maximum, Vector2(2, 3));

    const Bounds2 box{{0, 0}, {10, 10}};
    const struct {
        Bounds2 other;
        bool overlaps;
    } cases[] = {
        {{{10, 10}, {12, 12}}, true},    // touching corners
        {{{10.5f, 0}, {12, 10}}, false}, // beside in x
        {{{0, -5}, {10, -0.1f}}, false}, // below in y
        {{{2, 2}, {3, 3}}, true},        // inside
        {{{-5, -5}, {20, 20}}, true},    // around
        {{{-5, 4}, {20, 6}}, true},      // across
    };
    for (const auto& c : cases) {
        // The answer must not depend on the order of the boxes, and the version taking four
        // corners has to agree.
        EXPECT_EQ(Bounds2::overlaps(box, c.other), c.overlaps);
        EXPECT_EQ(Bounds2::overlaps(c.other, box), c.overlaps);
        EXPECT_EQ(Math::rectsOverlap(box.minimum, box.maximum, c.other.minimum, c.other.maximum), c.overlaps);
    }
}

TEST(Geometry, DistanceToSegment)
{
    // The nearest point is kept within the segment: (-3, 4) is measured to a, which gives 5. When
    // a and b are equal there is no direction to project on, so the distance to that point counts.
    // For (0, 4) the nearest point on the diagonal is (2, 2), hence the root of 8.
    const struct {
        Vector2 a, b, p;
        float distance;
    } cases[] = {
        {{0, 0}, {10, 0}, {5, 3}, 3.0f},   // beside the middle
        {{0, 0}, {10, 0}, {-3, 4}, 5.0f},  // before a
        {{0, 0}, {10, 0}, {13, -4}, 5.0f}, // beyond b
        {{0, 0}, {10, 0}, {10, 2}, 2.0f},  // level with b
        {{2, 2}, {2, 2}, {5, 6}, 5.0f},    // a point segment
        {{0, 0}, {4, 4}, {0, 4}, std::sqrt(8.0f)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Math::distanceToSegment(c.a, c.b, c.p), c.distance, 1e-5f) << c.p.x << "," << c.p.y;
    EXPECT_TRUE(Math::isNearSegment({0, 0}, {10, 0}, {5, 3}, 3.01f));
    // The limit itself is excluded: a distance of exactly 3 is not near for a limit of 3.
    EXPECT_FALSE(Math::isNearSegment({0, 0}, {10, 0}, {5, 3}, 3.0f));
}

TEST_F(RandomMathTest, DrawsComeFromTheNamedStream)
{
    // Stream 3 replays; stream 0 is not touched by it.
    RandomSystem::seedStream(0, 77);
    RandomSystem::seedStream(3, 1234);
    bool seen[8] = {};
    // With 200 draws all eight directions turn up, and the fixed seed makes the outcome the same
    // on every run.
    for (int i = 0; i < 200; ++i) {
        const Direction d = randomDirection(3);
        ASSERT_GE(d, 0);
        ASSERT_LT(d, 8);
        seen[d] = true;
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
    RandomSystem::seedStream(3, 1234);
    const Direction first = randomDirection(3);
    RandomSystem::seedStream(2, 1234);
    // The sequence depends on the seed and not on the stream number, and a direction is one draw
    // from 0 to 7, so stream 2 with the same seed gives the same value.
    EXPECT_EQ(RandomSystem::randomInt(8, 2), first);

    RandomSystem::seedStream(3, 99);
    const Vector2 v2 = randomUnitVector2(3);
    const Vector3 v3 = randomUnitVector3(3);
    const uint32_t after = RandomSystem::randomRaw(3);
    EXPECT_NEAR(v2.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(v3.length(), 1.0f, 1e-5f);
    // Two steps for the 2D vector and three for the 3D one.
    RandomSystem::seedStream(2, 99);
    // Skips the 2 + 3 steps the vectors used, so the next raw value must equal the one drawn after
    // them. A change in the number of draws would shift everything that follows on that stream.
    for (int i = 0; i < 5; ++i)
        RandomSystem::randomRaw(2);
    EXPECT_EQ(after, RandomSystem::randomRaw(2));
    RandomSystem::seedStream(3, 99);
    EXPECT_EQ(randomUnitVector2(3), v2);

    RandomSystem::seedStream(1, 77);
    // Stream 1 has just been seeded with 77, as stream 0 was at the start. Equal values mean that
    // stream 0 is still at its first step after all the draws from the others.
    EXPECT_EQ(RandomSystem::randomRaw(0), RandomSystem::randomRaw(1));
}
