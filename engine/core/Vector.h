// Small float vectors. The members that need trigonometry or the placement grid
// live in Math.cpp beside the rest of the maths module.
#pragma once

#include <cmath>
#include <cstdint>

// A compass step of the isometric grid, 0 to 7 clockwise from +y (see Math.h).
using Direction = int32_t;

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(const Vector2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2& operator-=(const Vector2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vector2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }
    constexpr float dot(const Vector2& o) const { return x * o.x + y * o.y; }

    float length() const { return std::sqrt(x * x + y * y); }
    // Scales to unit length and returns the length before; a zero vector stays zero.
    float normalize();
    // Degrees in (-180, 180]; 0 for the zero vector.
    float getAngle() const;
    // (cos a, sin a) of an angle in degrees.
    void setFromAngle(float degrees);
    // Turns by delta degrees; the result has unit length.
    void rotate(float degrees);
    // Nearest placement-grid point; unchanged while the grid has no cell size.
    void snapToGrid();
    Direction getDirection() const;
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3& operator+=(const Vector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vector3& operator-=(const Vector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector3& o) const { return !(*this == o); }
    constexpr float dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Scales to unit length and returns the length before; a zero vector stays zero.
    float normalize();

    static constexpr Vector3 cross(const Vector3& a, const Vector3& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // (1 - t) a + t b
    static constexpr Vector3 lerp(const Vector3& a, const Vector3& b, float t) { return a * (1.0f - t) + b * t; }
};

// Also holds quaternions as (x, y, z, w).
struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr explicit Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}

    constexpr bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const Vector4& o) const { return !(*this == o); }
    constexpr float dot(const Vector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
};

// A pair of grid indices (a column and a row).
struct Index2 {
    int32_t x = 0;
    int32_t y = 0;

    constexpr Index2() = default;
    constexpr Index2(int32_t x_, int32_t y_) : x(x_), y(y_) {}
    constexpr bool operator==(const Index2& o) const { return x == o.x && y == o.y; }
};
