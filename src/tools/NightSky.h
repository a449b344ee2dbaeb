// The night the tools' pictures hang their lamps in: the violet-to-black backdrop of the teaser
// stills and the blog, and the faint star fields scattered over it and over the website scenes.
#pragma once

class Canvas;

namespace NightSky {

// Stars from a fresh RNG(7): per star x in x0...x1, y in y0...y1, two radii in r0...r1 and an
// alpha in a0...a1, drawn in that order, filled as an ellipse in a warm white.
struct Stars {
    int count = 0;
    double x0 = 0, x1 = 0;
    double y0 = 0, y1 = 0;
    double r0 = 0, r1 = 0;
    double a0 = 0, a1 = 0;
};

void stars(Canvas& ctx, const Stars& field);

// The gradient down a w x h canvas and, with `withStars`, w x h / 1400 stars over all of it.
void backdrop(Canvas& ctx, double w, double h, bool withStars);

} // namespace NightSky
