// The drawing context handed to artwork: a QPainter plus the state Qt's painter lacks - a drop
// shadow drawn beneath every shape, and the line cap, join and dashes used by `stroke`.
// Coordinates are the painter's (y-down points in a `makeImage` picture).
#pragma once

#include "art/Gradient.h"
#include "art/Vec2.h"
#include "model/RGBA.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <functional>
#include <span>
#include <vector>

// Sets the pen's dash pattern from lengths in points (Qt measures dashes in pen widths); an
// empty list gives a solid line.
void setDashes(QPen& pen, std::span<const double> lengths, double phase = 0);

class Canvas {
public:
    explicit Canvas(QPainter& painter);

    // For composition modes, opacity, transforms and text. Use Canvas::save/restore rather than
    // the painter's own so that the shadow and line style are restored too.
    QPainter& painter() const { return p; }

    void save();
    void restore();

    // Offset (dx, dy) in y-down points and the blur radius, both multiplied by `scale` into
    // device pixels: like the platform's shadow, it ignores the current transform. The blur
    // radius maps to a Gaussian of sigma = radius / 2.
    void shadow(double dx, double dy, double blur, const RGBA& color, double scale);
    void clearShadow();
    bool hasShadow() const;

    // Line style for `stroke`; the defaults are butt caps, miter joins and a solid line.
    void setLineCap(Qt::PenCapStyle cap);
    void setLineJoin(Qt::PenJoinStyle join);
    void setDash(std::span<const double> lengths, double phase = 0);

    // Non-zero winding, whatever the path's own fill rule.
    void fill(const QPainterPath& path, const RGBA& color);
    void fill(const QPainterPath& path, const QBrush& brush);
    void stroke(const QPainterPath& path, const RGBA& color, double width);
    void clip(const QPainterPath& path);

    // The gradient from radius 0 at c to radius r, in a frame scaled by (sx, sy) about c; the
    // last colour continues over the rest of the clip.
    void radial(const Gradient& g, Vec2 c, double r, double sx = 1, double sy = 1);
    // The gradient along a -> b, continued before a and after b over the whole clip.
    void linear(const Gradient& g, Vec2 a, Vec2 b);

    // Draws the image upright into the target rectangle, smoothly scaled.
    void draw(const QImage& image, const QRectF& target);

    // Runs `paint` with the current shadow beneath what it draws. `paint` must draw only through
    // the painter it is given (which carries this canvas's transform and render hints) and
    // inside `bounds`, in current coordinates. Without a shadow it paints directly.
    void shadowed(const QRectF& bounds, const std::function<void(QPainter&)>& paint);

private:
    struct State {
        bool shadowOn = false;
        double shadowDx = 0; // device pixels, y-down
        double shadowDy = 0;
        double shadowSigma = 0;
        RGBA shadowColor;
        Qt::PenCapStyle cap = Qt::FlatCap;
        Qt::PenJoinStyle join = Qt::MiterJoin;
        std::vector<double> dashes; // points
        double dashPhase = 0;
    };

    QPen pen(const RGBA& color, double width) const;
    QRectF coverage() const; // the clip, or the whole device, in current coordinates

    QPainter& p;
    State state;
    std::vector<State> saved;
};
