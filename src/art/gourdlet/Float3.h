// A triple of 32-bit floats: a model-space point, a normal or a linear-light colour of the
// per-pixel gourd art, which computes in single precision throughout.
#pragma once

#include <cmath>

struct Float3 {
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr Float3() = default;
    constexpr Float3(float x, float y, float z)
        : x(x)
        , y(y)
        , z(z)
    {
    }

    constexpr Float3 operator+(const Float3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Float3 operator-(const Float3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Float3 operator-() const { return {-x, -y, -z}; }
    // Componentwise product: colours are tinted and masked this way.
    constexpr Float3 operator*(const Float3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    constexpr Float3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Float3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Float3& operator+=(const Float3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr bool operator==(const Float3&) const = default;
};

constexpr Float3 operator*(float s, const Float3& v)
{
    return v * s;
}

constexpr float dot(const Float3& a, const Float3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline float length(const Float3& v)
{
    return std::sqrt(dot(v, v));
}

inline Float3 normalize(const Float3& v)
{
    return v / length(v);
}
