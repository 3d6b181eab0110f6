#pragma once

#include <cmath>

// A point or direction of three single-precision floats, the host's value type for surfel positions and
// normals and for every point of the model.
class Vector3D final
{
public:
    constexpr Vector3D() = default;
    constexpr Vector3D(float x, float y, float z) : v{x, y, z} {}

    constexpr float operator[](int i) const { return v[i]; }
    constexpr float& operator[](int i) { return v[i]; }
    constexpr float x() const { return v[0]; }
    constexpr float y() const { return v[1]; }
    constexpr float z() const { return v[2]; }

    constexpr Vector3D operator+(const Vector3D& o) const
    {
        return {v[0] + o.v[0], v[1] + o.v[1], v[2] + o.v[2]};
    }
    constexpr Vector3D operator-(const Vector3D& o) const
    {
        return {v[0] - o.v[0], v[1] - o.v[1], v[2] - o.v[2]};
    }
    // Component-by-component product.
    constexpr Vector3D operator*(const Vector3D& o) const
    {
        return {v[0] * o.v[0], v[1] * o.v[1], v[2] * o.v[2]};
    }
    constexpr Vector3D operator*(float s) const { return {v[0] * s, v[1] * s, v[2] * s}; }
    constexpr Vector3D operator/(float s) const { return {v[0] / s, v[1] / s, v[2] / s}; }
    constexpr Vector3D& operator+=(const Vector3D& o) { return *this = *this + o; }
    constexpr Vector3D& operator-=(const Vector3D& o) { return *this = *this - o; }
    constexpr bool operator==(const Vector3D& o) const = default;

    constexpr float dotProduct(const Vector3D& o) const
    {
        return v[0] * o.v[0] + v[1] * o.v[1] + v[2] * o.v[2];
    }
    float distance(const Vector3D& o) const
    {
        const Vector3D d = *this - o;
        return std::sqrt(d.dotProduct(d));
    }

private:
    float v[3] = {0.0f, 0.0f, 0.0f};
};

// Whether every coordinate of v is a finite number.
inline bool isFinite(const Vector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
