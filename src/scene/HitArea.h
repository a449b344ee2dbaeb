// Where a scene takes the pointer: a union of discs, ellipses and boxes in scene coordinates,
// each naming the particle a press there grabs, with nothing above a clip line. The same shapes
// answer a point (the press) and give the device pixels of the window's input region, so the X
// server hands the scene exactly the presses it would take.
#pragma once

#include "art/Vec2.h"

#include <QRegion>

#include <limits>
#include <vector>

class HitArea {
public:
    struct Shape {
        enum class Kind {
            disc,    // closer than `radius.x` to `centre`
            ellipse, // inside or on the ellipse with radii `radius` about `centre`
            box,     // strictly between `centre` (top left) and `radius` (bottom right)
        };
        Kind kind = Kind::disc;
        Vec2 centre;
        Vec2 radius;
        int grabs = -1;
    };

    static Shape disc(Vec2 centre, double radius, int grabs);
    static Shape ellipse(Vec2 centre, double rx, double ry, int grabs);
    // The open rectangle between the two corners.
    static Shape box(Vec2 topLeft, Vec2 bottomRight, int grabs);

    HitArea() = default;
    // Points above `clipTop` hit nothing.
    explicit HitArea(double clipTop)
        : clipTop(clipTop)
    {
    }

    void add(const Shape& shape) { shapes.push_back(shape); }
    bool empty() const { return shapes.empty(); }

    // The particle a press at `p` grabs: the first shape that holds it; -1 for none.
    int grabbed(Vec2 p) const;

    // The device pixels, at `ratio` device pixels per point, that lie wholly inside one of the
    // shapes and below the clip line: wherever in such a pixel the pointer is, a press there
    // grabs. Pixel (i, j) covers [i, i + 1) x [j, j + 1); the origin is the scene's.
    QRegion pixels(double ratio) const;

private:
    double clipTop = -std::numeric_limits<double>::infinity();
    std::vector<Shape> shapes;
};
