// A colour gradient in sRGB: one colour per stop, interpolated in straight (not premultiplied)
// components like the other platform's gradients.
#pragma once

#include "model/RGBA.h"

#include <QGradient>

#include <initializer_list>
#include <span>
#include <utility>

struct Gradient {
    QGradientStops stops;
};

using GradientStop = std::pair<double, RGBA>;

// Stops are locations in 0...1 and must be given in increasing order.
Gradient gradient(std::span<const GradientStop> stops);
Gradient gradient(std::initializer_list<GradientStop> stops);
