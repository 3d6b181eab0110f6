#pragma once

#include <cmath>

// A pixel position or 2D offset of two single-precision floats, the host's value type for view coordinates.
class Vector2D final
{
public:
    constexpr Vector2D() = default;
    constexpr Vector2D(float x, float y) : v{x, y} {}

    constexpr float operator[](int i) const { return v[i]; }
    constexpr float& operator[](int i) { return v[i]; }
    constexpr float x() const { return v[0]; }
    constexpr float y() const { return v[1]; }

    constexpr Vector2D operator+(const Vector2D& o) const { return {v[0] + o.v[0], v[1] + o.v[1]}; }
    constexpr Vector2D operator-(const Vector2D& o) const { return {v[0] - o.v[0], v[1] - o.v[1]}; }
    // Component-by-component product.
    constexpr Vector2D operator*(const Vector2D& o) const { return {v[0] * o.v[0], v[1] * o.v[1]}; }
    constexpr Vector2D operator*(float s) const { return {v[0] * s, v[1] * s}; }
    constexpr Vector2D operator/(float s) const { return {v[0] / s, v[1] / s}; }
    constexpr Vector2D& operator+=(const Vector2D& o) { return *this = *this + o; }
    constexpr Vector2D& operator-=(const Vector2D& o) { return *this = *this - o; }
    constexpr bool operator==(const Vector2D& o) const = default;

    constexpr float dotProduct(const Vector2D& o) const { return v[0] * o.v[0] + v[1] * o.v[1]; }
    float distance(const Vector2D& o) const
    {
        const Vector2D d = *this - o;
        return std::sqrt(d.dotProduct(d));
    }

private:
    float v[2] = {0.0f, 0.0f};
};
