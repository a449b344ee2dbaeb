// The small position-based cord model the blog's "cord" picture explains: 31 particles on
// 4.5-point links from a fixed anchor, springs that keep every other pair from folding, and the
// gourd as one heavy particle on a rigid link. Its constants are its own, not the live lamps'.
#pragma once

#include "art/Vec2.h"

#include <vector>

namespace BlogCord {

// One simulated point: position, previous position (velocity is p - q) and inverse mass.
struct P {
    Vec2 p;
    Vec2 q;
    double w = 0;
};

inline constexpr int cordCount = 31;
inline constexpr int gourdIndex = 31;
inline constexpr Vec2 anchor{190, 10};
inline constexpr double link = 4.5;

// The particles `after` seconds after the gourd, hanging `h` points below the cord's end, was
// pushed to the right; 32 of them, the gourd last.
std::vector<P> simulate(double after, double h);

} // namespace BlogCord
