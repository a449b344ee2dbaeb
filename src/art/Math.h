// Scalar helpers used in the per-pixel and per-sample loops: plain arithmetic, no allocation.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

template <class T>
constexpr T clamp(T x, T lo, T hi)
{
    return std::min(std::max(x, lo), hi);
}

// <math.h> puts std::lerp (whose rounding differs) into the global namespace in C++20; the
// inline namespace keeps this declaration legal next to it.
inline namespace art_scalars {
constexpr double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}
} // namespace art_scalars

constexpr double smoothstep(double e0, double e1, double x)
{
    const double t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

constexpr float smoothstepF(float e0, float e1, float x)
{
    const float t = clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// One-dimensional value noise in 0...1: lattice values at the integers, blended smoothly.
inline double noise1(double x, std::int64_t seed)
{
    const double fl = std::floor(x);
    const auto i = static_cast<std::int64_t>(fl);
    const double f = x - fl;
    const double u = f * f * (3.0 - 2.0 * f);
    const std::uint64_t n = static_cast<std::uint64_t>(seed) * 668265263ULL +
                            static_cast<std::uint64_t>(i) * 374761393ULL;
    const auto hash = [](std::uint64_t k) {
        std::uint32_t t = static_cast<std::uint32_t>((k >> 13) ^ k);
        t = t * 1274126177U;
        t = t ^ (t >> 16);
        return static_cast<double>(t & 0xFFFFU) / 65535.0;
    };
    const double a = hash(n);
    const double b = hash(n + 374761393ULL);
    return a + u * (b - a);
}
