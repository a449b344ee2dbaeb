// Where a render of a gourd at a given size puts things, in points from the canvas's top-left
// (y down): the canvas size, the stem's top (where cord and twine attach) and the model centre.
#pragma once

#include "art/Vec2.h"

struct GourdletLayout {
    double w = 1;
    double h = 1;
    Vec2 pivot;
    Vec2 center;

    bool operator==(const GourdletLayout&) const = default;
};
