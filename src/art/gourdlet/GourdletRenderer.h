// Ray-marched pictures of a grown gourd seen by a fixed orthographic camera looking slightly
// down: the canvas a render of a given size covers, the render itself (nine rays per pixel,
// unlit, lit and glow-only images), and the small images that go with a hanging gourd.
#pragma once

#include "art/Gradient.h"
#include "art/gourdlet/CarveMask.h"
#include "art/gourdlet/Float3.h"
#include "art/gourdlet/GourdletFrame.h"
#include "art/gourdlet/GourdletLayout.h"
#include "art/gourdlet/GourdletModel.h"
#include "model/CordStyle.h"
#include "model/GlowTheme.h"

#include <QImage>
#include <QRectF>

#include <optional>

namespace GourdletRenderer {

// The view in model units: left, right and bottom edges, and the camera's downward tilt.
inline constexpr float xMin = -1.22f;
inline constexpr float xMax = 1.22f;
inline constexpr float yMin = -0.95f;
inline constexpr float pitch = 0.15f;

// The top edge of the view, a little above the stem's top.
inline float yMax(const GourdletModel& model)
{
    return model.y1() + 0.16f;
}

// The colours of one ray in linear light, and its coverage.
struct Sample {
    Float3 unlit;
    Float3 lit;
    Float3 hot;
    float alpha = 0;
};

GourdletLayout layout(const GourdletModel& model, double size);

// The pixel size of a render without crop.
QSize frameSize(const GourdletModel& model, double size, double scale);

// `size` is the gourd's nominal size in points, `scale` pixels per point, `yaw` the turn about
// the vertical axis in radians (positive moves the face to the right), `crop` a rectangle of
// the layout canvas in points to render alone.
GourdletFrame render(const GourdletModel& model, const CarveMask& mask, float yaw, double size,
                     double scale, GlowTheme theme, std::optional<QRectF> crop = std::nullopt);

// Filmic tone curve per component, clamped to 0...1.
Float3 aces(const Float3& c);
// A pseudo-random value in [0, 1) from a point, and smooth value noise built on it.
float hash3(const Float3& p);
float vnoise(const Float3& p);

// The twine tying the cord to the stem, over the layout canvas of the same size at `scale`.
QImage twine(const GourdletModel& model, double size, CordStyle cord, double scale);
// The soft glow around a burning gourd: its gradient from the centre to the edge of its circle,
// and the picture of it, 4.2 x size points square at scale 1.
Gradient haloGradient(GlowTheme theme);
QImage halo(double size, GlowTheme theme);
// The grey smoke particle, 24 x 24 points.
QImage smokePuff();

} // namespace GourdletRenderer
