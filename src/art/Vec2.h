// A two-dimensional point or vector of doubles, in y-down points.
#pragma once

#include <QPointF>

#include <cmath>

struct Vec2 {
    double x = 0;
    double y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(double x, double y)
        : x(x)
        , y(y)
    {
    }
    // Explicit, so a QPointF does not slip into Vec2 arithmetic by silent conversion.
    constexpr explicit Vec2(const QPointF& p)
        : x(p.x())
        , y(p.y())
    {
    }

    constexpr QPointF point() const { return QPointF(x, y); }

    double len() const { return std::sqrt(x * x + y * y); }

    // (0, 1) for a vector too short to have a direction.
    Vec2 normalized() const
    {
        // Below 1e-9 the division would magnify rounding noise or divide by zero. A NaN length
        // fails the comparison too and gives (0, 1).
        const double l = len();
        return l > 1e-9 ? Vec2(x / l, y / l) : Vec2(0, 1);
    }

    // The angle is in radians. As y points down, a positive angle turns clockwise on screen: (1,
    // 0) turned by pi / 2 becomes (0, 1), apart from rounding.
    Vec2 rotated(double a) const
    {
        const double c = std::cos(a);
        const double s = std::sin(a);
        return Vec2(x * c - y * s, x * s + y * c);
    }

    constexpr Vec2 operator-() const { return Vec2(-x, -y); }
    constexpr Vec2& operator+=(Vec2 o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(double s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr Vec2& operator/=(double s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    // Compares exactly, with no tolerance, so results of different calculations may differ in the
    // last bit; a vector with a NaN component is unequal even to itself.
    constexpr bool operator==(const Vec2&) const = default;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b)
{
    return Vec2(a.x + b.x, a.y + b.y);
}
constexpr Vec2 operator-(Vec2 a, Vec2 b)
{
    return Vec2(a.x - b.x, a.y - b.y);
}
// Component-wise, like the platform's vector type.
constexpr Vec2 operator*(Vec2 a, Vec2 b)
{
    return Vec2(a.x * b.x, a.y * b.y);
}
// Divides component by component: (6, 8) / (2, 4) is (3, 2).
constexpr Vec2 operator/(Vec2 a, Vec2 b)
{
    return Vec2(a.x / b.x, a.y / b.y);
}
constexpr Vec2 operator*(Vec2 a, double s)
{
    return Vec2(a.x * s, a.y * s);
}
constexpr Vec2 operator*(double s, Vec2 a)
{
    return Vec2(a.x * s, a.y * s);
}
constexpr Vec2 operator/(Vec2 a, double s)
{
    return Vec2(a.x / s, a.y / s);
}
