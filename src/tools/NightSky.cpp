/*
 * Paints a vertical gradient and scatters stars from a fixed seed, so the same field gives the
 * same stars on every call.
 */
#include "tools/NightSky.h"

#include "art/Canvas.h"
#include "art/Gradient.h"
#include "art/Paths.h"
#include "art/RNG.h"

namespace NightSky {

void stars(Canvas& ctx, const Stars& field)
{
    RNG rng(7);
    for (int i = 0; i < field.count; ++i) {
        // Each draw has its own statement because C++ leaves the order of evaluating arguments
        // open. An added or reordered draw would change the whole field.
        const double x = rng.d(field.x0, field.x1);
        const double y = rng.d(field.y0, field.y1);
        const double rx = rng.d(field.r0, field.r1);
        const double ry = rng.d(field.r0, field.r1);
        const double alpha = rng.d(field.a0, field.a1);
        ctx.fill(ellipse({x, y}, rx, ry), RGBA(1, 0.95, 0.9, alpha));
    }
}

void backdrop(Canvas& ctx, double w, double h, bool withStars)
{
    ctx.linear(gradient({{0, RGBA(0.075, 0.052, 0.105, 1)},
                         {0.6, RGBA(0.042, 0.029, 0.062, 1)},
                         {1, RGBA(0.024, 0.017, 0.036, 1)}}),
               {0, 0}, {0, h});
    if (withStars) {
        // Density is constant, one star per 1400 square points: 1400 x 1000 gives 1000, with
        // fractions dropped. x0 and y0 keep their default of 0.
        stars(ctx, {.count = static_cast<int>(w * h / 1400),
                    .x1 = w,
                    .y1 = h,
                    .r0 = 0.18,
                    .r1 = 0.5,
                    .a0 = 0.04,
                    .a1 = 0.22});
    }
}

} // namespace NightSky
