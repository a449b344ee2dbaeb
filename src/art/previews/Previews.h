// Still pictures of whole lamps in a given configuration - the cord from the top edge (from a
// canopy if asked) and the Gourdlet, the bulb or the pull handle hanging from it - for the
// settings panes, the welcome window and the artwork tools. Every picture is drawn at pixel
// scale 2 and carries that as its device pixel ratio, so its size in points is the canvas size.
#pragma once

#include "art/Vec2.h"
#include "art/gourdlet/GourdletFrame.h"
#include "art/gourdlet/GourdletModel.h"
#include "model/BulbConfig.h"
#include "model/CordStyle.h"
#include "model/Finish.h"
#include "model/GourdletConfig.h"
#include "model/HandleConfig.h"

#include <QImage>
#include <QRectF>

class Canvas;

namespace Previews {

inline constexpr double scale = 2.0;
// The turn at which a preview shows the gourd.
inline constexpr float yaw = 0.1f;

QImage gourdlet(const GourdletConfig& config, double size = 120, bool canopy = false);
// The same picture around a frame already rendered of the configuration's gourd (`model`) at
// `yaw`, `size`, `scale` and the configuration's theme, so pictures can share one render.
QImage gourdlet(const GourdletConfig& config, const GourdletModel& model,
                const GourdletFrame& frame, double size, bool canopy = false);
QImage bulb(const BulbConfig& config, bool canopy = false);
// Always with its canopy.
QImage handle(const HandleConfig& config);

// A straight cord segment: the base colour with a soft shadow, then the dashed braid.
void cordLine(Canvas& ctx, Vec2 from, Vec2 to, CordStyle style);
// The canopy at pixel scale 2, centred on x with its top at the canvas top.
void drawCanopy(Canvas& ctx, Finish finish, double x);
// Draws the image upright filling the rectangle, its top at the rectangle's top.
void draw(Canvas& ctx, const QImage& image, const QRectF& rect);

} // namespace Previews
